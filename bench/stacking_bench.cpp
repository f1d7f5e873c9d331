// Focus stacking beside hugin's align_image_stack and enfuse: one frame added
// to a 6000×4000 accumulator, the registration of two 2048-px planes, five
// 24 MP float DNGs stacked (a focus series made from one camera JPEG by
// blurring halves and magnifying slightly), the same frames as 16-bit TIFFs
// aligned and fused by the peers in the same run, and the series detection
// of 10,000 candidates.
//   taskset -c 0,1 build/bench/arl_bench_merge stacking
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/banc_processus.h"
#include "engine/decode/image_file.h"
#include "merge/dng_ecriture.h"
#include "merge/series_hdr.h"
#include "merge/stacking.h"

extern char** environ;

namespace banc_stacking {

namespace {

namespace fs = std::filesystem;
using vantorel::merge::MergeImage;
namespace st = vantorel::stacking;

// Interleaved RGB noise in [0.05, 0.95). The generator is seeded with graine, so a given size and
// seed repeat the same pixels from run to run.
MergeImage bruitBanc(int w, int h, unsigned graine) {
    MergeImage m;
    m.width = w;
    m.height = h;
    m.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 gen(graine);
    std::uniform_real_distribution<float> d(0.05f, 0.95f);
    for (float& v : m.pixels) v = d(gen);
    return m;
}

// Box mean of radius r over the columns [x0, x1), rows then columns.
void flouterColonnes(MergeImage& m, int x0, int x1, int r) {
    const int w = m.width, h = m.height;
    // Copies of the row or column being blurred. The results are written in place, so without them
    // each mean would take in neighbours that are already blurred.
    std::vector<float> ligne(std::size_t(w) * 3), colonne(std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        float* p = m.pixels.data() + std::size_t(y) * w * 3;
        std::copy(p, p + std::size_t(w) * 3, ligne.begin());
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) {
                float s = 0;
                // Positions outside the image repeat the edge pixel, so the divisor stays 2r + 1:
                // at x = 0 with r = 4, column 0 counts five times among the nine samples. The
                // clamp follows the image and not [x0, x1), so pixels just outside the band also
                // enter the mean.
                for (int k = -r; k <= r; ++k) s += ligne[std::size_t(std::clamp(x + k, 0, w - 1)) * 3 + c];
                p[std::size_t(x) * 3 + c] = s / float(2 * r + 1);
            }
    }
    // Starts from the row means of the first pass, so the two passes together average a square: 9
    // x 9 pixels for r = 4, at 18 reads per channel instead of 81.
    for (int x = x0; x < x1; ++x) {
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c) colonne[std::size_t(y) * 3 + c] = m.pixels[(std::size_t(y) * w + x) * 3 + c];
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c) {
                float s = 0;
                for (int k = -r; k <= r; ++k) s += colonne[std::size_t(std::clamp(y + k, 0, h - 1)) * 3 + c];
                m.pixels[(std::size_t(y) * w + x) * 3 + c] = s / float(2 * r + 1);
            }
    }
}

// The camera JPEG as linear floats, centred on a 6000×4000 grid.
MergeImage photoSource() {
    std::string e;
    const std::string chemin = std::string(ARL_BENCH_TESTDATA) + "/jpeg/Canon_EOS_RP__MG_0633.JPG";
    const auto lue = vantorel::lireImageFichier(chemin, &e);
    if (!lue) {
        std::fprintf(stderr, "%s : %s\n", chemin.c_str(), e.c_str());
        std::exit(1);
    }
    const std::vector<uint8_t> rvb = vantorel::versRvb8(*lue);
    MergeImage m;
    m.width = lue->width;
    m.height = lue->height;
    m.pixels.resize(rvb.size());
    float table[256];
    // One entry per 8-bit level, so the power is computed 256 times and not once per sample. Level
    // 128 gives (128 / 255)^2.2, about 0.22.
    for (int i = 0; i < 256; ++i) table[i] = std::pow(i / 255.0f, 2.2f);
    for (std::size_t i = 0; i < rvb.size(); ++i) m.pixels[i] = table[rvb[i]];
    return st::recaler(m, {}, 6000, 4000, nullptr);
}

bool ecrireTiff16(const std::string& chemin, const MergeImage& m) {
    TIFF* t = TIFFOpen(chemin.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(m.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(m.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
    std::vector<uint16_t> ligne(std::size_t(m.width) * 3);
    bool ok = true;
    // Rows go out in order, and the first failed write stops the loop; the file is still closed
    // before false is returned.
    for (int y = 0; y < m.height && ok; ++y) {
        const float* p = m.pixels.data() + std::size_t(y) * m.width * 3;
        // The power 1 / 2.2 undoes the table of photoSource(): 0.2195 comes back to about 0.502
        // and is stored near 32896. The clamp comes before the scaling because resampled values
        // above 1 would not fit in 16 bits.
        for (std::size_t i = 0; i < ligne.size(); ++i)
            ligne[i] = uint16_t(std::lround(std::clamp(std::pow(p[i], 1 / 2.2f), 0.0f, 1.0f) * 65535));
        ok = TIFFWriteScanline(t, ligne.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(t);
    return ok;
}

// The five frames, written once per run as float DNGs and 16-bit TIFFs.
struct Serie {
    fs::path dossier;
    std::vector<std::string> dngs, tiffs;
    Serie() {
        // mkdtemp replaces the six X in place, so it needs a writable string of our own.
        std::string modele = (fs::temp_directory_path() / "banc-empilement-XXXXXX").string();
        dossier = ::mkdtemp(modele.data());
        MergeImage source = photoSource();
        for (int k = 0; k < 5; ++k) {
            // The magnification grows from 1 for the first frame to 1.016 for the fifth. recaler
            // receives its inverse, about 0.984 for the last.
            const double s = 1.0 + 0.004 * k;  // focus breathing
            MergeImage vue = k == 0 ? source : st::recaler(source, {1.0 / s, 0, 0, 0}, 6000, 4000, nullptr);
            // Frames 0, 2 and 4 lose the right half and frames 1 and 3 the left, so every column
            // stays unblurred in at least one frame. Blurring after the magnification keeps the
            // border at column 3000 in all five.
            if (k % 2 == 0) flouterColonnes(vue, 3000, 6000, 4);
            else flouterColonnes(vue, 0, 3000, 4);
            vantorel::merge::DngLineaire d;
            d.largeur = vue.width;
            d.hauteur = vue.height;
            // Points into vue without copying, so vue must outlive the ecrireDngLineaire call
            // below.
            d.pixels32 = vue.pixels.data();
            // XYZ (D65) to linear sRGB, in line with pixels that come from an sRGB-like JPEG made
            // linear.
            const double xyzVersSrgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                              {-0.969266, 1.8760108, 0.041556},
                                              {0.0556434, -0.2040259, 1.0572252}};
            std::memcpy(d.matrice, xyzVersSrgb, sizeof xyzVersSrgb);
            d.modeleUnique = "Banc";
            d.logiciel = "Ardelune Studio";
            vantorel::merge::DngExif exif;
            exif.marque = "Canon";
            exif.modele = "EOS RP";
            dngs.push_back((dossier / ("vue" + std::to_string(k) + ".dng")).string());
            tiffs.push_back((dossier / ("vue" + std::to_string(k) + ".tif")).string());
            std::string e;
            if (!vantorel::merge::ecrireDngLineaire(dngs.back(), d, exif, &e) || !ecrireTiff16(tiffs.back(), vue)) {
                std::fprintf(stderr, "ecriture impossible : %s\n", e.c_str());
                std::exit(1);
            }
        }
    }
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    ~Serie() {
        std::error_code ec;
        fs::remove_all(dossier, ec);
    }
};

// Built at the first call, so a run that selects neither file benchmark writes no frames. Both
// benchmarks then read the same five pictures.
Serie& serie() {
    static Serie s;
    return s;
}


void BM_ajouter_6000x4000(benchmark::State& state) {
    const MergeImage a = bruitBanc(6000, 4000, 1), b = bruitBanc(6000, 4000, 2);
    for (auto _ : state) {
        // Each iteration needs an accumulator that holds only the first frame, since ajouter adds
        // to it. Preparing it is kept out of the timing.
        state.PauseTiming();
        st::Accumulateur acc;
        acc.initialiser(a, st::OptionsFusion{});
        state.ResumeTiming();
        benchmark::DoNotOptimize(acc.ajouter(b, nullptr, nullptr, {}));
    }
}
BENCHMARK(BM_ajouter_6000x4000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_estimerSimilitude_2048(benchmark::State& state) {
    MergeImage source = photoSource();
    int f = 1;
    const st::Plan ref = st::imageAnalyse(source, 2048, &f);
    // A known motion to recover: a rotation of 0.01 rad, a scale of 1 / 1.02 (about 0.980) and a
    // shift of (9, -5). Both views are 6000 x 4000, so the two analysis planes are made from
    // images of equal size.
    const MergeImage vue = st::recaler(source, {std::cos(0.01) / 1.02, std::sin(0.01) / 1.02, 9, -5}, 6000, 4000, nullptr);
    const st::Plan plan = st::imageAnalyse(vue, 2048, nullptr);
    st::EstimationSimilitude e;
    // Both planes are ready before the loop, so only the estimation is timed. The counters
    // describe the last estimate.
    for (auto _ : state) e = st::estimerSimilitude(ref, plan, {}, {}, nullptr);
    state.counters["echelle"] = e.similitude.echelle();
    state.counters["valide"] = e.valide;
}
BENCHMARK(BM_estimerSimilitude_2048)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_empilerFichiers_5x24MP(benchmark::State& state) {
    // Taken before the loop: the first call writes all the frames, which must count neither in the
    // time nor in the memory peak.
    Serie& s = serie();
    st::ResultatEmpilement r;
    double pic = 0;
    for (auto _ : state) {
        // The peak is reset and then read before the stacking, so the difference leaves out what
        // the process had already reached, such as the making of the frames.
        arlbench::remettrePic();
        const double avant = arlbench::picMio();
        r = st::empilerFichiers(s.dngs, st::OptionsEmpilement{}, {}, nullptr);
        pic = arlbench::picMio() - avant;
        if (!r.ok) state.SkipWithError(r.erreur.c_str());
    }
    state.counters["picMio"] = pic;
    state.counters["picImages"] = r.picImagesEnMemoire;
}
BENCHMARK(BM_empilerFichiers_5x24MP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();


// align_image_stack -m -a, then enfuse on contrast with hard masks.
void BM_pair_align_enfuse_5x24MP(benchmark::State& state) {
    Serie& s = serie();
    const std::string prefixe = (s.dossier / "aligne_").string();
    for (auto _ : state) {
        // The frames follow the prefix in the order they were made, and the numbered outputs read
        // below rely on it. The time covers both programs whole, with their start and their file
        // reads and writes.
        std::vector<std::string> a{"align_image_stack", "-m", "-a", prefixe};
        a.insert(a.end(), s.tiffs.begin(), s.tiffs.end());
        if (!arlbench::lancerSilencieux(a)) {
            state.SkipWithError("align_image_stack absent or failed (apt-get install hugin-tools)");
            break;
        }
        std::vector<std::string> f{"enfuse", "--exposure-weight=0", "--saturation-weight=0", "--contrast-weight=1",
                                   "--hard-mask", "-o", (s.dossier / "enfuse.tif").string()};
        // Rebuilds the names of the aligned files, with a four-digit index: k = 3 gives
        // aligne_0003.tif. The count of 5 must match the frames made by Serie.
        for (int k = 0; k < 5; ++k) f.push_back(prefixe + (k < 10 ? "000" : "00") + std::to_string(k) + ".tif");
        if (!arlbench::lancerSilencieux(f)) {
            state.SkipWithError("enfuse absent or failed (apt-get install enfuse)");
            break;
        }
    }
}
BENCHMARK(BM_pair_align_enfuse_5x24MP)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_detecterSeriesHdr_10000(benchmark::State& state) {
    std::vector<vantorel::merge::CandidatSerie> c(10000);
    // Exposure times two stops apart. They repeat every three shots while aperture and ISO stay
    // fixed, so the speed alone changes the exposure.
    const float vitesses[3] = {0.25f, 1.0f, 4.0f};
    for (int i = 0; i < 10000; ++i) {
        char date[32];
        // One shot per second: i = 3661 gives 01:01:01. The last, i = 9999, falls at 02:46:39, so
        // all the dates stay within one day and rise with i.
        std::snprintf(date, sizeof date, "2024-05-01T%02d:%02d:%02d", (i / 3600) % 24, (i / 60) % 60, i % 60);
        c[std::size_t(i)].chemin = "/photos/IMG_" + std::to_string(i) + ".CR3";
        c[std::size_t(i)].dateCapture = date;
        // Every 97th shot, from i = 0, comes from another camera: 104 of the 10,000, which puts
        // changes of body among otherwise regular brackets.
        c[std::size_t(i)].boitier = i % 97 == 0 ? "Nikon Z8" : "Canon R5";
        c[std::size_t(i)].vitesse = vitesses[i % 3];
        c[std::size_t(i)].ouverture = 8;
        c[std::size_t(i)].iso = 100;
    }
    std::size_t n = 0;
    for (auto _ : state) n = vantorel::merge::detecterSeriesHdr(c, 2.0).size();
    state.counters["series"] = double(n);
}
BENCHMARK(BM_detecterSeriesHdr_10000)->Unit(benchmark::kMillisecond);

}  // namespace

// The version of suite_bench.h, which makes a static function of main; that is why it can stand
// inside the namespace.
BENCHMARK_MAIN();

}  // namespace banc_stacking
