#!/usr/bin/python3
# A desktop's tray as the tray tests meet it: a StatusNotifierWatcher with a host
# registered, on the session bus this runs in. It starts the program under test,
# and when that program registers its tray item reads the item's IconPixmap and
# prints it:
#   RESULT <width> <height> <base64 of the ARGB32 bytes, big-endian>
# With --no-watcher it only runs the program, so that the program finds no tray.
# Every line the program prints is passed on. It ends the program and exits once it
# has a result, or after 60 s without one.
#
#   tray_peer.py [--no-watcher] -- program args...

import base64
import os
import subprocess
import sys
import threading

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
PROPS = "org.freedesktop.DBus.Properties"


class Watcher(dbus.service.Object):
    def __init__(self, bus, on_item):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.items = []
        self.on_item = on_item

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = "/StatusNotifierItem"
        if service.startswith("/"):
            path, service = service, sender
        self.items.append(service + path)
        self.StatusNotifierItemRegistered(service + path)
        # Read it once the caller is back in its event loop.
        GLib.timeout_add(200, lambda: self.on_item(service, path))

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def _props(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    # Qt reads the watcher's properties through an interface built from the
    # introspection data, which must therefore list them.
    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s",
                         path_keyword="object_path", connection_keyword="connection")
    def Introspect(self, object_path, connection):
        xml = dbus.service.Object.Introspect(self, object_path, connection)
        props = ('<property name="RegisteredStatusNotifierItems" type="as" access="read"/>'
                 '<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>'
                 '<property name="ProtocolVersion" type="i" access="read"/>')
        marker = '<interface name="%s">' % WATCHER
        return xml.replace(marker, marker + props)

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self._props()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._props()


def main():
    args = sys.argv[1:]
    with_watcher = True
    if args and args[0] == "--no-watcher":
        with_watcher = False
        args = args[1:]
    if args and args[0] == "--":
        args = args[1:]

    DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.SessionBus()
    status = {"code": 1}

    def finish(code):
        status["code"] = code
        loop.quit()
        return False

    def read_item(service, path, tries=[0]):
        try:
            item = bus.get_object(service, path)
            pixmaps = item.Get(ITEM, "IconPixmap", dbus_interface=PROPS)
        except dbus.DBusException as e:
            print("PEER cannot read the item: %s" % e, flush=True)
            return finish(1)
        if len(pixmaps) == 0:
            tries[0] += 1
            if tries[0] < 25:
                GLib.timeout_add(200, lambda: read_item(service, path))
                return False
            print("PEER the item has no IconPixmap", flush=True)
            return finish(1)
        width, height, data = max(pixmaps, key=lambda p: int(p[0]) * int(p[1]))
        print("RESULT %d %d %s" % (int(width), int(height),
                                   base64.b64encode(bytes(data)).decode()), flush=True)
        return finish(0)

    if with_watcher:
        name = dbus.service.BusName(WATCHER, bus)
        watcher = Watcher(bus, read_item)  # noqa: F841 (kept alive by the loop)

    program = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)

    def relay():
        for line in program.stdout:
            print(line.rstrip("\n"), flush=True)
            # Without a watcher the run is over once the program has said all it
            # will; stopping at its MODE line would cut off the lines after it.
            if line.startswith("DONE") and not with_watcher:
                GLib.idle_add(lambda: finish(0))
            elif line.startswith("MODE window") and with_watcher:
                GLib.idle_add(lambda: finish(1))
        GLib.idle_add(lambda: finish(status["code"]))

    threading.Thread(target=relay, daemon=True).start()
    GLib.timeout_add_seconds(60, lambda: finish(1))
    loop.run()
    program.terminate()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()
    sys.exit(status["code"])


if __name__ == "__main__":
    main()
