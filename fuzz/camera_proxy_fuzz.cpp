// The camera-rendering proxies on any bytes taken as a RAW file: the Sony
// optimiser mode from the file and from LibRaw's EXIF callback, the sensor
// pass over the whole visible image and the JPEG pass on the embedded
// preview and on the bytes themselves. Cells must be finite and sized to
// the grid; a refusal is an exception of the pass or an empty JPEG proxy.
// Where the sensor rows can be read straight from the file, the pass on them
// must give the unpacked samples' cells bit for bit.

#include <libraw/libraw.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/decode/raw/sensor_read.h"
#include "engine/ops/camera/camera_proxy.h"
#include "fuzz_support.h"
#include "tests/engine/decode/dng_writer.h"

namespace {

void proxyFuzzVerifier(const vantorel::engine::ops::ProxyBoitier& p, bool jpeg) {
    using vantorel::engine::ops::Rvb;
    const std::size_t n = std::size_t(p.nx) * std::size_t(p.ny);
    const auto& cellules = jpeg ? p.jpeg : p.capteur;
    if (jpeg && cellules.empty()) return;
    if (p.nx < 1 || p.ny < 1 || p.nx > 96 || p.ny > 96 || cellules.size() != n) std::abort();
    for (const Rvb& c : cellules)
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) std::abort();
    if (jpeg && (p.monochromes < 0 || std::size_t(p.monochromes) > n)) std::abort();
}

// A little-endian TIFF whose Exif maker note ("SONY DSC ") holds tag 0xB025.
std::string proxyFuzzSonyTiff(uint16_t mode) {
    std::string o = std::string("II*\0\x08\0\0\0", 8);
    auto u16 = [&](uint32_t v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto entree = [&](uint16_t tag, uint16_t type, uint32_t n, uint32_t v) { u16(tag), u16(type), u32(n), u32(v); };
    u16(1), entree(34665, 4, 1, 26), u32(0);           // IFD0 at 8, Exif IFD at 26
    u16(1), entree(37500, 7, 12 + 2 + 12 + 4, 44), u32(0);  // maker note at 44
    o += std::string("SONY DSC \0\0\0", 12);
    u16(1), entree(0xB025, 3, 1, mode), u32(0);
    return o;
}

// Where the file's sensor rows can be read without LibRaw's unpack, the pass
// on them gives exactly the cells, clip bits and white fraction of the pass
// on the unpacked samples.
void proxyFuzzLectureDirecte(LibRaw& deballe, const uint8_t* data, size_t size,
                             const vantorel::engine::ops::ProxyBoitier& attendu, double fraction) {
    using namespace vantorel::engine::ops;
    const char* lecteur = deballe.unpack_function_name();
    if (lecteur == nullptr || std::strcmp(lecteur, "packed_dng_load_raw()") != 0) return;
    const std::string chemin = (arl_fuzz::scratchDir() / "entree.dng").string();
    if (!arl_fuzz::writeFile(chemin, data, size)) return;
    std::unique_ptr<LibRaw> ouvert(new LibRaw(0));
    ouvert->imgdata.params.max_raw_memory_mb = 512;
    if (ouvert->open_file(chemin.c_str()) != LIBRAW_SUCCESS) return;
    const auto lue = vantorel::lireCapteurDirect(*ouvert, chemin, false);
    if (lue == nullptr) return;
    const auto& sz = ouvert->imgdata.sizes;
    ProxyBoitier q;
    double f = 0;
    try {
        f = passeCapteurBoitier(*ouvert, {0, 0, sz.width, sz.height}, {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, q,
                                lue->image());
    } catch (const std::runtime_error&) {
        std::abort();
    }
    if (std::memcmp(&f, &fraction, sizeof f) != 0 || q.capteur.size() != attendu.capteur.size() ||
        std::memcmp(q.capteur.data(), attendu.capteur.data(), q.capteur.size() * sizeof(Rvb)) != 0 ||
        q.sature != attendu.sature)
        std::abort();
}

}  // namespace

ARL_FUZZ_SEEDS({
    namespace fs = std::filesystem;
    const fs::path tmp = arl_fuzz::scratchDir() / "seed.dng";
    vantorel::testdng::Dng d;
    d.width = 40;
    d.height = 28;
    // A 4 × 4 grey baseline JPEG as the preview (enough for the reader's header path).
    static const uint8_t jpeg[] = {
        0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00,
        0x0B, 0x08, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4,
        0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xFF, 0xD9};
    d.previewJpeg.assign(std::begin(jpeg), std::end(jpeg));
    d.previewWidth = 4;
    d.previewHeight = 3;
    if (vantorel::testdng::write(tmp.string(), d)) arl_fuzz::seed("dng-preview", arl_fuzz::readFile(tmp));
    d.linearRaw = true;
    d.previewJpeg.clear();
    if (vantorel::testdng::write(tmp.string(), d)) arl_fuzz::seed("dng-linear", arl_fuzz::readFile(tmp));
    arl_fuzz::seed("sony-dro", proxyFuzzSonyTiff(8));
    std::error_code ec;
    fs::remove_all(arl_fuzz::scratchDir(), ec);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    {
        std::istringstream flux(std::string(reinterpret_cast<const char*>(data), size));
        const int mode = lireDroSony(flux, size);
        if (mode < -1 || mode > 23) std::abort();
        // By name, through the descriptor the regular-file opener checked:
        // the same answer as from memory (an empty file gives none).
        static const std::filesystem::path fichier = arl_fuzz::scratchDir() / "dro.arw";
        if (arl_fuzz::writeFile(fichier, data, size) && lireDroSony(fichier.string()) != (size == 0 ? -1 : mode))
            std::abort();
    }
    {
        ProxyBoitier p;
        p.nx = 96;
        p.ny = 64;
        passeJpegBoitier(data, size, 3, 2, p);
        proxyFuzzVerifier(p, true);
    }
    std::unique_ptr<LibRaw> raw(new LibRaw(0));
    raw->imgdata.params.max_raw_memory_mb = 512;
    int mode = -1;
    raw->set_exifparser_handler(&rappelDroSony, &mode);
    if (raw->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS) return 0;
    if (mode < -1 || mode > 23) std::abort();
    const auto& sz = raw->imgdata.sizes;
    if (int64_t(sz.width) * sz.height > 4096 * 4096 || raw->unpack() != LIBRAW_SUCCESS) return 0;
    ProxyBoitier p;
    double fraction = 0;
    try {
        fraction = passeCapteurBoitier(*raw, {0, 0, sz.width, sz.height}, {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, p);
    } catch (const std::runtime_error&) {
        return 0;
    }
    proxyFuzzVerifier(p, false);
    proxyFuzzLectureDirecte(*raw, data, size, p, fraction);
    passeJpegBoitier(*raw, sz.width, sz.height, p);
    proxyFuzzVerifier(p, true);
    return 0;
}
