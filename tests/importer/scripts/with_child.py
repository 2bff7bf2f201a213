# Starts a child of its own that ignores a terminate, says both process ids, and
# waits to be ended.
import os
import signal
import subprocess
import sys
import time

child = subprocess.Popen([sys.executable, "-c",
                          "import signal, time\n"
                          "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                          "print('ready', flush=True)\n"
                          "time.sleep(600)\n"], stdout=subprocess.PIPE)
child.stdout.readline()
sys.stdout.write("PIDS: %d %d\n" % (os.getpid(), child.pid))
sys.stdout.flush()
while True:
    time.sleep(60)
