#!/usr/bin/env python3
"""Presses keys on the X display of $DISPLAY through the XTest extension, as a keyboard does: one
line on standard input per press ("Tab", "shift+Tab"), answered with "ok" once the X server has it.
The pointer is first moved into the top left of the screen, where the window under test lies, so
that it has the keyboard focus."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")
xtst.XTestFakeMotionEvent(display, -1, 200, 200, 0)
x11.XSync(display, 0)


def keycode(name):
    return x11.XKeysymToKeycode(display, x11.XStringToKeysym({"shift": "Shift_L"}.get(name, name).encode()))


for line in sys.stdin:
    keys = [keycode(k) for k in line.strip().split("+")]
    for code in keys:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
    for code in reversed(keys):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XSync(display, 0)
    print("ok", flush=True)
