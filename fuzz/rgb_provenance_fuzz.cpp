// Provenance records of converted RGB profiles: any bytes checked against a
// stored profile; one of the two diagnostics on refusal with the identifier
// untouched, the profile's own identifier on success.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/looks/look_store.h"
#include "fuzz_support.h"
#include "presets/rgb_profile.h"
#include "presets/rgb_provenance.h"
#include "rgb_look_seeds.h"

namespace {

// Checks provenance texts against a single profile, converted on the first call and then shared by
// the seeds and by every run, so only the record text varies. Success must give the identifier
// that identifiant computes for that profile.
const vantorel::presets::ProfilRgbAutonome& profilStockeFuzz() {
    static const vantorel::presets::ProfilRgbAutonome p = [] {
        vantorel::presets::ProfilRgbAutonome r;
        // No diagnostic is asked for, hence the nullptr. The table is a built-in seed, so a
        // refusal here aborts at once: there would be no profile to check records against.
        if (!vantorel::presets::convertirProfilRgbCameraRaw(
                arl_fuzz::profilRgbGraine(arl_fuzz::tableRgbGraine(900), "", ""), &r, nullptr))
            std::abort();
        return r;
    }();
    return p;
}

}  // namespace

// The second seed keeps the record up to its last "version" key and ends it with 1.0, a number
// written as a float.
ARL_FUZZ_SEEDS({
    const vantorel::presets::ProfilRgbAutonome& p = profilStockeFuzz();
    const std::string fiche =
        vantorel::presets::ecrireProvenanceRgb(p, vantorel::engine::looks::ProfilLookStore::identifiant(p));
    arl_fuzz::seed("fiche", fiche);
    arl_fuzz::seed("version_flottante", fiche.substr(0, fiche.rfind("\"version\"")) + "\"version\": 1.0}");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    const ProfilRgbAutonome& p = profilStockeFuzz();
    // The marker in id tells an untouched identifier from one that was cleared, and the one in
    // erreur shows that success empties it.
    std::string id = "avant", erreur = "avant";
    if (verifierProvenanceRgb(texte, p, &id, &erreur)) {
        if (!erreur.empty() || id != vantorel::engine::looks::ProfilLookStore::identifiant(p)) std::abort();
        return 0;
    }
    // Both messages are compared byte for byte, so rewording either one in the checker means
    // changing it here too.
    if (id != "avant" || (erreur != "Fiche de provenance RGB invalide" &&
                          erreur != "Fiche de provenance RGB différente du profil stocké"))
        std::abort();
    return 0;
}
