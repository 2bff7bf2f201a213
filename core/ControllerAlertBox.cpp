// The program's alert panels: modal message boxes.

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "core/ControllerAlerts.h"

// Shows the alert and blocks until it is dismissed, then returns the position of the clicked
// button in the request's list. With buttons Quit and Retry, clicking Retry gives 1.
int showAlertBox(const AlertRequest& alert) {
    QMessageBox box;
    switch (alert.style) {
        case AlertRequest::Style::Informational:
            box.setIcon(QMessageBox::Information);
            break;
        case AlertRequest::Style::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case AlertRequest::Style::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    box.setWindowTitle(QStringLiteral("QND"));
    box.setText(alert.title);
    box.setInformativeText(alert.text);
    QList<QAbstractButton*> buttons;
    // An empty list is replaced by a single OK, so buttons.first() below has an element to return.
    const QStringList names =
        alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    for (const QString& name : names) {
        buttons.append(box.addButton(name, QMessageBox::AcceptRole));
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    const int chosen = static_cast<int>(buttons.indexOf(box.clickedButton()));
    // indexOf gives -1 when no listed button was clicked; callers then get 0, the same answer as
    // the first button.
    return chosen < 0 ? 0 : chosen;
}
