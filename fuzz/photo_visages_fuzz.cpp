// Photo files loaded for the face analysis: any bytes as a rendered picture
// (its format found from its content, its orientation applied, bounded and
// reduced to 2048 pixels) and as a RAW file (its embedded JPEG preview,
// turned by the camera's orientation).

#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "image_seeds.h"
#include "people/analyse_visages.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedImages();
    arl_fuzz::seedTestdata("hostile", {".jpg", ".png", ".tif"});
    arl_fuzz::seedTestdata("raw", {".crw", ".kdc", ".dng"}, 200 * 1024);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* nom : {"input.jpg", "input.crw"}) {
        const std::filesystem::path path = arl_fuzz::scratchDir() / nom;
        if (!arl_fuzz::writeFile(path, data, size)) return 0;
        vantorel::ai::PlanF32 plan;
        std::string erreur;
        vantorel::people::chargerImagePourVisages(path.string(), &plan, &erreur);
    }
    return 0;
}
