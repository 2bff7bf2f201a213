#!/usr/bin/env bash
# CPU cost of the real QND2 running beside a station: QND2 reads the console
# simulator over loopback in a scratch home, and after a warm-up its CPU time
# (user + system, from /proc/PID/stat) is read at the end of every minute.
#
# Modes (each a fresh home, simulator and QND2):
#   shown      on an X server (xvfb-run), gauges window open at start (CCWinOpen YES)
#   hidden     on an X server (xvfb-run), gauges window closed (CCWinOpen NO)
#   offscreen  QT_QPA_PLATFORM=offscreen, gauges window open at start
#
# Usage: bench/qnd2_cpu.sh [--build DIR] [--minutes N] [--warmup S] [mode ...]
#   default: all three modes, 3 minutes each after 45 s of warm-up.
# Prints one line per minute and a summary line per mode:
#   <mode> minute <i>: <cpu s> s CPU = <percent> % of a core
#   <mode> mean: <cpu s> s CPU per minute = <percent> % of a core
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=$root/build
minutes=3
warmup=45
modes=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    shown|hidden|offscreen) modes+=("$1"); shift ;;
    *) echo "qnd2_cpu: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ ${#modes[@]} -gt 0 ] || modes=(shown hidden offscreen)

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
  local home sim_out sim_pid port qnd_pid open
  home=$(mktemp -d "${TMPDIR:-/tmp}/qnd2-cpu-$mode.XXXXXX")
  mkdir -p "$home/.config/Quillmoor"

  sim_out=$home/console-sim.out
  "$build/bin/qnd-console-sim" --port 0 --print-port --set seed=7 \
    --set loop_interval_ms=2000 >"$sim_out" 2>"$home/console-sim.log" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^port ' "$sim_out" && break; sleep 0.1; done
  port=$(awk '/^port /{print $2; exit}' "$sim_out")
  if [ -z "$port" ]; then
    echo "qnd2_cpu: the console simulator did not start (see $home/console-sim.log)" >&2
    kill "$sim_pid" 2>/dev/null || true
    return 1
  fi

  open=YES
  [ "$mode" = hidden ] && open=NO
  # A first start that asks nothing: the station is the simulator, no new-version
  # backup, no other location, no data server, no relauncher.
  cat >"$home/.config/Quillmoor/QND2.conf" <<EOF
[General]
stationDriverName1=Davis WeatherLink I.P.
stationIPAddress1=127.0.0.1:$port
SampleTime=60
buildNumber=1813
docsVersion=9
locationSet=YES
Location2InUse=NO
Location3InUse=NO
QNDServer=NO
kicker=NO
CCWinOpen=$open
EOF

  local -a launch=()
  if [ "$mode" = offscreen ]; then
    launch=(env QT_QPA_PLATFORM=offscreen)
  else
    launch=(xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QPA_PLATFORM)
  fi
  HOME=$home XDG_CONFIG_HOME=$home/.config "${launch[@]}" "$build/bin/QND2" \
    >"$home/qnd2.log" 2>&1 &
  local launcher=$!

  # Under xvfb-run QND2 is a grandchild: find it by its executable.
  qnd_pid=
  for _ in $(seq 200); do
    for p in $(pgrep -P "$launcher" 2>/dev/null) $launcher $(pgrep -f "^$build/bin/QND2" 2>/dev/null); do
      if [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$(readlink -f "$build/bin/QND2")" ] &&
         [ "$(tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -c "^HOME=$home$")" = 1 ]; then
        qnd_pid=$p
        break 2
      fi
    done
    sleep 0.1
  done
  if [ -z "$qnd_pid" ]; then
    echo "qnd2_cpu: QND2 did not start (see $home/qnd2.log)" >&2
    kill "$launcher" "$sim_pid" 2>/dev/null || true
    return 1
  fi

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

  kill "$qnd_pid" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$home"
}

for mode in "${modes[@]}"; do
  run_mode "$mode"
done
