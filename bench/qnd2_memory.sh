#!/usr/bin/env bash
# Resident memory of the real QND2 with a year of data: a scratch home gets a year
# of 5-minute readings of the station ending now (written by build/bin/bench_archive),
# QND2 reads the console simulator over loopback in it, and after a warm-up its
# VmRSS and VmHWM (from /proc/PID/status) are read a few times, with the
# smaps_rollup breakdown of the resident memory into anonymous and file-backed.
#
# Modes (each a fresh home, archive, simulator and QND2):
#   shown      on an X server (xvfb-run), gauges window open at start (CCWinOpen YES)
#   hidden     on an X server (xvfb-run), gauges window closed (CCWinOpen NO)
#   offscreen  QT_QPA_PLATFORM=offscreen, gauges window open at start
#
# Usage: bench/qnd2_memory.sh [--build DIR] [--years N] [--warmup S] [--samples N]
#                             [--interval S] [mode ...]
#   default: shown and hidden, a year of data, 60 s of warm-up, then 3 readings 30 s apart.
# The archive and QND2 use the local time zone of the environment (TZ).
# Prints the machine and its load, then per mode:
#   <mode> archive: <years> year(s), <n> month files, written in <s> s
#   <mode> at <t> s: VmRSS <MB> MB, VmHWM <MB> MB; anonymous <MB> MB, file-backed <MB> MB, shared memory <MB> MB
#   <mode> last: VmRSS ... (goal: at most 100 MB with the gauges shown)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# shellcheck source=bench/support/qnd2_launch.sh
source "$root/bench/support/qnd2_launch.sh"
build=$root/build
declare -A numbers=([years]=1 [warmup]=60 [samples]=3 [interval]=30)
modes=()
parse_options "shown hidden" "$@"
years=${numbers[years]}
warmup=${numbers[warmup]}
samples=${numbers[samples]}
interval=${numbers[interval]}

for exe in QND2 qnd-console-sim bench_archive; do
  [ -x "$build/bin/$exe" ] || { echo "qnd2_memory: $build/bin/$exe is missing: build QND2, NetLoggerDriver, qnd-console-sim and bench_archive first" >&2; exit 2; }
done

model=$(awk -F': *' '/^model name/{print $2; exit}' /proc/cpuinfo)
echo "machine: $(nproc --all) processors, this script may use $(nproc); $model; load at start (1, 5, 15 min, running/threads): $(cat /proc/loadavg)"

# A field of /proc/PID/status or /proc/PID/smaps_rollup, in kB (0 when missing).
field_kb() {
  awk -v k="$2:" '$1 == k { print $2; found = 1; exit } END { if (!found) print 0 }' "$1" 2>/dev/null
}

report() {
  local label=$1 pid=$2 rss hwm anon file shmem
  rss=$(field_kb "/proc/$pid/status" VmRSS)
  hwm=$(field_kb "/proc/$pid/status" VmHWM)
  anon=$(field_kb "/proc/$pid/smaps_rollup" Anonymous)
  file=$(field_kb "/proc/$pid/status" RssFile)
  shmem=$(field_kb "/proc/$pid/status" RssShmem)
  [ "$rss" != 0 ] || return 1
  awk -v l="$label" -v r="$rss" -v h="$hwm" -v a="$anon" -v f="$file" -v s="$shmem" 'BEGIN {
    printf "%s: VmRSS %.1f MB, VmHWM %.1f MB; anonymous %.1f MB, file-backed %.1f MB, shared memory %.1f MB\n",
      l, r / 1024, h / 1024, a / 1024, f / 1024, s / 1024 }'
}

run_mode() {
  local mode=$1
  local home sim_pid port qnd_pid launcher started written months
  home=$(mktemp -d "${TMPDIR:-/tmp}/qnd2-memory-$mode.XXXXXX")

  # The archive ends at the current 5-minute mark, so QND2 starts with the year
  # behind it and goes on from there.
  started=$(date +%s.%N)
  "$build/bin/bench_archive" "$home" "$years" >"$home/archive.log" 2>&1 || {
    echo "qnd2_memory: bench_archive failed (see $home/archive.log)" >&2
    return 1
  }
  written=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  months=$(find "$home/Library/QNDData/Location1" -name '*_QND_Data.qn2' | wc -l)
  echo "$mode archive: $years year(s), $months month files, written in $written s"

  start_station "$home" "$mode" || return 1

  sleep "$warmup"
  local i at=$warmup last=
  for i in $(seq "$samples"); do
    last=$(report "$mode at $at s" "$qnd_pid") || { echo "qnd2_memory: QND2 ended (see $home/qnd2.log)" >&2; break; }
    echo "$last"
    if [ "$i" -lt "$samples" ]; then
      sleep "$interval"
      at=$((at + interval))
    fi
  done
  [ -z "$last" ] || echo "$mode last: ${last#*: } (goal: at most 100 MB with the gauges shown)"

  stop_all
  rm -rf "$home"
}

for mode in "${modes[@]}"; do
  run_mode "$mode"
done
