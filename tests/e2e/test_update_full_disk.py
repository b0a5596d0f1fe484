"""Updates on a drive too small for them, one stage at a time: the download, the unpacking,
the backup of the saves and the renames that put the release in place. Each case mounts a
tmpfs of its own (root only; Wine sees it under Z:), runs the update's steps through
build/tools/apply_run.exe, and checks the message with the drive's real figures, a release
folder and saves unchanged, and the drive left with the room it had (less a downloaded
package kept for the retry). The backup and the renames pass the checks made before them,
then meet a drive another program has just filled. Where mounting is refused the cases are
skipped, with the reason.
ctest: release server
"""
import math
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile
from pathlib import Path

import release_service as service
from harness import ENV, TOOLS, win_path

MIB = 1 << 20
SPARE = 64 * MIB  # kSpareBytes: what the update leaves free beyond its files
NO_ROOM = re.compile(r"There is not enough free space on drive (\S+) for this update\. It needs (\d+) MB and (\d+) MB "
                     r"is free\. Make room and try again\.")


class SmallDrive:
    """A tmpfs of size bytes, mounted on a fresh folder; skips the test where that is refused."""

    def __init__(self, test, size):
        self.path = Path(tempfile.mkdtemp(prefix="dusk-small-drive-"))
        try:
            r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", str(self.path)],
                               capture_output=True, text=True, timeout=30)
        except (OSError, subprocess.TimeoutExpired) as e:
            r = None
            reason = str(e)
        if r is None or r.returncode != 0:
            self.path.rmdir()
            test.skipTest("mounting a small file system was refused here: %s"
                          % (reason if r is None else (r.stderr.strip() or "exit code %d" % r.returncode)))
        test.addCleanup(self.close)

    def free(self):
        s = os.statvfs(self.path)
        return s.f_bavail * s.f_frsize

    def close(self):
        subprocess.run(["umount", str(self.path)], timeout=30)
        if os.path.ismount(self.path):
            subprocess.run(["umount", "-l", str(self.path)], timeout=30)
        self.path.rmdir()


def game_folder(root, exe):
    """A 0.0.7 game folder whose launcher is the driver, with 2 MB of saves."""
    (root / "tools").mkdir(parents=True)
    (root / "DuskLauncher.exe").write_bytes(exe)
    (root / "version.txt").write_text("0.0.7")
    (root / "tools" / "install.py").write_text("old installer")
    for i in range(8):
        d = root / "gamedata" / ("slot%d" % (i % 2))
        d.mkdir(parents=True, exist_ok=True)
        (d / ("save%d.dat" % i)).write_bytes(os.urandom(256 * 1024))


def release_digest(root):
    """The release's own files and the saves; not the update's working files or the log."""
    files = sorted(p for p in root.rglob("*") if p.is_file() and not p.relative_to(root).parts[0] in (
        "cache", "save-backups", "launcher.log"))
    return [(str(p.relative_to(root)), p.read_bytes()) for p in files]


def on_disk(folder):
    """The bytes a folder's files take, each rounded up to whole 4 KiB pages."""
    return sum((p.stat().st_size + 4095) // 4096 * 4096 for p in Path(folder).rglob("*") if p.is_file())


class FullDrive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="dusk-full-drive-"))
        cls.template = cls.work / "game"
        game_folder(cls.template, (TOOLS / "apply_run.exe").read_bytes())
        cls.folder = on_disk(cls.template)
        cls.saves = on_disk(cls.template / "gamedata")
        # 24 MB unpacked, incompressible, so that what it takes on the drive is what it says
        cls.package = service.make_package("0.0.8", launcher_marker=b"\0new", extra={
            "assets/a%02d.pak" % i: os.urandom(MIB) for i in range(24)})
        cls.size = cls.package.stat().st_size
        if service.CARRIES_KEYS:
            service.sign(cls.package)  # the driver takes PACKAGE.sig as the release's signature
        with zipfile.ZipFile(cls.package) as z:
            cls.unpacked = sum((i.file_size + 4095) // 4096 * 4096 for i in z.infolist())
        # what the check before unpacking asks for
        cls.needed = cls.unpacked + cls.saves + (TOOLS / "apply_run.exe").stat().st_size + SPARE

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def drive(self, size):
        """A small drive with the 0.0.7 game folder on it, and what it holds and has free."""
        drive = SmallDrive(self, size)
        root = drive.path / "game"
        shutil.copytree(self.template, root)
        return drive, root, release_digest(root), drive.free()

    def run_driver(self, *args):
        r = subprocess.run(["wine", str(TOOLS / "apply_run.exe"), *map(str, args)], env=ENV, capture_output=True,
                           text=True, timeout=120)
        return r.returncode, r.stdout.replace("\r", "").strip().splitlines()[-1] if r.stdout.strip() else ""

    def check(self, drive, root, before, free_before, message, kept=0):
        m = NO_ROOM.fullmatch(message)
        self.assertIsNotNone(m, message)
        needed, free = int(m.group(2)), int(m.group(3))
        self.assertGreater(needed, free)
        print("\n  %s: \"%s\"; drive %d bytes free before, %d after" % (self.id().split(".")[-1], message, free_before,
                                                                     drive.free()), flush=True)
        self.assertEqual(release_digest(root), before, "the release and the saves are as they were")
        self.assertFalse((root / "cache" / "update" / "x").exists())
        self.assertFalse((root / "cache" / "changes.journal").exists())
        self.assertFalse((root / "previous-release").exists())
        self.assertFalse((root / "DuskLauncher.exe.new").exists())
        backups = list((root / "save-backups").iterdir()) if (root / "save-backups").exists() else []
        self.assertEqual([b.name for b in backups if b.name.endswith("_incomplete")], [])
        # the drive has its room back, less what is kept: the package for the retry, a whole backup
        kept += sum(on_disk(b) for b in backups)
        self.assertGreaterEqual(drive.free() + kept + 256 * 1024, free_before)
        return needed, free

    def test_a_download_that_does_not_fit_is_not_begun(self):
        drive, root, before, free_before = self.drive(self.folder + SPARE + self.size // 2)
        service.set_answer(tag="v0.0.8")
        try:
            code, message = self.run_driver("update", win_path(root), "https://localhost/dl/" + self.package.name,
                                            "v0.0.8")
        finally:
            service.set_answer()
        self.assertEqual(code, 1, message)
        needed, free = self.check(drive, root, before, free_before, message)
        self.assertEqual(needed, math.ceil((self.size + SPARE) / MIB))
        self.assertLessEqual(abs(free - free_before // MIB), 1)
        self.assertFalse((root / "cache" / "update" / "release.zip").exists())

    def test_too_little_room_to_unpack_changes_nothing_and_keeps_the_package(self):
        drive, root, before, free_before = self.drive(self.folder + self.size + SPARE + self.unpacked // 2)
        code, message = self.run_driver("apply", win_path(root), win_path(self.package), "v0.0.8")
        self.assertEqual(code, 1, message)
        needed, free = self.check(drive, root, before, free_before, message, kept=self.size)
        self.assertEqual(needed, math.ceil(self.needed / MIB))
        self.assertLessEqual(abs(free - (free_before - self.size) // MIB), 1)
        self.assertTrue((root / "cache" / "update" / "release.zip").exists())

    def filled_at(self, text):
        """The checks pass; once a step's path holds text, another program fills the drive."""
        drive, root, before, free_before = self.drive(self.folder + self.size + self.needed + 8 * MIB)
        filler = drive.path / "filler.bin"
        code, message = self.run_driver("apply", win_path(root), win_path(self.package), "v0.0.8", "--fill-after",
                                        text, win_path(filler))
        self.assertEqual(code, 1, message)
        self.assertTrue(filler.exists())
        filler.unlink()
        self.check(drive, root, before, free_before, message, kept=self.size)
        return root

    def test_a_drive_filled_during_the_backup_leaves_no_backup_behind(self):
        root = self.filled_at("\\save-backups\\")
        self.assertEqual(list((root / "save-backups").iterdir()), [])

    def test_a_drive_filled_during_the_renames_undoes_them(self):
        self.filled_at("changes.journal")


if __name__ == "__main__":
    unittest.main()
