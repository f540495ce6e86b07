#!/usr/bin/python3
"""A screen reader's view of one program over the desktop's accessibility bus (AT-SPI).

Reads one command per line on stdin and answers one line on stdout, "ok ..." or "fail ...":
  app NAME                  wait until the program NAME is on the bus
  find NAME                 wait until an object named NAME is showing
  set-text NAME TEXT        put TEXT into the text field named NAME
  press NAME                run the first action of the control named NAME
  listen                    from now on, note every change of an object's name
  heard NAME                wait until an object was renamed NAME; answers how often it was
  quit
Arguments are separated by tabs. Every wait ends after the seconds given with --timeout.
"""

import argparse
import sys
import time

import pyatspi
from gi.repository import GLib

app = None
timeout = 20.0
renamed = []


def answer(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def showing(acc):
    try:
        states = acc.getState()
        return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)
    except Exception:
        return False


def walk(acc, depth=0):
    """Every showing object below acc, depth first."""
    if acc is None or depth > 60:
        return
    yield acc
    try:
        count = acc.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def pump(seconds):
    """Lets the bus's events arrive for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def until(find, what):
    """Polls find() until it gives something, for at most the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        found = find()
        if found is not None:
            return found
        if time.monotonic() > deadline:
            raise LookupError(what)
        pump(0.1)


def on_renamed(event):
    name = event.any_data
    if not isinstance(name, str):
        try:
            name = event.source.name
        except Exception:
            return
    renamed.append(name)


def find_app(name):
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                candidate = desktop.getChildAtIndex(i)
                if candidate is not None and candidate.name == name:
                    return candidate
            except Exception:
                continue
        return None

    return until(look, "no program named %r on the bus" % name)


def find_named(name, wanted=lambda acc: True):
    def look():
        for acc in walk(app):
            try:
                if acc.name == name and wanted(acc):
                    return acc
            except Exception:
                continue
        return None

    return until(look, "nothing named %r is showing" % name)


def has_text(acc):
    try:
        acc.queryEditableText()
        return True
    except NotImplementedError:
        return False


def has_action(acc):
    try:
        return acc.queryAction().nActions > 0
    except NotImplementedError:
        return False


def run(command, args):
    global app
    if command == "app":
        app = find_app(args[0])
        return "on the bus"
    if app is None:
        raise LookupError("no program chosen yet")
    if command == "find":
        acc = find_named(args[0])
        return acc.getRoleName()
    if command == "set-text":
        acc = find_named(args[0], has_text)
        if not acc.queryEditableText().setTextContents(args[1]):
            raise RuntimeError("the field %r refused the text" % args[0])
        return acc.getRoleName()
    if command == "press":
        acc = find_named(args[0], has_action)
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if not action.doAction(0):
            raise RuntimeError("%r refused %s" % (args[0], names[0]))
        return "%s %s" % (acc.getRoleName(), names[0])
    if command == "listen":
        pyatspi.Registry.registerEventListener(on_renamed, "object:property-change:accessible-name")
        return "listening"
    if command == "heard":
        until(lambda: True if args[0] in renamed else None, "nothing was renamed %r" % args[0])
        return str(renamed.count(args[0]))
    raise ValueError("unknown command %r" % command)


def main():
    global timeout
    parser = argparse.ArgumentParser()
    parser.add_argument("--timeout", type=float, default=timeout)
    timeout = parser.parse_args().timeout
    answer("ready")
    for line in sys.stdin:
        parts = line.rstrip("\n").split("\t")
        if parts[0] == "quit":
            break
        try:
            answer("ok " + run(parts[0], parts[1:]))
        except Exception as error:
            answer("fail %s: %s" % (type(error).__name__, error))


if __name__ == "__main__":
    main()
