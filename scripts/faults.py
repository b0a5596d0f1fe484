#!/usr/bin/env python3
"""Faults of the outside world, tried on the launcher's own code under Wine, with a table of
what happened. Not part of CI; needs root (port 443, tmpfs mounts) and a built build/.

  certificate   HTTPS servers on loopback addresses with a self-signed certificate and with a
                trusted certificate for another name; the launcher's http_get must refuse both
  unreachable   nothing listening, and a server that takes the connection and never answers
  full-disk     the package download into a full disk, and applying a release on game
                folders whose disk fills up at different points: no save may be lost, the
                launcher must be the whole old or the whole new one, the message must say so

  python3 scripts/faults.py [--own-network] [certificate] [unreachable] [full-disk]   (default: all)

--own-network runs it in a network namespace of its own, clear of other runs' port 443.

The launcher's code runs through build/tools/http_fetch.exe (http_get as the update calls it)
and build/tools/apply_run.exe (the update's steps after the download).
"""
import hashlib
import random
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from pathlib import Path

from measure import in_own_network

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "e2e"))
from wine import environment, tree_digest, win_path  # noqa: E402

BUILD = TOP / "build"
TOOLS = BUILD / "tools"
ENV = environment(BUILD / "wineprefix")
ROWS = []


def row(surface, tried, cases, outcome, ok):
    ROWS.append((surface, tried, cases, outcome, "yes" if ok else "NO"))
    print("%-12s %-60s %s" % (surface, tried, outcome), flush=True)


def fetch(host, path, out, limit=600):
    """http_get through the benchmark driver: (error text, bytes written, seconds); the error
    is None when it had not returned after limit seconds (the driver is then ended)."""
    t0 = time.monotonic()
    p = subprocess.Popen(["wine", str(TOOLS / "http_fetch.exe"), host, path, win_path(out)], env=ENV,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        stdout, _ = p.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return None, 0, time.monotonic() - t0
    took = time.monotonic() - t0
    r = subprocess.CompletedProcess(p.args, p.returncode, stdout, "")
    fields = dict(kv.split("=", 1) for kv in r.stdout.replace("\r", "").strip().split(" ", 4) if "=" in kv)
    size = out.stat().st_size if out.exists() else 0
    error = fields.get("error", r.stdout.strip()).strip()
    return ("" if error == "none" else error), size, took  # the driver prints "none" for no error


# ---- servers on loopback ----

class TlsServer:
    """Answers every request with body, or takes the connection and says nothing (stall)."""

    def __init__(self, address, cert, key, body=b"hello", stall=False):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((address, 443))
        self.sock.listen(8)
        self.ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.ctx.load_cert_chain(cert, key)
        self.body, self.stall, self.accepted = body, stall, 0
        self.open = []
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.accepted += 1
            self.open.append(conn)
            if self.stall:
                continue  # no handshake, no answer: the client waits on its own time-outs
            threading.Thread(target=self.answer, args=(conn,), daemon=True).start()

    def answer(self, conn):
        try:
            with self.ctx.wrap_socket(conn, server_side=True) as s:
                s.recv(65536)
                s.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(self.body)
                          + self.body)
        except (OSError, ssl.SSLError):
            pass  # a client that refuses the certificate ends the handshake

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread, which holds the port otherwise
        except OSError:
            pass
        self.sock.close()
        for c in self.open:
            c.close()


def self_signed(work, name):
    key, cert = work / (name + ".key"), work / (name + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name,
                    "-addext", "subjectAltName=IP:%s,DNS:%s" % (name, name), "-keyout", str(key), "-out", str(cert)],
                   check=True, capture_output=True)
    return cert, key


def certificate(work):
    unreach = "Could not reach GitHub. Check your internet connection."
    # a certificate nobody vouches for, naming the address it is served on
    cert, key = self_signed(work, "127.0.0.3")
    s = TlsServer("127.0.0.3", cert, key)
    err, size, _ = fetch("127.0.0.3", "/x", work / "a.bin")
    s.close()
    row("certificate", "self-signed certificate for the very address (127.0.0.3:443)", 1,
        "error \"%s\", %d bytes, %d connection(s) taken" % (err, size, s.accepted), err == unreach and size == 0)
    # the test CA's certificate, trusted, but for localhost and 127.0.0.1, served on 127.0.0.4
    ca = BUILD / "test-ca"
    s = TlsServer("127.0.0.4", ca / "server.pem", ca / "server.key")
    err, size, _ = fetch("127.0.0.4", "/x", work / "b.bin")
    s.close()
    row("certificate", "trusted certificate for another name (served on 127.0.0.4:443)", 1,
        "error \"%s\", %d bytes" % (err, size), err == unreach and size == 0)
    # the same server asked by a name the certificate holds is accepted: the refusals above
    # are the certificate's doing (127.0.0.1 is the release service's address, so this
    # check only runs when that port is free)
    try:
        s = TlsServer("127.0.0.1", ca / "server.pem", ca / "server.key", body=b"accepted")
    except OSError:
        return
    err, size, _ = fetch("localhost", "/x", work / "c.bin")
    s.close()
    row("certificate", "control: the trusted certificate asked by its own name (localhost)", 1,
        "error \"%s\", %d bytes" % (err, size), err == "" and size == 8)


def unreachable(work):
    unreach = "Could not reach GitHub. Check your internet connection."
    err, size, took = fetch("127.0.0.2", "/x", work / "d.bin")
    row("unreachable", "nothing listens (127.0.0.2:443)", 1, "error \"%s\" after %.1f s" % (err, took), err == unreach)
    cert, key = self_signed(work, "127.0.0.6")
    s = TlsServer("127.0.0.6", cert, key, stall=True)
    err, size, took = fetch("127.0.0.6", "/x", work / "e.bin", limit=180)
    s.close()
    if err is None:
        # WinHTTP's own time-outs bound this on Windows; Wine's ended nothing in this time
        row("unreachable", "server takes the connection and never answers (127.0.0.6:443)", 1,
            "no answer after %.0f s under Wine; the driver was ended" % took, False)
    else:
        row("unreachable", "server takes the connection and never answers (127.0.0.6:443)", 1,
            "error \"%s\" after %.1f s (WinHTTP's own time-outs)" % (err, took), err == unreach)


# ---- full disk ----

class Tmpfs:
    def __init__(self, path, size):
        self.path = Path(path)
        self.path.mkdir(parents=True, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", str(self.path)], check=True)

    def close(self):
        subprocess.run(["umount", "-l", str(self.path)])
        shutil.rmtree(self.path, ignore_errors=True)


def game_folder(root, old_exe):
    (root / "tools").mkdir(parents=True)
    (root / "DuskLauncher.exe").write_bytes(old_exe)
    (root / "version.txt").write_text("0.0.7")
    (root / "tools" / "install.py").write_text("old installer")
    rnd = random.Random(3)
    for i in range(20):
        d = root / "gamedata" / ("slot%d" % (i % 4))
        d.mkdir(parents=True, exist_ok=True)
        (d / ("save%d.dat" % i)).write_bytes(bytes(rnd.getrandbits(8) for _ in range(20000)))


def release_package(path, new_exe):
    rnd = random.Random(5)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        top = "DuskCellforge-0.0.8/"
        z.writestr(top + "version.txt", "0.0.8")
        z.writestr(top + "tools/install.py", "new installer")
        z.writestr(top + "DuskLauncher.exe", new_exe)
        for i in range(40):  # incompressible, so that sizes on disk are what they say
            z.writestr("%sassets/f%02d.pak" % (top, i), bytes(rnd.getrandbits(8) for _ in range(100000)))
    return hashlib.sha256(path.read_bytes()).hexdigest()


def full_disk(work):
    driver = TOOLS / "apply_run.exe"
    old_exe = driver.read_bytes()
    new_exe = old_exe + b"\0new launcher 0.0.8"
    package = work / "release.zip"
    digest = release_package(package, new_exe)
    psize = package.stat().st_size

    # the download: a package larger than the disk it goes to
    state = work / "server"
    server = [sys.executable, str(TOP / "tools/release_server.py")]
    (state / "files").mkdir(parents=True)
    shutil.copy2(package, state / "files" / "release.zip")
    subprocess.run(server + ["start", "--state", str(state), "--certs", str(BUILD / "test-ca"),
                    "--keys", str(BUILD / "update-keys")], check=True)
    disk = Tmpfs(work / "small", psize // 2)
    try:
        err, size, _ = fetch("localhost", "/dl/release.zip", disk.path / "release.zip")
        got = hashlib.sha256((disk.path / "release.zip").read_bytes()).hexdigest() if size else ""
        row("full disk", "download of a %d-byte package to a %d-byte disk" % (psize, psize // 2), 1,
            "error \"%s\", %d bytes on disk, digest %s" % (err, size, "matches" if got == digest else "differs"),
            got != digest)
    finally:
        disk.close()
        subprocess.run(server + ["stop", "--state", str(state)])

    # applying: the game folder's disk fills at some point of the update
    folder_size = None
    outcomes = {}
    sizes = [int(psize * f) for f in (0.8, 1.2, 1.6, 2.0, 2.2, 2.4, 2.6, 2.8, 3.0, 3.4, 4.0, 6.0)]
    for cap in sizes:
        disk = Tmpfs(work / ("disk%d" % cap), cap)
        try:
            root = disk.path / "game"
            try:
                game_folder(root, old_exe)
            except OSError:
                row("full disk", "apply on a %d-byte disk" % cap, 1, "the game folder itself does not fit", True)
                continue
            if folder_size is None:
                folder_size = sum(p.stat().st_size for p in root.rglob("*") if p.is_file())
            saves = tree_digest(root / "gamedata")
            r = subprocess.run(["wine", str(driver), "apply", win_path(root), win_path(package), "v0.0.8",
                                "sha256:" + digest], env=ENV, capture_output=True, text=True, timeout=600)
            message = r.stdout.replace("\r", "").strip().splitlines()[-1] if r.stdout.strip() else "(no output)"
            backups = list((root / "save-backups").glob("*")) if (root / "save-backups").exists() else []
            saves_kept = tree_digest(root / "gamedata") == saves or any(tree_digest(b) == saves for b in backups)
            exe = root / "DuskLauncher.exe"
            which = {old_exe: "old", new_exe: "new"}.get(exe.read_bytes(), "damaged") if exe.is_file() else "missing"
            version = (root / "version.txt").read_text() if (root / "version.txt").exists() else "missing"
            ok = saves_kept and which in ("old", "new") and (r.returncode == 0) == (message == "applied")
            outcomes[cap] = message
            row("full disk", "apply a %d-byte package on a %d-byte disk (folder %d bytes)" % (psize, cap, folder_size),
                1, "\"%s\"; saves %s; launcher %s; version.txt %s" % (
                    message, "kept" if saves_kept else "LOST", which, version), ok)
        finally:
            disk.close()


def main():
    if "--own-network" in sys.argv:
        code = in_own_network(BUILD / "release-server.lock", BUILD / "wineprefix")
        if code is not None:
            return code
    which = [a for a in sys.argv[1:] if not a.startswith("--")] or ["certificate", "unreachable", "full-disk"]
    work = Path(tempfile.mkdtemp(prefix="dusk-faults-"))
    try:
        for name in which:
            {"certificate": certificate, "unreachable": unreachable, "full-disk": full_disk}[name](work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print()
    print("| surface | what was tried | cases | what the launcher did | as it should |")
    print("|---|---|---|---|---|")
    for r in ROWS:
        print("| %s | %s | %s | %s | %s |" % r)
    return 0 if all(r[4] == "yes" for r in ROWS) else 1


if __name__ == "__main__":
    sys.exit(main())
