// Lens-correction data come from any RAW file: the opcode-list reader on the
// bytes split in two lists, and the whole reader on the bytes as a file. A
// kept correction has finite coefficients; a refused one is the empty one.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/decode/raw/embedded_lens_correction.h"
#include "fuzz_support.h"
#include "tests/engine/decode/tiff_builder.h"

namespace {

// Feeds the same bytes to two readers of lens corrections, first as a pair of opcode lists held in
// memory, then as a DNG file on disk. Both results go through this check: a correction with
// neither distortion nor vignetting must equal a default one, and any other must hold finite
// numbers throughout. The finite test covers both coefficient sets even when only one flag is set.
// The builder below makes small DNG headers for the seeds, in either byte order.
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

// A CFA DNG's headers (no strip needed: the reader unpacks nothing) with
// `extra` tags in IFD0.
std::string objectifFuzzDng(bool be, const char* modele, int orientation, std::vector<vantorel::testtiff::Tag> extra) {
    using vantorel::testtiff::Builder;
    Builder b(be);
    vantorel::testtiff::Ifd ifd;
    // Nine matrix entries, some negative, hence the signed rationals used to store them.
    const std::vector<double> m{3.24, -1.54, -0.50, -0.97, 1.88, 0.04, 0.06, -0.20, 1.06};
    // The strip is only declared: 66 * 44 samples of two bytes make 5808 bytes, starting at offset
    // 8.
    ifd.tags = {b.longs(254, {0}), b.longs(256, {66}), b.longs(257, {44}), b.shorts(258, {16}), b.shorts(259, {1}),
                b.shorts(262, {32803}), b.ascii(271, "Ardelune"), b.ascii(272, modele),
                b.shorts(274, {uint32_t(orientation)}), b.shorts(277, {1}), b.longs(273, {8}), b.longs(278, {44}),
                b.longs(279, {66 * 44 * 2}), b.shorts(33421, {2, 2}), Builder::bytes(33422, {0, 1, 1, 2}, 1),
                Builder::bytes(50706, {1, 4, 0, 0}, 1), b.srationals(50721, m), b.shorts(50778, {21})};
    // Applied after the base tags are in place, so that a seed's own tag takes precedence over one
    // with the same number.
    for (const auto& t : extra) Builder::replace(ifd, t);
    const std::vector<uint8_t> o = b.write({ifd});
    return std::string(o.begin(), o.end());
}

}  // namespace

// The Fujifilm table holds 21 values: a step of about 3.97, ten knots from 0.1 to 1, then ten
// values falling to -2. Each is written as a numerator over 1000000. The Sony table starts with
// its count, 16, followed by -8 * j * j in 16-bit two's complement, so the last entry, -1800, is
// stored as 63736.
ARL_FUZZ_SEEDS({
    using vantorel::testtiff::Builder;
    using Plan = std::array<double, 6>;
    const auto warp = vantorel::testtiff::warpRectilinear({Plan{1.0, -0.02, 0.004, 0, 0.001, 0}}, 0.45, 0.55);
    const auto warp3 = vantorel::testtiff::warpRectilinear(
        {Plan{1.0, -0.02, 0, 0, 0, 0}, Plan{1.0, 0.01, 0, 0, 0, 0}, Plan{1.0, 0, 0.002, 0, 0, 0}}, 0.5, 0.5);
    const auto vignette = vantorel::testtiff::fixVignetteRadial({0.3, -0.1, 0.02, 0, 0}, 0.5, 0.5);
    auto texte = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    // Lists alone: a first byte of 0 leaves list 2 empty and the whole input to list 3.
    arl_fuzz::seed("liste3_warp_vignette", texte(vantorel::testtiff::opcodeList({vignette, warp})));
    arl_fuzz::seed("liste3_trois_plans", texte(vantorel::testtiff::opcodeList({warp3})));
    const Builder le(false), gb(true);
    arl_fuzz::seed("dng_listes", objectifFuzzDng(false, "Banc", 6,
                                                 {Builder::bytes(51022, vantorel::testtiff::opcodeList({vignette, warp})),
                                                  Builder::bytes(51009, vantorel::testtiff::opcodeList({vignette}))}));
    arl_fuzz::seed("dng_listes_mm", objectifFuzzDng(true, "Banc", 3,
                                                    {Builder::bytes(51022, vantorel::testtiff::opcodeList({warp3}))}));
    // Fujifilm tables (step, knots, then values, as SRATIONAL) and a Sony table.
    std::vector<double> table{std::hypot(66.0, 44.0) / 2 / 10};
    for (int i = 1; i <= 10; ++i) table.push_back(i / 10.0);
    for (int i = 1; i <= 10; ++i) table.push_back(-2 * (i / 10.0) * (i / 10.0));
    std::vector<int64_t> fuji;
    for (double v : table) fuji.insert(fuji.end(), {int64_t(std::llround(v * 1e6)), 1000000});
    arl_fuzz::seed("fujifilm", objectifFuzzDng(false, "X-T3", 1, {le.rationals(0xF00B, fuji, 10)}));
    arl_fuzz::seed("fujifilm_mm", objectifFuzzDng(true, "X-T3", 8, {gb.rationals(0xF00B, fuji, 10)}));
    std::vector<uint32_t> sony{16};
    for (int j = 0; j < 16; ++j) sony.push_back(uint32_t(uint16_t(int16_t(-8 * j * j))));
    arl_fuzz::seed("sony", objectifFuzzDng(false, "ILCE-7RM4A", 1, {le.shorts(0x7037, sony, 8), le.shorts(0x7036, {0}, 8)}));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    // Taking the remainder by size + 1 lets the cut fall anywhere from 0 to size, so either list
    // may be empty. With 10 bytes and a first byte of 25, the cut is 25 % 11 = 3: three bytes for
    // list 2, seven for list 3. The first byte is not removed; it stays part of the data.
    const size_t moitie = size > 0 ? data[0] % (size + 1) : 0;
    const std::vector<uint8_t> l2(data, data + moitie), l3(data + moitie, data + size);
    std::string message;
    // The picture size is fixed, so the outcome depends on the lists alone.
    objectifFuzzVerifier(correctionDng(&l2, &l3, 4000, 3000, message));

    const std::filesystem::path chemin = arl_fuzz::scratchDir() / "objectif.dng";
    // Without a complete file the second reader would not be seeing this input, so the run stops.
    if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
    std::string ligne;
    objectifFuzzVerifier(lireCorrectionObjectifEmbarquee(chemin.string(), &ligne));
    // The reader must leave a line of text whether it kept a correction or refused it.
    if (ligne.empty()) std::abort();
    return 0;
}
