// The program's alert box as it is drawn: the alert's title above its text, the
// window titled with the program's name, and every button showing its name as the
// alert gives it, whole; the box nothing waits for, answered when clicked; and such
// boxes asked together, shown one after the other rather than one over the other.

#include "core/windows/ControllerAlertBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/runtime/QuestionsInTurn.h"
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

void click(QMessageBox& box, const QString& name) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == name) button->click();
}

TEST(ControllerAlertBoxTest, QuestionsAskedTogetherComeUpOneAfterTheOther) {
    const auto question = [](const char* title) {
        return AlertRequest{AlertRequest::Style::Informational,
                            QString::fromLatin1(title),
                            QStringLiteral("Would you like to?"),
                            {QStringLiteral("Yes"), QStringLiteral("No")}};
    };
    const QString manual = QStringLiteral("Welcome To QND");
    const QString setup = QStringLiteral("Setup");
    QStringList answers;
    auto questions = std::make_unique<QuestionsInTurn>(AlertAsker(openAlertBox));
    questions->ask(question("Welcome To QND"),
                   [&](int answer) { answers.append(QStringLiteral("manual %1").arg(answer)); });
    questions->ask(question("Setup"),
                   [&](int answer) { answers.append(QStringLiteral("setup %1").arg(answer)); });

    // The first on screen, the second not yet, where it would hide the first.
    QMessageBox* first = shownBox(manual);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shownBox(setup), nullptr);

    // Answered, the first goes and the second comes, blocking nothing either.
    click(*first, QStringLiteral("No"));
    EXPECT_EQ(shownBox(manual), nullptr);
    QMessageBox* second = shownBox(setup);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowModality(), Qt::NonModal);
    click(*second, QStringLiteral("Yes"));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("manual 1"), QStringLiteral("setup 0")}));
    EXPECT_EQ(shownBox(setup), nullptr);

    // Gone before they are answered: the one on screen closes, the waiting one never
    // comes, and no answer is given.
    answers.clear();
    questions->ask(question("Welcome To QND"), [&](int) { answers.append(manual); });
    questions->ask(question("Setup"), [&](int) { answers.append(setup); });
    ASSERT_NE(shownBox(manual), nullptr);
    questions.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownBox(manual), nullptr);
    EXPECT_EQ(shownBox(setup), nullptr);
    EXPECT_TRUE(answers.isEmpty());
}

TEST(ControllerAlertBoxTest, QuestionsAnsweredAsTheyAreAskedAreAllAskedInTurn) {
    // An asker that answers before it returns (a script of answers, no box): each
    // answer lets the next question come.
    QStringList asked;
    QList<int> script = {1, 0, 1};
    QuestionsInTurn questions([&](const AlertRequest& alert, std::function<void(int)> answered) {
        asked.append(alert.title);
        answered(script.takeFirst());
        return std::unique_ptr<OpenAlert>();
    });
    QList<int> answers;
    for (const char* title : {"one", "two", "three"}) {
        questions.ask(AlertRequest{AlertRequest::Style::Informational,
                                   QString::fromLatin1(title),
                                   {},
                                   {QStringLiteral("OK")}},
                      [&answers](int answer) { answers.append(answer); });
    }
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(answers, (QList<int>{1, 0, 1}));
}

}  // namespace
