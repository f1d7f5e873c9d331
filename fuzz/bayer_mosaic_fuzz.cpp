// The program's own Bayer road on arbitrary bytes: unpacking through LibRaw
// with the decoder's guards, then, for what it accepts (capped in size so
// that a run stays short), the whole rendering with both options on.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/decode/bayer_mosaic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char chemin[] = "/tmp/arl-fuzz-bayer-XXXXXX";
    const int fd = mkstemp(chemin);
    if (fd < 0) return 0;
    const bool ecrit = write(fd, data, size) == ssize_t(size);
    close(fd);
    if (ecrit) {
        std::string erreur;
        if (auto m = vantorel::unpackBayerMosaic(chemin, &erreur)) {
            if (int64_t(m->width) * m->height <= 4'000'000) {
                vantorel::BayerRenderOptions o;
                o.highlightRecovery = true;
                o.lateralCa = true;
                o.symmetricClassifier = false;
                auto image = vantorel::renderBayerMosaic(*m, o, vantorel::DecodeOptions::Rec2020, &erreur);
                if (image && image->pixels.size() != size_t(image->width) * image->height * 3) std::abort();
            }
        }
    }
    unlink(chemin);
    return 0;
}
