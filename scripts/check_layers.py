#!/usr/bin/env python3
"""Fails when a library includes a header of a library it does not link, when
a sub-folder of the engine includes one above it or beside it, when the
engine's folders include each other in a cycle (two levels deep), when a
library without Qt Widgets includes them, when engine or catalogue headers
include Qt at all, or when docs/ARCHITECTURE.md's library table disagrees with
the build.

The order of the libraries is written once, in the build: the libraries and
their folders are read from the CMakeLists.txt files (`arl_library(NAME DIR
... DEPS ...)`, or `add_library` and `target_link_libraries`), and a library
may include what it links, directly or through the libraries it links. No
build folder is needed.

Usage: check_layers.py [source root]"""
import re
import sys
from functools import lru_cache
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()

# Libraries whose headers use no Qt at all.
NO_QT_IN_HEADERS = {"engine/model", "engine", "catalog"}
# The engine library's sub-folders, lowest first; each may include itself and
# those before it (and engine/model, a library below them all). Folders that
# share a rank stand side by side and include neither of each other. The
# operation families may use the tone and colour helpers and the masks, never
# each other otherwise; the stage descriptors compose families above them.
ENGINE_SUBLAYERS = [["compute"], ["color"], ["decode"], ["ops"], ["ops/tone_color"], ["ops/masks"],
                    ["ops/camera", "ops/detail", "ops/geometry", "ops/retouch", "ops/effects"], ["looks"],
                    ["stages"], ["render"], ["proxy", "preview"]]


# ---- The libraries, read from the build files


def cmake_calls(text: str, command: str):
    """The argument lists of every call of `command` (comments removed)."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + command + r"\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[m.end():i - 1].split()


def read_libraries():
    """{target: folder} and {target: set of linked targets} of the build."""
    folders, links = {}, {}
    for cml in sorted(root.rglob("CMakeLists.txt")):
        rel = cml.parent.relative_to(root).as_posix()
        if rel.startswith(("build", "tests", "bench", "fuzz", "cmake")) or rel == ".":
            continue
        text = cml.read_text(errors="replace")
        for args in cmake_calls(text, "arl_library"):
            name, deps, key = args[0], set(), None
            for a in args[1:]:
                if a in ("DIR", "DEPS", "EXTRA_SOURCES", "ENGINE"):
                    key = a
                elif key == "DEPS":
                    deps.add(a)
            folders[name] = rel
            links.setdefault(name, set()).update(deps)
        for args in cmake_calls(text, "add_library"):
            if len(args) > 1 and args[1] in ("STATIC", "OBJECT", "MODULE", "SHARED"):
                folders[args[0]] = rel
                links.setdefault(args[0], set())
        for args in cmake_calls(text, "target_link_libraries"):
            if args and args[0] in folders:
                links[args[0]].update(a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE"))
    return folders, links


FOLDERS, LINKS = read_libraries()
LIBRARIES = set(FOLDERS)


def closure(name: str):
    """Every target `name` links, directly or not (outside ones included)."""
    seen, todo = set(), [name]
    while todo:
        for dep in LINKS.get(todo.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


REACH = {name: closure(name) for name in LIBRARIES}
# A folder's library: the one whose folder is the longest prefix of a path.
BY_FOLDER = {}
for name, folder in FOLDERS.items():
    BY_FOLDER.setdefault(folder, name)


@lru_cache(maxsize=None)
def library_of(rel: str):
    best = None
    for folder in BY_FOLDER:
        if (rel == folder or rel.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return BY_FOLDER[best] if best is not None else None


@lru_cache(maxsize=None)
def uses_widgets(name: str) -> bool:
    return any(dep.startswith("Qt6::Widgets") for dep in REACH[name] | LINKS[name])


def engine_sublayer(rel: str):
    """(rank, folder) of a path in the engine library, or None."""
    if not rel.startswith("engine/") or rel.startswith("engine/model/"):
        return None
    inside = rel[len("engine/"):]
    best = None
    for rank, folders in enumerate(ENGINE_SUBLAYERS):
        for folder in folders:
            if inside.startswith(folder + "/") and (best is None or len(folder) > len(best[1])):
                best = (rank, folder)
    return best


def engine_node(rel: str):
    """The engine folder two levels deep holding a path (engine/a/b), or the
    first-level one for a file directly in engine/a."""
    parts = rel.split("/")
    if len(parts) < 3 or parts[0] != "engine" or parts[1] == "model":
        return None
    return "/".join(parts[:3]) if len(parts) >= 4 else "/".join(parts[:2])


include_re = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
problems = []
engine_graph = {}
engine_lib = library_of("engine/x.cpp")
# The build folders are not walked: none of their files is looked at.
for path in sorted(p for top in root.iterdir() if not top.name.startswith("build")
                   for p in (top.rglob("*") if top.is_dir() and not top.is_symlink() else (top,))):
    if path.suffix not in (".h", ".hpp", ".cpp") or not path.is_file():
        continue
    rel = path.relative_to(root).as_posix()
    if rel.startswith(("build", "tests/", "bench/", "fuzz/")):
        continue
    own = library_of(rel)
    if own is None:
        continue
    text = path.read_text(errors="replace")
    for inc in include_re.findall(text):
        target = library_of(inc)
        if target is not None and target != own and target not in REACH[own]:
            problems.append(f"{rel}: {own} ({FOLDERS[own]}/) includes {inc} from {target}, "
                            f"which it does not link")
        if own == engine_lib and target == engine_lib:
            mine, theirs = engine_sublayer(rel), engine_sublayer(inc)
            if mine is None:
                problems.append(f"{rel}: engine file outside the known sub-folders")
            elif theirs is not None and theirs[0] > mine[0]:
                problems.append(f"{rel}: engine/{mine[1]} includes {inc} from engine/{theirs[1]}, a higher sub-folder")
            elif theirs is not None and theirs[0] == mine[0] and theirs[1] != mine[1]:
                problems.append(f"{rel}: engine/{mine[1]} includes {inc} from engine/{theirs[1]}, beside it")
            a, b = engine_node(rel), engine_node(inc)
            if a is not None and b is not None and a != b:
                engine_graph.setdefault(a, set()).add(b)
        # The develop page's tools stand below the view: bound to the session,
        # they never include the view's headers.
        if rel.startswith("ui/develop/tools/") and inc.startswith("ui/develop/develop_view"):
            problems.append(f"{rel}: a develop tool includes {inc}; tools use the session, never the view")
        # The session has no widgets.
        if rel.startswith("ui/develop/develop_session") and inc.startswith(("QtWidgets", "QWidget", "QApplication")):
            problems.append(f"{rel}: widgets header {inc} in the develop session")
        if not uses_widgets(own) and inc.startswith(("QtWidgets", "QWidget", "QApplication")):
            problems.append(f"{rel}: widgets header {inc} in {own}, which does not link Qt Widgets")
        if FOLDERS[own] in NO_QT_IN_HEADERS and path.suffix == ".h" and inc.startswith(("Q", "qt")):
            problems.append(f"{rel}: Qt header {inc} in an engine or catalogue header")


# ---- Cycles among the engine's folders, two levels deep


def cycles(graph):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


for comp in cycles(engine_graph):
    problems.append("include cycle among engine folders: " + ", ".join(comp))


# ---- The documentation's library table against the build

doc = root / "docs" / "ARCHITECTURE.md"
documented = {}
if doc.is_file():
    for line in doc.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or not cells[0].startswith("`"):
            continue
        names = [n for n in re.findall(r"`([^`]+)`", cells[0]) if n in LIBRARIES or n.startswith("vt_")]
        if not names or cells[0].startswith("`engine/"):
            continue
        folders = [f.rstrip("/") for f in re.findall(r"`([^`]+/)`", cells[1])]
        documented[names[0]] = (folders, re.findall(r"`(vt_\w+)`", cells[3]), cells[3])
    # The plug-in's objects are built into its module; the module is the row.
    listed = {n for n in LIBRARIES if n.startswith("vt_")}
    for name in sorted(listed - set(documented)):
        problems.append(f"docs/ARCHITECTURE.md: no row for {name} ({FOLDERS[name]}/)")
    for name, (folders, uses, text) in sorted(documented.items()):
        if name not in LIBRARIES:
            problems.append(f"docs/ARCHITECTURE.md: {name} is not a library of the build")
            continue
        if folders and FOLDERS[name] != folders[0]:
            problems.append(f"docs/ARCHITECTURE.md: {name} lives in {FOLDERS[name]}/, not {folders[0]}/")
        for used in uses:
            if used not in REACH[name]:
                problems.append(f"docs/ARCHITECTURE.md: {name} may use {used} in the table, but does not link it")
        # Every library it links is named, or lies below one named ("and
        # below", "what is below them", "everything above" for the program).
        covered = set(uses)
        for used in uses:
            covered |= REACH.get(used, set())
        if "everything above" in text:
            covered |= REACH[name]
        for dep in sorted(d for d in LINKS[name] if d in listed):
            if dep not in covered:
                problems.append(f"docs/ARCHITECTURE.md: {name} links {dep}, which its row does not name")

    # The engine's sub-folders: each has its row, in the order of their ranks.
    order = [m for m in re.findall(r"^\| `engine/([\w/]+)/`", doc.read_text(), re.M)]
    ranks = [engine_sublayer("engine/" + f + "/x.h") for f in order]
    known = [r[0] for r in ranks if r is not None]
    if known != sorted(known):
        problems.append("docs/ARCHITECTURE.md: the engine's folder table is not in the order of their ranks")
    for folders in ENGINE_SUBLAYERS:
        for folder in folders:
            if folder not in order:
                problems.append(f"docs/ARCHITECTURE.md: no row for engine/{folder}/")

for p in problems:
    print(p)

# Lower libraries nested in the folder of a higher one: their arrows point
# down, into the folder, and make no cycle.
notes = []
for low, low_folder in sorted(FOLDERS.items()):
    for high, high_folder in sorted(FOLDERS.items()):
        if low_folder.startswith(high_folder + "/") and low in REACH[high] and high not in REACH[low]:
            notes.append(f"{low_folder}/ ({low}) lies inside {high_folder}/ but below {high}, which links it: "
                         f"{high_folder}/ including {low_folder}/ is no cycle")
for n in notes:
    print("note: " + n)
print(f"{len(problems)} layering problems")
sys.exit(1 if problems else 0)
