"""The end-to-end tests' side of the loopback release service (tools/release_server.py, started
for the tests that say "ctest: release server"): what its next latest-release answer looks
like, the packages it serves, and the requests it has seen. A test's own stand-in
(tests/world.py) keeps its state in DUSK_RELEASE_STATE and listens on DUSK_RELEASE_ADDRESS;
without them it is the unit tests' one, on 127.0.0.1 with its state in build/release-server."""
import json
import os
import subprocess
import time
import zipfile
from pathlib import Path

from harness import BUILD, LAUNCHER_EXE, ReleaseCase, make_release
from wine import tree_digest  # noqa: F401 (the tests compare save folders with it)

STATE = Path(os.environ.get("DUSK_RELEASE_STATE", BUILD / "release-server"))
# where localhost leads, the other name the service's redirects use
ADDRESS = os.environ.get("DUSK_RELEASE_ADDRESS", "127.0.0.1")
FILES = STATE / "files"
KEYS = BUILD / "update-keys"
# the build carries key1 and key2 of KEYS (configured with DUSK_TEST_KEYS, as scripts/test.sh does)
CARRIES_KEYS = os.environ.get("DUSK_TEST_KEYS", "").upper() in ("ON", "1", "TRUE", "YES")


def sign(path, key="key1"):
    """Writes path + ".sig", the package's signature with a test key, as the makers' script does."""
    subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(KEYS / (key + ".pem")), "-out", str(path) + ".sig",
                    str(path)], check=True)


def set_answer(**control):
    """The next latest-release answers: tag, status, headers, windows, route, digest, signature,
    delay, raw, package, silent, body; and the bad networks downloads go through: cut_after,
    cut_times, stall_after, stall_seconds, stall_times, ignore_range, wrong_range, etag_change,
    validator. Each call starts the count of download answers the bad networks go by afresh."""
    STATE.mkdir(parents=True, exist_ok=True)
    control.setdefault("epoch", time.time_ns())
    (STATE / "control.json").write_text(json.dumps(control))



class UpdateCase(ReleaseCase):
    """A test on an installed release of 0.0.7 that the service may offer an update to; after
    it the service's answer is the default again."""

    def setUp(self):
        self.release = make_release("0.0.7", installed=True)
        self.launcher = None

    def tearDown(self):
        super().tearDown()
        set_answer()

def sent():
    """One dict per download answer the service gave, oldest first: path, status, bytes."""
    try:
        lines = (STATE / "sent.log").read_text().splitlines()
    except OSError:
        return []
    return [json.loads(line) for line in lines if line.strip()]


def requests():
    """Every request the service has logged, oldest first, as dicts."""
    try:
        lines = (STATE / "requests.log").read_text().splitlines()
    except OSError:
        return []
    return [json.loads(line) for line in lines if line.strip()]


def package_name(tag):
    return "DuskCellforge-%s-windows-x64.zip" % tag


def make_package(version, extra=None, launcher_marker=b"", padding=0):
    """A release package: DuskCellforge-<version>/ with the launcher, tools/install.py and
    version.txt, plus extra {relative name: bytes}. launcher_marker is appended to the
    launcher executable (a PE file ignores bytes past its end), so the new one can be told
    from the old. padding adds that many incompressible bytes, for a download that lasts.
    Returns the package's path in the service's files folder."""
    FILES.mkdir(parents=True, exist_ok=True)
    path = FILES / package_name("v" + version)
    top = "DuskCellforge-%s/" % version
    entries = {
        "DuskLauncher.exe": LAUNCHER_EXE.read_bytes() + launcher_marker,
        "tools/install.py": b"# the installer of release %s\n" % version.encode(),
        "version.txt": version.encode() + b"\n",
    }
    if padding:
        entries["tools/padding.bin"] = os.urandom(padding)
    entries.update(extra or {})
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries.items():
            z.writestr(top + name, data)
    return path

