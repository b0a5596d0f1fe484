"""Removing the update folder never follows a link out of it: a unix symbolic link to a
folder, which Wine shows as a reparse point, does not lead the removal into its target.
(Wine shows a unix link to a file as a plain file, so that case is not a link to Windows.)"""
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import ENV, TOOLS, win_path


class RemovingAFolder(unittest.TestCase):
    def setUp(self):
        self.top = Path(tempfile.mkdtemp(prefix="dusk-links-"))
        self.addCleanup(shutil.rmtree, self.top, True)

    def test_links_inside_are_not_followed(self):
        outside = self.top / "outside"
        (outside / "deep").mkdir(parents=True)
        (outside / "precious.txt").write_text("keep me")
        (outside / "deep" / "save.dat").write_text("keep me too")
        doomed = self.top / "update"
        (doomed / "x" / "DuskCellforge-1").mkdir(parents=True)
        (doomed / "x" / "DuskCellforge-1" / "version.txt").write_text("1")
        (doomed / "release.zip").write_bytes(b"PK")
        os.symlink(outside, doomed / "x" / "folder-link")

        subprocess.run(["wine", str(TOOLS / "apply_run.exe"), "remove", win_path(doomed)],
                       env=ENV, check=True, timeout=120)

        self.assertEqual((outside / "precious.txt").read_text(), "keep me")
        self.assertEqual((outside / "deep" / "save.dat").read_text(), "keep me too")
        self.assertFalse((doomed / "release.zip").exists())
        self.assertFalse((doomed / "x" / "DuskCellforge-1").exists())


if __name__ == "__main__":
    unittest.main()
