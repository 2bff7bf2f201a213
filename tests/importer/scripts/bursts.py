# 1000 files reported in bursts of 50, every tenth with an error, every fourth backed
# up; each burst is one write, so lines are cut across the pipe's pieces at random.
import sys

TOTAL = 1000
out = sys.stdout.buffer
out.write(b"TOTALFILES: %d\n" % TOTAL)
burst = []
for n in range(1, TOTAL + 1):
    burst.append(b"FILECOUNT: %d\r\nFILENAME: file-%04d.dat\n" % (n, n))
    if n % 10 == 0:
        burst.append(b"ERROR: file-%04d.dat is damaged\n" % n)
    if n % 4 == 0:
        burst.append(b"BACKUP: file-%04d.dat\n" % n)
    burst.append(b"STATUS: read file %d\n" % n)
    if n % 50 == 0:
        out.write(b"".join(burst))
        out.flush()
        burst = []
