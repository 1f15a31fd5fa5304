"""Stands in for the desktop's file manager on a session bus: owns
org.freedesktop.FileManager1 and appends the URIs of every ShowItems call to a file.

    python3 fake_file_manager.py RECORD_FILE   (prints "ready" once the name is owned)
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.record = record

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):  # noqa: N802 (D-Bus method name)
        with open(self.record, "a", encoding="utf-8") as out:
            out.writelines(f"{uri}\n" for uri in uris)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    manager = FileManager(bus, sys.argv[1])
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
