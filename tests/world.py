#!/usr/bin/env python3
"""A world of a test's own, so that CTest runs the tests side by side: a copy of the template
Wine prefix (its Windows programs and libraries hard-linked, not copied), an X server of its own
that never resets, and a loopback address 127.0.0.N of its own. With --names the name the
launcher asks for, localhost, leads to that address for the test alone: the test runs in a mount
namespace of its own whose /etc/hosts says so (Wine resolves names through that file). With
--server the release stand-in listens there, its state in the world's folder.

  world.py run --name NAME [--names] [--server] -- COMMAND...   runs COMMAND in a world
  world.py prefix TEMPLATE TARGET                               makes TARGET a fresh copy of TEMPLATE
  world.py classes FILE                                         the test classes of an end-to-end file
  world.py can-name                                             exit 0 when --names can work here

The command gets WINEPREFIX, DISPLAY and DUSK_ARTIFACTS (build/artifacts/NAME), and with
--server DUSK_RELEASE_STATE and DUSK_RELEASE_ADDRESS (tests/e2e/release_service.py reads
them). Everything the world started ends with it, and its prefix is removed; the artifacts stay.
The build folder is DUSK_BUILD, as CTest sets it.
"""
import argparse
import ast
import ctypes
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE / "e2e"))
from wine import end_prefix  # noqa: E402

# 127.0.0.1 is the unit tests' stand-in's, 127.0.0.2 to .9 are left for tests of addresses where
# nothing listens; the certificate of the test CA names these (tools/make_test_ca.sh)
ADDRESSES = range(10, 100)
# what is hard-linked into a copy of the prefix: files Wine only ever reads, which are almost
# all of its size; everything else (the registry, profiles, the users' folders) is copied
LINKED = {".dll", ".exe", ".nls", ".msstyles", ".drv", ".ocx", ".sys", ".acm", ".cpl", ".tlb", ".ds", ".com", ".ax"}
SCREEN = "1920x1080x24"


def netns():
    return os.stat("/proc/self/ns/net").st_ino


def take_address():
    """127.0.0.N free in this network namespace, and the lock that keeps it ours while this runs."""
    while True:
        for n in ADDRESSES:
            f = open("/tmp/dusk-world-%d-%d.lock" % (netns(), n), "w")
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return "127.0.0.%d" % n, f
            except OSError:
                f.close()
        time.sleep(0.5)


def copy_prefix(template, target):
    end_prefix(target)
    shutil.rmtree(target, ignore_errors=True)
    for root, dirs, files in os.walk(template):
        src_dir = Path(root)
        dst_dir = target / src_dir.relative_to(template)
        dst_dir.mkdir(parents=True, exist_ok=True)
        for name in dirs + files:
            src, dst = src_dir / name, dst_dir / name
            if src.is_symlink():
                os.symlink(os.readlink(src), dst)
            elif name in files:
                if src.suffix.lower() in LINKED:
                    os.link(src, dst)
                else:
                    shutil.copy2(src, dst)
        dirs[:] = [d for d in dirs if not (src_dir / d).is_symlink()]


def die_with_parent():
    # a runner killed at CTest's time-out takes its X server and stand-in with it
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def start_xvfb():
    """An X server that does not reset when its last client leaves: Wine's desktop process,
    connecting during a reset, is cut off and fails every window of its session (error 1400)."""
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=die_with_parent)
    os.close(w)
    with os.fdopen(r) as f:
        display = f.readline().strip()
    if not display:
        sys.exit("Xvfb did not start")
    return proc, ":" + display


def start_server(build, address, state):
    shutil.rmtree(state, ignore_errors=True)
    state.mkdir(parents=True)
    out = open(state / "server.out", "w")
    proc = subprocess.Popen([sys.executable, str(HERE.parent / "tools" / "release_server.py"), "serve",
                             "--state", str(state), "--certs", str(build / "test-ca"), "--keys", str(build / "update-keys"),
                             "--address", address],
                            stdin=subprocess.DEVNULL, stdout=out, stderr=out, preexec_fn=die_with_parent)
    end = time.monotonic() + 120
    while not (state / "server.pid").exists():
        if proc.poll() is not None or time.monotonic() > end:
            proc.kill()
            sys.exit("the release stand-in did not start on %s; see %s" % (address, out.name))
        time.sleep(0.05)
    return proc


def hosts_for(address):
    """The system's /etc/hosts with localhost leading to address alone."""
    lines = []
    for line in Path("/etc/hosts").read_text().splitlines():
        words = line.split("#")[0].split()
        names = [w for w in words[1:] if w != "localhost"]
        if len(words) > 1 and len(names) < len(words) - 1:
            if not names:
                continue
            line = " ".join([words[0]] + names)
        lines.append(line)
    return "%s localhost\n%s\n" % (address, "\n".join(lines))


def clear_leftovers(worlds, name):
    """Removes the folders of earlier worlds of this name whose runner has gone (killed at a
    time-out), ending what still runs in their prefixes."""
    for old in worlds.glob(glob_escape(name) + ".*"):
        pid = old.suffix[1:]
        if pid.isdigit() and not Path("/proc", pid).exists():
            end_prefix(old / "prefix")
            shutil.rmtree(old, ignore_errors=True)


def glob_escape(text):
    return "".join("[%s]" % c if c in "*?[" else c for c in text)


def run(args):
    build = Path(os.environ.get("DUSK_BUILD", HERE.parent / "build"))
    # the runner's own process id in the name: two runs of one build folder (in two network
    # namespaces) may run the same test at once
    clear_leftovers(build / "worlds", args.name)
    home = build / "worlds" / ("%s.%d" % (args.name, os.getpid()))
    prefix = home / "prefix"
    address, lock = take_address()
    copy_prefix(build / "wineprefix-template", prefix)
    xvfb, display = start_xvfb()
    artifacts = build / "artifacts" / args.name
    artifacts.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, WINEPREFIX=str(prefix), DISPLAY=display, DUSK_ARTIFACTS=str(artifacts))
    server = None
    command = args.command
    if args.server:
        server = start_server(build, address, home / "release-server")
        env.update(DUSK_RELEASE_STATE=str(home / "release-server"), DUSK_RELEASE_ADDRESS=address)
    if args.names:
        (home / "hosts").write_text(hosts_for(address))
        command = ["unshare", "--mount", "sh", "-c", 'mount --bind "$0" /etc/hosts && exec "$@"',
                   str(home / "hosts")] + command
    # a group of its own: what the test leaves running (a reader of a screenshot, a program
    # it started) ends with it
    child = subprocess.Popen(command, env=env, start_new_session=True)
    signal.signal(signal.SIGTERM, lambda *_: os.killpg(child.pid, signal.SIGTERM))
    code = child.wait()
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    end_prefix(prefix)
    for proc in (server, xvfb):
        if proc:
            proc.kill()
            proc.wait()
    shutil.rmtree(home, ignore_errors=True)
    lock.close()
    return code


def test_classes(path):
    """The classes of a test file that hold tests, their own or from a class of the same file
    they derive from; a file without classes is one test of its own."""
    tree = ast.parse(Path(path).read_text())
    classes = {c.name: c for c in tree.body if isinstance(c, ast.ClassDef)}

    def has_tests(c):
        own = any(isinstance(m, ast.FunctionDef) and m.name.startswith("test") for m in c.body)
        return own or any(isinstance(b, ast.Name) and b.id in classes and has_tests(classes[b.id]) for b in c.bases)

    return [name for name, c in classes.items() if c.bases and has_tests(c)]


def can_name():
    """Whether a mount namespace with an /etc/hosts of its own can be made here (root)."""
    r = subprocess.run(["unshare", "--mount", "sh", "-c", "mount --bind /etc/hosts /etc/hosts"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode == 0


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = p.add_subparsers(dest="what", required=True)
    r = sub.add_parser("run")
    r.add_argument("--name", required=True)
    r.add_argument("--names", action="store_true", help="localhost leads to the world's address")
    r.add_argument("--server", action="store_true", help="the release stand-in on the world's address")
    r.add_argument("command", nargs=argparse.REMAINDER)
    c = sub.add_parser("prefix")
    c.add_argument("template", type=Path)
    c.add_argument("target", type=Path)
    f = sub.add_parser("classes")
    f.add_argument("file")
    sub.add_parser("can-name")
    args = p.parse_args()
    if args.what == "run":
        if args.command[:1] == ["--"]:
            args.command = args.command[1:]
        sys.exit(run(args))
    if args.what == "prefix":
        copy_prefix(args.template, args.target)
    elif args.what == "classes":
        print(";".join(test_classes(args.file)))
    else:
        sys.exit(0 if can_name() else 1)


if __name__ == "__main__":
    main()
