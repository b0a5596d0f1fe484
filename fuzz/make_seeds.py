"""Writes the seed inputs of every fuzz target into OUT/<target>/: small real samples of
what each reader gets from outside, so the fuzzer starts from the shapes that matter.

usage: python3 fuzz/make_seeds.py OUT
"""
import io
import json
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path


def utf16(text):
    return text.encode("utf-16-le")


# config.ini values: first byte picks the setting (table order), then the value as the
# profile functions hand it over, in UTF-16 units
CONFIG_VALUES = [
    (0, "fullscreen"), (0, "FULLSCREEN"), (0, "Windowed"), (1, "stretch"), (2, "2560x1440"),
    (3, "75"), (3, ""), (3, "0"), (4, "1280X720"), (5, "1"), (6, "yes"), (7, "0 "),
    (2, "1920x1080" + "x" * 140), (0, "fullscreen\u00e9"), (3, "100\U0001F600"),
]

# config.ini files for the INI editor: two bytes pick the key and the value, then the file
CONFIG_FILES = [
    "[Display]\r\nMode=windowed\r\nVSync=1\r\n[Audio]\r\nVolume=80\r\n",
    "; \u8bbe\u7f6e\n[Display]\nMode = \"fullscreen\"\n[Display]\nMode=x\n[Audio]\nMode=loud",
    "junk\n[Display\n=orphan\n;Mode=c\n[display]\n\n\nmode\n[Interface]\nShowFps=0",
    "[ Display ]\rMode=windowed\r\r[\tAudio ]\r\nVolume=80\nShowFps=1\r",
]
CONFIG_FILE_SEEDS = [bytes([i, i * 3]) + enc for i, text in enumerate(CONFIG_FILES)
                     for enc in (text.encode("utf-8"), b"\xef\xbb\xbf" + text.encode("utf-8"),
                                 b"\xff\xfe" + utf16(text), b"\xfe\xff" + text.encode("utf-16-be"))]
CONFIG_FILE_SEEDS += [b"\x00\x00", b"\x01\x02\xff\xfe[", b"\x03\x04" + "Andr\u00e9".encode("cp1252")]

INSTALL_STATES = [
    b'{"build": "0.0.7", "package": "NPUB97531"}\n',
    b'{\r\n  "stage": "extract",\r\n  "done": 3\r\n}\r\n',
    b'{"build":null}',
    b'build',
    b'"buil',
    b'',
    b' ' * 4090 + b'"build"',
    b'\xef\xbb\xbf{"build": "\xc3\xa9"}',
]

# installer output as it arrives on the pipe: chunks cut anywhere, CR LF or LF line ends
TRANSCRIPTS = [
    b"Duskmarrow installer 0.0.7\r\n@step 1 7 check Checking the package\r\n@progress 0 1\r\n"
    b"@progress 1 1\r\n@step 2 7 extract Extracting the package\r\n@progress 1048576 8388608\r\n"
    b"@progress 8388608 8388608\r\nExtracted 812 files\r\n@step 3 7 convert Converting textures\r\n"
    b"@progress 12.5 100\r\n@error Out of space\r\n",
    b"@step 3 7 extract Extracting the package\n@step x 7 a b\n@step\n@progress 1,5 2\n@progress 7\n"
    b"@error \n@warn something\n\r\nL1\nL2\nL3\nL4\nL5\nL6\nL7\n",
    b"@step 1 2 " + b"i" * 80 + b" long id\n@progress -1 0\n@progress 1e308 1e309\n@progress nan inf\n",
    "@step 4 7 dlc Añadiendo el DLC \u2014 ✓\nFichier créé: données\\sauvegarde.dat\n".encode("utf-8"),
    b"broken \xff\xfe utf-8 \xc3\x28 and \xed\xa0\x80 surrogate\n\xf0\x9f\x98\x80 emoji\nno line end at all",
    b"\r\r\r\n\n\n@\n@step\t2\t3\tid\tTabbed name\n@progress\t5\t10\n",
    # lines past the 64 KiB bound, one with a character cut by it, one of carriage returns
    b"@error " + b"e" * 65527 + "\u20ac".encode() + b" tail\nnext line\n",
    b"progress " + b"\r" * 70000 + b"\n@progress 1 2\n",
]


def release_answer():
    uploader = {"login": "jvarden", "id": 1234567, "node_id": "MDQ6VXNlcjEyMzQ1Njc=",
                "avatar_url": "https://avatars.example/u/1234567?v=4", "type": "User", "site_admin": False}
    base = "https://github.com/jvarden/DuskCellforge/releases/download/v0.0.8/"

    def asset(i, name, size, digest):
        return {"url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/assets/%d" % i,
                "id": i, "node_id": "RA_kwDO%d" % i, "name": name, "label": "", "uploader": uploader,
                "content_type": "application/zip", "state": "uploaded", "size": size,
                "digest": digest, "download_count": 42, "created_at": "2025-03-09T14:15:02Z",
                "updated_at": "2025-03-09T14:15:09Z", "browser_download_url": base + name}

    return {
        "url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/201",
        "html_url": "https://github.com/jvarden/DuskCellforge/releases/tag/v0.0.8",
        "id": 201, "author": uploader, "node_id": "RE_kwDO201", "tag_name": "v0.0.8",
        "target_commitish": "main", "name": "DuskCellforge 0.0.8", "draft": False, "prerelease": False,
        "created_at": "2025-03-09T14:10:00Z", "published_at": "2025-03-09T14:15:30Z",
        "assets": [
            asset(11, "DuskCellforge-0.0.8-linux-x64.tar.gz", 31457280, "sha256:" + "1" * 64),
            asset(12, "DuskCellforge-0.0.8-windows-x64.zip", 33554432, "sha256:" + "ab" * 32),
            asset(13, "checksums.txt", 200, None),
        ],
        "tarball_url": "https://api.github.com/repos/jvarden/DuskCellforge/tarball/v0.0.8",
        "zipball_url": "https://api.github.com/repos/jvarden/DuskCellforge/zipball/v0.0.8",
        "body": "## What's new\r\n- Faster textures \u2014 \"quoted\" and a \\ backslash\r\n- \u00e9t\u00e9 \U0001F600",
    }


def release_answers():
    full = release_answer()
    yield json.dumps(full, indent=2).encode()
    yield json.dumps(full, separators=(",", ":"), ensure_ascii=False).encode()
    nodigest = release_answer()
    for a in nodigest["assets"]:
        del a["digest"]
    yield json.dumps(nodigest).encode()
    yield b'{"tag_name":"v0.0.9","assets":[{"name":"x","browser_download_url":"https://h/a-windows-x64.zip",' \
          b'"digest":null,"uploader":{"digest":"sha256:00"}}],"body":"a\\"b\\\\c\\u00e9\\n"}'
    yield b'{"message":"Not Found","documentation_url":"https://docs.github.com/rest"}'
    yield b'{"tag_name": 5, "browser_download_url": "-windows-x64.zip", "body": "\\'
    yield b''


# release notes as publishers write them, and as they go wrong
RELEASE_NOTES = [
    "## What's new in v0.0.8\r\n\r\n- The launcher says \"hello\" \u2014 politely.\r\n- Saves are backed up.\r\n",
    "# Title #\nSome **bold**, *em*, _em_, __b__, ~~gone~~ and `code *x*`.\n\n\n\nA [link](https://x.y/z), "
    "![img](a.png), <https://a.b> and [ref][1].\n[1]: https://x\n",
    "> quoted\n> > twice\n---\n* one\n  * two\n    + three\n1. first\n```cpp\nint *a = b*c;\n```\nafter\n"
    "<!-- hidden -->shown<!-- never closed\nrest",
    "snake_case_name, 2*3, **unclosed, [unclosed](x, `tick, ``a`b``, ~~~\nfence never closed",
    "a &amp; b &lt;c&gt; \\*not em\\* \x01\x1b[31m\x7f \u202eevil\u202c \ufeff ok",
    "Setext\n=====\nOther\n-----\n***\n\t- tab bullet\n" + "word " * 900 + "\U0001F600" * 10,
    "[" * 3000 + "](" + "x" * 3000 + ")" + "**a" * 2000 + "_" * 3000 + "`" * 3000,
]
RELEASE_NOTES = [n.encode("utf-8", "surrogatepass") for n in RELEASE_NOTES] + [b"\xff\xfe broken \xed\xa0\x80 utf-8", b""]

VERSIONS = [b"0.0.7", b"0.0.7\r\n", b"0.0.10 \r\n\r\n", b"1.2.3", b"v0.1.0", b"V2", b"  0. 0.7",
            b"-1.-2.-3", b"99999999999.99999999999.99999999999", b"0.100.100", b"1..2", b"\r\n \r",
            b"0.0.7\x00junk", b"\xff\xfe0\x00.\x00"]


def zip_bytes(build):
    buf = io.BytesIO()
    build(buf)
    return buf.getvalue()


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in, so it writes data descriptors."""

    def __init__(self):
        self.out = io.BytesIO()

    def writable(self):
        return True

    def write(self, b):
        return self.out.write(b)


def release_zip(buf):
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("DuskCellforge-0.0.8/", b"")
        z.writestr(zipfile.ZipInfo("DuskCellforge-0.0.8/version.txt"), b"0.0.8\n")
        z.writestr("DuskCellforge-0.0.8/tools/install.py", b"print('installing')\n" * 40,
                   compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("DuskCellforge-0.0.8/docs/caf\u00e9 notes.txt", "été\n".encode(), compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("DuskCellforge-0.0.8/empty.bin", b"")


def streamed_zip():
    raw = Unseekable()
    with zipfile.ZipFile(raw, "w", compression=zipfile.ZIP_DEFLATED) as z:
        with z.open("DuskCellforge-0.0.8/DuskLauncher.exe", "w") as f:
            f.write(b"MZ" + bytes(range(256)) * 8)
        with z.open(zipfile.ZipInfo("DuskCellforge-0.0.8/stored.txt"), "w") as f:
            f.write(b"stored after a descriptor")
    return raw.out.getvalue()


def zip64_zip(buf):
    with zipfile.ZipFile(buf, "w") as z:
        with z.open("DuskCellforge-0.0.8/big.dat", "w", force_zip64=True) as f:
            f.write(b"zip64 sized entry")
        z.writestr("DuskCellforge-0.0.8/small.txt", b"small", compress_type=zipfile.ZIP_DEFLATED)


def hostile_zip(buf, comment=b""):
    with zipfile.ZipFile(buf, "w") as z:
        for name in ["../escape.txt", "C:/abs.txt", "/root.txt", "a\\..\\..\\b.txt", "ok/CON.txt", "ok/file.txt:ads",
                     "trailing./x", "space /x", "wild*card", "ctrl\x01name", "ok/nested/deep.txt"]:
            z.writestr(name, b"x")
        z.comment = comment


def zips():
    yield zip_bytes(release_zip)
    yield streamed_zip()
    yield zip_bytes(zip64_zip)
    yield zip_bytes(hostile_zip)
    # a comment holding what looks like an end record, which the search must step over
    yield zip_bytes(lambda b: hostile_zip(b, b"PK\x05\x06 looks like an end record" * 3))
    yield zip_bytes(lambda b: zipfile.ZipFile(b, "w").close())  # empty archive


# records beside a part, as the launcher writes them and as a crash or a hand may leave them,
# and Content-Range values of range answers
DOWNLOAD_RECORDS = [
    b"DuskLauncher download 1\nurl=https://localhost/dl/DuskCellforge-v0.0.8-windows-x64.zip\n"
    b"size=8388608\nvalidator=\"18f2a-800000\"\nbytes=3145728\n",
    b"DuskLauncher download 1\r\nurl=https://x/y-windows-x64.zip\r\nsize=10\r\n"
    b"validator=Thu, 31 Dec 2026 10:00:00 GMT\r\nbytes=10\r\n",
    b"DuskLauncher download 1\nurl=\nsize=0\nvalidator=\nbytes=0\n",
    b"DuskLauncher download 1\nurl=u\nsize=10\nvalidator=v\nbytes=11\n",
    b"DuskLauncher download 1\nurl=u\nsize=18446744073709551615\nvalidator=v\nbytes=1",
    b"bytes 100-199/200",
    b"bytes */200",
    b"bytes 0-18446744073709551614/18446744073709551615",
    b" bytes  5-9/10 ",
]


# journals of changes of the release folder, as the executor writes them at each stage and as a
# crash or a hand may leave them
JOURNAL_STEPS = (
    "move=cache\\update\\previous\tprevious-release\n"
    "folder=previous-release\\python\n"
    "move=python\\lib\\a.py\tprevious-release\\python\\lib\\a.py\n"
    "move=cache\\update\\x\\DuskCellforge-0.0.8\\python\\lib\\a.py\tpython\\lib\\a.py\n"
    "move=cache\\update\\x\\DuskCellforge-0.0.8\\DuskLauncher.exe\tDuskLauncher.exe.new\n"
)
JOURNAL_TAIL = ("remove=cache\\update\\x\nprogram=DuskLauncher.exe.new\tDuskLauncher.exe\t2217446\t966f99db\n"
                "keep=previous-release\\update.journal\nend=5\n")


def journal(state, done, reach, steps=JOURNAL_STEPS, tail=JOURNAL_TAIL, label="update to v0.0.8"):
    return ("DuskLauncher journal 1\nlabel=%s\nstate=%s\ndone=%d\nreach=%d\n" % (label, state, done, reach)
            + steps + tail).encode("utf-8")


JOURNALS = [
    journal("forward", 0, 1), journal("forward", 1, 3), journal("back", 3, 5), journal("done", 5, 5),
    journal("done", 5, 5, label="caf\u00e9 \U0001F600").replace(b"\n", b"\r\n"),
    journal("forward", 0, 2, steps="move=gamedata\tsave-backups\\2026_changed_during_update\n"
                                   "move=cache\\update\\saves\tgamedata\n", tail="remove=cache\\update\\saves\nend=2\n",
            label="saves put back"),
    journal("forward", 0, 6), journal("sideways", 0, 1), journal("forward", 0, 1)[:-7],
    journal("forward", 0, 1).replace(b"previous-release\\python\n", b"..\\..\\Windows\n"),
    journal("forward", 0, 1).replace(b"cache\\update\\previous\t", b"C:\\x\t"),
]


# signature assets: real ones openssl makes with a throwaway key, and the forms the reader
# must refuse; and a key as the build setting takes it
def signatures():
    out = []
    with tempfile.TemporaryDirectory() as d:
        key = Path(d) / "key.pem"
        try:
            subprocess.run(["openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", str(key)],
                           check=True, capture_output=True)
            for text in (b"", b"a release package", b"x" * 4096):
                out.append(subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key)], input=text,
                                          capture_output=True, check=True).stdout)
            pub = subprocess.run(["openssl", "ec", "-in", str(key), "-pubout", "-outform", "DER"],
                                 capture_output=True, check=True).stdout
            out.append(pub[-64:].hex().encode())
        except (OSError, subprocess.CalledProcessError):
            pass  # without openssl the handmade ones below still seed it
    r = b"\x02\x20" + b"\x11" * 32
    high = b"\x02\x21\x00" + b"\x90" * 32
    out += [b"\x30\x44" + r + r, b"\x30\x45" + high + r, b"\x30\x25" + r + b"\x02\x01\x05",
            b"\x30\x81\x44" + r + r, b"\x30\x06\x02\x01\x00\x02\x01\x01", b"\x30\x44" + r + r + b"\n",
            b"\x11" * 64, b"0" * 128, b"0" * 127 + b"g"]
    return out


def main():
    out = Path(sys.argv[1])
    seeds = {
        "config_value": [bytes([i]) + utf16(v) for i, v in CONFIG_VALUES],
        "ini_edit": CONFIG_FILE_SEEDS,
        "download_resume": DOWNLOAD_RECORDS,
        "journal": JOURNALS,
        "install_state": INSTALL_STATES,
        "installer_output": TRANSCRIPTS,
        "release_answer": list(release_answers()),
        "release_notes": RELEASE_NOTES,
        "signature_file": signatures(),
        "version_text": VERSIONS,
        "zip_archive": list(zips()),
    }
    for target, samples in seeds.items():
        d = out / target
        d.mkdir(parents=True, exist_ok=True)
        for i, data in enumerate(samples):
            (d / ("seed-%02d" % i)).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
