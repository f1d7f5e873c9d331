// The culling analysis's reduced JPEG read: any bytes decoded at a DCT
// scale, reduced, turned by their EXIF orientation and brought to sRGB.

#include <cstdint>

#include "auto/tri/lecture_reduite.h"
#include "fuzz_support.h"
#include "image_seeds.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedImages();
    arl_fuzz::seedTestdata("jpeg", {".jpg"}, 1200 * 1024);
    arl_fuzz::seedTestdata("hostile", {".jpg"}, 1200 * 1024);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small targets keep the decode at its smallest scale; 1024 takes the
    // reduction of small pictures.
    for (int cible : {16, 1024}) {
        std::string erreur;
        vantorel::tri::jpegPourAnalyseMemoire(data, size, cible, &erreur);
    }
    return 0;
}
