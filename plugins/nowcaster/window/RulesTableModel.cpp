/*
 * Presents a list of rules as a flat, one-column table whose rows can be dragged to a new place. A
 * drag packs the row numbers into MIME data, and the drop unpacks them, works out the target gap
 * and builds a reordered list. That list goes first to the callback and then into the table
 * through setRules(), which resets the model.
 */
#include "plugins/nowcaster/window/RulesTableModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

RulesTableModel::RulesTableModel(std::function<void(const NowcasterRules&)> moved, QObject* parent)
    : QAbstractTableModel(parent), moved_(std::move(moved)) {}

// A full reset makes views drop their selection and indexes, so no row number from the old list
// survives.
void RulesTableModel::setRules(const NowcasterRules& rules) {
    beginResetModel();
    rules_ = rules;
    endResetModel();
}

int RulesTableModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children: a valid parent gets a count of 0, which keeps the model a table and
    // not a tree.
    return parent.isValid() ? 0 : static_cast<int>(rules_.size());
}

int RulesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant RulesTableModel::data(const QModelIndex& index, int role) const {
    // The row check covers an index that is past the end of the present list.
    if (!index.isValid() || index.row() >= rules_.size()) return {};
    if (role == Qt::DisplayRole) return rules_.at(index.row()).rule_name;
    return {};
}

QVariant RulesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0) {
        return tr("Rule");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RulesTableModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags base = QAbstractTableModel::flags(index);
    // Drops land between rows, never on one.
    if (!index.isValid()) return base | Qt::ItemIsDropEnabled;
    return base | Qt::ItemIsDragEnabled;
}

Qt::DropActions RulesTableModel::supportedDropActions() const {
    return Qt::MoveAction;
}

QStringList RulesTableModel::mimeTypes() const {
    return {kMimeType};
}

// Several cells of one row would give its number more than once, so duplicates are skipped. The
// sort puts the topmost row first, which is the one dropMimeData() takes.
QMimeData* RulesTableModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && !rows.contains(index.row())) rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The list is written with QDataStream's own format, and dropMimeData() must read it back as
    // the same type.
    out << rows;
    auto* mime = new QMimeData;
    mime->setData(kMimeType, bytes);
    return mime;
}

bool RulesTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex&) const {
    return data && data->hasFormat(kMimeType);
}

bool RulesTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                   const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, 0, parent)) return false;
    QList<int> rows;
    QDataStream in(data->data(kMimeType));
    in >> rows;
    if (in.status() != QDataStream::Ok || rows.isEmpty()) return false;
    // Dropped onto a row: the gap above it. Past the rows: after the last.
    int drop = row >= 0 ? row : (parent.isValid() ? parent.row() : static_cast<int>(rules_.size()));
    // With three rules the gaps run from 0, above the first, to 3, below the last. A drop on empty
    // space arrives as row -1 without a parent and becomes 3.
    drop = std::clamp(drop, 0, static_cast<int>(rules_.size()));
    // Only the topmost dragged row is moved, even if the drag carried several.
    const NowcasterRules moved = NowcasterRuleLogic::moveRule(rules_, rows.first(), drop);
    // The reordered list is a local copy, so the callback may replace this model's rules without
    // disturbing it.
    if (moved_) moved_(moved);
    setRules(moved);
    // The rows are moved here already: the view must not remove the dragged ones.
    return false;
}
