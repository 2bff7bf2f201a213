// The program's alert panels: modal message boxes.

#include "core/windows/ControllerAlertBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdio>
#include <utility>

#include "core/windows/NoDisplay.h"

namespace {

QStringList buttonNames(const AlertRequest& alert) {
    return alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
}

/// A box on screen that blocks nothing; it deletes itself once closed.
class OpenAlertBox final : public OpenAlert {
public:
    OpenAlertBox(const AlertRequest& alert, std::function<void(int)> answered) {
        QList<QAbstractButton*> buttons;
        box_ = makeAlertBox(alert, buttons).release();
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setWindowModality(Qt::NonModal);
        QObject::connect(box_, &QMessageBox::buttonClicked, box_,
                         [buttons, answered = std::move(answered)](QAbstractButton* button) {
                             const int chosen = static_cast<int>(buttons.indexOf(button));
                             if (answered && chosen >= 0) answered(chosen);
                         });
        box_->show();
    }
    ~OpenAlertBox() override {
        if (!box_) return;
        // Unanswered: the answer's receiver may be gone by now.
        QObject::disconnect(box_, &QMessageBox::buttonClicked, nullptr, nullptr);
        box_->hide();
        box_->deleteLater();
    }
    OpenAlertBox(const OpenAlertBox&) = delete;
    OpenAlertBox& operator=(const OpenAlertBox&) = delete;

private:
    QPointer<QMessageBox> box_;
};

}  // namespace

std::unique_ptr<QMessageBox> makeAlertBox(const AlertRequest& alert,
                                          QList<QAbstractButton*>& buttons) {
    auto box = std::make_unique<QMessageBox>();
    switch (alert.style) {
        case AlertRequest::Style::Informational:
            box->setIcon(QMessageBox::Information);
            break;
        case AlertRequest::Style::Warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case AlertRequest::Style::Critical:
            box->setIcon(QMessageBox::Critical);
            break;
    }
    box->setWindowTitle(QStringLiteral("QND"));
    box->setText(alert.title);
    box->setInformativeText(alert.text);
    buttons.clear();
    for (QString name : buttonNames(alert)) {
        // A button reads a single '&' as the mark of its shortcut key ("Configure Comms
        // & Exit" would show "Configure Comms _Exit"): doubled, it shows as written.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        buttons.append(box->addButton(name, QMessageBox::AcceptRole));
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    return box;
}

AlertAnswer showAlertBox(const AlertRequest& alert) {
    // Without a screen nobody can answer a modal box, and the program would wait
    // for ever: the alert goes to standard error and takes its default answer.
    if (noDisplayToShowWindows()) {
        std::fprintf(stderr, "QND alert (no display to show it): %s\n%s\nAnswered: %s\n",
                     qPrintable(alert.title), qPrintable(alert.text),
                     qPrintable(buttonNames(alert).first()));
        return 0;
    }
    QList<QAbstractButton*> buttons;
    const std::unique_ptr<QMessageBox> box = makeAlertBox(alert, buttons);
    box->exec();
    // Nothing but the end of the event loops closes it without a button: one button is
    // also its close button, and a box of several has none to close it otherwise.
    const int chosen = static_cast<int>(buttons.indexOf(box->clickedButton()));
    return chosen < 0 ? AlertAnswer::closedByQuit() : AlertAnswer(chosen);
}

std::unique_ptr<OpenAlert> openAlertBox(const AlertRequest& alert,
                                        std::function<void(int answer)> answered) {
    // Nothing waits for it, so a box without a screen to show it on holds up no
    // one: it is left open, its question unanswered, and said where it can be read.
    if (noDisplayToShowWindows()) {
        std::fprintf(stderr, "QND question (no display to show it): %s\n%s\nLeft unanswered.\n",
                     qPrintable(alert.title), qPrintable(alert.text));
    }
    return std::make_unique<OpenAlertBox>(alert, std::move(answered));
}
