#!/usr/bin/env python3
"""Fails when the README or the documents under docs/ send the reader to
documents outside the project instead of describing the program itself."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
pattern = re.compile(r"\bthe\s+(design|spec|specification)\b|\bPart\s+\d+\.\d+|\bpiece-\d+", re.I)
files = [root / "README.md"] + sorted((root / "docs").rglob("*.md"))
problems = []
for path in files:
    if not path.is_file():
        continue
    text = path.read_text(errors="replace")
    for m in pattern.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        problems.append(f"{path.relative_to(root)}:{line}: \"{m.group(0)}\"")
for p in problems:
    print(p)
print(f"{len(problems)} wording problems")
sys.exit(1 if problems else 0)
