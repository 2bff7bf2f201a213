// Typed reads of the user defaults: the same text must read alike whether the user
// stored it, it came back from the file, or it is only a registered default.

#include "platform/Defaults.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <climits>
#include <memory>

#include "support/TestSupport.h"

namespace {

QString freshFile() {
    return qnd::test::makeScratchFolder(QStringLiteral("defaults")) + "/QND2.conf";
}

struct TypedRead {
    const char* text;  // nullptr: the key has no value at all
    bool asBool;
    int asInt;
    double asDouble;
};

const TypedRead kTypedReads[] = {
    {"YES", true, 1, 1.0},
    {"yes", true, 1, 1.0},
    {"NO", false, 0, 0.0},
    {"no", false, 0, 0.0},
    {"1", true, 1, 1.0},
    {"0", false, 0, 0.0},
    {"30.0", true, 30, 30.0},
    {"30.7", true, 30, 30.7},
    {"-4", true, -4, -4.0},
    {" 12abc", true, 12, 12.0},
    {"abc", false, 0, 0.0},
    {"", false, 0, 0.0},
    {"0.8", true, 0, 0.8},
    {"1e3", true, 1, 1000.0},
    {"0x10", false, 0, 0.0},
    {"-0.0", false, 0, 0.0},
    {"99999999999", true, INT_MAX, 99999999999.0},
    {"-99999999999", true, INT_MIN, -99999999999.0},
    {nullptr, false, 0, 0.0},
};

void expectReads(const qnd::Defaults& d, const QString& key, const TypedRead& c) {
    EXPECT_EQ(d.boolForKey(key), c.asBool);
    EXPECT_EQ(d.integerForKey(key), c.asInt);
    EXPECT_DOUBLE_EQ(d.doubleForKey(key), c.asDouble);
    EXPECT_FLOAT_EQ(d.floatForKey(key), static_cast<float>(c.asDouble));
}

TEST(Defaults, TypedReadsOfStoredRegisteredAndReloadedTexts) {
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        QVariantMap registered;
        for (const TypedRead& c : kTypedReads) {
            if (!c.text) continue;
            const QString text = QString::fromLatin1(c.text);
            d.setString("stored" + text, text);
            registered.insert("registered" + text, text);
        }
        d.registerDefaults(registered);
        for (const TypedRead& c : kTypedReads) {
            const QString text = c.text ? QString::fromLatin1(c.text) : QStringLiteral("missing");
            SCOPED_TRACE(text.toStdString());
            {
                SCOPED_TRACE("stored");
                expectReads(d, "stored" + text, c);
            }
            {
                SCOPED_TRACE("registered");
                expectReads(d, "registered" + text, c);
            }
        }
        ASSERT_TRUE(d.synchronize());
    }
    qnd::Defaults reopened(file);
    for (const TypedRead& c : kTypedReads) {
        const QString text = c.text ? QString::fromLatin1(c.text) : QStringLiteral("missing");
        SCOPED_TRACE("reloaded " + text.toStdString());
        expectReads(reopened, "stored" + text, c);
        if (c.text) {
            EXPECT_EQ(reopened.stringForKey("stored" + text), text);
        }
    }
}

TEST(Defaults, MissingKeyReadsEmptyValues) {
    qnd::Defaults d(freshFile());
    EXPECT_FALSE(d.objectForKey("nothing").isValid());
    EXPECT_TRUE(d.stringForKey("nothing").isEmpty());
    EXPECT_FALSE(d.hasStoredValue("nothing"));
}

TEST(Defaults, StoredValueOverridesRegisteredAndRegisteredIsNeverWritten) {
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        d.registerDefaults({{"SampleTime", "600"}, {"Speech", "NO"}});
        d.setString("Speech", "YES");
        ASSERT_TRUE(d.synchronize());
        EXPECT_TRUE(d.boolForKey("Speech"));
        EXPECT_EQ(d.integerForKey("SampleTime"), 600);
        EXPECT_FALSE(d.hasStoredValue("SampleTime"));
    }
    const QByteArray bytes = qnd::test::readFile(file);
    EXPECT_TRUE(bytes.contains("Speech=YES"));
    EXPECT_FALSE(bytes.contains("SampleTime"));

    // Removing the stored value brings the registered default back.
    qnd::Defaults d(file);
    d.registerDefaults({{"Speech", "NO"}});
    EXPECT_TRUE(d.boolForKey("Speech"));
    d.removeObject("Speech");
    EXPECT_FALSE(d.boolForKey("Speech"));
}

// Texts the preferences store must come back exactly as they were typed, including the
// characters the file format gives a meaning to (commas, quotes, leading blanks, '@').
TEST(Defaults, TextsSurviveTheFile) {
    const QString texts[] = {
        QStringLiteral("Cupertino, California"),
        QStringLiteral("<H4> Page Notes</H4>You can use HTML  tags; \"quoted\" = fine, etc."),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("@Variant(not really)"),
        QStringLiteral("back\\slash and\nnew line"),
        QStringLiteral("Zürich – 20 °C"),
        QString(),
    };
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        int i = 0;
        for (const QString& t : texts) d.setString(QStringLiteral("text%1").arg(i++), t);
        ASSERT_TRUE(d.synchronize());
    }
    qnd::Defaults reopened(file);
    int i = 0;
    for (const QString& t : texts) {
        const QString key = QStringLiteral("text%1").arg(i++);
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(reopened.hasStoredValue(key));
        EXPECT_EQ(reopened.stringForKey(key), t);
    }
}

// Numbers are stored as C-locale text that reads back as the very same number.
TEST(Defaults, StoredNumbersKeepTheirValue) {
    struct Case {
        QVariant value;
        const char* text;  // the stored text, where it matters
    };
    const Case cases[] = {
        {QVariant(0.8), "0.8"},
        {QVariant(0.8f), "0.8"},
        {QVariant(30.0), "30"},
        {QVariant(2.5), "2.5"},
        {QVariant(1700000000.5), "1700000000.5"},
        {QVariant(-732193.25), "-732193.25"},
        {QVariant(0.1 + 0.2), nullptr},
        {QVariant(1e-7), nullptr},
        {QVariant(600), "600"},
        {QVariant(static_cast<qulonglong>(ULLONG_MAX)), "18446744073709551615"},
        {QVariant(true), "YES"},
        {QVariant(false), "NO"},
    };
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        int i = 0;
        for (const Case& c : cases) d.setObject(QStringLiteral("n%1").arg(i++), c.value);
        ASSERT_TRUE(d.synchronize());
    }
    qnd::Defaults reopened(file);
    int i = 0;
    for (const Case& c : cases) {
        const QString key = QStringLiteral("n%1").arg(i++);
        SCOPED_TRACE(key.toStdString() + " " + c.value.toString().toStdString());
        if (c.text) {
            EXPECT_EQ(reopened.stringForKey(key), QString::fromLatin1(c.text));
        }
        if (c.value.typeId() == QMetaType::Double) {
            EXPECT_EQ(reopened.doubleForKey(key), c.value.toDouble());
        }
    }
}

}  // namespace
