#pragma once
// The settings window's rule table: one row per rule, every column its name, rows
// reordered by dragging them within the table. A drag carries the dragged row
// numbers under a private MIME type, so that nothing from outside can be dropped.
//
// The table holds a copy of the list; every change goes to NowcasterState (and the
// file) through the callback, and the copy is refreshed from the state.
//
// Thread-safety: main thread only.

#include <QAbstractTableModel>
#include <functional>

#include "plugins/nowcaster/NowcasterRule.h"

class RulesTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static inline const QString kMimeType =
        QStringLiteral("application/x-quillmoor-nowcaster-rule-rows");

    /// `moved` gets the list after a drag.
    explicit RulesTableModel(std::function<void(const NowcasterRules&)> moved,
                             QObject* parent = nullptr);

    void setRules(const NowcasterRules& rules);
    const NowcasterRules& rules() const { return rules_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    std::function<void(const NowcasterRules&)> moved_;
    NowcasterRules rules_;
};
