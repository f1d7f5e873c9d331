#!/usr/bin/env python3
"""Prints, for each failed CTest test, its failure lines and the few after each.

Usage: failed_tests_digest.py LastTest.log LastTestsFailed.log
"""
import re
import sys

LIGNES_APRES = 4
PAR_TEST = 16
TESTS = 8


def sorties(journal):
    """Test name -> lines of its output, from CTest's LastTest.log."""
    resultat, nom, lignes, dedans = {}, None, [], False
    for ligne in journal:
        m = re.match(r"^\d+/\d+ Test: (.+)$", ligne)
        if m:
            nom, lignes, dedans = m.group(1), [], False
        elif ligne.startswith("Output:"):
            dedans = True
        elif ligne.startswith("<end of output>"):
            if nom is not None:
                resultat[nom] = lignes
            dedans = False
        elif dedans and not ligne.startswith("-" * 20):
            lignes.append(ligne)
    return resultat


def extrait(lignes):
    choisies, reste = [], 0
    for ligne in lignes:
        if "Failure" in ligne or "FAILED" in ligne or "terminate" in ligne or "Sanitizer" in ligne:
            reste = LIGNES_APRES + 1
        if reste > 0:
            choisies.append(ligne)
            reste -= 1
    return (choisies or lignes[-LIGNES_APRES:])[:PAR_TEST]


def main():
    with open(sys.argv[1], errors="replace") as f:
        par_nom = sorties(l.rstrip("\n") for l in f)
    with open(sys.argv[2], errors="replace") as f:
        echecs = [l.strip().split(":", 1)[-1] for l in f if l.strip()]
    print(f"what the {len(echecs)} failed test(s) reported:")
    for nom in echecs[:TESTS]:
        print(f"== {nom}")
        for ligne in extrait(par_nom.get(nom, ["(no output recorded)"])):
            print("   " + ligne[:300])
    if len(echecs) > TESTS:
        print(f"... and {len(echecs) - TESTS} more")


if __name__ == "__main__":
    main()
