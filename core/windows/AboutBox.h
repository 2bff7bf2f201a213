#pragma once
// The about box: the program's name, its version line and the credits, in a box
// that does not hold up the program; made once and shown again on demand.
//
// Thread-safety: a widget; main thread only.

#include <QMessageBox>

#include "core/controller/ControllerWindows.h"

class AboutBox final : public QMessageBox, public AboutBoxView {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    ~AboutBox() override;

    // AboutBoxView
    void showAbout(const QString& credits, const QString& version) override;
};
