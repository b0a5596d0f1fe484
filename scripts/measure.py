"""Runs a measurement script again in a network namespace of its own (needs root)."""
import os
import subprocess
import sys


def in_own_network(lock):
    """Runs this script again in a network namespace of its own, with only the loopback, so
    that its port 443 is not the one other test runs on this machine queue for. Returns the
    exit code of that run, or None when this already is it."""
    if os.environ.get("DUSK_OWN_NETWORK") == "1":
        return None
    env = dict(os.environ, DUSK_OWN_NETWORK="1", DUSK_RELEASE_SERVER_LOCK=str(lock))
    env.pop("DISPLAY", None)  # an X server reached through the old namespace's sockets may not answer here
    return subprocess.call(["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", sys.executable,
                            *[a for a in sys.argv if a != "--own-network"]], env=env)
