// The rules file: its keys and types as another property-list tool reads them,
// files written by another tool (numbers as text, booleans, missing clearing keys)
// read here, and what a rule keeps through a load and a save.

#include "alerts/rules/RulesFile.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include "support/TestSupport.h"

namespace {

// Prints every value of the rules list that plistlib reads from standard input, one
// line each: "<path>\t<python type>\t<value>", the path made of list indexes and
// keys joined by '/'.
constexpr char kDumpScript[] = R"PY(
import plistlib, sys

def walk(path, v):
    if isinstance(v, dict):
        for k in sorted(v):
            walk(path + '/' + k, v[k])
    elif isinstance(v, list):
        for i, x in enumerate(v):
            walk(path + '/' + str(i), x)
    else:
        print('%s\t%s\t%s' % (path, type(v).__name__, v))

root = plistlib.loads(sys.stdin.buffer.read())
print('root\t%s\t%d' % (type(root).__name__, len(root)))
walk('', root)
)PY";

// A rules file as a hand-edited or foreign one may be: numbers as text or reals,
// check boxes as booleans, a rule without its clearing keys and triggered flags.
constexpr char kForeignScript[] = R"PY(
import plistlib, sys

rules = [
    {
        'ruleName': 'Frost',
        'condition1': {'varmenu': '1', 'varConditionMenu': 5.0, 'varConditionVariable': '0.5 C'},
        'condition2': {'varmenu': 0, 'varConditionMenu': '2', 'varConditionVariable': 'Fog'},
        'condition3': {'varmenu': 42, 'varConditionMenu': 9, 'varConditionVariable': ''},
        'logical1Menu': True,
        'logical2Menu': '0',
        'emailCheckBox': True,
        'emailTextView': 'N$ at L$',
        'SMSCheckBox': '1',
        'launchCheckBox': False,
        'launchPath': '/opt/frost.sh',
        'locationMenu': '6',
        'alertIsTriggered1': True,
        'alertIsTriggered2': False,
        'alertIsTriggered3': 1,
    },
    {
        'ruleName': 'Old',
        'condition1': {'varmenu': 0, 'varConditionMenu': 0, 'varConditionVariable': 'Rain'},
        'condition2': {'varmenu': 0, 'varConditionMenu': 0, 'varConditionVariable': ''},
        'condition3': {'varmenu': 0, 'varConditionMenu': 0, 'varConditionVariable': ''},
        'logical1Menu': 0,
        'logical2Menu': 0,
        'emailCheckBox': 0,
        'emailTextView': '',
        'SMSCheckBox': 0,
        'launchCheckBox': 0,
        'launchPath': '',
        'alertClearMinutes': '45 minutes',
        'emailClearTextView': '',
        'locationMenu': 0,
    },
]
sys.stdout.buffer.write(plistlib.dumps(rules))
)PY";

// The script travels as the argument of -c, which leaves standard input free for the bytes under
// test. A non-zero exit is recorded with EXPECT, so the function still returns whatever was
// printed and the caller's own checks run on that.
QByteArray runPython(const char* script, const QByteArray& input = {}) {
    QByteArray out, err;
    const int rc =
        qnd::test::runProgram(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QString::fromUtf8(script)}, input, &out, &err);
    EXPECT_EQ(rc, 0) << "python3 failed: " << err.toStdString();
    return out;
}

/// path → "type\tvalue" of every line plistlib printed.
QMap<QString, QString> dumpLines(const QByteArray& out) {
    QMap<QString, QString> lines;
    // The script prints values raw, so a text with a line break spreads over two lines here. The
    // template "N$ at L$:\n\tW$" arrives as "/0/emailTextView\tstr\tN$ at L$:" followed by "\tW$".
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Only the first tab separates path from value, so the type and the text stay together as
        // "int\t3". Asking for a tab beyond position 0 drops the tail of a broken value such as
        // "\tW$", whose tab is at 0, and the empty last line, where indexOf gives -1.
        if (tab > 0) lines.insert(line.left(tab), line.mid(tab + 1));
    }
    return lines;
}

// SMSClearCheckBox, launchClearCheckBox and launchClearPath are left untouched here, so a written
// sample also shows the defaults of a new rule: 0, 0 and "Launch Path" in the plistlib test.
// Changing a value here means changing the expected lists that spell it out.
RuleDictionary sampleRule() {
    RuleDictionary rule;
    rule.ruleName = QStringLiteral("Gale «warning»");
    // The braces fill varmenu, varConditionMenu and varConditionVariable in that order. This entry
    // reaches the file as condition1 with 3, 4 and "50 km/h": the keys count from 1, the array
    // from 0.
    rule.conditions[0] = {3, 4, QStringLiteral("50 km/h")};
    rule.conditions[1] = {0, 0, QStringLiteral("Windy")};
    rule.conditions[2] = {17, 12, QString()};  // codes no menu has
    rule.logical1Menu = 2;
    rule.logical2Menu = 0;
    rule.emailCheckBox = true;
    rule.emailTextView = QStringLiteral("N$ at L$:\n\tW$");
    rule.SMSCheckBox = true;
    rule.launchCheckBox = false;
    rule.launchPath = QStringLiteral("/home/me/gale.sh");
    // The minutes are a variant and keep their type in the file. Text here is written as a string
    // "90", while the qint64 120 of the fresh rule below is written as an integer.
    rule.alertClearMinutes = QStringLiteral("90");
    rule.emailClearCheckBox = false;
    rule.emailClearTextView = QStringLiteral("N$ cleared");
    rule.locationMenu = 5;
    rule.alertIsTriggered = {false, true, false};
    // This switch decides whether the three triggered values are written at all. With it the file
    // gets alertIsTriggered1 to 3, false ones included; without it the keys are absent.
    rule.hasTriggeredFlags = true;
    return rule;
}

}  // namespace

// The bytes that rulesfile::write produces are fed to plistlib, so the check does not lean on
// rulesfile::read. Were both directions wrong in the same way, a round trip alone would not
// notice.
TEST(RulesFile, PlistlibReadsTheKeysWithTheirTypes) {
    const QString path = qnd::test::makeScratchFolder(QStringLiteral("plistlib-reads")) +
                         QStringLiteral("/QND rules.plist");
    RuleDictionary fresh;  // a rule as the editor first stores it: no triggered flags
    fresh.ruleName = QStringLiteral("Fresh");
    fresh.alertClearMinutes = QVariant::fromValue<qint64>(120);
    ASSERT_TRUE(rulesfile::write(path, {sampleRule(), fresh}).ok());

    const QMap<QString, QString> got = dumpLines(runPython(kDumpScript, qnd::test::readFile(path)));
    // The Python type is compared along with the value, because another reader sees the
    // difference: check boxes must be integers 1 and 0, while the triggered flags must be real
    // booleans. The leading number in a path is the rule's place in the list, from 0.
    const std::pair<const char*, const char*> expected[] = {
        {"root", "list\t2"},
        {"/0/ruleName", "str\tGale «warning»"},
        {"/0/condition1/varmenu", "int\t3"},
        {"/0/condition1/varConditionMenu", "int\t4"},
        {"/0/condition1/varConditionVariable", "str\t50 km/h"},
        {"/0/condition2/varConditionVariable", "str\tWindy"},
        {"/0/condition3/varmenu", "int\t17"},
        {"/0/condition3/varConditionMenu", "int\t12"},
        {"/0/condition3/varConditionVariable", "str\t"},
        {"/0/logical1Menu", "int\t2"},
        {"/0/logical2Menu", "int\t0"},
        {"/0/emailCheckBox", "int\t1"},
        {"/0/SMSCheckBox", "int\t1"},
        {"/0/launchCheckBox", "int\t0"},
        {"/0/launchPath", "str\t/home/me/gale.sh"},
        {"/0/alertClearMinutes", "str\t90"},
        {"/0/emailClearCheckBox", "int\t0"},
        {"/0/emailClearTextView", "str\tN$ cleared"},
        {"/0/SMSClearCheckBox", "int\t0"},
        {"/0/launchClearCheckBox", "int\t0"},
        {"/0/launchClearPath", "str\tLaunch Path"},
        {"/0/locationMenu", "int\t5"},
        {"/0/alertIsTriggered1", "bool\tFalse"},
        {"/0/alertIsTriggered2", "bool\tTrue"},
        {"/0/alertIsTriggered3", "bool\tFalse"},
        {"/1/ruleName", "str\tFresh"},
        {"/1/alertClearMinutes", "int\t120"},
    };
    for (const auto& [key, value] : expected) {
        // A key missing from the dump gives a null string, which equals none of the expected texts
        // since each starts with a type. A key that was not written therefore fails here too.
        EXPECT_EQ(got.value(QString::fromUtf8(key)), QString::fromUtf8(value)) << key;
    }
    // The template's line break and tab survive as they are.
    EXPECT_TRUE(
        got.value(QStringLiteral("/0/emailTextView")).startsWith(QStringLiteral("str\tN$")));
    // A rule never loaded has no triggered flags, and no clearing template it never had.
    EXPECT_FALSE(got.contains(QStringLiteral("/1/alertIsTriggered1")));
    // The clearing template of this rule was never set and is null, and a null one must leave no
    // key behind. An empty string in its place would read back as a template the user had emptied.
    EXPECT_FALSE(got.contains(QStringLiteral("/1/emailClearTextView")));
}

// Here plistlib is the writer and rulesfile::read the reader. The first rule mixes value types and
// lacks the clearing keys; the second has an empty clearing template and no triggered flags.
TEST(RulesFile, ReadsAFileWrittenByPlistlib) {
    const QString path = qnd::test::makeScratchFolder(QStringLiteral("plistlib-writes")) +
                         QStringLiteral("/QND rules.plist");
    ASSERT_TRUE(qnd::test::writeFile(path, runPython(kForeignScript)));

    const qnd::Result<QList<RuleDictionary>> read = rulesfile::read(path);
    ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
    // This has to be an ASSERT, because both elements are indexed below.
    ASSERT_EQ(read.value.size(), 2);

    const RuleDictionary& frost = read.value[0];
    EXPECT_EQ(frost.ruleName, QStringLiteral("Frost"));
    EXPECT_EQ(frost.conditions[0].varmenu, 1);           // "1"
    EXPECT_EQ(frost.conditions[0].varConditionMenu, 5);  // 5.0
    EXPECT_EQ(frost.conditions[0].varConditionVariable, QStringLiteral("0.5 C"));
    EXPECT_EQ(frost.conditions[1].varConditionMenu, 2);  // "2"
    EXPECT_EQ(frost.conditions[2].varmenu, 42);          // unknown codes are kept
    EXPECT_EQ(frost.conditions[2].varConditionMenu, 9);
    EXPECT_EQ(frost.logical1Menu, 1);  // true
    EXPECT_EQ(frost.logical2Menu, 0);
    EXPECT_TRUE(frost.emailCheckBox);
    EXPECT_TRUE(frost.SMSCheckBox);  // "1"
    EXPECT_FALSE(frost.launchCheckBox);
    EXPECT_EQ(frost.locationMenu, 6);
    EXPECT_TRUE(frost.hasTriggeredFlags);
    // The flags were written as True, False and the number 1, so a non-zero number has to count as
    // set.
    EXPECT_EQ(frost.alertIsTriggered, (std::array<bool, 3>{true, false, true}));
    // No clearing keys: off, empty, 120 minutes, and no clearing template of its own.
    EXPECT_EQ(frost.clearMinutes(), 120);
    EXPECT_FALSE(frost.emailClearCheckBox);
    EXPECT_FALSE(frost.SMSClearCheckBox);
    EXPECT_FALSE(frost.launchClearCheckBox);
    // A missing launchClearPath key reads as empty, not as the "Launch Path" that a newly
    // constructed rule carries.
    EXPECT_TRUE(frost.launchClearPath.isEmpty());
    // isNull is stricter than isEmpty and is the point here: null stands for "no such key", and
    // the second rule shows the other case, a key that is present with an empty text.
    EXPECT_TRUE(frost.emailClearTextView.isNull());

    const RuleDictionary& old = read.value[1];
    EXPECT_FALSE(old.hasTriggeredFlags);
    // The file holds the text "45 minutes", and clearMinutes() has to take the number at its start
    // and not fall back to 120.
    EXPECT_EQ(old.clearMinutes(), 45);
    // An empty clearing template is the user's, not a missing one.
    EXPECT_FALSE(old.emailClearTextView.isNull());
    EXPECT_TRUE(old.emailClearTextView.isEmpty());
}

TEST(RulesFile, ARuleSurvivesASaveAndALoad) {
    const QString path = qnd::test::makeScratchFolder(QStringLiteral("round-trip")) +
                         QStringLiteral("/QND rules.plist");
    // The second rule differs from the sample in two values, a null template and an invalid
    // variant. Both mean "absent", and both have to come back that way.
    RuleDictionary without = sampleRule();
    without.emailClearTextView = QString();
    without.alertClearMinutes = QVariant();
    ASSERT_TRUE(rulesfile::write(path, {sampleRule(), without}).ok());
    const qnd::Result<QList<RuleDictionary>> read = rulesfile::read(path);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value.size(), 2);

    const RuleDictionary want = sampleRule();
    const RuleDictionary& got = read.value[0];
    EXPECT_EQ(got.ruleName, want.ruleName);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got.conditions[i].varmenu, want.conditions[i].varmenu) << i;
        EXPECT_EQ(got.conditions[i].varConditionMenu, want.conditions[i].varConditionMenu) << i;
        // As std::string, the third condition's unset text and an empty one read from the file are
        // the same "", so null versus empty does not matter for this field.
        EXPECT_EQ(got.conditions[i].varConditionVariable.toStdString(),
                  want.conditions[i].varConditionVariable.toStdString())
            << i;
    }
    EXPECT_EQ(got.emailTextView, want.emailTextView);
    EXPECT_EQ(got.emailClearTextView, want.emailClearTextView);
    EXPECT_EQ(got.launchPath, want.launchPath);
    EXPECT_EQ(got.clearMinutes(), 90);
    EXPECT_EQ(got.locationMenu, 5);
    EXPECT_EQ(got.alertIsTriggered, want.alertIsTriggered);
    // What a rule lacked it still lacks.
    EXPECT_TRUE(read.value[1].emailClearTextView.isNull());
    // The 120 is worked out by clearMinutes() at the time of the call. The variant itself stays
    // invalid, as the next check shows, so loading must not fill in the default.
    EXPECT_EQ(read.value[1].clearMinutes(), 120);
    EXPECT_FALSE(read.value[1].alertClearMinutes.isValid());
}

TEST(RulesFile, AFileThatIsNotAListOfRulesIsInvalidData) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("not-rules"));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first two cases fail as documents, the third is a well-formed property list with the
    // wrong root. All three have to end in the same InvalidData code with a message.
    const Case cases[] = {
        {"not a property list", "this is not XML"},
        {"cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>"},
        {"a dictionary root", "<plist version=\"1.0\"><dict/></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        ASSERT_TRUE(qnd::test::writeFile(path, c.bytes));
        const qnd::Result<QList<RuleDictionary>> read = rulesfile::read(path);
        EXPECT_EQ(read.status.code(), qnd::Status::Code::InvalidData);
        EXPECT_FALSE(read.status.message().isEmpty());
    }
    // A missing file needs a status of its own. The store creates a new file when there is none
    // but moves a damaged one aside, so the two cases must stay distinguishable.
    EXPECT_TRUE(rulesfile::read(folder + QStringLiteral("/none")).status.isNotFound());
}

TEST(RulesFile, EntriesThatAreNotRulesAreLeftOutAndNamedAndTheRulesRead) {
    const QString path = qnd::test::makeScratchFolder(QStringLiteral("bad-entries")) +
                         QStringLiteral("/QND rules.plist");
    ASSERT_TRUE(qnd::test::writeFile(
        path,
        "<plist version=\"1.0\"><array><string>x</string>"
        "<dict><key>ruleName</key><string>A</string></dict><integer>7</integer><array/>"
        "<dict><key>ruleName</key><string>B</string></dict></array></plist>"));
    QStringList setAside;
    // The second argument is optional and collects a description of every entry passed over. Such
    // entries do not make the read fail: the status is still ok and the value holds just the
    // rules.
    const qnd::Result<QList<RuleDictionary>> read = rulesfile::read(path, &setAside);
    ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
    ASSERT_EQ(read.value.size(), 2);
    EXPECT_EQ(read.value[0].ruleName, QStringLiteral("A"));
    EXPECT_EQ(read.value[1].ruleName, QStringLiteral("B"));
    // Positions count from 1 over the whole array, rules included. The array is text, A, 7, empty
    // list, B, so the entries left out are 1, 3 and 4 and not 1, 2 and 3.
    EXPECT_EQ(setAside, (QStringList{QStringLiteral("entry 1 is a text"),
                                     QStringLiteral("entry 3 is a number"),
                                     QStringLiteral("entry 4 is a list")}));
}
