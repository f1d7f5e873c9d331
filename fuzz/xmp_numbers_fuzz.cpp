// Camera Raw XMP text: the number validator and the scanners on any bytes.
// Decoding entities never turns valid UTF-8 into invalid UTF-8.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/utf8_text.h"
#include "presets/xmp_text.h"

// Runs any bytes as one XMP string through the number validator, the entity decoder, the attribute
// reader and the curve scanners, aborting when two results contradict each other. The prefix
// returned by prefixeEspaceDeNoms feeds both the attribute loop and the element search.
ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
    arl_fuzz::seedTestdata("presets/xmp", {".xmp"});
    arl_fuzz::seed("entites", "crs:Exposure2012=\"&#53;\" crs:Name=\"&#xD800;&#x10FFFF;&amp;&lt;&#65;\"");
    arl_fuzz::seed("courbe", "xmlns:c=\"http://ns.adobe.com/camera-raw-settings/1.0/\" c:Tint=\"1\">"
                             "<c:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, 255</rdf:li>"
                             "</rdf:Seq></c:ToneCurvePV2012>");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string xmp(reinterpret_cast<const char*>(data), size);
    std::string erreur;
    const bool ok = validerNombresLightroomXmp(xmp, &erreur);
    // Success and an empty message must go together.
    if (ok != erreur.empty()) std::abort();

    const bool utf8 = texteUtf8Valide(xmp) == xmp;
    const std::string decode = decoderEntitesXml(xmp);
    // Only input that texteUtf8Valide leaves unchanged is held to this rule.
    if (utf8 && texteUtf8Valide(decode) != decode) std::abort();

    const std::string crs = prefixeEspaceDeNoms(xmp, kUriCameraRaw, "crs");
    for (const PaireAttributXmp& p : lireAttributsXmp(xmp, crs)) {
        std::string v = p.valeur;
        double d = 0;
        // The parsed number and the colour index are dropped: these calls only have to return.
        lireNombreRogne(v, &d);
        indiceCouleurHsl(p.cle, "HueAdjustment");
    }
    std::size_t debut = 0, fin = 0, de = 0, fe = 0;
    if (trouverElementXmp(xmp, crs, "ToneCurvePV2012", debut, fin, &de, &fe)) {
        // The outer bounds strictly enclose the content, which may be empty (debut == fin). The
        // substr below needs this: a start past the end would throw.
        if (!(de < debut && debut <= fin && fin < fe && fe <= xmp.size())) std::abort();
        lirePointsCourbe(std::string_view(xmp).substr(debut, fin - debut), "rdf");
    }
    return 0;
}
