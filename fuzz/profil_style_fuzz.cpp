// The learned style profile beside a catalogue, on arbitrary bytes: never
// crashes, and an accepted profile's text reads back to the same record and
// the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "auto/style_profile.h"
#include "fuzz_support.h"

using namespace vantorel::autoedit;

ARL_FUZZ_SEEDS({
    StyleProfile p;
    p.palier = 1;
    p.usine = p.baseSeule = true;
    p.bornesBasses.fill(-100);
    p.bornesHautes.fill(100);
    arl_fuzz::seed("usine.json", toJson(p));
    p.palier = 2;
    p.refsRendues = 4;
    p.simulationFilm = "Portra « 400 »";
    p.coefficients[3][7] = -0.25;
    p.reglagesBase.prereglageParams = R"({"v":1,"tone":{"exposure":0.3}})";
    arl_fuzz::seed("appris.json", toJson(p));
    arl_fuzz::seed("court.json", R"({"v":1,"palier":7,"medianes":[1,2,3],"reglagesBase":"x"})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string texte(reinterpret_cast<const char*>(data), size);
    StyleProfile profil;
    std::string erreur;
    if (!profileFromJson(texte, &profil, &erreur)) {
        if (erreur.empty()) std::abort();
        return 0;
    }
    const std::string ecrit = toJson(profil);
    StyleProfile relu;
    if (!profileFromJson(ecrit, &relu, &erreur)) std::abort();
    if (!(relu == profil) || toJson(relu) != ecrit) std::abort();
    return 0;
}
