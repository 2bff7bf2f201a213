# Starts the second of four files, then works until it is ended from outside.
import sys
import time

sys.stdout.write("TOTALFILES: 4\nFILECOUNT: 2\n")
sys.stdout.flush()
while True:
    time.sleep(60)
