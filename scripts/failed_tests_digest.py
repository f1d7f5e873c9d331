#!/usr/bin/env python3
"""Prints, for each failed CTest test, its failure lines and the few after each
(for a gtest suite, each failed test of it by name).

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


def blocs_echoues(lignes):
    """gtest test name -> its lines, for each failed test of a suite's output."""
    blocs, nom, courant = [], None, []
    for ligne in lignes:
        m = re.match(r"^\[ RUN      \] (\S+)", ligne)
        if m:
            nom, courant = m.group(1), []
            continue
        if nom is not None:
            if re.match(r"^\[  FAILED  \] " + re.escape(nom) + r"\b", ligne):
                blocs.append((nom, courant))
                nom = None
            elif re.match(r"^\[       OK \] |^\[  SKIPPED \] ", ligne):
                nom = None
            else:
                courant.append(ligne)
    if nom is not None:
        # The process ended inside this test (a crash, a timeout).
        blocs.append((nom + " (unfinished)", courant))
    return blocs


def extrait(lignes):
    blocs = blocs_echoues(lignes)
    if blocs:
        # A suite: each failed test named, then its own failure lines.
        choisies = []
        for nom, corps in blocs:
            choisies.append(f"-- {nom}")
            choisies.extend(extrait_simple(corps)[:LIGNES_APRES * 2])
        return choisies[:PAR_TEST * 2]
    return extrait_simple(lignes)


def extrait_simple(lignes):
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
