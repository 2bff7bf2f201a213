#pragma once
// The simple web pages' test fixture: settings of their own with three named
// locations, a web folder in a scratch folder, a copy of the built-in templates
// that a test may change, a driven clock at a fixed instant in a fixed time zone,
// and the fake host of tests/support/FakeSimplePagesHost.h.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeSimplePagesHost.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace simpletest {

/// Saturday 13 December 2008, 14:05:09 in Chicago (20:05:09 UTC).
inline constexpr double kNow = 1229198709.0;

/// The built-in templates as the build tree holds them, ending with "/".
inline QString builtInTemplates() {
    return qnd::paths::shareDir() + QStringLiteral("/QND_html/");
}

class SimpleFixture : public ::testing::Test {
protected:
    SimpleFixture()
        : zone_("America/Chicago"),
          root_(qnd::test::makeScratchFolder(QStringLiteral("simple"))),
          defaults_(root_ + QStringLiteral("/QND2.conf")),
          clock_(kNow),
          host(&clock_) {
        using namespace qnd::setting;
        defaults_.set(webPath, root_ + QStringLiteral("/site"));
        defaults_.set(Location(1), QStringLiteral("Home Farm"));
        defaults_.set(Location(2), QStringLiteral("Cupertino, California"));
        defaults_.set(Location(3), QStringLiteral("Sydney, New South Wales"));
        setInUse(true, false, false);
        defaults_.set(wpTitleText, QStringLiteral("Weather at Home Farm"));
        defaults_.set(wpLocNotes(1), QStringLiteral("Notes of location 1"));
        defaults_.set(wpLocNotes(2), QStringLiteral("Notes of location 2"));
        defaults_.set(wpLocNotes(3), QStringLiteral("Notes of location 3"));
        defaults_.set(wpAddJournal, false);
        defaults_.set(webCamEnabled, false);
        defaults_.set(enableBGCheckbox, false);
        defaults_.set(FTPLog, true);
        host.programTime = kNow - 30.0;
        copyTemplates();
    }

    void setInUse(bool first, bool second, bool third) {
        defaults_.set(qnd::setting::LocationInUse(1), first);
        defaults_.set(qnd::setting::LocationInUse(2), second);
        defaults_.set(qnd::setting::LocationInUse(3), third);
    }

    /// The copy of the built-in templates, ending with "/".
    QString templates() const { return root_ + QStringLiteral("/templates/"); }
    /// The web folder (without the closing "/").
    QString web() const { return root_ + QStringLiteral("/site/QNDWeb"); }
    QString root() const { return root_; }

    QByteArray webFile(const QString& name) const {
        return qnd::test::readFile(web() + QLatin1Char('/') + name);
    }
    bool webExists(const QString& name) const {
        return QFile::exists(web() + QLatin1Char('/') + name);
    }
    /// The files in the web folder, by name.
    QStringList webFiles() const {
        return QDir(web()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    qnd::test::ScopedTimeZone zone_;
    QString root_;
    qnd::Defaults defaults_;
    qnd::ManualClock clock_;
    qnd::test::FakeSimplePagesHost host;

private:
    void copyTemplates() {
        QDir().mkpath(templates());
        const QStringList names = QDir(builtInTemplates()).entryList(QDir::Files);
        ASSERT_FALSE(names.isEmpty())
            << "no built-in templates in " << builtInTemplates().toStdString();
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(builtInTemplates() + name, templates() + name));
    }
};

}  // namespace simpletest
