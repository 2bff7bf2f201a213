/*
 * Exercises the property-list writer and reader through tables of named cases, plus a few tests on
 * real files. Values go through qnd::serializePropertyList() and the bytes through
 * qnd::parsePropertyList(); sameValue() judges the result strictly, type included, and
 * canonicalText() prints what differs. Refused values and documents must give
 * Status::Code::InvalidData, a recognisable part of the message and no result. The nesting limit
 * is tested from both sides: a value at qnd::kMaxPropertyListDepth must round-trip, while one
 * container more must be refused by writer and reader alike. The file tests work in a scratch
 * folder made by their fixture.
 */
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTimeZone>
#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>

#include "platform/PropertyList_fixture.h"
#include "support/TestSupport.h"

using qnd::test::canonicalText;
using qnd::test::int64;
using qnd::test::sameValue;
using qnd::test::utcDate;

namespace {

// One row of the round-trip table. The name also becomes the last part of the GoogleTest test
// name, so it must be unique in the table and use only ASCII letters, digits and underscores.
struct NamedValue {
    const char* name;
    QVariant value;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as NamedValue. Without it a parameter would be printed as a dump of the object's raw
// bytes.
void PrintTo(const NamedValue& v, std::ostream* os) {
    *os << v.name;
}

// Counts upwards and wraps after 255, so 256 or more bytes contain each byte value at least once.
// With 700 the pattern runs through twice (512 bytes) and then on from 0 to 187.
QByteArray allBytes(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes.append(char(i % 256));
    return bytes;
}

// Wraps a string in the given number of lists; the string itself is not counted. For example,
// nested(2) gives [["bottom"]]. This makes it possible to hit the depth limit exactly, or to
// exceed it by one.
QVariant nested(int containers) {
    QVariant v = QStringLiteral("bottom");
    // The new list is built from the old v before the assignment replaces it, so each pass adds
    // one level around what is already there.
    for (int i = 0; i < containers; ++i) v = QVariantList{v};
    return v;
}

// Puts the standard header and the plist element around a body. The line break after the body is
// added here, so a body that must match the writer's output byte for byte should not end with one.
QByteArray document(const char* body) {
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n") +
           body + "\n</plist>\n";
}

// Every value written and read back must come back exactly, type included.
const std::vector<NamedValue>& roundTripCases() {
    // Many rows sit on an edge. 2^53 + 1 is the first positive integer a double cannot hold, so a
    // detour through double would lose 1. "ab" needs one base64 padding sign, while 51 bytes make
    // 17 full groups, 68 characters without padding. A raw carriage return would be turned into a
    // line feed by an XML parser, so line_ends_kept passes only if the writer escapes it. The
    // empty string and empty data rows accept a null or an empty result, because Qt compares the
    // two as equal.
    static const std::vector<NamedValue> cases = {
        {"empty_dict", QVariantMap{}},
        {"empty_array", QVariantList{}},
        {"empty_string", QString()},
        {"plain_string", QStringLiteral("Barometer")},
        {"unicode_string", QString::fromUtf8("Zürich – 東京 🌧 ẞ")},
        {"markup_characters", QStringLiteral("a<b>&c \"quoted\" 'single' ]]> &amp;")},
        {"spaces_kept", QStringLiteral("  padded\tand\ttabbed  ")},
        {"line_ends_kept", QStringLiteral("crlf\r\nlf\ncr\rend\r")},
        {"only_newline", QStringLiteral("\n")},
        {"zero", int64(0)},
        {"minus_one", int64(-1)},
        {"int64_max", int64(std::numeric_limits<qint64>::max())},
        {"int64_min", int64(std::numeric_limits<qint64>::min())},
        {"beyond_double_precision", int64((qint64(1) << 53) + 1)},
        {"real_tenth", 0.1},
        {"real_tiny", 1e-300},
        {"real_negative_zero", -0.0},
        {"real_zero", 0.0},
        {"real_whole", 1.0},
        {"real_third", 1.0 / 3.0},
        {"real_large", 1e300},
        {"real_max", DBL_MAX},
        {"real_smallest_subnormal", std::numeric_limits<double>::denorm_min()},
        {"real_negative", -123456.789},
        {"real_nan", std::numeric_limits<double>::quiet_NaN()},
        {"real_infinity", std::numeric_limits<double>::infinity()},
        {"real_minus_infinity", -std::numeric_limits<double>::infinity()},
        {"true", true},
        {"false", false},
        {"data_empty", QByteArray()},
        {"data_one_byte", QByteArray("\x7f", 1)},
        {"data_padding", QByteArray("ab")},
        {"data_one_line_exactly", allBytes(51)},
        {"data_many_lines", allBytes(700)},
        {"date", utcDate(2026, 12, 13, 15, 4, 5)},
        {"date_epoch", utcDate(1970, 1, 1)},
        {"date_earliest", utcDate(1, 1, 1)},
        {"date_latest", utcDate(9999, 12, 31, 23, 59, 59)},
        {"dict_keys_needing_escapes", QVariantMap{{QStringLiteral("<&>\"key\""), 1.5},
                                                  {QString(), QStringLiteral("empty key")},
                                                  {QString::fromUtf8("ключ"), int64(7)}}},
        {"nested",
         QVariantMap{
             {QStringLiteral("graphs"),
              QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Wind")},
                                       {QStringLiteral("window_open"), true},
                                       {QStringLiteral("scale"), 0.8},
                                       {QStringLiteral("unique_id"), int64(42)}},
                           QVariantMap{}, QVariantList{QVariantList{}, QByteArray("\0\1", 2)}}},
             {QStringLiteral("when"), utcDate(2001, 2, 3, 4, 5, 6)},
             {QStringLiteral("deep"),
              QVariantMap{
                  {QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QVariantList{}}}}}}}},
        {"nesting_at_limit", nested(qnd::kMaxPropertyListDepth)},
    };
    // The table is a function-local static, built on the first call, so the reference stays valid
    // and does not depend on the order in which globals are initialised.
    return cases;
}

// Being parameterised, each row runs as a test of its own: one failing value does not stop the
// others and can be run alone with a test filter.
class RoundTrip : public ::testing::TestWithParam<NamedValue> {};

// Goes from the value to bytes and back to a value. It compares values and not text, so the layout
// may change without breaking this test; WritesTheCommonLayout pins the layout down.
TEST_P(RoundTrip, ReadsBackTheSameValue) {
    const QVariant& value = GetParam().value;
    const qnd::Result<QByteArray> written = qnd::serializePropertyList(value);
    ASSERT_TRUE(written.ok()) << written.status.message().toStdString();
    const qnd::PropertyListResult read = qnd::parsePropertyList(written.value);
    // A parse failure here means that the reader refuses the writer's own output, so the whole
    // document is printed along with the reason.
    ASSERT_TRUE(read.ok()) << read.status.message().toStdString() << "\n"
                           << written.value.toStdString();
    // A plain == would not do: it treats -0.0 and 0.0 as equal and NaN as different from itself,
    // so a lost sign would pass and a correct NaN would fail.
    EXPECT_TRUE(sameValue(read.value, value))
        << "wrote " << canonicalText(value).toStdString() << "\nread  "
        << canonicalText(read.value).toStdString() << "\n"
        << written.value.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PropertyList, RoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const ::testing::TestParamInfo<NamedValue>& p) {
                             // Replaces GoogleTest's default numbering, so a test is called by its
                             // row's name, such as real_tenth, and keeps that name when rows are
                             // inserted above it.
                             return std::string(p.param.name);
                         });

// Fixes the writer's output byte for byte. The value covers nesting, escaping, an empty string
// next to empty containers, and keys given out of order.
TEST(PropertyListWriter, WritesTheCommonLayout) {
    // "zeta" is listed first but expected last, since a QVariantMap holds its keys sorted,
    // whatever order they are inserted in.
    const QVariantMap value{
        {QStringLiteral("zeta"), QVariantList{int64(1), QStringLiteral("a<b&c>"), QVariantMap{}}},
        {QStringLiteral("alpha"), true},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("mid"),
         QVariantMap{{QStringLiteral("x"), 2.5}, {QStringLiteral("y"), QVariantList{}}}},
        {QStringLiteral("raw"), QByteArray("\0\1\2", 3)},
        {QStringLiteral("when"), utcDate(2026, 12, 13, 15, 4, 5)},
    };
    // Indentation is one tab for each container around an element, and the plist element does not
    // count, so the outer dict starts at the margin. Empty containers collapse to a single tag,
    // but an empty string keeps its pair of tags. Data stands on lines of its own, indented like
    // its tags: the bytes 0, 1, 2 are the 6-bit groups 0, 0, 4, 2, which base64 spells AAEC.
    const QByteArray expected = document(
        "<dict>\n"
        "\t<key>alpha</key>\n"
        "\t<true/>\n"
        "\t<key>empty</key>\n"
        "\t<string></string>\n"
        "\t<key>mid</key>\n"
        "\t<dict>\n"
        "\t\t<key>x</key>\n"
        "\t\t<real>2.5</real>\n"
        "\t\t<key>y</key>\n"
        "\t\t<array/>\n"
        "\t</dict>\n"
        "\t<key>raw</key>\n"
        "\t<data>\n"
        "\tAAEC\n"
        "\t</data>\n"
        "\t<key>when</key>\n"
        "\t<date>2026-12-13T15:04:05Z</date>\n"
        "\t<key>zeta</key>\n"
        "\t<array>\n"
        "\t\t<integer>1</integer>\n"
        "\t\t<string>a&lt;b&amp;c&gt;</string>\n"
        "\t\t<dict/>\n"
        "\t</array>\n"
        "</dict>");
    const qnd::Result<QByteArray> written = qnd::serializePropertyList(value);
    ASSERT_TRUE(written.ok()) << written.status.message().toStdString();
    // Converted to std::string so that GoogleTest prints both documents as text and can show a
    // line-by-line difference.
    EXPECT_EQ(written.value.toStdString(), expected.toStdString());
}

// The shortest text that reads back as the same double is wanted: 0.1 needs one digit, but
// 0.30000000000000004 needs all 17, because 0.3 is a neighbouring double. The sign of zero must be
// kept, while the sign of a NaN is dropped.
TEST(PropertyListWriter, WritesRealsInShortestRoundTripForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0, "1"},
        {-0.0, "-0"},
        {1e-300, "1e-300"},
        {1e22, "1e+22"},
        {123456.789, "123456.789"},
        {0.30000000000000004, "0.30000000000000004"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        const qnd::Result<QByteArray> written = qnd::serializePropertyList(c.value);
        ASSERT_TRUE(written.ok());
        // The search includes both tags, so the entire number must match. A bare "1" would also be
        // found inside "1e+22" or in the XML header.
        EXPECT_TRUE(written.value.contains(QByteArray("<real>") + c.text + "</real>"))
            << c.text << " in\n"
            << written.value.toStdString();
    }
}

// Values the caller may hand over in other Qt types, and what reading the file gives.
TEST(PropertyListWriter, NormalisesOtherQtTypes) {
    // The read column holds the type the reader must give, not the one handed in. 4000000000 is
    // above the largest 32-bit int, so it shows a detour through int. 0.1f is widened as it is, to
    // about 0.100000001, and not tidied to 0.1. Dates move to UTC and lose their milliseconds:
    // 12:00:00.750 at two hours ahead becomes 10:00:00. The 1969 date is 1 ms before the epoch, so
    // rounding towards zero would wrongly move it into 1970; it has to round down.
    const struct {
        const char* name;
        QVariant written;
        QVariant read;
    } cases[] = {
        {"int", QVariant(int(-5)), int64(-5)},
        {"uint", QVariant(uint(4000000000u)), int64(4000000000)},
        {"short", QVariant::fromValue<short>(-3), int64(-3)},
        {"ulonglong_in_range", QVariant::fromValue<qulonglong>(9223372036854775807ull),
         int64(std::numeric_limits<qint64>::max())},
        {"float", QVariant(0.1f), double(0.1f)},
        {"string_list", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        {"hash", QVariantHash{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}},
         QVariantMap{{QStringLiteral("a"), int64(2)}, {QStringLiteral("b"), int64(1)}}},
        {"local_date_with_milliseconds",
         QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0, 750), QTimeZone(2 * 3600)),
         utcDate(2026, 6, 1, 10, 0, 0)},
        {"date_before_1970_with_milliseconds",
         QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
         utcDate(1969, 12, 31, 23, 59, 59)},
    };
    for (const auto& c : cases) {
        const qnd::Result<QByteArray> written = qnd::serializePropertyList(c.written);
        // ASSERT leaves the whole test, so rows after a failed write or read do not run; a mere
        // difference in value, checked with EXPECT below, lets the loop go on.
        ASSERT_TRUE(written.ok()) << c.name << ": " << written.status.message().toStdString();
        const qnd::PropertyListResult read = qnd::parsePropertyList(written.value);
        ASSERT_TRUE(read.ok()) << c.name;
        EXPECT_TRUE(sameValue(read.value, c.read))
            << c.name << ": read " << canonicalText(read.value).toStdString();
    }
}

// What the format cannot hold fails the whole write and says where the value is.
TEST(PropertyListWriter, RefusesValuesTheFormatCannotHold) {
    // Paths in messages look like "/a/1": key "a", then index 1, counted from 0. The unsigned row
    // is 2^63, one above the largest qint64, which the table before this one accepts. The
    // character rows hold code points that XML 1.0 does not allow even as character references, so
    // escaping cannot save them. The last row spells out the number 512, so changing
    // kMaxPropertyListDepth means changing this text and the matching one in the reader's table.
    const struct {
        const char* name;
        QVariant value;
        const char* messagePart;
    } cases[] = {
        {"empty_variant", QVariant(), "the top-level value is empty"},
        {"point", QPoint(1, 2), "is a QPoint"},
        {"point_deep_inside",
         QVariantMap{{QStringLiteral("a"), QVariantList{int64(1), QPoint(1, 2)}}},
         "the value at \"/a/1\" is a QPoint"},
        {"empty_variant_in_array", QVariantList{QVariant()}, "\"/0\" is empty"},
        {"control_character", QStringLiteral("bell\x07"), "U+0007"},
        {"control_character_in_key", QVariantMap{{QStringLiteral("k\x01"), 1}}, "U+0001"},
        {"nul_character", QString(QChar(0)), "U+0000"},
        {"noncharacter", QString(QChar(0xFFFE)), "U+FFFE"},
        {"lone_surrogate", QString(QChar(0xD800)) + QLatin1Char('x'), "half of a surrogate pair"},
        {"unsigned_beyond_int64", QVariant::fromValue<qulonglong>(9223372036854775808ull),
         "9223372036854775808"},
        {"invalid_date", QDateTime(), "invalid date"},
        {"date_after_9999", QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC), "year 10000"},
        {"nested_too_deep", nested(qnd::kMaxPropertyListDepth + 1), "nested more than 512"},
    };
    for (const auto& c : cases) {
        const qnd::Result<QByteArray> written = qnd::serializePropertyList(c.value);
        EXPECT_FALSE(written.ok()) << c.name;
        EXPECT_EQ(written.status.code(), qnd::Status::Code::InvalidData) << c.name;
        // A failed write must not hand back the part of the document produced before the bad value
        // was met.
        EXPECT_TRUE(written.value.isEmpty()) << c.name;
        EXPECT_TRUE(written.status.message().contains(QLatin1String(c.messagePart)))
            << c.name << ": " << written.status.message().toStdString();
    }
}

// The element decides the type, not its text: the integer and the real both contain "1" but must
// come back as a qint64 and a double.
TEST(PropertyListReader, GivesEachTypeItsQtType) {
    const qnd::PropertyListResult read = qnd::parsePropertyList(
        document("<array><integer>1</integer><real>1</real><string>s</string><true/>"
                 "<data>AA==</data><date>2026-12-13T15:04:05Z</date><dict/><array/></array>"));
    ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
    const QVariantList list = read.value.toList();
    // This has to be an ASSERT, because the lines below index up to 7 and a shorter list would be
    // read past its end.
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(list[1].typeId(), QMetaType::Double);
    EXPECT_EQ(list[2].typeId(), QMetaType::QString);
    EXPECT_EQ(list[3].typeId(), QMetaType::Bool);
    EXPECT_EQ(list[4].typeId(), QMetaType::QByteArray);
    EXPECT_EQ(list[5].typeId(), QMetaType::QDateTime);
    // Checked apart from the type, because a QDateTime in local time has the same type id and can
    // even compare equal to the UTC one.
    EXPECT_EQ(list[5].toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(list[6].typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(list[7].typeId(), QMetaType::QVariantList);
}

// Inputs the common tools accept, and the value each must give.
TEST(PropertyListReader, AcceptsWhatTheCommonToolsAccept) {
    // The payload and sign of the NaN do not matter here, since sameValue() accepts any NaN for
    // any other.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A carriage return given as a character reference must survive, although XML turns a raw one
    // into a line feed. Base64 may be split over lines, and its padding may be missing: the three
    // symbols AAE carry 18 bits, of which 16 make the two bytes 0 and 1. Hex takes a sign, so
    // -0x10 is -16. 1e999 lies beyond the largest double and becomes infinity instead of an error.
    // Date parts left out take their lowest value, so 2026Z is midnight on 1 January.
    const struct {
        const char* name;
        const char* xml;
        QVariant expected;
    } cases[] = {
        {"no_whitespace_no_header", "<plist><dict><key>a</key><integer>1</integer></dict></plist>",
         QVariantMap{{QStringLiteral("a"), int64(1)}}},
        {"odd_indentation_and_crlf",
         "<?xml version=\"1.0\"?>\r\n<plist version=\"1.0\">\r\n  "
         "<array>\r\n<integer>1</integer>\r\n"
         "        <string>x</string>   </array>\r\n</plist>\r\n",
         QVariantList{int64(1), QStringLiteral("x")}},
        {"comments_everywhere",
         "<!-- a --><plist><!-- b --><dict><!-- c --><key>k<!-- d --></key><!-- e -->"
         "<string>v<!-- f -->w</string></dict></plist><!-- g -->",
         QVariantMap{{QStringLiteral("k"), QStringLiteral("vw")}}},
        {"bare_value_without_plist", "<string>bare</string>", QStringLiteral("bare")},
        {"string_whitespace_kept", "<string>  two  spaces  </string>",
         QStringLiteral("  two  spaces  ")},
        {"string_cdata_and_references", "<string>a&#13;b&lt;<![CDATA[<x>&]]>&#x1F327;</string>",
         QString::fromUtf8("a\rb<<x>&🌧")},
        {"integer_plus", "<integer>+42</integer>", int64(42)},
        {"integer_padded", "<integer>\n\t 7 \n</integer>", int64(7)},
        {"integer_hex", "<integer>0x1F</integer>", int64(31)},
        {"integer_negative_hex", "<integer>-0x10</integer>", int64(-16)},
        {"integer_leading_zeros", "<integer>007</integer>", int64(7)},
        {"real_integer_text", "<real>1</real>", 1.0},
        {"real_exponent", "<real>1.5e3</real>", 1500.0},
        {"real_plus_and_padding", "<real> +2.5 </real>", 2.5},
        {"real_no_leading_digit", "<real>.5</real>", 0.5},
        {"real_nan", "<real>nan</real>", nan},
        {"real_nan_uppercase", "<real>NaN</real>", nan},
        {"real_inf", "<real>inf</real>", inf},
        {"real_minus_inf", "<real>-inf</real>", -inf},
        {"real_plus_infinity", "<real>+infinity</real>", inf},
        {"real_overflow_is_infinite", "<real>1e999</real>", inf},
        {"true_with_end_tag", "<true></true>", true},
        {"false", "<false/>", false},
        {"data_wrapped_with_tabs", "<data>\n\tAAEC\n\tAw==\n\t</data>", QByteArray("\0\1\2\3", 4)},
        {"data_without_padding", "<data>AAE</data>", QByteArray("\0\1", 2)},
        {"data_empty", "<data></data>", QByteArray()},
        {"date_padded", "<date> 2026-12-13T15:04:05Z\n</date>", utcDate(2026, 12, 13, 15, 4, 5)},
        {"date_year_only", "<date>2026Z</date>", utcDate(2026, 1, 1)},
        {"date_to_the_minute", "<date>2026-12-13T15:04Z</date>", utcDate(2026, 12, 13, 15, 4)},
        {"duplicate_key_keeps_last",
         "<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>",
         QVariantMap{{QStringLiteral("a"), int64(2)}}},
        {"empty_key", "<dict><key></key><true/></dict>", QVariantMap{{QString(), true}}},
        {"attributes_ignored", "<plist version=\"9\"><array foo=\"bar\"/></plist>", QVariantList{}},
    };
    for (const auto& c : cases) {
        const qnd::PropertyListResult read = qnd::parsePropertyList(QByteArray(c.xml));
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.status.message().toStdString();
        EXPECT_TRUE(sameValue(read.value, c.expected))
            << c.name << ": read " << canonicalText(read.value).toStdString();
    }
}

// Malformed input fails with a reason and a position, and never yields a value.
TEST(PropertyListReader, RefusesMalformedInput) {
    // The loops use <= and so run once more than the limit allows. The arrays are closed properly,
    // which leaves the depth as the only reason to refuse the document.
    QByteArray tooDeep;
    for (int i = 0; i <= qnd::kMaxPropertyListDepth; ++i) tooDeep += "<array>";
    for (int i = 0; i <= qnd::kMaxPropertyListDepth; ++i) tooDeep += "</array>";
    // Each entity repeats the one before it ten times, so c stands for 10 x 10 x 10 = 1000
    // letters. The expected message is about the declarations themselves, not about the size they
    // expand to.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<plist><string>&c;</string></plist>";
    // The key "%1 %2" must appear unchanged in its message, with the position after it, which
    // fails if the key is put into the text before other QString::arg() calls run. Five base64
    // symbols leave one over, and its 6 bits cannot fill a byte. 2^64 would wrap to 0 in unchecked
    // 64-bit arithmetic, and hex 8000000000000000 must not turn into the lowest negative number.
    // XML lets a non-validating parser pass over an undeclared entity when an external DTD is
    // named, so that case expects a different message from the one without a DTD.
    const struct {
        const char* name;
        QByteArray xml;
        const char* messagePart;
    } cases[] = {
        {"empty_input", "", "Premature end"},
        {"only_header", "<?xml version=\"1.0\"?>\n", "Premature end"},
        {"not_xml", "hello", ""},
        {"unclosed", "<plist><dict><key>a</key><true/>", "Premature end"},
        {"mismatched_tags", "<plist><array></dict></plist>", "Opening and ending tag mismatch"},
        {"unknown_tag", "<plist><foo/></plist>", "unknown element <foo>"},
        {"unknown_tag_nested", "<plist><array><integer>1</integer><nope>2</nope></array></plist>",
         "unknown element <nope>"},
        {"namespaced_tag", "<plist xmlns:x=\"u\"><x:dict/></plist>", "unknown element <x:dict>"},
        {"key_without_value_at_end", "<dict><key>lonely</key></dict>",
         "the key \"lonely\" has no value"},
        {"key_with_placeholders", "<dict><key>%1 %2</key></dict>",
         "the key \"%1 %2\" has no value (line 1, column"},
        {"key_followed_by_key", "<dict><key>a</key><key>b</key><true/></dict>",
         "the key \"a\" has no value"},
        {"value_without_key", "<dict><string>x</string></dict>",
         "<string> where a <dict> needs a <key>"},
        {"key_outside_dict", "<plist><key>a</key></plist>", "<key> outside a <dict>"},
        {"plist_inside_value", "<array><plist/></array>", "<plist> inside a value"},
        {"empty_plist", "<plist version=\"1.0\"></plist>", "<plist> holds no value"},
        {"two_values_in_plist", "<plist><true/><false/></plist>", "more than one value"},
        {"text_between_elements", "<plist><array>stray<true/></array></plist>",
         "unexpected text \"stray\""},
        {"element_inside_string", "<string>a<b/>c</string>", "unexpected <b> inside <string>"},
        {"text_in_true", "<true>yes</true>", "<true> holds text"},
        {"data_bad_character", "<data>AAE!</data>", "bad base64"},
        {"data_dangling_symbol", "<data>AAAAA</data>", "bad base64"},
        {"data_padding_in_middle", "<data>AA==AA==</data>", "bad base64"},
        {"data_too_much_padding", "<data>A===</data>", "bad base64"},
        {"data_url_alphabet", "<data>-_-_</data>", "bad base64"},
        {"date_month_13", "<date>2026-13-01T00:00:00Z</date>", "no date"},
        {"date_february_30", "<date>2026-02-30T00:00:00Z</date>", "no date"},
        {"date_hour_24", "<date>2026-12-13T24:00:00Z</date>", "no date"},
        {"date_without_z", "<date>2026-12-13T15:04:05</date>", "no date"},
        {"date_with_space", "<date>2026-12-13 15:04:05Z</date>", "no date"},
        {"date_with_offset", "<date>2026-12-13T15:04:05+01:00</date>", "no date"},
        {"date_two_digit_year", "<date>26-12-13T15:04:05Z</date>", "no date"},
        {"date_year_zero", "<date>0000-01-01T00:00:00Z</date>", "no date"},
        {"date_empty", "<date></date>", "no date"},
        {"integer_above_max", "<integer>9223372036854775808</integer>", "no 64-bit integer"},
        {"integer_below_min", "<integer>-9223372036854775809</integer>", "no 64-bit integer"},
        {"integer_beyond_unsigned", "<integer>18446744073709551616</integer>", "no 64-bit integer"},
        {"integer_hex_above_max", "<integer>0x8000000000000000</integer>", "no 64-bit integer"},
        {"integer_with_fraction", "<integer>1.5</integer>", "no 64-bit integer"},
        {"integer_with_letters", "<integer>12a</integer>", "no 64-bit integer"},
        {"integer_double_sign", "<integer>--1</integer>", "no 64-bit integer"},
        {"integer_empty", "<integer></integer>", "no 64-bit integer"},
        {"real_word", "<real>abc</real>", "no number"},
        {"real_bare_exponent", "<real>1e</real>", "no number"},
        {"real_comma", "<real>1,5</real>", "no number"},
        {"real_hex", "<real>0x10</real>", "no number"},
        {"real_empty", "<real> </real>", "no number"},
        {"entity_declarations", laughs, "declares entities"},
        {"undeclared_entity_with_dtd",
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist><string>&foo;</string></plist>",
         "unknown entity &foo;"},
        {"undeclared_entity", "<plist><string>&foo;</string></plist>", "Entity 'foo' not declared"},
        {"garbage_after_document", "<plist><true/></plist>junk", ""},
        {"second_top_level_element", "<true/><false/>", ""},
        {"nested_too_deep", tooDeep, "nested more than 512"},
    };
    // The checks in this loop are EXPECTs, so one run reports each row that fails instead of
    // stopping at the first.
    for (const auto& c : cases) {
        const qnd::PropertyListResult read = qnd::parsePropertyList(c.xml);
        EXPECT_FALSE(read.ok()) << c.name << " read as " << canonicalText(read.value).toStdString();
        EXPECT_EQ(read.status.code(), qnd::Status::Code::InvalidData) << c.name;
        // The variant must be invalid, not merely empty: an empty dict or string is a valid
        // result, and a caller could take it for real content.
        EXPECT_FALSE(read.value.isValid()) << c.name;
        // Lines and columns count from 1, and a position is required even for empty input, where
        // there is no character to point at.
        EXPECT_GE(read.line, 1) << c.name;
        EXPECT_GE(read.column, 1) << c.name;
        EXPECT_TRUE(read.status.message().contains(QLatin1String(c.messagePart)))
            << c.name << ": " << read.status.message().toStdString();
    }
}

TEST(PropertyListReader, ReportsWhereTheProblemIs) {
    // The bad number is on the fourth line. There the tab counts as one column, the nine
    // characters of the opening tag fill columns 2 to 10, and the text "x1" starts at column 11.
    // The line break after each tag is therefore part of the test.
    const qnd::PropertyListResult read = qnd::parsePropertyList(
        "<plist>\n<dict>\n\t<key>a</key>\n\t<integer>x1</integer>\n</dict>\n</plist>\n");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.line, 4);
    EXPECT_EQ(read.column, 11);  // just past the <integer> tag
    EXPECT_TRUE(read.status.message().contains(QLatin1String("(line 4, column 11)")))
        << read.status.message().toStdString();
}

// GoogleTest builds a new fixture object for each test, so makeScratchFolder() is called again for
// each one. No file is created at path here; a test that needs one writes it first.
class PropertyListFile : public ::testing::Test {
protected:
    // Must be declared before path: members are initialised in the order of declaration, and path
    // is built from this one.
    QString folder = qnd::test::makeScratchFolder(QStringLiteral("plist"));
    // The space in the file name is part of the check, since the path must also turn up unchanged
    // in error messages.
    QString path = folder + QStringLiteral("/QND rules.plist");
};

TEST_F(PropertyListFile, WritesAndReadsBack) {
    const QVariant value = QVariantList{QVariantMap{
        {QStringLiteral("name"), QStringLiteral("Frost")}, {QStringLiteral("triggered"), false}}};
    const qnd::Status written = qnd::writePropertyListFile(path, value);
    ASSERT_TRUE(written.ok()) << written.message().toStdString();
    const qnd::PropertyListResult read = qnd::readPropertyListFile(path);
    ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
    EXPECT_TRUE(sameValue(read.value, value));
}

// A caller can treat "not there" as a normal first start, but damaged content must be told apart
// from it, so the two need different status codes.
TEST_F(PropertyListFile, TellsAMissingFileFromADamagedOne) {
    // This read has to come before writeFile() below, because it relies on nothing having been
    // written at path yet.
    const qnd::PropertyListResult missing = qnd::readPropertyListFile(path);
    EXPECT_TRUE(missing.status.isNotFound());

    // The array is left open, so the closing plist tag added by document() meets the wrong element
    // and the XML is not well formed.
    ASSERT_TRUE(qnd::test::writeFile(path, document("<array><integer>1</integer>")));
    const qnd::PropertyListResult damaged = qnd::readPropertyListFile(path);
    EXPECT_EQ(damaged.status.code(), qnd::Status::Code::InvalidData);
    EXPECT_FALSE(damaged.value.isValid());
    EXPECT_TRUE(damaged.status.message().contains(path)) << damaged.status.message().toStdString();
}

// The bad value must be found before the existing file is touched, or the old content would be
// lost with nothing to replace it.
TEST_F(PropertyListFile, AValueThatCannotBeWrittenLeavesTheOldFile) {
    const QByteArray old = document("<array/>");
    ASSERT_TRUE(qnd::test::writeFile(path, old));
    // The first item can be written and only the second cannot, so a writer that sent its output
    // to the file as it went along would already have overwritten something.
    const qnd::Status written =
        qnd::writePropertyListFile(path, QVariantList{QStringLiteral("fine"), QPoint(3, 4)});
    EXPECT_EQ(written.code(), qnd::Status::Code::InvalidData);
    EXPECT_TRUE(written.message().contains(path)) << written.message().toStdString();
    // Compares the bytes, not the parsed value, so even a rewrite of the same content in another
    // layout would show.
    EXPECT_EQ(qnd::test::readFile(path), old);
}

// The value is a valid one, so only the file system can make the write fail, and the code must be
// IoError and not InvalidData.
TEST_F(PropertyListFile, AWriteThatFailsIsReported) {
    // The folder "missing" is not created by the test, and the writer is expected to fail rather
    // than create it.
    const qnd::Status written =
        qnd::writePropertyListFile(folder + QStringLiteral("/missing/x.plist"), QVariantList{});
    EXPECT_EQ(written.code(), qnd::Status::Code::IoError);
    EXPECT_TRUE(written.message().contains(QLatin1String("missing/x.plist")))
        << written.message().toStdString();
}

}  // namespace
