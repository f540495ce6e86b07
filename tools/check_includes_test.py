#!/usr/bin/env python3
"""Runs check_includes.py over small trees made for each rule and checks what it reports."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")
# One file still on the list; the list shrinks as the calls move into holders.
EXEMPT = min(check_includes.SCREENS_STILL_CALLING_CLIENT, default=None)


def check(files):
    """The checker's exit code and output over a tree holding `files` (path: text)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as fh:
                fh.write(text)
        run = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return run.returncode, run.stdout


CLIENT = {"app/rpc_client/rpc_client.h": "class RPCClient {};\n"}
HOLDER = {"app/providers/logs_provider.h": '#include "app/rpc_client/rpc_client.h"\n'}


class ScreensReachTheServiceThroughHolders(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("a screen through its holder", "app/screens/logs/page.cpp",
             '#include "app/providers/logs_provider.h"\n', True),
            ("a screen including the client", "app/screens/logs/page.cpp",
             '#include "app/rpc_client/rpc_client.h"\n', False),
            ("a screen handed the client", "app/screens/logs/page.h",
             "class RPCClient;\nvoid show(RPCClient& rpc);\n", False),
        ]
        if EXEMPT:
            cases.append(("a listed screen still calling it", EXEMPT,
                          '#include "app/rpc_client/rpc_client.h"\nvoid f() { RPCClient(); }\n',
                          True))
        for what, path, text, passes in cases:
            with self.subTest(what):
                code, out = check({**CLIENT, **HOLDER, path: text})
                self.assertEqual(code == 0, passes, out)
                if not passes:
                    self.assertIn(path + ":", out)
                    self.assertIn("through its holders", out)

    @unittest.skipUnless(EXEMPT, "no screen is left on the list")
    def test_a_listed_screen_that_no_longer_calls_the_client_is_noted(self):
        code, out = check({**CLIENT, EXEMPT: "void f() {}\n"})
        self.assertEqual(code, 0, out)
        self.assertIn("note: " + EXEMPT + " no longer uses the client", out)


class Layers(unittest.TestCase):
    def test_a_holder_including_a_screen_and_a_circle_fail(self):
        code, out = check({
            "app/screens/page.h": "",
            "app/providers/a.h": '#include "app/screens/page.h"\n#include "app/providers/b.h"\n',
            "app/providers/b.h": '#include "app/providers/a.h"\n',
        })
        self.assertEqual(code, 1, out)
        self.assertIn("app/providers/a.h: includes app/screens/page.h", out)
        self.assertIn("circle: app/providers/a <-> app/providers/b", out)


if __name__ == "__main__":
    unittest.main()
