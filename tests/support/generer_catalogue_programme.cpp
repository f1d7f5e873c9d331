// Writes a synthetic catalogue with the build, for tests whose fixture is a
// large one: generer_catalogue <file> <photos> <mask percent> [<keyword links>
// <stacks>], the other numbers those of SyntheticLibrary. The file appears
// whole (written beside it, then renamed).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/catalog_generator.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage : %s <fichier> <photos> <pourcentage de masques> [<liens de mots-clés> <piles>]\n",
                     argv[0]);
        return 2;
    }
    const std::string cible = argv[1];
    const std::string partiel = cible + ".part";
    std::error_code ec;
    std::filesystem::remove(partiel, ec);
    vantorel::testsupport::SyntheticLibrary forme;
    forme.photos = std::atoi(argv[2]);
    forme.maskPercent = std::atoi(argv[3]);
    if (argc == 6) {
        forme.keywordLinks = std::atoi(argv[4]);
        forme.stacks = std::atoi(argv[5]);
    }
    std::string erreur;
    if (!vantorel::testsupport::generateCatalog(partiel, forme, &erreur)) {
        std::fprintf(stderr, "%s\n", erreur.c_str());
        return 1;
    }
    std::filesystem::rename(partiel, cible, ec);
    if (ec) {
        std::fprintf(stderr, "%s\n", ec.message().c_str());
        return 1;
    }
    return 0;
}
