// Standalone Camera Raw RGB profiles: any bytes recognised and converted; a
// refusal leaves its diagnostic in the record, which then gets no
// provenance; a converted profile is publishable, and its provenance record
// is written and checked back against it.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/looks/look_store.h"
#include "fuzz_support.h"
#include "presets/camera_raw_look.h"
#include "presets/rgb_profile.h"
#include "presets/rgb_provenance.h"
#include "rgb_look_seeds.h"

// Holds recognition, conversion and the provenance record to one another, and aborts on any
// disagreement. An input may be recognised and still refused by the conversion, but one converted
// without being recognised aborts. The identifier computed from the profile goes into the record
// and has to come back out of it.
ARL_FUZZ_SEEDS({
    const arl_fuzz::TableRgbGraine t = arl_fuzz::tableRgbGraine(900);
    arl_fuzz::seed("operateur", arl_fuzz::profilRgbGraine(t, "crs:RedHue=\"0\"", ""));
    arl_fuzz::seed("reglages", arl_fuzz::profilRgbGraine(
                                   t, "crs:Contrast2012=\"+20\"",
                                   "<crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>128, 140</rdf:li>"
                                   "<rdf:li>255, 255</rdf:li></rdf:Seq></crs:ToneCurvePV2012>"));
    arl_fuzz::seed("deux_ressources", arl_fuzz::profilRgbGraine(t, "crs:Table_0123456789ABCDEF0123456789ABCDEF=\"0\"",
                                                                "<crs:Group><rdf:Alt><rdf:li>G</rdf:li></rdf:Alt></crs:Group>"));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    using vantorel::engine::looks::ProfilLookStore;
    const std::string xmp(reinterpret_cast<const char*>(data), size);
    const bool reconnu = estProfilRgbAutonome(xmp);
    // What counts as a standalone RGB profile must also count as a look profile; the converse is
    // not required.
    if (reconnu && !estProfilLook(xmp)) std::abort();
    ProfilRgbAutonome p;
    // Starts non-empty so that a successful conversion has to clear it: the success check below
    // aborts if "avant" is still there.
    std::string erreur = "avant";
    if (!convertirProfilRgbCameraRaw(xmp, &p, &erreur)) {
        if (erreur.empty() || p.diagnostic != erreur) std::abort();
        // The identifier is computed even for a refused profile, so identifiant has to cope with
        // one, and the record must come back empty.
        if (!ecrireProvenanceRgb(p, ProfilLookStore::identifiant(p)).empty()) std::abort();
        return 0;
    }
    if (!reconnu || !erreur.empty() || !p.diagnostic.empty() || p.typeTable != 1 || p.referenceExterne.size() != 32)
        std::abort();
    const std::string id = ProfilLookStore::identifiant(p);
    if (!ProfilLookStore::estId(id)) std::abort();
    const std::string fiche = ecrireProvenanceRgb(p, id);
    std::string lu;
    // The order of the tests matters: an empty record is caught before it is checked, and lu is
    // compared only once the check has filled it.
    if (fiche.empty() || !verifierProvenanceRgb(fiche, p, &lu, &erreur) || lu != id) std::abort();
    return 0;
}
