// Capture One styles: any bytes as a property list or as the <SL> form; a
// result or a message, and the property-list reader's elements lying inside
// the text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/capture_one_style.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("presets/costyle", {".costyle", ".copreset"});
    arl_fuzz::seed("plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>T</key><string>Chaud</string>"
                            "<key>SubStyles</key><array><dict><key>ExposureRegularKey</key><real>7.5</real>"
                            "<key>ContrastRegularKey</key><string> 12 </string><key>Nested</key><dict><dict/>"
                            "<dict ><key>x</key><true/></dict></dict></dict></array>"
                            "<key>WhiteBalanceTempKey</key><integer>5000</integer></dict></plist>");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    std::string erreur;
    const auto p = parseCaptureOneStyle(texte, &erreur);
    // Aborts when both a style and a message are present, and also when neither is: exactly one of
    // the two must come back.
    if (p.has_value() == !erreur.empty()) std::abort();
    // A returned style must have at least one setting reported as mapped or approximated, so a
    // text from which nothing was taken has to be refused instead.
    if (p && (p->group != "Capture One" || (p->report.mapped.empty() && p->report.approximated.empty())))
        std::abort();

    // The element reader is also run directly, from the first '<', whether or not the style parser
    // accepted the text.
    const std::size_t dict = texte.find('<');
    if (dict != std::string::npos) {
        std::size_t pos = dict;
        ElementXml e;
        if (lireElementXml(texte, pos, e)) {
            // The reader must move forward, stay within the text and return content no longer than
            // what it consumed. For "ab<a>x</a>", dict is 2 and the size 10, so pos must lie in
            // 3..10 and the content can't exceed pos - 2 bytes.
            if (pos <= dict || pos > texte.size() || e.contenu.size() > pos - dict) std::abort();
            for (const EntreeDict& entree : lireEntreesDict(e.contenu))
                if (entree.contenu.size() > e.contenu.size()) std::abort();
        }
    }
    return 0;
}
