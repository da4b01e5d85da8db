#!/usr/bin/env python3
"""Builds and inspects property lists with nothing but Python's plistlib, so
that tests can check our reader and writer against an independent one.

JSON stands in for the values plistlib knows: {"$uid": n} is a UID,
{"$data": "text"} bytes (each character one byte), {"$real": x} a real;
other JSON values map as usual.

  plisttool.py dump [--xml]   JSON on stdin  -> property list bytes on stdout
  plisttool.py load           property list  -> JSON on stdout
  plisttool.py decode         keyed archive  -> JSON of its object graph on
                              stdout, after checking the public layout;
                              exit 1 with a reason on stderr when it fails
"""
import json
import plistlib
import sys


def from_json(v):
    if isinstance(v, dict):
        if set(v) == {"$uid"}:
            return plistlib.UID(v["$uid"])
        if set(v) == {"$data"}:
            return v["$data"].encode("latin-1")
        if set(v) == {"$real"}:
            return float(v["$real"])
        return {k: from_json(x) for k, x in v.items()}
    if isinstance(v, list):
        return [from_json(x) for x in v]
    return v


def to_json(v):
    if isinstance(v, plistlib.UID):
        return {"$uid": v.data}
    if isinstance(v, bytes):
        return {"$data": v.decode("latin-1")}
    if isinstance(v, float):
        return {"$real": v}
    if isinstance(v, dict):
        return {k: to_json(x) for k, x in v.items()}
    if isinstance(v, list):
        return [to_json(x) for x in v]
    return v


class Damaged(Exception):
    pass


def decode(archive):
    """The object graph of an archive in the public layout: strings as JSON
    strings, arrays as {"class", "items"}, dictionaries as {"class",
    "entries": [[key, value], ...]}, colours as {"class", "space", and the
    space's component key as text}."""
    if archive.get("$archiver") != "NSKeyedArchiver" or archive.get("$version") != 100000:
        raise Damaged("not a keyed archive")
    if set(archive) != {"$archiver", "$version", "$top", "$objects"}:
        raise Damaged("unexpected top-level keys %r" % sorted(archive))
    objects = archive["$objects"]
    if objects[0] != "$null":
        raise Damaged("$objects does not start with $null")
    if set(archive["$top"]) != {"root"}:
        raise Damaged("unexpected $top keys")
    names = [o["$classname"] for o in objects if isinstance(o, dict) and "$classname" in o]
    if len(names) != len(set(names)):
        raise Damaged("a class is stored twice")
    for o in objects:
        if isinstance(o, dict) and "$classname" in o:
            if o["$classes"] != [o["$classname"], "NSObject"]:
                raise Damaged("class chain %r" % o["$classes"])

    def obj(uid):
        if not isinstance(uid, plistlib.UID) or not 0 < uid.data < len(objects):
            raise Damaged("bad reference %r" % (uid,))
        o = objects[uid.data]
        if isinstance(o, str):
            return o
        cls = objects[o["$class"].data]["$classname"]
        if cls == "NSArray":
            if set(o) != {"$class", "NS.objects"}:
                raise Damaged("array keys %r" % sorted(o))
            return {"class": cls, "items": [obj(u) for u in o["NS.objects"]]}
        if cls == "NSDictionary":
            if set(o) != {"$class", "NS.keys", "NS.objects"}:
                raise Damaged("dictionary keys %r" % sorted(o))
            keys = [obj(u) for u in o["NS.keys"]]
            if not all(isinstance(k, str) for k in keys):
                raise Damaged("a key is not a string")
            return {"class": cls, "entries": [[k, obj(u)] for k, u in zip(keys, o["NS.objects"])]}
        if cls == "NSColor":
            space = o["NSColorSpace"]
            key = {1: "NSRGB", 2: "NSRGB", 3: "NSWhite", 4: "NSWhite", 5: "NSCMYK"}[space]
            if set(o) != {"$class", "NSColorSpace", key}:
                raise Damaged("colour keys %r" % sorted(o))
            return {"class": cls, "space": space, key: o[key].decode("ascii")}
        raise Damaged("class %s" % cls)

    return obj(archive["$top"]["root"])


def main():
    command = sys.argv[1]
    if command == "dump":
        fmt = plistlib.FMT_XML if "--xml" in sys.argv else plistlib.FMT_BINARY
        value = from_json(json.load(sys.stdin))
        sys.stdout.buffer.write(plistlib.dumps(value, fmt=fmt, sort_keys=False))
    elif command == "load":
        json.dump(to_json(plistlib.loads(sys.stdin.buffer.read())), sys.stdout)
    elif command == "decode":
        try:
            json.dump(decode(plistlib.loads(sys.stdin.buffer.read())), sys.stdout)
        except (Damaged, KeyError, TypeError, IndexError, AttributeError) as e:
            print("damaged: %s" % e, file=sys.stderr)
            sys.exit(1)
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
