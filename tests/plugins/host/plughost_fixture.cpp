/*
 * Gives each test its own folder tree and builds the host over the fixture's recorded services.
 * SetUp fills in the folders that makeHost passes on, and logged reads back what the services
 * recorded.
 */
#include "plugins/host/plughost_fixture.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include "support/TestSupport.h"

namespace qnd::test {

void PlugInHostFixture::SetUp() {
    root = makeScratchFolder(QUuid::createUuid().toString(QUuid::WithoutBraces));
    folders.internal = root + QStringLiteral("/QNDPlugIns");
    folders.outsideParent = folders.internal;
    folders.outside = folders.internal + QStringLiteral("/AppPlugIns");
    ASSERT_TRUE(QDir().mkpath(folders.outside));
}

void PlugInHostFixture::install(const QString& file, const QString& folder, bool product) {
    const QString from = QStringLiteral("%1/%2").arg(
        product ? QStringLiteral(QND_APP_PLUGIN_DIR) : QStringLiteral(QND_TEST_APP_PLUGIN_DIR),
        file);
    ASSERT_TRUE(QDir().mkpath(folder));
    // QFile::copy does not overwrite, so installing the same file twice into one folder fails
    // here.
    ASSERT_TRUE(QFile::copy(from, folder + QLatin1Char('/') + file)) << from.toStdString();
}

AppPlugInManager& PlugInHostFixture::makeHost() {
    // A second call destroys the earlier host, so references returned before it must no longer be
    // used.
    host = std::make_unique<AppPlugInManager>(services, folders);
    return *host;
}

QStringList PlugInHostFixture::logged(const QString& prefix) const {
    QStringList lines;
    for (const QString& line : services.logCopy()) {
        if (line.startsWith(prefix)) lines.append(line);
    }
    return lines;
}

}  // namespace qnd::test
