"""Lists a compound file as olefile reads it: one line per element, "path type size crc32".

olefile runs strict: any defect it finds in the file is an error (exit status 1).
"""
import sys
import zlib

import olefile


def main(path):
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append(name + "/")
        else:
            data = ole.openstream(entry).read()
            lines.append("%s %d %08x" % (name, len(data), zlib.crc32(data) & 0xFFFFFFFF))
    ole.close()
    sys.stdout.write("".join(line + "\n" for line in sorted(lines)))


if __name__ == "__main__":
    main(sys.argv[1])
