// The Camera Raw settings tree: any bytes read as an XMP element; a tree is
// written back, and writing what that text reads is stable from the second
// round on (leaf texts trimmed, lists as rdf:Seq, prefixes crs:).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/camera_raw_tree.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("masques",
                   "<?xml version=\"1.0\"?><!-- c --><crs:MaskGroupBasedCorrections xmlns:crs=\"x\"><rdf:Seq>"
                   "<rdf:li rdf:parseType=\"Resource\"><crs:What>Correction</crs:What><crs:CorrectionMasks><rdf:Bag>"
                   "<rdf:li><rdf:Description crs:What=\"Mask/Paint\" crs:Radius='0.1'><crs:Dabs><rdf:Seq>"
                   "<rdf:li>d 0.5 0.5</rdf:li></rdf:Seq></crs:Dabs></rdf:Description></rdf:li></rdf:Bag>"
                   "</crs:CorrectionMasks><crs:Name>A &amp;lt; &#233;</crs:Name></rdf:li></rdf:Seq>"
                   "</crs:MaskGroupBasedCorrections>");
})

namespace {

const std::string kArbreFuzzProfond = "XMP de masques illisible : structure trop profonde";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::lrcat;
    const std::string xmp(reinterpret_cast<const char*>(data), size);
    NoeudCrs n;
    std::string erreur;
    const bool ok = noeudDepuisXmp(xmp, &n, &erreur);
    if (ok != erreur.empty() || ok != noeudDepuisXmp(xmp, nullptr, nullptr)) std::abort();
    if (!ok) return 0;
    n.valeur("What");
    n.champ("CorrectionMasks");

    const std::string w1 = noeudVersXmp("K", n);
    NoeudCrs n2;
    if (!noeudDepuisXmp(w1, &n2, &erreur)) {
        if (erreur != kArbreFuzzProfond) std::abort();
        return 0;
    }
    const std::string w2 = noeudVersXmp("K", n2);
    NoeudCrs n3;
    if (!noeudDepuisXmp(w2, &n3, &erreur)) {
        if (erreur != kArbreFuzzProfond) std::abort();
        return 0;
    }
    if (noeudVersXmp("K", n3) != w2) std::abort();
    return 0;
}
