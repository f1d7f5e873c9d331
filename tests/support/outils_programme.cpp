// The program of the screenshot tools and of the helper programs run by
// hand: started through one of its hard links (arl_capture_menus,
// arl_charge_synchro...), it runs the main() of the tool of that name with
// the arguments as given.

#include <cstdio>
#include <cstring>

#define ARL_OUTIL(nom) \
    namespace nom {    \
    int arl_principale_outil(int, char**); \
    }
#include "table_outils.inc"
#undef ARL_OUTIL

namespace {

struct Outil {
    const char* nom;
    int (*principale)(int, char**);
};

constexpr Outil kOutils[] = {
#define ARL_OUTIL(nom) {#nom, &nom::arl_principale_outil},
#include "table_outils.inc"
#undef ARL_OUTIL
};

}  // namespace

int main(int argc, char** argv) {
    const char* appel = argc > 0 ? argv[0] : "";
    const char* barre = std::strrchr(appel, '/');
    const char* nom = barre ? barre + 1 : appel;
    for (const Outil& outil : kOutils)
        if (std::strcmp(outil.nom, nom) == 0) return outil.principale(argc, argv);
    std::fprintf(stderr, "%s : outil inconnu ; ses noms :\n", nom);
    for (const Outil& outil : kOutils) std::fprintf(stderr, "  %s\n", outil.nom);
    return 2;
}
