#!/usr/bin/python3
"""What a screen reader gets from the demo window through the real AT-SPI registry.

Run inside a private session bus on an X server (tests/a11y/run_atspi_check.sh starts both):
starts the demo, waits for it on the accessibility bus, checks the names, descriptions and roles
of its controls, opens the history by the satellite chart's press action and reads the history
with the arrow keys. Exits 0 when everything holds, 1 with the reasons otherwise.
"""
import os
import subprocess
import sys
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_LINK, pyatspi.ROLE_CHART,
}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def wait_for(find, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    return None


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        except Exception:
            pass
    return None


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))


def named(root, name, role=None):
    for node in nodes(root):
        if node.name == name and (role is None or node.getRole() == role):
            return node
    return None


def starting(root, prefix, role):
    for node in nodes(root):
        if node.getRole() == role and (node.name or '').startswith(prefix):
            return node
    return None


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check('Press' in names, f'{node.name!r} offers no Press action: {names}')
    if 'Press' in names:
        action.doAction(names.index('Press'))


def key(symbol):
    pyatspi.Registry.generateKeyboardEvent(symbol, None, pyatspi.KEY_SYM)
    time.sleep(0.1)


def main():
    demo = subprocess.Popen([sys.argv[1]], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1'))
    try:
        app = wait_for(lambda: application(demo.pid))
        if app is None:
            print('the demo never appeared on the accessibility bus')
            return 1
        window = app.getChildAtIndex(0)
        # Wait for the first device to be shown.
        wait_for(lambda: starting(window, 'UTC time: 20', pyatspi.ROLE_PUSH_BUTTON))

        controls = [n for n in nodes(window) if n.getRole() in INTERACTIVE and n.parent.getRole() not in (pyatspi.ROLE_LIST,)]
        names = [c.name for c in controls]
        for c in controls:
            check(bool(c.name), f'a {c.getRoleName()} has no name')
            check(bool(c.description), f'{c.name!r} has no description')
        check(len(names) == len(set(names)), f'controls share a name: {sorted(names)}')
        for wanted in ['OUT1 frequency', 'OUT2 frequency', 'Set OUT1', 'Set OUT2', 'OUT1 low power',
                       'OUT2 low power']:
            check(wanted in names, f'no control named {wanted!r}')
        # A list's name is its value; its caption labels it.
        lists = [c for c in controls if c.getRole() == pyatspi.ROLE_COMBO_BOX]
        labels = sorted(labelled_by(c) for c in lists)
        check(labels == ['Dynamic model', 'Serial number'], f'the lists are labelled {labels}')
        check(starting(window, 'UTC time', pyatspi.ROLE_PUSH_BUTTON) is not None, 'UTC is no button')
        check(starting(window, 'GPS position', pyatspi.ROLE_LINK) is not None, 'the position is no link')
        check(named(window, "Maker's web site", pyatspi.ROLE_LINK) is not None, 'the logo is no link')
        chart = named(window, 'Satellite signal chart', pyatspi.ROLE_CHART)
        check(chart is not None, 'the satellite chart is not a named chart')
        if chart is None:
            return 1

        # The history, from the chart's action, read with the keyboard.
        press(chart)
        history = wait_for(lambda: next((app.getChildAtIndex(i) for i in range(app.childCount)
                                         if (app.getChildAtIndex(i).name or '').startswith('History of')), None))
        check(history is not None, 'pressing the chart opened no history window')
        if history is None:
            return 1
        plot = wait_for(lambda: named(history, 'History chart'))
        readout = named(history, 'Values at the cursor')
        check(plot is not None and readout is not None, 'the history chart or its readout is unnamed')
        if plot is None or readout is None:
            return 1
        before = plot.description
        plot.queryComponent().grabFocus()
        time.sleep(0.3)
        key(0xff50)  # Home: the span's start
        key(0xff57)  # End: the newest epoch
        key(0xff51)  # Left
        text = readout.queryText().getText(0, -1) if 'Text' in pyatspi.listInterfaces(readout) else readout.name
        check(' UTC ' in plot.description and plot.description != before,
              f'the keyboard cursor gave the chart no readout: {plot.description!r}')
        check(' UTC ' in (text or '') or ' UTC ' in plot.description,
              f'the readout does not follow the cursor: {text!r}')
        key(0xff1b)  # Escape closes the history
        check(wait_for(lambda: None if history.getState().contains(pyatspi.STATE_SHOWING) else True, 5),
              'Escape did not close the history window')
    finally:
        demo.terminate()
        demo.wait(10)
    for f in failures:
        print('FAIL:', f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
