#!/usr/bin/env python3
"""Fails when a library includes a header of a library above it or one it may
not use, when a sub-folder of the engine includes one above it, when a library
without Qt Widgets includes them, or when engine or catalogue headers include
Qt at all."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()

# Lowest first; each may include itself and those before it, unless ONLY
# names the libraries it may use.
LAYERS = ["engine/model", "catalog", "metadata", "ai", "engine", "presets", "platform", "ui/tasks",
          "ui/shell/widgets", "ui/shell/commands", "merge", "publish", "export", "automation", "auto", "plugins/avif", "ai/installation", "ui/library", "ui/library/views", "ui/develop", "ui/shell", "app"]
# The platform layer and the AVIF plug-in stand on Qt alone (the plug-in is
# loaded at run time, never linked); the thumbnail library and the library
# model on the engine and what is below it; the library's views on those and
# the shared widgets.
ONLY = {"platform": set(), "plugins/avif": set(), "ai/installation": {"ai"}, "ui/tasks": {"engine/model"},
        "ui/library": {"engine/model", "catalog", "ai", "engine", "presets", "ui/tasks"},
        "ui/library/views": {"engine/model", "catalog", "ai", "engine", "presets", "platform", "ui/tasks", "ui/shell/widgets",
                             "ui/library", "ai/installation", "metadata"}}
# Libraries that never use Qt Widgets, and those whose headers use no Qt at all.
NO_WIDGETS = {"engine/model", "engine", "catalog", "metadata", "presets", "platform", "ui/tasks", "merge", "ui/library",
              "automation"}
NO_QT_IN_HEADERS = {"engine/model", "engine", "catalog"}
# The engine library's sub-folders, lowest first; each may include itself and
# those before it (and engine/model, a library below them all). Folders that
# share a rank stand side by side and include neither of each other.
ENGINE_SUBLAYERS = [["compute"], ["color"], ["decode"], ["ops"], ["looks"], ["render"], ["proxy", "preview"]]


def layer_of(rel: str):
    best = None
    for name in LAYERS:
        if rel == name or rel.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best


def engine_sublayer(rel: str):
    """(rank, folder) of a path in the engine library, or None."""
    parts = rel.split("/")
    if len(parts) < 3 or parts[0] != "engine":
        return None
    for rank, folders in enumerate(ENGINE_SUBLAYERS):
        if parts[1] in folders:
            return rank, parts[1]
    return None


include_re = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
problems = []
for path in sorted(root.rglob("*")):
    if path.suffix not in (".h", ".hpp", ".cpp") or not path.is_file():
        continue
    rel = path.relative_to(root).as_posix()
    if rel.startswith(("build", "tests/", "bench/")):
        continue
    own = layer_of(rel)
    if own is None:
        continue
    text = path.read_text(errors="replace")
    for inc in include_re.findall(text):
        target = layer_of(inc)
        if target is not None and LAYERS.index(target) > LAYERS.index(own):
            problems.append(f"{rel}: {own} includes {inc} from {target}, a higher library")
        elif target is not None and target != own and own in ONLY and target not in ONLY[own]:
            problems.append(f"{rel}: {own} may not use {target}")
        elif target == "plugins/avif" and own != target:
            problems.append(f"{rel}: {inc} belongs to the plug-in, which the program never links")
        if own == "engine" and target == "engine":
            mine, theirs = engine_sublayer(rel), engine_sublayer(inc)
            if mine is None:
                problems.append(f"{rel}: engine file outside the known sub-folders")
            elif theirs is not None and theirs[0] > mine[0]:
                problems.append(f"{rel}: engine/{mine[1]} includes {inc} from engine/{theirs[1]}, a higher sub-folder")
            elif theirs is not None and theirs[0] == mine[0] and theirs[1] != mine[1]:
                problems.append(f"{rel}: engine/{mine[1]} includes {inc} from engine/{theirs[1]}, beside it")
        # The develop page's tools stand below the view: bound to the session,
        # they never include the view's headers.
        if rel.startswith("ui/develop/tools/") and inc.startswith("ui/develop/develop_view"):
            problems.append(f"{rel}: a develop tool includes {inc}; tools use the session, never the view")
        # The session has no widgets.
        if rel.startswith("ui/develop/develop_session") and inc.startswith(("QtWidgets", "QWidget", "QApplication")):
            problems.append(f"{rel}: widgets header {inc} in the develop session")
        if own in NO_WIDGETS and inc.startswith(("QtWidgets", "QWidget", "QApplication")):
            problems.append(f"{rel}: widgets header {inc} in a library without Qt Widgets")
        if own in NO_QT_IN_HEADERS and path.suffix == ".h" and inc.startswith(("Q", "qt")):
            problems.append(f"{rel}: Qt header {inc} in an engine or catalogue header")

for p in problems:
    print(p)
print(f"{len(problems)} layering problems")
sys.exit(1 if problems else 0)
