#!/usr/bin/python3
"""End to end: the real shell supervising the test engine installed beside it.

Run inside a private session bus with a display: dbus-run-session -- supervisor_e2e.py BUILD_DIR.
Exits 77 (skipped) without a display or without the pieces it needs.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "tools"))
from program_env import isolated_env  # noqa: E402

UP = "Moteur : en marche"
DOWN = "Moteur : arrêté, relance en cours"
TOKEN = "e2e-token-0123456789abcdef0123456789"
# Bounds a wait that is failing anyway; wide enough for a slow or loaded machine.
BUDGET_SECONDS = 60


def wait_for(what, check, timeout=BUDGET_SECONDS):
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.1)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def main(build):
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("no display or session bus")
        return 77
    shell = os.path.join(build, "vorlo")
    engine = os.path.join(build, "tests", "fake-engine")
    if not (os.path.isfile(shell) and os.path.isfile(engine)):
        print("vorlo or the test engine is not built")
        return 77
    import tray_host

    root = tempfile.mkdtemp(prefix="vorlo-supervisor-e2e-")
    watcher = shell_proc = None
    try:
        program = os.path.join(root, "bin")
        data = os.path.join(root, "data")
        os.makedirs(program)
        os.makedirs(data)
        shutil.copy2(shell, os.path.join(program, "vorlo"))
        shutil.copy2(engine, os.path.join(program, "vorlo-core"))
        with open(os.path.join(data, "fake-engine.cfg"), "w") as f:
            f.write(f"stderr=hello from the engine\\r\\n\ntoken=  {TOKEN}\\n\n")

        env = isolated_env(root, data)
        watcher = tray_host.spawn_watcher()
        shell_proc = subprocess.Popen([os.path.join(program, "vorlo")], env=env)
        item = tray_host.wait_for_item(timeout=BUDGET_SECONDS)

        def status():
            for entry in tray_host.menu_layout(item):
                if entry["label"].startswith("Moteur"):
                    return entry["label"]
            return None

        def starts():
            return [int(p) for p in read(os.path.join(data, "starts")).split()]

        # The dashboard in `main` calls the engine at the address and with the token of its init
        # script.
        wait_for("an API request carrying the token",
                 lambda: any(" /api/" in line and line.endswith(f"| Bearer {TOKEN}")
                             for line in read(os.path.join(data, "requests")).splitlines()))
        wait_for("the engine's output in logs/engine.log",
                 lambda: read(os.path.join(data, "logs", "engine.log")) == "hello from the engine\n")
        wait_for("the tray announcing the engine up", lambda: status() == UP)

        first = starts()[0]
        os.kill(first, signal.SIGKILL)
        wait_for("the tray announcing the engine down", lambda: status() == DOWN)
        wait_for("a second engine", lambda: len(starts()) == 2)
        wait_for("the tray announcing the new engine up", lambda: status() == UP)
        engines = starts()

        # The data folder removed and made again empty: the next restart serves the new folder,
        # and a second vorlo started there finds it held.
        shutil.rmtree(data)
        os.makedirs(data)
        os.kill(engines[-1], signal.SIGKILL)
        wait_for("an engine in the new folder", lambda: len(starts()) == 1)
        wait_for("the tray announcing the engine up again", lambda: status() == UP)
        engines += starts()
        port = read(os.path.join(data, "port"))
        second = subprocess.Popen([os.path.join(program, "vorlo")], env=env,
                                  stderr=subprocess.PIPE, text=True)
        wait_for("the second vorlo to end, or to start an engine",
                 lambda: second.poll() is not None or len(starts()) > 1)
        if second.poll() is None:
            second.kill()
        _, errors = second.communicate()
        assert second.returncode == 0, f"the second vorlo ran on: {errors}"
        assert errors == "Vorlo est déjà ouvert.\n", errors
        assert read(os.path.join(data, "port")) == port, "the running engine's port was touched"
        assert len(starts()) == 1

        tray_host.click_label("Quitter", item)
        code = shell_proc.wait(timeout=BUDGET_SECONDS)
        assert code == 0, f"vorlo exited with {code}"
        for pid in engines:
            assert wait_for(f"engine {pid} to end", lambda: ended(pid))
        print("ok")
        return 0
    finally:
        if shell_proc and shell_proc.poll() is None:
            shell_proc.kill()
            shell_proc.wait()
        if watcher:
            tray_host.stop_watcher(watcher)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
