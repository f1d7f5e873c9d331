// The file's own preview of an opening in the develop view: any bytes as a
// JPEG file (read at a reduced scale through Qt) and as a RAW file (its
// embedded JPEG preview, upright).

#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "image_seeds.h"
#include "ui/develop/develop_view_rendu_outils.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedImages();
    arl_fuzz::seedTestdata("jpeg", {".jpg"}, 1200 * 1024);
    arl_fuzz::seedTestdata("raw", {".crw", ".kdc", ".dng"}, 200 * 1024);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* nom : {"input.jpg", "input.crw"}) {
        const std::filesystem::path path = arl_fuzz::scratchDir() / nom;
        if (!arl_fuzz::writeFile(path, data, size)) return 0;
        // Small long sides keep the reduced reads at their smallest scale.
        vantorel::rendu::apercuDuFichier(path.string(), 64);
    }
    return 0;
}
