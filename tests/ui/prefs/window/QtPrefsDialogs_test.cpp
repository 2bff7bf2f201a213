// The panes' questions and choosers as Qt dialogs: modal to the preferences window
// only, the default button answering yes and the other no, critical ones shown as
// such, and the choosers giving the chosen path or nothing when cancelled.

#include "ui/prefs/window/QtPrefsDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "support/TestSupport.h"

namespace {

using qnd::prefs::QtPrefsDialogs;

/// Once a dialog of type D is shown, hands it to `answer`. The dialog's own event
/// loop runs the timer; a dialog that never shows leaves nothing waiting.
template <typename D>
void whenShown(std::function<void(D*)> answer) {
    // The timer lives on the heap because whenShown returns before the dialog opens; the test then
    // makes the blocking call that opens it, and the timer has to be still there.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Captures answer by copy: the parameter is gone by the first tick. The timer is also the
    // connection's context, so the lambda goes when the timer does.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The cast passes over the fixture's plain window and dialogs of another type; a
            // dialog of type D that exists but is hidden is passed over too, and the next tick
            // looks again.
            auto* dialog = qobject_cast<D*>(top);
            if (!dialog || !dialog->isVisible()) continue;
            // Stopped before the answer runs, so that an event loop entered from the answer cannot
            // fire it a second time. Deletion is deferred because this code still runs inside the
            // timer's own signal.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
            return;
        }
    });
    timer->start();
}

// Matches the whole text exactly; gives null when no button has it, or when the match is not a
// push button.
QPushButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// What a dialog looked like while it was open, copied out so that the checks after the call need
// not touch the dialog.
struct Seen {
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

class QtPrefsDialogsTest : public ::testing::Test {
protected:
    // dialogs keeps the address of window, so window is declared first: it is built before dialogs
    // and destroyed after it.
    QtPrefsDialogsTest() : dialogs(&window) {
        window.resize(400, 300);
        window.show();
    }
    QWidget window;
    QtPrefsDialogs dialogs;
};

TEST_F(QtPrefsDialogsTest, AQuestionIsModalToTheWindowAndAnsweredByItsButtons) {
    const struct Case {
        const char* name;
        bool critical;
        const char* press;
        bool answer;
        QMessageBox::Icon icon;
    } cases[] = {
        {"the default button", false, "Delete", true, QMessageBox::Warning},
        {"the other button", false, "Keep", false, QMessageBox::Warning},
        {"a critical question", true, "Delete", true, QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        // Has to be set up before ask(), which returns only once the box is answered. Capturing
        // seen and c by reference is sound for the same reason: both outlive that call.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            seen = {box->parentWidget(), box->windowModality(), box->icon(), box->windowTitle(),
                    box->text()};
            QPushButton* button = buttonTitled(box, QString::fromLatin1(c.press));
            if (button) {
                button->click();
            } else {
                // ADD_FAILURE goes on where an ASSERT would leave the lambda at once; the reject()
                // after it closes the box, without which ask() would never return and the test
                // would hang.
                ADD_FAILURE() << "no button " << c.press;
                box->reject();
            }
        });
        const bool answer =
            dialogs.ask(QStringLiteral("Delete Rule"), QStringLiteral("Sure?"),
                        QStringLiteral("Delete"), QStringLiteral("Keep"), c.critical);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seen.parent, &window);
        EXPECT_EQ(seen.modality, Qt::WindowModal);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.title, QStringLiteral("Delete Rule"));
        EXPECT_EQ(seen.text, QStringLiteral("Sure?"));
    }
}

TEST_F(QtPrefsDialogsTest, AMessageShowsOneOkButton) {
    Seen seen;
    int buttons = 0;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        seen = {box->parentWidget(), box->windowModality(), box->icon(), box->windowTitle(),
                box->text()};
        // Counted before the click, while the box is still open.
        buttons = int(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.inform(QStringLiteral("Location Error"), QStringLiteral("Not in use"), true);
    EXPECT_EQ(seen.parent, &window);
    EXPECT_EQ(seen.modality, Qt::WindowModal);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.text, QStringLiteral("Not in use"));
    EXPECT_EQ(buttons, 1);
}

TEST_F(QtPrefsDialogsTest, TheChoosersGiveThePathChosenOrNothing) {
    // A real file in a scratch folder, since the chooser is to accept an existing path.
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("sounds"));
    const QString sound = folder + QStringLiteral("/bell.wav");
    ASSERT_TRUE(qnd::test::writeFile(sound, "RIFF"));

    QString startedIn;
    QStringList filters;
    Qt::WindowModality modality = Qt::NonModal;
    whenShown<QFileDialog>([&](QFileDialog* chooser) {
        startedIn = chooser->directory().absolutePath();
        filters = chooser->nameFilters();
        modality = chooser->windowModality();
        chooser->selectFile(sound);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // chooser's own accept still runs, with its checks of the selection.
        static_cast<QDialog*>(chooser)->accept();
    });
    // One extension comes without a dot and one with it; both have to end up as a single-dot
    // pattern, *.wav and *.aiff, in one filter.
    EXPECT_EQ(dialogs.chooseFile(folder, {QStringLiteral("wav"), QStringLiteral(".aiff")}), sound);
    EXPECT_EQ(startedIn, QDir(folder).absolutePath());
    EXPECT_EQ(filters, QStringList{QStringLiteral("Files (*.wav *.aiff)")});
    EXPECT_EQ(modality, Qt::WindowModal);

    // A cancelled chooser gives nullopt, not an empty path. The empty extension list is passed
    // here as well.
    whenShown<QFileDialog>([](QFileDialog* chooser) { chooser->reject(); });
    EXPECT_EQ(dialogs.chooseFile(folder, {}), std::nullopt);

    // chooseFolder() takes no starting folder, so the answer first moves the chooser to the
    // scratch folder and then selects it.
    whenShown<QFileDialog>([&](QFileDialog* chooser) {
        chooser->setDirectory(folder);
        chooser->selectFile(folder);
        static_cast<QDialog*>(chooser)->accept();
    });
    EXPECT_EQ(dialogs.chooseFolder(), folder);

    whenShown<QFileDialog>([](QFileDialog* chooser) { chooser->reject(); });
    EXPECT_EQ(dialogs.chooseFolder(), std::nullopt);
}

}  // namespace
