/*
 * Picks a RAW file and a render version, then runs one long sequence of measures in which later
 * steps reuse what earlier ones decoded. The half-size image is required: the gesture base and the
 * repeated renders come from it. The full-size image is optional, and the measures that need its
 * pixels drop out without it. Timings go to one stream and failure messages to the other. The
 * decoder and the exporter can be replaced through the services argument, while renders and
 * previews go straight to the engine and the pyramid.
 */
#include "app/bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "app/format_c.h"
#include "app/options_programme.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "engine/render/zoom_tiles.h"
#include "export/export_photo.h"
#include "export/export_settings.h"
#include "ui/tasks/fil_nomme.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel::demarrage {

namespace {

using engine::DevelopParams;

constexpr int kBenchVersionParDefaut = 6;
constexpr int kBenchTuileLargeur = 1392;
constexpr int kBenchTuileHauteur = 960;
constexpr long long kBenchPasEvenementNs = 8'000'000;  // one input event every 8 ms
// The develop view's delays after a gesture ends: the render delay, and the
// wait before the full-resolution refinement when zoomed in.
constexpr double kBenchDelaiAffinageMs = 80;
constexpr double kBenchDelaiAffinageZoomMs = 280;

// The steady clock never runs backwards, so a difference of two readings stays valid if the system
// time is changed during a run.
long long benchTic() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double benchMs(long long debut, long long fin) { return double(fin - debut) / 1e6; }

// Milliseconds `f` takes; whatever it returns is released after the clock stops.
template <typename F>
double benchChrono(F&& f) {
    // `f` must return a value, because a void result cannot be stored in `resultat`; that is why
    // lambdas that only assign something end with `return 0`.
    const long long debut = benchTic();
    auto resultat = f();
    const long long fin = benchTic();
    (void)resultat;
    return benchMs(debut, fin);
}

// Element count / 2 of the sorted series (not empty).
double benchMediane(std::vector<double> serie) {
    // The series is taken by value, so sorting leaves the caller's order alone. Five values give
    // index 2, the true middle; an even count would give the upper of the two middle values.
    std::sort(serie.begin(), serie.end());
    return serie[serie.size() / 2];
}

// A duration of 0 gives 0 instead of a division by zero; 12.5 ms gives 80 images per second.
double benchFps(double ms) { return ms > 0 ? 1000.0 / ms : 0.0; }

// The uncached render. The fixed arguments are shared by the measures that call it, so their
// timings differ only by image and settings.
engine::RenderOutput benchRendu(const ImageBuffer& image, const DevelopParams& reglages) {
    return engine::render(image, reglages, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
}

// The source key is the constant 1, so it cannot tell two images apart: a given cache must be used
// with one image only. The blocks below each create their own cache and pass only the gesture base
// to it.
engine::RenderOutput benchRenduCache(const ImageBuffer& image, const DevelopParams& reglages,
                                     engine::RenderCache& cache) {
    return engine::renderCached(image, reglages, cache, 1, nullptr, 0.0f, nullptr, nullptr);
}

// 40 renders, each after one step of the highlights, timed from before the
// step to after the render.
template <typename Rendre>
double benchLatence(DevelopParams& reglages, Rendre&& rendre) {
    // The size matches the array references of p95Retour, which accept exactly 40 entries;
    // changing the count means changing both signatures and the loop.
    long long debuts[40];
    long long fins[40];
    for (int i = 0; i < 40; ++i) {
        debuts[i] = benchTic();
        avancerHautesLumieres(reglages);
        // A render lambda that discards its output releases it here, inside the timed span, unlike
        // benchChrono, which releases it after the clock has stopped.
        rendre(reglages);
        fins[i] = benchTic();
    }
    return p95Retour(debuts, fins);
}

// A thread repeating one render until stopped; stopped and joined on every
// path out of the scope that owns it.
class BenchFilConcurrent {
public:
    BenchFilConcurrent() = default;
    // The running thread holds `this` to read the stop flag, so the object must stay at one
    // address while the thread lives.
    BenchFilConcurrent(const BenchFilConcurrent&) = delete;
    BenchFilConcurrent& operator=(const BenchFilConcurrent&) = delete;
    ~BenchFilConcurrent() { arreter(); }

    // False when the thread did not start (or its render failed at once).
    template <typename Rendre>
    bool demarrer(Rendre rendre) {
        // Cleared before the thread is created; left set by an earlier arreter(), it would end the
        // new loop before its first render.
        arret_.store(false, std::memory_order_relaxed);
        // `rendre` is copied into the thread, but what it captured by reference is not: those
        // objects must outlive this one, or at least the call to arreter().
        fil_ = std::make_unique<taches::FilNomme>(QStringLiteral("banc-concurrent"), [this, rendre] {
            try {
                while (!arret_.load(std::memory_order_acquire)) rendre();
            } catch (const std::exception&) {
                // The measure goes on without the competition.
            }
        });
        // A thread that is not running is dropped at once, so a null `fil_` is the single sign of
        // "no competition" that actif() reports.
        if (!fil_->enCours()) fil_.reset();
        return fil_ != nullptr;
    }
    bool actif() const { return fil_ != nullptr; }
    void arreter() {
        // The flag is read between two renders, so the wait below can last as long as the render
        // in progress. A second call finds `fil_` null and does nothing more, which lets the
        // destructor follow an explicit stop.
        arret_.store(true, std::memory_order_release);
        if (fil_) fil_->attendre();
        fil_.reset();
    }

private:
    std::atomic<bool> arret_{false};
    std::unique_ptr<taches::FilNomme> fil_;
};

// The file named, else the first "*.arw"/"*.ARW" of test-assets/local by
// name; empty when there is none.
QString benchChoisirFichier(const QString& chemin) {
    // A given path is returned unchecked; runBench tests that the file exists.
    if (!chemin.isEmpty()) return chemin;
    const QDir dossier(QStringLiteral("test-assets/local"));
    // Matching is case-sensitive, hence the two patterns; a name ending in ".Arw" is not picked
    // up.
    const QStringList noms = dossier.entryList({QStringLiteral("*.arw"), QStringLiteral("*.ARW")},
                                               QDir::Files | QDir::CaseSensitive, QDir::Name);
    return noms.isEmpty() ? QString() : dossier.absoluteFilePath(noms.first());
}

// ARL_BENCH_VERSION: 6 when unset or empty; 0 with the message when invalid.
int benchVersion(std::ostream& err) {
    const QByteArray brut = versionBanc();
    if (brut.isEmpty()) return kBenchVersionParDefaut;
    bool ok = false;
    const int version = brut.toInt(&ok, 10);
    // Accepted versions start at 1, which leaves 0 free as the failure value. "7" passes, while
    // "8" and "abc" are refused.
    if (ok && version >= 1 && version <= 7) return version;
    ecrireC(err, "--bench : ARL_BENCH_VERSION doit valoir 1 a 7 (lu « %s »)\n", brut.constData());
    return 0;
}

// A fresh temporary folder; an invalid one is reported and its measures left out.
bool benchDossierTemporaire(const QTemporaryDir& dossier, const char* mesure, std::ostream& err) {
    if (dossier.isValid()) return true;
    // Only the measures that need the folder are lost; the run goes on and its exit code is
    // unaffected.
    ecrireC(err, "--bench : dossier temporaire indisponible, %s omis\n", mesure);
    return false;
}

// One export timed; a failed export gives its message on standard error and no line.
void benchExport(const ExportateurBanc& exporter, const PhotoRecord& photo, const exporter::ExportSettings& reglages,
                 const char* nom, std::ostream& out, std::ostream& err) {
    // Filled from inside the timed lambda, since benchChrono returns the duration and not the
    // export's result. A failed export is not fatal to the run.
    ResultatExportBanc resultat;
    const double ms = benchChrono([&] {
        resultat = exporter(photo, reglages);
        return 0;
    });
    if (resultat.ok)
        ecrireC(out, "%s: %.1f\n", nom, ms);
    else
        ecrireC(err, "--bench : %s omis, export en echec : %s\n", nom, resultat.erreur.c_str());
}

// Runs the measures in order. It returns 1 only when the half-size decode yields nothing;
// exceptions pass through to runBench, while local objects remove the temporary folders and stop
// the competing thread on the way out.
int benchDeroulement(const QString& fichier, int version, const ServicesBanc& services, std::ostream& out,
                     std::ostream& err) {
    const DecodeurBanc decoder = services.decoder ? services.decoder
                                                  : DecodeurBanc([](const std::string& c, const DecodeOptions& o,
                                                                    std::string* e) { return RawDecoder::decode(c, o, e); });
    const ExportateurBanc exporter = services.exporter ? services.exporter : exportateurDuProgramme();
    // The path in the file system's own byte encoding, for the decoder and the photo record; the
    // preview pyramid takes the QString instead.
    const std::string chemin = QFile::encodeName(fichier).toStdString();

    ecrireC(out, "# Ardelune --bench : %s\n", QFileInfo(fichier).fileName().toLocal8Bit().constData());
    ecrireC(out, "# valeurs en millisecondes, une mesure par ligne\n");
    ecrireC(out, "version_rendu: %d\n", version);

    // Decodes as a develop of the benchmark's settings does: their demosaic
    // (at full size "menon" is the program's own Bayer road), the camera's
    // white balance, sRGB primaries.
    const DevelopParams base = reglagesBase(version);
    DecodeOptions options;
    options.useCameraWb = true;
    options.demosaic = engine::demosaicFromString(base.demosaic);
    options.primaries = DecodeOptions::SRGB;
    options.highlightRecovery = true;
    options.lateralCa = engine::demosaicLateralCa(base.demosaic);
    std::optional<ImageBuffer> demi;
    options.halfSize = true;
    // The lambda runs while the arguments are evaluated, so `demi` is filled before the line is
    // written and before the test below.
    ecrireC(out, "decodage_demi_taille: %.1f\n", benchChrono([&] {
                demi = decoder(chemin, options, nullptr);
                return 0;
            }));
    // Nothing further can run without this image, so its absence ends the benchmark, whereas a
    // missing full-size image only skips some measures.
    if (!demi) {
        ecrireC(err, "decodage demi-taille echoue\n");
        return 1;
    }
    std::optional<ImageBuffer> pleine;
    options.halfSize = false;
    ecrireC(out, "decodage_pleine_taille: %.1f\n", benchChrono([&] {
                pleine = decoder(chemin, options, nullptr);
                return 0;
            }));
    // The width is converted to double first, so the product cannot overflow an int: 9504 x 6336
    // gives 60.22.
    if (pleine) ecrireC(out, "megapixels_pleine: %.2f\n", double(pleine->width) * pleine->height / 1e6);

    // Half, quarter and gesture renders.
    ecrireC(out, "rendu_pipeline_demi: %.1f\n", benchChrono([&] { return benchRendu(*demi, base); }));
    std::vector<double> serie;
    // The render timed just above was the first one; these five repeat it on the same image, and
    // their median damps a single slow pass.
    for (int i = 0; i < 5; ++i) serie.push_back(benchChrono([&] { return benchRendu(*demi, base); }));
    ecrireC(out, "rendu_pipeline_demi_chaud: %.1f\n", benchMediane(serie));
    {
        // The reduction is done outside the timed call, and the block frees the quarter image
        // before the next measures.
        const ImageBuffer quart = engine::downscaleHalf(*demi);
        ecrireC(out, "rendu_pipeline_quart: %.1f\n", benchChrono([&] { return benchRendu(quart, base); }));
    }

    // Built once and untimed, then shared by the gesture and feedback measures, so their figures
    // relate to the same pixels.
    const ImageBuffer baseGeste = engine::makeDragPreviewBase(*demi, 1440);
    const DevelopParams geste = engine::dragPreviewParams(base);
    double ms = benchChrono([&] { return benchRendu(baseGeste, geste); });
    ecrireC(out, "rendu_apercu_drag: %.1f  (base %dx%d)\n", ms, baseGeste.width, baseGeste.height);
    ecrireC(out, "fps_drag_estime: %.0f\n", benchFps(ms));

    const DevelopParams charges = reglagesCharges(version);
    // The same gesture transformation applied to the heavier settings, to compare with the light
    // gesture above at equal image size.
    const DevelopParams gesteCharge = engine::dragPreviewParams(charges);
    ms = benchChrono([&] { return benchRendu(baseGeste, gesteCharge); });
    ecrireC(out, "rendu_apercu_drag_charge: %.1f\n", ms);
    ecrireC(out, "fps_drag_charge_estime: %.0f\n", benchFps(ms));

    {
        engine::RenderCache cache;
        DevelopParams reglages = gesteCharge;
        // Two untimed renders fill the cache, each followed by a contrast step. The timed render
        // therefore meets a used cache and a contrast value it has not yet seen.
        for (int i = 0; i < 2; ++i) {
            benchRenduCache(baseGeste, reglages, cache);
            reglages.contrast += 1;
        }
        ms = benchChrono([&] { return benchRenduCache(baseGeste, reglages, cache); });
        ecrireC(out, "rendu_apercu_drag_cache: %.1f\n", ms);
        ecrireC(out, "fps_drag_cache_estime: %.0f\n", benchFps(ms));
    }
    {
        engine::RenderCache cache;
        DevelopParams reglages = geste;
        // The first render and the first highlights step stay untimed, so the five timed steps
        // start from a cache that has already been through one such change.
        benchRenduCache(baseGeste, reglages, cache);
        reglages.highlights += 1;
        benchRenduCache(baseGeste, reglages, cache);
        serie.clear();
        for (int i = 0; i < 5; ++i) {
            // The step comes before the clock starts; only the render is counted, unlike in
            // benchLatence, where the step is included.
            reglages.highlights += 1;
            serie.push_back(benchChrono([&] { return benchRenduCache(baseGeste, reglages, cache); }));
        }
        ecrireC(out, "rendu_apercu_drag_cache_hautes: %.1f\n", benchMediane(serie));
    }

    // The centred 100 % tile, clamped at the top-left corner.
    const auto tuile = [&] {
        // Dereferences `pleine`, so it may be called only where the full-size image is known to
        // exist. For 6000 x 4000 the corner is (3000 - 696, 2000 - 480) = (2304, 1520); an image
        // narrower than the tile starts at column 0.
        return engine::cropBuffer(*pleine, std::max(0, pleine->width / 2 - kBenchTuileLargeur / 2),
                                  std::max(0, pleine->height / 2 - kBenchTuileHauteur / 2), kBenchTuileLargeur,
                                  kBenchTuileHauteur);
    };
    if (pleine) {
        const ImageBuffer zone = tuile();
        const DevelopParams reglages = engine::zoomTilePreviewParams(charges);
        ms = benchChrono([&] { return benchRendu(zone, reglages); });
        ecrireC(out, "rendu_tuile_zoom_charge: %.1f  (tuile %dx%d)\n", ms, zone.width, zone.height);
        ecrireC(out, "fps_tuile_zoom_estime: %.0f\n", benchFps(ms));
    }

    // Preview pyramid.
    {
        // Declared before the pyramid, so it is destroyed after it: the cache folder outlives the
        // object that uses it.
        QTemporaryDir dossier;
        if (benchDossierTemporaire(dossier, "pyramide", err)) {
            PreviewPyramid::Config config;
            config.cacheDir = dossier.path();
            PreviewPyramid pyramide(config);
            // Must come first: the two reads below measure access to levels that this call has
            // generated.
            ecrireC(out, "generation_pyramide: %.1f\n", benchChrono([&] {
                        pyramide.generateAll(fichier);
                        return 0;
                    }));
            ecrireC(out, "lecture_niveau_cache: %.1f\n",
                    benchChrono([&] { return pyramide.level(fichier, PreviewPyramid::Quarter); }));
            ecrireC(out, "ouverture_loupe_depuis_cache: %.1f\n",
                    benchChrono([&] { return pyramide.cachedLevel(fichier, 1600); }));
        }
    }

    // Full-resolution exports and the representative render.
    const DevelopParams representatifs = reglagesRepresentatifs(version);
    {
        QTemporaryDir destination;
        // Kept as a flag rather than enclosing the block, because the representative render
        // between the two exports needs no folder and still runs without one.
        const bool dossierExport = benchDossierTemporaire(destination, "exports", err);
        exporter::ExportSettings reglagesExport;
        reglagesExport.metadata = 0;
        reglagesExport.destinationDir = destination.path();
        // A record built by hand, with no catalogue behind it; the develop settings travel as JSON
        // in `develop_params`.
        PhotoRecord photo;
        photo.id = -1;
        photo.file_path = chemin;
        photo.file_name = QFile::encodeName(QFileInfo(fichier).fileName()).toStdString();
        photo.develop_params = engine::toJson(base);
        if (dossierExport) benchExport(exporter, photo, reglagesExport, "export_jpeg_pleine_resolution", out, err);
        if (pleine)
            ecrireC(out, "rendu_pipeline_pleine_representatif: %.1f\n",
                    benchChrono([&] { return benchRendu(*pleine, representatifs); }));
        // Same photo and same destination, with only the develop settings replaced, so the two
        // export timings can be compared.
        PhotoRecord copie = photo;
        copie.develop_params = engine::toJson(representatifs);
        if (dossierExport) benchExport(exporter, copie, reglagesExport, "export_jpeg_representatif", out, err);
    }

    {
        // A new folder and a new pyramid, so the thumbnail cannot be served from the levels cached
        // by the earlier pyramid measure.
        QTemporaryDir dossier;
        if (benchDossierTemporaire(dossier, "vignette", err)) {
            PreviewPyramid::Config config;
            config.cacheDir = dossier.path();
            PreviewPyramid pyramide(config);
            ecrireC(out, "generation_vignette: %.1f\n", benchChrono([&] { return pyramide.thumbnail(fichier, 640); }));
        }
    }

    // Feedback latency, alone then beside a competing render thread.
    {
        engine::RenderCache cache;
        DevelopParams reglages = geste;
        // An untimed render first, so that the 40 measured ones do not start on an empty cache.
        benchRenduCache(baseGeste, reglages, cache);
        ecrireC(out, "latence_retour_drag_p95: %.1f\n", latenceRetourP95(reglages, baseGeste, cache));
        // Declared after `demi` and `base`, which its render reads by reference, so it is joined
        // before they are destroyed.
        BenchFilConcurrent concurrent;
        if (!concurrent.demarrer([&] { benchRendu(*demi, base); }))
            ecrireC(err, "--bench : fil concurrent impossible, latence_retour_drag_p95_sous_charge omis\n");
        if (concurrent.actif()) {
            // Uses the same cache and continues from the highlights value the first series ended
            // on. The thread is stopped before the result is printed, so it no longer competes
            // with the measures that follow.
            const double p95 = latenceRetourP95(reglages, baseGeste, cache);
            concurrent.arreter();
            ecrireC(out, "latence_retour_drag_p95_sous_charge: %.1f\n", p95);
        }
    }

    serie.clear();
    for (int i = 0; i < 5; ++i) serie.push_back(benchChrono([&] { return benchRendu(*demi, base); }));
    // The delay is added, not waited for: a median of 120 ms is reported as 200.
    ecrireC(out, "latence_affinage_relache: %.1f\n", benchMediane(serie) + kBenchDelaiAffinageMs);

    if (pleine) {
        const ImageBuffer zone = tuile();
        // Not const, because benchLatence advances the highlights in place at each of its 40
        // passes.
        DevelopParams reglages = engine::zoomTilePreviewParams(base);
        ecrireC(out, "latence_retour_zoom100_p95: %.1f\n",
                benchLatence(reglages, [&](const DevelopParams& p) { benchRendu(zone, p); }));
        serie.clear();
        // Three passes instead of five on the full-size image; the median is then index 1. It
        // serves both lines below, the second with the 280 ms delay added.
        for (int i = 0; i < 3; ++i) serie.push_back(benchChrono([&] { return benchRendu(*pleine, base); }));
        const double mediane = benchMediane(serie);
        ecrireC(out, "rendu_pipeline_pleine_chaud: %.1f\n", mediane);
        ecrireC(out, "latence_affinage_zoom100_relache: %.1f\n", mediane + kBenchDelaiAffinageZoomMs);
    }
    out.flush();
    return 0;
}

}  // namespace

ExportateurBanc exportateurDuProgramme() {
    return [](const PhotoRecord& photo, const exporter::ExportSettings& reglages) {
        const exporter::ExportResult r = exporter::exportPhoto(photo, reglages, nullptr, nullptr);
        ResultatExportBanc resultat;
        resultat.ok = r.ok;
        // The path is returned in file system encoding, the error text in UTF-8.
        resultat.cheminSortie = QFile::encodeName(r.outputPath).toStdString();
        resultat.erreur = r.error.toStdString();
        return resultat;
    };
}

// Fields not set here keep the defaults of DevelopParams, including the demosaic name that the
// decode options are derived from.
DevelopParams reglagesBase(int version) {
    DevelopParams p;
    p.renderVersion = version;
    p.exposure = 0.3;
    p.contrast = 15;
    p.highlights = -20;
    p.shadows = 25;
    p.clarity = 10;
    p.vibrance = 15;
    return p;
}

DevelopParams reglagesCharges(int version) {
    // Starts from the base, so a change there carries over: exposure stays at 0.3, while clarity
    // goes from 10 to 50.
    DevelopParams p = reglagesBase(version);
    p.texture = 50;
    p.clarity = 50;
    p.dehaze = 30;
    p.detail.sharpenAmount = 40;
    p.detail.luminanceNoise = 25;
    return p;
}

DevelopParams reglagesRepresentatifs(int version) {
    // Starts from the defaults and not from reglagesBase, so changes to the base settings do not
    // reach this record.
    DevelopParams p;
    p.renderVersion = version;
    p.exposure = 0.35;
    p.contrast = 18;
    p.highlights = -25;
    p.shadows = 30;
    p.whites = 10;
    p.blacks = -8;
    p.texture = 20;
    p.clarity = 15;
    p.vibrance = 18;
    p.saturation = 6;
    p.detail.sharpenAmount = 55;
    p.detail.sharpenRadius = 1.2;
    p.detail.sharpenDetail = 30;
    p.detail.luminanceNoise = 30;
    p.detail.colorNoise = 20;
    // An S-shaped curve with fixed ends: 64 is lowered to 52, 192 is raised to 206 and 128 stays
    // in place.
    p.master = {{0, 0}, {64, 52}, {128, 128}, {192, 206}, {255, 255}};
    p.hsl[0] = {5, 12, -4};   // red
    p.hsl[1] = {-6, 10, 4};   // orange
    p.hsl[3] = {-4, -8, 6};   // green
    p.hsl[5] = {8, 18, -10};  // blue
    return p;
}

void avancerHautesLumieres(DevelopParams& reglages) {
    // The wrap keeps long series within -100 to 100: 99 becomes 100, and the next step gives -100.
    reglages.highlights += 1;
    if (reglages.highlights > 100) reglages.highlights = -100;
}

double p95Retour(const long long (&debuts)[40], const long long (&fins)[40]) {
    std::vector<double> latences;
    // With renders of 20 ms back to back, the event at 8 ms waits for the render that starts at 20
    // and ends at 40, a latency of 32 ms. Since `t` stays below debuts[39], the inner loop always
    // finds a render.
    for (long long t = debuts[0]; t < debuts[39]; t += kBenchPasEvenementNs) {
        for (int i = 0; i < 40; ++i)
            if (debuts[i] >= t) {
                latences.push_back(benchMs(t, fins[i]));
                break;
            }
    }
    // Also protects the rank below, where a count of 0 would make the unsigned subtraction wrap
    // around.
    if (latences.empty()) return 0;
    std::sort(latences.begin(), latences.end());
    const size_t n = latences.size();
    // Nearest rank, turned into an index: 50 latencies give ceil(47.5) - 1 = 47, and 10 give
    // ceil(9.5) - 1 = 9, the largest.
    const size_t rang = std::min(size_t(std::ceil(0.95 * double(n))) - 1, n - 1);
    return latences[rang];
}

double latenceRetourP95(DevelopParams& reglages, const ImageBuffer& image, engine::RenderCache& cache) {
    return benchLatence(reglages, [&](const DevelopParams& p) { benchRenduCache(image, p, cache); });
}

int runBench(const QString& chemin) { return runBench(chemin, ServicesBanc{}, std::cout, std::cerr); }

int runBench(const QString& chemin, const ServicesBanc& services, std::ostream& out, std::ostream& err) {
    const QString fichier = benchChoisirFichier(chemin);
    // Covers both an empty test folder and a given path that does not exist.
    if (fichier.isEmpty() || !QFileInfo::exists(fichier)) {
        ecrireC(err, "--bench : aucun ARW (argument, ou test-assets/local)\n");
        return 2;
    }
    const int version = benchVersion(err);
    if (version == 0) return 2;
    try {
        return benchDeroulement(fichier, version, services, out, err);
    } catch (const std::exception& e) {
        // Writes out the timings already obtained before the error message, so a partial run keeps
        // its results.
        out.flush();
        ecrireC(err, "--bench : echec du moteur : %s\n", e.what());
        return 1;
    }
}

}  // namespace vantorel::demarrage
