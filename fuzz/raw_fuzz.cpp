// RAW files through LibRaw and our decoder: identification, metadata, embedded preview and a
// half-size then full-size decode of any bytes written as a file, DNGs with
// JPEG XL tiles (which LibRaw alone cannot open) included.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/decode/raw/raw_decoder.h"
#include "fuzz_support.h"
#include "tests/engine/decode/dng_writer.h"
#include "tests/engine/decode/dng_jxl_writer.h"

ARL_FUZZ_SEEDS({
    namespace fs = std::filesystem;
    const fs::path tmp = arl_fuzz::scratchDir() / "seed.dng";
    vantorel::testdng::Dng d;
    d.width = 32;
    d.height = 24;
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 1) d.bits = 12;
        if (variant == 2) {
            d.bits = 16;
            d.linearRaw = true;
            d.orientation = 6;
        }
        if (vantorel::testdng::write(tmp.string(), d))
            arl_fuzz::seed("dng" + std::to_string(variant), arl_fuzz::readFile(tmp));
    }
    std::error_code ec;
    fs::remove_all(arl_fuzz::scratchDir(), ec);
    // JPEG XL tiles, lossless and XYB, in both byte orders, one with levels.
    using vantorel::testdngjxl::CodageJxl;
    for (int variant = 0; variant < 3; ++variant) {
        vantorel::testdngjxl::DngJxl j;
        j.width = 48;
        j.height = 44;
        j.be = variant == 1;
        j.mode = variant == 2 ? CodageJxl::XybP3 : CodageJxl::SansPerte;
        if (variant == 1) {
            const vantorel::testtiff::Builder b(true);
            j.extra = {b.rationals(50714, {1000, 1}), b.shorts(50717, {60000})};
        }
        const std::vector<uint8_t> o = vantorel::testdngjxl::ecrireDngJxl(j);
        arl_fuzz::seed("dng_jxl" + std::to_string(variant), std::string(o.begin(), o.end()));
    }
    arl_fuzz::seedTestdata("raw", {".kdc", ".crw", ".dng", ".nef", ".cr2", ".arw"}, 200 * 1024);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = arl_fuzz::scratchDir() / "input.dng";
    if (!arl_fuzz::writeFile(path, data, size)) return 0;
    std::string error;
    vantorel::RawDecoder::identifiesAsRaw(path.string());
    const auto meta = vantorel::RawDecoder::readMetadata(path.string(), &error);
    vantorel::RawDecoder::extractEmbeddedJpeg(path.string(), &error);
    // Half size whatever LibRaw made of the headers: a DNG with JPEG XL tiles
    // has no metadata LibRaw can read, and opens only through the decoder.
    vantorel::DecodeOptions options;
    options.halfSize = true;
    const auto demi = vantorel::RawDecoder::decode(path.string(), options, &error);
    // Full size (with the demosaic) only on small sensors: time, not memory, is the bound here.
    const bool petit = meta ? int64_t(meta->width) * meta->height <= 512 * 512
                            : demi && int64_t(demi->width) * demi->height <= 256 * 256;
    if (petit) {
        options.halfSize = false;
        vantorel::RawDecoder::decode(path.string(), options, &error);
    }
    return 0;
}
