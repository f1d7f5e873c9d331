// Lens-correction data come from any RAW file: the opcode-list reader on the
// bytes split in two lists, and the whole reader on the bytes as a file. A
// kept correction has finite coefficients; a refused one is the empty one.

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ops/embedded_lens_correction.h"

namespace {

const std::string& objectifFuzzChemin() {
    static const std::string chemin = "/tmp/arl-objectif-fuzz-" + std::to_string(::getpid()) + ".dng";
    return chemin;
}

void objectifFuzzVerifier(const vantorel::engine::CorrectionObjectifFichier& c) {
    if (!c.avecDistorsion && !c.avecVignetage) {
        if (!(c == vantorel::engine::CorrectionObjectifFichier{})) std::abort();
        return;
    }
    for (double k : c.distorsion)
        if (!std::isfinite(k)) std::abort();
    for (double k : c.vignetage)
        if (!std::isfinite(k)) std::abort();
    if (!std::isfinite(c.centre[0]) || !std::isfinite(c.centre[1]) || !std::isfinite(c.rayon)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    const size_t moitie = size > 0 ? data[0] % (size + 1) : 0;
    const std::vector<uint8_t> l2(data, data + moitie), l3(data + moitie, data + size);
    std::string message;
    objectifFuzzVerifier(correctionDng(&l2, &l3, 4000, 3000, message));

    std::FILE* f = std::fopen(objectifFuzzChemin().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string ligne;
    objectifFuzzVerifier(lireCorrectionObjectifEmbarquee(objectifFuzzChemin(), &ligne));
    if (ligne.empty()) std::abort();
    return 0;
}
