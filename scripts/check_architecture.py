#!/usr/bin/env python3
"""Rules of place: fails, naming the file, the line and the rule, when product
code puts a thing where docs/ARCHITECTURE.md ("Rules the build checks", under
"Where new code goes") says it does not go. Each rule's text is read from
that document and printed with its findings; a rule missing from it is a
problem too.

A rule is a `Rule`: its title in the document, the files it looks at, what
it finds in a file (line number, what) and where that is allowed. Its
allow-list names the files (or, for test hooks, the names) that may break it
today, each with its reason; an entry that no longer breaks the rule is a
problem (remove it), and a list longer than its ceiling is one too: lists
only shrink. To add a rule, write its finder, add a `Rule` to RULES and its
text to the document.

One rule, fixed waits, looks at the tests instead of the product.

Usage: check_architecture.py [source root]
No build folder is needed."""
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Dict, List, Optional, Tuple

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".mm")
# Top folders that are not product code.
NOT_PRODUCT = ("tests", "bench", "fuzz", "cmake", "scripts", "docs")
DOC = "docs/ARCHITECTURE.md"


# ---- Reading sources


_SPECIAL = re.compile(r"""[/"']""")
_RAW = re.compile(r'R"([^(\s]*)\(')
_LITERAL = {c: re.compile(r"(?:\\[\s\S]|[^\\\n" + c + r"])*") for c in "\"'"}


def strip_comments(text: str, strings: bool = False) -> str:
    """The text with comments (and, with `strings`, the insides of string and
    character literals) blanked, line breaks kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        m = _SPECIAL.search(text, i)
        if m is None:
            out.append(text[i:])
            break
        k = m.start()
        out.append(text[i:k])
        c = text[k]
        if text.startswith("//", k):
            j = text.find("\n", k)
            i = n if j < 0 else j
        elif text.startswith("/*", k):
            j = text.find("*/", k + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", k, j))
            i = j
        elif c == '"' and k > 0 and text[k - 1] == "R" and _RAW.match(text, k - 1):
            delim = _RAW.match(text, k - 1).group(1)
            end = text.find(")" + delim + '"', k)
            end = n if end < 0 else end + len(delim) + 2
            body = text[k:end]
            out.append(re.sub(r"[^\n]", " ", body) if strings else body)
            i = end
        elif c in "\"'":
            j = min(_LITERAL[c].match(text, k + 1).end() + 1, n)
            body = text[k:j]
            out.append(c + " " * (len(body) - 2) + c if strings and len(body) >= 2 else body)
            i = j
        else:
            out.append(c)
            i = k + 1
    return "".join(out)


@dataclass
class Source:
    rel: str
    text: str
    _code: Optional[str] = None
    _bare: Optional[str] = None
    _code_lines: Optional[List[str]] = None
    _bare_lines: Optional[List[str]] = None

    def code_text(self) -> str:
        """The text without comments."""
        if self._code is None:
            self._code = strip_comments(self.text)
        return self._code

    def bare_text(self) -> str:
        """The text without comments and without the insides of literals."""
        if self._bare is None:
            self._bare = strip_comments(self.text, strings=True)
        return self._bare

    def code(self) -> List[str]:
        """Lines without comments."""
        if self._code_lines is None:
            self._code_lines = self.code_text().split("\n")
        return self._code_lines

    def bare(self) -> List[str]:
        """Lines without comments and without the insides of literals."""
        if self._bare_lines is None:
            self._bare_lines = self.bare_text().split("\n")
        return self._bare_lines


def product_sources(root: Path):
    # Only the product's top folders are walked: not the build folders nor
    # the repository's own.
    for top in sorted(root.iterdir()):
        if top.name in NOT_PRODUCT or top.name.startswith(("build", ".")) or \
                top.is_symlink() or not top.is_dir():
            continue
        for path in sorted(top.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            yield Source(path.relative_to(root).as_posix(), path.read_text(errors="replace"))


def test_sources(root: Path):
    tests = root / "tests"
    for path in sorted(tests.rglob("*")) if tests.is_dir() else []:
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield Source(path.relative_to(root).as_posix(), path.read_text(errors="replace"))


def under(rel: str, *folders: str) -> bool:
    return any(rel.startswith(f.rstrip("/") + "/") for f in folders)


# ---- The rules


Finding = Tuple[int, str, str]  # line, what, allow-list key


@dataclass
class Rule:
    title: str  # its bold title in the document
    find: Callable[[Source], List[Finding]]
    # Where the thing is in its place (never a finding).
    allowed_in: Callable[[str], bool] = lambda rel: False
    applies_to: Callable[[str], bool] = lambda rel: True
    allow: Dict[str, str] = field(default_factory=dict)  # key -> reason
    ceiling: Optional[int] = None  # the allow-list's length may only go down; CEILINGS by default
    # Words of the rule (its allowed places) that its text in the document names.
    named: Tuple[str, ...] = ()
    tests: bool = False  # looks at tests/ instead of product code

    def check(self, sources: List[Source]):
        """(problems, findings by key) over `sources`."""
        problems, seen = [], {}
        for src in sources:
            if not self.applies_to(src.rel) or self.allowed_in(src.rel):
                continue
            for line, what, key in self.find(src):
                seen.setdefault(key, []).append((src.rel, line, what))
                if key not in self.allow:
                    problems.append(f"{src.rel}:{line}: {what} [{self.title}]")
        for key, reason in sorted(self.allow.items()):
            if not reason or not reason.strip():
                problems.append(f"{key}: allow-list entry without a reason [{self.title}]")
            if key not in seen:
                problems.append(f"{key}: on the allow-list but no longer breaks the rule; remove it [{self.title}]")
        ceiling = CEILINGS.get(self.title, 0) if self.ceiling is None else self.ceiling
        if len(self.allow) > ceiling:
            problems.append(f"the allow-list has {len(self.allow)} entries, more than its ceiling of "
                            f"{ceiling}: move the code instead [{self.title}]")
        return problems, seen


# -- Vector code

INTRIN_HEADER = re.compile(r"^\s*#\s*include\s*[<\"](\w*intrin\.h|arm_neon\.h)[>\"]")
INTRIN_USE = re.compile(r"\b(_mm\d*_\w+|__m(?:64|128|256|512)[idh]?|"
                        r"(?:u?int|float|poly)(?:8|16|32|64)x\d+(?:x\d)?_t|"
                        r"v\w+q?_[fsup](?:8|16|32|64))\b")
# What a preprocessor condition must test for intrinsics to be guarded.
CAPABILITY = re.compile(r"\b(ARL_SIMD_X86|__x86_64__|__SSE\w*__|__AVX\w*__|__aarch64__|__ARM_NEON\w*)\b")
DIRECTIVE = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b(.*)")


def guarded(cond: str, kind: str) -> bool:
    """Whether a branch's condition holds only where the capability exists."""
    if kind == "ifndef" or not CAPABILITY.search(cond):
        return False
    # A negated test of the capability guards nothing.
    return not re.search(r"!\s*(defined\s*\(?\s*)?" + CAPABILITY.pattern, cond) and \
        not re.search(CAPABILITY.pattern + r"\s*==\s*0", cond)


def intrinsic_lines(src: Source):
    """(line, text, inside a capability guard) for every intrinsic header or
    use of the file."""
    # Neither a header nor a use anywhere: none on any line.
    code = src.code_text()
    if "intrin.h" not in code and "arm_neon.h" not in code and not INTRIN_USE.search(src.bare_text()):
        return []
    stack: List[bool] = []  # per open #if: whether its current branch is guarded
    out = []
    for n, line in enumerate(src.code(), 1):
        d = DIRECTIVE.match(line)
        if d:
            kind, cond = d.group(1), d.group(2)
            if kind in ("if", "ifdef", "ifndef"):
                stack.append(guarded(cond, kind))
            elif kind == "elif" and stack:
                stack[-1] = guarded(cond, kind)
            elif kind == "else" and stack:
                stack[-1] = False
            elif kind == "endif" and stack:
                stack.pop()
            continue
        m = INTRIN_HEADER.match(line)
        hit = m.group(1) if m else None
        if hit is None:
            u = INTRIN_USE.search(src.bare()[n - 1])
            hit = u.group(1) if u else None
        if hit is not None:
            out.append((n, hit, any(stack)))
    return out


def find_vector_code(src: Source) -> List[Finding]:
    inside = under(src.rel, "engine/compute")
    found = []
    for n, hit, guard in intrinsic_lines(src):
        if not inside:
            found.append((n, f"intrinsic {hit} outside engine/compute/", src.rel))
        elif not guard:
            found.append((n, f"intrinsic {hit} outside a capability guard (#if ARL_SIMD_X86)", src.rel))
    return found


# -- Background work

BACKGROUND = re.compile(r"\b(QtConcurrent|QFutureWatcher|QThreadPool|QThread|std::thread|std::jthread|std::async|"
                        r"moveToThread)\b")
# Questions about threads, which start none.
THREAD_QUERY = re.compile(r"\b(?:QThread::(?:currentThread|idealThreadCount|isMainThread|yieldCurrentThread)|"
                          r"std::j?thread::(?:id|hardware_concurrency))\b")
INCLUDE = re.compile(r"^\s*#\s*include\b")


INCLUDED_BACKGROUND = re.compile(r"QtConcurrent|QFutureWatcher|QThreadPool")


def find_background(src: Source) -> List[Finding]:
    # A name neither on a line nor in an include: none to find. Each name
    # holds one of these words.
    bare, code = src.bare_text(), src.code_text()
    if not any(w in bare for w in ("Thread", "thread", "async", "QtConcurrent", "QFutureWatcher")) and \
            not INCLUDED_BACKGROUND.search(code):
        return []
    if not BACKGROUND.search(THREAD_QUERY.sub("", bare)) and not INCLUDED_BACKGROUND.search(code):
        return []
    found = []
    for n, line in enumerate(src.bare(), 1):
        if INCLUDE.match(line) and not INCLUDED_BACKGROUND.search(src.code()[n - 1]):
            continue
        if INCLUDE.match(line):
            line = src.code()[n - 1]
        m = BACKGROUND.search(THREAD_QUERY.sub("", line))
        if m:
            found.append((n, f"{m.group(1)} outside ui/tasks/ and engine/compute/", src.rel))
    return found


# -- Switches

ENV_READ = re.compile(r"\b(secure_getenv|getenv|qgetenv|qEnvironmentVariable\w*)\s*\(\s*([^,)]*)")
# The options readers: one per library (engine options, the window's, the
# develop view's, the AI tools', the program's start-up...).
SWITCH_READERS = {
    "engine/compute/engine_options.cpp",
    "ui/shell/options_fenetre.cpp",
    "ui/develop/options_developpement.cpp",
    "ai/options_ia.cpp",
    "ai/installation/options_installation.cpp",
    "app/options_programme.cpp",
    "plugin/options_extensions.cpp",
    "platform/options_plateforme.cpp",
    "ui/shell/preferences/options_preferences.cpp",
    "publish/options_publication.cpp",
    "ui/print/options_impression.cpp",
    "ui/publish/options_publier.cpp",
    "diag/options_sentinelle.cpp",
    "ai/installation/options_preparation.cpp",
    "ui/shell/widgets/options_widgets.cpp",
    "ui/library/views/options_vues.cpp",
    "ui/import/options_import.cpp",
    "retour/options_retour.cpp",
    "automation/options_automatisation.cpp",
    "tether/options_capture.cpp",
}


def find_switches(src: Source) -> List[Finding]:
    code = src.code_text()
    if ("getenv" not in code and "qEnvironmentVariable" not in code) or not ENV_READ.search(code):
        return []
    code = src.code()
    text = src.code_text()
    found = []
    for n, line in enumerate(code, 1):
        for m in ENV_READ.finditer(line):
            arg = m.group(2).strip()
            name = None
            s = re.match(r'(?:QByteArrayLiteral\(|QStringLiteral\()?"(ARL_\w*)', arg)
            if s:
                name = s.group(1)
            elif re.fullmatch(r"[A-Za-z_]\w*", arg):
                d = re.search(r"\b" + arg + r"\b[^;\n]*?=\s*\"(ARL_\w*)\"", text) or \
                    re.search(r"\b" + arg + r"\s*[({]\s*\"(ARL_\w*)\"", text)
                name = d.group(1) if d else None
            if name:
                found.append((n, f"{m.group(1)} reads {name} outside its library's options reader", src.rel))
    return found


# -- Test hooks

HOOK = re.compile(r"\b(\w+(?:PourTests?|ForTests?))\b|\bfriend\s+(?:class|struct)\s+(\w*Test\w*)|"
                  r"\bFRIEND_TEST\s*\(\s*(\w+)")


def find_hooks(src: Source) -> List[Finding]:
    bare = src.bare_text()
    if not any(w in bare for w in ("PourTest", "ForTest", "friend", "FRIEND_TEST")):
        return []
    found = []
    for n, line in enumerate(src.bare(), 1):
        for m in HOOK.finditer(line):
            name = m.group(1) or m.group(2) or m.group(3)
            if m.group(1):
                what = f"test hook {name} in a product header"
            else:
                what = f"friend test class {name} in a product header"
            found.append((n, what, name))
    return found


# -- Proof drivers

DRIVER_NAME = re.compile(r"(^|_)(scenarios?|preuves?|audit(_\w+)?|diag)(_|$)")
# Files so named that drive no proof.
DRIVER_FILE_OK = {
    "engine/compute/diag_export.cpp": "the export diagnostics lines, which the program writes when asked",
    "ui/shell/widgets/preuve.cpp": "the predicate of snapshot runs that animated parts ask; it drives nothing",
}


def find_drivers(src: Source) -> List[Finding]:
    stem = Path(src.rel).stem
    if not src.rel.endswith(".cpp") or src.rel in DRIVER_FILE_OK or not DRIVER_NAME.search(stem):
        return []
    return [(1, "a proof, scenario or audit driver in a product file; it goes to a program under tests/", src.rel)]


# -- Panel rows

PANEL_ROW_CALL = re.compile(r"\b(creerLigneEdition|creerLigneReglage)\s*\(")
NUMBER = re.compile(r"(?<![\w.])[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?[fF]?(?![\w.])")


def find_panel_rows(src: Source) -> List[Finding]:
    """Edit-panel rows given numbers of their own instead of a settings id."""
    text = src.bare_text()
    found = []
    if "creerLigne" not in text:
        return found
    for m in PANEL_ROW_CALL.finditer(text):
        close = _closing(text, m.end() - 1)
        args = text[m.end():close] if close > 0 else text[m.end():]
        if NUMBER.search(args):
            line = text.count("\n", 0, m.start()) + 1
            found.append((line, f"{m.group(1)} given literal numbers; name the row's settings id", src.rel))
    return found


# -- Tool files

VIEW_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]ui/develop/develop_view\.h[>"]')


def find_view_includes(src: Source) -> List[Finding]:
    return [(n, "a develop tool's file includes ui/develop/develop_view.h", src.rel)
            for n, line in enumerate(src.code(), 1) if VIEW_INCLUDE.match(line)]



# -- The develop view

# The view's own files: composing the session, the scheduler, the canvas,
# the panel and the tools, the layout shell and the public forwarders.
VIEW_FILES = {"ui/develop/develop_view.cpp", "ui/develop/develop_view_panneau.cpp", "ui/develop/develop_view_entree.cpp", "ui/develop/develop_view_toile.cpp", "ui/develop/develop_view_toile_peinture.cpp", "ui/develop/develop_view_ouverture.cpp", "ui/develop/develop_view_outils.cpp"}
VIEW_DEFINITION = re.compile(r"^(?:[A-Za-z_][^;(]*?[\s*&])?DevelopView::~?\w+\s*\(")


def find_view_definitions(src: Source) -> List[Finding]:
    """Members of DevelopView defined outside the view's own files."""
    if not src.rel.endswith(".cpp") or "DevelopView::" not in src.code_text():
        return []
    for n, line in enumerate(src.code(), 1):
        if VIEW_DEFINITION.match(line):
            return [(n, "DevelopView members defined outside the view's own files; the work goes to its tool", src.rel)]
    return []


# -- Fixed waits

WAIT_CALL = re.compile(r"\b(qWait|sleep_for|msleep|usleep|sleep)\s*\(")
CHRONO_UNIT = {"nanoseconds": 1e-6, "microseconds": 1e-3, "milliseconds": 1, "seconds": 1000, "minutes": 60000}
CHRONO_SUFFIX = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000, "min": 60000}
# Unit of the plain calls, in milliseconds.
CALL_UNIT = {"qWait": 1, "msleep": 1, "usleep": 1e-3, "sleep": 1000}
LONGEST_FIXED_WAIT_MS = 50


def _closing(text: str, open_at: int) -> int:
    """Index of the parenthesis closing the one at `open_at` (-1: none)."""
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def _opening(text: str, close_at: int) -> int:
    depth = 0
    for i in range(close_at, -1, -1):
        if text[i] == ")":
            depth += 1
        elif text[i] == "(":
            depth -= 1
            if depth == 0:
                return i
    return -1


def _polls(keyword: str, header: str) -> bool:
    """Whether a loop with this header waits for a state: `while`, or a
    `for` whose condition tests more than a counter (a loop over cases, or
    a count of turns, repeats a fixed wait)."""
    if keyword == "while":
        return True
    parts = header.split(";")
    if len(parts) != 3:
        return False  # a range-for: over cases
    cond = parts[1].strip()
    return not cond or re.search(r"&&|\|\||!|\(", cond) is not None


def _after_loop_header(text: str, at: int) -> bool:
    """Whether text[:at] ends with the header of a loop that polls: `do`,
    `while (...)`, or a `for (...)` testing a state."""
    head = text[:at].rstrip()
    if re.search(r"\bdo$", head):
        return True
    if head.endswith(")"):
        o = _opening(text, len(head) - 1)
        k = re.search(r"\b(while|for)\s*$", text[:o]) if o >= 0 else None
        return k is not None and _polls(k.group(1), text[o + 1:len(head) - 1])
    return False


def in_loop(text: str, at: int, opened: List[int]) -> bool:
    """Whether the statement at `at` is the body, braced or not, of a loop
    that polls. `opened`: the braces open at `at`."""
    i, depth = at - 1, 0
    while i >= 0:
        c = text[i]
        if c == ")":
            depth += 1
        elif c == "(" and depth:
            depth -= 1
        elif not depth and c in ";{}":
            break
        i -= 1
    stmt = text[i + 1:at]
    k = re.match(r"\s*(while|for)\s*\(", stmt)
    if k:
        close = _closing(text, i + 1 + k.end() - 1)
        return _polls(k.group(1), text[i + 1 + k.end():close])
    if re.match(r"\s*do\b", stmt):
        return True
    return any(_after_loop_header(text, b) for b in opened)


def wait_ms(call: str, arg: str, constants: Dict[str, float]) -> Optional[float]:
    """The wait's length in milliseconds; None when it is not written out."""
    def number(e):
        e = e.strip()
        if re.fullmatch(r"\d+[uUlL]*", e):
            return float(re.sub(r"\D", "", e))
        return constants.get(e)
    a = " ".join(arg.split())
    if call == "sleep_for":
        m = re.fullmatch(r"(?:std::)?(?:chrono::)?(\w+)\s*\((.*)\)", a)
        if m and m.group(1) in CHRONO_UNIT:
            v = number(m.group(2))
            return None if v is None else v * CHRONO_UNIT[m.group(1)]
        m = re.fullmatch(r"(\d+)(ns|us|ms|s|min)", a)
        return float(m.group(1)) * CHRONO_SUFFIX[m.group(2)] if m else None
    v = number(a)
    return None if v is None else v * CALL_UNIT[call]


# A test that measures wall time says so in its name; only its own body may
# wait a fixed time.
REAL_TIME_TEST = re.compile(r"\bTEST(?:_F|_P)?\s*\(\s*\w+\s*,\s*\w+EnTempsReel\s*\)\s*\{")


def real_time_bodies(bare: str) -> List[Tuple[int, int]]:
    """(start, end) of the bodies of the tests named `...EnTempsReel`."""
    bodies = []
    for m in REAL_TIME_TEST.finditer(bare):
        depth = 0
        for i in range(m.end() - 1, len(bare)):
            if bare[i] == "{":
                depth += 1
            elif bare[i] == "}":
                depth -= 1
                if depth == 0:
                    bodies.append((m.end(), i))
                    break
    return bodies


def fixed_waits(src: Source):
    """(line, the call as written, milliseconds or None) of every wait of the
    file that is not the body of a polling loop nor of a test named
    `...EnTempsReel`."""
    if not WAIT_CALL.search(src.text):
        return []
    bare = src.bare_text()
    code = src.code_text()
    en_temps_reel = real_time_bodies(bare)
    constants = {m.group(1): float(m.group(2)) for m in re.finditer(
        r"\b(?:constexpr|const)\s+[\w:<>]+\s+(\w+)\s*(?:=|\{)\s*(\d+(?:\.\d+)?)\b", bare)}
    out = []
    braces = [(b.start(), b.group()) for b in re.finditer(r"[{}]", bare)]
    opened, k = [], 0
    for m in WAIT_CALL.finditer(bare):
        at = m.start()
        while k < len(braces) and braces[k][0] < at:
            if braces[k][1] == "{":
                opened.append(braces[k][0])
            elif opened:
                opened.pop()
            k += 1
        line_start = bare.rfind("\n", 0, at) + 1
        before = bare[line_start:at]
        if re.match(r"\s*#", before) or re.search(r"(\.|->)\s*$", before) or \
                re.search(r"\b(void|bool|int|auto)\s+$", before):
            continue  # a macro's body, a member of that name, a definition
        end = _closing(bare, m.end() - 1)
        if end < 0 or in_loop(bare, at, opened) or any(a <= at < b for a, b in en_temps_reel):
            continue
        arg = code[m.end():end]
        text = " ".join(code[at:end + 1].split())
        out.append((bare.count("\n", 0, at) + 1, text, wait_ms(m.group(1), arg, constants)))
    return out


def find_waits(src: Source) -> List[Finding]:
    found, seen = [], {}
    for n, text, ms in fixed_waits(src):
        if ms is not None and ms <= LONGEST_FIXED_WAIT_MS:
            continue
        seen[text] = seen.get(text, 0) + 1
        key = f"{src.rel}: {text}" + (f" #{seen[text]}" if seen[text] > 1 else "")
        length = "of unwritten length" if ms is None else f"of {ms:g} ms"
        found.append((n, f"fixed wait {text} {length}; wait for the signal or the state instead", key))
    return found


# ---- Allow-lists: what breaks a rule today, each with its reason. An entry
# leaves with its move; a new one is not added: move the code instead.

VECTOR_ALLOW = {}
BACKGROUND_ALLOW = {
    'ai/installation/model_installer.cpp': 'QThread: the screen installer worker, one per installation, behind the class',
    'ai/installation/service_installation.cpp': 'QThread: the queue background worker, one per run, behind the class',
    'ai/journal_magasin.cpp': 'std::thread: the deferred model-folder removals, owned behind SuppressionsDifferees and joined at exit',
    'ai/par_bandes.h': 'std::thread: the AI library\'s band runner (vt_ai links the engine\'s model layer only, not its row pool)',
    'catalog/catalog_queries.cpp': 'std::thread: the record builder of a large listing, one per listing, behind ListingRows: it takes the rows the statement copies while the statement runs, and is joined with it (the catalogue is below ui/tasks/)',
    'platform/volumes_amovibles.cpp': 'QThread: the one eject worker the volume list owns, below ui/tasks/',
    'platform/clone_exclusive.cpp': 'std::thread: the copy observer\'s worker, one per copy, behind its class (the platform layer is below ui/tasks/)',
}
SWITCHES_ALLOW = {
}
HOOKS_ALLOW = {
    'poserDiffereePourTest': 'ui/develop/construction_panneau.h: not replaced by the public interface yet',
}
WAITS_ALLOW = {
}

DRIVERS_ALLOW = {
}

VIEW_DEFS_ALLOW = {
}

# The allow-lists' lengths when last shrunk: they only go down.
CEILINGS = {"Vector code": 0, "Background work": 7, "Switches": 0, "Test hooks": 1, "Proof drivers": 0,
            "Fixed waits": 0, "Panel rows": 0, "Tool files": 0,
            "Develop view": 0}

RULES = [
    Rule("Vector code", find_vector_code, allow=VECTOR_ALLOW, named=("engine/compute/", "ARL_SIMD_X86")),
    Rule("Background work", find_background, allowed_in=lambda rel: under(rel, "ui/tasks", "engine/compute"),
         allow=BACKGROUND_ALLOW, named=("ui/tasks/", "engine/compute/")),
    Rule("Switches", find_switches, allowed_in=lambda rel: rel in SWITCH_READERS, allow=SWITCHES_ALLOW,
         named=tuple(sorted(SWITCH_READERS))),
    Rule("Test hooks", find_hooks, applies_to=lambda rel: rel.endswith((".h", ".hpp")), allow=HOOKS_ALLOW),
    Rule("Proof drivers", find_drivers, allow=DRIVERS_ALLOW, named=("tests/",)),
    Rule("Panel rows", find_panel_rows, named=("engine/model/setting_fields.h", "creerLigneEdition")),
    Rule("Develop view", find_view_definitions, allowed_in=lambda rel: rel in VIEW_FILES, allow=VIEW_DEFS_ALLOW,
         named=("ui/develop/develop_view.cpp", "ui/develop/tools/")),
    Rule("Tool files", find_view_includes, applies_to=lambda rel: under(rel, "ui/develop/tools"),
         named=("ui/develop/tools/", "develop_view.h")),
    Rule("Fixed waits", find_waits, allow=WAITS_ALLOW, tests=True,
         named=("tests/", "QSignalSpy::wait", "QTRY_VERIFY_WITH_TIMEOUT", "50 ms", "EnTempsReel")),
]


# ---- The document


def rule_texts(doc_text: str) -> Dict[str, str]:
    """{title: text} of the bullets `- **Title.** text` of the document's
    section "Rules the build checks"."""
    m = re.search(r"^### Rules the build checks\n(.*?)(?=^#{1,3} )", doc_text + "\n# end", re.M | re.S)
    texts = {}
    if not m:
        return texts
    for b in re.finditer(r"^- \*\*([^*]+?)\.\*\*\s*(.*?)(?=^- |\Z)", m.group(1), re.M | re.S):
        texts[b.group(1).strip()] = " ".join(b.group(2).split())
    return texts


def check(root: Path, rules: List[Rule] = None, out=print) -> int:
    """Prints each rule, its text and its problems; returns the count."""
    rules = RULES if rules is None else rules
    doc = root / DOC
    texts = rule_texts(doc.read_text()) if doc.is_file() else {}
    sources = list(product_sources(root))
    tests = list(test_sources(root)) if any(r.tests for r in rules) else []
    total = 0
    for rule in rules:
        problems, seen = rule.check(tests if rule.tests else sources)
        text = texts.get(rule.title)
        if text is None:
            problems.insert(0, f"{DOC}: no text for the rule \"{rule.title}\" under \"Rules the build checks\"")
        for word in rule.named:
            if text is not None and word not in text:
                problems.append(f"{DOC}: the rule's text does not name {word} [{rule.title}]")
        out(f"== {rule.title}: {text or '(missing)'}")
        tolerated = sum(len(v) for k, v in seen.items() if k in rule.allow)
        for p in problems:
            out(p)
        out(f"   {len(problems)} problems; {len(rule.allow)} files or names allowed ({tolerated} lines)")
        total += len(problems)
    out(f"{total} problems")
    return total


def main(argv):
    root = Path(argv[1] if len(argv) > 1 else ".").resolve()
    return 1 if check(root) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
