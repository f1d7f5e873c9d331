#!/usr/bin/env python3
"""The wording check on a small tree: which French interface texts it flags
for their spaces, and which it lets pass (no-break spaces, texts outside the
translation calls, escapes lupdate reads rightly)."""
import contextlib
import io
import runpy
import sys
import tempfile
from pathlib import Path

script = Path(sys.argv[1])
NB = "\\u00a0"
cases = [
    # (source line, flagged)
    ('tr("Mode : %1");', True),
    ('tr("Mode' + NB + ': %1");', False),
    ('QT_TR_NOOP("Vraiment ?");', True),
    ('QT_TRANSLATE_NOOP("ctx", "Attention !");', True),
    ('QCoreApplication::translate("ctx", "a ; b");', True),
    ('tr("Dans « %1 »");', True),
    ('tr("Dans «' + NB + '%1' + NB + '»");', False),
    ('tr("jusqu\'à 1 500 K");', True),
    ('tr("jusqu\'à 1' + NB + '" "500 K");', False),
    ('tr("1 ou 12 photos");', False),
    ('tr("«' + NB + 'avant' + NB + '»");', True),      # a hex digit after the escape
    ('tr("«' + NB + '" "avant' + NB + '»");', False),
    ('tr("Cliquez "\n   "ici : là");', True),            # across adjacent literals
    ('std::string s = "Mode : %1";', False),           # not a translated text
    ('tr("https://exemple.org/a?b");', False),
]
problems = 0
for source, flagged in cases:
    with tempfile.TemporaryDirectory() as d:
        (Path(d) / "README.md").write_text("Ardelune Studio\n")
        (Path(d) / "ui").mkdir()
        (Path(d) / "ui" / "a.cpp").write_text("void f() { " + source + " }\n", encoding="utf-8")
        # The script as run on the command line, in this interpreter.
        out, code = io.StringIO(), 0
        argv, sys.argv = sys.argv, [str(script), d]
        try:
            with contextlib.redirect_stdout(out):
                runpy.run_path(str(script), run_name="__main__")
        except SystemExit as e:
            code = e.code if isinstance(e.code, int) else (0 if e.code is None else 1)
        finally:
            sys.argv = argv
        if (code != 0) != flagged:
            problems += 1
            print(f"{source!r}: expected {'a problem' if flagged else 'none'}, got:\n{out.getvalue()}")
print(f"{problems} wrong verdicts")
sys.exit(1 if problems else 0)
