// The journal: its file as Python's plistlib writes and reads it, the stamps around
// New Year and midnight, where back-dated entries go, the HTML of the page tags, the
// saves that fail and the file that cannot be read, and the HTML asked for on a page
// thread while the editor types.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <thread>

#include "platform/SettingsCatalogue.h"
#include "store/DataManager_fixture.h"
#include "store/QueryDates.h"
#include "store/journal/JournalModel.h"

namespace {

class JournalTest : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        QDir().mkpath(DataPaths::dataFolder() + QStringLiteral("/Location1"));
        QDir().mkpath(DataPaths::dataFolder() + QStringLiteral("/Location2"));
        clock_.setNow(at(2024, 3, 5, 14, 30));
        defaults_->set(qnd::setting::timeUnitsMenu, 1);
        journal_ = std::make_unique<JournalModel>(*defaults_, host_);
    }

    /// Writes the location's journal with Python's plistlib from JSON entries.
    static void writeByPython(int location, const QJsonArray& entries) {
        QByteArray err;
        const int rc = qnd::test::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, plistlib, sys\n"
                            "plistlib.dump(json.load(sys.stdin), open(sys.argv[1], 'wb'))\n"),
             JournalModel::pathOf(location)},
            QJsonDocument(entries).toJson(), nullptr, &err);
        ASSERT_EQ(rc, 0) << err.toStdString();
    }
    /// The location's journal as Python's plistlib reads it, as JSON.
    static QJsonArray readByPython(int location) {
        QByteArray out;
        QByteArray err;
        const int rc = qnd::test::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, plistlib, sys\n"
                            "print(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))\n"),
             JournalModel::pathOf(location)},
            {}, &out, &err);
        EXPECT_EQ(rc, 0) << err.toStdString();
        return QJsonDocument::fromJson(out).array();
    }
    static QJsonObject entry(const char* time, const char* text = nullptr) {
        QJsonObject o{{QStringLiteral("journalTime"), QString::fromUtf8(time)}};
        if (text) o.insert(QStringLiteral("journalEntry"), QString::fromUtf8(text));
        return o;
    }

    std::unique_ptr<JournalModel> journal_;
};

TEST_F(JournalTest, ReadsAndWritesTheFilesPlistlibReadsAndWrites) {
    writeByPython(0, {QJsonObject{{QStringLiteral("journalTime"), "05-Mar-2024 09:00:00"},
                                  {QStringLiteral("journalEntry"), "Föhn, 18 °C\nclear"},
                                  {QStringLiteral("mood"), "kept"}},
                      entry("04-Mar-2024 08:00:00")});
    journal_->load(0);
    EXPECT_EQ(journal_->titles(), QStringList({QStringLiteral("05-Mar-2024 09:00:00"),
                                               QStringLiteral("04-Mar-2024 08:00:00")}));
    EXPECT_EQ(journal_->select(0), QStringLiteral("Föhn, 18 °C\nclear"));
    EXPECT_EQ(journal_->select(1), QString());  // no text yet: an empty editor
    EXPECT_EQ(journal_->select(2), std::nullopt);

    journal_->editorTextChanged(QStringLiteral("Frost <b>&</b> fog"), clock_.now());
    ASSERT_TRUE(journal_->save().ok());
    const QJsonArray back = readByPython(0);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].toObject().value(QStringLiteral("mood")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(back[0].toObject().value(QStringLiteral("journalEntry")).toString(),
              QStringLiteral("Föhn, 18 °C\nclear"));
    EXPECT_EQ(
        back[1].toObject(),
        QJsonObject({{QStringLiteral("journalTime"), QStringLiteral("04-Mar-2024 08:00:00")},
                     {QStringLiteral("journalEntry"), QStringLiteral("Frost <b>&</b> fog")}}));
}

TEST_F(JournalTest, TypingIntoAnEmptyJournalMakesOneEntryStampedNow) {
    journal_->load(1);
    EXPECT_EQ(defaults_->get(qnd::setting::JournalLocation), 1);
    EXPECT_TRUE(journal_->save().ok());  // nothing to write yet
    EXPECT_FALSE(QFile::exists(JournalModel::pathOf(1)));

    journal_->editorTextChanged(QStringLiteral("W"), clock_.now());
    journal_->editorTextChanged(QStringLiteral("Windy"), clock_.now() + 5);
    EXPECT_EQ(journal_->currentEntry(), 0);
    EXPECT_TRUE(journal_->isDirty());
    ASSERT_TRUE(journal_->save().ok());
    EXPECT_FALSE(journal_->isDirty());
    EXPECT_EQ(readByPython(1), QJsonArray({entry("05-Mar-2024 14:30:00", "Windy")}));

    // A new entry first writes the one being edited, then opens another at the top.
    journal_->editorTextChanged(QStringLiteral("Windy, then rain"), clock_.now());
    journal_->newEntry(clock_.now() + 60);
    EXPECT_EQ(readByPython(1), QJsonArray({entry("05-Mar-2024 14:30:00", "Windy, then rain")}));
    EXPECT_EQ(journal_->titles().first(), QStringLiteral("05-Mar-2024 14:31:00"));
    EXPECT_EQ(journal_->editorText(), QString());

    // Deleting leaves no entry current: later typing makes a new one.
    ASSERT_TRUE(journal_->deleteCurrent().ok());
    EXPECT_EQ(journal_->currentEntry(), -1);
    EXPECT_EQ(readByPython(1).size(), 1);
}

TEST_F(JournalTest, StampsAtNewYearAndAroundMidnight) {
    struct Case {
        const char* name;
        double t;
        int timeUnits;
        const char* stamp;
    };
    const std::vector<Case> cases = {
        // The week-based year of these days is the next one, or the one before.
        {"30 December, week 1 of the next year", at(2024, 12, 30, 10, 0, 7), 1,
         "30-Dec-2024 10:00:07"},
        {"last second of the year", at(2024, 12, 31, 23, 59, 59), 1, "31-Dec-2024 23:59:59"},
        {"first minute of the year, 24-hour", at(2027, 1, 1, 0, 0, 5), 1, "01-Jan-2027 24:00:05"},
        {"first minute of the year, 12-hour", at(2027, 1, 1, 0, 0, 5), 0, "01-Jan-2027 12:00 AM"},
        {"1 January in the last week of the year before", at(2027, 1, 1, 12, 0), 0,
         "01-Jan-2027 12:00 PM"},
        {"half past midnight", at(2024, 3, 5, 0, 30), 1, "05-Mar-2024 24:30:00"},
        {"a minute before midnight, 12-hour", at(2024, 3, 4, 23, 59), 0, "04-Mar-2024 11:59 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults_->set(qnd::setting::timeUnitsMenu, c.timeUnits);
        EXPECT_EQ(journal_->stampNow(c.t), QString::fromLatin1(c.stamp));
        // The stamp reads back to its own minute, so back-dated entries find their place.
        const double minute = c.timeUnits == 1 ? c.t : c.t - std::fmod(c.t, 60.0);
        EXPECT_EQ(querydates::readDate(journal_->stampNow(c.t), clock_.now()), minute);
    }
    EXPECT_EQ(JournalModel::retroStamp(at(2025, 1, 1, 0, 5)), QStringLiteral("01-Jan-2025, 00:05"));
}

TEST_F(JournalTest, BackDatedEntriesFindTheirPlace) {
    struct Case {
        const char* name;
        double date;
        int row;
    };
    struct Journal {
        const char* name;
        QJsonArray existing;
        std::vector<Case> cases;
    };
    const std::vector<Journal> journals = {
        {"stamps of all three forms",
         {entry("05-Mar-2024 12:00:00", "noon"), entry("04-Mar-2024, 18:00", "evening"),
          entry("04-Mar-2024 6:00 AM", "morning")},
         {{"newer than all", at(2024, 3, 5, 13, 0), 0},
          {"between two", at(2024, 3, 4, 20, 0), 1},
          {"same time as one: after it", at(2024, 3, 4, 18, 0), 2},
          {"older than all: last", at(2024, 3, 1, 0, 0), 3}}},
        // Stamps of entries made then: a week-based year would put 30 December in the
        // next year, and "24:05" read as the next day would put 00:05 a day late.
        {"stamps around New Year",
         {entry("01-Jan-2025 24:05:00"), entry("31-Dec-2024 11:00 PM"),
          entry("30-Dec-2024 10:00:07")},
         {{"after five past midnight", at(2025, 1, 1, 0, 10), 0},
          {"the last half hour of the year", at(2024, 12, 31, 23, 30), 1},
          {"the first hour of 31 December", at(2024, 12, 31, 0, 30), 2},
          {"before 30 December", at(2024, 12, 29, 12, 0), 3}}},
    };
    for (const Journal& j : journals) {
        SCOPED_TRACE(j.name);
        for (const Case& c : j.cases) {
            SCOPED_TRACE(c.name);
            writeByPython(0, j.existing);
            journal_->load(0);
            EXPECT_EQ(journal_->retroEntry(c.date, clock_.now()), c.row);
            EXPECT_EQ(journal_->currentEntry(), c.row);
            EXPECT_EQ(journal_->titles().at(c.row), JournalModel::retroStamp(c.date));
            EXPECT_EQ(journal_->titles().size(), j.existing.size() + 1);
        }
    }
    writeByPython(0, journals.front().existing);
    journal_->load(0);
    // What was typed into the entry being edited is kept.
    journal_->select(0);
    journal_->editorTextChanged(QStringLiteral("noon, windy"), clock_.now());
    journal_->retroEntry(at(2024, 3, 2, 0, 0), clock_.now());
    EXPECT_EQ(readByPython(0)[0].toObject().value(QStringLiteral("journalEntry")).toString(),
              QStringLiteral("noon, windy"));
    // A stamp that reads as no date counts as now.
    writeByPython(0, {entry("the big storm", "?"), entry("04-Mar-2024 6:00 AM")});
    journal_->load(0);
    EXPECT_EQ(journal_->retroEntry(at(2024, 3, 5, 9, 0), clock_.now()), 1);
}

TEST_F(JournalTest, HtmlOfTheNewestEntries) {
    QJsonArray five;
    for (int n = 5; n >= 1; --n) {
        const QByteArray time = QStringLiteral("0%1-Mar-2024 10:00:00").arg(n).toLatin1();
        five.append(n == 4 ? entry(time.constData())
                           : entry(time.constData(),
                                   n == 5 ? "Rain\nthen <i>sun</i>"
                                          : QByteArray("Day ").append(char('0' + n)).constData()));
    }
    writeByPython(1, five);
    const QString newest3 = QStringLiteral(
        "<BR><B>05-Mar-2024 10:00:00</B><BR>Rain<BR>then <i>sun</i> <BR><BR>"
        "<BR><B>04-Mar-2024 10:00:00</B><BR>(null) <BR><BR>"
        "<BR><B>03-Mar-2024 10:00:00</B><BR>Day 3 <BR><BR>");
    const QString all = newest3 + QStringLiteral(
                                      "<BR><B>02-Mar-2024 10:00:00</B><BR>Day 2 <BR><BR>"
                                      "<BR><B>01-Mar-2024 10:00:00</B><BR>Day 1 <BR><BR>");
    EXPECT_EQ(journal_->generateHTMLForLocation(1, 3), newest3);
    EXPECT_EQ(journal_->generateHTMLForLocation(1, 10), all);
    EXPECT_EQ(journal_->generateHTMLForLocation(1), all);
    EXPECT_EQ(journal_->generateHTMLForLocation(1, 0), QString());
    EXPECT_EQ(journal_->generateHTMLForLocation(2), QString());  // no journal there

    // The open journal is saved first, so what was typed is on the page.
    journal_->load(1);
    journal_->select(1);
    journal_->editorTextChanged(QStringLiteral("Dry"), clock_.now());
    EXPECT_TRUE(journal_->generateHTMLForLocation(1, 2).endsWith(
        QStringLiteral("<BR><B>04-Mar-2024 10:00:00</B><BR>Dry <BR><BR>")));
    EXPECT_FALSE(journal_->isDirty());
}

TEST_F(JournalTest, AFailedSaveIsToldAndTriedAgain) {
    journal_->load(2);
    // A file where the location folder should be: the folder cannot be made.
    const QString folder = DataPaths::dataFolder() + QStringLiteral("/Location3");
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    journal_->editorTextChanged(QStringLiteral("Hail"), clock_.now());
    EXPECT_FALSE(journal_->save().ok());
    EXPECT_FALSE(journal_->save().ok());
    EXPECT_TRUE(journal_->isDirty());
    ASSERT_EQ(host_.alertMessages.size(), 1);  // told once, not every 30 seconds
    EXPECT_TRUE(
        host_.logs.contains(QStringLiteral("***ERROR*** Couldn't save the journal. Path was:")));
    EXPECT_TRUE(host_.logs.contains(JournalModel::pathOf(2)));

    // Once the folder can be made the next save writes what was typed.
    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_TRUE(journal_->save().ok());
    EXPECT_FALSE(journal_->isDirty());
    EXPECT_EQ(readByPython(2), QJsonArray({entry("05-Mar-2024 14:30:00", "Hail")}));
    EXPECT_EQ(host_.alertMessages.size(), 1);
}

TEST_F(JournalTest, AFileThatCannotBeReadIsKeptNotOverwritten) {
    const QString path = JournalModel::pathOf(0);
    {
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("<?xml version=\"1.0\"?><plist><array><dict><key>journalTime");
    }
    journal_->load(0);
    EXPECT_TRUE(journal_->titles().isEmpty());
    EXPECT_EQ(host_.alertMessages.size(), 1);
    QFile kept(path + QStringLiteral(".bad"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().endsWith("<key>journalTime"));

    journal_->editorTextChanged(QStringLiteral("New start"), clock_.now());
    ASSERT_TRUE(journal_->save().ok());
    EXPECT_EQ(readByPython(0).size(), 1);
}

TEST_F(JournalTest, SavingWithNoEntryCurrentWritesNothing) {
    writeByPython(0, {entry("05-Mar-2024 09:00:00", "kept")});
    const QByteArray before = [] {
        QFile f(JournalModel::pathOf(0));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    journal_->load(0);
    journal_->editorTextChanged(QStringLiteral("typed"), clock_.now());
    ASSERT_TRUE(journal_->deleteCurrent().ok());  // the typed entry goes
    journal_->load(0);
    EXPECT_TRUE(journal_->save().ok());
    QFile after(JournalModel::pathOf(0));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// The page threads ask for the HTML while the main thread types: both go through
// the journal's lock, never the editor (run in the thread-sanitizer build).
TEST_F(JournalTest, HtmlOnAPageThreadWhileTheEditorTypes) {
    journal_->load(0);
    journal_->editorTextChanged(QStringLiteral("start"), clock_.now());
    std::atomic<bool> typing{true};
    std::atomic<int> pages{0};
    std::thread page([&] {
        while (typing.load()) {
            const QString html = journal_->generateHTMLForLocation(0, 1);
            if (html.startsWith(QStringLiteral("<BR><B>05-Mar-2024 14:30:00</B><BR>"))) ++pages;
        }
    });
    QString text;
    for (int n = 0; n < 300 || pages.load() < 3; ++n) {
        text += QLatin1Char('a' + n % 26);
        journal_->editorTextChanged(text, clock_.now());
        ASSERT_LT(n, 1000000);
    }
    typing = false;
    page.join();
    EXPECT_GE(pages.load(), 3);
    ASSERT_TRUE(journal_->save().ok());
    EXPECT_EQ(readByPython(0),
              QJsonArray({entry("05-Mar-2024 14:30:00", text.toUtf8().constData())}));
}

}  // namespace
