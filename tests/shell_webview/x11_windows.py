"""The X11 view of a program's windows for tests, through libX11 (no window manager needed).

A display of its own (start_display), the top-level windows of a process (by _NET_WM_PID), their
size and map state, the input focus and the close request a window manager sends
(WM_DELETE_WINDOW).
"""

import ctypes
import os
import subprocess
import time
from ctypes import (POINTER, Structure, Union, byref, c_char_p, c_int, c_long, c_ubyte, c_uint,
                    c_ulong, c_void_p)

IS_VIEWABLE = 2
CLIENT_MESSAGE = 33
REVERT_TO_PARENT = 2
ANY_PROPERTY_TYPE = 0
POLL_SECONDS = 0.02


class XWindowAttributes(Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int),
                ("border_width", c_int), ("depth", c_int), ("visual", c_void_p),
                ("root", c_ulong), ("class_", c_int), ("bit_gravity", c_int),
                ("win_gravity", c_int), ("backing_store", c_int), ("backing_planes", c_ulong),
                ("backing_pixel", c_ulong), ("save_under", c_int), ("colormap", c_ulong),
                ("map_installed", c_int), ("map_state", c_int), ("all_event_masks", c_long),
                ("your_event_mask", c_long), ("do_not_propagate_mask", c_long),
                ("override_redirect", c_int), ("screen", c_void_p)]


class XClientMessageEvent(Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("window", c_ulong), ("message_type", c_ulong),
                ("format", c_int), ("data", c_long * 5)]


class XEvent(Union):
    _fields_ = [("type", c_int), ("xclient", XClientMessageEvent), ("pad", c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)


def start_display():
    """An Xvfb on a free display number; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


class Display:
    def __init__(self, name):
        self.x = ctypes.CDLL("libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = c_void_p
        x.XOpenDisplay.argtypes = [c_char_p]
        x.XDefaultRootWindow.restype = c_ulong
        x.XDefaultRootWindow.argtypes = [c_void_p]
        x.XInternAtom.restype = c_ulong
        x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
        x.XQueryTree.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_ulong),
                                 POINTER(POINTER(c_ulong)), POINTER(c_uint)]
        x.XGetWindowAttributes.argtypes = [c_void_p, c_ulong, POINTER(XWindowAttributes)]
        x.XGetWindowProperty.argtypes = [c_void_p, c_ulong, c_ulong, c_long, c_long, c_int,
                                         c_ulong, POINTER(c_ulong), POINTER(c_int),
                                         POINTER(c_ulong), POINTER(c_ulong),
                                         POINTER(POINTER(c_ubyte))]
        x.XGetInputFocus.argtypes = [c_void_p, POINTER(c_ulong), POINTER(c_int)]
        x.XSetInputFocus.argtypes = [c_void_p, c_ulong, c_int, c_ulong]
        x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, POINTER(XEvent)]
        x.XSync.argtypes = [c_void_p, c_int]
        x.XFlush.argtypes = [c_void_p]
        x.XFree.argtypes = [c_void_p]
        x.XCloseDisplay.argtypes = [c_void_p]
        # A window may go away between two requests: its errors are not fatal here.
        self._on_error = ERROR_HANDLER(lambda _display, _event: 0)
        x.XSetErrorHandler(self._on_error)
        self.dpy = x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {name}")
        self.root = x.XDefaultRootWindow(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)

    def atom(self, name):
        return self.x.XInternAtom(self.dpy, name.encode(), 0)

    def _children(self, window):
        root, parent, count = c_ulong(), c_ulong(), c_uint()
        children = POINTER(c_ulong)()
        if not self.x.XQueryTree(self.dpy, window, byref(root), byref(parent), byref(children),
                                 byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found

    def _cardinal(self, window, name):
        kind, fmt, count, after = c_ulong(), c_int(), c_ulong(), c_ulong()
        data = POINTER(c_ubyte)()
        if self.x.XGetWindowProperty(self.dpy, window, self.atom(name), 0, 1, 0,
                                     ANY_PROPERTY_TYPE, byref(kind), byref(fmt), byref(count),
                                     byref(after), byref(data)) != 0 or not data:
            return None
        value = ctypes.cast(data, POINTER(c_ulong))[0] if count.value and fmt.value == 32 else None
        self.x.XFree(data)
        return value

    def attributes(self, window):
        """The window's attributes, or None when it is gone."""
        attrs = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, byref(attrs)):
            return None
        return attrs

    def windows_of(self, pid, width, height):
        """The top-level windows of the process with that inner size."""
        found = []
        for window in self._children(self.root):
            if self._cardinal(window, "_NET_WM_PID") != pid:
                continue
            attrs = self.attributes(window)
            if attrs and (attrs.width, attrs.height) == (width, height):
                found.append(window)
        return found

    def viewable(self, window):
        attrs = self.attributes(window)
        return bool(attrs) and attrs.map_state == IS_VIEWABLE

    def focus(self):
        window, revert = c_ulong(), c_int()
        self.x.XGetInputFocus(self.dpy, byref(window), byref(revert))
        return window.value

    def focus_root(self):
        self.x.XSetInputFocus(self.dpy, self.root, REVERT_TO_PARENT, 0)
        self.x.XSync(self.dpy, 0)

    def request_close(self, window):
        """What a window manager sends when the user presses the window's close button."""
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self.atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0
        self.x.XSendEvent(self.dpy, window, 0, 0, byref(event))
        self.x.XFlush(self.dpy)

    def wait_for(self, what, condition, timeout):
        deadline = time.monotonic() + timeout
        while True:
            self.x.XSync(self.dpy, 0)
            value = condition()
            if value:
                return value
            if time.monotonic() >= deadline:
                raise AssertionError(f"{what}: not within {timeout} s")
            time.sleep(POLL_SECONDS)
