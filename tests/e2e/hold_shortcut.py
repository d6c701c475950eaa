#!/usr/bin/env python3
"""Another program holding a key combination: grabs Control+Shift+space (with and without
Caps/Num Lock) on the root window of $DISPLAY, prints "held" once the server has granted it,
and keeps it until killed."""
import ctypes
import ctypes.util
import signal
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                         ctypes.c_int, ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

XK_space, ShiftMask, LockMask, ControlMask, Mod2Mask, GrabModeAsync = 0x20, 1, 2, 4, 16, 1

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
root = x11.XDefaultRootWindow(display)
keycode = x11.XKeysymToKeycode(display, XK_space)
for locks in (0, LockMask, Mod2Mask, LockMask | Mod2Mask):
    x11.XGrabKey(display, keycode, ControlMask | ShiftMask | locks, root, 0, GrabModeAsync, GrabModeAsync)
x11.XSync(display, 0)
print("held", flush=True)
signal.sigwait({signal.SIGTERM, signal.SIGINT})
