#!/usr/bin/python3
"""End to end: the tray of the real program, as a tray host sees it.

    program_tray_e2e.py BUILD_DIR

Starts a session bus and a virtual display of its own (so that no other test's window takes the
focus it watches, and no service the bus starts outlives the test holding its output), the fake
watcher of tests/tools/tray_host.py, then BUILD_DIR/vorlo alone in a folder of its own: with no
engine beside it, the start-up window stays and the status line keeps its first text. Checks the
item and its menu, that a left click (Activate) brings the start-up window forward, and that
"Quitter" ends the program with status 0. Exits 77 (skipped) when a piece it needs is missing.
"""

import faulthandler
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "tools"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "shell_webview"))

import tray_host  # noqa: E402
import x11_windows  # noqa: E402
from program_env import isolated_env  # noqa: E402

SKIPPED = 77
HANG_REPORT_SECONDS = 150  # below the CTest time-out: say where it stuck
BUDGET_SECONDS = 30
CALM_SECONDS = 0.5  # once the start-up window is shown, the focus must stay put this long
SPLASH_SIZE = (560, 360)
MENU = [
    ("Ouvrir Vorlo", True),
    ("Moteur : démarrage…", False),
    ("Quitter", True),
]


def start_server(argv, what):
    """Starts a server that writes its address on the descriptor that replaces "{fd}" in argv;
    returns (process, address). The server leads a process group of its own, with no output."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen([arg.replace("{fd}", str(write_end)) for arg in argv],
                              pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        address = f.readline().strip()
    if not address:
        stop_server(server)
        raise RuntimeError(f"{what} did not start")
    return server, address


def stop_server(server):
    """Ends the server's whole group: a bus also takes the services it started with it."""
    try:
        os.killpg(server.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    server.wait()


class FocusProbe:
    """A window of this test that holds the keyboard focus until some other window takes it."""

    def __init__(self, gtk, glib):
        self.gtk = gtk
        self.glib = glib
        self.window = gtk.Window(title="focus probe")
        self.window.set_default_size(200, 100)
        self.window.show_all()
        self.window.present()

    def spin(self, until, seconds):
        context = self.glib.MainContext.default()
        deadline = time.monotonic() + seconds
        while not until() and time.monotonic() < deadline:
            context.iteration(False)
            time.sleep(0.01)
        return until()

    def focused(self):
        return self.window.is_active()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_for_item_of(vorlo):
    deadline = time.monotonic() + BUDGET_SECONDS
    while not tray_host.registered_items():
        check(vorlo.poll() is None, f"vorlo ended with {vorlo.returncode} before its tray showed")
        check(time.monotonic() < deadline, "no tray item registered")
        time.sleep(0.05)
    return tray_host.registered_items()[0]


def main(build):
    program = os.path.join(build, "vorlo")
    if not os.path.isfile(program) or shutil.which("Xvfb") is None:
        print("vorlo is not built or Xvfb is missing")
        return SKIPPED
    if shutil.which("dbus-daemon") is None:
        print("dbus-daemon is missing")
        return SKIPPED

    faulthandler.dump_traceback_later(HANG_REPORT_SECONDS, exit=True)
    root = tempfile.mkdtemp(prefix="vorlo-tray-e2e-")
    log_path = os.path.join(root, "vorlo.log")
    bus = display = watcher = vorlo = None
    try:
        bus, os.environ["DBUS_SESSION_BUS_ADDRESS"] = start_server(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "dbus-daemon")
        display, number = start_server(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            "Xvfb")
        os.environ["DISPLAY"] = ":" + number
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ["NO_AT_BRIDGE"] = "1"
        import gi
        gi.require_version("Gtk", "3.0")
        from gi.repository import GLib, Gtk
        check(Gtk.init_check()[0], "no connection to the virtual display")

        bin_dir = os.path.join(root, "bin")
        data = os.path.join(root, "data")
        os.makedirs(bin_dir)
        shutil.copy2(program, os.path.join(bin_dir, "vorlo"))  # alone: no engine beside it
        env = isolated_env(root, data)

        watcher = tray_host.spawn_watcher()
        # Its output goes to a file (shown on failure): no process it leaves behind holds ours.
        with open(log_path, "w") as log:
            vorlo = subprocess.Popen([os.path.join(bin_dir, "vorlo")], env=env,
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        item = wait_for_item_of(vorlo)
        check(item == f"org.kde.StatusNotifierItem-{vorlo.pid}-1/StatusNotifierItem", item)

        props = tray_host.item_properties(item)
        check(props["Id"] == "vorlo", props["Id"])
        check(props["ToolTip"]["title"] == "Vorlo", props["ToolTip"])
        check(props["ItemIsMenu"] is False, props["ItemIsMenu"])
        check(props["IconPixmap"] and props["IconPixmap"][0]["width"] > 0, "no icon pixmap")

        menu = [(entry["label"], entry["enabled"]) for entry in tray_host.menu_layout(item)]
        check(menu == MENU, menu)

        # The left click brings the start-up window (the program's only window, with no engine)
        # forward: it takes the focus from the probe, which opens once that window is shown.
        x = x11_windows.Display(os.environ["DISPLAY"])
        x.wait_for("the start-up window shown",
                   lambda: any(x.viewable(w) for w in x.windows_of(vorlo.pid, *SPLASH_SIZE)),
                   BUDGET_SECONDS)
        probe = FocusProbe(Gtk, GLib)
        check(probe.spin(probe.focused, BUDGET_SECONDS), "the probe window never got the focus")
        check(not probe.spin(lambda: not probe.focused(), CALM_SECONDS),
              "the focus moved before the click")
        tray_host.activate(item)
        check(probe.spin(lambda: not probe.focused(), BUDGET_SECONDS),
              "a left click did not bring a window of the program forward")
        check(vorlo.poll() is None, "the program ended on the left click")

        tray_host.click_label("Quitter", item)
        code = vorlo.wait(timeout=BUDGET_SECONDS)
        check(code == 0, f"vorlo exited with {code}")
        print("ok")
        return 0
    except Exception:
        if os.path.exists(log_path):
            with open(log_path, encoding="utf-8", errors="replace") as f:
                print("vorlo's output:\n" + f.read(), file=sys.stderr)
        raise
    finally:
        if vorlo and vorlo.poll() is None:
            vorlo.kill()
            vorlo.wait()
        if watcher:
            tray_host.stop_watcher(watcher)
        for server in (display, bus):
            if server:
                stop_server(server)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
