// The program's alert box as it is drawn: the alert's title above its text, the
// window titled with the program's name, and every button showing its name as the
// alert gives it, whole; and the box nothing waits for, answered when clicked.

#include "core/windows/ControllerAlertBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "support/DrawnText.h"

namespace {

TEST(ControllerAlertBoxTest, ButtonsDrawTheirNamesAsWrittenAndWhole) {
    const struct {
        const char* name;
        QStringList buttons;
        QStringList drawn;
    } cases[] = {
        {"an ampersand in a name",
         {"Cancel", "Configure Comms & Exit"},
         {"Cancel", "Configure Comms & Exit"}},
        {"two ampersands", {"Save && Quit"}, {"Save && Quit"}},
        {"no buttons given: OK", {}, {"OK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AlertRequest alert{AlertRequest::Style::Critical, QStringLiteral("Configure Comms"),
                                 QStringLiteral("QND will forget how it reaches the station."),
                                 c.buttons};
        QList<QAbstractButton*> buttons;
        const std::unique_ptr<QMessageBox> box = makeAlertBox(alert, buttons);
        box->show();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("QND"));
        EXPECT_TRUE(qnd::test::titleFits(*box));
        EXPECT_EQ(box->text(), alert.title);
        EXPECT_EQ(box->informativeText(), alert.text);
        ASSERT_EQ(buttons.size(), c.drawn.size());
        EXPECT_EQ(box->defaultButton(), buttons.front());
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(qnd::test::drawnText(*buttons[i]), c.drawn[i]);
            EXPECT_TRUE(qnd::test::showsWhole(*buttons[i])) << c.drawn[i].toStdString();
        }
    }
}

QMessageBox* shownBox(const QString& title) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box && box->isVisible() && box->text() == title) return box;
    }
    return nullptr;
}

TEST(ControllerAlertBoxTest, AnOpenBoxBlocksNothingAndAnswersWhenClicked) {
    const AlertRequest alert{AlertRequest::Style::Informational,
                             QStringLiteral("Setup"),
                             QStringLiteral("Set up the location now?"),
                             {QStringLiteral("Yes"), QStringLiteral("No")}};
    QList<int> answers;
    std::unique_ptr<OpenAlert> open =
        openAlertBox(alert, [&answers](int answer) { answers.append(answer); });
    QMessageBox* box = shownBox(alert.title);
    ASSERT_NE(box, nullptr) << "shown at once, before any answer";
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_EQ(box->buttons().size(), 2);
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("No")) button->click();
    }
    EXPECT_EQ(answers, QList<int>{1});
    open.reset();

    // Let go unanswered: closed, and no answer comes.
    answers.clear();
    open = openAlertBox(alert, [&answers](int answer) { answers.append(answer); });
    ASSERT_NE(shownBox(alert.title), nullptr);
    open.reset();
    EXPECT_EQ(shownBox(alert.title), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.isEmpty());
}

}  // namespace
