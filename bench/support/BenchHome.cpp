/*
 * Gives a benchmark its own home directory and a fixed time zone, and reports its peak memory use.
 */
#include "bench/support/BenchHome.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "platform/DateFormat.h"

namespace bench {

std::optional<std::string> makeScratchHome(const char* tag) {
    std::string home =
        (QDir::tempPath() + QStringLiteral("/qnd-%1-XXXXXX").arg(QLatin1String(tag))).toStdString();
    // mkdtemp fills in the name in place; on failure the environment stays untouched.
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return std::nullopt;
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    qnd::reloadLocalTimeZone();
    return home;
}

long peakResidentKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports kilobytes; the peak never falls during a run.
    return usage.ru_maxrss;
}

}  // namespace bench
