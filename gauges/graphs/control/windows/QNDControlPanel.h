#pragma once
// One graph control panel window, in its horizontal or its vertical layout: six
// scroll buttons (tags 1 to 6), the five-stop scale slider, the smoothing slider
// (0 to 1) with its value x 10, three location check boxes, the date field, the
// graph key, the title, the status line and the three lookup indicators.
//
// The panel only shows and reports: its controls' actions go to the pair of panels
// (ControlPanels), which keeps both layouts alike and talks to the program.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>
#include <array>
#include <functional>

#include "gauges/keys/KeyHost.h"

class KeyViewWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

namespace qnd {
class Defaults;
}

class QNDControlPanel : public QWidget {
    Q_OBJECT
public:
    enum class Layout { Horizontal, Vertical };

    /// What the panel reports to its owner.
    struct Handlers {
        std::function<void(QNDControlPanel*, int tag)> scroll;
        std::function<void(QNDControlPanel*)> scale;
        std::function<void(QNDControlPanel*)> graphButton;
        std::function<void(QNDControlPanel*)> filter;
        std::function<void(QNDControlPanel*)> date;
        /// The user closed the window.
        std::function<void(QNDControlPanel*)> closed;
    };

    QNDControlPanel(Layout layout, KeyHost& keys, qnd::Defaults& defaults, Handlers handlers);
    ~QNDControlPanel() override;

    Layout layout() const { return layout_; }
    /// The name its frame is kept under: "hControllerWin" or "vControllerWin".
    QString frameKey() const;

    /// Smoothing slider steps per unit of `filter1`.
    static constexpr int kFilterSteps = 1000;
    float filterValue() const;
    void setFilterValue(float value);

    void changeFwdButtonsStatus(bool enabled);
    void changeBackButtonsStatus(bool enabled);
    void setLookupBusy(int location, bool busy);
    /// The location boxes take the locations' names as the settings hold them now.
    void refreshLocationNames();

    // The controls.
    QPushButton* scrollButton(int tag) const;
    QSlider* scaleSliderOut() const { return scaleSlider_; }
    QSlider* filterOutlet() const { return filterSlider_; }
    QLineEdit* filterValueOutlet() const { return filterValue_; }
    QCheckBox* showGraph(int n) const { return showGraph_[static_cast<std::size_t>(n - 1)]; }
    QLineEdit* dateStringOutlet() const { return dateField_; }
    QLabel* currHistText() const { return title_; }
    QLabel* buildText() const { return status_; }
    QProgressBar* lookupProgress(int n) const { return lookup_[static_cast<std::size_t>(n - 1)]; }
    KeyViewWidget* myKeyView() const { return key_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Layout layout_;
    qnd::Defaults& defaults_;
    Handlers handlers_;
    std::array<QPushButton*, 6> scroll_{};
    QSlider* scaleSlider_ = nullptr;
    QSlider* filterSlider_ = nullptr;
    QLineEdit* filterValue_ = nullptr;
    std::array<QCheckBox*, 3> showGraph_{};
    QLineEdit* dateField_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    std::array<QProgressBar*, 3> lookup_{};
    KeyViewWidget* key_ = nullptr;
};
