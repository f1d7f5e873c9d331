// Looks nested in the Camera Raw settings of a photo: any bytes extracted; a
// refusal leaves one diagnostic and the record untouched; an extraction is
// consistent (an RGB look has its usable table and a transport text, an HSV
// look none) and an HSV look goes on to its qualification.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/hsv_look_qualification.h"
#include "presets/nested_rgb_look.h"
#include "presets/rgb_diagnostics.h"
#include "rgb_look_seeds.h"

ARL_FUZZ_SEEDS({
    const arl_fuzz::TableRgbGraine t = arl_fuzz::tableRgbGraine(900);
    arl_fuzz::seed("operateur", arl_fuzz::photoLookGraine(t, "crs:Contrast2012=\"0\""));
    arl_fuzz::seed("composition", arl_fuzz::photoLookGraine(t, "crs:Contrast2012=\"+20\" rdf:about=\"\""));
    arl_fuzz::seed("hsv", arl_fuzz::photoLookGraine(t, "crs:Saturation=\"-7\"", "E1095149FDB39D7A057BAB208837E2E1"));
    arl_fuzz::seedTestdata("presets/xmp", {".xmp"});
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string xmp(reinterpret_cast<const char*>(data), size);
    LookRgbExtrait r;
    r.nom = "\x01";
    std::string erreur = "avant";
    if (!extraireLookRgbImbrique(xmp, &r, &erreur)) {
        if (erreur.empty() || r.nom != "\x01" || r.lookTrouve) std::abort();
        if (localiserDiagnosticRgb(erreur).empty()) std::abort();
        return 0;
    }
    if (!erreur.empty() || r.sha256Xmp.size() != 64 || r.projectionXmp.empty()) std::abort();
    if (r.lookTrouve && !r.lookHsv) {
        const vantorel::engine::looks::ProfilLookDonnees& p = r.profil;
        if (p.typeTable != 1 || !p.tableRgb.utilisable(true) || p.parametresNatifs.empty()) std::abort();
        if (r.qualifie && !r.compositionInterne && (p.recette != "rgb-operator-v1" || !r.motif.empty())) std::abort();
        if (!r.qualifie && r.motif.empty()) std::abort();
    } else if (r.profil.typeTable != 0 || r.qualifie) {
        std::abort();
    }
    std::string motif;
    if (!qualifierLookHsvArdelune(r, &motif) && motif.empty()) std::abort();
    return 0;
}
