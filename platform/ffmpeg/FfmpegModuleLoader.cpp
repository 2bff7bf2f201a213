/*
 * Opens the FFmpeg library at run time, fetches its table through the one exported function and
 * checks the version before handing it out. ffmpegModule() runs load() once and keeps its result,
 * good or bad, for later callers.
 */
#include "platform/ffmpeg/FfmpegModuleLoader.h"

#include <dlfcn.h>

#include <QFile>
#include <mutex>

#include "platform/Paths.h"

namespace qnd::ffmpeg {

namespace {

Result<const ModuleTable*> load() {
    const QString path = qnd::paths::libDir() + QStringLiteral("/libqnd_ffmpeg.so");
    const auto failed = [&path](const QString& why) -> Result<const ModuleTable*> {
        return {Status::ioError(QStringLiteral("Couldn't load %1, which movies and cameras "
                                               "need: %2")
                                    .arg(path, why)),
                nullptr};
    };
    // Never closed: its camera sources and their threads may outlive any caller.
    void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return failed(QString::fromLocal8Bit(::dlerror()));
    using Entry = const ModuleTable* (*)();
    auto* entry = reinterpret_cast<Entry>(::dlsym(library, kModuleEntry));
    if (!entry) return failed(QStringLiteral("it has no %1").arg(QLatin1String(kModuleEntry)));
    const ModuleTable* table = entry();
    // The version is compared before any function pointer is used, since another version's table
    // may be laid out differently.
    if (!table || table->version != kModuleVersion)
        return failed(QStringLiteral("it is of another version than this program"));
    return {Status::success(), table};
}

}  // namespace

// Threads arriving during the load wait in call_once. A failure is returned, not thrown, so it too
// completes the flag and is not retried.
Result<const ModuleTable*> ffmpegModule() {
    static std::once_flag once;
    static Result<const ModuleTable*> loaded{Status::success(), nullptr};
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

}  // namespace qnd::ffmpeg
