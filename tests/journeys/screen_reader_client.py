#!/usr/bin/python3
"""A screen reader's view of one program over the desktop's accessibility bus (AT-SPI).

Reads one command per line on stdin and answers one line on stdout, "ok ..." or "fail ...":
  app NAME                  wait until the program NAME is on the bus
  find NAME                 wait until an object named NAME is showing; answers its role
  set-text NAME TEXT        put TEXT into the text field named NAME; answers its role
  press NAME EFFECT         run the first action of the control named NAME, then wait until an
                            object named EFFECT is showing; answers the role and the action
  listen                    from now on, note every change of an object's name
  heard NAME                wait until an object was renamed NAME; answers how often it was
  listen-text               from now on, note the text that every text change carries
  type NAME TEXT            give the focus to the text field named NAME and type TEXT on the
                            keyboard (xdotool); "{ctrl+a}" or "{BackSpace}" in TEXT press those keys
  text-heard NAME           the texts that changes of the field named NAME carried so far, joined
                            by "|"; waits until at least one arrived
  quit
Arguments are separated by tabs. Every wait ends by the time given with --deadline, counted from
the start.

The program changes its tree while we read it: an object found by a walk may be gone by the next
call on it (its path then answers "No such object path"). Until a press is sent, such an object is
looked up again. Once sent, a press is never repeated: the control may have gone because the press
took effect, so the press counts only when its effect shows.
"""

import argparse
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

app = None
deadline = 0.0  # time.monotonic() by which every wait has ended
renamed = []
texts = []  # (name of the field, text carried) for every text change heard

# The longest one call on the bus may take; a program busy building a page under load can be slow
# to answer, and the library's own default (under a second) would fail a call that still happens.
CALL_LIMIT_S = 5.0


def answer(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def bound_calls():
    """No call on the bus outlives the deadline."""
    left_ms = int((deadline - time.monotonic()) * 1000)
    pyatspi.setTimeout(max(100, min(int(CALL_LIMIT_S * 1000), left_ms)), -1)


def showing(acc):
    try:
        states = acc.getState()
        return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)
    except GLib.GError:
        return False


def walk(acc, depth=0):
    """Every showing object below acc, depth first; objects that went meanwhile are left out."""
    if acc is None or depth > 60:
        return
    yield acc
    try:
        count = acc.childCount
    except GLib.GError:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except GLib.GError:
            continue
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def pump(seconds):
    """Lets the bus's events arrive for a while."""
    context = GLib.MainContext.default()
    end = min(time.monotonic() + seconds, deadline)
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def until(find, what):
    """Polls find() until it gives something other than None, at the latest until the deadline."""
    while True:
        bound_calls()
        found = find()
        if found is not None:
            return found
        if time.monotonic() >= deadline:
            raise LookupError(what)
        pump(0.1)


def on_renamed(event):
    name = event.any_data
    if not isinstance(name, str):
        try:
            name = event.source.name
        except GLib.GError:
            return
    renamed.append(name)


def on_text_changed(event):
    try:
        name = event.source.name
    except GLib.GError:
        name = None
    texts.append((name, event.any_data if isinstance(event.any_data, str) else ""))


def keyboard(*args):
    subprocess.run(["xdotool"] + list(args), check=True, timeout=10)


def type_into(name, text):
    def look():
        acc = first_showing(name, has_text)
        if acc is None:
            return None
        try:
            acc.queryComponent().grabFocus()
            return acc if acc.getState().contains(pyatspi.STATE_FOCUSED) else None
        except GLib.GError:
            return None

    until(look, "no text field named %r took the focus" % name)
    for piece in re.split(r"(\{[^}]+\})", text):
        if piece.startswith("{"):
            keyboard("key", "--delay", "40", piece[1:-1])
        elif piece:
            keyboard("type", "--delay", "40", piece)
    pump(0.5)
    return "typed"


def find_app(name):
    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        try:
            count = desktop.childCount
        except GLib.GError:
            return None
        for i in range(count):
            try:
                candidate = desktop.getChildAtIndex(i)
                if candidate is not None and candidate.name == name:
                    return candidate
            except GLib.GError:
                continue
        return None

    return until(look, "no program named %r on the bus" % name)


def first_showing(name, wanted=lambda acc: True):
    """The first showing object named name that is wanted, or None; no waiting."""
    for acc in walk(app):
        try:
            if acc.name == name and wanted(acc):
                return acc
        except GLib.GError:
            continue
    return None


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


def showing_names():
    """What is on the screen, to tell why a wait failed."""
    names = []
    for acc in walk(app):
        try:
            if acc.name:
                names.append(acc.name)
        except GLib.GError:
            continue
        if len(names) >= 40:
            break
    return ", ".join(repr(n) for n in names)


def find(name):
    def look():
        acc = first_showing(name)
        try:
            return acc.getRoleName() if acc is not None else None
        except GLib.GError:
            return None

    return until(look, "nothing named %r is showing" % name)


def set_text(name, text):
    def look():
        acc = first_showing(name, has_text)
        if acc is None:
            return None
        try:
            role = acc.getRoleName()
            taken = acc.queryEditableText().setTextContents(text)
        except GLib.GError:
            return None  # gone since the walk, or no answer: setting it again does no harm
        if not taken:
            raise RuntimeError("the field %r refused the text" % name)
        return role

    return until(look, "no text field named %r is showing" % name)


def press(name, effect):
    def look():
        acc = first_showing(name, has_action)
        if acc is None:
            return None
        try:
            action = acc.queryAction()
            return action, "%s %s" % (acc.getRoleName(), action.getName(0))
        except GLib.GError:
            return None  # gone since the walk: nothing was pressed yet

    action, pressed = until(look, "no control named %r with an action is showing" % name)
    bound_calls()
    try:
        if not action.doAction(0):
            raise RuntimeError("%r refused the press" % name)
        reply = "answered"
    except GLib.GError as error:
        reply = "not answered (%s)" % error.message
    try:
        until(lambda: first_showing(effect), "")
    except LookupError:
        raise LookupError("the press of %r was %s, and nothing named %r showed; showing: %s" %
                          (name, reply, effect, showing_names())) from None
    return pressed


def run(command, args):
    global app
    if command == "app":
        app = find_app(args[0])
        return "on the bus"
    if app is None:
        raise LookupError("no program chosen yet")
    if command == "find":
        return find(args[0])
    if command == "set-text":
        return set_text(args[0], args[1])
    if command == "press":
        return press(args[0], args[1])
    if command == "listen":
        pyatspi.Registry.registerEventListener(on_renamed, "object:property-change:accessible-name")
        return "listening"
    if command == "heard":
        until(lambda: True if args[0] in renamed else None, "nothing was renamed %r" % args[0])
        return str(renamed.count(args[0]))
    if command == "listen-text":
        pyatspi.Registry.registerEventListener(on_text_changed, "object:text-changed")
        return "listening"
    if command == "type":
        return type_into(args[0], args[1])
    if command == "text-heard":
        carried = lambda: [t for (n, t) in texts if n == args[0]]
        until(lambda: True if carried() else None, "no text change of %r was heard" % args[0])
        return "|".join(carried())
    raise ValueError("unknown command %r" % command)


def main():
    global deadline
    parser = argparse.ArgumentParser()
    parser.add_argument("--deadline", type=float, required=True)
    deadline = time.monotonic() + parser.parse_args().deadline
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
