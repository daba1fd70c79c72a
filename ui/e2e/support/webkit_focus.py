#!/usr/bin/env python3
"""Settings in WebKitGTK, the shell's web engine: focuses the first language radio, presses the
Down arrow as the keyboard does, waits for the page to take the new language, and prints as JSON
what then has the focus. Arguments: page address, engine address, engine token."""
import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gdk, GLib, Gtk, WebKit2  # noqa: E402

BUDGET_S = 60
POLL_MS = 100

url, api, token = sys.argv[1:4]

FOCUSED = """(() => {
  const el = document.activeElement;
  return !el || el === document.body ? "<body>" : (el.closest("label")?.textContent ?? el.textContent ?? "").trim();
})()"""

# Each step: a script to evaluate until it returns true, then what to do next.
OPEN_SETTINGS = """(() => {
  const entry = [...document.querySelectorAll("[data-nav]")].find((b) => b.textContent.trim() === "Settings");
  if (!entry) return false;
  entry.click();
  return true;
})()"""
FOCUS_RADIO = """(() => {
  const radio = document.querySelector('input[name="ui-lang"]');
  if (!radio) return false;
  radio.focus();
  return document.activeElement === radio;
})()"""
LANGUAGE_TAKEN = """[...document.querySelectorAll("h1")].some((h) => h.textContent === "Réglages")"""


class Run:
    def __init__(self):
        manager = WebKit2.UserContentManager()
        globals_script = f"window.__VORLO_API__ = {json.dumps(api)}; window.__VORLO_TOKEN__ = {json.dumps(token)};"
        manager.add_script(
            WebKit2.UserScript(
                globals_script,
                WebKit2.UserContentInjectedFrames.TOP_FRAME,
                WebKit2.UserScriptInjectionTime.START,
                None,
                None,
            )
        )
        self.view = WebKit2.WebView.new_with_user_content_manager(manager)
        self.window = Gtk.Window()
        self.window.set_default_size(1280, 800)
        self.window.add(self.view)
        self.window.show_all()
        self.steps = [(OPEN_SETTINGS, None), (FOCUS_RADIO, self.press_down), (LANGUAGE_TAKEN, self.report)]
        self.result = {"error": "timed out"}
        GLib.timeout_add_seconds(BUDGET_S, self.give_up)
        self.view.connect("load-failed", self.load_failed)
        self.view.load_uri(url)
        GLib.timeout_add(POLL_MS, self.poll)

    def load_failed(self, _view, _event, failed_url, error):
        self.result = {"error": f"{failed_url} did not load: {error.message}"}
        Gtk.main_quit()
        return True

    def evaluate(self, script, done):
        def finished(view, result):
            try:
                done(view.evaluate_javascript_finish(result).to_json(0))
            except GLib.Error as error:
                done(json.dumps({"error": error.message}))

        self.view.evaluate_javascript(script, -1, None, None, None, finished)

    def poll(self):
        script, then = self.steps[0]

        def done(reply):
            if reply == "true":
                self.steps.pop(0)
                if then:
                    then()
                    return
            GLib.timeout_add(POLL_MS, self.poll)

        self.evaluate(script, done)
        return False

    def press_down(self):
        self.window.present()
        self.view.grab_focus()
        display = Gdk.Display.get_default()
        keyboard = display.get_default_seat().get_keyboard()
        ok, keys = Gdk.Keymap.get_for_display(display).get_entries_for_keyval(Gdk.KEY_Down)
        for kind in (Gdk.EventType.KEY_PRESS, Gdk.EventType.KEY_RELEASE):
            event = Gdk.Event.new(kind)
            event.window = self.view.get_window()
            event.send_event = True
            event.time = Gdk.CURRENT_TIME
            event.keyval = Gdk.KEY_Down
            event.hardware_keycode = keys[0].keycode if ok and keys else 0
            event.set_device(keyboard)
            Gtk.main_do_event(event)
        GLib.timeout_add(POLL_MS, self.poll)

    def report(self):
        def done(reply):
            self.result = {"focused": json.loads(reply)}
            Gtk.main_quit()

        self.evaluate(FOCUSED, done)

    def give_up(self):
        waiting = self.steps[0][0] if self.steps else "the report"

        def done(reply):
            self.result = {"error": f"timed out waiting for: {waiting}", "page": reply}
            Gtk.main_quit()

        self.evaluate("document.location.href + ' ' + document.body.innerText.slice(0, 300)", done)
        return False


run = Run()
Gtk.main()
print(json.dumps(run.result))
