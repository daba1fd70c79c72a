#!/usr/bin/python3
"""A stand-in tray host for tests, on the session bus.

It plays the two roles a desktop shell plays for a StatusNotifierItem: the watcher the item
registers with (org.kde.StatusNotifierWatcher), and the host that reads the item, clicks it and
drives its dbusmenu menu (com.canonical.dbusmenu).

Command line (results on standard output; failures on standard error with status 1):
  tray_host.py watcher [--no-host]   own the watcher name until SIGTERM or SIGINT; print "ready",
                                     then "registered ITEM" and "unregistered ITEM" as items come
                                     and go. It plays a host of its own unless --no-host: then a
                                     host is registered only while a "host" below runs. SIGUSR1
                                     makes it hang on property reads as a stuck panel does (it
                                     prints "holding", then "held Get" for each read it keeps
                                     unanswered); SIGUSR2 answers them and ends the hang
  tray_host.py host                  register a StatusNotifierHost with the watcher and stay until
                                     SIGTERM or SIGINT; print "ready" once registered
  tray_host.py items                 the registered items, one per line
  tray_host.py wait [--timeout S]    wait until an item is registered, print it
  tray_host.py props                 the item's properties, as JSON
  tray_host.py activate | secondary-activate | context-menu [--x X] [--y Y]
  tray_host.py menu                  the menu's items, as JSON: [{"id", "label", "enabled",
                                     "visible", "type"}, ...] ("children" on sub-menus)
  tray_host.py click LABEL | --id N  send the "clicked" event to that menu item
Every client command takes --item ITEM (default: the first registered item). An item is written
"<bus name><object path>", as the watcher lists it:
"org.kde.StatusNotifierItem-42-1/StatusNotifierItem".

Imported, it offers the same as functions: spawn_watcher(), stop_watcher(), spawn_host(),
registered_items(),
wait_for_item(), item_properties(), activate(), menu_layout(), click(), click_label().
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import time

from gi.repository import Gio, GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 5000
POLL_SECONDS = 0.05

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class TrayHostError(Exception):
    pass


def _bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def _call(bus_name, path, interface, method, args=None, reply_type=None):
    try:
        reply = _bus().call_sync(bus_name, path, interface, method, args,
                                 GLib.VariantType(reply_type) if reply_type else None,
                                 Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
    except GLib.Error as e:
        raise TrayHostError(f"{interface}.{method} on {bus_name}{path}: {e.message}") from e
    return reply.unpack() if reply is not None else None


# ---- the fake watcher ---------------------------------------------------------------------------

class FakeWatcher:
    """Owns the watcher name and keeps the list of registered items while its loop runs."""

    def __init__(self, out=sys.stdout, own_host=True):
        self.out = out
        self.own_host = own_host
        self.items = []  # in registration order
        self.watches = {}  # item -> name watch id
        self.hosts = {}  # host bus name -> name watch id
        self.loop = GLib.MainLoop()
        self.bus = _bus()
        self.exit_status = 0
        self.holding = False
        self.held = []  # property reads kept unanswered while holding

    def say(self, line):
        print(line, file=self.out, flush=True)

    def run(self):
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        # Without a property getter, property reads come to on_call, which may keep them.
        self.bus.register_object(WATCHER_PATH, info, self.on_call, None, None)
        Gio.bus_own_name_on_connection(self.bus, WATCHER_NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                       lambda *_: self.say("ready"), self.on_name_lost)
        for signum in (signal.SIGTERM, signal.SIGINT):
            GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, self.quit)
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, self.hold)
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, self.release)
        self.bus.connect("closed", lambda *_: self.quit())
        self.loop.run()
        return self.exit_status

    def quit(self):
        self.loop.quit()
        return GLib.SOURCE_REMOVE

    def on_name_lost(self, *_):
        print(f"tray_host: could not own {WATCHER_NAME}", file=sys.stderr, flush=True)
        self.exit_status = 1
        self.loop.quit()

    def hold(self):
        self.holding = True
        self.say("holding")
        return GLib.SOURCE_CONTINUE

    def release(self):
        self.holding = False
        held, self.held = self.held, []
        for method, params, invocation in held:
            self.answer_read(method, params, invocation)
        return GLib.SOURCE_CONTINUE

    def answer_read(self, method, params, invocation):
        if method == "Get":
            _interface, name = params.unpack()
            value = self.on_get_property(None, None, None, None, name)
            if value is None:
                invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownProperty", name)
            else:
                invocation.return_value(GLib.Variant("(v)", (value,)))
        elif method == "GetAll":
            names = ("RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered",
                     "ProtocolVersion")
            props = {n: self.on_get_property(None, None, None, None, n) for n in names}
            invocation.return_value(GLib.Variant("(a{sv})", (props,)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.PropertyReadOnly", method)

    def on_call(self, bus, sender, path, interface, method, params, invocation):
        if interface == "org.freedesktop.DBus.Properties":
            if self.holding:
                self.held.append((method, params, invocation))
                self.say(f"held {method}")
            else:
                self.answer_read(method, params, invocation)
            return
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # A path alone names an object of the caller; a bus name means its standard path.
            if service.startswith("/"):
                item, owner = sender + service, sender
            else:
                item, owner = service + ITEM_PATH, service
            invocation.return_value(None)
            self.add(item, owner)
        elif method == "RegisterStatusNotifierHost":
            (service,) = params.unpack()
            self.add_host(service if service.startswith(":") or "." in service else sender)
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_get_property(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", self.own_host or bool(self.hosts))
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def add(self, item, owner):
        if item in self.items:
            return
        self.items.append(item)
        self.watches[item] = Gio.bus_watch_name_on_connection(
            self.bus, owner, Gio.BusNameWatcherFlags.NONE, None,
            lambda *_: self.remove(item))
        self.emit("StatusNotifierItemRegistered", item)
        self.say(f"registered {item}")

    def remove(self, item):
        if item not in self.items:
            return
        self.items.remove(item)
        Gio.bus_unwatch_name(self.watches.pop(item))
        self.emit("StatusNotifierItemUnregistered", item)
        self.say(f"unregistered {item}")

    def add_host(self, host):
        if host in self.hosts:
            return
        self.hosts[host] = Gio.bus_watch_name_on_connection(
            self.bus, host, Gio.BusNameWatcherFlags.NONE, None, lambda *_: self.remove_host(host))
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierHostRegistered",
                             None)
        self.say(f"host registered {host}")

    def remove_host(self, host):
        if host not in self.hosts:
            return
        Gio.bus_unwatch_name(self.hosts.pop(host))
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierHostUnregistered",
                             None)
        self.say(f"host unregistered {host}")

    def emit(self, signal_name, item):
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal_name,
                             GLib.Variant("(s)", (item,)))


def _spawn_ready(args, what, env=None):
    proc = subprocess.Popen([sys.executable, __file__, *args], stdout=subprocess.PIPE, text=True,
                            env=env)
    line = proc.stdout.readline().strip()
    if line != "ready":
        proc.kill()
        proc.wait()
        raise TrayHostError(f"{what} did not start")
    return proc


def spawn_watcher(env=None, host=True):
    """Starts the fake watcher as a child process; returns it once it owns the watcher name.
    Its standard output carries the "registered"/"unregistered" lines. host=False: it reports
    a host only while one registered with it (spawn_host) runs."""
    return _spawn_ready(["watcher"] + ([] if host else ["--no-host"]), "the fake watcher", env)


def spawn_host(env=None):
    """Registers a StatusNotifierHost with the watcher from a child process; returns it once the
    watcher has it. The host leaves when the process ends (stop_watcher ends it too)."""
    return _spawn_ready(["host"], "the tray host")


class Host:
    """Owns a host name and registers it with the watcher while its loop runs."""

    def __init__(self):
        self.loop = GLib.MainLoop()
        self.bus = _bus()
        self.name = f"org.kde.StatusNotifierHost-{os.getpid()}"
        self.exit_status = 0

    def run(self):
        Gio.bus_own_name_on_connection(self.bus, self.name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                       self.on_name_acquired, self.on_name_lost)
        for signum in (signal.SIGTERM, signal.SIGINT):
            GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, self.quit)
        self.loop.run()
        return self.exit_status

    def on_name_acquired(self, *_):
        try:
            _call(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierHost",
                  GLib.Variant("(s)", (self.name,)))
        except TrayHostError as e:
            print(f"tray_host: {e}", file=sys.stderr, flush=True)
            self.exit_status = 1
            self.loop.quit()
            return
        print("ready", flush=True)

    def on_name_lost(self, *_):
        print(f"tray_host: could not own {self.name}", file=sys.stderr, flush=True)
        self.exit_status = 1
        self.loop.quit()

    def quit(self):
        self.loop.quit()
        return GLib.SOURCE_REMOVE


def stop_watcher(proc):
    proc.terminate()
    proc.wait(timeout=10)


# ---- the host client ----------------------------------------------------------------------------

def split_item(item):
    """"name/path" -> (name, "/path")."""
    slash = item.find("/")
    if slash <= 0:
        raise TrayHostError(f"not an item: {item!r}")
    return item[:slash], item[slash:]


def registered_items():
    """The watcher's list; empty when no watcher is on the bus."""
    try:
        return list(_call(WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (WATCHER_NAME, "RegisteredStatusNotifierItems")),
                          "(v)")[0])
    except TrayHostError:
        return []


def wait_for_item(timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        items = registered_items()
        if items:
            return items[0]
        if time.monotonic() >= deadline:
            raise TrayHostError(f"no item registered within {timeout} s")
        time.sleep(POLL_SECONDS)


def _resolve(item):
    if item:
        return split_item(item)
    items = registered_items()
    if not items:
        raise TrayHostError("no registered item")
    return split_item(items[0])


def _pixmaps(value):
    return [{"width": w, "height": h, "argb": bytes(data).hex()} for (w, h, data) in value]


def item_properties(item=None):
    """Every org.kde.StatusNotifierItem property; pixmaps as {"width", "height", "argb" (hex)},
    the tool tip as {"icon_name", "pixmaps", "title", "description"}."""
    name, path = _resolve(item)
    (props,) = _call(name, path, "org.freedesktop.DBus.Properties", "GetAll",
                     GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")
    for key in ("IconPixmap", "OverlayIconPixmap", "AttentionIconPixmap"):
        if key in props:
            props[key] = _pixmaps(props[key])
    if "ToolTip" in props:
        icon_name, pixmaps, title, description = props["ToolTip"]
        props["ToolTip"] = {"icon_name": icon_name, "pixmaps": _pixmaps(pixmaps), "title": title,
                            "description": description}
    return props


def activate(item=None, x=0, y=0, method="Activate"):
    """Calls Activate (left click), SecondaryActivate (middle click) or ContextMenu."""
    name, path = _resolve(item)
    _call(name, path, ITEM_INTERFACE, method, GLib.Variant("(ii)", (x, y)))


def _menu_entry(node):
    item_id, props, children = node
    entry = {
        "id": item_id,
        "label": props.get("label", ""),
        "enabled": props.get("enabled", True),
        "visible": props.get("visible", True),
        "type": props.get("type", "standard"),
    }
    if children:
        entry["children"] = [_menu_entry(child) for child in children]
    return entry


def _menu_address(item):
    name, path = _resolve(item)
    menu_path = item_properties(f"{name}{path}").get("Menu")
    if not menu_path or menu_path == "/":
        raise TrayHostError("the item exports no menu")
    return name, menu_path


def menu_layout(item=None):
    """The menu's top-level items in order (dbusmenu GetLayout of the root, whole depth); a
    property the server leaves out has its dbusmenu default."""
    name, menu_path = _menu_address(item)
    _revision, root = _call(name, menu_path, MENU_INTERFACE, "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    return [_menu_entry(child) for child in root[2]]


def click(item_id, item=None):
    name, menu_path = _menu_address(item)
    _call(name, menu_path, MENU_INTERFACE, "Event",
          GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))


def _find_label(entries, label):
    for entry in entries:
        if entry["label"] == label:
            return entry
        found = _find_label(entry.get("children", []), label)
        if found:
            return found
    return None


def click_label(label, item=None):
    entry = _find_label(menu_layout(item), label)
    if entry is None:
        raise TrayHostError(f"no menu item labelled {label!r}")
    click(entry["id"], item)


# ---- command line -------------------------------------------------------------------------------

def main(argv):
    parser = argparse.ArgumentParser(description="A stand-in tray host for tests.")
    commands = parser.add_subparsers(dest="command", required=True)
    watcher = commands.add_parser("watcher")
    watcher.add_argument("--no-host", action="store_true")
    commands.add_parser("host")
    commands.add_parser("items")
    wait = commands.add_parser("wait")
    wait.add_argument("--timeout", type=float, default=10.0)
    for name in ("props", "menu", "activate", "secondary-activate", "context-menu", "click"):
        sub = commands.add_parser(name)
        sub.add_argument("--item")
        if name in ("activate", "secondary-activate", "context-menu"):
            sub.add_argument("--x", type=int, default=0)
            sub.add_argument("--y", type=int, default=0)
        if name == "click":
            target = sub.add_mutually_exclusive_group(required=True)
            target.add_argument("label", nargs="?")
            target.add_argument("--id", type=int)
    args = parser.parse_args(argv)

    methods = {"activate": "Activate", "secondary-activate": "SecondaryActivate",
               "context-menu": "ContextMenu"}
    try:
        if args.command == "watcher":
            return FakeWatcher(own_host=not args.no_host).run()
        if args.command == "host":
            return Host().run()
        if args.command == "items":
            for item in registered_items():
                print(item)
        elif args.command == "wait":
            print(wait_for_item(args.timeout))
        elif args.command == "props":
            print(json.dumps(item_properties(args.item), ensure_ascii=False))
        elif args.command == "menu":
            print(json.dumps(menu_layout(args.item), ensure_ascii=False))
        elif args.command in methods:
            activate(args.item, args.x, args.y, methods[args.command])
        elif args.command == "click":
            if args.id is not None:
                click(args.id, args.item)
            else:
                click_label(args.label, args.item)
    except TrayHostError as e:
        print(f"tray_host: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
