# A script that will not leave when asked: only a kill ends it.
import signal
import sys
import time

signal.signal(signal.SIGTERM, signal.SIG_IGN)
sys.stdout.write("STATUS: holding on\n")
sys.stdout.flush()
while True:
    time.sleep(60)
