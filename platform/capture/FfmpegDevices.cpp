#include "platform/capture/FfmpegDevices.h"

#include <dlfcn.h>

#include <QString>
#include <mutex>

extern "C" {
#include <libavdevice/version_major.h>
}

namespace qnd::capture {

namespace {

#define QND_STRINGIFY_(x) #x
#define QND_STRINGIFY(x) QND_STRINGIFY_(x)
// The major version this program was built against: the same one its other FFmpeg
// libraries come from.
constexpr const char* kLibrary = "libavdevice.so." QND_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
#undef QND_STRINGIFY
#undef QND_STRINGIFY_

Status load() {
    // Never closed: the registered inputs point into it.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return Status::ioError(QStringLiteral("This system's FFmpeg cannot read cameras: %1")
                                   .arg(QString::fromLocal8Bit(::dlerror())));
    using RegisterAll = void (*)();
    auto* registerAll = reinterpret_cast<RegisterAll>(::dlsym(library, "avdevice_register_all"));
    if (!registerAll)
        return Status::ioError(
            QStringLiteral("This system's FFmpeg cannot read cameras: %1 has no device inputs")
                .arg(QString::fromLatin1(kLibrary)));
    registerAll();
    return Status::success();
}

}  // namespace

Status loadFfmpegDevices() {
    static std::once_flag once;
    static Status outcome = Status::success();
    std::call_once(once, [] { outcome = load(); });
    return outcome;
}

}  // namespace qnd::capture
