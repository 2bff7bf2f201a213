// The custom graphs file: what the store writes, read by Python's plistlib and
// converted by an independent tool; what it reads, written by plistlib; and how it
// keeps the user's graphs through damaged files and failed saves.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "customgraphs/customgraphs_fixture.h"
#include "platform/PropertyList.h"
#include "support/TestSupport.h"

using cgtest::StoreFixture;
using customgraphs::CustomGraphRecord;
using customgraphs::CustomGraphStore;
using customgraphs::GraphColour;
using customgraphs::GraphFrame;

namespace {

// Gives the whole content as raw bytes, so a test can show that a file stayed the same to the
// byte, which comparing parsed values would not show.
QByteArray fileBytes(const QString& path) {
    return qnd::test::readFile(path);
}

// Matches any part of a line, so a test can look for a path in the log without fixing the wording
// around it.
bool logHas(const QStringList& log, const QString& part) {
    for (const QString& line : log) {
        if (line.contains(part)) return true;
    }
    return false;
}

// The type every key is stored with, and a new graph's value as plistlib shows it.
struct KeyCase {
    // Key, type and value are compared as text with what the plistlib helper reports, so the value
    // is in Python's spelling: "False" for a boolean, "0.0" for a real.
    const char* key;
    const char* type;
    const char* value;
};

// Reads the file with plistlib instead of the store's own reader, so a mistake made alike in
// writing and reading cannot hide.
TEST(CustomGraphStore, NewGraphIsStoredWithEveryKeyInItsType) {
    // The clock stands at a fraction above one half: the id 1700000123 in the table shows that the
    // fraction is cut off, since rounding would give 1700000124.
    StoreFixture f(QStringLiteral("types"), 1'700'000'123.75);
    f.start().createGraph();

    // The long decimals are float values widened to double: 0.6f is stored as 0.6000000238418579
    // and 0.8f as 0.800000011920929. Holding such a field as a double would change these texts,
    // while 0.0, 1.0 and 3.0 are exact in both.
    const KeyCase keys[] = {
        {"unique_id", "integer", "1700000123"},
        {"graph_name", "string", "New Graph 1"},
        {"web_tag", "string", "CUSTOMGRAPH$1$"},
        {"type_menu", "integer", "0"},
        {"period_menu", "integer", "0"},
        {"series1_menu", "integer", "1"},
        {"series2_menu", "integer", "0"},
        {"series3_menu", "integer", "0"},
        {"drawing_style_menu1", "integer", "0"},
        {"drawing_style_menu2", "integer", "0"},
        {"drawing_style_menu3", "integer", "0"},
        {"drawing_width1", "real", "0.6000000238418579"},
        {"drawing_width2", "real", "0.6000000238418579"},
        {"drawing_width3", "real", "0.6000000238418579"},
        {"drawing_shadow1", "boolean", "False"},
        {"drawing_shadow2", "boolean", "False"},
        {"drawing_shadow3", "boolean", "False"},
        {"series1colour_red", "real", "0.0"},
        {"series1colour_green", "real", "0.0"},
        {"series1colour_blue", "real", "0.800000011920929"},
        {"series1colour_alpha", "real", "1.0"},
        {"series2colour_red", "real", "0.0"},
        {"series2colour_green", "real", "0.800000011920929"},
        {"series2colour_blue", "real", "0.0"},
        {"series2colour_alpha", "real", "1.0"},
        {"series3colour_red", "real", "0.800000011920929"},
        {"series3colour_green", "real", "0.0"},
        {"series3colour_blue", "real", "0.0"},
        {"series3colour_alpha", "real", "1.0"},
        {"background_colour_red", "real", "1.0"},
        {"background_colour_green", "real", "1.0"},
        {"background_colour_blue", "real", "1.0"},
        {"background_colour_alpha", "real", "1.0"},
        {"use_gradients", "boolean", "False"},
        {"shadow_angle", "real", "0.30000001192092896"},
        {"light_distance", "real", "3.0"},
        {"web_width", "integer", "314"},
        {"web_height", "integer", "232"},
        {"window_orig_x", "real", "70.0"},
        {"window_orig_y", "real", "100.0"},
        {"window_width", "real", "840.0"},
        {"window_height", "real", "659.0"},
        {"disclosure_open", "boolean", "True"},
        {"window_open", "boolean", "True"},
    };
    // Fails the build when the record gains or loses a key and this table does not follow.
    static_assert(std::size(keys) == customgraphs::kCustomGraphRecordKeyCount);

    const cgtest::StoredRecords stored = cgtest::readWithPlistlib(f.path);
    ASSERT_EQ(stored.size(), 1);
    const auto& record = stored[0];
    // The equal count, with each key of the table found below, also rules out extra keys in the
    // file.
    EXPECT_EQ(record.size(), customgraphs::kCustomGraphRecordKeyCount);
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.key);
        // Stops at a missing key, so that it is reported as missing and not as a wrong type or
        // value.
        ASSERT_TRUE(record.contains(QLatin1String(k.key)));
        EXPECT_EQ(record[QLatin1String(k.key)].type, QLatin1String(k.type));
        EXPECT_EQ(record[QLatin1String(k.key)].value, QLatin1String(k.value));
    }
}

// Takes the file from XML to binary and back with plistutil, compares the parsed values, then lets
// the store read the result. The test needs plistutil at the path given below.
TEST(CustomGraphStore, FileSurvivesAnIndependentBinaryRoundTrip) {
    StoreFixture f(QStringLiteral("roundtrip"));
    CustomGraphStore& store = f.start();
    const qint64 id = store.createGraph().unique_id;
    // With the clock a minute on, the second id comes from the clock and not from the rule for
    // graphs made in the same second.
    f.clock.advance(60);
    (void)store.createGraph();
    // The ampersand must be escaped in XML, and the emoji lies outside the 16-bit range, so the
    // name tests both the escaping and the text encoding.
    ASSERT_TRUE(store.updateWindowName(QString::fromUtf8("Garden & \"Pond\" 🌧"), id));
    // None of these four floats is an exact decimal fraction, so digits lost in either conversion
    // would show in the comparison.
    ASSERT_TRUE(store.updateSeries2Colour({0.1f, 0.2f, 0.3f, 0.4f}, id));

    const QString binary = QDir(f.folder).filePath(QStringLiteral("graphs.bin"));
    const QString back = QDir(f.folder).filePath(QStringLiteral("graphs.xml"));
    const QString plistutil = QStringLiteral("/usr/bin/plistutil");
    ASSERT_EQ(qnd::test::runProgram(plistutil, {"-i", f.path, "-o", binary, "-f", "bin"}), 0);
    // Six bytes are enough, because a binary property list begins with the six letters bplist.
    ASSERT_NE(fileBytes(binary).left(6), fileBytes(f.path).left(6));  // really converted
    ASSERT_EQ(qnd::test::runProgram(plistutil, {"-i", binary, "-o", back, "-f", "xml"}), 0);

    const qnd::PropertyListResult original = qnd::readPropertyListFile(f.path);
    const qnd::PropertyListResult converted = qnd::readPropertyListFile(back);
    ASSERT_TRUE(original.ok());
    ASSERT_TRUE(converted.ok()) << converted.status.message().toStdString();
    // Values are compared, not bytes, because another tool may lay out the same XML differently.
    EXPECT_EQ(converted.value, original.value);

    // And the store reads the converted file back as the same graphs.
    ASSERT_TRUE(QFile::remove(f.path));
    // QFile::copy does not overwrite an existing file, so the old one has to be removed first.
    ASSERT_TRUE(QFile::copy(back, f.path));
    // Held as a value and not as a reference, so the second start cannot change what its graphs
    // are compared with.
    const QList<CustomGraphRecord> before = store.graphs();
    EXPECT_EQ(f.start().graphs(), before);
}

// A value of another type is converted and a missing one gets a fixed fallback; neither counts as
// damage to the file.
TEST(CustomGraphStore, ReadsValuesWhateverTheirStoredType) {
    StoreFixture f(QStringLiteral("lenient"));
    // Three records: one with many values in the wrong type and one unknown key, one with only a
    // fractional id, and one with nothing at all.
    cgtest::writeWithPlistlib(f.path, R"([
        {"unique_id": 5000000000, "graph_name": "Reals", "web_tag": "CUSTOMGRAPH$7$",
         "type_menu": 2.9, "period_menu": -2.9, "series1_menu": true, "series2_menu": false,
         "web_width": 400.5, "drawing_width1": 2, "shadow_angle": true,
         "use_gradients": 1, "window_open": 0, "drawing_shadow1": 2.5,
         "disclosure_open": 0.0, "window_width": 0, "window_orig_x": 12,
         "series1colour_red": 1, "note": "kept"},
        {"unique_id": 1700000000.7},
        {}
    ])");
    CustomGraphStore& store = f.start();
    ASSERT_TRUE(store.startupStatus().ok()) << store.startupStatus().message().toStdString();
    ASSERT_EQ(store.graphs().size(), 3);

    const CustomGraphRecord& r = store.graphs()[0];
    // The id is above 4294967295, the largest unsigned 32-bit number, so it must be held in 64
    // bits all the way through.
    EXPECT_EQ(r.unique_id, 5'000'000'000LL);
    EXPECT_EQ(r.graph_name, "Reals");
    // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
    // give -3.
    EXPECT_EQ(r.type_menu, 2);
    EXPECT_EQ(r.period_menu, -2);
    // A stored boolean read as a number gives 1 or 0; shadow_angle below shows the same for a
    // float.
    EXPECT_EQ(r.series1_menu, 1);
    EXPECT_EQ(r.series2_menu, 0);
    EXPECT_EQ(r.web_width, 400);
    EXPECT_EQ(r.drawing_width1, 2.0f);
    EXPECT_EQ(r.shadow_angle, 1.0f);
    EXPECT_TRUE(r.use_gradients);
    EXPECT_FALSE(r.window_open);
    // A number read as a boolean is true unless it is zero, so 2.5 is true here and 0.0 is false
    // on the next line.
    EXPECT_TRUE(r.drawing_shadow1);
    EXPECT_FALSE(r.disclosure_open);
    // The integer 12 is taken as x and the missing y is 0. The stored width of 0 is replaced by
    // 840, just as the missing height becomes 659, so a graph never comes back from this file with
    // a window of no size.
    EXPECT_EQ(r.window, (GraphFrame{12.0f, 0.0f, 840.0f, 659.0f}));
    // Only red is stored. The missing parts are 0, alpha included, so the colour is fully
    // transparent and not the opaque one a new graph has.
    EXPECT_EQ(r.series1colour, (GraphColour{1.0f, 0.0f, 0.0f, 0.0f}));

    EXPECT_EQ(store.graphs()[1].unique_id, 1'700'000'000LL);

    // Nothing stored: zeros, an empty name and tag, transparent black, the default frame.
    const CustomGraphRecord& empty = store.graphs()[2];
    EXPECT_EQ(empty.unique_id, 0);
    EXPECT_TRUE(empty.graph_name.isEmpty());
    EXPECT_TRUE(empty.web_tag.isEmpty());
    // A new graph has 1 here and an open window, but a record read from the file does not take
    // over those starting values: missing numbers are 0 and missing booleans false.
    EXPECT_EQ(empty.series1_menu, 0);
    EXPECT_EQ(empty.background_colour, GraphColour{});
    EXPECT_FALSE(empty.window_open);
    EXPECT_EQ(empty.window.width, 840.0f);
    EXPECT_EQ(empty.window.height, 659.0f);

    // The first save writes every key in its own type and keeps what it does not know.
    ASSERT_TRUE(store.updatePeriod(1, 5'000'000'000LL));
    const cgtest::StoredRecords stored = cgtest::readWithPlistlib(f.path);
    EXPECT_EQ(stored[0]["type_menu"].type, "integer");
    EXPECT_EQ(stored[0]["series1_menu"].type, "integer");
    EXPECT_EQ(stored[0]["use_gradients"].type, "boolean");
    EXPECT_EQ(stored[0]["drawing_width1"].type, "real");
    EXPECT_EQ(stored[0]["unique_id"].value, "5000000000");
    // The record has no field for this key, so a save that wrote only the known fields would lose
    // it.
    EXPECT_EQ(stored[0]["note"].value, "kept");
    // Only the first graph was changed, yet the empty third record now has the full set of keys,
    // because a save writes the whole list.
    EXPECT_EQ(stored[2].size(), customgraphs::kCustomGraphRecordKeyCount);
}

// A missing file is the normal first start, not an error: the status stays good, the log stays
// empty and the file is written at once.
TEST(CustomGraphStore, StartingWithoutAFileCreatesAnEmptyOne) {
    StoreFixture f(QStringLiteral("nofile"));
    CustomGraphStore& store = f.start();
    EXPECT_TRUE(store.startupStatus().ok());
    EXPECT_TRUE(store.graphs().isEmpty());
    EXPECT_GE(f.ensureCalls, 2);  // before the read and before the write
    const qnd::PropertyListResult written = qnd::readPropertyListFile(f.path);
    ASSERT_TRUE(written.ok());
    // The new file holds an empty array, so the next start finds a valid list.
    EXPECT_EQ(written.value, QVariant(QVariantList{}));
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join('\n').toStdString();
}

// The original goes to a file with .bad added to its name, an empty list takes its place, and both
// the startup status and the log name the kept file.
TEST(CustomGraphStore, UnreadableFileIsKeptAsideNotReplaced) {
    // The cases fail at different depths: a valid property list with the wrong top level, bytes
    // that are no property list, and an array whose items are not dictionaries.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray dictionary =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>graph_name</key>\n\t<string>Mine</string>\n</dict>\n</plist>\n";
    const QByteArray listOfNumbers =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
        "\t<integer>1</integer>\n</array>\n</plist>\n";
    // The garbage needs its length given, 2 + 7 + 6 + 11 = 26 bytes: its first byte is zero, and
    // QByteArray would otherwise take the text as empty.
    const Case cases[] = {
        {"top-level dictionary", dictionary},
        {"garbage", QByteArray("\x00\x01<array><dict>not a plist", 26)},
        {"array of numbers", listOfNumbers},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f(QStringLiteral("bad%1").arg(n++));
        ASSERT_TRUE(qnd::test::writeFile(f.path, c.bytes));

        CustomGraphStore& store = f.start();
        EXPECT_TRUE(store.graphs().isEmpty());
        EXPECT_EQ(fileBytes(f.path + ".bad"), c.bytes);
        // The store is usable but empty, so this status is how a caller learns that the user's
        // graphs were put aside.
        EXPECT_FALSE(store.startupStatus().ok());
        EXPECT_TRUE(store.startupStatus().message().contains(f.path + ".bad"))
            << store.startupStatus().message().toStdString();
        EXPECT_TRUE(logHas(f.log, f.path + ".bad")) << f.log.join('\n').toStdString();
        const qnd::PropertyListResult now = qnd::readPropertyListFile(f.path);
        ASSERT_TRUE(now.ok());
        EXPECT_EQ(now.value, QVariant(QVariantList{}));
    }
}

TEST(CustomGraphStore, FileThatCannotBeCreatedIsReported) {
    StoreFixture f(QStringLiteral("nocreate"));
    // A file where the folder should be: no write can succeed, even as root.
    ASSERT_TRUE(qnd::test::writeFile(f.folder + "/blocker", "x"));
    // The path has to change before the start, because starting already reads the file and tries
    // to create it.
    f.path = f.folder + "/blocker/QNDCustomGraphs.plist";
    CustomGraphStore& store = f.start();
    // This looks for the whole line, unlike logHas, so a change to the message's wording must be
    // made here too.
    EXPECT_TRUE(f.log.contains(
        "ERROR: Could not create custom graphs settings file; custom graphs will not be saved. "
        "Is your disk full?"))
        << f.log.join('\n').toStdString();
    EXPECT_FALSE(store.startupStatus().ok());
    EXPECT_TRUE(store.graphs().isEmpty());
}

// The graphs in memory run ahead of the file while saving fails, and the first save that works
// brings the file up to date.
TEST(CustomGraphStore, FailedSavesAreLoggedUntilOneSucceeds) {
    StoreFixture f(QStringLiteral("failsave"));
    const QString blocker = f.folder + "/blocker";
    ASSERT_TRUE(qnd::test::writeFile(blocker, "x"));
    f.path = blocker + "/QNDCustomGraphs.plist";
    CustomGraphStore& store = f.start();
    // The graph is added and gets its id even though it cannot be saved, so the updates below find
    // it.
    const qint64 id = store.createGraph().unique_id;
    // Drops the lines from the start and the creation, so the counts below are those of the
    // updates alone.
    f.log.clear();

    EXPECT_TRUE(store.updateType(3, id));  // the answer still means "found"
    ASSERT_EQ(f.log.size(), 1);
    EXPECT_TRUE(f.log[0].contains(f.path)) << f.log[0].toStdString();
    EXPECT_TRUE(store.updatePeriod(2, id));
    // Each failed save adds a line of its own; the message is not held back after the first time.
    EXPECT_EQ(f.log.size(), 2);

    // Once the folder can be made, the next save writes every change so far.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(blocker));
    EXPECT_TRUE(store.updateSeries2(4, id));
    // Still two lines: a save that works logs nothing.
    EXPECT_EQ(f.log.size(), 2) << f.log.join('\n').toStdString();
    const cgtest::StoredRecords stored = cgtest::readWithPlistlib(f.path);
    // Type and period were set while saving failed. They reach the file with the series 2 change,
    // because a save writes all of the graph and not just the field that changed.
    EXPECT_EQ(stored[0]["type_menu"].value, "3");
    EXPECT_EQ(stored[0]["period_menu"].value, "2");
    EXPECT_EQ(stored[0]["series2_menu"].value, "4");
}

// A sequence of graph changes and the name and tag each new graph gets.
TEST(CustomGraphStore, NewGraphsTakeTheLowestFreeNameAndTag) {
    StoreFixture f(QStringLiteral("names"));
    CustomGraphStore& store = f.start();
    // Ids in order of creation. A deleted graph's id stays in the list, so ids[0] is the first
    // graph in every step.
    QList<qint64> ids;
    struct Step {
        const char* what;
        // Runs just before the step's graph is made. The lambdas hold references to ids and store,
        // so they see the ids added by earlier steps.
        std::function<void()> before;
        const char* name;
        const char* tag;
    };
    // Names and tags are numbered apart. Deleting the second graph frees both its numbers.
    // Renaming the first to Barn frees New Graph 1 but not its tag, so the next graph is New Graph
    // 1 with tag 4. Names are compared with case, so "new graph 4" leaves New Graph 4 free, while
    // tags 1 to 4 are taken and 5 is next.
    const Step steps[] = {
        {"first", [] {}, "New Graph 1", "CUSTOMGRAPH$1$"},
        {"second", [] {}, "New Graph 2", "CUSTOMGRAPH$2$"},
        {"third", [] {}, "New Graph 3", "CUSTOMGRAPH$3$"},
        {"after deleting the second", [&] { ASSERT_TRUE(store.deleteGraph(ids[1])); },
         "New Graph 2", "CUSTOMGRAPH$2$"},
        {"after renaming the first",
         [&] { ASSERT_TRUE(store.updateWindowName(QStringLiteral("Barn"), ids[0])); },
         "New Graph 1", "CUSTOMGRAPH$4$"},
        {"after naming one in other case",
         [&] { ASSERT_TRUE(store.updateWindowName(QStringLiteral("new graph 4"), ids[0])); },
         "New Graph 4", "CUSTOMGRAPH$5$"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A failed ASSERT_TRUE inside the lambda leaves only the lambda; the loop goes on and the
        // failure is still recorded.
        step.before();
        f.clock.advance(1);
        const CustomGraphRecord made = store.createGraph();
        ids.append(made.unique_id);
        EXPECT_EQ(made.graph_name, QLatin1String(step.name));
        EXPECT_EQ(made.web_tag, QLatin1String(step.tag));
    }
    EXPECT_TRUE(store.doesGraphWithNameExist("new graph 4"));
    // Looking up a name or a tag respects case, in line with the numbering of new graphs.
    EXPECT_FALSE(store.doesGraphWithNameExist("NEW GRAPH 4"));
    EXPECT_TRUE(store.doesGraphWithTagExist("CUSTOMGRAPH$5$"));
    EXPECT_FALSE(store.doesGraphWithTagExist("customgraph$5$"));

    // The file holds the list in order, with the deleted graph gone.
    const cgtest::StoredRecords stored = cgtest::readWithPlistlib(f.path);
    QStringList names;
    for (const auto& record : stored) names.append(record["graph_name"].value);
    // Renaming leaves a graph in its place, so "new graph 4" is still first. New graphs go to the
    // end, so the second New Graph 2 follows New Graph 3.
    EXPECT_EQ(names, (QStringList{"new graph 4", "New Graph 3", "New Graph 2", "New Graph 1",
                                  "New Graph 4"}));
}

// The new id is the clock's whole seconds or one more than the highest stored id, whichever is
// greater. Ids must differ because the setters find their graph by id alone.
TEST(CustomGraphStore, GraphsMadeInTheSameSecondGetTheirOwnIds) {
    struct Case {
        const char* name;
        QList<qint64> stored;
        double now_s;
        qint64 expected;
    };
    // In "clock behind" the highest id stands in the middle: 2000000000 + 1 is expected, and
    // looking only at the last id, 7, would wrongly give the clock's 1700000000.
    const Case cases[] = {
        {"empty list", {}, 1'700'000'000.9, 1'700'000'000},
        {"same second", {1'700'000'000}, 1'700'000'000.5, 1'700'000'001},
        {"clock behind", {100, 2'000'000'000, 7}, 1'700'000'000, 2'000'000'001},
        {"clock ahead", {100}, 1'700'000'000, 1'700'000'000},
        {"beyond 32 bits", {5'000'000'000}, 1'700'000'000, 5'000'000'001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray json = "[";
        for (qint64 id : c.stored) json += "{\"unique_id\": " + QByteArray::number(id) + "},";
        // JSON allows no comma after the last item; with no ids there is none to cut and the text
        // becomes an empty array.
        if (json.endsWith(',')) json.chop(1);
        json += "]";
        StoreFixture f(QStringLiteral("ids"), c.now_s);
        cgtest::writeWithPlistlib(f.path, json);
        EXPECT_EQ(f.start().createGraph().unique_id, c.expected);
    }

    // Two graphs in one second: an update reaches the second, not the first.
    StoreFixture f(QStringLiteral("samesecond"));
    CustomGraphStore& store = f.start();
    const qint64 first = store.createGraph().unique_id;
    // The clock has not moved since the first graph, so only the rule for taken ids can tell the
    // two apart.
    const qint64 second = store.createGraph().unique_id;
    ASSERT_NE(first, second);
    ASSERT_TRUE(store.updateType(5, second));
    EXPECT_EQ(store.graphs()[0].type_menu, 0);
    EXPECT_EQ(store.graphs()[1].type_menu, 5);
}

// Every setter: the key(s) it writes, in their type; and nothing for an unknown id.
struct SetterCase {
    const char* name;
    std::function<bool(CustomGraphStore&, qint64)> call;
    // Just the keys the setter should change, with type and value as plistlib shows them; the test
    // expects the others to stay as they were.
    QMap<QString, cgtest::StoredKey> written;
};

// Shared by the test that each setter writes the right keys and the test that none acts on an
// unknown id.
QList<SetterCase> setterCases() {
    using S = CustomGraphStore;
    // Four different values, so swapped colour parts would show, and each is exact in binary, so
    // its text stays short.
    const GraphColour c{0.25f, 0.5f, 0.75f, 0.125f};
    auto colourKeys = [](const QString& prefix) {
        return QMap<QString, cgtest::StoredKey>{{prefix + "red", {"real", "0.25"}},
                                                {prefix + "green", {"real", "0.5"}},
                                                {prefix + "blue", {"real", "0.75"}},
                                                {prefix + "alpha", {"real", "0.125"}}};
    };
    // Each value differs from the one a new graph starts with, so a setter that did nothing would
    // fail. The web height of -3 is expected back unchanged, so no lower limit is applied.
    return {
        {"window open",
         [](S& s, qint64 id) { return s.updateWindowOpen(false, id); },
         {{"window_open", {"boolean", "False"}}}},
        {"size",
         [](S& s, qint64 id) {
             return s.updateSize({1.5f, 2.5f, 300.0f, 200.25f}, id);
         },
         {{"window_orig_x", {"real", "1.5"}},
          {"window_orig_y", {"real", "2.5"}},
          {"window_width", {"real", "300.0"}},
          {"window_height", {"real", "200.25"}}}},
        {"light distance",
         [](S& s, qint64 id) { return s.updateLightDistance(4.5f, id); },
         {{"light_distance", {"real", "4.5"}}}},
        {"shadow angle",
         [](S& s, qint64 id) { return s.updateShadowAngle(-1.25f, id); },
         {{"shadow_angle", {"real", "-1.25"}}}},
        {"shadow 1",
         [](S& s, qint64 id) { return s.updateDrawingShadow1(true, id); },
         {{"drawing_shadow1", {"boolean", "True"}}}},
        {"shadow 2",
         [](S& s, qint64 id) { return s.updateDrawingShadow2(true, id); },
         {{"drawing_shadow2", {"boolean", "True"}}}},
        {"shadow 3",
         [](S& s, qint64 id) { return s.updateDrawingShadow3(true, id); },
         {{"drawing_shadow3", {"boolean", "True"}}}},
        {"width 1",
         [](S& s, qint64 id) { return s.updateDrawingWidth1(1.5f, id); },
         {{"drawing_width1", {"real", "1.5"}}}},
        {"width 2",
         [](S& s, qint64 id) { return s.updateDrawingWidth2(2.5f, id); },
         {{"drawing_width2", {"real", "2.5"}}}},
        {"width 3",
         [](S& s, qint64 id) { return s.updateDrawingWidth3(3.5f, id); },
         {{"drawing_width3", {"real", "3.5"}}}},
        {"web width",
         [](S& s, qint64 id) { return s.updateWebWidth(400, id); },
         {{"web_width", {"integer", "400"}}}},
        {"web height",
         [](S& s, qint64 id) { return s.updateWebHeight(-3, id); },
         {{"web_height", {"integer", "-3"}}}},
        {"gradients",
         [](S& s, qint64 id) { return s.updateUseGradients(true, id); },
         {{"use_gradients", {"boolean", "True"}}}},
        {"disclosure",
         [](S& s, qint64 id) { return s.updateDisclosure(false, id); },
         {{"disclosure_open", {"boolean", "False"}}}},
        {"background", [c](S& s, qint64 id) { return s.updateBackgroundColour(c, id); },
         colourKeys("background_colour_")},
        {"colour 1", [c](S& s, qint64 id) { return s.updateSeries1Colour(c, id); },
         colourKeys("series1colour_")},
        {"colour 2", [c](S& s, qint64 id) { return s.updateSeries2Colour(c, id); },
         colourKeys("series2colour_")},
        {"colour 3", [c](S& s, qint64 id) { return s.updateSeries3Colour(c, id); },
         colourKeys("series3colour_")},
        {"style 1",
         [](S& s, qint64 id) { return s.updateDrawingStyle1(3, id); },
         {{"drawing_style_menu1", {"integer", "3"}}}},
        {"style 2",
         [](S& s, qint64 id) { return s.updateDrawingStyle2(2, id); },
         {{"drawing_style_menu2", {"integer", "2"}}}},
        {"style 3",
         [](S& s, qint64 id) { return s.updateDrawingStyle3(1, id); },
         {{"drawing_style_menu3", {"integer", "1"}}}},
        {"series 1",
         [](S& s, qint64 id) { return s.updateSeries1(30, id); },
         {{"series1_menu", {"integer", "30"}}}},
        {"series 2",
         [](S& s, qint64 id) { return s.updateSeries2(14, id); },
         {{"series2_menu", {"integer", "14"}}}},
        {"series 3",
         [](S& s, qint64 id) { return s.updateSeries3(7, id); },
         {{"series3_menu", {"integer", "7"}}}},
        {"type",
         [](S& s, qint64 id) { return s.updateType(10, id); },
         {{"type_menu", {"integer", "10"}}}},
        {"period",
         [](S& s, qint64 id) { return s.updatePeriod(8, id); },
         {{"period_menu", {"integer", "8"}}}},
        {"name",
         [](S& s, qint64 id) { return s.updateWindowName("Ünïcode <name>", id); },
         {{"graph_name", {"string", "Ünïcode <name>"}}}},
    };
}

TEST(CustomGraphStore, EachSetterWritesItsOwnKeysForTheRightGraph) {
    const QList<SetterCase> cases = setterCases();
    // Catches a row lost from the table; a setter added there needs this number raised as well.
    ASSERT_EQ(cases.size(), 27);
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f(QStringLiteral("setter"));
        CustomGraphStore& store = f.start();
        (void)store.createGraph();
        // The graph to change is the second one, so a setter that took the first in the list would
        // be noticed.
        f.clock.advance(10);
        const qint64 id = store.createGraph().unique_id;
        const cgtest::StoredRecords before = cgtest::readWithPlistlib(f.path);

        ASSERT_TRUE(c.call(store, id));
        const cgtest::StoredRecords after = cgtest::readWithPlistlib(f.path);
        ASSERT_EQ(after.size(), 2);
        // The other graph is compared as a whole, with all its keys and types.
        EXPECT_EQ(after[0], before[0]);
        for (auto it = before[1].cbegin(); it != before[1].cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // Takes the new value if the setter should write this key, otherwise the one from
            // before. For "type", type_menu must become 10 and the rest of the record must stay
            // the same.
            const cgtest::StoredKey expected = c.written.value(it.key(), it.value());
            EXPECT_EQ(after[1][it.key()].type, expected.type);
            EXPECT_EQ(after[1][it.key()].value, expected.value);
        }
    }
}

// An unknown id gives false and leaves both the file and the graphs in memory as they were.
TEST(CustomGraphStore, SettersForAnUnknownIdChangeNothing) {
    StoreFixture f(QStringLiteral("unknown"));
    CustomGraphStore& store = f.start();
    const qint64 id = store.createGraph().unique_id;
    const QByteArray before = fileBytes(f.path);
    const QList<CustomGraphRecord> graphs = store.graphs();
    for (const SetterCase& c : setterCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call(store, id + 1));
        // 0 is also the id read for a record that has none stored, but this list holds no such
        // graph.
        EXPECT_FALSE(c.call(store, 0));
    }
    EXPECT_FALSE(store.deleteGraph(id + 1));
    // One comparison after all the calls is enough, since the setters' values differ from the
    // stored ones and a wrong write would still show.
    EXPECT_EQ(fileBytes(f.path), before);
    EXPECT_EQ(store.graphs(), graphs);
}

// Two separate switches: quitting blocks the open state and loading windows blocks the frame.
// Without the first, a window closed by quitting would be stored as closed.
TEST(CustomGraphStore, WindowChangesAreRefusedWhileQuittingOrOpening) {
    StoreFixture f(QStringLiteral("refused"));
    CustomGraphStore& store = f.start();
    const qint64 id = store.createGraph().unique_id;
    const QByteArray before = fileBytes(f.path);

    store.setShuttingDown(true);
    EXPECT_FALSE(store.updateWindowOpen(false, id));
    store.setLoadingWindows(true);
    // Both switches are on here; the last lines show that loading is the one that stops a change
    // of size.
    EXPECT_FALSE(store.updateSize({1, 2, 3, 4}, id));
    EXPECT_EQ(fileBytes(f.path), before);
    // The refused change must not stay in memory either, or the next save of any other field would
    // write it.
    EXPECT_TRUE(store.graphs()[0].window_open);

    // Other changes go on while quitting or opening.
    EXPECT_TRUE(store.updateType(2, id));
    store.setLoadingWindows(false);
    // Works although the store is still quitting, so that switch alone does not hold back the
    // window's frame.
    EXPECT_TRUE(store.updateSize({1, 2, 3, 4}, id));
    EXPECT_EQ(store.graphs()[0].window, (GraphFrame{1, 2, 3, 4}));
    EXPECT_FALSE(store.updateWindowOpen(false, id));  // still quitting
}

}  // namespace
