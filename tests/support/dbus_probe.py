#!/usr/bin/python3
# A D-Bus client for the property service tests, on the python bindings: one call
# per run, its outcome as one line of JSON ({"value": ...} or {"error": name}).
#
# probe.py ADDRESS BUSNAME PATH introspect
# probe.py ADDRESS BUSNAME PATH get IFACE NAME
# probe.py ADDRESS BUSNAME PATH getall IFACE
# probe.py ADDRESS BUSNAME PATH set IFACE NAME KIND JSONVALUE   (KIND: b i s d u)
# probe.py ADDRESS BUSNAME PATH peer METHOD
# probe.py ADDRESS BUSNAME PATH raw INTERFACE METHOD SIGNATURE JSONARGS
import json
import sys
import xml.etree.ElementTree as ET

import dbus
import dbus.bus

PROPS = "org.freedesktop.DBus.Properties"
KINDS = {"b": dbus.Boolean, "i": dbus.Int32, "s": dbus.String, "d": dbus.Double, "u": dbus.UInt32}


def plain(v):
    if isinstance(v, dbus.Boolean):
        return {"b": bool(v)}
    if isinstance(v, dbus.Int32):
        return {"i": int(v)}
    if isinstance(v, dbus.String):
        return {"s": str(v)}
    if isinstance(v, dbus.Double):
        return {"d": float(v)}
    if isinstance(v, dbus.Dictionary):
        return {str(k): plain(x) for k, x in v.items()}
    return {"other": type(v).__name__}


def introspection(text):
    root = ET.fromstring(text)
    out = {"xml": text, "interfaces": {}}
    for iface in root.findall("interface"):
        props = []
        for p in iface.findall("property"):
            notes = {a.get("name"): a.get("value") for a in p.findall("annotation")}
            props.append([p.get("name"), p.get("type"), p.get("access"), notes])
        methods = sorted(m.get("name") for m in iface.findall("method"))
        out["interfaces"][iface.get("name")] = {"properties": props, "methods": methods}
    return out


def main():
    address, name, path, command = sys.argv[1:5]
    rest = sys.argv[5:]
    bus = dbus.bus.BusConnection(address)

    def call(interface, method, signature, args):
        return bus.call_blocking(name, path, interface, method, signature, args)

    try:
        if command == "introspect":
            text = call("org.freedesktop.DBus.Introspectable", "Introspect", "", ())
            result = introspection(str(text))
        elif command == "get":
            result = {"value": plain(call(PROPS, "Get", "ss", (rest[0], rest[1])))}
        elif command == "getall":
            result = {"value": plain(call(PROPS, "GetAll", "s", (rest[0],)))}
        elif command == "set":
            value = KINDS[rest[2]](json.loads(rest[3]))
            call(PROPS, "Set", "ssv", (rest[0], rest[1], value))
            result = {"value": None}
        elif command == "peer":
            reply = call("org.freedesktop.DBus.Peer", rest[0], "", ())
            result = {"value": None if reply is None else str(reply)}
        elif command == "raw":
            reply = call(rest[0], rest[1], rest[2], tuple(json.loads(rest[3])))
            result = {"value": None if reply is None else str(reply)}
        else:
            raise SystemExit("unknown command " + command)
    except dbus.exceptions.DBusException as e:
        result = {"error": e.get_dbus_name()}
    print(json.dumps(result))


main()
