# Two files' worth of output in one write, the last line without its line end.
import sys

sys.stdout.write("TOTALFILES: 2\nFILECOUNT: 1\nFILENAME: a.dat\nFILECOUNT: 2\n"
                 "FILENAME: b.dat\nSTATUS: done")
