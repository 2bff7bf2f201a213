# One line of 8 MB without a line end, written in pieces, then the protocol goes on.
import sys

out = sys.stdout.buffer
out.write(b"TOTALFILES: 3\nSTATUS: ")
for _ in range(128):
    out.write(b"x" * 65536)
out.write(b"\nFILECOUNT: 2\nFILENAME: after.dat\n")
out.flush()
