#!/usr/bin/env python3
"""Fails when the README or the documents under docs/ send the reader to
documents outside the project instead of describing the program itself, and
when a French interface text (tr() and its trXxx() wrappers, QT_TR_NOOP,
QT_TRANSLATE_NOOP and translate() with a context) has a plain space where
French typography puts a no-break one: before ":", ";", "?", "!" and "»",
after "«", and between the digit groups of a number ("1 500"). Such a text must not put a hexadecimal
digit right after a backslash-u escape either: lupdate reads that digit into
the escape (write two literals, the escape ending the first), and the English
catalogue would then never match the text."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
problems = []

# ---- documents
pattern = re.compile(r"\bthe\s+(design|spec|specification)\b|\bPart\s+\d+\.\d+|\bpiece-\d+", re.I)
files = [root / "README.md"] + sorted((root / "docs").rglob("*.md"))
for path in files:
    if not path.is_file():
        continue
    text = path.read_text(errors="replace")
    for m in pattern.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        problems.append(f"{path.relative_to(root)}:{line}: \"{m.group(0)}\"")

# ---- French typography of the interface's texts
SOURCES = ["app", "platform", "ui", "presets", "export", "merge", "publish", "automation", "auto", "ai",
           "metadata", "import", "catalog", "engine", "plugins"]
# The call, then (for the two forms with a context) the context literal.
CALL = re.compile(r"\b(?:tr|tr[A-Z]\w*|QT_TR_NOOP|QT_TRANSLATE_NOOP|translate)\s*\(\s*")
CONTEXT = re.compile(r'"(?:[^"\\\n]|\\.)*"\s*,\s*')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
BETWEEN = re.compile(r"(?:\s|//[^\n]*\n)*")
HEX_AFTER_ESCAPE = re.compile(r"(?<!\\)\\u[0-9a-fA-F]{4}[0-9a-fA-F]")
RULES = [
    (re.compile(r" (?=[:;?!»])"), "a plain space before"),
    (re.compile(r"(?<=«) "), "a plain space after «"),
    (re.compile(r"(?<=\d) (?=\d{3}(?!\d))"), "a plain space between digit groups"),
]


def decode(raw):
    """The text of a C++ string literal's body (UTF-8 source)."""
    if "\\" not in raw:
        return raw  # no escape: the body is its text
    out = bytearray()
    i = 0
    data = raw.encode("utf-8")
    while i < len(data):
        c = data[i]
        if c != 0x5C:  # backslash
            out.append(c)
            i += 1
            continue
        e = chr(data[i + 1])
        if e == "u":
            out += chr(int(data[i + 2:i + 6], 16)).encode("utf-8")
            i += 6
        elif e == "U":
            out += chr(int(data[i + 2:i + 10], 16)).encode("utf-8")
            i += 10
        elif e == "x":
            j = i + 2
            while j < len(data) and chr(data[j]) in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(data[i + 2:j], 16) & 0xFF)
            i = j
        else:
            out += {"n": b"\n", "t": b"\t", "r": b"\r", "0": b"\0"}.get(e, e.encode())
            i += 2
    return out.decode("utf-8", errors="replace")


# Contexts whose texts are keys equal, byte for byte, to what a lower layer
# writes (the engine's RGB look reasons): their spaces are the writer's.
CLES_D_AUTRES_COUCHES = {"RgbLook"}


def texts(source):
    """(offset, text, literal bodies) of each French text handed to a
    translation call."""
    for m in CALL.finditer(source):
        pos = m.end()
        name = m.group(0).split("(")[0].strip()
        if name in ("QT_TRANSLATE_NOOP", "translate"):
            ctx = CONTEXT.match(source, pos)
            if ctx is None:
                continue
            if decode(ctx.group(0).strip().rstrip(",").strip()[1:-1]) in CLES_D_AUTRES_COUCHES:
                continue
            pos = ctx.end()
        parts = []
        lit = LITERAL.match(source, pos)
        while lit is not None:
            parts.append(lit.group(1))
            pos = BETWEEN.match(source, lit.end()).end()
            lit = LITERAL.match(source, pos)
        if parts:
            yield m.start(), decode("".join(parts)), parts


for folder in SOURCES:
    base = root / folder
    if not base.is_dir():
        continue
    for path in sorted(list(base.rglob("*.cpp")) + list(base.rglob("*.h"))):
        source = path.read_text(errors="replace")
        if "tr" not in source.lower():
            continue
        for offset, text, parts in texts(source):
            if any(HEX_AFTER_ESCAPE.search(p) for p in parts):
                line = source.count("\n", 0, offset) + 1
                problems.append(f"{path.relative_to(root)}:{line}: a hexadecimal digit right after a backslash-u escape")
            for rule, what in RULES:
                hit = rule.search(text)
                if hit is None:
                    continue
                line = source.count("\n", 0, offset) + 1
                around = text[max(0, hit.start() - 20):hit.end() + 20].replace("\n", "\\n")
                problems.append(f"{path.relative_to(root)}:{line}: {what}: \"{around}\"")
                break

for p in problems:
    print(p)
print(f"{len(problems)} wording problems")
sys.exit(1 if problems else 0)
