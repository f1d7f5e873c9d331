// The screenshot tools' program: started through one of its hard links
// (arl_capture_menus...), it runs the main() of the tool of that name with
// the arguments as given.

#include <cstdio>
#include <cstring>

#define ARL_CAPTURE(nom) \
    namespace nom {      \
    int arl_principale_capture(int, char**); \
    }
#include "table_captures.inc"
#undef ARL_CAPTURE

namespace {

struct OutilCapture {
    const char* nom;
    int (*principale)(int, char**);
};

constexpr OutilCapture kOutilsCapture[] = {
#define ARL_CAPTURE(nom) {#nom, &nom::arl_principale_capture},
#include "table_captures.inc"
#undef ARL_CAPTURE
};

}  // namespace

int main(int argc, char** argv) {
    const char* appel = argc > 0 ? argv[0] : "";
    const char* barre = std::strrchr(appel, '/');
    const char* nom = barre ? barre + 1 : appel;
    for (const OutilCapture& outil : kOutilsCapture)
        if (std::strcmp(outil.nom, nom) == 0) return outil.principale(argc, argv);
    std::fprintf(stderr, "%s : outil de capture inconnu ; ses noms :\n", nom);
    for (const OutilCapture& outil : kOutilsCapture) std::fprintf(stderr, "  %s\n", outil.nom);
    return 2;
}
