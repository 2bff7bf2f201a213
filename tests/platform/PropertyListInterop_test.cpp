// Our property lists against Python's standard plistlib, both ways.

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "platform/PropertyList.h"
#include "platform/PropertyList_fixture.h"
#include "support/TestSupport.h"

using qnd::test::canonicalText;
using qnd::test::int64;
using qnd::test::kPythonCanon;
using qnd::test::runPython;
using qnd::test::sameValue;
using qnd::test::utcDate;

namespace {

// Prints each top-level key of a dictionary read by plistlib from standard input,
// a tab, and the value in the form of canonicalText().
constexpr char kCanonicalMain[] = R"PY(
root = plistlib.loads(sys.stdin.buffer.read())
for key in sorted(root):
    print(key + '\t' + canon(root[key]))
)PY";

// Writes a plistlib document of the values below to standard output.
constexpr char kWriterScript[] = R"PY(
import datetime, plistlib, sys

value = {
    'text': 'Zürich <&> "quoted" \'single\' ]]>',
    'emoji': '\U0001F327 東京',
    'empty_text': '',
    'multiline': 'one\ntwo\n\tindented',
    'small': 42,
    'negative': -17,
    'int64_max': 2**63 - 1,
    'int64_min': -2**63,
    'tenth': 0.1,
    'tiny': 1e-300,
    'negative_zero': -0.0,
    'whole': 3.0,
    'huge': 1.7976931348623157e308,
    'nan': float('nan'),
    'inf': float('inf'),
    'minus_inf': float('-inf'),
    'yes': True,
    'no': False,
    'all_bytes': bytes(range(256)),
    'no_bytes': b'',
    'when': datetime.datetime(2026, 12, 13, 15, 4, 5),
    'epoch': datetime.datetime(1970, 1, 1),
    'nested': {
        'list': [1, 'two', [3.5, {'deep': b'\x00\xff'}], {}],
        'empty_list': [],
        'empty_dict': {},
        'stamp': datetime.datetime(1999, 12, 31, 23, 59, 59),
    },
}
sys.stdout.buffer.write(plistlib.dumps(value))
)PY";

// The same bytes as Python's bytes(range(256)). They are appended one at a time, so the zero is
// kept as data and does not end a string.
QByteArray allBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    return bytes;
}

// Serializes a map, lets plistlib parse it, and compares the canonical text that Python prints for
// each key with canonicalText() of the value that went in.
TEST(PropertyListInterop, PlistlibReadsWhatWeWrite) {
    // Values chosen for what a text format can lose. An XML parser turns a bare "\r\n" or "\r"
    // into "\n", so "a\r\nb\rc" only survives if its carriage returns are written as character
    // references. The subnormal, 1e-300 and DBL_MAX need enough digits to read back exactly, and
    // -0.0 has to keep its sign. Year 1 is the earliest that Python's datetime can hold. The
    // length given with "\0\xff" keeps its leading zero from ending the data.
    const QVariantMap value{
        {QStringLiteral("text"), QStringLiteral("Zürich <&> \"quoted\" 'single' ]]>")},
        {QStringLiteral("emoji"), QString::fromUtf8("🌧 東京")},
        {QStringLiteral("empty_text"), QString()},
        {QStringLiteral("carriage_return"), QStringLiteral("a\r\nb\rc")},
        {QStringLiteral("small"), int64(42)},
        {QStringLiteral("int64_max"), int64(std::numeric_limits<qint64>::max())},
        {QStringLiteral("int64_min"), int64(std::numeric_limits<qint64>::min())},
        {QStringLiteral("tenth"), 0.1},
        {QStringLiteral("tiny"), 1e-300},
        {QStringLiteral("negative_zero"), -0.0},
        {QStringLiteral("whole"), 3.0},
        {QStringLiteral("huge"), DBL_MAX},
        {QStringLiteral("subnormal"), std::numeric_limits<double>::denorm_min()},
        {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()},
        {QStringLiteral("inf"), std::numeric_limits<double>::infinity()},
        {QStringLiteral("minus_inf"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("all_bytes"), allBytes()},
        {QStringLiteral("no_bytes"), QByteArray()},
        {QStringLiteral("when"), utcDate(2026, 12, 13, 15, 4, 5)},
        {QStringLiteral("earliest"), utcDate(1, 1, 1)},
        {QStringLiteral("nested"),
         QVariantMap{{QStringLiteral("list"),
                      QVariantList{int64(1), QStringLiteral("two"),
                                   QVariantList{3.5, QVariantMap{{QStringLiteral("deep"),
                                                                  QByteArray("\0\xff", 2)}}},
                                   QVariantMap{}}},
                     {QStringLiteral("empty_list"), QVariantList{}},
                     {QStringLiteral("empty_dict"), QVariantMap{}}}},
    };
    const qnd::Result<QByteArray> written = qnd::serializePropertyList(value);
    ASSERT_TRUE(written.ok()) << written.status.message().toStdString();

    // The definitions in kPythonCanon have to precede the main part that calls canon(). The
    // serialized document goes in as the script's standard input.
    const QList<QByteArray> lines =
        runPython(QByteArray(kPythonCanon) + kCanonicalMain, written.value).split('\n');
    QMap<QString, QString> seen;
    for (const QByteArray& line : lines) {
        const qsizetype tab = line.indexOf('\t');
        // Cuts at the first tab, so keys must not contain one. The empty piece after the last
        // newline has no tab and is skipped.
        if (tab > 0)
            seen.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    // QMap gives its keys in sorted order on both sides, so this compares the sets of keys and
    // catches one that was lost or added.
    EXPECT_EQ(seen.keys(), value.keys());
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        // A key that Python did not print gives an empty string here, which fails under that key's
        // name.
        EXPECT_EQ(seen.value(it.key()).toStdString(), canonicalText(it.value()).toStdString())
            << it.key().toStdString();
    }
}

// The other direction: plistlib writes the document, and the parsed result is compared with the
// same values built by hand.
TEST(PropertyListInterop, WeReadWhatPlistlibWrites) {
    // This script brings its own imports and values and reads no input, so kPythonCanon is not
    // needed. plistlib.dumps() writes XML unless told otherwise.
    const QByteArray document = runPython(kWriterScript, {});
    const qnd::PropertyListResult read = qnd::parsePropertyList(document);
    // Stops here with the whole document in the message, since nothing after this can be compared
    // without a parsed value.
    ASSERT_TRUE(read.ok()) << read.status.message().toStdString() << "\n" << document.toStdString();

    // Mirrors the dictionary in kWriterScript key by key, so a value added or changed there must
    // be changed here as well.
    const QVariantMap expected{
        {QStringLiteral("text"), QStringLiteral("Zürich <&> \"quoted\" 'single' ]]>")},
        {QStringLiteral("emoji"), QString::fromUtf8("🌧 東京")},
        {QStringLiteral("empty_text"), QString()},
        {QStringLiteral("multiline"), QStringLiteral("one\ntwo\n\tindented")},
        {QStringLiteral("small"), int64(42)},
        {QStringLiteral("negative"), int64(-17)},
        {QStringLiteral("int64_max"), int64(std::numeric_limits<qint64>::max())},
        {QStringLiteral("int64_min"), int64(std::numeric_limits<qint64>::min())},
        {QStringLiteral("tenth"), 0.1},
        {QStringLiteral("tiny"), 1e-300},
        {QStringLiteral("negative_zero"), -0.0},
        {QStringLiteral("whole"), 3.0},
        {QStringLiteral("huge"), DBL_MAX},
        {QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()},
        {QStringLiteral("inf"), std::numeric_limits<double>::infinity()},
        {QStringLiteral("minus_inf"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("all_bytes"), allBytes()},
        {QStringLiteral("no_bytes"), QByteArray()},
        {QStringLiteral("when"), utcDate(2026, 12, 13, 15, 4, 5)},
        {QStringLiteral("epoch"), utcDate(1970, 1, 1)},
        {QStringLiteral("nested"),
         QVariantMap{{QStringLiteral("list"),
                      QVariantList{int64(1), QStringLiteral("two"),
                                   QVariantList{3.5, QVariantMap{{QStringLiteral("deep"),
                                                                  QByteArray("\0\xff", 2)}}},
                                   QVariantMap{}}},
                     {QStringLiteral("empty_list"), QVariantList{}},
                     {QStringLiteral("empty_dict"), QVariantMap{}},
                     {QStringLiteral("stamp"), utcDate(1999, 12, 31, 23, 59, 59)}}},
    };
    // A root that is not a dictionary converts to an empty map and so fails the comparison of
    // keys.
    const QVariantMap got = read.value.toMap();
    EXPECT_EQ(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Comparing doubles with == would fail for nan, which is not equal to itself, and would
        // take 0.0 for -0.0.
        EXPECT_TRUE(sameValue(got.value(it.key()), it.value()))
            << it.key().toStdString() << ": read "
            << canonicalText(got.value(it.key())).toStdString() << ", expected "
            << canonicalText(it.value()).toStdString();
    }
}

// For values both write the same way (plistlib writes reals with a trailing ".0"
// and leaves quotes unescaped), the documents are identical byte for byte.
TEST(PropertyListInterop, WeWriteTheSameBytesAsPlistlib) {
    // Identical bytes also need the same order of keys and the same layout. plistlib sorts keys by
    // default and QVariantMap iterates in sorted order, so the two agree for these plain ASCII
    // keys. The data values are long enough to be broken over lines: 120 bytes make 160 base64
    // characters and 100 bytes make 136, while plistlib puts at most 76 on a line and fewer the
    // deeper the value is nested. The empty dictionary, list and string check how empty elements
    // are spelled.
    constexpr char kScript[] = R"PY(
import datetime, plistlib, sys
value = {
    'name': 'Zürich <&>',
    'count': -3,
    'on': True,
    'off': False,
    'ratio': 0.1,
    'list': [1, 'two', {}, [], {'inner': [b'\x00\x01\x02' * 40]}],
    'raw': bytes(range(100)),
    'empty_text': '',
    'when': datetime.datetime(2026, 12, 13, 15, 4, 5),
}
sys.stdout.buffer.write(plistlib.dumps(value))
)PY";
    QByteArray repeated;
    // The explicit length is needed because the piece starts with a zero byte; 40 pieces of 3 give
    // the same 120 bytes as in the script.
    for (int i = 0; i < 40; ++i) repeated.append("\0\1\2", 3);
    QByteArray raw;
    for (int i = 0; i < 100; ++i) raw.append(char(i));
    const QVariantMap value{
        {QStringLiteral("name"), QStringLiteral("Zürich <&>")},
        {QStringLiteral("count"), int64(-3)},
        {QStringLiteral("on"), true},
        {QStringLiteral("off"), false},
        {QStringLiteral("ratio"), 0.1},
        {QStringLiteral("list"),
         QVariantList{int64(1), QStringLiteral("two"), QVariantMap{}, QVariantList{},
                      QVariantMap{{QStringLiteral("inner"), QVariantList{repeated}}}}},
        {QStringLiteral("raw"), raw},
        {QStringLiteral("empty_text"), QString()},
        {QStringLiteral("when"), utcDate(2026, 12, 13, 15, 4, 5)},
    };
    const qnd::Result<QByteArray> written = qnd::serializePropertyList(value);
    ASSERT_TRUE(written.ok());
    // Compares the complete output, so a difference in the header, the indentation or the final
    // newline fails as well.
    EXPECT_EQ(written.value.toStdString(), runPython(kScript, {}).toStdString());
}

}  // namespace
