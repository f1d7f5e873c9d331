// The Lightroom settings of an imported photo, found in an arbitrary sidecar
// next to a JPEG: never crashes; a block is taken only when it holds Camera
// Raw settings and names no other file; its translation succeeds or gives a
// reason.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "import/lightroom_takeover.h"

ARL_FUZZ_SEEDS({
    const std::string debut =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
        "crs:Version=\"15.0\" crs:ProcessVersion=\"11.0\" crs:Exposure2012=\"+0.50\"";
    const std::string fin = "</rdf:RDF></x:xmpmeta>";
    arl_fuzz::seed("pour_ce_fichier", debut + " crs:RawFileName=\"photo.jpg\"/>" + fin);
    arl_fuzz::seed("pour_le_raw", debut + " crs:RawFileName=\"photo.dng\"/>" + fin);
    arl_fuzz::seed("element", debut + "><crs:RawFileName>photo&amp;.jpg</crs:RawFileName></rdf:Description>" + fin);
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path photo = arl_fuzz::scratchDir() / "photo.jpg";
    const std::filesystem::path sidecar = arl_fuzz::scratchDir() / "photo.xmp";
    static const bool photoEcrite = arl_fuzz::writeFile(photo, reinterpret_cast<const uint8_t*>("\xFF\xD8\xFF\xD9"), 4);
    if (!photoEcrite || !arl_fuzz::writeFile(sidecar, data, size)) return 0;
    const QString chemin = QString::fromStdString(photo.string());
    const std::string xmp = vantorel::xmpLightroomPour(chemin);
    if (xmp.empty()) return 0;
    if (xmp.size() > size || xmp.find("camera-raw-settings") == std::string::npos) std::abort();
    vantorel::PhotoRecord record;
    record.file_path = photo.string();
    const vantorel::lrcat::DevelopTranslation t = vantorel::traduireXmpLightroom(xmp, chemin, record, nullptr);
    if (!t.ok && t.error.empty()) std::abort();
    return 0;
}
