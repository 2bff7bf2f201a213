// The settings catalogue and the registration table built from it: the table is the
// one the program has always registered (a snapshot of it is kept beside the test),
// every key is named once, and every registered text reads as its key's type.

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QStringList>

#include "core/controller/SettingsRegistration.h"
#include "support/TestSupport.h"

namespace {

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

}  // namespace
