// HDR and panorama merges beside hugin's align_image_stack, enfuse and
// enblend, in the same run on the same frames: a 3-frame bracket of a 24 MP
// camera DNG (×0.25, ×1, ×4 as 16-bit linear DNGs, the third shifted by
// (10, 3) px; 16-bit TIFFs for the peers), merged end to end, its alignment
// and fusion alone; a row of three 12 MP crops with 40 % overlap, stitched;
// and a 24 MP float DNG written to tmpfs beside tiffcp of a float TIFF.
// The camera DNGs come from the make-dng tool (its binary named by
// ARL_BENCH_MAKE_DNG, its photo by ARL_BENCH_MAKE_DNG_JPEG if not the default):
//   make -C ../shared/tools/make-dng O=$PWD/build/tools
//   ARL_BENCH_MAKE_DNG=build/tools/make-dng taskset -c 0,1 build/bench/arl_bench_merge merge
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/banc_processus.h"
#include "merge/dng_ecriture.h"
#include "merge/dng_fusion.h"
#include "merge/hdr.h"
#include "merge/run_merge.h"

extern char** environ;

namespace banc_merge {

namespace {

namespace fs = std::filesystem;
namespace mg = vantorel::merge;



// Being noreturn, it lets callers use a result straight after the test that calls it on failure.
[[noreturn]] void arreter(const std::string& texte) {
    std::fprintf(stderr, "%s\n", texte.c_str());
    std::exit(1);
}

// A camera DNG of that size made by make-dng, decoded at full size.
mg::MergeImage photoCamera(const fs::path& dossier, const char* taille) {
    const char* outil = std::getenv("ARL_BENCH_MAKE_DNG");
    if (!outil) arreter("ARL_BENCH_MAKE_DNG: the make-dng binary (make -C ../shared/tools/make-dng O=$PWD/build/tools)");
    const char* jpeg = std::getenv("ARL_BENCH_MAKE_DNG_JPEG");
    std::string source = jpeg ? jpeg : ARL_BENCH_TESTDATA;
    if (!jpeg) source.append("/jpeg/Nikon_D3100_DSC_0007.JPG");
    // The size is part of the name, so the two photos made in the same folder have distinct files.
    const std::string dng = (dossier / (std::string("camera-") + taille + ".dng")).string();
    if (!arlbench::lancerSilencieux({outil, "--size", taille, source, dng})) arreter("make-dng failed on " + source);
    std::string e;
    std::optional<mg::DecodedExposure> d = mg::decodeSource(dng, false, &e);
    if (!d) arreter(dng + " : " + e);
    // Only the decoded pixels are needed from here on; the large source file goes at once.
    fs::remove(dng);
    return std::move(d->image);
}

std::vector<uint16_t> echantillons16(const mg::MergeImage& m, double pose) {
    std::vector<uint16_t> px(m.pixels.size());
    // Scales, rounds to nearest and clamps before the cast, because converting an out-of-range
    // double to uint16_t is undefined. A sample of 0.5 at pose 0.25 gives 8192.375, stored as
    // 8192; at pose 4 it passes the top and is stored as 65535, like a blown highlight.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = uint16_t(std::clamp(m.pixels[i] * pose * 65535.0 + 0.5, 0.0, 65535.0));
    return px;
}

// Takes only the dimensions from `m`; the samples come from `px`, which must hold width × height ×
// 3 values already scaled by `pose`.
void ecrireDng16(const std::string& chemin, const mg::MergeImage& m, const std::vector<uint16_t>& px, double pose) {
    mg::DngLineaire l;
    l.largeur = m.width;
    l.hauteur = m.height;
    // Borrowed, not copied here: `px` has to stay alive until the write below is done.
    l.pixels16 = px.data();
    // The usual XYZ to linear sRGB matrix (D65), row by row. The copy below is a raw one, so the
    // destination must be nine doubles in the same order.
    const double srgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                               {-0.969266, 1.8760108, 0.041556},
                               {0.0556434, -0.2040259, 1.0572252}};
    std::memcpy(l.matrice, srgb, sizeof srgb);
    l.modeleUnique = "Banc X1";
    l.logiciel = "Ardelune Studio";
    mg::DngExif exif;
    exif.marque = "Banc";
    exif.modele = "X1";
    exif.avecMetadonnees = true;
    // The exposure time follows the factor applied to the samples: 0.0025 s, 0.01 s and 0.04 s for
    // 0.25, 1 and 4. Aperture and ISO stay fixed, so the metadata and the pixels tell of the same
    // two-stop steps. Changing one without the other would make them disagree.
    exif.tempsPose = 0.01 * pose;
    exif.ouverture = 4;
    exif.iso = 100;
    std::string e;
    if (!mg::ecrireDngLineaire(chemin, l, exif, &e)) arreter(chemin + " : " + e);
}

// 16-bit (or 32-bit float) RGB TIFF, uncompressed.
void ecrireTiff(const std::string& chemin, int w, int h, const void* donnees, bool flottant) {
    TIFF* t = TIFFOpen(chemin.c_str(), "w");
    if (!t) arreter(chemin);
    // TIFFSetField is variadic, so nothing converts its arguments: the dimensions need the exact
    // 32-bit type libtiff reads.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, flottant ? 32 : 16);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, flottant ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
    // Bytes in one interleaved row with no padding: 6000 px make 36,000 bytes in 16-bit and 72,000
    // in float. `donnees` must be packed this way, as the rows are found by multiplying.
    const std::size_t ligne = std::size_t(w) * 3 * (flottant ? 4 : 2);
    // Rows go in order from the top. The const_cast is there because libtiff asks for a non-const
    // buffer.
    for (int y = 0; y < h; ++y)
        if (TIFFWriteScanline(t, const_cast<uint8_t*>(static_cast<const uint8_t*>(donnees)) + ligne * std::size_t(y),
                              uint32_t(y), 0) < 0)
            arreter(chemin);
    TIFFClose(t);
}

// The bracket and the panorama row, written once per run.
struct Fixtures {
    // Holds all the generated files; the peers also write their aligned frames and results here,
    // so removing it clears them too.
    fs::path dossier;
    std::vector<std::string> bracketDng, bracketTiff, panoDng, panoTiff;
    // In the same order as `bracketDng`: index 1 is the unshifted ×1 frame, index 2 the shifted ×4
    // one.
    std::vector<mg::DecodedExposure> poses;  // the bracket as runMerge decodes it
    mg::MergeImage photo24;
    Fixtures() {
        std::string modele = (fs::temp_directory_path() / "banc-fusion-XXXXXX").string();
        // mkdtemp replaces the X's in place, hence the writable string, and returns that same
        // buffer.
        dossier = ::mkdtemp(modele.data());
        photo24 = photoCamera(dossier, "6000x4000");
        const double facteurs[3] = {0.25, 1.0, 4.0};
        for (int k = 0; k < 3; ++k) {
            // Only the brightest frame is moved, so the aligners have one known shift to find. DNG
            // and TIFF are then written from the same samples, which keeps both sides on equal
            // input.
            const mg::MergeImage e = k == 2 ? mg::shiftImage(photo24, 10, 3) : photo24;
            const std::vector<uint16_t> px = echantillons16(e, facteurs[k]);
            bracketDng.push_back((dossier / ("pose" + std::to_string(k) + ".dng")).string());
            bracketTiff.push_back((dossier / ("pose" + std::to_string(k) + ".tif")).string());
            ecrireDng16(bracketDng.back(), e, px, facteurs[k]);
            ecrireTiff(bracketTiff.back(), e.width, e.height, px.data(), false);
        }
        // Decoded back from the written files, so the fusion-only and alignment-only benchmarks
        // start from what a merge would read, clipping and rounding included.
        for (const std::string& p : bracketDng) {
            std::string err;
            std::optional<mg::DecodedExposure> d = mg::decodeSource(p, false, &err);
            if (!d) arreter(p + " : " + err);
            poses.push_back(std::move(*d));
        }
        // 3000 × 4000 crops at 1800 px steps of a 6600 × 4000 photo.
        const mg::MergeImage large = photoCamera(dossier, "6600x4000");
        // Crops start at x = 0, 1800 and 3600, and the last ends at 6600, the full width.
        // Neighbours share 3000 - 1800 = 1200 px, the 40 % overlap. Another crop width or step
        // must still fit within the photo, as the copy below does not check it.
        for (int k = 0; k < 3; ++k) {
            mg::MergeImage c;
            c.width = 3000;
            c.height = large.height;
            c.pixels.resize(std::size_t(c.width) * c.height * 3);
            // Offsets are in samples, three per pixel: for y = 1 and k = 1 the source starts at
            // (6600 + 1800) × 3 = 25,200, and 9,000 samples are copied.
            for (int y = 0; y < c.height; ++y)
                std::copy_n(large.pixels.begin() + (std::ptrdiff_t(y) * large.width + 1800 * k) * 3, c.width * 3,
                            c.pixels.begin() + std::ptrdiff_t(y) * c.width * 3);
            const std::vector<uint16_t> px = echantillons16(c, 1.0);
            panoDng.push_back((dossier / ("pano" + std::to_string(k) + ".dng")).string());
            panoTiff.push_back((dossier / ("pano" + std::to_string(k) + ".tif")).string());
            ecrireDng16(panoDng.back(), c, px, 1.0);
            ecrireTiff(panoTiff.back(), c.width, c.height, px.data(), false);
        }
    }
    ~Fixtures() {
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

// Built on the first call, which costs several decodes and writes. Benchmarks therefore call it
// before their timed loop. The folder is removed when the static is destroyed at exit.
Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// One merge of the request, with its peak resident size and `compteur`.
template <class Lire>
void mesurerFusion(benchmark::State& state, const mg::MergeRequest& r, const char* compteur, Lire lire) {
    double pic = 0, valeur = 0;
    for (auto _ : state) {
        // The peak is reset first and its starting level subtracted, so that memory already held
        // by the fixtures does not count as the merge's own.
        arlbench::remettrePic();
        const double avant = arlbench::picMio();
        const mg::MergeOutput o = mg::runMerge(r, {}, nullptr);
        pic = arlbench::picMio() - avant;
        if (!o.ok) state.SkipWithError(o.error.c_str());
        // Reads one figure from the result while it is alive; the output is freed at the end of
        // the pass, within the timed part.
        valeur = lire(o);
    }
    state.counters["picMio"] = pic;
    state.counters[compteur] = valeur;
}

void BM_runMerge_hdr_3x24MP(benchmark::State& state) {
    // The mode is left at its default here, whereas the panorama benchmark sets it.
    mg::MergeRequest r;
    r.paths = fixtures().bracketDng;
    mesurerFusion(state, r, "plageIL", [](const mg::MergeOutput& o) { return o.dynamicRangeEv; });
}
BENCHMARK(BM_runMerge_hdr_3x24MP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// align_image_stack -a on three frames, then `outil` (enfuse or enblend)
// on the aligned TIFFs it wrote under `prefixe`.
void alignerPuisAssembler(benchmark::State& state, const std::string& prefixe,
                          const std::vector<std::string>& tiffs, const std::string& outil) {
    // Both tools run inside the timed loop, so the figure includes starting two processes and the
    // intermediate TIFFs between them, to be set against a whole runMerge().
    const std::string sortie = prefixe + outil + ".tif";
    for (auto _ : state) {
        std::vector<std::string> a{"align_image_stack", "-a", prefixe};
        a.insert(a.end(), tiffs.begin(), tiffs.end());
        if (!arlbench::lancerSilencieux(a)) {
            state.SkipWithError("align_image_stack absent or failed (apt-get install hugin-tools)");
            break;
        }
        // align_image_stack numbers its outputs from 0000 after the prefix. Three names are
        // written out, so `tiffs` must hold exactly three frames.
        if (!arlbench::lancerSilencieux(
                {outil, "-o", sortie, prefixe + "0000.tif", prefixe + "0001.tif", prefixe + "0002.tif"})) {
            state.SkipWithError((outil + " absent or failed (apt-get install " + outil + ")").c_str());
            break;
        }
    }
}

// align_image_stack -a, then enfuse with its default exposure weights.
void BM_pair_align_enfuse_hdr_3x24MP(benchmark::State& state) {
    Fixtures& f = fixtures();
    // This prefix differs from the panorama's "pano_", which keeps the aligned frames of the two
    // benchmarks apart in the shared folder.
    alignerPuisAssembler(state, (f.dossier / "hdr_").string(), f.bracketTiff, "enfuse");
}
BENCHMARK(BM_pair_align_enfuse_hdr_3x24MP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_alignMTB_24MP(benchmark::State& state) {
    Fixtures& f = fixtures();
    int64_t decalage = 0;
    // One integer carries both components of the shift, which shiftX() and shiftY() take apart.
    // The counters can be checked against the (10, 3) px put into the third frame.
    for (auto _ : state) decalage = mg::alignMTB(f.poses[1].image, f.poses[2].image, 6);
    state.counters["dx"] = mg::shiftX(decalage);
    state.counters["dy"] = mg::shiftY(decalage);
}
BENCHMARK(BM_alignMTB_24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The fusion of the decoded bracket, without its alignment.
void BM_fuseHdr_3x24MP(benchmark::State& state) {
    Fixtures& f = fixtures();
    mg::HdrOptions options;
    options.align = false;
    for (auto _ : state) {
        state.PauseTiming();
        // fuseHdr() is handed its frames by move, while `poses` serves other benchmarks and later
        // passes. Each pass therefore gets a fresh copy, made off the clock.
        std::vector<mg::DecodedExposure> copie = f.poses;
        state.ResumeTiming();
        const mg::MergeOutput o = mg::fuseHdr(std::move(copie), options, {}, nullptr);
        if (!o.ok) state.SkipWithError(o.error.c_str());
    }
}
BENCHMARK(BM_fuseHdr_3x24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_runMerge_panorama_3x12MP(benchmark::State& state) {
    mg::MergeRequest r;
    r.mode = mg::MergeMode::Panorama;
    r.paths = fixtures().panoDng;
    // The width is a check on the stitching: crops laid back in their true places span about 6600
    // px.
    mesurerFusion(state, r, "largeur", [](const mg::MergeOutput& o) { return double(o.image.width); });
}
BENCHMARK(BM_runMerge_panorama_3x12MP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// align_image_stack -a on the crops (remapped onto one canvas), then enblend.
void BM_pair_align_enblend_panorama_3x12MP(benchmark::State& state) {
    Fixtures& f = fixtures();
    alignerPuisAssembler(state, (f.dossier / "pano_").string(), f.panoTiff, "enblend");
}
BENCHMARK(BM_pair_align_enblend_panorama_3x12MP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Memory-backed where /dev/shm exists, to keep disk speed out of the writing benchmarks; elsewhere
// the temporary folder may be on a disk.
fs::path dossierTmpfs() { return fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path(); }

void BM_writeLinearFloatDng_24MP_tmpfs(benchmark::State& state) {
    Fixtures& f = fixtures();
    // The process id keeps two runs at the same time from sharing a file. It lies outside the
    // fixtures' folder, so it has to be removed by hand after the loop.
    const std::string chemin = (dossierTmpfs() / ("banc-fusion-" + std::to_string(::getpid()) + ".dng")).string();
    for (auto _ : state) {
        std::string e;
        if (!mg::writeLinearFloatDng(chemin, f.photo24, {}, &e)) state.SkipWithError(e.c_str());
    }
    fs::remove(chemin);
}
BENCHMARK(BM_writeLinearFloatDng_24MP_tmpfs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_pair_tiffcp_float_24MP_tmpfs(benchmark::State& state) {
    Fixtures& f = fixtures();
    const fs::path d = dossierTmpfs();
    const std::string source = (d / ("banc-fusion-src-" + std::to_string(::getpid()) + ".tif")).string();
    const std::string copie = (d / ("banc-fusion-cp-" + std::to_string(::getpid()) + ".tif")).string();
    // Written before the loop, so that only the copy is timed. The samples are handed over as they
    // are in memory, which requires `pixels` to be 32-bit floats.
    ecrireTiff(source, f.photo24.width, f.photo24.height, f.photo24.pixels.data(), true);
    for (auto _ : state) {
        // Each pass creates its output afresh instead of overwriting the last one; this removal is
        // within the timed part.
        fs::remove(copie);
        // "-c none" keeps the copy uncompressed, so no codec time enters the comparison.
        if (!arlbench::lancerSilencieux({"tiffcp", "-c", "none", source, copie})) {
            state.SkipWithError("tiffcp absent or failed (apt-get install libtiff-tools)");
            break;
        }
    }
    fs::remove(source);
    fs::remove(copie);
}
BENCHMARK(BM_pair_tiffcp_float_24MP_tmpfs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_merge
