// Lightroom templates: any bytes read as a Lua literal template (never run);
// a result or a message, the packet's conversion equal to the template's,
// and every tree written from a Lua value readable again as XMP.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/lrtemplate_preset.h"
#include "presets/xmp_preset.h"

// Puts one text through three routes and aborts when they disagree. The direct template parse
// gives the reference result and message, and the XMP packet made from the same text must then
// parse to the same outcome. The bare Lua value reader starts again from the raw text, so its tree
// round trip also runs on inputs that the template parser refused.
ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("presets/lrtemplate", {".lrtemplate"});
    arl_fuzz::seed("masques", "return { displayName = 'A & <B>', settings = { PaintBasedCorrections = { { What = "
                              "'Correction', CorrectionMasks = { { What = \"Mask/Paint\", Dabs = { 'd 0.5 0.5' } } } } },"
                              " ToneCurvePV2012 = { { 0, 0 }, { 255, 255 } }, ToneCurvePV2012Red = { 0, 5, 255, 250 },"
                              " WhiteBalance = 'As \"Shot\"', Exposure2012 = -1.5e0, -- note\n EnableDetail = false, } }");
    arl_fuzz::seed("code", "os.execute('true')");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    std::string erreur;
    const auto p = parseLightroomLrtemplate(texte, &erreur);
    // Result and message exclude each other: both present or both absent aborts.
    if (p.has_value() == !erreur.empty()) std::abort();
    std::string erreurPaquet;
    const auto paquet = paquetXmpLrtemplate(texte, &erreurPaquet);
    if (paquet) {
        std::string erreurXmp;
        const auto q = parseLightroomXmp(*paquet, &erreurXmp);
        // A packet may exist for a refused template, provided the XMP parser refuses that packet
        // too.
        if (q.has_value() != p.has_value()) std::abort();
        if (q && (q->params != p->params || !(q->report == p->report) || q->name != p->name)) std::abort();
    } else if (p || erreurPaquet != erreur) {
        std::abort();
    }

    CurseurLua c{texte, 0};
    ValeurLua v;
    if (lireValeurLua(c, v, 0)) {
        // Stopping before the end is accepted, since text may follow the value; only a cursor
        // beyond the text aborts.
        if (c.pos > texte.size()) std::abort();
        const std::string xmp = vantorel::lrcat::noeudVersXmp("PaintBasedCorrections", noeudDepuisValeurLua(v));
        std::string raison;
        // Excessive depth is the one refusal tolerated when the written tree is read back.
        if (!vantorel::lrcat::noeudDepuisXmp(xmp, nullptr, &raison) &&
            raison != "XMP de masques illisible : structure trop profonde")
            std::abort();
    }
    return 0;
}
