// Camera Raw HSV look profiles: any bytes recognised and converted; a
// refusal leaves a message and the record untouched; a converted look is an
// HSV look whose table, when it has one, is valid.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/camera_raw_look.h"
#include "presets/look_table.h"

// The table has 6 x 2 x 1 entries of three floats, 36 values all at 1. Its fingerprint appears
// twice in the text, as the value of crs:LookTable and inside the name of the crs:Table_ attribute
// that holds the encoded data, so the two must stay equal for the lookup to succeed.
ARL_FUZZ_SEEDS({
    vantorel::engine::dcp::TableHsv t;
    t.teintes = 6;
    t.saturations = 2;
    t.valeurs = 1;
    t.donnees.assign(6 * 2 * 3, 1.0f);
    const std::string reference = vantorel::presets::empreinteTableLook(t);
    const std::string debut =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" ";
    arl_fuzz::seed("look", debut + "crs:PresetType=\"Look\" crs:Name=\"A &amp; B\" crs:SupportsAmount=\"False\" "
                                   "crs:Contrast2012=\"+20\" crs:LookTable=\"" + reference + "\" crs:Table_" + reference +
                               "=\"" + vantorel::presets::encoderTableLook(t) + "\"><crs:Name><rdf:Alt><rdf:li "
                               "xml:lang=\"x-default\">Mon look</rdf:li></rdf:Alt></crs:Name></rdf:Description>"
                               "</rdf:RDF></x:xmpmeta>");
    arl_fuzz::seedTestdata("presets/xmp", {".xmp"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    // Built with an explicit length, so NUL bytes in the input stay in the text instead of ending
    // it.
    const std::string xmp(reinterpret_cast<const char*>(data), size);
    (void)estProfilLook(xmp);
    (void)lireAttributCrs(xmp, "Table_" + lireAttributCrs(xmp, "LookTable"));
    vantorel::engine::looks::ProfilLookDonnees d;
    // A marker put in before the conversion: on refusal the name must still hold it, which shows
    // that a failed conversion didn't write there.
    d.nom = "\x01";
    std::string erreur;
    if (!convertirLookCameraRaw(xmp, &d, &erreur)) {
        if (erreur.empty() || d.nom != "\x01") std::abort();
        return 0;
    }
    // A look without table data is accepted; valide() is asked only when there is data.
    if (d.typeTable != 0 || (!d.table.donnees.empty() && !d.table.valide())) std::abort();
    return 0;
}
