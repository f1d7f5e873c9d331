// A second program on a catalogue, for the lock tests: opens it as asked,
// writes one line with the outcome on standard output and, with "tenir",
// keeps it open until its standard input closes.
//
//   arl_catalogue_tiers ouvrir|ecrire|lire <catalogue> [tenir]
//
// Lines: "ouvert <photos>", or "refus <OpenError> <message>".

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "catalog/catalog.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ouvrir|ecrire|lire <catalogue> [tenir]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::string chemin = argv[2];
    std::string erreur;
    vantorel::OpenError code = vantorel::OpenError::None;
    std::unique_ptr<vantorel::Catalog> c;
    if (mode == "ouvrir")
        c = vantorel::Catalog::open(chemin, &erreur, &code);
    else if (mode == "ecrire")
        c = vantorel::Catalog::openExistingForImport(chemin, true, &erreur);
    else if (mode == "lire")
        c = vantorel::Catalog::openReadOnly(chemin, &erreur);
    if (!c) {
        std::printf("refus %d %s\n", int(code), erreur.c_str());
        return 1;
    }
    std::printf("ouvert %lld\n", static_cast<long long>(c->photoCount()));
    std::fflush(stdout);
    if (argc > 3 && std::strcmp(argv[3], "tenir") == 0) {
        char octet;
        while (::read(0, &octet, 1) > 0) {
        }
    }
    return 0;
}
