#pragma once
// Shows the client panel's image, at one pixel per point, and follows its size.
//
// Thread-safety: main thread only.

#include <QWidget>

namespace qnd::client {

class ClientGaugePanel;

class ClientPanelWidget final : public QWidget {
public:
    explicit ClientPanelWidget(ClientGaugePanel& panel, QWidget* parent = nullptr);
    ~ClientPanelWidget() override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ClientGaugePanel& panel_;
};

}  // namespace qnd::client
