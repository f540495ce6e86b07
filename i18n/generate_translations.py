#!/usr/bin/env python3
"""Turns the text tables i18n/<locale>.json into the C++ text table and its typed accessors.

usage: generate_translations.py INPUT_DIR OUTPUT_DIR

en.json carries the structure (groups in lookup order, keys, parameters and their kinds, which keys
and groups have accessors) with the English texts; every other locale maps full keys to its texts
and leaves out the keys it lacks. Anything inconsistent stops the build here rather than showing a
wrong text at run time.
"""

import json
import os
import re
import sys

LOCALES = ["en", "de", "es", "fr", "it"]
PARAM = re.compile(r"\{([A-Za-z][A-Za-z0-9]*)\}")
IDENT = re.compile(r"[a-z][a-z0-9_]*")

# Keywords, alternative tokens and the macros Qt defines for its own keywords.
RESERVED = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
operator or or_eq private protected public register reinterpret_cast requires return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
signals slots emit foreach forever
""".split())


class GenError(Exception):
    pass


def fail(message):
    raise GenError(message)


def unique_keys(pairs):
    result = {}
    for key, value in pairs:
        if key in result:
            raise ValueError(f"{key} twice")
        result[key] = value
    return result


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f, object_pairs_hook=unique_keys)
    except (OSError, ValueError) as e:
        fail(f"{path}: {e}")


def camel(words):
    return "".join(w[:1].upper() + w[1:] for w in re.split(r"[_.]+", words) if w)


def accessor_name(key):
    """The key as a C++ member name, changed only where C++ forbids it."""
    name = key
    if "__" in name:  # reserved in C++
        name = re.sub(r"_{2,}", "_", name)
    if name in RESERVED:
        name += "_"
    return name


def placeholders(text):
    names = PARAM.findall(text)
    stripped = PARAM.sub("", text)
    if "{" in stripped or "}" in stripped:
        fail(f"stray brace in {text!r}")
    return names


def cpp_string(s):
    out = []
    for ch in s:
        c = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif 0x20 <= c < 0x7F:
            out.append(ch)
        elif c > 0xFFFF:
            out.append(f"\\U{c:08X}")
        else:
            out.append(f"\\u{c:04X}")
    return 'u"' + "".join(out) + '"'


def utf16_len(s):
    return len(s.encode("utf-16-le")) // 2


def comment(s):
    # Shown as one line; a trailing backslash would splice the next line into the comment.
    return s.replace("\\", "\\\\").replace("\n", "\\n")


def split_template(text, names):
    """Literal pieces and parameter slots (index into the English parameter list)."""
    pieces, pos = [], 0
    for m in PARAM.finditer(text):
        if m.start() > pos:
            pieces.append((text[pos:m.start()], -1))
        pieces.append(("", names.index(m.group(1))))
        pos = m.end()
    if pos < len(text):
        pieces.append((text[pos:], -1))
    return pieces


def read_tables(src):
    en = load(os.path.join(src, "en.json"))
    if en.get("locale") != "en" or not isinstance(en.get("groups"), list):
        fail("en.json: expected {\"locale\": \"en\", \"groups\": [...]}")
    keys, groups, seen_groups = [], [], set()
    for g in en["groups"]:
        name = g.get("group")
        if not isinstance(name, str) or not re.fullmatch(r"[a-z0-9_]+(\.[a-z0-9_]+)*", name):
            fail(f"en.json: bad group name {name!r}")
        if name in seen_groups:
            fail(f"en.json: group {name} twice")
        seen_groups.add(name)
        parent = name.rsplit(".", 1)[0] if "." in name else None
        if parent is not None and parent not in seen_groups:
            fail(f"en.json: nested group {name} before its parent")
        group = {"name": name, "accessor": g.get("accessor", True), "keys": []}
        groups.append(group)
        for k in g.get("keys", []):
            key, text = k.get("key"), k.get("text")
            if not isinstance(key, str) or not IDENT.fullmatch(key) or not isinstance(text, str):
                fail(f"en.json: bad entry in {name}: {k!r}")
            params = k.get("params", {})
            names = placeholders(text)
            if sorted(names) != sorted(params) or len(set(names)) != len(names):
                fail(f"en.json: {name}.{key}: parameters {names} against declared {list(params)}")
            for p, kind in params.items():
                if kind not in ("text", "int"):
                    fail(f"en.json: {name}.{key}: kind {kind!r} of {p}")
            entry = {
                "full": f"{name}.{key}",
                "key": key,
                "group": name,
                "params": names,
                "kinds": [params[p] for p in names],
                "accessor": group["accessor"] and k.get("accessor", True),
                "texts": {"en": text},
            }
            keys.append(entry)
            group["keys"].append(entry)
    by_full = {}
    for e in keys:
        if e["full"] in by_full:
            fail(f"en.json: {e['full']} twice")
        by_full[e["full"]] = e
    for loc in LOCALES[1:]:
        table = load(os.path.join(src, f"{loc}.json"))
        if table.get("locale") != loc or not isinstance(table.get("texts"), dict):
            fail(f"{loc}.json: expected {{\"locale\": \"{loc}\", \"texts\": {{...}}}}")
        for full, text in table["texts"].items():
            if full not in by_full:
                fail(f"{loc}.json: {full} is not an English key")
            if not isinstance(text, str):
                fail(f"{loc}.json: {full} is not a text")
            e = by_full[full]
            names = placeholders(text)
            if sorted(names) != sorted(e["params"]):
                fail(f"{loc}.json: {full} has parameters {names}, English has {e['params']}")
            e["texts"][loc] = text
    return groups, keys


def check_names(groups):
    for g in groups:
        children = [c for c in groups if c["name"].rsplit(".", 1)[0] == g["name"] and c is not g]
        members = {}
        for c in children:
            members[c["name"].rsplit(".", 1)[1]] = c["name"]
        for e in g["keys"]:
            if not e["accessor"]:
                continue
            n = accessor_name(e["key"])
            if n in members or n == "locale_":
                fail(f"{e['full']}: accessor {n} collides with {members.get(n, n)}")
            members[n] = e["full"]


def emit_group_class(out, g, groups, indent):
    pad = " " * indent
    cls = camel(g["name"]) + "Texts"
    children = [c for c in groups if "." in c["name"] and c["name"].rsplit(".", 1)[0] == g["name"]]
    children = [c for c in children if c["accessor"]]
    out.append(f"{pad}class {cls} {{")
    out.append(f"{pad}public:")
    for c in children:
        emit_group_class(out, c, groups, indent + 4)
    for c in children:
        out.append(f"{pad}    const {camel(c['name'])}Texts {c['name'].rsplit('.', 1)[1]};")
    for e in g["keys"]:
        if not e["accessor"]:
            continue
        name = accessor_name(e["key"])
        idx = e["index"]
        out.append(f"{pad}    // \"{comment(e['texts']['en'])}\"")
        if not e["params"]:
            out.append(f"{pad}    QString {name}() const {{ return qv::i18n::plainText(locale_, {idx}); }}")
            continue

        def value(p, kind, expr):
            return f"QString::number({expr})" if kind == "int" else expr

        if len(e["params"]) == 1:
            p, kind = e["params"][0], e["kinds"][0]
            ctype = "qint64" if kind == "int" else "const QString&"
            out.append(
                f"{pad}    QString {name}({ctype} {p}) const {{\n"
                f"{pad}        return qv::i18n::fillText(locale_, {idx}, {{{value(p, kind, p)}}});\n"
                f"{pad}    }}")
        else:
            args = camel(e["key"]) + "Args"
            out.append(f"{pad}    struct {args} {{")
            for p, kind in zip(e["params"], e["kinds"]):
                ctype = "qint64" if kind == "int" else "QString"
                out.append(f"{pad}        qv::i18n::Required<{ctype}> {p};")
            out.append(f"{pad}    }};")
            vals = ", ".join(value(p, k, f"args.{p}.value") for p, k in zip(e["params"], e["kinds"]))
            out.append(
                f"{pad}    QString {name}(const {args}& args) const {{\n"
                f"{pad}        return qv::i18n::fillText(locale_, {idx}, {{{vals}}});\n"
                f"{pad}    }}")
    out.append(f"{pad}private:")
    out.append(f"{pad}    friend class Translations;")
    inits = [f"{c['name'].rsplit('.', 1)[1]}(locale)" for c in children] + ["locale_(locale)"]
    out.append(f"{pad}    explicit {cls}(AppLocale locale) : {', '.join(inits)} {{}}")
    out.append(f"{pad}    AppLocale locale_;")
    out.append(f"{pad}}};")


def generate(groups, keys):
    for i, e in enumerate(keys):
        e["index"] = i
    tops = [g for g in groups if "." not in g["name"] and g["accessor"]]
    h = [
        "// Generated by i18n/generate_translations.py from i18n/*.json; edit those instead.",
        "#pragma once",
        "",
        "#include <optional>",
        "",
        "#include <QString>",
        "#include <QStringView>",
        "",
        "#include \"i18n/app_locale.h\"",
        "#include \"i18n/text_table.h\"",
        "#include \"i18n/translated_text.h\"",
        "",
        "// The root accessor of one locale: t().group.key(), nested groups in between. A key that the",
        "// locale lacks answers in English.",
        "class Translations {",
        "public:",
    ]
    for g in tops:
        emit_group_class(h, g, groups, 4)
    for g in tops:
        h.append(f"    const {camel(g['name'])}Texts {g['name']};")
    h += [
        "",
        "    AppLocale locale() const { return locale_; }",
        "",
        "    // Every key by its full key (\"error.please_firstly_disconnect\"), also those without an",
        "    // accessor; nothing for a key the table does not hold.",
        "    std::optional<TranslatedText> operator[](QStringView fullKey) const;",
        "",
        "    static const Translations& of(AppLocale locale);",
        "",
        "private:",
        "    explicit Translations(AppLocale locale);",
        "    AppLocale locale_;",
        "};",
        "",
    ]

    c = [
        "// Generated by i18n/generate_translations.py from i18n/*.json; edit those instead.",
        "#include \"i18n/translations.g.h\"",
        "",
        "namespace qv::i18n::data {",
        "",
        f"static_assert({len(LOCALES)} == kLocaleCount);",
        f"const int kKeyCount = {len(keys)};",
        "",
    ]
    names = []
    for e in keys:
        e["firstParam"] = len(names)
        names += e["params"]
    c.append("const TextSpan kParameterNames[] = {")
    for p in names or [""]:
        c.append(f"    {{{cpp_string(p)}, {utf16_len(p)}}},")
    c.append("};")
    c.append("")
    c.append("const KeyInfo kKeys[] = {")
    for e in keys:
        c.append(f"    {{{{{cpp_string(e['full'])}, {utf16_len(e['full'])}}}, "
                 f"{e['firstParam']}, {len(e['params'])}}},")
    c.append("};")
    c.append("")
    segments = []
    entries = {loc: [] for loc in LOCALES}
    for e in keys:
        for loc in LOCALES:
            text = e["texts"].get(loc)
            if text is None:
                entries[loc].append("{{nullptr, 0}, 0, 0}")
                continue
            first = len(segments)
            if e["params"]:
                segments += split_template(text, e["params"])
            count = len(segments) - first
            entries[loc].append(f"{{{{{cpp_string(text)}, {utf16_len(text)}}}, {first}, {count}}}")
    c.append("const Segment kSegments[] = {")
    for text, slot in segments or [("", -1)]:
        c.append(f"    {{{{{cpp_string(text)}, {utf16_len(text)}}}, {slot}}},")
    c.append("};")
    c.append("")
    c.append(f"const Entry kEntries[{len(LOCALES) * len(keys)}] = {{")
    for loc in LOCALES:
        c.append(f"    // {loc}")
        for ent in entries[loc]:
            c.append(f"    {ent},")
    c.append("};")
    c.append("")
    order = sorted(range(len(keys)), key=lambda i: keys[i]["full"].encode("utf-16-be"))
    c.append(f"const int kSortedKeys[{len(keys)}] = {{")
    for i in range(0, len(order), 16):
        c.append("    " + ", ".join(str(x) for x in order[i:i + 16]) + ",")
    c.append("};")
    c.append("")
    c.append("} // namespace qv::i18n::data")
    c.append("")
    inits = [f"{g['name']}(locale)" for g in tops] + ["locale_(locale)"]
    c.append(f"Translations::Translations(AppLocale locale) : {', '.join(inits)} {{}}")
    c.append("")
    return "\n".join(h), "\n".join(c)


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src, dst = argv[1], argv[2]
    try:
        groups, keys = read_tables(src)
        check_names(groups)
        header, source = generate(groups, keys)
    except GenError as e:
        print(f"generate_translations: {e}", file=sys.stderr)
        return 1
    os.makedirs(dst, exist_ok=True)
    write(os.path.join(dst, "translations.g.h"), header)
    write(os.path.join(dst, "translations.g.cpp"), source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
