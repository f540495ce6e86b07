#!/usr/bin/env python3
"""Checks the include graph of the product code and the simulated service.

A module is a header with its source (same path without extension). Three rules:
  1. layers: a module includes only modules of its own layer or of the layers below it;
  2. no circles: no module reaches itself through its includes (a header including its own
     source's neighbours in a loop counts, whichever file of the module holds the include);
  3. screens reach the service through their holders: no file in app/screens includes
     app/rpc_client or names RPCClient (a forward declaration would pass the client around).
Prints every violation and exits 1 when there is one.

Usage: check_includes.py [SOURCE_ROOT]
"""
import os
import re
import sys

# Lowest first. A folder prefix maps to its layer; the longest prefix wins.
LAYERS = [
    ("config/", 0, "config"),
    ("shared/", 1, "shared"),
    ("models/", 2, "models"),
    ("procedures/", 3, "procedures"),
    ("runtime/", 4, "runtime"),
    ("app/rpc_client/", 5, "rpc"),
    ("i18n/", 5, "i18n"),
    ("app/desktop/", 6, "core"),
    ("app/providers/", 6, "core"),  # the state holders
    ("app/providers/support/", 6, "core"),  # what the holders share: loops, marks, registry
    ("app/utils/", 6, "core"),
    ("app/quorvane_application", 6, "core"),
    ("app/web_http/", 6, "core"),  # the web module, built apart (cmake/parts/modules.cmake)
    ("app/components/", 7, "ui"),
    ("app/screens/", 7, "ui"),
    ("app/main_app", 7, "ui"),
    ("app/main.cpp", 8, "program"),
    ("tools/service_sim/", 5, "sim"),
]
# Layers of one rank that must not see each other (they are separate libraries).
SIBLINGS_APART = {("rpc", "i18n"), ("i18n", "rpc"), ("sim", "rpc"), ("sim", "i18n"),
                  ("rpc", "sim"), ("i18n", "sim")}
# The simulated service speaks the wire contract from raw JSON: besides its own folder it may
# use only these lower modules, never the interface's records.
SIM_MAY_USE = ("config/", "shared/json", "runtime/")

# Rule 3's exceptions, each a file whose calls are on their way into a holder; the list only
# shrinks.
SCREENS = "app/screens/"
CLIENT = "app/rpc_client/"
SCREENS_STILL_CALLING_CLIENT = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
NAMES_CLIENT = re.compile(r"\bRPCClient\b")


def layer_of(path):
    best = None
    for prefix, rank, name in LAYERS:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, rank, name)
    return best


def module_of(path):
    base, _ = os.path.splitext(path)
    if base.endswith(".g"):  # generated beside its source (translations.g.h)
        base = base[:-2]
    return base


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    files = []
    for top in ("config", "shared", "models", "procedures", "runtime", "app", "i18n",
                "tools/service_sim"):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith((".h", ".cpp", ".h.in")):
                    files.append(os.path.relpath(os.path.join(dirpath, n), root))
    known = {module_of(f) for f in files}
    # generated headers that have no file in the tree
    known.update({"config/build_info", "i18n/translations"})

    edges = {}
    problems = []
    notes = []
    for f in sorted(SCREENS_STILL_CALLING_CLIENT):
        path = os.path.join(root, f)
        if not os.path.exists(path):
            notes.append(f"note: {f} is no longer there; drop it from SCREENS_STILL_CALLING_CLIENT")
            continue
        with open(path, encoding="utf-8", errors="replace") as fh:
            if not NAMES_CLIENT.search(fh.read()):
                notes.append(f"note: {f} no longer uses the client; drop it from "
                             "SCREENS_STILL_CALLING_CLIENT")
    for f in sorted(files):
        src_layer = layer_of(f)
        if src_layer is None:
            continue
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        m = module_of(f.replace(".h.in", ".h"))
        screen = f.startswith(SCREENS) and f not in SCREENS_STILL_CALLING_CLIENT
        if screen and NAMES_CLIENT.search(text):
            problems.append(f"{f}: names RPCClient; a screen reaches the service through its "
                            "holders")
        for inc in INCLUDE.findall(text):
            if screen and inc.startswith(CLIENT):
                problems.append(f"{f}: includes {inc}; a screen reaches the service through its "
                                "holders")
            target = module_of(inc)
            if target not in known:
                continue  # not ours (a test helper, a system header in quotes)
            if target == m:
                continue
            dst_layer = layer_of(inc)
            if dst_layer is None:
                problems.append(f"{f}: includes {inc}, which is outside the product code")
                continue
            if dst_layer[1] > src_layer[1] or (src_layer[2], dst_layer[2]) in SIBLINGS_APART:
                problems.append(f"{f}: includes {inc} ({dst_layer[2]} is not below "
                                f"{src_layer[2]})")
            if src_layer[2] == "sim" and dst_layer[2] != "sim" and \
                    not inc.startswith(SIM_MAY_USE):
                problems.append(f"{f}: the simulated service includes {inc}")
            edges.setdefault(m, set()).add(target)

    # Strongly connected components (Tarjan, iterative) give the circles.
    index, low, on_stack, stack, sccs = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == node:
                        break
                if len(comp) > 1:
                    sccs.append(sorted(comp))
    for comp in sccs:
        problems.append("circle: " + " <-> ".join(comp))

    for p in problems + notes:
        print(p)
    print(f"{len(files)} files, {len(edges)} modules with includes, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
