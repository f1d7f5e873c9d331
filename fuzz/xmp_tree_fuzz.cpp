// The bounded XMP element tree: any bytes read under its limits; a tree is
// turned into both JSON forms (dumped: its texts are valid UTF-8), checked
// for looks and RGB resources, and projected with and without its look; a
// projection re-reads to the same names, attributes (Table_ ones aside) and
// texts. Refusals are RefusXmp only.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "presets/xmp_text.h"
#include "presets/xmp_tree.h"

namespace {

using vantorel::presets::NoeudXmp;

// Checks that a projected tree survives a round trip: the input is parsed, turned into JSON,
// searched for tables and looks, then its first element is projected and parsed again, with and
// without the look. This function compares the two trees in step; i and j advance only past
// entries that must have been kept, so order counts and extra entries in b fail. The flag sommet
// is true for the outermost call alone, which limits the removal of a look to the top element.
bool memeArbreFuzz(const NoeudXmp& a, const NoeudXmp& b, bool sommet, bool retirerLook) {
    if (a.uri != b.uri || a.nom != b.nom || a.texte != b.texte) return false;
    std::size_t i = 0;
    for (const auto& attribut : a.attributs) {
        const bool cr = attribut.uri == vantorel::presets::kUriCameraRaw;
        // Skipped at every depth without moving i. With Table_X and Tint in a, b must hold Tint
        // alone; a Table_X still in b would be compared with Tint and fail.
        if (cr && attribut.nom.rfind("Table_", 0) == 0) continue;
        if (sommet && retirerLook && cr && attribut.nom == "Look") continue;
        if (i >= b.attributs.size() || !(b.attributs[i++] == attribut)) return false;
    }
    if (i != b.attributs.size()) return false;
    std::size_t j = 0;
    for (const NoeudXmp& e : a.enfants) {
        // The namespace decides as well as the name: the o:Look of the "look" seed must survive,
        // while c:Look and c:Preset go.
        if (sommet && retirerLook && e.uri == vantorel::presets::kUriCameraRaw &&
            (e.nom == "Look" || e.nom == "Preset" || e.nom == "ColorVariance"))
            continue;
        if (j >= b.enfants.size() || !memeArbreFuzz(e, b.enfants[j++], false, false)) return false;
    }
    return j == b.enfants.size();
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
    arl_fuzz::seedTestdata("presets/xmp", {".xmp"});
    arl_fuzz::seed("look",
                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                   "<rdf:Description rdf:about=\"\" xmlns:c=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
                   "c:Table_0123456789ABCDEF0123456789abcdef=\"10000\" c:Look=\"x\">a&#13;<![CDATA[<b>]]><!--c-->"
                   "<c:Look rdf:parseType=\"Resource\"><c:Name>L</c:Name></c:Look><c:Preset/><?pi x?>"
                   "<o:Look xmlns:o=\"urn:o\" xml:lang=\"fr\"/></rdf:Description></rdf:RDF></x:xmpmeta>");
    arl_fuzz::seed("doctype", "<!DOCTYPE r [<!ENTITY a \"b\">]><r>&a;</r>");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    NoeudXmp racine;
    try {
        racine = lireDocumentXmp(texte);
    } catch (const RefusXmp&) {
        return 0;
    }
    // dump() throws on invalid UTF-8, and nothing here catches that, so a bad text ends the run.
    if (noeudVersJson(racine).dump().empty() || noeudVersTableauJson(racine).dump().empty()) std::abort();
    // The two checks have separate handlers, so a refusal in one skips neither the other nor the
    // projections. An exception of another type escapes and counts as a failure.
    try {
        std::map<std::string, std::string> tables;
        collecterTablesRgb(racine, tables);
    } catch (const RefusXmp&) {
    }
    try {
        verifierPlacementLook(racine, nullptr);
    } catch (const RefusXmp&) {
    }
    // A reference into racine, which must stay alive and unchanged through both projections.
    const NoeudXmp& noeud = racine.enfants.empty() ? racine : racine.enfants.front();
    for (const bool retirerLook : {false, true}) {
        std::string projection;
        try {
            projection = projeterXmp(noeud, retirerLook);
        } catch (const RefusXmp&) {
            continue;
        }
        // Text over the size limit is not read again: a refusal would say nothing about the
        // projection.
        if (projection.size() > kTailleMaxXmp) continue;
        NoeudXmp relu;
        try {
            relu = lireDocumentXmp(projection);
        } catch (const RefusXmp& e) {
            // Recognised by its exact wording, so this string must follow any change to the
            // message thrown by the tree reader.
            if (std::string(e.what()) == "Structure XMP trop grande") continue;  // the rdf:RDF around it
            std::abort();
        }
        // The projected element must be the only child of the root read back.
        if (relu.enfants.size() != 1 || !memeArbreFuzz(noeud, relu.enfants[0], true, retirerLook)) std::abort();
    }
    return 0;
}
