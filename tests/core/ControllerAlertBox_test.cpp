// The program's alert box as it is drawn: the alert's title above its text, the
// window titled with the program's name, and every button showing its name as the
// alert gives it, whole.

#include "core/windows/ControllerAlertBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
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

}  // namespace
