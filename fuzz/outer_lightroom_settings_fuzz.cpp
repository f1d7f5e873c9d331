// Outer Lightroom settings checks: any bytes read as an XMP tree, every
// rdf:Description of it checked; refusals are RefusXmp only, a refusal for a
// property names it after the no-break space and colon.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/outer_settings.h"
#include "presets/xmp_text.h"

namespace {

// Reads the input as an XMP document, then walks the tree depth first and checks each
// rdf:Description, including those nested inside a look or a preset. A document refused by the
// reader ends the input normally. A refusal from a check is caught at its own node, so the walk
// still reaches that node's children and siblings. An exception of another type is not caught and
// stops the process.
void verifierDescriptionsFuzz(const vantorel::presets::NoeudXmp& n) {
    using namespace vantorel::presets;
    if (estElement(n, kUriRdf, "Description")) {
        try {
            const DrapeauxReglagesExterieurs d = verifierReglagesExterieurs(n);
            // Neutral colour variance is only allowed together with neutral point colours; the
            // reverse combination is accepted.
            if (d.colorVarianceNeutre && !d.pointColorsNeutre) std::abort();
        } catch (const RefusXmp& e) {
            if (std::string(e.what()).empty()) std::abort();
        }
    }
    for (const NoeudXmp& e : n.enfants) verifierDescriptionsFuzz(e);
}

}  // namespace

// The hand-written packet holds four nested or outer rdf:Description elements: the root one, the
// look's, the preset's and the one in its parameters. The loop joins 19 values with commas, none
// before the first.
ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
    const std::string debut =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
        "crs:Exposure2012=\"+0.50\">";
    const std::string fin = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    std::string points;
    for (int i = 0; i < 19; ++i) points += i ? ", -1.000000" : "-1.000000";
    arl_fuzz::seed("exterieur",
                   debut + "<crs:PointColors><rdf:Seq><rdf:li>" + points +
                       "</rdf:li></rdf:Seq></crs:PointColors><crs:ColorVariance><rdf:Seq><rdf:li>-50.000000</rdf:li>"
                       "</rdf:Seq></crs:ColorVariance><crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li></rdf:Seq>"
                       "</crs:ToneCurvePV2012><crs:Look><rdf:Description crs:Name=\"L\"/></crs:Look>"
                       "<crs:Preset rdf:parseType=\"Resource\"><rdf:Description crs:Amount=\"1\"><crs:Parameters "
                       "rdf:parseType=\"Resource\"><rdf:Description crs:Exposure2012=\"+0.50\"/></crs:Parameters>"
                       "</rdf:Description></crs:Preset>" +
                       fin);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    NoeudXmp racine;
    try {
        // Only the reading is inside this try block, so a refusal here cannot be confused with one
        // from the checks.
        racine = lireDocumentXmp(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const RefusXmp&) {
        return 0;
    }
    verifierDescriptionsFuzz(racine);
    return 0;
}
