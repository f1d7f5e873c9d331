#!/usr/bin/env python3
"""Fails when gathering the texts again would drop a translation already in the
English catalogue: a text reached only through a wrapper lupdate cannot see,
or a folder left out of scripts/update-translations."""
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
catalogue = root / "ui/shell/widgets/i18n/ardelune_en.ts"


def translated(path):
    entries = set()
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            t = message.find("translation")
            done = t is not None and t.get("type") not in ("unfinished", "obsolete", "vanished")
            if done and (t.text or t.find("numerusform") is not None):
                entries.add((name, message.findtext("source")))
    return entries


if shutil.which("lupdate") is None and not Path("/usr/lib/qt6/bin/lupdate").exists():
    print("lupdate not installed, nothing checked")
    sys.exit(77)
before = translated(catalogue)
with tempfile.TemporaryDirectory() as tmp:
    copy = Path(tmp) / "ardelune_en.ts"
    shutil.copy(catalogue, copy)
    subprocess.run([str(root / "scripts/update-translations"), str(copy)], check=True, capture_output=True)
    after = translated(copy)
lost = sorted(before - after)
for context, source in lost:
    print(f"lost: [{context}] {source!r}")
print(f"{len(lost)} translations would be lost")
sys.exit(1 if lost else 0)
