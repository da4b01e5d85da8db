#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus with plistlib: packages in the public
layout, as the platform's archiver and Orrery write them.
Run from anywhere: python3 tests/fuzz/make_corpus.py"""
import os
import plistlib
from plistlib import UID

here = os.path.dirname(os.path.abspath(__file__))


def archive(objects):
    return plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": UID(1)},
                           "$objects": ["$null"] + objects}, fmt=plistlib.FMT_BINARY, sort_keys=False)


def cls(name, *supers):
    return {"$classes": [name, *supers, "NSObject"], "$classname": name}


KEYS = ["tsecs", "name", "state", "styleindex", "surfaceindex", "xvalue", "yvalue", "zvalue", "radius", "color",
        "value1", "value2", "value3", "value4", "value5"]


def planet_list(records, array_class="NSArray", dict_class="NSDictionary"):
    """records: lists of 15 values, texts but the colour ([space, key, text])."""
    objects = [None, cls(array_class), cls(dict_class), cls("NSColor")] + KEYS
    key_uids = [UID(5 + i) for i in range(len(KEYS))]
    roots = []
    for r in records:
        value_uids = []
        for v in r:
            if isinstance(v, list):
                space, key, text = v
                objects.append({"NSColorSpace": space, key: text.encode() + b"\0", "$class": UID(4)})
            else:
                objects.append(v)
            value_uids.append(UID(len(objects)))
        objects.append({"NS.keys": key_uids, "NS.objects": value_uids, "$class": UID(3)})
        roots.append(UID(len(objects)))
    objects[0] = {"NS.objects": roots, "$class": UID(2)}
    return archive(objects)


def write(folder, name, data):
    with open(os.path.join(here, "corpus", folder, name), "wb") as f:
        f.write(data)


earth = ["1700000000", "Earth", "1", "0", "0", "0", "0", "0", "24", [1, "NSRGB", "0 0 1"], "0", "0", "0", "0", "0"]
venus = ["1700000001", "Vénus ☉", "0", "12", "48", "-12.5", "+.5", "3", "0.1", [3, "NSWhite", "0.5 0.25"],
         "0", "0", "0", "0", "0"]
write("archive", "data1-two-planets", planet_list([earth, venus]))
write("archive", "data1-mutable", planet_list([venus], "NSMutableArray", "NSMutableDictionary"))
write("archive", "data1-empty", planet_list([]))
colour = {"NSColorSpace": 1, "NSRGB": b"1 0.5 0.25 1\0", "$class": UID(3)}
write("archive", "data3-five-colours",
      archive([{"NS.objects": [UID(4)] * 5, "$class": UID(2)}, cls("NSArray"), cls("NSColor"), colour]))
write("archive", "data3-cmyk-named",
      archive([{"NS.objects": [UID(4), UID(5)], "$class": UID(2)}, cls("NSArray"), cls("NSColor"),
               {"NSColorSpace": 5, "NSCMYK": b"0 1 0.5 0.5\0", "$class": UID(3)},
               {"NSColorSpace": 6, "NSCatalogName": UID(6), "NSColorName": UID(7), "NSColor": UID(4),
                "$class": UID(3)}, "System", "controlColor"]))
write("archive", "mutable-string",
      archive([{"NS.objects": [UID(3)], "$class": UID(2)}, cls("NSArray"),
               {"NS.string": "text", "$class": UID(4)}, cls("NSMutableString", "NSString")]))

settings = ["800", "600", "0", "45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1",
            "0.000000", "0.000000", "100.000000"] + ["0"] * 18
write("scenesettings", "data2.xml", plistlib.dumps(settings, fmt=plistlib.FMT_XML))
write("scenesettings", "data2-binary", plistlib.dumps(settings, fmt=plistlib.FMT_BINARY))
write("scenesettings", "mixed.xml", plistlib.dumps(
    {"a": [1, 2.5, True, b"\0\1", "x &amp; <y>"], "b": {"c": []}}, fmt=plistlib.FMT_XML))

# Hostile shapes for the mutations to start from: a document type with
# declarations of its own and stray close tags, and one text that many
# references share (plistlib writes equal texts once).
write("scenesettings", "doctype-subset.xml",
      b'<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist [ <!ENTITY e "x">' + b"</a>" * 8 + b"]>\n"
      b'<plist version="1.0"><array>' + b"<array>" * 4 + b"<string>&e;</string>" + b"</array>" * 4
      + b"</array></plist>\n")
# Quoted values holding ">" and a comment opening, which hide nesting from a
# scan that does not read quotes as the XML library does.
write("scenesettings", "quoted-values.xml",
      b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><array a="><!--">' + b"<array>" * 8
      + b'<?x "?></array>"?><array z="-->">' + b"</array>" * 9 + b"</array></plist>\n")
write("scenesettings", "unclosed.xml", plistlib.dumps(settings, fmt=plistlib.FMT_XML).replace(b"</plist>", b""))
write("scenesettings", "shared-text-binary", plistlib.dumps(["A" * 300] * 40, fmt=plistlib.FMT_BINARY))
write("archive", "data1-shared-text",
      archive([{"NS.objects": [UID(3)] * 3, "$class": UID(2)}, cls("NSArray"), "B" * 300, "B" * 300, "B" * 300]))
write("archive", "data1-xml",
      plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": {"CF$UID": 1}},
                      "$objects": ["$null", "x"]}, fmt=plistlib.FMT_XML))
