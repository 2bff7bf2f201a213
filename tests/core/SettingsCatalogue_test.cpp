// The settings catalogue and the registration table built from it: the table is the
// one the program has always registered (a snapshot of it is kept beside the test),
// every key is named once, and every registered text reads as its key's type.

#include "platform/SettingsCatalogue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/controller/SettingsRegistration.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

namespace {

using qnd::setting::Entry;
using qnd::setting::Registration;
using qnd::setting::Type;

// The keys an entry names: a key of its own, or a family's members as far as any
// family registers them.
QStringList namesOf(const Entry& entry) {
    const QString pattern = QString::fromLatin1(entry.pattern);
    if (!entry.family) return {pattern};
    QStringList names;
    for (int n = 1; n <= qnd::setting::kMaxMembers; ++n) names << pattern.arg(n);
    return names;
}

// Whether `text` is a whole C-locale number, and which.
bool parseNumber(const char* text, double* value) {
    const std::string_view t(text);
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), *value);
    return error == std::errc() && end == t.data() + t.size();
}

// One line per registered key, sorted: "key<TAB>type<TAB>value", the home folder in
// values written as $HOME so that the snapshot does not depend on where it was taken.
QStringList tableLines(const QVariantMap& table, const QString& home) {
    QStringList lines;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString type = QString::fromLatin1(it.value().typeName());
        QString value = it.value().toString();
        value.replace(home, QStringLiteral("$HOME"));
        lines << it.key() + u'\t' + type + u'\t' + value;
    }
    return lines;
}

TEST(SettingsCatalogue, TableIsTheSnapshotOfTheFormerTable) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("catalogue-home"));
    const qnd::test::ScopedHome scoped(home);
    const QStringList actual = tableLines(registeredDefaultValues(), home);

    QFile snapshot(qnd::test::sourceDir() +
                   QStringLiteral("/tests/core/reference/registered_defaults.txt"));
    ASSERT_TRUE(snapshot.open(QIODevice::ReadOnly)) << snapshot.fileName().toStdString();
    const QStringList expected =
        QString::fromUtf8(snapshot.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(actual, expected);
}

TEST(SettingsCatalogue, EveryKeyIsNamedOnce) {
    QSet<QString> seen;
    for (const Entry& entry : qnd::setting::catalogue()) {
        for (const QString& name : namesOf(entry)) {
            EXPECT_FALSE(seen.contains(name)) << name.toStdString();
            seen.insert(name);
        }
    }
}

TEST(SettingsCatalogue, FamiliesNumberTheirMembersAndKeysDoNot) {
    for (const Entry& entry : qnd::setting::catalogue()) {
        SCOPED_TRACE(entry.pattern);
        const std::string_view pattern(entry.pattern);
        const auto number = pattern.find("%1");
        if (entry.family) {
            ASSERT_NE(number, std::string_view::npos);
            EXPECT_EQ(pattern.find('%', number + 1), std::string_view::npos);
            EXPECT_EQ(pattern.find('%'), number);
        } else {
            EXPECT_EQ(pattern.find('%'), std::string_view::npos);
            if (entry.registered.how != Registration::None) {
                EXPECT_EQ(entry.registered.count, 1);
            }
        }
        if (entry.registered.how == Registration::None) {
            EXPECT_EQ(entry.registered.count, 0);
        } else {
            EXPECT_GE(entry.registered.count, 1);
        }
    }
}

// A registered text is what its readers get until the user stores a value: it must
// read as the key's type, and as the number it looks like ("30.0" is the integer 30).
TEST(SettingsCatalogue, EveryRegisteredTextReadsAsItsType) {
    for (const Entry& entry : qnd::setting::catalogue()) {
        if (entry.registered.how != Registration::Text) continue;
        for (int n = 1; n <= entry.registered.count; ++n) {
            const char* text = entry.registered.texts[static_cast<std::size_t>(n - 1)];
            SCOPED_TRACE(std::string(entry.pattern) + " #" + std::to_string(n) + " = " +
                         (text ? text : "(none)"));
            ASSERT_NE(text, nullptr);
            const QString qtext = QString::fromUtf8(text);
            double number = 0.0;
            switch (entry.type) {
                case Type::Bool:
                    EXPECT_TRUE(qtext == "YES" || qtext == "NO" || qtext == "1" || qtext == "0");
                    EXPECT_EQ(qnd::Defaults::textToBool(qtext), qtext == "YES" || qtext == "1");
                    break;
                case Type::Int:
                    ASSERT_TRUE(parseNumber(text, &number));
                    EXPECT_EQ(std::trunc(number), number);
                    EXPECT_EQ(qnd::Defaults::textToInt(qtext), static_cast<int>(number));
                    break;
                case Type::Double:
                case Type::Float:
                    ASSERT_TRUE(parseNumber(text, &number));
                    EXPECT_EQ(qnd::Defaults::textToDouble(qtext), number);
                    break;
                case Type::Text:
                    break;
            }
        }
    }
}

// Registered entries are in the table, computed ones with a value made at start-up;
// entries read without registration are not.
TEST(SettingsCatalogue, TableHoldsTheRegisteredEntriesOnly) {
    const QVariantMap table = registeredDefaultValues();
    int registered = 0;
    for (const Entry& entry : qnd::setting::catalogue()) {
        SCOPED_TRACE(entry.pattern);
        const QStringList names = namesOf(entry);
        for (int n = 1; n <= names.size(); ++n) {
            const QString& name = names.at(n - 1);
            const bool listed = n <= entry.registered.count;
            EXPECT_EQ(table.contains(name), listed) << name.toStdString();
            if (listed) {
                EXPECT_TRUE(table.value(name).isValid()) << name.toStdString();
                ++registered;
            }
        }
    }
    EXPECT_EQ(registered, table.size());
}

// The source check (scripts/check-settings-keys, run by ctest over the real tree)
// over a scratch tree of one file each: what it must find, and what it must let be.
TEST(SettingsCatalogue, SourceCheckFindsKeysNamedByText) {
    struct Case {
        const char* file;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"core/a.cpp", "bool b = d.boolForKey(QStringLiteral(\"Speech\"));", true},
        {"store/b.cpp", "d.setString(\"Email1\", QString());", true},
        {"ui/c.cpp", "const QString k = QStringLiteral(\"x\"); int i = d.integerForKey(k);", true},
        {"gauges/d.cpp", "constexpr qnd::setting::Key<int> kMine{\"Mine\"};", true},
        {"drivers/X/XDriver.cpp", "constexpr Key<bool> kOwn{\"Own\"};", true},
        {"core/e.cpp", "bool b = d.get(qnd::setting::Speech); d.set(qnd::setting::Speech, b);",
         false},
        {"drivers/X/XSettings.h", "inline constexpr Key<bool> kOwn{\"Own\"};", false},
        {"platform/Defaults.cpp", "return variantToBool(objectForKey(key));", false},
        {"client/ClientSettings.h", "inline constexpr Key<int> ShadowsCB{\"ShadowsCB\"};", false},
        {"client/Panel.cpp", "constexpr Key<int> kUnits{\"UnitsMenu\"};", true},
        {"client/Prefs.cpp", "d.setInteger(QStringLiteral(\"UnitsMenu\"), 1);", true},
    };
    const QString script = qnd::test::sourceDir() + QStringLiteral("/scripts/check-settings-keys");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString root = qnd::test::makeScratchFolder(QStringLiteral("sources"));
        ASSERT_TRUE(qnd::test::writeFile(root + u'/' + QString::fromLatin1(c.file), c.text));
        QByteArray out;
        const int status = qnd::test::runProgram(QStringLiteral("bash"), {script, root}, {}, &out);
        EXPECT_EQ(status, c.found ? 1 : 0) << out.toStdString();
        EXPECT_EQ(out.contains(c.file), c.found) << out.toStdString();
    }
}

}  // namespace
