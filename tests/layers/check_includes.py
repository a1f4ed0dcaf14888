#!/usr/bin/env python3
"""Checks one library's includes against the layers, from what the build itself recorded.

The includes come from Ninja's dependency log (`ninja -t deps`: every header each object was
compiled with); the libraries, their sources and their links from the records the configure step
writes (one `library<TAB>kind<TAB>value` a line). A library may include a header of the project
only where the header's own library is itself or one it links, never from the folder of a
higher layer it does not link; Qt's GUI modules are for the window alone, and the protocol code
uses QtCore at most.

  check_includes.py RECORDS BUILD_DIR NINJA LIBRARY
"""
import collections
import os
import re
import subprocess
import sys

# The folders whose headers belong to a library above the protocol code.
HIGHER_FOLDERS = {
    "app": {"qtx_window"},
    "ctl": {"qtx_ctl"},
    "serve": {"qtx_serve", "qtx_device_lock"},
    "sim/gadget": {"qtx_gadget"},
    "sim": {"qtx_sim"},
}
GUI_MODULES = ("QtGui", "QtWidgets", "QtCharts", "QtDBus")
QT_HEADER = re.compile(r"/(Qt[A-Za-z]+)/[^/]+$")


def read_records(path):
    records = collections.defaultdict(lambda: collections.defaultdict(list))
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            library, kind, value = line.rstrip("\n").split("\t")
            records[library][kind].append(value)
    return records


def linked(records, library):
    """The project's libraries LIBRARY links, directly or through another one."""
    seen, todo = set(), [library]
    while todo:
        for link in records[todo.pop()]["link"]:
            if link in records and link not in seen:
                seen.add(link)
                todo.append(link)
    return seen


def objects_of(build_dir, ninja, library):
    """{source: [headers]} for every object of LIBRARY in Ninja's dependency log."""
    log = subprocess.run([ninja, "-C", build_dir, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    objects, current = {}, None
    for line in log.splitlines():
        if line and not line.startswith(" "):
            target = re.search(r"CMakeFiles/([^/]+)\.dir/", line)
            current = [] if target and target.group(1) == library else None
        elif line.strip() and current is not None:
            if not current:
                objects[os.path.realpath(line.strip())] = current
            current.append(os.path.realpath(line.strip()))
    return objects


def main():
    records_path, build_dir, ninja, library = sys.argv[1:5]
    records = read_records(records_path)
    src = os.path.realpath(records[library]["src"][0])
    allowed = {library} | linked(records, library)
    owner = {}
    for other, kinds in records.items():
        for source in kinds["source"]:
            owner[os.path.splitext(os.path.realpath(source))[0] + ".h"] = other

    objects = objects_of(build_dir, ninja, library)
    faults = []
    for source in records[library]["source"]:
        if source.endswith(".cpp") and os.path.realpath(source) not in objects:
            faults.append(f"{source}: no include record in the build (build it first)")
    for source, headers in sorted(objects.items()):
        for header in headers[1:]:
            qt = QT_HEADER.search(header)
            if qt and library != "qtx_window" and qt.group(1) in GUI_MODULES:
                faults.append(f"{source}: {header}: a GUI header outside the window")
            if qt and library == "qtx_protocol" and qt.group(1) != "QtCore":
                faults.append(f"{source}: {header}: the protocol code uses QtCore at most")
            if not header.startswith(src + os.sep):
                continue
            relative = os.path.relpath(header, src)
            if header in owner and owner[header] not in allowed:
                faults.append(f"{source}: {relative}: a header of {owner[header]}, "
                              f"which {library} does not link")
            for folder, owners in HIGHER_FOLDERS.items():
                if relative.startswith(folder + "/"):
                    if not owners & allowed:
                        faults.append(f"{source}: {relative}: from the folder of "
                                      f"{' and '.join(sorted(owners))}")
                    break
    if faults:
        print(f"{library} breaks the layers:\n  " + "\n  ".join(faults))
        return 1
    print(f"{library}: {len(objects)} objects, "
          f"{sum(len(h) - 1 for h in objects.values())} includes, all within its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
