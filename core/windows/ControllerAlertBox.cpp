// The program's alert panels: modal message boxes.

#include "core/windows/ControllerAlertBox.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

int showAlertBox(const AlertRequest& alert) {
    const QStringList names =
        alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    // Without a screen nobody can answer a modal box, and the program would wait
    // for ever: the alert goes to standard error and takes its default answer.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal")) {
        std::fprintf(stderr, "QND alert (no display to show it): %s\n%s\nAnswered: %s\n",
                     qPrintable(alert.title), qPrintable(alert.text), qPrintable(names.first()));
        return 0;
    }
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
    for (const QString& name : names) {
        buttons.append(box.addButton(name, QMessageBox::AcceptRole));
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    const int chosen = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return chosen < 0 ? 0 : chosen;
}
