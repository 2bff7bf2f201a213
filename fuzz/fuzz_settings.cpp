// Fuzz target: the settings file (~/.config/Quillmoor/QND2.conf) as QND2 reads it at
// start: the file's bytes under platform/Defaults, the registration table over them,
// and every registered key read the four ways the program reads settings. Keys the
// file holds beyond the table (window sets, camera data) are read the same way.
//
// Each input is written to a file of its own name: the settings object caches a
// file it has read and would not see a rewrite within the same millisecond.

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/controller/SettingsRegistration.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Defaults.h"

namespace {

QTemporaryDir* scratch = nullptr;
const QVariantMap* table = nullptr;

void readKey(const qnd::Defaults& defaults, const QString& key) {
    static_cast<void>(defaults.stringForKey(key));
    static_cast<void>(defaults.boolForKey(key));
    static_cast<void>(defaults.integerForKey(key));
    static_cast<void>(defaults.doubleForKey(key));
    static_cast<void>(defaults.floatForKey(key));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qnd-fuzz-settings-XXXXXX"));
    if (!scratch->isValid()) std::abort();
    // The table's folder defaults are made from HOME: keep them inside the scratch folder.
    setenv("HOME", qPrintable(scratch->path()), 1);
    table = new QVariantMap(registeredDefaultValues());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static unsigned long long serial = 0;
    const QString path =
        scratch->filePath(QStringLiteral("QND2-%1.conf").arg(QString::number(++serial)));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        const auto length = static_cast<qint64>(size);
        if (file.write(reinterpret_cast<const char*>(data), length) != length) std::abort();
    }
    {
        qnd::Defaults defaults(path);
        defaults.registerDefaults(*table);
        for (auto it = table->cbegin(); it != table->cend(); ++it) readKey(defaults, it.key());
        const QStringList stored = QSettings(path, QSettings::IniFormat).allKeys();
        for (qsizetype i = 0; i < stored.size() && i < 64; ++i) {
            static_cast<void>(defaults.hasStoredValue(stored.at(i)));
            readKey(defaults, stored.at(i));
        }
    }
    QFile::remove(path);
    return 0;
}
