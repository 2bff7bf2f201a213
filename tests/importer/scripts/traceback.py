# Fails part-way, as a broken import script would.
import sys

sys.stdout.write("TOTALFILES: 3\nFILECOUNT: 1\n")
sys.stdout.flush()
raise ValueError("the fixture broke on purpose")
