#pragma once
// The custom web pages' test fixture: a scratch template folder and output folder,
// settings of their own, a driven clock at a fixed instant in a fixed time zone, and
// the fakes of tests/support/FakePagesHost.h. The statistics and entity passes are
// small stand-ins that show where they ran.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/pages/PageMacros.h"
#include "publish/pages/PageOutput.h"
#include "support/FakePagesHost.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace pagestest {

/// Thursday 3 July 2008, 14:05:30 in Chicago (19:05:30 UTC).
inline constexpr double kNow = 1215111930.0;

class PagesFixture : public ::testing::Test {
protected:
    PagesFixture()
        : zone_("America/Chicago"),
          root_(qnd::test::makeScratchFolder(QStringLiteral("pages"))),
          defaults_(root_ + QStringLiteral("/QND2.conf")),
          clock_(kNow) {
        QDir().mkpath(templates());
        defaults_.set(qnd::setting::CustomWebPageHTMLPath, templates());
        defaults_.set(qnd::setting::CustomWebPageSavePath1, output());
        defaults_.set(qnd::setting::webPath, root_ + QStringLiteral("/web"));
        defaults_.set(qnd::setting::Location(1), QStringLiteral("Home Farm"));
        defaults_.set(qnd::setting::wpLocNotes(1), QStringLiteral("Notes: CT$"));
        defaults_.set(qnd::setting::timeUnitsMenu, 1);
        defaults_.set(qnd::setting::customWebUploadRateMenu, 900);
        source.programTime = kNow - 60.0;
    }

    QString templates() const { return root_ + QStringLiteral("/templates"); }
    /// The output folder, as the settings hold it (without the closing "/").
    QString output() const { return root_ + QStringLiteral("/out"); }
    QString webFolder() const { return root_ + QStringLiteral("/web/QNDWeb"); }
    QString root() const { return root_; }

    void writeTemplate(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(qnd::test::writeFile(templates() + QLatin1Char('/') + name, bytes));
    }
    QByteArray outputFile(const QString& name) const {
        return qnd::test::readFile(output() + QLatin1Char('/') + name);
    }
    bool outputExists(const QString& name) const {
        return QFile::exists(output() + QLatin1Char('/') + name);
    }

    /// The stand-in statistics pass answers one tag; the entity pass one letter.
    static void fakeQueryTags(QString& page) {
        page.replace(QStringLiteral("STAT$TEMPERATURE:MAX:TODAY$"), QStringLiteral("<stat 31.2>"));
    }
    static void fakeEntities(QString& page) { page.replace(QChar(0xE9), QStringLiteral("&#233;")); }

    qnd::test::ScopedTimeZone zone_;
    QString root_;
    qnd::Defaults defaults_;
    qnd::ManualClock clock_;
    qnd::test::FakePagesHost host;
    qnd::test::FakeMacroSource source;
    qnd::test::FakeCustomGraphs customGraphs;
};

/// The macro engine alone, with what it logs and queues recorded.
class MacroFixture : public PagesFixture {
protected:
    MacroFixture() : out_(output(), [this](const QString& t) { logged.append(t); }) {}

    PageMacros& engine(bool withCustomGraphs = true) {
        if (!engine_) {
            PageMacroContext c;
            c.source = &source;
            c.customGraphs = withCustomGraphs ? &customGraphs : nullptr;
            c.defaults = &defaults_;
            c.clock = &clock_;
            c.output = &out_;
            c.queryTags = fakeQueryTags;
            c.entities = fakeEntities;
            c.log = [this](const QString& t) { logged.append(t); };
            c.queue = [this](const QString& name) { queued.append(name); };
            c.takePendingMovie = [this] { return std::exchange(moviePending, false); };
            engine_ = std::make_unique<PageMacros>(std::move(c));
        }
        return *engine_;
    }
    QString expand(const QString& page, bool pictureMode = false) {
        return engine().expand(page, pictureMode);
    }

    QStringList logged;
    QStringList queued;
    bool moviePending = false;

private:
    PageOutput out_;
    std::unique_ptr<PageMacros> engine_;
};

}  // namespace pagestest
