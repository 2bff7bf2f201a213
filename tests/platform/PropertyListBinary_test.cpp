// The binary property-list reader: documents written by Python's plistlib (every
// kind of value, the widths of offsets and references, nesting, shared objects)
// read back to what plistlib itself reads from them, and hand-made documents whose
// trailer, offsets, counts or references are wrong refused with a reason.

#include <gtest/gtest.h>

#include <QtEndian>
#include <cstring>
#include <vector>

#include "platform/PropertyList.h"
#include "platform/PropertyList_fixture.h"

using qnd::test::canonicalText;

namespace {

// ---- documents written by plistlib ----

struct WrittenCase {
    const char* name;
    // Pasted unquoted into the script, so Python evaluates it; it must be a complete expression
    // that can stand as a tuple's second item.
    const char* value;  // a Python expression
    int offsetWidth;    // the trailer's width of offsets (0: any)
    int refWidth;       // and of object references
};

// The width cases are sized to cross a limit. A 300-byte blob pushes later offsets past 255, so
// they need two bytes; 70000 bytes push them past 65535, so they need four. A list of 300
// different numbers has object numbers above 255, so its references need two bytes. Counts of 15
// and more no longer fit in the low half of an object's first byte and are written as a separate
// integer after it.
const WrittenCase kWritten[] = {
    {"small_dictionary", "{'a': 1, 'b': 'x', 'c': True}", 1, 1},
    {"integers", "[0, 255, 256, 65535, 65536, 2**32, 2**63 - 1, -1, -2**63]", 0, 0},
    {"reals", "[0.1, -0.0, 1.7976931348623157e308, 5e-324, float('inf'), float('nan')]", 0, 0},
    {"dates",
     "[datetime.datetime(2001, 1, 1), datetime.datetime(1970, 1, 1), "
     "datetime.datetime(1900, 6, 1, 12, 30, 5), datetime.datetime(2024, 2, 29, 23, 59, 59)]",
     0, 0},
    {"utf16_strings", "['Zürich', '東京', '\\U0001F327 rain', 'plain', '']", 0, 0},
    {"data", "[b'', bytes(range(256)), b'\\xff\\xd8' * 100]", 0, 0},
    {"counts_past_fourteen",
     "['x' * 15, 'y' * 300, list(range(20)), {str(i): i for i in range(16)}]", 0, 0},
    {"nesting", "{'a': [{'b': [[[]]]}, {}], 'c': {'d': {'e': True, 'f': False}}}", 0, 0},
    {"shared_objects", "['same', 'same', 'same', 7, 7]", 0, 0},
    {"two_byte_offsets", "{'blob': bytes(300), 'n': 1}", 2, 1},
    {"two_byte_references", "list(range(300))", 2, 2},
    {"four_byte_offsets", "{'blob': bytes(70000), 'tail': 'end'}", 4, 1},
    {"old_month",
     "{'number_of_samples': 2, 'sampleArray': [{'time_of_sample': 0.0, 'validation': 4, "
     "'temperature_C': 12.5, 'imagery_sat': b'\\xff\\xd8\\xff\\xd9'}, {'validation': 0}]}",
     1, 1},
};

// For each case: its name, the document plistlib writes (hex), and what plistlib
// reads back from that document, canonically.
QMap<QString, QPair<QByteArray, QString>> writtenByPlistlib() {
    // kPythonCanon has to come first: the loop below uses canon() and plistlib, and this script
    // neither defines nor imports them itself.
    QByteArray script(qnd::test::kPythonCanon);
    script += "\ncases = [\n";
    for (const WrittenCase& c : kWritten) {
        script += QByteArray("    ('") + c.name + "', " + c.value + "),\n";
    }
    // Prints one line per case: name, document in hex, canonical text, with tabs between. Hex
    // keeps the document's own tab and newline bytes from being taken for separators when the
    // output is split below.
    script += R"PY(]
for name, value in cases:
    b = plistlib.dumps(value, fmt=plistlib.FMT_BINARY)
    print(name + '\t' + b.hex() + '\t' + canon(plistlib.loads(b)))
)PY";
    QMap<QString, QPair<QByteArray, QString>> out;
    for (const QByteArray& line : qnd::test::runPython(script).split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // Skips whatever does not have the three fields, such as the empty piece after the last
        // newline. A case lost this way shows up in the caller's check of the count.
        if (parts.size() != 3) continue;
        // Keyed by name, so two cases of the same name would leave one entry and fail the count
        // too.
        out.insert(QString::fromUtf8(parts[0]),
                   {QByteArray::fromHex(parts[1]), QString::fromUtf8(parts[2])});
    }
    return out;
}

// All the documents come from a single run of Python; each is then parsed here and compared with
// what plistlib read back from the same bytes.
TEST(BinaryPropertyList, ReadsWhatPlistlibWrites) {
    const auto documents = writtenByPlistlib();
    ASSERT_EQ(documents.size(), static_cast<qsizetype>(std::size(kWritten)));
    for (const WrittenCase& c : kWritten) {
        SCOPED_TRACE(c.name);
        const auto& [bytes, expected] = documents.value(QString::fromUtf8(c.name));
        ASSERT_TRUE(qnd::isBinaryPropertyList(bytes));
        // The trailer is the last 32 bytes, and its bytes 6 and 7 hold the two widths: 32 - 6 = 26
        // and 32 - 7 = 25 from the end. Checking them shows that the document really exercises the
        // width the case is meant for.
        const int offsetWidth = static_cast<unsigned char>(bytes[bytes.size() - 26]);
        const int refWidth = static_cast<unsigned char>(bytes[bytes.size() - 25]);
        if (c.offsetWidth != 0) {
            EXPECT_EQ(offsetWidth, c.offsetWidth);
        }
        if (c.refWidth != 0) {
            EXPECT_EQ(refWidth, c.refWidth);
        }
        const qnd::PropertyListResult read = qnd::parseBinaryPropertyList(bytes);
        ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
        // Compared as text because the reals include a NaN, which is not equal to itself as a
        // number.
        EXPECT_EQ(canonicalText(read.value).toStdString(), expected.toStdString());
    }
}

// Writes one dictionary in both the binary and the XML form and reads each file through the same
// call, which is not told which form to expect.
TEST(BinaryPropertyList, FilesOfEitherFormReadAlike) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("bplist"));
    const QByteArray script = R"PY(
import plistlib, sys
value = {'name': 'Zürich', 'list': [1, 2.5, b'\x00\x01'], 'on': True}
for fmt, path in ((plistlib.FMT_BINARY, sys.argv[1]), (plistlib.FMT_XML, sys.argv[2])):
    with open(path, 'wb') as f:
        f.write(plistlib.dumps(value, fmt=fmt))
)PY";
    const QString binary = folder + QStringLiteral("/month.qnd");
    const QString xml = folder + QStringLiteral("/month.xml");
    // With -c, Python's sys.argv[0] is "-c" itself, so the two paths arrive as argv[1] and
    // argv[2].
    ASSERT_EQ(qnd::test::runProgram(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"), QString::fromUtf8(script), binary, xml}),
              0);
    const qnd::PropertyListResult a = qnd::readPropertyListFile(binary);
    const qnd::PropertyListResult b = qnd::readPropertyListFile(xml);
    ASSERT_TRUE(a.ok()) << a.status.message().toStdString();
    ASSERT_TRUE(b.ok()) << b.status.message().toStdString();
    EXPECT_TRUE(qnd::test::sameValue(a.value, b.value))
        << canonicalText(a.value).toStdString() << " / " << canonicalText(b.value).toStdString();
}

// ---- hand-made documents ----

QByteArray big(quint64 v, int width) {
    // Most significant byte first, filled from the end: big(300, 2) gives 0x01 0x2C. Bits that do
    // not fit in the width are dropped.
    QByteArray out(width, '\0');
    for (int i = width - 1; i >= 0; --i, v >>= 8) out[i] = char(v & 0xff);
    return out;
}

// A document of the given objects with two-byte offsets and references; `tamper`
// may change any byte afterwards (the trailer is the last 32).
QByteArray document(const std::vector<QByteArray>& objects, int root = 0) {
    QByteArray out("bplist00");
    std::vector<int> offsets;
    for (const QByteArray& o : objects) {
        // Offsets count from the start of the file, so the first object is at 8, right after the
        // header.
        offsets.push_back(static_cast<int>(out.size()));
        out += o;
    }
    const int table = static_cast<int>(out.size());
    // Two bytes per entry, so a document has to keep its objects below offset 65536.
    for (int off : offsets) out += big(quint64(off), 2);
    // The trailer: six zero bytes, the two widths, then the number of objects, the root's number
    // and the table's offset in eight bytes each, 6 + 2 + 24 = 32 in all.
    out += QByteArray(6, '\0');
    out += char(2);
    out += char(2);
    out += big(objects.size(), 8);
    out += big(quint64(root), 8);
    out += big(quint64(table), 8);
    return out;
}

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list) out += char(b);
    return out;
}

// Works on its own copy, so one good document can serve many cases. fromEnd counts from 1, the
// last byte; 1 to 32 lie in the trailer, and 33 is the last byte of the offset table.
QByteArray withByte(QByteArray doc, qsizetype fromEnd, int value) {
    doc[doc.size() - fromEnd] = char(value);
    return doc;
}

// 0x22 marks a real of 2^2 = 4 bytes. 1.5f has the bits 0x3FC00000, so the object is 22 3F C0 00
// 00.
QByteArray realBytes(float f) {
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bytes({0x22}) + big(bits, 4);
}

// A chain of `depth` arrays, each holding the next; the last one empty.
QByteArray nestedArrays(int depth) {
    std::vector<QByteArray> objects;
    // Object i refers to object i + 1: a depth of 3 gives A1 00 01, A1 00 02 and the empty A0.
    for (int i = 0; i < depth - 1; ++i) objects.push_back(bytes({0xA1}) + big(quint64(i + 1), 2));
    objects.push_back(bytes({0xA0}));
    return document(objects);
}

TEST(BinaryPropertyList, HandMadeValuesBeyondWhatPlistlibWrites) {
    struct Case {
        const char* name;
        QByteArray doc;
        QString expected;
    };
    // The date is a double of seconds from the start of 2001: 0xC1CD27E440000000 is -978307200,
    // which lands on 1970-01-01. The sixteen-byte integers are a high and a low half, and all ones
    // followed by all ones less one is -2 in two's complement. The dictionary lists its key
    // references first, 1 and 1, then its values, 2 and 3, so "k" (hex 6b) gets 1 and then 2.
    const std::vector<Case> cases = {
        {"a single-precision real", document({realBytes(1.5f)}), canonicalText(QVariant(1.5))},
        {"a date before 2001", document({bytes({0x33}) + big(0xC1CD27E440000000ull, 8)}),
         QStringLiteral("date:1970-01-01T00:00:00Z")},
        {"a sixteen-byte integer within 64 bits", document({bytes({0x14}) + big(0, 8) + big(5, 8)}),
         QStringLiteral("int:5")},
        {"a negative sixteen-byte integer",
         document({bytes({0x14}) + big(~0ull, 8) + big(~0ull - 1, 8)}), QStringLiteral("int:-2")},
        {"a dictionary whose key repeats keeps the last value",
         document({bytes({0xD2, 0, 1, 0, 1, 0, 2, 0, 3}), bytes({0x51, 'k'}), bytes({0x10, 1}),
                   bytes({0x10, 2})}),
         QStringLiteral("{str:6b=int:2}")},
        {"nesting at the limit", nestedArrays(qnd::kMaxPropertyListDepth), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnd::PropertyListResult read = qnd::parseBinaryPropertyList(c.doc);
        ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
        // An empty expectation means that it is enough for the document to be read.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(canonicalText(read.value).toStdString(), c.expected.toStdString());
        }
    }
}

TEST(BinaryPropertyList, BrokenDocumentsAreRefusedWithTheReason) {
    // The bytes the cases below change: objects at 8 and 11, the offset table at 13, the trailer
    // at 17, 49 bytes in all.
    const QByteArray good = document({bytes({0xA1, 0, 1}), bytes({0x51, 'x'})});
    // The unchanged document has to parse, or the refusals below would not show that the changed
    // byte caused them.
    ASSERT_TRUE(qnd::parseBinaryPropertyList(good).ok());
    QByteArray wrongVersion = good;
    wrongVersion.replace(0, 8, "bplist15");

    struct Case {
        const char* name;
        QByteArray doc;
        // Only a part of the message, so the rest of its wording may change.
        const char* reason;
    };
    // From the end, byte 17 is the low byte of the object count, 9 that of the root and 1 that of
    // the table's offset. Byte 33 turns the second object's offset from 11 into 240, far past the
    // 49 bytes. Among the hand-made ones, the string announces 0x0100 = 256 characters and holds
    // one, 0x13 announces eight bytes and has two, and the large integer has a high half of 1,
    // which makes it 2^64.
    const std::vector<Case> cases = {
        {"another version", wrongVersion, "does not start with"},
        {"too short for a trailer", good.left(30), "too short"},
        {"offsets of no width", withByte(good, 26, 0), "the trailer gives offsets of 0 bytes"},
        {"references of nine bytes", withByte(good, 25, 9), "references of 9 bytes"},
        {"more objects than the table holds", withByte(good, 17, 9), "counts 9 objects"},
        {"no objects", withByte(good, 17, 0), "counts 0 objects"},
        {"a root beyond the objects", withByte(good, 9, 2), "the root object 2"},
        {"a table outside the file", withByte(good, 1, 0xF0), "offset table"},
        {"an object offset in the trailer", withByte(good, 33, 0xF0), "outside the object area"},
        {"an array that contains itself", document({bytes({0xA1, 0, 0})}), "contains itself"},
        {"a reference past the objects", document({bytes({0xA1, 0, 7})}),
         "a reference to object 7"},
        {"a string running past its end", document({bytes({0x5F, 0x11, 0x01, 0x00, 'a'})}),
         "runs past"},
        {"an integer cut short", document({bytes({0x13, 1, 2})}), "cut short"},
        {"a key that is not a string", document({bytes({0xD1, 0, 1, 0, 1}), bytes({0x10, 5})}),
         "key is not a string"},
        {"a null object", document({bytes({0x00})}), "null"},
        {"a set", document({bytes({0xC0})}), "kind 0xc0"},
        {"a UID", document({bytes({0x80, 0x01})}), "kind 0x80"},
        {"a real of two bytes", document({bytes({0x21, 0, 0})}), "a real of 2 bytes"},
        {"an integer beyond 64 bits", document({bytes({0x14}) + big(1, 8) + big(0, 8)}),
         "beyond 64 bits"},
        {"nesting past the limit", nestedArrays(qnd::kMaxPropertyListDepth + 2),
         "nested more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnd::PropertyListResult read = qnd::parseBinaryPropertyList(c.doc);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.status.code(), qnd::Status::Code::InvalidData);
        // A refusal hands back no partly read value.
        EXPECT_FALSE(read.value.isValid());
        EXPECT_TRUE(read.status.message().contains(QLatin1String(c.reason)))
            << read.status.message().toStdString();
    }
}

}  // namespace
