// The console's preferences window, offscreen: filled from the settings, OK writes
// them back (the driver sees the change at once), Cancel leaves them.

#include "drivers/FrameSerialDriver/HWSetupWindow968.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "drivers/FrameSerialDriver/frameserial_fixture.h"
#include "platform/Defaults.h"

namespace {

using namespace qnd::test;

// Drives the real window through its widgets. A test takes the window from openWindow(), sets
// fields directly and clicks a button, then checks the stored settings or the driver. The driver
// and the cleared settings come from FrameDriverTest.
class FramePreferencesWindow : public FrameDriverTest {
protected:
    // Closes leftover windows before the base TearDown(), which destroys the driver they were
    // opened from.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<HWSetupWindow968*>(w)) w->close();
        }
        // No event loop runs between tests, so pending deferred deletions are delivered by hand
        // here; otherwise a closed window could outlive the driver.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameDriverTest::TearDown();
    }

    // Compares the top-level widgets before and after showPrefs() and returns only a window that
    // was not there before. Null means that no new one appeared, so callers assert on the result
    // first.
    HWSetupWindow968* openWindow() {
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        driver->showPrefs();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<HWSetupWindow968*>(w);
            if (window && !before.contains(w)) return window;
        }
        return nullptr;
    }

    static QString stored(const char* key) {
        return qnd::Defaults::standard().get(qnd::setting::Key<QString>(key));
    }
};

TEST_F(FramePreferencesWindow, ShowsTheSettings) {
    qnd::Defaults::standard().setString(QStringLiteral("FrameSerialDriverRainMultiplier"),
                                        QStringLiteral("2.5"));
    HWSetupWindow968* window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->rainCollectorMultiplier->text(), QStringLiteral("2.5"));
    // SetUp() removed the stored names, so these are the fallback texts.
    EXPECT_EQ(window->c1TempName->text(), QStringLiteral("Temperature1"));
    EXPECT_EQ(window->c3HumName->text(), QStringLiteral("Humidty3"));
    EXPECT_FALSE(window->useC3AsExt->isChecked());
}

TEST_F(FramePreferencesWindow, OKWritesEverythingAndTheDriverUsesItAtOnce) {
    HWSetupWindow968* window = openWindow();
    ASSERT_NE(window, nullptr);
    window->rainCollectorMultiplier->setText(QStringLiteral("2"));
    window->c2TempName->setText(QStringLiteral("Greenhouse"));
    window->c1HumName->setText(QStringLiteral("Cellar"));
    window->useC3AsExt->setChecked(true);
    // click() emits its signal synchronously, so the results can be checked at once without
    // turning an event loop.
    window->okButton->click();
    EXPECT_FALSE(window->isVisible());

    EXPECT_EQ(stored("FrameSerialDriverRainMultiplier"), QStringLiteral("2"));
    EXPECT_EQ(stored("FrameSerialDriverChan3IsExt"), QStringLiteral("YES"));
    EXPECT_EQ(driver->getChannelName(23), QStringLiteral("Greenhouse"));
    EXPECT_EQ(driver->getChannelType(23), ChannelType::ExtraTemperature2);
    EXPECT_EQ(driver->getChannelName(25), QStringLiteral("Cellar"));
    // The frame goes to the same driver that opened the window, with no freshDriver() in between,
    // so the total shows the new multiplier in use.
    feed(frameOf(1, {0x00, 0x24, 0x00, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(w().total_rain_in_mm, 617.0f);
}

TEST_F(FramePreferencesWindow, CancelLeavesTheSettings) {
    HWSetupWindow968* window = openWindow();
    ASSERT_NE(window, nullptr);
    window->c2TempName->setText(QStringLiteral("Greenhouse"));
    window->useC3AsExt->setChecked(true);
    window->cancelButton->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(driver->getChannelName(23), QStringLiteral("Temperature2"));
    // The box was ticked before Cancel, so YES here would mean that the edit had been saved.
    EXPECT_EQ(stored("FrameSerialDriverChan3IsExt"), QStringLiteral("NO"));
}

TEST_F(FramePreferencesWindow, AMultiplierThatIsNoNumberIsNotStored) {
    // Storing 3 first lets the last check tell a kept value from a fallback or from the zero of a
    // failed conversion.
    qnd::Defaults::standard().setString(QStringLiteral("FrameSerialDriverRainMultiplier"),
                                        QStringLiteral("3"));
    HWSetupWindow968* window = openWindow();
    ASSERT_NE(window, nullptr);
    window->rainCollectorMultiplier->setText(QStringLiteral("two"));
    window->okButton->click();
    EXPECT_EQ(stored("FrameSerialDriverRainMultiplier"), QStringLiteral("3"));
}

}  // namespace
