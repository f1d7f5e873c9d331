#!/usr/bin/env python3
"""Prints the slowest steps of a build folder's last builds, read from its
.ninja_log (the last run of each output), with the sources of each unity
batch. Steps served by the compiler cache count as their short time.

Usage: build_timings.py [build folder] [number of steps, 20]"""
import re
import sys
from pathlib import Path

build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
log = build / ".ninja_log"
if not log.is_file():
    print(f"no {log}: build first")
    sys.exit(1)

# v5 lines: start ms, end ms, mtime, output, command hash. Outputs of one
# command share its line values; later lines replace earlier ones.
steps = {}
for line in log.read_text(errors="replace").splitlines():
    if line.startswith("#"):
        continue
    fields = line.split("\t")
    if len(fields) != 5:
        continue
    start, end, _, output, cmd = fields
    steps[output] = (int(end) - int(start), cmd)
by_command = {}
for output, (ms, cmd) in steps.items():
    by_command.setdefault((cmd, ms), []).append(output)
rows = sorted(((ms, outs) for (_, ms), outs in by_command.items()), reverse=True)

unity = re.compile(r"(.*)/Unity/(unity_\d+_cxx)\.cxx\.o$")
include = re.compile(r'#include\s+"([^"]+)"')


def batch(output):
    m = unity.match(output)
    if not m:
        return ""
    source = build / m.group(1) / "Unity" / (m.group(2) + ".cxx")
    if not source.is_file():
        return ""
    names = [Path(p).name for p in include.findall(source.read_text(errors="replace"))]
    return " (" + ", ".join(names) + ")" if names else ""


total = sum(ms for ms, _ in rows)
print(f"slowest {min(count, len(rows))} of {len(rows)} build steps ({build / '.ninja_log'}, "
      f"{total / 1000:.0f} s of steps in all):")
for ms, outs in rows[:count]:
    output = sorted(outs)[0]
    print(f"{ms / 1000:7.1f} s  {output}{batch(output)}")
