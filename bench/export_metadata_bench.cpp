// What an export adds to a written file, side by side with the peers in the
// same run, on 24 MP files made from a real photo:
//   metadata (1) embedded into a 24 MP JPEG whose original carries EXIF and
//     XMP, and into a 6 MP JPEG of the same byte size, against
//     `exiv2 -M"set Xmp.dc.title T" mo` on a copy of the 24 MP file;
//   the gain map of a 6000 x 4000 export (a 1500 x 1000 map) against
//     `cjpeg -quality 85 -grayscale` on the same map plus one copy of the primary;
//   a 24 MP 16-bit linear DNG against `tiffcp -c none` of a 16-bit RGB TIFF of that size;
//   the sensor data of the 24 MP DNG read and written as a mosaic DNG against
//     `unprocessed_raw -T` on it.
// The DNG is ARL_BENCH_DNG and the JPEG ARL_BENCH_JPEG, both from
// ../shared/tools/make-dng (--jpeg-out); without them the benchmarks that
// need them stop with a message. Peers come from Debian for timing only
// (exiv2, libjpeg-turbo-progs, libtiff-tools, libraw-bin). Run pinned:
//   taskset -c 0,1 build/bench/arl_bench_export export_metadata
// Everything is written under the system temporary folder.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/decode/raw/camera_data.h"
#include "export/gain_map.h"
#include "export/metadata_embedding.h"
#include "merge/dng_ecriture.h"

extern char** environ;

namespace banc_export_metadata {

namespace {

namespace fs = std::filesystem;

std::string lire(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void ecrire(const std::string& chemin, const std::string& octets) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(octets.data(), std::streamsize(octets.size()));
}

// Runs a program to its end; its exit code, -1 when it could not start.
int lancer(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int etat = 0;
    ::waitpid(pid, &etat, 0);
    return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
}

bool outilPresent(const char* nom) { return std::system((std::string("command -v ") + nom + " >/dev/null 2>&1").c_str()) == 0; }

std::string encoder(const QImage& image, int qualite) {
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter w(&tampon, "jpeg");
    w.setQuality(qualite);
    w.write(image);
    return octets.toStdString();
}

struct Materiel {
    fs::path dossier;
    std::string dng;        // make-dng's 24 MP DNG, empty when absent
    std::string jpeg24;     // 6000 x 4000 export
    std::string jpeg6;      // 3000 x 2000 of the same byte size
    std::string original;   // a camera JPEG with EXIF, IPTC and XMP
    QImage carte;           // 1500 x 1000 gain map
    std::string cartePgm;   // the same for cjpeg
    std::vector<uint16_t> rgb16;  // 6000 x 4000 x 3
    std::string tiff16;     // the same as a TIFF for tiffcp
    std::string erreur;
};

const Materiel& materiel() {
    static const Materiel m = [] {
        Materiel m;
        m.dossier = fs::temp_directory_path() / ("arl-bench-meta-" + std::to_string(::getpid()));
        fs::create_directories(m.dossier);
        std::atexit([] { std::error_code ec; fs::remove_all(materiel().dossier, ec); });
        if (const char* e = std::getenv("ARL_BENCH_DNG"); e != nullptr && *e != 0) m.dng = e;
        const char* j = std::getenv("ARL_BENCH_JPEG");
        QImage photo;
        if (j != nullptr && *j != 0) photo = QImage(QString::fromUtf8(j));
        if (photo.isNull()) {
            m.erreur = "ARL_BENCH_JPEG absent (../shared/tools/make-dng --jpeg-out)";
            return m;
        }
        photo = photo.convertToFormat(QImage::Format_RGB888);
        if (photo.size() != QSize(6000, 4000)) photo = photo.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        photo.setColorSpace(QColorSpace::SRgb);
        m.jpeg24 = lire(j);
        // 6 MP with grain, at the quality that gives the same byte size.
        QImage petite = photo.scaled(3000, 2000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        uint32_t etat = 1;
        for (int y = 0; y < petite.height(); ++y) {
            uchar* l = petite.scanLine(y);
            for (int x = 0; x < petite.width() * 3; ++x) {
                etat = etat * 1664525u + 1013904223u;
                l[x] = uchar(std::clamp(int(l[x]) + int(etat >> 28) - 8, 0, 255));
            }
        }
        int bas = 1, haut = 100;
        while (bas < haut) {
            const int q = (bas + haut + 1) / 2;
            if (encoder(petite, q).size() <= m.jpeg24.size()) bas = q; else haut = q - 1;
        }
        m.jpeg6 = encoder(petite, bas);
        m.original = lire(ARL_BENCH_TESTDATA "/jpeg/Canon_EOS_RP__MG_0633.JPG");
        ecrire((m.dossier / "original.jpg").string(), m.original);
        m.carte = photo.scaled(1500, 1000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
        m.cartePgm = (m.dossier / "carte.pgm").string();
        m.carte.save(QString::fromStdString(m.cartePgm), "pgm");
        m.rgb16.resize(std::size_t(6000) * 4000 * 3);
        for (int y = 0; y < 4000; ++y) {
            const uchar* l = photo.constScanLine(y);
            uint16_t* o = m.rgb16.data() + std::size_t(y) * 18000;
            for (int x = 0; x < 18000; ++x) o[x] = uint16_t(l[x] * 257);
        }
        m.tiff16 = (m.dossier / "rgb16.tif").string();
        if (TIFF* t = TIFFOpen(m.tiff16.c_str(), "w")) {
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 6000);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4000);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 7);
            for (uint32_t y = 0; y < 4000; ++y) TIFFWriteScanline(t, m.rgb16.data() + std::size_t(y) * 18000, y, 0);
            TIFFClose(t);
        }
        return m;
    }();
    return m;
}

bool pret(benchmark::State& state, bool avecDng = false) {
    const Materiel& m = materiel();
    if (!m.erreur.empty()) {
        state.SkipWithError(m.erreur.c_str());
        return false;
    }
    if (avecDng && m.dng.empty()) {
        state.SkipWithError("ARL_BENCH_DNG absent (../shared/tools/make-dng)");
        return false;
    }
    return true;
}

void incruster(benchmark::State& state, const std::string& jpeg, int w, int h) {
    const Materiel& m = materiel();
    vantorel::PhotoRecord photo;
    photo.file_path = (m.dossier / "original.jpg").string();
    photo.file_name = "original.jpg";
    photo.title = "Titre";
    photo.caption = "Légende";
    photo.creator = "Ana";
    photo.copyright = "© Ana";
    vantorel::exporter::ExportSettings reglages;
    const std::string sortie = (m.dossier / "sortie.jpg").string();
    for (auto _ : state) {
        state.PauseTiming();
        ecrire(sortie, jpeg);
        state.ResumeTiming();
        const QString avertissement = vantorel::exporter::detail::incrusterMetadonneesDansFichier(
            photo, reglages, QString::fromStdString(sortie), w, h, false);
        if (!avertissement.isEmpty()) state.SkipWithError(avertissement.toStdString().c_str());
    }
    state.counters["Mo"] = double(jpeg.size()) / 1e6;
}

void BM_Metadonnees24MP(benchmark::State& state) {
    if (pret(state)) incruster(state, materiel().jpeg24, 6000, 4000);
}
void BM_Metadonnees6MPMemeTaille(benchmark::State& state) {
    if (pret(state)) incruster(state, materiel().jpeg6, 3000, 2000);
}

void BM_Exiv2TitreSur24MP(benchmark::State& state) {
    if (!pret(state)) return;
    if (!outilPresent("exiv2")) return state.SkipWithError("exiv2 absent");
    const std::string copie = (materiel().dossier / "copie.jpg").string();
    for (auto _ : state) {
        state.PauseTiming();
        ecrire(copie, materiel().jpeg24);
        state.ResumeTiming();
        if (lancer({"exiv2", "-M", "set Xmp.dc.title T", "mo", copie}) != 0) state.SkipWithError("exiv2 a échoué");
    }
}

void BM_GainMap6000x4000(benchmark::State& state) {
    if (!pret(state)) return;
    const Materiel& m = materiel();
    const std::string sortie = (m.dossier / "hdr.jpg").string();
    const vantorel::exporter::gainmap::Metadonnees md{0, 2.5f, 1, 0, 0, 0, 2.5f, false};
    for (auto _ : state) {
        state.PauseTiming();
        ecrire(sortie, m.jpeg24);
        state.ResumeTiming();
        QString erreur;
        if (!vantorel::exporter::gainmap::ecrireGainMapDansJpeg(QString::fromStdString(sortie), m.carte, md, 85, &erreur))
            state.SkipWithError(erreur.toStdString().c_str());
    }
}

void BM_CjpegCartePlusCopie(benchmark::State& state) {
    if (!pret(state)) return;
    if (!outilPresent("cjpeg")) return state.SkipWithError("cjpeg absent");
    const Materiel& m = materiel();
    const std::string primaire = (m.dossier / "primaire.jpg").string(), copie = (m.dossier / "primaire-copie.jpg").string();
    const std::string carte = (m.dossier / "carte.jpg").string();
    ecrire(primaire, m.jpeg24);
    for (auto _ : state) {
        if (lancer({"cjpeg", "-quality", "85", "-grayscale", "-outfile", carte, m.cartePgm}) != 0)
            state.SkipWithError("cjpeg a échoué");
        fs::copy_file(primaire, copie, fs::copy_options::overwrite_existing);
    }
}

void BM_DngLineaire24MP16Bits(benchmark::State& state) {
    if (!pret(state)) return;
    const Materiel& m = materiel();
    vantorel::merge::DngLineaire im;
    im.largeur = 6000;
    im.hauteur = 4000;
    im.pixels16 = m.rgb16.data();
    const double r[2] = {0.64, 0.33}, g[2] = {0.30, 0.60}, b[2] = {0.15, 0.06}, w[2] = {0.3127, 0.329};
    vantorel::merge::matriceXyzD65VersRgb(r, g, b, w, im.matrice, nullptr);
    im.modeleUnique = "Ardelune Export";
    im.logiciel = "Ardelune Studio";
    const std::string sortie = (m.dossier / "lineaire.dng").string();
    for (auto _ : state) {
        std::string erreur;
        if (!vantorel::merge::ecrireDngLineaire(sortie, im, vantorel::merge::DngExif{}, &erreur))
            state.SkipWithError(erreur.c_str());
    }
}

void BM_TiffcpSansCompression24MP(benchmark::State& state) {
    if (!pret(state)) return;
    if (!outilPresent("tiffcp")) return state.SkipWithError("tiffcp absent");
    const std::string sortie = (materiel().dossier / "copie.tif").string();
    for (auto _ : state)
        if (lancer({"tiffcp", "-c", "none", materiel().tiff16, sortie}) != 0) state.SkipWithError("tiffcp a échoué");
}

// LibRaw keeps a DNG's own colour matrix apart from its camera table, and
// the sensor reader takes only the latter: the DNG's ColorMatrix1 stands in
// (read with libtiff, inside the timing).
void matriceDuDng(const std::string& chemin, vantorel::DonneesCapteur& c) {
    double somme = 0;
    for (const auto& l : c.camXyz)
        for (float v : l) somme += std::fabs(v);
    if (somme > 0) return;
    TIFF* t = TIFFOpen(chemin.c_str(), "r");
    if (t == nullptr) return;
    uint16_t n = 0;
    float* m = nullptr;
    if (TIFFGetField(t, 50721, &n, &m) == 1 && n == 9)
        for (int i = 0; i < 9; ++i) c.camXyz[i / 3][i % 3] = m[i];
    TIFFClose(t);
}

void BM_CapteurEtDngMosaique24MP(benchmark::State& state) {
    if (!pret(state, true)) return;
    const std::string sortie = (materiel().dossier / "mosaique.dng").string();
    for (auto _ : state) {
        std::string erreur;
        auto capteur = vantorel::lireDonneesCapteur(materiel().dng, &erreur);
        if (capteur) matriceDuDng(materiel().dng, *capteur);
        if (!capteur || !vantorel::merge::ecrireDngMosaique(sortie, *capteur, vantorel::merge::DngExif{}, &erreur))
            state.SkipWithError(erreur.c_str());
    }
}

void BM_UnprocessedRaw24MP(benchmark::State& state) {
    if (!pret(state, true)) return;
    if (!outilPresent("unprocessed_raw")) return state.SkipWithError("unprocessed_raw absent (libraw-bin)");
    // A copy in the work folder: unprocessed_raw writes beside its input.
    const std::string copie = (materiel().dossier / "capteur.dng").string();
    if (!fs::exists(copie)) fs::copy_file(materiel().dng, copie);
    for (auto _ : state)
        if (lancer({"unprocessed_raw", "-T", copie}) != 0) state.SkipWithError("unprocessed_raw a échoué");
}

}  // namespace

BENCHMARK(BM_Metadonnees24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Metadonnees6MPMemeTaille)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Exiv2TitreSur24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_GainMap6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CjpegCartePlusCopie)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DngLineaire24MP16Bits)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_TiffcpSansCompression24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CapteurEtDngMosaique24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_UnprocessedRaw24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK_MAIN();

}  // namespace banc_export_metadata
