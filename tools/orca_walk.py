#!/usr/bin/env python3
"""Walks each scenario of quorvaned-sim with the keyboard while Orca listens, and counts what it
said: Tab stops, silent stops (nothing said), unnamed stops (a role alone), ambiguous stops (the
same words for two stops of one cycle), and the changes heard out of those expected.

Usage: tools/orca_walk.py BUILD_DIR [SCENARIO ...]

Everything runs on a private X display, session bus and accessibility bus; Orca speaks through
speech-dispatcher's generic module into a file. One Orca runs at a time on the machine (Orca
refuses to start beside another of the same user): each walk takes the lock the Orca journey
takes, and waits for any other Orca to end. The action-logs scenario walks the page it signs in
to: no menu of the program opens the audit logs. A tool to rerun by hand, not a test: it waits
fixed times for Orca to speak."""
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCENARIOS = ["no-token", "signed-in", "platform-active", "services-active", "lumivoss-active",
             "action-logs"]
# The lock the Orca journey (tests/journeys/screen_reader_test.cpp) takes too.
LOCK = os.path.join(tempfile.gettempdir(), "quorvane-orca.lock")
# How long a walk waits for another Orca to end.
TURN_S = 300
# At most this many Tab presses per screen; a cycle usually comes round sooner.
MAX_TABS = 60
# How many stops in a row, heard again, say that the cycle came round.
RUN = 6
# How long Orca is given to start speaking after a key, and the quiet that ends what it says.
SPEAK_S = 3.0
QUIET_S = 0.5
ROLES = ("push button", "check box", "link", "page tab", "text", "combo box", "menu",
         "toggle button", "radio button", "table", "list item", "layered pane", "panel",
         "filler", "label", "dialog", "slider", "spin button", "scroll pane", "tree")
KEY_NAMES = {"tab", "return", "escape", "left shift", "right shift", "space"}
# What a scenario's actions must make Orca say: (keys, words expected after them); "seek:WORDS"
# presses Tab until a stop says the words.
CHANGES = {
    "no-token": [
        (["type:demo@quorvane.example", "Tab", "type:wrong", "Tab", "Tab", "Return"],
         "Incorrect email or password."),
    ],
    "signed-in": [
        (["Return"], "Status: Connected"),
        (["Return"], "Status: Disconnected"),
    ],
    # A rule's row, from the first focus to the running rule's Disconnect.
    "platform-active": [
        (["seek:Disconnect Office traffic via Germany", "Return"], "Status: Disconnected"),
        (["Return"], "Status: Connected"),
    ],
    "lumivoss-active": [
        (["seek:Disconnect push button", "Return"], "Status: Disconnected"),
        (["Return"], "Status: Connected"),
        # A locked option while the gateway runs.
        (["seek:Auto retry", "space"], "Please firstly disconnect"),
    ],
}
# The same, after the Tab cycle (they leave the page that the cycle walks).
CHANGES_AFTER = {
    # Enter on a side-bar tab: the new page's first control.
    "signed-in": [
        (["seek:Services page tab", "Return"], "Connect Intranet wiki push button"),
    ],
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


class Session:
    def __init__(self, build, scenario):
        self.build = build
        self.scenario = scenario
        self.dir = tempfile.mkdtemp(prefix="orca-walk-")
        self.spoken = os.path.join(self.dir, "spoken.txt")
        self.procs = []
        d = self.dir
        os.chmod(d, 0o700)
        self.env = dict(os.environ, HOME=d, XDG_CONFIG_HOME=d + "/config",
                        XDG_DATA_HOME=d + "/data", XDG_RUNTIME_DIR=d)
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        write(d + "/.libao", "default_driver=null\n")
        write(d + "/config/speech-dispatcher/speechd.conf",
              'AddModule "file" "sd_generic" "file.conf"\nDefaultModule file\n'
              'LanguageDefaultModule "en" "file"\nAudioOutputMethod "libao"\nTimeout 2\n')
        write(d + "/config/speech-dispatcher/modules/file.conf",
              "GenericExecuteSynth \"printf '%%s\\\\n' \\'$DATA\\' >> '%s'\"\n"
              'GenericLanguage "en" "en" "utf-8"\nAddVoice "en" "MALE1" "en"\n' % self.spoken)

    def start(self, args, **kw):
        p = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL,
                             stdout=kw.get("stdout", subprocess.DEVNULL),
                             stderr=subprocess.DEVNULL)
        self.procs.append(p)
        return p

    def take_turn(self):
        self.lock = open(LOCK, "a")
        deadline = time.monotonic() + TURN_S
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise RuntimeError("another Orca walk or journey held its turn too long")
                time.sleep(0.5)
        while subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                             stdout=subprocess.DEVNULL).returncode == 0:
            if time.monotonic() > deadline:
                raise RuntimeError("another Orca of this user is running")
            time.sleep(0.5)

    def __enter__(self):
        self.take_turn()
        try:
            return self.open()
        except BaseException:
            self.__exit__()
            raise

    def open(self):
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        x = self.start(["Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1280x800x24",
                        "-nolisten", "tcp"], stdout=subprocess.PIPE)
        self.env["DISPLAY"] = ":" + x.stdout.readline().decode().strip()
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        time.sleep(1)
        rpc = self.dir + "/quorvaned"
        self.start([self.build + "/quorvaned-sim", "--rpc-path", rpc, "--scenario",
                    self.scenario])
        time.sleep(1)
        self.env.update(QUORVANE_RPC_PATH=rpc, QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.start([self.build + "/quorvane-zebn"])
        # Never --replace: it ends every other Orca of this user, the desktop's own too.
        self.orca = self.start(["orca"])
        self.window = None
        for _ in range(40):
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "quorvane"],
                                 env=self.env, capture_output=True, text=True).stdout.split()
            if out and "Screen reader on." in self.said():
                self.window = out[0]
                break
            time.sleep(0.25)
        if not self.window:
            raise RuntimeError("no window or Orca silent")
        subprocess.run(["xdotool", "windowfocus", self.window], env=self.env)
        time.sleep(3)  # the first page's answers and the first focus
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                p.kill()
        time.sleep(2.5)  # speech-dispatcher leaves once Orca is gone
        shutil.rmtree(self.dir, ignore_errors=True)
        self.lock.close()

    def said(self):
        try:
            with open(self.spoken, encoding="utf-8") as fh:
                return fh.read()
        except OSError:
            return ""

    def press(self, key):
        if key.startswith("type:"):
            subprocess.run(["xdotool", "type", "--window", self.window, "--delay", "40",
                            key[5:]], env=self.env)
        else:
            subprocess.run(["xdotool", "key", "--window", self.window, key], env=self.env)
        self.settle()

    # Waits for Orca to start speaking, then for it to be quiet (on a busy machine it lags).
    def settle(self):
        mark = len(self.said())
        deadline = time.monotonic() + SPEAK_S
        while len(self.said()) == mark and time.monotonic() < deadline:
            time.sleep(0.05)
        heard = len(self.said())
        quiet = time.monotonic()
        while time.monotonic() - quiet < QUIET_S:
            time.sleep(0.05)
            if len(self.said()) != heard:
                heard, quiet = len(self.said()), time.monotonic()

    # The words said after the key, without Orca's names of the keys themselves.
    def after(self, key):
        mark = len(self.said())
        self.press(key)
        if self.orca.poll() is not None:
            # An `orca --replace` anywhere on the machine ends this one.
            raise RuntimeError("Orca has ended")
        lines = [ln.strip() for ln in self.said()[mark:].splitlines()]
        return " ".join(ln for ln in lines if ln and ln.lower() not in KEY_NAMES)


def unnamed(words):
    bare = re.sub(r"\b(not )?(checked|selected|expanded|collapsed|pressed)\b", "", words)
    bare = bare.strip(" .")
    return bare == "" or bare in ROLES


def walk(build, scenario):
    with Session(build, scenario) as s:
        # First the actions, from the first focus; then the whole Tab cycle.
        heard, expected = 0, 0

        def changes(table):
            nonlocal heard, expected
            for keys, want in table.get(scenario, []):
                expected += 1
                mark = len(s.said())
                for k in keys:
                    if k.startswith("seek:"):
                        for _ in range(MAX_TABS):
                            if k[5:] in s.after("Tab"):
                                break
                        mark = len(s.said())
                    else:
                        s.press(k)
                time.sleep(2)
                heard += want in s.said()[mark:]

        changes(CHANGES)
        stops = []
        for _ in range(MAX_TABS):
            stops.append(s.after("Tab"))
            # Round: six stops in a row heard again (the first may have said more, on entering;
            # a table's rows repeat shorter runs).
            start = next((k for k in range(len(stops) - 2 * RUN + 1)
                          if stops[k:k + RUN] == stops[-RUN:]), None)
            if start is not None:
                stops = stops[start:-RUN]
                break
        changes(CHANGES_AFTER)
    silent = sum(1 for w in stops if not w)
    blank = sum(1 for w in stops if w and unnamed(w))
    named = [w for w in stops if w and not unnamed(w)]
    ambiguous = len(named) - len(set(named))
    return {"stops": len(stops), "silent": silent, "unnamed": blank, "ambiguous": ambiguous,
            "heard": "%d/%d" % (heard, expected) if expected else "-", "words": stops}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    for tool in ("orca", "speech-dispatcher", "Xvfb", "xdotool", "dbus-daemon"):
        if not shutil.which(tool):
            print(tool + " is not installed")
            return 1
    build = os.path.abspath(sys.argv[1])
    scenarios = sys.argv[2:] or SCENARIOS
    print("%-16s %6s %7s %8s %10s %6s" % ("scenario", "stops", "silent", "unnamed", "ambiguous",
                                           "heard"))
    details = []
    for sc in scenarios:
        try:
            r = walk(build, sc)
        except RuntimeError as e:
            print("%s: %s; walked again" % (sc, e))
            r = walk(build, sc)
        print("%-16s %6d %7d %8d %10d %6s" % (sc, r["stops"], r["silent"], r["unnamed"],
                                               r["ambiguous"], r["heard"]))
        details.append((sc, r["words"]))
    for sc, words in details:
        print("\n" + sc + ":")
        for w in words:
            print("  " + (w or "(silent)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
