#!/usr/bin/env python3
"""Fails when a cancel flag is a volatile bool (cancellation is a CancelToken,
engine/model/cancel_token.h), or when engine code reads the environment
anywhere but the engine options reader (engine/compute/engine_options.cpp)."""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
READER = "engine/compute/engine_options.cpp"
SOURCES = ("engine", "catalog", "ai", "metadata", "presets", "export", "merge", "publish", "ui", "app",
           "platform", "tests", "bench", "fuzz")

# A volatile bool in any order of qualifiers, by value, pointer or reference.
volatile_bool = re.compile(r"\b(?:volatile\s+(?:const\s+)?bool|bool\s+(?:const\s+)?volatile|"
                           r"const\s+volatile\s+bool|volatile\s+std::atomic)\b")
environment = re.compile(r"\b(?:secure_getenv|getenv|qgetenv|qEnvironmentVariable\w*|environ)\b")
comment = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)

problems = []
for top in SOURCES:
    for path in sorted((root / top).rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        code = comment.sub(lambda m: "\n" * m.group(0).count("\n"), path.read_text(errors="replace"))
        # Line by line only where the file holds one or the other.
        flags = "volatile" in code and volatile_bool.search(code) is not None
        reads = rel.startswith("engine/") and rel != READER and environment.search(code) is not None
        if not flags and not reads:
            continue
        for n, line in enumerate(code.splitlines(), 1):
            if flags and volatile_bool.search(line):
                problems.append(f"{rel}:{n}: volatile flag; take a const CancelToken* instead")
            if reads and environment.search(line):
                problems.append(f"{rel}:{n}: environment read in the engine; add the switch to EngineOptions")

for p in problems:
    print(p)
print(f"{len(problems)} cancellation or switch problems")
sys.exit(1 if problems else 0)
