"""What the measurement scripts share beyond tests/e2e/wine.py: a network namespace of their own."""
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
