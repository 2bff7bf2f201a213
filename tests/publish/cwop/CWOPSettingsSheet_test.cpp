// The CWOP settings sheet offscreen: it shows the stored values window-modal; OK
// stores what the controls hold, a typed interval included even when the stepper
// was never touched; Defaults restores the factory servers, ports and interval and
// clears the omissions, but stores nothing until OK; Cancel stores nothing.

#include "ui/prefs/CWOPSettingsSheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <memory>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/cwop/CWOPSheetValues.h"
#include "support/TestSupport.h"

namespace cwoptest {
namespace {

using qnd::publish::cwop::SheetValues;
namespace setting = qnd::setting;

class CWOPSettingsSheetTest : public ::testing::Test {
protected:
    CWOPSettingsSheetTest() {
        settings_ = std::make_unique<qnd::Defaults>(
            qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf"));
        // What start-up registers for the factory keys.
        for (int n = 1; n <= 5; ++n) {
            settings_->set(setting::CWOPURLFactory(n),
                           QString::fromLatin1(setting::kAprsHosts.texts[size_t(n - 1)]));
            settings_->set(setting::CWOPURLPortFactory(n), 14580);
        }
        settings_->set(setting::CWOPUpdateTimeFactory, 10);
        // The user's own choices.
        for (int n = 1; n <= 5; ++n) {
            settings_->set(setting::CWOPURL(n), QStringLiteral("aprs%1.example").arg(n));
            settings_->set(setting::CWOPURLPort(n), 10150 + n);
        }
        settings_->set(setting::CWOPUpdateTime, 15);
        settings_->set(setting::CWOPDontSendWind, true);
        settings_->set(setting::CWOPDontSendHumidity, true);
        stored_ = qnd::publish::cwop::loadSheetValues(*settings_);
        sheet_ = std::make_unique<CWOPSettingsSheet>(*settings_);
        sheet_->showDetails(&prefs_);
    }
    SheetValues stored() const { return qnd::publish::cwop::loadSheetValues(*settings_); }

    QWidget prefs_;
    std::unique_ptr<qnd::Defaults> settings_;
    SheetValues stored_;
    std::unique_ptr<CWOPSettingsSheet> sheet_;
};

TEST_F(CWOPSettingsSheetTest, ItShowsTheStoredValuesWindowModal) {
    EXPECT_TRUE(sheet_->isVisible());
    EXPECT_EQ(sheet_->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet_->parentWidget(), &prefs_);
    EXPECT_EQ(sheet_->values(), stored_);
    EXPECT_EQ(sheet_->hostField(3)->text(), QStringLiteral("aprs3.example"));
    EXPECT_EQ(sheet_->portField(5)->value(), 10155);
    EXPECT_EQ(sheet_->intervalField()->value(), 15);
    EXPECT_TRUE(sheet_->windBox()->isChecked());
    EXPECT_FALSE(sheet_->rainBox()->isChecked());
    // An interval of 0 would send in every cycle.
    EXPECT_GE(sheet_->intervalField()->minimum(), 1);
}

TEST_F(CWOPSettingsSheetTest, DefaultsStoreNothingUntilOK) {
    sheet_->CWOPDetailsDefaults();
    sheet_->CWOPDetailsCancel();
    EXPECT_FALSE(sheet_->isVisible());
    EXPECT_EQ(stored(), stored_);
    EXPECT_FALSE(settings_->objectForKey(QStringLiteral("CWOPUpdateTimeStepper")).isValid());

    sheet_->showDetails(&prefs_);
    EXPECT_EQ(sheet_->values(), stored_);
    sheet_->CWOPDetailsDefaults();
    sheet_->CWOPDetailsOK();
    EXPECT_FALSE(sheet_->isVisible());
    SheetValues factory;
    for (size_t i = 0; i < 5; ++i) {
        factory.hosts[i] = QString::fromLatin1(setting::kAprsHosts.texts[i]);
        factory.ports[i] = 14580;
    }
    factory.interval_min = 10;
    EXPECT_EQ(stored(), factory);
    EXPECT_EQ(settings_->get(setting::CWOPUpdateTimeStepper), 10);
}

TEST_F(CWOPSettingsSheetTest, OKStoresWhatTheControlsHold) {
    sheet_->hostField(1)->setText(QStringLiteral("first.example"));
    sheet_->hostField(2)->clear();  // stored as it is: the worker passes it over
    sheet_->portField(2)->setValue(20152);
    sheet_->temperatureBox()->setChecked(true);
    sheet_->windBox()->setChecked(false);
    sheet_->intervalField()->stepUp();
    EXPECT_EQ(sheet_->intervalField()->value(), 16) << "the stepper moves the field at once";
    sheet_->CWOPDetailsOK();

    SheetValues expected = stored_;
    expected.hosts[0] = QStringLiteral("first.example");
    expected.hosts[1] = QString();
    expected.ports[1] = 20152;
    expected.omit.temperature = true;
    expected.omit.wind = false;
    expected.interval_min = 16;
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(settings_->get(setting::CWOPUpdateTimeStepper), 16);
}

// The interval typed into its field, OK pressed at once: the field's text counts,
// though the field was never left and the stepper never touched.
TEST_F(CWOPSettingsSheetTest, ATypedIntervalIsKeptWhenOKIsPressed) {
    struct Case {
        const char* typed;
        int stored;
    };
    const Case cases[] = {{"25", 25}, {"7 minutes", 7}, {"120", 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sheet_->showDetails(&prefs_);
        auto* edit = sheet_->intervalField()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromLatin1(c.typed));
        sheet_->CWOPDetailsOK();
        EXPECT_EQ(settings_->get(setting::CWOPUpdateTime), c.stored);
        EXPECT_EQ(settings_->get(setting::CWOPUpdateTimeStepper), c.stored);
    }
}

}  // namespace
}  // namespace cwoptest
