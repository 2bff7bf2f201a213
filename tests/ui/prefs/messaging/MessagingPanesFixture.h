/*
 * Gives a test the messaging tabs over its own settings file, with fakes for the host, the window
 * and the password store, so that what the tabs read, write and ask for can be checked. SetUp
 * opens the settings; the test then writes the values it wants loaded and calls open, or makePanes
 * to stop before the load pass. The password store works on the fixture's own map, counters and
 * refusal flags, which a test can change between two actions.
 */
#pragma once
// The three messaging tabs over a scratch settings file, a recording host, a window
// stand-in and an in-memory password store.

#include <gtest/gtest.h>

#include <QWidget>
#include <map>
#include <memory>

#include "FakeMessagingHost.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsDialogs.h"
#include "support/TestSupport.h"
#include "ui/prefs/messaging/MessagingPanes.h"

namespace qnd::test {

class MessagingPanesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = makeScratchFolder(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        settingsPath_ = folder_ + QStringLiteral("/QND2.conf");
        settings_ = std::make_unique<Defaults>(settingsPath_);
        // The host gets a plain pointer; settings_ stays the owner and, being declared earlier,
        // outlives it.
        host_.settings = settings_.get();
    }

    /// Makes the tabs; the settings the test wants loaded are written before.
    void makePanes() {
        parent_ = std::make_unique<QWidget>();
        panes_ = std::make_unique<prefs::MessagingPanes>(recorder_.context(*settings_), host_,
                                                         passwordStore(), parent_.get());
        window_.panes = panes_->panes();
        window_.frame = parent_.get();
        window_.attachAll();
    }

    /// Makes the tabs and runs the window's load pass and set-up.
    void open() {
        makePanes();
        window_.loadPass();
        window_.setUpAll();
    }

    prefs::SmtpPasswordStore passwordStore() {
        return {[this](const QString& user) {
                    // Counted before the refusal is looked at, so a refused read counts too.
                    ++passwordReads_;
                    SecretResult result;
                    if (refuseReads_) {
                        result.status = SecretResult::Status::NoService;
                        result.error = QStringLiteral("no Secret Service");
                        return result;
                    }
                    const auto found = secrets_.find(user);
                    if (found == secrets_.end()) {
                        // A user without an entry is NotFound, while an entry holding an empty
                        // password is still found and reads as Ok.
                        result.status = SecretResult::Status::NotFound;
                        return result;
                    }
                    result.ok = true;
                    result.status = SecretResult::Status::Ok;
                    result.secret = found->second;
                    return result;
                },
                [this](const QString& user, const QString& password) {
                    ++passwordWrites_;
                    SecretResult result;
                    // A refused write is counted but leaves the map as it was.
                    if (refuseWrites_) {
                        result.status = SecretResult::Status::Failed;
                        result.error = QStringLiteral("the keyring is locked");
                        return result;
                    }
                    secrets_[user] = password;
                    result.ok = true;
                    result.status = SecretResult::Status::Ok;
                    return result;
                }};
    }

    // Searches the tabs in order and returns the first match. A missing control fails the test
    // without ending it, so check for null before using the result.
    template <typename W>
    W* control(const QString& name) {
        for (prefs::PrefsPane* pane : panes_->panes())
            if (auto* found = pane->findChild<W*>(name)) return found;
        ADD_FAILURE() << "no control " << name.toStdString();
        return nullptr;
    }

    /// The settings file as another reader sees it.
    QString fileText() {
        // Synchronizing first puts pending values into the file before it is read.
        EXPECT_TRUE(settings_->synchronize());
        return QString::fromUtf8(readFile(settingsPath_));
    }

    QString folder_;
    QString settingsPath_;
    std::unique_ptr<Defaults> settings_;
    PaneContextRecorder recorder_;
    FakeMessagingHost host_;
    FakePrefsWindow window_;
    std::map<QString, QString> secrets_;
    int passwordWrites_ = 0;
    int passwordReads_ = 0;
    bool refuseWrites_ = false;
    bool refuseReads_ = false;
    std::unique_ptr<QWidget> parent_;
    // Declared after the parent, the host, the recorder and the settings it is built from, so it
    // is destroyed before them.
    std::unique_ptr<prefs::MessagingPanes> panes_;
};

}  // namespace qnd::test
