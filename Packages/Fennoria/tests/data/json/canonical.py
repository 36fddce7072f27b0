#!/usr/bin/env python3
"""Prints, for every file named on the command line, one line
"<file>\t<canonical tree>" as Python's json module reads the file (UTF-8).

Canonical form: object {key:value,...} with keys as UTF-16 hex, array [...],
string s<UTF-16 hex>, number n<text as written>, t / f / z for true, false,
null. A file whose root is not an object or array gives SCALAR; a file that
Python refuses gives ERROR."""
import json
import sys


class Obj(list):
    pass


class Num(str):
    pass


def hex16(s):
    return s.encode("utf-16-be", "surrogatepass").hex()


def canon(v):
    if isinstance(v, Obj):
        return "{" + ",".join(hex16(k) + ":" + canon(x) for k, x in v) + "}"
    if isinstance(v, list):
        return "[" + ",".join(canon(x) for x in v) + "]"
    if isinstance(v, Num):
        return "n" + v
    if v is True:
        return "t"
    if v is False:
        return "f"
    if v is None:
        return "z"
    if isinstance(v, str):
        return "s" + hex16(v)
    raise ValueError(type(v))


def reject(name):
    raise ValueError(name)


def main():
    for path in sys.argv[1:]:
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8")
            v = json.loads(text, object_pairs_hook=Obj, parse_int=Num,
                           parse_float=Num, parse_constant=reject)
            out = canon(v) if isinstance(v, list) else "SCALAR"
        except (ValueError, RecursionError):
            out = "ERROR"
        print(path + "\t" + out)


main()
