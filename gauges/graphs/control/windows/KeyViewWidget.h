#pragma once
// The graph key inside a control panel: shows what graphkey::paintKey draws.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>

#include "gauges/keys/KeyHost.h"

namespace qnd {
class Defaults;
}

class KeyViewWidget : public QWidget {
    Q_OBJECT
public:
    KeyViewWidget(KeyHost& host, const qnd::Defaults& defaults, QWidget* parent = nullptr);

    /// Marks the key for drawing; the controller sends it whenever the graphs
    /// scroll or redraw.
    void force_redraw() { update(); }
    void set_font(const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeyHost& host_;
    const qnd::Defaults& defaults_;
    QFont font_;
};
