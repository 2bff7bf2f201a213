# shellcheck shell=bash
# What the shell benchmarks of the real QND2 share, sourced by them: their options,
# the console simulator, a first start that asks nothing, and QND2 found under its
# launcher. Each function reports its failure on standard error and returns
# non-zero; the caller cleans up.

# parse_options DEFAULT_MODES ARG...: the options of a benchmark: --build DIR (sets
# build), --stats-window (sets stats_window to YES: the statistics window open at
# start), --NAME N for each NAME in the caller's associative array `numbers` (N a
# whole number), the modes shown, hidden and offscreen (added to `modes`; when none
# is given, the blank-separated DEFAULT_MODES), and -h / --help (the script's head
# comment). Anything else ends the script with a message.
stats_window=NO
parse_options() {
  local defaults=$1 name
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --build) build=$2; shift 2 ;;
      --stats-window) stats_window=YES; shift ;;
      -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
      shown|hidden|offscreen) modes+=("$1"); shift ;;
      --*)
        name=${1#--}
        if [ -n "${numbers[$name]+set}" ] && [[ ${2-} =~ ^[0-9]+$ ]]; then
          numbers["$name"]=$2
          shift 2
        else
          echo "${0##*/}: unknown argument, or not a whole number after it: $1 ${2-}" >&2
          exit 2
        fi
        ;;
      *) echo "${0##*/}: unknown argument $1" >&2; exit 2 ;;
    esac
  done
  [ ${#modes[@]} -gt 0 ] || read -r -a modes <<<"$defaults"
}

# start_simulator HOME: starts the console simulator on a free loopback port; sets
# sim_pid and port. Its output goes to HOME/console-sim.{out,log}.
start_simulator() {
  local home=$1 sim_out=$1/console-sim.out
  "$build/bin/qnd-console-sim" --port 0 --print-port --set seed=7 \
    --set loop_interval_ms=2000 >"$sim_out" 2>"$home/console-sim.log" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q '^port ' "$sim_out" && break; sleep 0.1; done
  port=$(awk '/^port /{print $2; exit}' "$sim_out")
  if [ -z "$port" ]; then
    echo "${0##*/}: the console simulator did not start (see $home/console-sim.log)" >&2
    kill "$sim_pid" 2>/dev/null || true
    return 1
  fi
}

# write_settings HOME PORT OPEN: the settings of a first start that asks nothing: the
# station is the simulator, no new-version backup, no other location, no data
# server, no relauncher; the gauges window open at start when OPEN is YES, the
# statistics window when stats_window is YES.
write_settings() {
  mkdir -p "$1/.config/Quillmoor"
  cat >"$1/.config/Quillmoor/QND2.conf" <<EOC
[General]
stationDriverName1=Davis WeatherLink I.P.
stationIPAddress1=127.0.0.1:$2
SampleTime=60
buildNumber=1813
docsVersion=9
locationSet=YES
Location2InUse=NO
Location3InUse=NO
QNDServer=NO
kicker=NO
CCWinOpen=$3
StatsWinOpen=$stats_window
EOC
}

# launch_qnd2 HOME MODE: starts QND2 in HOME, on an X server (xvfb-run) or, for the
# mode "offscreen", with QT_QPA_PLATFORM=offscreen; sets launcher and qnd_pid. Its
# output goes to HOME/qnd2.log.
launch_qnd2() {
  local home=$1 mode=$2
  local -a launch=()
  if [ "$mode" = offscreen ]; then
    launch=(env QT_QPA_PLATFORM=offscreen)
  else
    launch=(xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QPA_PLATFORM)
  fi
  HOME=$home XDG_CONFIG_HOME=$home/.config "${launch[@]}" "$build/bin/QND2" \
    >"$home/qnd2.log" 2>&1 &
  launcher=$!

  # Under xvfb-run QND2 is a grandchild: find it by its executable and its home.
  qnd_pid=
  for _ in $(seq 200); do
    for p in $(pgrep -P "$launcher" 2>/dev/null) $launcher $(pgrep -f "^$build/bin/QND2" 2>/dev/null); do
      if [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$(readlink -f "$build/bin/QND2")" ] &&
         [ "$(tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -c "^HOME=$home$")" = 1 ]; then
        qnd_pid=$p
        return 0
      fi
    done
    sleep 0.1
  done
  echo "${0##*/}: QND2 did not start (see $home/qnd2.log)" >&2
  kill "$launcher" "$sim_pid" 2>/dev/null || true
  return 1
}

# start_station HOME MODE: the simulator, the settings (the gauges window closed at
# start in the mode "hidden", else open) and QND2 in HOME; sets sim_pid, port,
# launcher and qnd_pid.
start_station() {
  local open=YES
  [ "$2" = hidden ] && open=NO
  start_simulator "$1" || return 1
  write_settings "$1" "$port" "$open"
  launch_qnd2 "$1" "$2"
}

# stop_all: ends the QND2, its launcher and the simulator started above.
stop_all() {
  kill "$qnd_pid" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
