// WebP containers: chunks and picture size read, the ICC profile read back
// and set, the metadata rewrite of a file.

#include <cstdint>
#include <string>
#include <vector>

#include "export/webp_chunks.h"
#include "export_seeds.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({ arl_fuzz::seedExportPictures("qt_"); })

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::exporter;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<ChunkWebP> chunks;
    std::string error;
    if (lireChunksWebP(bytes, chunks, &error)) {
        int w = 0, h = 0;
        dimensionsWebP(chunks, w, h, &error);
    }
    profilIccWebP(bytes);
    std::string rebuilt = bytes;
    if (poserProfilIccWebP(rebuilt, "profil", &error)) {
        // A rebuilt container reads again, with the profile given.
        if (profilIccWebP(rebuilt) != "profil") __builtin_trap();
    }
    const std::string path = (arl_fuzz::scratchDir() / "webp").string();
    if (arl_fuzz::writeFile(path, data, size) && injecterMetadonneesWebP(path, "<x/>", "exif", &error)) {
        std::vector<ChunkWebP> after;
        if (!lireChunksWebP(arl_fuzz::readFile(path), after, &error)) __builtin_trap();
    }
    return 0;
}
