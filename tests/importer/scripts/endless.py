# Writes numbered status lines for as long as it is let.
import sys

out = sys.stdout.buffer
out.write(b"TOTALFILES: 3\nFILECOUNT: 1\n")
n = 0
while True:
    n += 1
    out.write(b"STATUS: line %d of a script that never ends\n" % n)
