#!/usr/bin/python3
"""The relauncher of QND2: waits for the program to end, then starts it again.

  reboot_qnd.py PROGRAM [--pid PID] [--delay SECONDS] [--interval SECONDS] [-- ARG...]

PROGRAM  the executable to start again (QND2 passes its own path).
--pid    the process whose end is awaited; by default the relauncher's parent,
         which is how QND2 starts it (QND2 passes its own process id too).
--delay  seconds to wait between the end and the new start (default 5), so the
         ended program's ports and files are free again.
--interval  seconds between two looks at the process (default 1).
ARG...   arguments for the new start.

The relauncher starts the program at most once, in a session of its own, and then
ends; the new program starts its own relauncher. It says on its error stream when
it has begun to wait ("reboot_qnd: waiting for process PID to end"); a parent that
ends before that line is missed, so QND2 names itself with --pid. Stopping the
relauncher (SIGTERM or SIGINT) before the program ends means the program is not
started again: QND2 does this on every orderly quit. Exit status: 0 started again
or stopped, 1 the program could not be started, 2 the command line was wrong.

Standard library only.
"""

import argparse
import os
import signal
import subprocess
import sys
import time


def is_running(pid):
    """True while the process exists and has not ended (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except FileNotFoundError:
        return False
    except OSError:
        stat = None
    if stat is not None:
        state = stat[stat.rindex(b")") + 2:stat.rindex(b")") + 3]
        return state not in (b"Z", b"X", b"x")
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def say(text):
    """A line on the error stream; a stream nobody reads any more never stops us."""
    try:
        sys.stderr.write("reboot_qnd: " + text + "\n")
        sys.stderr.flush()
    except (OSError, ValueError):
        pass


def stop(_signum, _frame):
    sys.exit(0)


def main(argv):
    # Everything after "--" belongs to the program.
    argv = list(argv[1:])
    program_args = []
    if "--" in argv:
        program_args = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    parser = argparse.ArgumentParser(
        prog="reboot_qnd.py", description="Start a program again after it has ended.",
        usage="%(prog)s PROGRAM [--pid PID] [--delay SECONDS] [--interval SECONDS] [-- ARG...]")
    parser.add_argument("program", help="the executable to start again")
    parser.add_argument("--pid", type=int, default=None,
                        help="the process to wait for (default: the parent process)")
    parser.add_argument("--delay", type=float, default=5.0,
                        help="seconds between the end and the new start")
    parser.add_argument("--interval", type=float, default=1.0,
                        help="seconds between two looks at the process")
    options = parser.parse_args(argv)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    parent = os.getppid()
    pid = options.pid if options.pid is not None else parent
    interval = max(options.interval, 0.01)
    say("waiting for process %d to end" % pid)
    # Our own parent has ended once we have been handed to another one, even while
    # its own parent has not yet collected it.
    while is_running(pid) and not (pid == parent and os.getppid() != parent):
        time.sleep(interval)

    if options.delay > 0:
        time.sleep(options.delay)
    say("process %d has ended; starting %s again" % (pid, options.program))
    try:
        subprocess.Popen([options.program] + program_args, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True, close_fds=True)
    except OSError as error:
        say("could not start %s: %s" % (options.program, error))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
