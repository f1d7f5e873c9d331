#!/usr/bin/env python3
"""Figures of the develop view's layout: the members of DevelopView and of
MainWindow, the size and includers of develop_view.h, the view's source
files, the longest function and the widest class of ui/develop, and the tool
folders. Reads the tree only (no build).

    scripts/mesures_developpement.py [root]
"""
import re
import subprocess
import sys
from pathlib import Path

ACCESS = re.compile(r"^(public|protected|private)(\s+slots)?\s*:|^(signals|Q_SIGNALS)\s*:")
LABEL_END = re.compile(r"(?<![\w:])((public|protected|private)(\s+slots)?|signals|Q_SIGNALS)\s*:$")
MACRO = re.compile(r"^(Q_OBJECT|Q_GADGET|Q_ENUM|Q_FLAG|Q_PROPERTY|Q_DISABLE_COPY\w*|Q_DECLARE_\w+)\b")


def strip(text: str) -> str:
    """The text without comments, strings, character literals and preprocessor lines."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])+'", "' '", text)
    return re.sub(r"^\s*#[^\n]*(\\\n[^\n]*)*", " ", text, flags=re.M)


def closing(text: str, at: int) -> int:
    """Index after the brace that closes the one at `at`."""
    depth = 0
    for i in range(at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def without_templates(s: str) -> str:
    prev = None
    while prev != s:
        prev = s
        s = re.sub(r"<[^<>;{}]*>", "", s)
    return s


def class_body(text: str, name: str):
    m = re.search(r"\b(class|struct)\s+" + re.escape(name) + r"\b[^;{]*\{", text)
    if not m:
        return None
    start = m.end() - 1
    return text[start + 1:closing(text, start) - 1]


def members(body: str):
    """(functions, data members) declared in a class body."""
    functions = data = 0
    i, stmt, paren = 0, "", 0
    while i < len(body):
        c = body[i]
        if c == "(":
            paren += 1
        elif c == ")":
            paren -= 1
        if c == "{" and paren == 0:
            head = stmt.strip()
            end = closing(body, i)
            if re.match(r"^(template\s*<.*>\s*)?(class|struct|union|enum)\b", head, re.S) and "(" not in head:
                # a nested type: up to its ';'
                semi = body.find(";", end)
                i, stmt = (semi + 1 if semi >= 0 else len(body)), ""
                continue
            if "(" in without_templates(head.split("=")[0]):
                functions += 1 if classify(head) == "f" else 0
                i, stmt = end, ""
                if i < len(body) and body[i] == ";":
                    i += 1
                continue
            stmt += " {} "
            i = end
            continue
        if c == ";" and paren == 0:
            kind = classify(stmt.strip())
            if kind == "f":
                functions += 1
            elif kind == "d":
                data += 1 + without_templates(stmt.split("=")[0]).count(",")
            stmt = ""
        else:
            stmt += c
            if c == ":" and paren == 0 and LABEL_END.search(stmt) and not stmt.endswith("::"):
                stmt = ""
        i += 1
    return functions, data


def classify(head: str) -> str:
    head = head.strip()
    while True:
        m = MACRO.match(head)
        if not m:
            break
        rest = head[m.end():].lstrip()
        if rest.startswith("("):
            depth = 0
            for j, ch in enumerate(rest):
                depth += ch == "("
                depth -= ch == ")"
                if depth == 0:
                    rest = rest[j + 1:]
                    break
        head = rest.strip()
    head = re.sub(r"^template\s*", "", head)
    head = without_templates(head).strip()
    if not head or re.match(r"^(using|friend|typedef|static_assert|class|struct|enum|union)\b", head):
        return ""
    before = head.split("=")[0]
    if "(" in before and not re.search(r"\(\s*\*\s*\w+\s*\)", before):
        return "f"
    if re.match(r"^(static|inline\s+static|static\s+inline)\b", head):
        return ""
    return "d"


def longest_function(files):
    best = (0, "", "")
    for f in files:
        text = strip(f.read_text(errors="replace"))
        for m in re.finditer(r"^[A-Za-z_][^;{}()\n]*?([\w:~<>]+::[\w~]+|\b\w+)\s*\([^;{}]*?\)[^;{}()]*\{", text, re.M):
            if re.match(r"^(namespace|class|struct|enum|union|if|for|while|switch)\b", m.group(0)):
                continue
            start = m.end() - 1
            end = closing(text, start)
            n = text.count("\n", m.start(), end) + 1
            if n > best[0]:
                best = (n, m.group(1), str(f))
    return best


def includers(root: Path, header: str):
    out = subprocess.run(["git", "-C", str(root), "grep", "-l", f'#include "{header}"'],
                         capture_output=True, text=True).stdout.split()
    product = [p for p in out if not p.startswith(("tests/", "bench/", "fuzz/"))]
    return len(out), len(product)


def main(argv):
    root = Path(argv[1] if len(argv) > 1 else ".").resolve()
    dv_h = root / "ui/develop/develop_view.h"
    dv = strip(dv_h.read_text())
    f, d = members(class_body(dv, "DevelopView"))
    print(f"DevelopView: {f} member functions, {d} data members")
    total, product = includers(root, "ui/develop/develop_view.h")
    print(f"develop_view.h: {len(dv_h.read_text().splitlines())} lines, included by {total} files ({product} outside tests, benches and fuzz targets)")
    view_files = sorted((root / "ui/develop").glob("develop_view*.cpp"))
    print(f"develop_view*.cpp: {len(view_files)} files")
    mw = strip((root / "ui/shell/main_window.h").read_text())
    mf, md = members(class_body(mw, "MainWindow"))
    print(f"MainWindow: {mf} member functions, {md} data members (main_window.h)")
    develop = [p for p in (root / "ui/develop").rglob("*") if p.suffix in (".cpp", ".h")]
    n, name, where = longest_function(develop)
    print(f"longest function in ui/develop: {name}, {n} lines ({Path(where).relative_to(root)})")
    widest = []
    for p in develop:
        text = strip(p.read_text(errors="replace"))
        for m in re.finditer(r"^(?:class|struct)\s+(\w+)\b[^;{]*\{", text, re.M):
            body = class_body(text[m.start():], m.group(1))
            if body is not None:
                widest.append((members(body)[1], m.group(1), str(p.relative_to(root))))
    widest.sort(reverse=True)
    print("widest classes in ui/develop: " + ", ".join(f"{c} {n} data members ({w})" for n, c, w in widest[:3]))
    tools = sorted(p.name for p in (root / "ui/develop/tools").iterdir() if p.is_dir())
    print(f"tool folders under ui/develop/tools: {len(tools)} ({' '.join(tools)})")
    defs = subprocess.run(["git", "-C", str(root), "grep", "-c", "DevelopView::", "--", "ui/develop/tools"],
                          capture_output=True, text=True).stdout.split()
    print(f"lines naming DevelopView:: under ui/develop/tools: {sum(int(x.rsplit(':', 1)[1]) for x in defs)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
