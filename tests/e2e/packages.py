"""Project packages for the end-to-end tests, built and read with nothing but
plistlib, in the public keyed-archive layout."""
import os
import plistlib


def unarchive(path):
    """A keyed archive as plain Python values (strings, lists, dicts, colours
    as ("color", space, components))."""
    with open(path, "rb") as f:
        top = plistlib.load(f)
    assert top["$archiver"] == "NSKeyedArchiver" and top["$version"] == 100000, top.keys()
    objects = top["$objects"]
    assert objects[0] == "$null"

    def resolve(uid):
        o = objects[uid.data]
        if isinstance(o, str):
            return o
        cls = objects[o["$class"].data]["$classname"]
        if cls in ("NSArray", "NSMutableArray"):
            return [resolve(u) for u in o["NS.objects"]]
        if cls in ("NSDictionary", "NSMutableDictionary"):
            return {resolve(k): resolve(v) for k, v in zip(o["NS.keys"], o["NS.objects"])}
        if cls == "NSColor":
            return ("color", o["NSColorSpace"], o["NSRGB"].rstrip(b"\0").decode())
        raise AssertionError("class " + cls)

    return resolve(top["$top"]["root"])


def archive(root):
    """Writes plain values as a keyed archive in the public layout."""
    objects = ["$null"]
    classes = {}

    def cls(name):
        if name not in classes:
            objects.append({"$classname": name, "$classes": [name, "NSObject"]})
            classes[name] = plistlib.UID(len(objects) - 1)
        return classes[name]

    def add(v):
        if isinstance(v, str):
            objects.append(v)
            return plistlib.UID(len(objects) - 1)
        if isinstance(v, tuple):
            objects.append({"$class": cls("NSColor"), "NSColorSpace": 1, "NSRGB": v[1].encode() + b"\0"})
            return plistlib.UID(len(objects) - 1)
        index = len(objects)
        objects.append(None)
        if isinstance(v, list):
            objects[index] = {"$class": cls("NSArray"), "NS.objects": [add(x) for x in v]}
        else:
            keys = [add(k) for k in v]
            values = [add(x) for x in v.values()]
            objects[index] = {"$class": cls("NSDictionary"), "NS.keys": keys, "NS.objects": values}
        return plistlib.UID(index)

    root_uid = add(root)
    return plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": root_uid},
                           "$objects": objects}, fmt=plistlib.FMT_BINARY)


def write_package(path, width, height, backdrop, planets, damaged=False):
    os.makedirs(path)
    settings = [width, height, backdrop, "45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1",
                "0.000000", "0.000000", "100.000000"] + ["0"] * 18
    with open(os.path.join(path, "data2.xml"), "wb") as f:
        data = plistlib.dumps(settings, fmt=plistlib.FMT_XML)
        f.write(data[:len(data) // 2] if damaged else data)
    with open(os.path.join(path, "data1.xml"), "wb") as f:
        f.write(archive(planets))
    with open(os.path.join(path, "data3.xml"), "wb") as f:
        f.write(archive([("color", "1 1 1 1")] * 5))


def planet(tsecs, name, shown="1", x="0", radius="80"):
    return {"tsecs": tsecs, "name": name, "state": shown, "styleindex": "0", "surfaceindex": "0", "xvalue": x,
            "yvalue": "0", "zvalue": "0", "radius": radius, "color": ("color", "0 0 1 1"),
            "value1": "7", "value2": "0", "value3": "0", "value4": "0", "value5": "0"}
