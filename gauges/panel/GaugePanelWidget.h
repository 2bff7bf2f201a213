#pragma once
// GaugePanelWidget: the current-conditions panel on screen. It only shows the
// panel's image: the panel draws its frames on its own thread and tells the widget,
// which repaints the part that changed on the main thread. Its size follows the
// panel's. While the widget is shown the panel is on screen and draws frames;
// hidden (its window closed or minimised), the panel draws none.
//
// Thread-safety: a widget, main thread only. The panel must outlive the widget.

#include <QWidget>

class currentConditionsView;

class GaugePanelWidget final : public QWidget {
public:
    explicit GaugePanelWidget(currentConditionsView& panel, QWidget* parent = nullptr);
    ~GaugePanelWidget() override;
    GaugePanelWidget(const GaugePanelWidget&) = delete;
    GaugePanelWidget& operator=(const GaugePanelWidget&) = delete;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// On the main thread, after the panel drew a frame or changed its size.
    void frameDrawn();

    currentConditionsView& panel_;
};
