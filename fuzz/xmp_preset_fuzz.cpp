// Camera Raw XMP presets and photo settings: any bytes converted without and
// with a photo; a result or a message, report lists without repeats, and
// settings that print as develop JSON.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/model/develop_json.h"
#include "fuzz_support.h"
#include "presets/xmp_preset.h"

// Converts the same bytes twice with parseLightroomXmp, first with no photo and then with a
// made-up PhotoContext, and passes each result with its message to xmpPresetFuzzVerifier. That
// check aborts on a contradiction between preset and message, on a repeated report entry or on
// empty develop JSON.
ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
    arl_fuzz::seedTestdata("presets/xmp", {".xmp"});
    const std::string debut =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" ";
    const std::string fin = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    arl_fuzz::seed("speciaux", debut + "crs:WhiteBalance=\"Custom\" crs:Temperature=\"2000\" crs:Tint=\"+60\" "
                                       "crs:HasCrop=\"True\" crs:CropLeft=\"0.8\" crs:CropRight=\"0.2\" crs:CropAngle=\"3.5\" "
                                       "crs:LensProfileEnable=\"1\" crs:DefringeGreenAmount=\"3\" crs:EnableDetail=\"False\">" +
                                       fin);
    arl_fuzz::seed("look_masques", debut + "crs:Exposure2012=\"1e300\"><crs:Look><rdf:Description crs:Name=\"Ardelune RGB\" "
                                           "crs:Amount=\"0.5\"/></crs:Look><crs:PaintBasedCorrections><rdf:Seq><rdf:li>"
                                           "<rdf:Description crs:What=\"Correction\"/></rdf:li></rdf:Seq>"
                                           "</crs:PaintBasedCorrections><crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">"
                                           "A &amp;amp; &#x110000;</rdf:li></rdf:Alt></crs:Name>" +
                                           fin);
})

namespace {

void xmpPresetFuzzVerifier(const std::optional<vantorel::presets::LightroomPreset>& p, const std::string& erreur) {
    // Aborts on a preset that comes with a message, and on a missing preset without one.
    if (p.has_value() == !erreur.empty()) std::abort();
    if (!p) return;
    // Each list is checked on its own: a set smaller than its list means a repeat, while a name
    // present in two lists passes.
    for (const auto* liste : {&p->report.mapped, &p->report.approximated, &p->report.ignored})
        if (std::set<std::string>(liste->begin(), liste->end()).size() != liste->size()) std::abort();
    if (vantorel::engine::toJson(p->params).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string xmp(reinterpret_cast<const char*>(data), size);
    std::string erreur;
    xmpPresetFuzzVerifier(parseLightroomXmp(xmp, &erreur, nullptr), erreur);
    PhotoContext photo;
    // The varying fields come from the input size alone, so an input replays identically. Size 9
    // gives true here, orientation 9 and proprietaryRaw true.
    photo.anchor = {4800, size % 2 == 1, true};
    photo.hasTint = true;
    photo.tint = -7;
    // Runs from 0 to 9, so it also tries values outside the 1 to 8 of EXIF orientations.
    photo.orientation = int(size % 10);
    photo.aspectRatio = 1.5;
    photo.forPhoto = true;
    photo.proprietaryRaw = size % 3 == 0;
    // Text left from a refused first conversion could make a successful second one look like a
    // preset with a message.
    erreur.clear();
    xmpPresetFuzzVerifier(parseLightroomXmp(xmp, &erreur, &photo), erreur);
    return 0;
}
