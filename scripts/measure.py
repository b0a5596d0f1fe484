"""What the measurement scripts share: a network namespace of their own, Wine paths, tree digests."""
import hashlib
import os
import subprocess
import sys


def in_own_network(lock, wineprefix):
    """Runs this script again in a network namespace of its own, with only the loopback, so
    that its port 443 is not the one other test runs on this machine queue for. Returns the
    exit code of that run, or None when this already is it."""
    if os.environ.get("DUSK_OWN_NETWORK") == "1":
        return None
    # Wine's sockets live in its server: one of the prefix still running outside would make
    # every connection there, so the namespace's programs must start a server of their own
    subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=str(wineprefix)))
    env = dict(os.environ, DUSK_OWN_NETWORK="1", DUSK_RELEASE_SERVER_LOCK=str(lock))
    env.pop("DISPLAY", None)  # an X server reached through the old namespace's sockets may not answer here
    return subprocess.call(["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", sys.executable,
                            *[a for a in sys.argv if a != "--own-network"]], env=env)


def win(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + str(path).replace("/", "\\")


def tree_digest(folder):
    """SHA-256 over the relative names and contents of everything below folder; None when it is missing."""
    h = hashlib.sha256()
    if not folder.exists():
        return None
    for p in sorted(folder.rglob("*")):
        h.update(str(p.relative_to(folder)).encode())
        if p.is_file():
            h.update(p.read_bytes())
    return h.hexdigest()
