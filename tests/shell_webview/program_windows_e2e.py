#!/usr/bin/python3
"""End to end: the real program's two windows as the user reaches them.

    dbus-run-session -- program_windows_e2e.py BUILD_DIR

On a virtual display of its own (no window manager: the windows' map state and the input focus
are read straight from the X server), with the fake watcher of tests/tools/tray_host.py:
- without an engine beside the program, a left click on the tray icon and "Ouvrir Vorlo" each
  bring the start-up window forward, and no main window exists;
- with the test engine beside it, the close button of `main` hides it and both gestures bring
  it back, focused;
- a tray host that leaves while `main` is hidden brings `main` back, and the next close then ends
  the program;
- where no tray host could bring `main` back (no StatusNotifierWatcher, or one without a host),
  the close button of `main` ends the program as "Quitter" does: status 0, the engine stopped, no
  `port` file left;
- SIGTERM, SIGINT and SIGHUP end it the same way.
Exits 77 (skipped) when a piece it needs is missing.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "tools"))

import tray_host  # noqa: E402
import x11_windows  # noqa: E402
from program_env import isolated_env  # noqa: E402

SKIPPED = 77
BUDGET_SECONDS = 30
SPLASH_SIZE = (560, 360)
MAIN_SIZE = (1280, 840)

# The two ways back to a window, as a tray host gives them.
GESTURES = [
    ("left click", lambda item: tray_host.activate(item)),
    ("Ouvrir Vorlo", lambda item: tray_host.click_label("Ouvrir Vorlo", item)),
]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Program:
    """build/vorlo copied into a folder of its own, with the test engine beside it or not."""

    def __init__(self, build, root, with_engine):
        bin_dir = os.path.join(root, "bin")
        os.makedirs(bin_dir)
        shutil.copy2(os.path.join(build, "vorlo"), os.path.join(bin_dir, "vorlo"))
        if with_engine:
            shutil.copy2(os.path.join(build, "tests", "fake-engine"),
                         os.path.join(bin_dir, "vorlo-core"))
        self.data = os.path.join(root, "data")
        env = isolated_env(root, self.data, XDG_DOWNLOAD_DIR=os.path.join(root, "downloads"))
        self.proc = subprocess.Popen([os.path.join(bin_dir, "vorlo")], env=env)

    def alive(self):
        return self.proc.poll() is None

    def quit(self, item):
        tray_host.click_label("Quitter", item)
        code = self.proc.wait(timeout=BUDGET_SECONDS)
        check(code == 0, f"vorlo exited with {code}")

    def engines(self):
        """The process ids of the engines it started."""
        try:
            with open(os.path.join(self.data, "starts")) as f:
                return [int(pid) for pid in f.read().split()]
        except FileNotFoundError:
            return []

    def check_ended_as_quit(self, what):
        """Status 0, every engine ended, no engine address left behind."""
        engines = self.engines()
        check(engines, f"{what}: no engine was started")
        code = self.proc.wait(timeout=BUDGET_SECONDS)
        check(code == 0, f"{what}: vorlo exited with {code}")
        for pid in engines:
            check(process_ended(pid), f"{what}: engine {pid} still runs")
        check(not os.path.exists(os.path.join(self.data, "port")), f"{what}: a port file is left")

    def stop(self):
        if self.alive():
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()


def process_ended(pid):
    """Gone, or a zombie nobody waits for any more."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def one_window(x, program, size, what):
    def found():
        check(program.alive(), f"vorlo ended with {program.proc.returncode}")
        windows = [w for w in x.windows_of(program.proc.pid, *size) if x.viewable(w)]
        return windows[0] if len(windows) == 1 else None
    return x.wait_for(what, found, BUDGET_SECONDS)


def wait_for_item(x, program):
    def found():
        check(program.alive(), f"vorlo ended with {program.proc.returncode}")
        items = tray_host.registered_items()
        return items[0] if items else None
    return x.wait_for("a tray item", found, BUDGET_SECONDS)


def start_up_window_comes_forward(x, build, root):
    program = Program(build, root, with_engine=False)
    try:
        item = wait_for_item(x, program)
        splash = one_window(x, program, SPLASH_SIZE, "the start-up window")
        for name, gesture in GESTURES:
            x.focus_root()
            gesture(item)
            x.wait_for(f"{name}: the start-up window focused", lambda: x.focus() == splash,
                       BUDGET_SECONDS)
            check(x.viewable(splash), f"{name}: the start-up window is not shown")
            check(not x.windows_of(program.proc.pid, *MAIN_SIZE), f"{name}: a main window exists")
        program.quit(item)
    finally:
        program.stop()


def closed_main_window_comes_back(x, build, root):
    program = Program(build, root, with_engine=True)
    try:
        item = wait_for_item(x, program)
        main = one_window(x, program, MAIN_SIZE, "the main window")
        x.wait_for("the start-up window closed",
                   lambda: not x.windows_of(program.proc.pid, *SPLASH_SIZE), BUDGET_SECONDS)
        for name, gesture in GESTURES:
            x.request_close(main)
            x.wait_for(f"{name}: main hidden by its close button", lambda: not x.viewable(main),
                       BUDGET_SECONDS)
            check(x.attributes(main) is not None, "the close button destroyed main")
            check(program.alive(), "the program ended when main was closed")
            x.focus_root()
            gesture(item)
            x.wait_for(f"{name}: main shown and focused again",
                       lambda: x.viewable(main) and x.focus() == main, BUDGET_SECONDS)
        program.quit(item)
    finally:
        program.stop()


def host_leaving_brings_hidden_main_back(x, build, root):
    host = tray_host.spawn_host()
    program = Program(build, root, with_engine=True)
    try:
        wait_for_item(x, program)
        main = one_window(x, program, MAIN_SIZE, "host leaving: the main window")
        x.request_close(main)
        x.wait_for("host leaving: main hidden by its close button", lambda: not x.viewable(main),
                   BUDGET_SECONDS)
        host.terminate()
        host.wait(timeout=BUDGET_SECONDS)
        host = None
        x.wait_for("host leaving: main shown again", lambda: x.viewable(main), BUDGET_SECONDS)
        x.request_close(main)
        program.check_ended_as_quit("host leaving: the next close")
    finally:
        if host:
            host.terminate()
            host.wait()
        program.stop()


def closing_main_without_tray_host_quits(x, build, root, what):
    program = Program(build, root, with_engine=True)
    try:
        main = one_window(x, program, MAIN_SIZE, f"{what}: the main window")
        x.request_close(main)
        program.check_ended_as_quit(what)
    finally:
        program.stop()


def signal_quits(x, build, root, signum):
    program = Program(build, root, with_engine=True)
    what = signal.Signals(signum).name
    try:
        wait_for_item(x, program)
        one_window(x, program, MAIN_SIZE, f"{what}: the main window")
        program.proc.send_signal(signum)
        program.check_ended_as_quit(what)
    finally:
        program.stop()


def main(build):
    needed = [os.path.join(build, "vorlo"), os.path.join(build, "tests", "fake-engine")]
    if not all(os.path.isfile(p) for p in needed) or shutil.which("Xvfb") is None:
        print("vorlo or the test engine is not built, or Xvfb is missing")
        return SKIPPED
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("no session bus")
        return SKIPPED

    root = tempfile.mkdtemp(prefix="vorlo-windows-e2e-")
    display = watcher = x = None
    try:
        display, name = x11_windows.start_display()
        os.environ["DISPLAY"] = name
        os.environ.pop("WAYLAND_DISPLAY", None)
        x = x11_windows.Display(name)

        watcher = tray_host.spawn_watcher()
        start_up_window_comes_forward(x, build, os.path.join(root, "starting"))
        closed_main_window_comes_back(x, build, os.path.join(root, "tray"))
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal_quits(x, build, os.path.join(root, f"signal-{signum}"), signum)
        tray_host.stop_watcher(watcher)

        watcher = tray_host.spawn_watcher(host=False)
        host_leaving_brings_hidden_main_back(x, build, os.path.join(root, "host-leaving"))
        closing_main_without_tray_host_quits(x, build, os.path.join(root, "no-host"),
                                             "a watcher without a host")
        tray_host.stop_watcher(watcher)
        watcher = None
        check(not tray_host.registered_items(), "a watcher is still on the bus")
        closing_main_without_tray_host_quits(x, build, os.path.join(root, "no-watcher"),
                                             "no watcher")
        print("ok")
        return 0
    finally:
        if watcher:
            tray_host.stop_watcher(watcher)
        if x:
            x.close()
        if display:
            display.terminate()
            display.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
