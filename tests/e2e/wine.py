"""Windows programs under Wine, seen from Linux, as the end-to-end tests and the measurement
scripts both need them: the environment they run in, a Linux path as Windows sees it, the
Linux processes of a release's programs, the end of a prefix's programs, and a digest that
tells whether a folder changed. Importing it starts nothing."""
import hashlib
import os
import signal
import subprocess
import time
from pathlib import Path


def environment(prefix):
    """This process's environment with the Wine prefix set, Wine's own messages off and no
    offer to install Mono or Gecko, unless the environment already says otherwise."""
    env = dict(os.environ, WINEPREFIX=str(prefix))
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    return env


def win_path(path):
    """A Linux path as Wine sees it (drive Z: is the Linux root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def command_lines():
    """{Linux process id: command line with its arguments joined by spaces} of every process."""
    found = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            found[int(d)] = Path("/proc", d, "cmdline").read_bytes().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue  # it ended meanwhile
    return found


def prefix_processes(prefix):
    """{Linux process id: command line} of Wine's processes (its server and the Windows
    programs) that run in the Wine prefix."""
    mark = b"\0WINEPREFIX=" + str(prefix).encode() + b"\0"
    found = {}
    for pid, cmd in command_lines().items():
        try:
            if not os.path.basename(os.readlink("/proc/%d/exe" % pid)).startswith("wine"):
                continue
            if mark in b"\0" + Path("/proc", str(pid), "environ").read_bytes():
                found[pid] = cmd
        except OSError:
            continue  # it ended meanwhile, or is not ours to read
    return found


def end_prefix(prefix):
    """Ends every program of the prefix, its server included, and waits until they are gone;
    gives what still runs after ten seconds of SIGKILL (nothing, as a rule). wineserver -k
    ends the server and its programs, but a program starting just then has not met that
    server yet: it starts a server of its own and lives on, so whatever is left is killed too."""
    env = environment(prefix)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stderr=subprocess.DEVNULL)
    for _ in range(100):
        left = prefix_processes(prefix)
        if not left:
            return left
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)
    return prefix_processes(prefix)

def pids_running(folder, name):
    """Linux process ids of the Windows processes running folder's program name (a file or a
    folder of programs: "DuskLauncher.exe", "python")."""
    # started from Linux the command line holds the Linux path, started by a Windows program a
    # Windows one; the folder's own name tells the release apart either way
    names = ["%s%s%s" % (Path(folder).name, sep, name) for sep in ("/", "\\")]
    return [pid for pid, cmd in command_lines().items()
            if any(n in cmd for n in names) and "wineserver" not in cmd]


def tree_digest(folder):
    """SHA-256 over the relative names and contents of everything below folder; None when it is missing."""
    folder = Path(folder)
    if not folder.exists():
        return None
    h = hashlib.sha256()
    for p in sorted(folder.rglob("*")):
        h.update(str(p.relative_to(folder)).encode())
        if p.is_file():
            h.update(p.read_bytes())
    return h.hexdigest()
