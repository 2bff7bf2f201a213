/*
 * Builds the report lines as text. The machine line joins figures from /proc, sysconf and the
 * process's affinity mask, with a fallback text where a /proc file or the mask gives nothing. The
 * comparison line is worked out from its arguments alone and goes to standard output.
 */
#include "bench/support/BenchReport.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace bench {

namespace {

std::string cpuModel() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return "CPU model unknown";
}

std::string loadAverages() {
    std::ifstream load("/proc/loadavg");
    std::string line;
    std::getline(load, line);
    return line.empty() ? "unknown" : line;
}

/// The processors this process may run on, as a list ("6" or "2-7" or "0,3").
std::string allowedCpus(int* count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    *count = 0;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return "?";
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        ++*count;
        // Neighbouring processors become one entry: with 2 to 7 allowed, cpu is 2 and last reaches
        // 7, giving "2-7" and a count of 1 + 5 = 6. Setting cpu to last then resumes the loop at
        // 8.
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
        if (!list.empty()) list += ',';
        list += std::to_string(cpu);
        if (last > cpu) list += '-' + std::to_string(last);
        *count += last - cpu;
        cpu = last;
    }
    return list;
}

}  // namespace

std::string machineLine() {
    int allowed = 0;
    // Must run before the text is joined, since it fills in `allowed`.
    const std::string cpus = allowedCpus(&allowed);
    return "machine: " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
           " processors online, this process may use " + std::to_string(allowed) + " (CPU " + cpus +
           "); " + cpuModel() +
           "; load at start (1, 5, 15 min, running/threads): " + loadAverages();
}

void printAgainst(const char* work, double best_ms, double median_ms, double python_ms,
                  double goalFactor, double goal_ms) {
    // Rests on goal_ms alone; goalFactor is just printed. With a goal of 10 ms, a best of 9 and a
    // median of 11 give "met by the best run only".
    const char* verdict = median_ms <= goal_ms ? "met"
                          : best_ms <= goal_ms ? "met by the best run only"
                                               : "not met";
    std::printf(
        "  %-30s %9.2f ms (median %9.2f) vs %8.1f ms: %6.1fx (median %6.1fx);"
        " goal %gx, %.2f ms: %s\n",
        work, best_ms, median_ms, python_ms, python_ms / best_ms, python_ms / median_ms, goalFactor,
        goal_ms, verdict);
}

}  // namespace bench
