#pragma once
// The program's alert panels: modal message boxes, and boxes that block nothing
// and hand their answer on when it is given. Where no display could show a modal
// one, the alert goes to standard error and takes its default answer.
//
// Thread-safety: main thread only.

#include <QList>
#include <functional>
#include <memory>

#include "core/runtime/ControllerAlerts.h"

class QAbstractButton;
class QMessageBox;

/// The box of an alert, not shown yet: the alert's title above its text, its buttons
/// in the alert's order (the first the default), each showing its name as written.
std::unique_ptr<QMessageBox> makeAlertBox(const AlertRequest& alert,
                                          QList<QAbstractButton*>& buttons);

/// Shows the alert as a modal box and answers the button chosen. A box whose wait
/// the program's quit ended (QCoreApplication::exit() ends every event loop) answers
/// that it was closed by the quit.
AlertAnswer showAlertBox(const AlertRequest& alert);

/// Shows the alert as a box that blocks no window and returns at once; `answered`
/// gets the index of the button chosen when one is clicked. Letting the result go
/// closes the box unanswered.
std::unique_ptr<OpenAlert> openAlertBox(const AlertRequest& alert,
                                        std::function<void(int answer)> answered);
