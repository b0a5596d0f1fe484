#!/usr/bin/env python3
"""The tests' release service: an HTTPS server on 127.0.0.1:443 (or another loopback address)
that answers the latest-release query the way the real service does and serves release
packages, plus the bad answers the launcher has to cope with.

  release_server.py serve --state DIR --certs DIR [--keys DIR] [--address 127.0.0.1] [--port 443]
                                                  run in the foreground
  release_server.py start --state DIR --certs DIR [--keys DIR] [--address 127.0.0.1] [--port 443]
                                                  the same in the background, returning once listening
The keys folder is the tests' update keys (key1.pem, key2.pem, stranger.pem, made by
tools/make_test_keys.sh); the packages' signatures are made with them.
  release_server.py stop  --state DIR

The state folder holds:
  files/          the packages; files/NAME is served under every download route below
  control.json    read at every latest-release query; says what that answer looks like (all optional):
                    tag       the release tag (default "v0.0.8")
                    status    the HTTP status of the answer (default 200)
                    delay     seconds to wait before answering (default 0)
                    windows   whether the release lists a Windows package (default true)
                    package   the Windows package's file name in files/ (default
                              "DuskCellforge-" + tag + "-windows-x64.zip")
                    route     the download route its URL points at (default "dl", see below)
                    digest    "good" (the file's sha256), "bad" (one hex digit changed) or "none" (null)
                    signature the package's signature asset, NAME.sig beside it on the same route
                              (made afresh, whatever files/ holds): "key1" (default) or "key2", signed with that
                              key of --keys; "stranger", with a key no build carries; "wrong",
                              with key1 over other bytes; "garbage", bytes that are no signature;
                              "none", no signature asset. Without --keys there is none.
                    headers   extra headers of a latest-release answer, {name: value}, e.g. a
                              rate limit's X-RateLimit-Remaining and Retry-After
                    raw       a literal answer body sent instead of the generated one
                    body      the release's notes (its "body", Markdown) instead of the default ones
                    silent    true: the query is taken and never answered (the connection is held
                              until the client goes, at most 300 s)
                  and, read at every download, the bad networks a package answer goes through
                  (counted per download answer since control.json last changed):
                    cut_after     end each answer's body after this many bytes by closing the
                                  connection (the announced length stays that of the whole answer)
                    cut_times     only the first this many answers are cut (default: all)
                    stall_after   stop sending after this many bytes of the body ...
                    stall_seconds ... for this long, then close the connection
                    stall_times   only the first this many answers stall (default 1)
                    ignore_range  true: every answer is a 200 with the whole file
                    wrong_range   true: a range answer starts one byte later than asked
                    etag_change   true: the ETag is a new one on every answer, as after a new upload
                    validator     "etag" (default), "last-modified" or "none": which of ETag and
                                  Last-Modified the answers carry
  requests.log    one JSON line per request: scheme, method, path, host, accept, agent, range,
                  if_range, time (plain HTTP on port 80 answers nothing useful; it is there to log
                  requests that reach it)
  sent.log        one JSON line per download answer: path, status, bytes of body sent

Download routes, for any NAME in files/ (and NAME.sig on each, its signature, see above):
  /dl/NAME         the file, with Content-Length, ETag and Last-Modified; "Range: bytes=N-" gives
                   a 206 of the rest (or a 416 past the end) unless If-Range names another
                   validator, which gives the whole file
  /moved/NAME      302 to /dl/NAME on the same host
  /elsewhere/NAME  302 to /dl/NAME on the other name of this server (localhost <-> its address)
  /tohttp/NAME     302 to plain http://localhost/dl/NAME, which nothing serves
  /nolength/NAME   the file without Content-Length, ended by closing the connection
  /short/NAME      Content-Length of the whole file, but only its first half, then the connection closes
  /slow/NAME       as /dl/NAME, 32 KiB every 50 ms
Other paths: /status/NNN answers with that status, /empty is a 200 with an empty body,
anything else is 404.

Binding port 443 needs root. Test runs of several worktrees in one network namespace share
the port, so a server waits for a lock of its address, port and network namespace before it
binds: /tmp/dusk-release-server-NETNS-ADDRESS-PORT.lock, where DUSK_RELEASE_SERVER_LOCK, when
set, takes the place of /tmp/dusk-release-server. On 127.0.0.1 the server listens on ::1 too,
where the system's localhost may lead; on another address only there.
"""
import argparse
import fcntl
import hashlib
import email.utils
import http.server
import json
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

LATEST = "/repos/jvarden/DuskCellforge/releases/latest"
OWNER = "jvarden"
LOCK_BASE = os.environ.get("DUSK_RELEASE_SERVER_LOCK", "/tmp/dusk-release-server")
HANDSHAKE_SECONDS = 60
BLOCK = 1 << 20


def user(login, uid):
    # the nested account objects the real answer carries for the author and each uploader
    return {
        "login": login, "id": uid, "node_id": "MDQ6VXNlcj%d" % uid,
        "avatar_url": "https://avatars.githubusercontent.com/u/%d?v=4" % uid,
        "url": "https://api.github.com/users/" + login, "html_url": "https://github.com/" + login,
        "type": "User", "site_admin": False,
    }


def sha256_of(path):
    h = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(BLOCK), b""):
                h.update(block)
    except OSError:
        return "0" * 64
    return h.hexdigest()


def asset(aid, name, size, digest, url):
    # member order as the real service writes it: "digest" comes before "browser_download_url"
    return {
        "url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/assets/%d" % aid,
        "id": aid, "node_id": "RA_kwDO%d" % aid, "name": name, "label": "",
        "uploader": user(OWNER, 4711), "content_type": "application/zip", "state": "uploaded",
        "size": size, "digest": digest, "download_count": 12,
        "created_at": "2026-12-20T10:00:00Z", "updated_at": "2026-12-20T10:00:05Z",
        "browser_download_url": url,
    }


def sign(key, path, extra=b""):
    """The DER signature openssl makes of the file's bytes (plus extra) with a private key."""
    with open(path, "rb") as f:
        data = f.read() + extra
    return subprocess.run(["openssl", "dgst", "-sha256", "-sign", key], input=data, capture_output=True,
                          check=True).stdout


SIGNATURES = {}  # (mode, path, mtime, size): bytes


def signature_of(keys, path, mode):
    """The signature asset's bytes for a package in the given mode (see "signature" above)."""
    stat = os.stat(path)
    cache = (mode, path, stat.st_mtime_ns, stat.st_size)
    if cache not in SIGNATURES:
        if mode == "garbage":
            SIGNATURES[cache] = os.urandom(71)
        elif mode == "wrong":
            SIGNATURES[cache] = sign(os.path.join(keys, "key1.pem"), path, b"other bytes")
        else:
            SIGNATURES[cache] = sign(os.path.join(keys, mode + ".pem"), path)
    return SIGNATURES[cache]


def signed(control):
    return bool(Handler.keys) and control.get("signature", "key1") != "none"


def latest_answer(state, host, control):
    tag = control.get("tag", "v0.0.8")
    files = os.path.join(state, "files")
    base = "https://%s" % host
    assets = [asset(101, "DuskCellforge-%s-source.tar.gz" % tag, 2048, "sha256:" + "ab" * 32,
                    "%s/dl/DuskCellforge-%s-source.tar.gz" % (base, tag)),
              asset(102, "DuskCellforge-%s-linux-x64.zip" % tag, 4096, None,
                    "%s/dl/DuskCellforge-%s-linux-x64.zip" % (base, tag))]
    if control.get("windows", True):
        name = control.get("package", "DuskCellforge-%s-windows-x64.zip" % tag)
        path = os.path.join(files, name)
        digest = control.get("digest", "good")
        if digest == "none":
            digest_value = None
        else:
            hexd = sha256_of(path)
            if digest == "bad":
                hexd = ("1" if hexd[0] != "1" else "2") + hexd[1:]
            digest_value = "sha256:" + hexd
        size = os.path.getsize(path) if os.path.exists(path) else 0
        url = "%s/%s/%s" % (base, control.get("route", "dl"), name)
        assets.insert(1, asset(103, name, size, digest_value, url))
        if signed(control):
            # after the Linux package, as the service lists assets by name
            assets.append(asset(104, name + ".sig", 71, None, url + ".sig"))
    answer = {
        "url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/190000001",
        "assets_url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/190000001/assets",
        "html_url": "https://github.com/jvarden/DuskCellforge/releases/tag/" + tag,
        "id": 190000001, "author": user(OWNER, 4711), "node_id": "RE_kwDOAbCdEf4",
        "tag_name": tag, "target_commitish": "main", "name": "DuskCellforge " + tag,
        "draft": False, "prerelease": False,
        "created_at": "2026-12-20T09:58:00Z", "published_at": "2026-12-20T10:01:00Z",
        "assets": assets,
        "tarball_url": "https://api.github.com/repos/jvarden/DuskCellforge/tarball/" + tag,
        "zipball_url": "https://api.github.com/repos/jvarden/DuskCellforge/zipball/" + tag,
        "body": control.get("body", "## What's new in %s\r\n\r\n- The launcher says \"hello\" \u2014 politely.\r\n"
                                    "- Saves are backed up before an update.\r\n" % tag),
    }
    return json.dumps(answer, indent=2, ensure_ascii=False).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "DuskReleaseStandIn/1"
    state = ""
    address = "127.0.0.1"  # the IPv4 address it listens on, the other name of "localhost"
    keys = ""
    log_lock = threading.Lock()
    # download answers given since control.json last changed, which the bad networks count
    count_lock = threading.Lock()
    count_epoch = None
    count = 0

    def log_message(self, fmt, *args):
        pass

    def record(self):
        line = json.dumps({"scheme": "http" if isinstance(self, PlainHandler) else "https",
                           "method": self.command, "path": self.path, "host": self.headers.get("Host", ""),
                           "accept": self.headers.get("Accept", ""), "agent": self.headers.get("User-Agent", ""),
                           "range": self.headers.get("Range", ""), "if_range": self.headers.get("If-Range", ""),
                           "time": round(time.time(), 3)})
        with self.log_lock, open(os.path.join(self.state, "requests.log"), "a") as f:
            f.write(line + "\n")

    def control(self):
        try:
            with open(os.path.join(self.state, "control.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def host_name(self):
        return self.headers.get("Host", "localhost").split(":")[0] or "localhost"

    def answer(self, status, body=b"", headers=(), length=True):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, url):
        self.answer(302, b"", [("Location", url)])

    def next_answer(self, control):
        """The number of this download answer since control.json last changed, from 0."""
        epoch = json.dumps(control, sort_keys=True)
        with self.count_lock:
            if Handler.count_epoch != epoch:
                Handler.count_epoch, Handler.count = epoch, 0
            n = Handler.count
            Handler.count += 1
        return n

    def log_sent(self, path, status, sent):
        with self.log_lock, open(os.path.join(self.state, "sent.log"), "a") as f:
            f.write(json.dumps({"path": path, "status": status, "bytes": sent}) + "\n")

    def send_file(self, path, length=True, upto=None, slow=False, ranges=False):
        size = os.path.getsize(path)
        c = self.control() if ranges else {}
        n = self.next_answer(c) if ranges else 0
        mtime = os.path.getmtime(path)
        etag = '"%x-%x%s"' % (int(mtime * 1000), size, "-%d" % n if c.get("etag_change") else "")
        modified = email.utils.formatdate(mtime, usegmt=True)
        validator = c.get("validator", "etag")
        status, first = 200, 0
        asked = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range")
        if ranges and asked.startswith("bytes=") and asked.endswith("-") and asked[6:-1].isdigit() \
                and not c.get("ignore_range") and (if_range is None or if_range in (etag, modified)):
            first = int(asked[6:-1])
            if first >= size:
                self.answer(416, b"", [("Content-Range", "bytes */%d" % size)])
                self.log_sent(self.path, 416, 0)
                return
            status = 206
            if c.get("wrong_range"):
                first += 1
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if ranges and validator == "etag":
            self.send_header("ETag", etag)
        if ranges and validator in ("etag", "last-modified"):
            self.send_header("Last-Modified", modified)
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, size - 1, size))
        if length:
            self.send_header("Content-Length", str(size - first))
        self.send_header("Connection", "close")
        self.end_headers()
        left = size - first if upto is None else upto
        cut = c.get("cut_after") if n < int(c.get("cut_times", 1 << 30)) else None
        stall = c.get("stall_after") if n < int(c.get("stall_times", 1)) else None
        step = 32768 if slow else BLOCK
        sent = 0
        try:
            with open(path, "rb") as f:
                f.seek(first)
                while left > 0:
                    want = min(step, left)
                    for limit in (cut, stall):
                        if limit is not None and sent < int(limit):
                            want = min(want, int(limit) - sent)
                    block = f.read(want)
                    if not block:
                        break
                    self.wfile.write(block)
                    sent += len(block)
                    left -= len(block)
                    if cut is not None and sent >= int(cut):
                        break
                    if stall is not None and sent >= int(stall):
                        self.wfile.flush()
                        time.sleep(float(c.get("stall_seconds", 60)))
                        break
                    if slow:
                        time.sleep(0.05)
        except OSError:
            pass  # the client went away
        self.log_sent(self.path, status, sent)
        self.close_connection = True
        if sent < size - first and upto is None:
            # a cut: end the connection at once, the way a dropped network does
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def hold_silent(self):
        """Takes the query and never answers: waits for the client to go, at most 300 s."""
        self.connection.settimeout(1)
        end = time.time() + 300
        while time.time() < end:
            try:
                if not self.connection.recv(1):
                    break
            except socket.timeout:
                continue
            except (OSError, ssl.SSLError):
                break
        self.close_connection = True

    def do_GET(self):
        self.record()
        path = self.path.split("?")[0]
        if path == LATEST:
            c = self.control()
            if c.get("silent"):
                self.hold_silent()
                return
            if c.get("delay"):
                time.sleep(float(c["delay"]))
            status = int(c.get("status", 200))
            extra = list(c.get("headers", {}).items())
            if status != 200:
                self.answer(status, b'{"message": "Not Found"}', extra)
            elif "raw" in c:
                self.answer(200, c["raw"].encode(), [("Content-Type", "application/json")])
            else:
                self.answer(200, latest_answer(self.state, self.host_name(), c),
                            [("Content-Type", "application/json")] + extra)
            return
        if path == "/empty":
            self.answer(200)
            return
        parts = path.strip("/").split("/")
        if len(parts) == 2 and parts[0] == "status" and parts[1].isdigit():
            self.answer(int(parts[1]), b"status page")
            return
        if len(parts) != 2 or parts[1] in ("", ".", ".."):
            self.answer(404, b"not here")
            return
        route, name = parts
        file = os.path.join(self.state, "files", name)
        package = file[:-len(".sig")]
        if name.endswith(".sig") and os.path.isfile(package):
            c = self.control()
            if signed(c):
                self.answer(200, signature_of(self.keys, package, c.get("signature", "key1")),
                            [("Content-Type", "application/octet-stream")])
            else:
                self.answer(404, b"no signature")
            return
        if route == "moved":
            self.redirect("https://%s/dl/%s" % (self.host_name(), name))
        elif route == "elsewhere":
            other = self.address if self.host_name() == "localhost" else "localhost"
            self.redirect("https://%s/dl/%s" % (other, name))
        elif route == "tohttp":
            self.redirect("http://localhost/dl/%s" % name)
        elif not os.path.isfile(file):
            self.answer(404, b"no such file")
        elif route == "dl":
            self.send_file(file, ranges=True)
        elif route == "nolength":
            self.send_file(file, length=False)
        elif route == "short":
            self.send_file(file, upto=os.path.getsize(file) // 2)
        elif route == "slow":
            self.send_file(file, slow=True, ranges=True)
        else:
            self.answer(404, b"no such route")


class PlainHandler(Handler):
    def do_GET(self):
        self.record()
        self.answer(200, b"plain http")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls = None  # the ssl.SSLContext of an HTTPS server

    def finish_request(self, request, client_address):
        if not self.tls:
            return super().finish_request(request, client_address)
        # the TLS handshake in the connection's own thread: done in accept, one client that
        # connects and is slow to speak held up every other client until it went away
        request.settimeout(HANDSHAKE_SECONDS)
        try:
            tls = self.tls.wrap_socket(request, server_side=True)
        except OSError:
            return  # the connection is closed, whatever the client did
        tls.settimeout(None)
        try:
            super().finish_request(tls, client_address)
        finally:
            self.shutdown_request(tls)  # the caller has the plain socket, which this one took over


def serve(args):
    state = os.path.abspath(args.state)
    os.makedirs(os.path.join(state, "files"), exist_ok=True)
    lock = open(lock_file(args.address, args.port), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)  # held until this process ends
    Handler.state = state
    Handler.address = args.address
    Handler.keys = os.path.abspath(args.keys) if args.keys and os.path.isdir(args.keys) else ""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.certs, "server.pem"), os.path.join(args.certs, "server.key"))
    servers = [Server((args.address, args.port), Handler)]
    if args.address == "127.0.0.1":
        try:
            class Server6(Server):
                address_family = socket.AF_INET6
            servers.append(Server6(("::1", args.port), Handler))
        except OSError:
            pass  # no IPv6 loopback here: localhost is 127.0.0.1 alone
    for s in servers:
        s.tls = context
    # plain HTTP on port 80 only logs what reaches it: a client that follows a redirect
    # from TLS down to plain HTTP shows up here
    if args.port == 443:
        try:
            servers.append(Server((args.address, 80), PlainHandler))
        except OSError:
            pass
    with open(os.path.join(state, "server.pid"), "w") as f:
        f.write(str(os.getpid()))
    signal.signal(signal.SIGTERM, lambda *a: os._exit(0))
    for s in servers[1:]:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    servers[0].serve_forever()


def lock_file(address, port):
    """The lock of one address and port in this process's network namespace."""
    netns = os.stat("/proc/self/ns/net").st_ino
    return "%s-%d-%s-%d.lock" % (LOCK_BASE, netns, address, port)


def listening(address, port):
    try:
        with socket.create_connection((address, port), timeout=1):
            return True
    except OSError:
        return False


def start(args):
    state = os.path.abspath(args.state)
    os.makedirs(state, exist_ok=True)
    pid_file = os.path.join(state, "server.pid")
    stop(args)
    log = open(os.path.join(state, "server.out"), "w")
    proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", "--state", state,
                             "--certs", args.certs, "--keys", args.keys, "--address", args.address,
                             "--port", str(args.port)],
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    deadline = time.time() + args.wait
    while time.time() < deadline:
        if proc.poll() is not None:
            sys.exit("release server ended at once; see %s" % log.name)
        if os.path.exists(pid_file) and listening(args.address, args.port):
            return
        time.sleep(0.1)
    proc.kill()
    sys.exit("release server did not start listening on %s:%d" % (args.address, args.port))


def stop(args):
    pid_file = os.path.join(os.path.abspath(args.state), "server.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
        os.remove(pid_file)
        # a stale file may name a process that is no longer ours
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            if os.path.abspath(__file__).encode() not in f.read():
                return
        os.kill(pid, signal.SIGTERM)
        for _ in range(50):
            os.kill(pid, 0)
            time.sleep(0.1)
    except (OSError, ValueError):
        pass


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("command", choices=["serve", "start", "stop"])
    p.add_argument("--state", required=True)
    p.add_argument("--certs", default="")
    p.add_argument("--address", default="127.0.0.1")
    p.add_argument("--keys", default="", help="the update keys the packages are signed with")
    p.add_argument("--port", type=int, default=443)
    p.add_argument("--wait", type=float, default=900, help="seconds start waits for the port")
    args = p.parse_args()
    {"serve": serve, "start": start, "stop": stop}[args.command](args)


if __name__ == "__main__":
    main()
