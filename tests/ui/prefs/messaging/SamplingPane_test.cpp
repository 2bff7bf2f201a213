// The sampling tab: the period and the adaptive box are written at once and apart
// from each other, the menu shows the stored period, and the comms-failure choosers
// write their path at once (the sound chooser limited to sound files).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "MessagingPanesFixture.h"
#include "ui/prefs/binding/BoundControls.h"

namespace {

using qnd::prefs::SamplingPane;
namespace setting = qnd::setting;

class SamplingTab : public qnd::test::MessagingPanesFixture {};

TEST_F(SamplingTab, MenuItemsAreTaggedWithTheirPeriods) {
    open();
    auto* menu = control<QComboBox>(QStringLiteral("sampleRateMenu"));
    ASSERT_TRUE(menu);
    QList<int> tags;
    for (int i = 0; i < menu->count(); ++i) tags.append(menu->itemData(i).toInt());
    // Compares the order as well as the values: item i must carry the i-th period.
    EXPECT_EQ(tags, SamplingPane::samplePeriods());
    EXPECT_TRUE(tags.contains(600));
    EXPECT_TRUE(tags.contains(300));
}

TEST_F(SamplingTab, SetUpShowsTheStoredPeriodAndBox) {
    // Both values are written before open, because the load pass is what brings them into the
    // controls.
    settings_->set(setting::SampleTime, 1800);
    settings_->set(setting::AdaptiveSampleTimeCB, false);
    open();
    EXPECT_EQ(qnd::prefs::selectedTag(*control<QComboBox>(QStringLiteral("sampleRateMenu"))), 1800);
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("adaptiveSamplingCB"))->isChecked());
}

TEST_F(SamplingTab, ChoosingThe300SecondItemStoresItAtOnce) {
    settings_->set(setting::SampleTime, 600);
    settings_->set(setting::AdaptiveSampleTimeCB, true);
    open();
    auto* menu = control<QComboBox>(QStringLiteral("sampleRateMenu"));
    const int item = menu->findData(300);
    // findData gives -1 when no item has the tag, and the steps below need a real index.
    ASSERT_GE(item, 0);
    menu->setCurrentIndex(item);
    // Setting the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so the test emits it to run the menu's action.
    Q_EMIT menu->activated(item);
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("SampleTime")), QStringLiteral("300"));
    // Still the value set at the top: the menu's action must not rewrite the box's key.
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("AdaptiveSampleTimeCB")), QStringLiteral("1"));
}

TEST_F(SamplingTab, TheAdaptiveBoxAloneLeavesThePeriodAlone) {
    open();
    auto* menu = control<QComboBox>(QStringLiteral("sampleRateMenu"));
    // A menu change the user has not made through the menu's action is not stored.
    menu->setCurrentIndex(menu->findData(120));
    auto* box = control<QCheckBox>(QStringLiteral("adaptiveSamplingCB"));
    // The test sets no starting state for the box, so it compares with what was loaded and expects
    // "1" or "0" to match the new state.
    const bool before = box->isChecked();
    box->click();
    EXPECT_NE(box->isChecked(), before);
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("AdaptiveSampleTimeCB")),
              box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The menu shows 120 by now, so an action that saved the whole tab would have stored a period
    // here.
    EXPECT_FALSE(settings_->hasStoredValue(QStringLiteral("SampleTime")));
}

TEST_F(SamplingTab, CommsFailureChoosersWriteAtOnce) {
    // One chooser: its button, the field showing the path, the key it writes, and the folder and
    // suffixes its dialog must be given. The second row expects neither a folder nor a limit on
    // suffixes.
    struct Case {
        const char* button;
        const char* field;
        setting::Key<QString> key;
        QString folder;
        QStringList suffixes;
    };
    const Case cases[] = {
        {"CFSoundPathButton",
         "CFSoundFilePath",
         setting::CFSoundFilePath,
         QStringLiteral("/usr/share/sounds/"),
         {QStringLiteral("wav"), QStringLiteral("ogg")}},
        {"CFUserItemPathButton", "CFUserItemPath", setting::CFUserItemPath, QString(), {}},
    };
    settings_->set(setting::CFSoundFilePath, QStringLiteral("/old/sound.wav"));
    settings_->set(setting::CFUserItemPath, QStringLiteral("/old/item"));
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The path written before open, such as /old/sound.wav, which a cancelled choice must
        // leave in both the key and the field.
        const QString old = settings_->get(c.key);
        auto* button = control<QPushButton>(QString::fromLatin1(c.button));
        auto* field = control<QLineEdit>(QString::fromLatin1(c.field));

        // An empty optional stands for a dialog closed without a choice.
        recorder_.dialogs.chosen = {std::nullopt};
        button->click();
        EXPECT_EQ(recorder_.dialogs.chooserFolders.last(), c.folder);
        EXPECT_EQ(recorder_.dialogs.chooserSuffixes.last(), c.suffixes);
        EXPECT_EQ(settings_->get(c.key), old);
        EXPECT_EQ(field->text(), old);

        // Built from the field's name, so the two rows choose different paths, such as
        // /home/me/CFSoundFilePath, and a path written to the other row's key would show.
        const QString chosen = QStringLiteral("/home/me/") + QString::fromLatin1(c.field);
        recorder_.dialogs.chosen = {chosen};
        button->click();
        EXPECT_EQ(settings_->get(c.key), chosen);
        EXPECT_EQ(field->text(), chosen);
    }
}

}  // namespace
