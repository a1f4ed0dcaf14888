#!/usr/bin/env python3
"""Checks the tool's targets against the layers, from what the build itself recorded.

The includes come from Ninja's dependency log (`ninja -t deps`: every header each object was
compiled with); each target's folder, build folder, sources, exported include folders and links
from the records the configure step writes (one `target<TAB>kind<TAB>value` a line).

  check_includes.py RECORDS BUILD_DIR NINJA TARGET   one target:
    - it exports its own folders alone (its source folder or its build folder);
    - every header of the project it was compiled with lies in its own folder or in the folder
      of a library it links, directly or through another one;
    - Qt's GUI modules only where the window is, QtCore at most in the protocol code.
  check_includes.py RECORDS BUILD_DIR NINJA --circles
    no two folders include each other, through any chain of includes.
"""
import collections
import os
import re
import subprocess
import sys

GUI_MODULES = ("QtGui", "QtWidgets", "QtCharts", "QtDBus")
QT_HEADER = re.compile(r"/(Qt[A-Za-z]+)/[^/]+$")
WINDOW = "qtx_window"
PROTOCOL = "qtx_protocol"


def read_records(path):
    records = collections.defaultdict(lambda: collections.defaultdict(list))
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            target, kind, value = line.rstrip("\n").split("\t")
            records[target][kind].append(value)
    return records


def linked(records, target):
    """The project's libraries TARGET links, directly or through another one."""
    seen, todo = set(), [target]
    while todo:
        for link in records[todo.pop()]["link"]:
            if link in records and link not in seen:
                seen.add(link)
                todo.append(link)
    return seen


def inside(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class Owners:
    """Which target's folder (source or build) a file lies in; the deepest folder wins."""

    def __init__(self, records):
        self.folders = []
        for target, kinds in records.items():
            for kind in ("folder", "build"):
                for folder in kinds[kind]:
                    self.folders.append((os.path.realpath(folder), target))
        self.folders.sort(key=lambda entry: -len(entry[0]))
        self.by_folder = collections.defaultdict(set)
        for folder, target in self.folders:
            self.by_folder[folder].add(target)

    def of(self, path):
        for folder, _ in self.folders:
            if inside(path, folder):
                return folder, self.by_folder[folder]
        return None, set()


def dependency_log(build_dir, ninja):
    """{target: {source: [headers]}} from Ninja's dependency log."""
    log = subprocess.run([ninja, "-C", build_dir, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    objects = collections.defaultdict(dict)
    current = None
    for line in log.splitlines():
        if line and not line.startswith(" "):
            target = re.search(r"CMakeFiles/([^/]+)\.dir/", line)
            current = [] if target else None
            current_target = target.group(1) if target else None
        elif line.strip() and current is not None:
            if not current:
                objects[current_target][os.path.realpath(line.strip())] = current
            current.append(os.path.realpath(line.strip()))
    return objects


def check_target(records, objects, target):
    owners = Owners(records)
    own = {os.path.realpath(f) for kind in ("folder", "build") for f in records[target][kind]}
    allowed = {target} | linked(records, target)
    gui_allowed = target == WINDOW or WINDOW in allowed
    faults = []
    for exported in records[target]["exports"]:
        if not any(inside(os.path.realpath(exported), folder) for folder in own):
            faults.append(f"exports {exported}, outside its own folders")
    built = objects.get(target, {})
    for source in records[target]["source"]:
        if source.endswith(".cpp") and os.path.realpath(source) not in built:
            faults.append(f"{source}: no include record in the build (build it first)")
    for source, headers in sorted(built.items()):
        for header in headers[1:]:
            qt = QT_HEADER.search(header)
            if qt and not gui_allowed and qt.group(1) in GUI_MODULES:
                faults.append(f"{source}: {header}: a GUI header outside the window")
            if qt and target == PROTOCOL and qt.group(1) != "QtCore":
                faults.append(f"{source}: {header}: the protocol code uses QtCore at most")
            folder, header_owners = owners.of(header)
            if folder and not header_owners & allowed:
                faults.append(f"{source}: {header}: a header of "
                              f"{' and '.join(sorted(header_owners))}, which {target} does not link")
    if faults:
        print(f"{target} breaks the layers:\n  " + "\n  ".join(faults))
        return 1
    print(f"{target}: {len(built)} objects, "
          f"{sum(len(h) - 1 for h in built.values())} includes, all within its layer")
    return 0


def check_circles(records, objects):
    """Fails when a folder's includes lead, through other folders, back into it."""
    owners = Owners(records)
    edges = collections.defaultdict(set)
    for target in records:
        for source, headers in objects.get(target, {}).items():
            origin, _ = owners.of(source)
            for header in headers[1:]:
                folder, _ = owners.of(header)
                if origin and folder and folder != origin:
                    edges[origin].add(folder)
    faults = []
    for start in sorted(edges):
        todo, seen = list(edges[start]), set()
        while todo:
            folder = todo.pop()
            if folder == start:
                faults.append(f"{start} includes, through other folders, its own headers")
                break
            if folder not in seen:
                seen.add(folder)
                todo.extend(edges[folder])
    if faults:
        print("the folders include each other:\n  " + "\n  ".join(faults))
        return 1
    print(f"{len(edges)} folders include others, none in a circle")
    return 0


def main():
    records_path, build_dir, ninja, which = sys.argv[1:5]
    records = read_records(records_path)
    objects = dependency_log(build_dir, ninja)
    if which == "--circles":
        return check_circles(records, objects)
    return check_target(records, objects, which)


if __name__ == "__main__":
    sys.exit(main())
