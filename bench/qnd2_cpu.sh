#!/usr/bin/env bash
# CPU cost of the real QND2 running beside a station: QND2 reads the console
# simulator over loopback in a scratch home, and after a warm-up its CPU time
# (user + system, from /proc/PID/stat) is read at the end of every minute.
#
# Modes (each a fresh home, simulator and QND2):
#   shown      on an X server (xvfb-run), gauges window open at start (CCWinOpen YES)
#   hidden     on an X server (xvfb-run), gauges window closed (CCWinOpen NO)
#   offscreen  QT_QPA_PLATFORM=offscreen, gauges window open at start
# --stats-window opens the statistics window at start as well, in every mode.
#
# Usage: bench/qnd2_cpu.sh [--build DIR] [--minutes N] [--warmup S] [--stats-window] [mode ...]
#   default: all three modes, 3 minutes each after 45 s of warm-up.
# Prints one line per minute and a summary line per mode:
#   <mode> minute <i>: <cpu s> s CPU = <percent> % of a core
#   <mode> mean: <cpu s> s CPU per minute = <percent> % of a core
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# shellcheck source=bench/support/qnd2_launch.sh
source "$root/bench/support/qnd2_launch.sh"
build=$root/build
declare -A numbers=([minutes]=3 [warmup]=45)
modes=()
parse_options "shown hidden offscreen" "$@"
minutes=${numbers[minutes]}
warmup=${numbers[warmup]}

for exe in QND2 qnd-console-sim; do
  [ -x "$build/bin/$exe" ] || { echo "qnd2_cpu: $build/bin/$exe is missing: build QND2, NetLoggerDriver and qnd-console-sim first" >&2; exit 2; }
done
ticks=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks. The command name may hold spaces, so
# the fields are counted after its closing parenthesis.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $(( ${12} + ${13} ))
}

run_mode() {
  local mode=$1
  local home sim_pid port qnd_pid launcher
  home=$(mktemp -d "${TMPDIR:-/tmp}/qnd2-cpu-$mode.XXXXXX")

  start_station "$home" "$mode" || return 1
  [ "$stats_window" = NO ] || echo "$mode: statistics window open at start"

  sleep "$warmup"
  local before after total=0 i used
  before=$(cpu_ticks "$qnd_pid") || { echo "qnd2_cpu: QND2 ended during the warm-up (see $home/qnd2.log)" >&2; kill "$sim_pid" 2>/dev/null || true; return 1; }
  for i in $(seq "$minutes"); do
    sleep 60
    after=$(cpu_ticks "$qnd_pid") || { echo "qnd2_cpu: QND2 ended (see $home/qnd2.log)" >&2; break; }
    used=$(( after - before ))
    total=$(( total + used ))
    awk -v m="$mode" -v i="$i" -v t="$used" -v hz="$ticks" \
      'BEGIN { printf "%s minute %d: %.2f s CPU = %.1f %% of a core\n", m, i, t / hz, 100 * t / hz / 60 }'
    before=$after
  done
  awk -v m="$mode" -v t="$total" -v n="$minutes" -v hz="$ticks" \
    'BEGIN { printf "%s mean: %.2f s CPU per minute = %.1f %% of a core\n", m, t / hz / n, 100 * t / hz / 60 / n }'

  stop_all
  rm -rf "$home"
}

for mode in "${modes[@]}"; do
  run_mode "$mode"
done
