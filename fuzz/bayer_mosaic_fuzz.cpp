// The program's own Bayer road on arbitrary bytes: unpacking through LibRaw
// with the decoder's guards, then, for what it accepts (capped in size so
// that a run stays short), the whole rendering with both options on and the
// quick binned picture.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "fuzz_support.h"
#include "tests/engine/decode/dng_writer.h"

ARL_FUZZ_SEEDS({
    // Mosaics the road takes: each CFA layout, 16 and 12 bits, a 2 x 2 black
    // pattern, a default crop, a turned picture, no white balance, textured
    // samples with clipped highlights.
    namespace fs = std::filesystem;
    const fs::path tmp = arl_fuzz::scratchDir() / "seed.dng";
    struct Variante {
        const char* nom;
        uint8_t cfa[4];
        int bits;
        int orientation;
    } variantes[] = {{"rggb16", {0, 1, 1, 2}, 16, 1}, {"bggr12", {2, 1, 1, 0}, 12, 1},
                     {"grbg16_turned", {1, 0, 2, 1}, 16, 6}, {"gbrg12", {1, 2, 0, 1}, 12, 8}};
    for (const Variante& v : variantes) {
        vantorel::testdng::Dng d;
        d.width = 48;
        d.height = 32;
        std::copy(v.cfa, v.cfa + 4, d.cfa);
        d.bits = v.bits;
        d.white = v.bits == 12 ? 4095 : 16383;
        d.orientation = v.orientation;
        d.sample = [&d](int x, int y, int) {
            const int c = vantorel::testdng::couleurSite(d, x, y);
            return uint16_t(std::min<int>(d.white, 600 + (x * 211 + y * 97 + c * 1500) % 3000 + (x > 40 ? 20000 : 0)));
        };
        if (v.bits == 12) {
            d.black = {128, 130, 126, 129};
            d.blackRows = d.blackCols = 2;
        }
        if (v.orientation == 6) d.defaultCrop = std::array<float, 4>{2, 2, 44, 28};
        if (v.orientation == 8) d.asShotNeutral.reset();
        if (vantorel::testdng::write(tmp.string(), d)) arl_fuzz::seed(v.nom, arl_fuzz::readFile(tmp));
    }
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path chemin = arl_fuzz::scratchDir() / "entree.dng";
    if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
    std::string erreur;
    // Inputs of odd length also take the mosaic left on the file's samples,
    // whose render must be the copied mosaic's, bit for bit.
    const bool enPlace = (size & 1) != 0;
    if (auto m = vantorel::unpackBayerMosaic(chemin.string(), &erreur)) {
        if (int64_t(m->width) * m->height <= 4'000'000) {
            vantorel::BayerRenderOptions o;
            o.highlightRecovery = true;
            o.lateralCa = true;
            o.symmetricClassifier = false;
            auto image = vantorel::renderBayerMosaic(*m, o, vantorel::DecodeOptions::Rec2020, &erreur);
            if (image && image->pixels.size() != size_t(image->width) * image->height * 3) std::abort();
            // The quick binned picture, at two sizes: whole, of the size it says.
            const int cote = int(size % 7) * 16 + 1;
            const vantorel::ImageRgb bins = vantorel::apercuBinneBayer(*m, cote);
            if (!bins.isNull() && std::max(bins.width, bins.height) > std::max(m->width, m->height) / 2) std::abort();
            // The binned linear master: the same size as the binned picture, whole.
            const vantorel::ImageBuffer maitre = vantorel::maitreBinneBayer(*m, cote);
            if (maitre.pixels.empty() != bins.isNull() ||
                (!bins.isNull() && (maitre.width != bins.width || maitre.height != bins.height ||
                                    maitre.pixels.size() != size_t(maitre.width) * maitre.height * 3)))
                std::abort();
            if (enPlace) {
                auto p = vantorel::unpackBayerMosaic(chemin.string(), &erreur, {.inPlace = true});
                if (!p) std::abort();
                auto autre = vantorel::renderBayerMosaic(*p, o, vantorel::DecodeOptions::Rec2020, &erreur);
                if (bool(autre) != bool(image) || (image && !(*autre == *image))) std::abort();
                if (vantorel::apercuBinneBayer(*p, cote).rgb8 != bins.rgb8) std::abort();
                if (!(vantorel::maitreBinneBayer(*p, cote) == maitre)) std::abort();
            }
        }
    }
    return 0;
}
