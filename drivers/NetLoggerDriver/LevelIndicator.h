#pragma once
// A bar that shows a number between two bounds (a battery's state, a voltage),
// keeping the number itself so the window's code and its tests read it back as
// it was set.
//
// Thread-safety: a widget; main thread only.

#include <QProgressBar>

namespace nlgr {

class LevelIndicator : public QProgressBar {
    Q_OBJECT
public:
    LevelIndicator(double minimum, double maximum, QWidget* parent = nullptr);

    void setLevel(double level);
    double level() const { return level_; }

private:
    double minimum_;
    double maximum_;
    double level_;
};

}  // namespace nlgr
