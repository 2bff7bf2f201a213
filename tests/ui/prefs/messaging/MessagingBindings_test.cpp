// The three messaging tabs' bound controls: every row of their table has its
// control, and a settings file whose every key holds a value other than the
// registered default comes back key for key, in the same text, after the window's
// load pass, set-up and save pass.

#include <gtest/gtest.h>

#include <QSettings>
#include <cstring>

#include "MessagingPanesFixture.h"
#include "ui/prefs/binding/BoundControls.h"

namespace {

using qnd::Defaults;
using qnd::prefs::ControlBinding;
using qnd::prefs::ControlKind;
using qnd::prefs::MessagingPanes;

QString registeredText(const QString& key) {
    for (const auto& entry : qnd::setting::catalogue()) {
        if (!entry.family && key == QLatin1String(entry.pattern) && entry.registered.count > 0 &&
            entry.registered.texts[0])
            return QString::fromUtf8(entry.registered.texts[0]);
    }
    return {};
}

/// A stored value that is not the key's registered default, in the form the save
/// pass writes.
QString otherThanDefault(const ControlBinding& row) {
    const QString key = row.keyName();
    const QString registered = registeredText(key);
    switch (row.kind) {
        case ControlKind::CheckBox:
            return Defaults::textToBool(registered) ? QStringLiteral("0") : QStringLiteral("1");
        case ControlKind::Menu:
            return Defaults::textToInt(registered) == 1 ? QStringLiteral("2") : QStringLiteral("1");
        case ControlKind::MenuByTag:
            return QStringLiteral("300");
        case ControlKind::Number:
            return QString::number(Defaults::textToInt(registered) + 7);
        case ControlKind::Text:
            return key == QStringLiteral("UserText")
                       ? QStringLiteral("My own words, with a comma\nand a second line")
                       : key + QStringLiteral(" value, with a comma");
        default:
            break;
    }
    ADD_FAILURE() << "no fixture value for " << key.toStdString();
    return {};
}

class MessagingBindings : public qnd::test::MessagingPanesFixture {};

TEST_F(MessagingBindings, EveryRowHasItsControl) {
    makePanes();
    for (const ControlBinding& row : MessagingPanes::bindings()) {
        bool found = false;
        for (auto* pane : panes_->panes())
            found = found || qnd::prefs::loadControl(*pane, row, *settings_);
        EXPECT_TRUE(found) << row.control.toStdString();
    }
}

// Keys their control writes when it changes, never the save pass.
const QStringList kWrittenAtOnce = {
    QStringLiteral("SampleTime"),
    QStringLiteral("AdaptiveSampleTimeCB"),
    QStringLiteral("CFSoundFilePath"),
    QStringLiteral("CFUserItemPath"),
    QStringLiteral("iceAlertLaunchPath"),
    QStringLiteral("rainAlertLaunchPath"),
    QStringLiteral("skyAlertLaunchPath"),
    QStringLiteral("RBEmailWhenTriggeredCB"),
    QStringLiteral("RBSMSWhenTriggeredCB"),
    QStringLiteral("RBUserItemWhenTriggeredCB"),
    QStringLiteral("RBUserItemWhenTriggeredPath"),
    QStringLiteral("RBClearInSecs"),
    QStringLiteral("RBClearRainRateCB"),
    QStringLiteral("RBEmailWhenClearedCB"),
    QStringLiteral("RBSMSWhenClearedCB"),
    QStringLiteral("RBUserItemWhenClearedCB"),
    QStringLiteral("RBUserItemWhenClearedPath"),
};

TEST_F(MessagingBindings, EveryKeyComesBackAsItWasStored) {
    std::map<QString, QString> fixture;
    for (const ControlBinding& row : MessagingPanes::bindings()) {
        const QString value = otherThanDefault(row);
        EXPECT_NE(value, registeredText(row.keyName())) << row.keyName().toStdString();
        fixture[row.keyName()] = value;
        settings_->setString(row.keyName(), value);
    }
    ASSERT_TRUE(settings_->synchronize());

    open();
    // What the save pass writes it takes from the controls alone: the file is
    // emptied between the passes.
    for (const auto& [key, value] : fixture) settings_->removeObject(key);
    window_.runSavePass();
    ASSERT_TRUE(settings_->synchronize());

    QSettings file(settingsPath_, QSettings::IniFormat);
    QStringList keys = file.allKeys();
    for (QString& key : keys) key.remove(QStringLiteral("General/"));
    qsizetype saved = 0;
    for (const auto& [key, value] : fixture) {
        if (kWrittenAtOnce.contains(key)) {
            EXPECT_FALSE(keys.contains(key)) << key.toStdString() << " written by the save pass";
            continue;
        }
        ++saved;
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
        EXPECT_EQ(file.value(key).toString(), value) << key.toStdString();
    }
    EXPECT_EQ(keys.size(), saved) << "keys written: " << keys.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
