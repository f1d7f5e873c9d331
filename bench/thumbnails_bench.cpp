// Thumbnail service benchmarks: the memory and header hits, budget
// enforcement over 10,000 files, the preloader's interface time on 20,000
// photos, and the roads a user takes on 24 MP files made from real photos:
// a cold JPEG thumbnail, fast previews of RAWs with a full-size embedded
// JPEG, a cold RAW thumbnail, 1,000 preloads, and destroying a loader during
// two RAW decodes. bench/thumbnails_peers.sh runs the peers (vipsthumbnail,
// dcraw_emu) on the same files in the same run, and the floor under the
// JPEG roads: libjpeg's 1/8-scale decode of the same bytes alone.
//
// Files: ARL_BENCH_VIGNETTES names a folder holding srcN.dng and srcN.jpg
// (N = 0, 1, ...) from ../shared/tools/make-dng --jpeg-out; default
// /tmp/arl-bench-vignettes. The RAWs with an embedded preview (srcN-apercu.dng)
// and the 1,000 links are made there on first use.

#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/application_chronometree.h"
#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"
#include "engine/preview/faithful_preview.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/modele_vignettes.h"
#include "ui/library/prechargement_vignettes.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"

namespace banc_thumbnails {

namespace {

using vantorel::ThumbnailLoader;

// An unset variable and an empty one both give the default folder.
QString vignettesDossier() {
    const QString d = qEnvironmentVariable("ARL_BENCH_VIGNETTES");
    return d.isEmpty() ? QStringLiteral("/tmp/arl-bench-vignettes") : d;
}

// The srcN files present with the given suffix (".jpg", ".dng").
std::vector<QString> vignettesSources(const QString& suffixe) {
    std::vector<QString> out;
    for (int i = 0;; ++i) {
        const QString f = vignettesDossier() + QStringLiteral("/src%1%2").arg(i).arg(suffixe);
        if (!QFile::exists(f)) break;
        out.push_back(f);
    }
    return out;
}

// The DNG with its sRGB JPEG appended as a full-size preview (IFD1).
QString vignettesAvecApercu(const QString& dng, const QString& jpeg) {
    const QString sortie = QString(dng).replace(QStringLiteral(".dng"), QStringLiteral("-apercu.dng"));
    if (QFile::exists(sortie)) return sortie;
    QFile::copy(dng, sortie + QStringLiteral(".tmp"));
    QFile j(jpeg);
    j.open(QIODevice::ReadOnly);
    const QByteArray octets = j.readAll();
    const QImage taille(jpeg);
    // Append mode adds a new directory after those of the copied DNG, which stay as they were.
    TIFF* t = TIFFOpen(QFile::encodeName(sortie + QStringLiteral(".tmp")).constData(), "a");
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, taille.width());
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, taille.height());
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    // A strip as tall as the image makes the whole JPEG file strip 0. The raw write below then
    // stores its bytes unchanged, with no second encoding.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, taille.height());
    TIFFWriteRawStrip(t, 0, const_cast<char*>(octets.constData()), octets.size());
    // Closing writes the new directory to disk, so it must come before the rename.
    TIFFClose(t);
    QFile::rename(sortie + QStringLiteral(".tmp"), sortie);
    return sortie;
}

// Turns the event loop until pret() holds, since queued signals are delivered there. The second
// test avoids adding a 200 microsecond sleep to a result that has just come; the sleep keeps an
// idle wait from taking a core from the decoding threads. There is no time limit, so pret() must
// also become true on failure, as finie() does.
void vignettesAttendre(const std::function<bool()>& pret) {
    while (!pret()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (!pret()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The end of one cold request: its thumbnail, or its failure (whose state
// stops the benchmark with a reason instead of a wait without end).
struct VignettesFinRequete {
    int pretes = 0;
    QString echec;  // empty: no failure
    explicit VignettesFinRequete(ThumbnailLoader* chargeur) {
        QObject::connect(chargeur, &ThumbnailLoader::thumbnailReady, [this] { ++pretes; });
        QObject::connect(chargeur, &ThumbnailLoader::echecVignette,
                         [this](qint64, int etat) { echec = QStringLiteral("state %1").arg(etat); });
        QObject::connect(chargeur, &ThumbnailLoader::renduRefuse, [this](qint64, const QString& raison) {
            echec = QStringLiteral("render refused: ") + raison;
        });
    }
    bool finie() const { return pretes > 0 || !echec.isEmpty(); }
    // True when the thumbnail came; else the benchmark stops with the reason.
    bool reussie(benchmark::State& state, const QString& fichier) const {
        // A thumbnail that came wins over a failure message that came as well.
        if (pretes > 0) return true;
        state.SkipWithError(QStringLiteral("thumbnail failed (%1) for %2").arg(echec, fichier).toStdString().c_str());
        return false;
    }
};

// User and system time of the whole process, all threads together, so a difference divided by the
// wall time gives the number of busy cores: 6 s of CPU over 2 s is 3. Seconds and microseconds are
// summed apart: 1.6 s user and 0.7 s system give 1 + 1300000 / 1e6 = 2.3.
double vignettesCpuSecondes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The second field of statm is the resident size in pages. With pages of 4096 bytes each counts
// for 4 KB, so 1,000 pages give 4000. Returns 0 when the file cannot be read, as on a system
// without /proc.
long vignettesRssKo() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> champs = f.readAll().split(' ');
    return champs.size() > 1 ? champs[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// ---- hits ----

void BM_MemoryHit(benchmark::State& state) {
    QTemporaryDir cache;
    ThumbnailLoader chargeur(nullptr, 3, cache.path());
    for (int i = 0; i < 2000; ++i)
        chargeur.insererRendu(ThumbnailLoader::renderedKeyFor(i, 977, 360), QImage(360, 240, QImage::Format_RGB888));
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chargeur.vignetteEnMemoire((i++ * 7) % 2000, 977, 360));
}
BENCHMARK(BM_MemoryHit)->Unit(benchmark::kMicrosecond);

void BM_NativeLongEdgeHit(benchmark::State& state) {
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("a.jpg"));
    QImage(64, 48, QImage::Format_RGB888).save(f);
    vantorel::PreviewPyramid::Config c;
    c.cacheDir = d.path();
    vantorel::PreviewPyramid p(c);
    // The first call is made outside the loop, so the loop times the repeated question about an
    // unchanged file.
    p.nativeLongEdge(f);
    for (auto _ : state) benchmark::DoNotOptimize(p.nativeLongEdge(f));
}
BENCHMARK(BM_NativeLongEdgeHit)->Unit(benchmark::kMicrosecond);

// ---- budget ----

void BM_EnforceBudget10000(benchmark::State& state) {
    QTemporaryDir d;
    std::vector<QString> noms;
    const QByteArray contenu(4096, 'j');
    for (int i = 0; i < 10000; ++i) {
        noms.push_back(d.filePath(QString::fromLatin1(
                           QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha1).toHex()) +
                       QStringLiteral(".jpg")));
        QFile f(noms.back());
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
    }
    vantorel::PreviewPyramid::Config c;
    c.cacheDir = d.path();
    c.budgetBytes = 4096LL * 9999;  // one file over: the list is sorted and one goes
    vantorel::PreviewPyramid p(c);
    for (auto _ : state) {
        const int supprimes = p.enforceBudget();
        state.PauseTiming();
        // Writes the removed file again with the timer stopped. Without this the folder would
        // already fit the budget in the next round, and nothing would be left to remove. When
        // nothing was removed, the test on supprimes comes first and spares 10,000 disk lookups.
        for (const QString& n : noms)
            if (supprimes > 0 && !QFile::exists(n)) {
                QFile f(n);
                f.open(QIODevice::WriteOnly);
                f.write(contenu);
            }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnforceBudget10000)->Unit(benchmark::kMillisecond);

// ---- preloading on the interface thread ----

class VignettesModele : public QAbstractListModel, public vantorel::ModeleVignettes {
public:
    int rowCount(const QModelIndex& = {}) const override { return int(lignes.size()); }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QAbstractItemModel* modeleQt() override { return this; }
    int nombreLignes() const override { return int(lignes.size()); }
    const vantorel::PhotoRecord* recordAt(int r) const override {
        return r >= 0 && r < int(lignes.size()) ? &lignes[size_t(r)] : nullptr;
    }
    int rowForId(qint64 id) const override {
        const auto it = index.find(id);
        return it == index.end() ? -1 : it->second;
    }
    std::shared_ptr<vantorel::Catalog> catalogue() const override { return cat; }
    qint64 generationCatalogue() const override { return 1; }
    int palierVignette() const override { return 360; }
    std::vector<vantorel::PhotoRecord> lignes;
    std::unordered_map<qint64, int> index;
    std::shared_ptr<vantorel::Catalog> cat;
};

void BM_Relancer20000(benchmark::State& state) {
    vantorel::testsupport::TempDir dir;
    vantorel::testsupport::SyntheticLibrary forme;
    forme.photos = 20000;
    forme.keywordLinks = 0;
    forme.stacks = 0;
    std::string erreur;
    vantorel::testsupport::generateCatalog(dir.file("c.vtcat"), forme, &erreur);
    VignettesModele modele;
    // The catalogue comes with a single owner; release() hands it to the shared pointer that
    // catalogue() gives out.
    modele.cat.reset(vantorel::Catalog::open(dir.file("c.vtcat"), &erreur).release());
    modele.lignes = modele.cat->listPhotos(vantorel::PhotoFilter{});
    for (size_t i = 0; i < modele.lignes.size(); ++i) modele.index[modele.lignes[i].id] = int(i);
    QTemporaryDir cache;
    ThumbnailLoader chargeur(nullptr, 3, cache.path());
    // The generator returns a tiny image without reading a file. The photos of the synthetic
    // catalogue then cost almost nothing to render, and what remains is the preloader's own work.
    chargeur.definirGenerateur([](qint64, const QString&, int, const ThumbnailLoader::JetonRequete&, QString*) {
        return QImage(8, 8, QImage::Format_RGB888);
    });
    // Built once for all the rounds; relancer() starts a new pass on the same object.
    auto* p = vantorel::PrechargementVignettes::pour(&chargeur, &modele, [] { return std::pair<int, int>(5000, 5040); });
    std::vector<double> etapes;
    for (auto _ : state) {
        p->relancer();  // lists the catalogue, builds the queue, first feeding step
        state.PauseTiming();
        // The feeding steps that follow, each timed on its own.
        while (p->enMarche()) {
            // Events are delivered before the clock is read, so t0 brackets nourrir() alone.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const auto t0 = std::chrono::steady_clock::now();
            p->nourrir();
            etapes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            // Stops the pass once the queue falls below 19,000 entries, about a thousand photos
            // into the 20,000. That gives enough steps for the statistics without paying for a
            // whole pass.
            if (p->file().size() < 19000) p->arreter();
        }
        state.ResumeTiming();
    }
    std::sort(etapes.begin(), etapes.end());
    // The middle element of the sorted times: with 5 steps it is index 2. With an even count it is
    // the upper of the two middle ones.
    state.counters["etape_med_ms"] = etapes.empty() ? 0 : etapes[etapes.size() / 2];
    state.counters["etape_max_ms"] = etapes.empty() ? 0 : etapes.back();
}
BENCHMARK(BM_Relancer20000)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- the floor under the JPEG roads ----

// libjpeg's decode of one 24 MP JPEG at its 1/8 DCT scale, the bytes already
// in memory, one thread: what a cold JPEG thumbnail, a preload and a fast
// preview (the embedded JPEG is the same file) cannot go below.
void BM_JpegEighthDecodeFloor(benchmark::State& state) {
    const std::vector<QString> jpegs = vignettesSources(QStringLiteral(".jpg"));
    if (jpegs.empty()) return state.SkipWithError("no srcN.jpg in ARL_BENCH_VIGNETTES");
    // The files are read before the loop, so no disk access enters the timing.
    std::vector<QByteArray> octets;
    for (const QString& f : jpegs) {
        QFile fichier(f);
        fichier.open(QIODevice::ReadOnly);
        octets.push_back(fichier.readAll());
    }
    std::vector<unsigned char> ligne;
    size_t i = 0;
    long pixels = 0;
    for (auto _ : state) {
        const QByteArray& o = octets[i++ % octets.size()];
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // libjpeg needs its error handler in place before the object is created, as creation can
        // already report errors.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(o.constData()), static_cast<unsigned long>(o.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        // The scale must be set after the header is read, since that call resets the parameters to
        // their defaults, and before the decoder starts, since the output size is computed then. A
        // 6000 x 4000 image comes out as 750 x 500.
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        jpeg_start_decompress(&cinfo);
        // One row is enough, since the pixels are not kept: 750 pixels of 3 components take 2250
        // bytes. The vector keeps its memory between rounds, so allocation does not weigh on the
        // figure.
        ligne.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW l = ligne.data();
            jpeg_read_scanlines(&cinfo, &l, 1);
        }
        pixels += long(cinfo.output_width) * long(cinfo.output_height);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(ligne.data());
    }
    // Average output size of a round, which shows that the reduced scale was really used: 375,000
    // for an image of 750 x 500. The max() avoids a division by zero.
    state.counters["pixels_sortie"] = double(pixels) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_JpegEighthDecodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- roads on 24 MP files ----

// Request to thumbnailReady of one 24 MP JPEG, cold: a new cache folder and loader each time.
void BM_ColdJpegThumbnail(benchmark::State& state) {
    const std::vector<QString> jpegs = vignettesSources(QStringLiteral(".jpg"));
    if (jpegs.empty()) return state.SkipWithError("no srcN.jpg in ARL_BENCH_VIGNETTES");
    size_t i = 0;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir cache;
        auto chargeur = std::make_unique<ThumbnailLoader>(nullptr, 3, cache.path());
        VignettesFinRequete fin(chargeur.get());
        const QString f = jpegs[i++ % jpegs.size()];
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("request", [&] { chargeur->request(1, f, 360, QStringLiteral("{}"), nullptr); });
        vignettesAttendre([&] { return fin.finie(); });
        blocage.fin();
        if (!fin.reussie(state, f)) break;
        state.PauseTiming();
        // The loader is destroyed outside the timing, and while fin is still alive, since the
        // loader's connections point to it.
        chargeur.reset();
        state.ResumeTiming();
    }
    blocage.publier(state, "BM_ColdJpegThumbnail");
}
BENCHMARK(BM_ColdJpegThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

// Request to thumbnailReady of one 24 MP RAW, cold.
void BM_ColdRawThumbnail(benchmark::State& state) {
    const std::vector<QString> dngs = vignettesSources(QStringLiteral(".dng"));
    if (dngs.empty()) return state.SkipWithError("no srcN.dng in ARL_BENCH_VIGNETTES");
    size_t i = 0;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir cache;
        auto chargeur = std::make_unique<ThumbnailLoader>(nullptr, 3, cache.path());
        VignettesFinRequete fin(chargeur.get());
        const QString f = dngs[i++ % dngs.size()];
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("request", [&] { chargeur->request(1, f, 360, QStringLiteral("{}"), nullptr); });
        vignettesAttendre([&] { return fin.finie(); });
        blocage.fin();
        if (!fin.reussie(state, f)) break;
        state.PauseTiming();
        chargeur.reset();
        state.ResumeTiming();
    }
    blocage.publier(state, "BM_ColdRawThumbnail");
}
BENCHMARK(BM_ColdRawThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fast previews of 24 MP RAWs with a full-size embedded JPEG: one alone
// (range 1) or 200 asked at once (range 200); time per preview.
void BM_FastPreviews(benchmark::State& state) {
    const std::vector<QString> dngs = vignettesSources(QStringLiteral(".dng"));
    const std::vector<QString> jpegs = vignettesSources(QStringLiteral(".jpg"));
    if (dngs.empty() || jpegs.size() < dngs.size()) return state.SkipWithError("no srcN.dng and srcN.jpg");
    std::vector<QString> avecApercu;
    for (size_t k = 0; k < dngs.size(); ++k) avecApercu.push_back(vignettesAvecApercu(dngs[k], jpegs[k]));
    const int n = int(state.range(0));
    QTemporaryDir cache;
    ThumbnailLoader chargeur(nullptr, 3, cache.path());
    int apercus = 0;
    QObject::connect(&chargeur, &ThumbnailLoader::apercuRapide, [&] { ++apercus; });
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        apercus = 0;
        blocage.appel("demanderApercuRapide", [&] {
            for (int k = 0; k < n; ++k) chargeur.demanderApercuRapide(k, avecApercu[size_t(k) % avecApercu.size()], 360, 0, false);
        });
        // Waits for exactly n signals, which needs one for each request; a missing one would keep
        // this wait going.
        vignettesAttendre([&] { return apercus == n; });
        blocage.fin();
    }
    blocage.publier(state, n == 1 ? "BM_FastPreviews/1" : "BM_FastPreviews/200");
    // A rate turned over gives time per item. For one round of 200 previews in 2 s the value is
    // 0.2, the rate 0.1, and its inverse 10, read as milliseconds per preview.
    state.counters["ms_par_apercu"] =
        benchmark::Counter(double(n) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FastPreviews)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 preloads of 24 MP JPEGs (links to the srcN.jpg, each its own photo),
// cold: through the preloader on a catalogue of those photos (range 0: as
// many in flight as the preloader sends, from the loader's pool size), or
// with n kept in flight by hand (range n). Wall time per photo, cores busy,
// memory above the start.
void BM_Preload1000(benchmark::State& state) {
    const std::vector<QString> jpegs = vignettesSources(QStringLiteral(".jpg"));
    if (jpegs.empty()) return state.SkipWithError("no srcN.jpg in ARL_BENCH_VIGNETTES");
    const QString liens = vignettesDossier() + QStringLiteral("/liens");
    QDir().mkpath(liens);
    std::vector<QString> photos;
    for (int k = 0; k < 1000; ++k) {
        photos.push_back(liens + QStringLiteral("/p%1.jpg").arg(k, 4, 10, QLatin1Char('0')));
        // Hard links give 1,000 different paths without copying the data. They need the same file
        // system as their sources, so their folder is inside the source folder. Links from an
        // earlier run are kept; number 7 is p0007.jpg.
        if (!QFile::exists(photos.back())) ::link(QFile::encodeName(jpegs[size_t(k) % jpegs.size()]).constData(),
                                                  QFile::encodeName(photos.back()).constData());
    }
    const int aLaMain = int(state.range(0));
    vantorel::testsupport::TempDir dir;
    VignettesModele modele;
    if (aLaMain == 0) {
        std::string erreur;
        modele.cat.reset(vantorel::Catalog::open(dir.file("c.vtcat"), &erreur).release());
        std::vector<vantorel::PhotoRecord> enregistrements;
        for (const QString& f : photos) {
            vantorel::PhotoRecord r;
            r.file_path = f.toStdString();
            r.file_name = QFileInfo(f).fileName().toStdString();
            r.ext = "jpg";
            enregistrements.push_back(r);
        }
        modele.cat->addPhotosBatch(enregistrements);
        // The rows are read back from the catalogue rather than reused from the batch, so that
        // they carry the ids it gave them.
        modele.lignes = modele.cat->listPhotos(vantorel::PhotoFilter{});
        for (size_t i = 0; i < modele.lignes.size(); ++i) modele.index[modele.lignes[i].id] = int(i);
    }
    double coeurs = 0, memoireMo = 0, enVol = 0;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir cache;
        auto chargeur = std::make_unique<ThumbnailLoader>(nullptr, 3, cache.path());
        int fini = 0;
        QObject::connect(chargeur.get(), &ThumbnailLoader::prechargementFini, [&] { ++fini; });
        // The starting points for memory and CPU are read with the timer stopped, once the loader
        // exists, so its construction does not count in either.
        const long rssDebut = vignettesRssKo();
        long rssMax = rssDebut;
        const double cpuDebut = vignettesCpuSecondes();
        const auto debut = std::chrono::steady_clock::now();
        state.ResumeTiming();
        blocage.debut();
        if (aLaMain == 0) {
            auto* p = vantorel::PrechargementVignettes::pour(chargeur.get(), &modele, [] { return std::pair<int, int>(0, 20); });
            enVol = p->enVolMax();
            bool termine = false;
            // Connected before relancer(), so a pass that ends very quickly is not missed and the
            // loop below does not wait for a signal already sent.
            QObject::connect(p, &vantorel::PrechargementVignettes::passeTerminee, [&] { termine = true; });
            blocage.appel("relancer", [&] { p->relancer(); });
            while (!termine) {
                // Sleeps until an event comes instead of spinning, because a busy wait would show
                // up as a core in use. Memory is sampled after each wake, so rssMax is the highest
                // sample and a short peak between two can escape it.
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                rssMax = std::max(rssMax, vignettesRssKo());
            }
            // The preloader goes before the loader it feeds, which is destroyed further down.
            delete p;
        } else {
            enVol = aLaMain;
            int envoyes = 0;
            while (fini < 1000) {
                blocage.appel("precharger", [&] {
                    // Tops up to aLaMain requests in flight: with 2, once 10 are sent and 9
                    // finished, one more goes out. The first condition stops at 1,000 sent, and
                    // the outer loop goes on until the last ones have finished.
                    while (envoyes < 1000 && envoyes - fini < aLaMain) {
                        chargeur->precharger(envoyes, photos[size_t(envoyes)], 360, QStringLiteral("{}"), nullptr,
                                             envoyes < 200, 1);
                        ++envoyes;
                    }
                });
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                rssMax = std::max(rssMax, vignettesRssKo());
            }
        }
        blocage.fin();
        state.PauseTiming();
        // Measured with its own clock, over the same span as the CPU time, so that their ratio
        // gives the cores in use.
        const double mur = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        coeurs = (vignettesCpuSecondes() - cpuDebut) / mur;
        memoireMo = double(rssMax - rssDebut) / 1024.0;
        chargeur.reset();
        state.ResumeTiming();
    }
    // The 1,000 photos of a round and the 1,000 ms in a second cancel out: one round of 5 s gives
    // the value 1, the rate 0.2 and the inverse 5, that is 5 ms per photo.
    state.counters["ms_par_photo"] =
        benchmark::Counter(1000.0 * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["coeurs"] = coeurs;
    state.counters["Mo_au_dessus"] = memoireMo;
    state.counters["en_vol"] = enVol;
    blocage.publier(state, aLaMain == 0 ? "BM_Preload1000/0" : "BM_Preload1000/2");
}
BENCHMARK(BM_Preload1000)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Destroying a loader while two 24 MP RAWs decode, the given number of ms
// after both began (reading the sensor data, then LibRaw's processing).
void BM_TeardownDuringRawDecodes(benchmark::State& state) {
    const std::vector<QString> dngs = vignettesSources(QStringLiteral(".dng"));
    if (dngs.size() < 2) return state.SkipWithError("two srcN.dng needed");
    double pire = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir cache;
        auto chargeur = std::make_unique<ThumbnailLoader>(nullptr, 3, cache.path());
        chargeur->request(1, dngs[0], 360, QStringLiteral("{}"), nullptr);
        chargeur->request(2, dngs[1], 360, QStringLiteral("{}"), nullptr);
        while (chargeur->pyramide().constructionsEnCours() < 2) std::this_thread::yield();
        // The delay counts from the moment both constructions are reported as running, not from
        // the requests, so the time spent queued does not shift the point at which the loader is
        // destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        chargeur.reset();
        pire = std::max(pire, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["pire_ms"] = pire;
}
BENCHMARK(BM_TeardownDuringRawDecodes)->Arg(30)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the application object is built, so the variable must be set
    // before it. The application in turn must exist before the benchmarks, which run its event
    // loop.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    arlbench::ApplicationGuiChronometree application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_thumbnails
