"""Writes the archives the zip tests read that only a real zip writer should make: Python's
zipfile with exactly 65,535 entries (a plain end record whose count is 0xFFFF, no zip64
records) and with 65,536 (zip64 end record and locator). Checks that each has that form.
    usage: python3 make_zips.py FOLDER"""
import os
import struct
import sys
import zipfile


def write(path, count):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        for i in range(count):
            z.writestr("R/f%05d.txt" % i, "entry %d" % i)
    with open(path, "rb") as f:
        data = f.read()
    end = data.rfind(b"PK\x05\x06")
    entries = struct.unpack("<H", data[end + 10:end + 12])[0]
    has_locator = data[end - 20:end - 16] == b"PK\x06\x07"
    return entries, has_locator


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    entries, locator = write(os.path.join(folder, "entries-65535.zip"), 65535)
    assert entries == 0xFFFF and not locator, "65,535 entries: a plain count of 0xFFFF"
    entries, locator = write(os.path.join(folder, "zip64-65536.zip"), 65536)
    assert entries == 0xFFFF and locator, "65,536 entries: zip64 records"


if __name__ == "__main__":
    main()
