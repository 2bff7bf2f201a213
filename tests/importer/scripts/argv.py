# Reports the arguments it was given, exactly as they came.
import os
import sys

out = sys.stdout.buffer
out.write(b"TOTALFILES: %d\n" % (len(sys.argv) - 1))
out.write(b"FILENAME: " + os.fsencode(sys.argv[1] if len(sys.argv) > 1 else "") + b"\n")
out.flush()
