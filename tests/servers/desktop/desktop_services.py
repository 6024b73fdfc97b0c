#!/usr/bin/python3
"""A notification server and a StatusNotifier watcher + host for a private
session bus, so the program's tray and system notifications meet a real
D-Bus peer in tests. A test interface lists what arrived and clicks things.

usage: desktop_services.py READY_FILE [--no-host]
"""
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
NOTIFY = "org.freedesktop.Notifications"
PROPS = "org.freedesktop.DBus.Properties"
TEST = "app.pelmora.test.Desktop"


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.next_id = 1
        self.shown = []

    @dbus.service.method(NOTIFY, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, icon, summary, body, actions, hints, timeout):
        nid = replaces_id or self.next_id
        self.next_id += 1
        self.shown.append({"id": int(nid), "app": str(app_name), "summary": str(summary), "body": str(body),
                           "actions": [str(a) for a in actions]})
        return nid

    @dbus.service.method(NOTIFY, in_signature="u")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.method(NOTIFY, out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NOTIFY, out_signature="ssss")
    def GetServerInformation(self):
        return ("pelmora-test", "pelmora", "1.0", "1.2")

    @dbus.service.signal(NOTIFY, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.signal(NOTIFY, signature="us")
    def ActionInvoked(self, nid, key):
        pass


class Watcher(dbus.service.Object):
    def __init__(self, bus, host):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []
        self.host = host

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        if service.startswith("/"):
            item = sender + service
        else:
            item = service + "/StatusNotifierItem"
        if item not in self.items:
            self.items.append(item)
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        self.host = True
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def props(self):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
                "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.props()[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props()


class Desktop(dbus.service.Object):
    """What the tests ask of the desktop: what was shown, and clicks."""

    def __init__(self, bus, notifications, watcher):
        super().__init__(bus, "/app/pelmora/test")
        self.bus = bus
        self.notifications = notifications
        self.watcher = watcher

    @dbus.service.method(TEST, out_signature="s")
    def Notifications(self):
        return json.dumps(self.notifications.shown)

    @dbus.service.method(TEST, in_signature="us")
    def InvokeAction(self, nid, key):
        self.notifications.ActionInvoked(nid, key)

    @dbus.service.method(TEST, out_signature="s")
    def Items(self):
        return json.dumps(self.watcher.items)

    def _item(self, index):
        entry = self.watcher.items[index]
        name, path = entry.split("/", 1)
        return self.bus.get_object(name, "/" + path), name

    @dbus.service.method(TEST, in_signature="i", out_signature="s")
    def Item(self, index):
        """The item's properties and its menu as a JSON text."""
        obj, name = self._item(index)
        props = obj.GetAll("org.kde.StatusNotifierItem", dbus_interface=PROPS)
        menu_path = str(props.get("Menu", ""))
        menu = []
        if menu_path:
            m = self.bus.get_object(name, menu_path)
            _rev, layout = m.GetLayout(0, -1, [], dbus_interface="com.canonical.dbusmenu")
            for child in layout[2]:
                cid, cprops, _ = child
                menu.append({"id": int(cid), "label": str(cprops.get("label", "")),
                             "enabled": bool(cprops.get("enabled", True)), "type": str(cprops.get("type", ""))})
        tip = props.get("ToolTip", ("", [], "", ""))
        return json.dumps({"title": str(props.get("Title", "")), "status": str(props.get("Status", "")),
                           "id": str(props.get("Id", "")), "menu": menu,
                           "iconName": str(props.get("IconName", "")),
                           "iconThemePath": str(props.get("IconThemePath", "")),
                           "pixmaps": [[int(w), int(h), len(data)] for w, h, data in props.get("IconPixmap", [])],
                           "toolTip": str(tip[2]), "itemIsMenu": bool(props.get("ItemIsMenu", True))})

    @dbus.service.method(TEST, in_signature="is")
    def ClickMenu(self, index, label):
        obj, name = self._item(index)
        menu_path = str(obj.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=PROPS))
        m = self.bus.get_object(name, menu_path)
        _rev, layout = m.GetLayout(0, -1, [], dbus_interface="com.canonical.dbusmenu")
        for cid, cprops, _ in layout[2]:
            if str(cprops.get("label", "")) == label:
                m.Event(cid, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                        dbus_interface="com.canonical.dbusmenu")
                return
        raise dbus.exceptions.DBusException("no menu item " + label)

    @dbus.service.method(TEST, in_signature="i")
    def Activate(self, index):
        """What a panel sends on a left click of the icon."""
        obj, _ = self._item(index)
        obj.Activate(0, 0, dbus_interface="org.kde.StatusNotifierItem")

    @dbus.service.method(TEST, in_signature="i")
    def SecondaryActivate(self, index):
        obj, _ = self._item(index)
        obj.SecondaryActivate(0, 0, dbus_interface="org.kde.StatusNotifierItem")


def main():
    ready_file = sys.argv[1]
    host = "--no-host" not in sys.argv
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = [dbus.service.BusName(NOTIFY, bus), dbus.service.BusName(WATCHER, bus),
            dbus.service.BusName("org.kde.StatusNotifierHost-%d" % os.getpid(), bus)]
    notifications = Notifications(bus)
    watcher = Watcher(bus, host)
    desktop = Desktop(bus, notifications, watcher)
    keep += [notifications, watcher, desktop]
    with open(ready_file, "w") as f:
        f.write("ready\n")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
