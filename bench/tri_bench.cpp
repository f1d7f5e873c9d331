// Assisted culling: the image measure, the analyser cold and from its store,
// the file fingerprint, the candidates, the Auto decision and the store's
// writes. ARL_TRI_JPEG (a folder of large JPEGs) feeds the cold analysis;
// without it the benchmark makes six 6000 x 4000 JPEGs from a test photo.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <random>

#include "auto/tri/analyseur_tri.h"
#include "auto/tri/candidats.h"
#include "auto/tri/culling.h"
#include "auto/tri/magasin_tri.h"
#include "people/indexation.h"
#include "tests/auto/tri/tri_test_support.h"

namespace banc_tri {

namespace {

using namespace vantorel;

// Times the culling steps one by one: measuring an image, analysing photos with an empty and then
// a filled store, fingerprinting files, proposing candidates, deciding, and writing analyses to
// SQLite. The benchmarks that read real files share one photo list, built on first use and
// therefore fetched before their timed loops. The others work on made-up data from fixed seeds or
// plain formulas, so that repeated runs do the same work. Where a step needs an empty store, each
// pass opens a new database file with the clock paused.
QImage grisBruite(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> bruit(-20, 20);
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // A checkerboard of 16-pixel squares, 80 and 170, with noise of up to 20 either way.
            // At x = 20, y = 0 the sum 1 + 0 is odd, so the base is 170 and the result lies
            // between 150 and 190.
            const int g = std::clamp(((x / 16 + y / 16) % 2 ? 170 : 80) + bruit(gen), 0, 255);
            p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = uchar(g);
        }
    }
    return image;
}

void BM_MesurerImage(benchmark::State& state) {
    const QImage image = grisBruite(1024, 768);
    // Saved before the loop, so writing the measured picture to disk does not enter the timing.
    if (const char* sortie = std::getenv("ARL_TRI_GRIS")) image.save(QString::fromUtf8(sortie));
    for (auto _ : state) benchmark::DoNotOptimize(tri::mesurerImage(image, nullptr));
}
BENCHMARK(BM_MesurerImage)->Unit(benchmark::kMillisecond);

// Large JPEGs to analyse: ARL_TRI_JPEG's, else made once in a temporary folder.
const std::vector<tri::PhotoATrier>& grandsJpeg() {
    // Static like the list below, because the paths in that list must stay valid for every
    // benchmark that uses them; the folder goes away when the program ends.
    static QTemporaryDir dossier;
    // Built by whichever benchmark calls first; later calls return the same list at once.
    static const std::vector<tri::PhotoATrier> photos = [] {
        std::vector<tri::PhotoATrier> liste;
        QDir source(QString::fromUtf8(std::getenv("ARL_TRI_JPEG") ? std::getenv("ARL_TRI_JPEG") : ""));
        QStringList chemins;
        if (!source.path().isEmpty() && source.exists())
            for (const QString& n : source.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files))
                chemins << source.filePath(n);
        // Reached when the listing found no JPEG. If the test photo cannot be loaded either, the
        // loop does not run and the list stays empty.
        if (chemins.isEmpty()) {
            const QImage photo(QStringLiteral(ARL_BENCH_TESTDATA "/jpeg/Nikon_D90_DSC_0010.JPG"));
            for (int i = 0; i < 6 && !photo.isNull(); ++i) {
                const QString c = dossier.filePath(QStringLiteral("g%1.jpg").arg(i));
                QImage grande = photo.scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                // One pixel, at a different place for each i, keeps the six pictures from being
                // identical before compression.
                grande.setPixel(i, i, qRgb(i, 0, 0));
                grande.save(c, "JPEG", 92);
                chemins << c;
            }
        }
        for (const QString& c : chemins) {
            tri::PhotoATrier p;
            // The size is read before the push, so ids run from 1.
            p.id = qint64(liste.size()) + 1;
            p.chemin = c;
            p.reglages = "{}";
            liste.push_back(p);
        }
        return liste;
    }();
    return photos;
}

void BM_AnalyserFroid(benchmark::State& state) {
    const auto& photos = grandsJpeg();
    QTemporaryDir dossier;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tri::MagasinTri magasin;
        // The counter gives each pass a file name not used before, so no earlier result can be
        // found in the store.
        magasin.ouvrir(dossier.filePath(QStringLiteral("f%1.tri.sqlite").arg(n++)));
        // Declared after the store it refers to, so it is destroyed first. Both are destroyed at
        // the end of the pass, with the clock running again.
        tri::AnalyseurTri analyseur(magasin);
        state.ResumeTiming();
        const tri::BilanTri b = analyseur.analyser(photos, {});
        // A photo that was not measured would make the pass look faster than it is, so the run is
        // marked as an error.
        if (b.mesurees != int(photos.size())) state.SkipWithError("a photo failed");
    }
    // Gives photos per second: 10 passes over 6 photos count as 60 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(photos.size()));
}
BENCHMARK(BM_AnalyserFroid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnalyserDepuisMagasin(benchmark::State& state) {
    const auto& photos = grandsJpeg();
    QTemporaryDir dossier;
    tri::MagasinTri magasin;
    magasin.ouvrir(dossier.filePath(QStringLiteral("m.tri.sqlite")));
    tri::AnalyseurTri analyseur(magasin);
    // This untimed pass fills the store; without it the first timed pass would measure the photos
    // instead of reading them back.
    analyseur.analyser(photos, {});
    for (auto _ : state) {
        const tri::BilanTri b = analyseur.analyser(photos, {});
        // Every photo has to come from the store, or the figure would mix in real analysis.
        if (b.depuisCache != int(photos.size())) state.SkipWithError("not from the store");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(photos.size()));
}
BENCHMARK(BM_AnalyserDepuisMagasin)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes hashed: the size field and the two MiB read of each file.
void BM_EmpreinteFichier(benchmark::State& state) {
    const auto& photos = grandsJpeg();
    int64_t octets = 0;
    // A 5 MiB file counts 2,097,152 + 8 bytes, a 1 MiB file 1,048,576 + 8.
    for (const auto& p : photos) octets += std::min<int64_t>(QFileInfo(p.chemin).size(), int64_t(2) << 20) + 8;
    for (auto _ : state)
        for (const auto& p : photos) benchmark::DoNotOptimize(people::empreinteFichier(p.chemin.toStdString(), nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * octets);
}
BENCHMARK(BM_EmpreinteFichier)->UseRealTime();

void BM_ProposerCandidats(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<tri::PhotoATrier> photos(static_cast<size_t>(n));
    std::vector<tri::AnalysePhoto> analyses(static_cast<size_t>(n));
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> nettete(1.0, 300.0);
    for (int i = 0; i < n; ++i) {
        photos[size_t(i)].id = i + 1;
        // All photos share one capture time, so the date cannot tell them apart.
        photos[size_t(i)].dateCapture = QStringLiteral("2026-06-01T10:15:00");
        tri::AnalysePhoto& a = analyses[size_t(i)];
        // Same id as the photo at the same index, which ties the two lists together.
        a.photoId = i + 1;
        a.empreinte = std::to_string(i);
        a.valide = true;
        a.yeuxEvalues = true;
        a.netteteCentre = nettete(gen);
        tri::MesureVisage v;
        v.score = 0.9f;
        v.nettete = nettete(gen);
        a.visages.push_back(v);
    }
    for (auto _ : state) benchmark::DoNotOptimize(tri::proposerCandidats(photos, analyses, {}));
}
BENCHMARK(BM_ProposerCandidats)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Decider(benchmark::State& state) {
    const int n = int(state.range(0));
    QList<autotri::PhotoCulling> photos;
    QList<autotri::MesureCulling> mesures;
    std::mt19937_64 gen(5);
    const QDateTime debut(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        // 700 ms apart: 10,000 photos cover a little under two hours.
        photos.append({i + 1, QString(), debut.addMSecs(qint64(i) * 700)});
        autotri::MesureCulling m;
        m.valide = true;
        m.nettete = double(gen() % 100);
        m.luminance = 0.4;
        m.yeuxEvalues = true;
        m.yeux = {{0.2f, 0.5f}};
        // Makes runs of five near-identical photos. Photo 0 draws a random value h, photos 1 to 4
        // get h^1, h, h^1, h by flipping the lowest bit of the one before, and photo 5 draws
        // again. The isEmpty test is never true here, since photo 0 takes the first branch.
        m.empreinte = (i % 5 == 0) ? gen() : mesures.isEmpty() ? 0 : mesures.back().empreinte ^ 1;
        mesures.append(m);
    }
    const autotri::ReglagesCulling r;
    for (auto _ : state) benchmark::DoNotOptimize(autotri::decider(photos, mesures, r));
}
BENCHMARK(BM_Decider)->Arg(10000)->Unit(benchmark::kMillisecond);

// 1000 analyses written one statement each into a new WAL file.
// ARL_TRI_SQL: also write the same INSERTs as a script for the sqlite3 shell.
void BM_Enregistrer(benchmark::State& state) {
    std::vector<tri::AnalysePhoto> analyses;
    for (int i = 0; i < 1000; ++i) {
        // Photo ids are unique, but the 64-character fingerprints repeat every six rows: i = 7
        // gives 64 times 'b', as i = 1 does.
        analyses.push_back(tri::essais::analyseStockable(i + 1, std::string(64, char('a' + i % 6))));
        analyses.back().netteteCentre = 40 + i % 7;
    }
    QTemporaryDir dossier;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tri::MagasinTri magasin;
        // A new file per pass keeps the writes going into an empty store; reusing one would make
        // later passes replace existing rows.
        magasin.ouvrir(dossier.filePath(QStringLiteral("e%1.tri.sqlite").arg(n++)));
        state.ResumeTiming();
        for (const auto& a : analyses)
            if (!magasin.enregistrer(a)) state.SkipWithError("write failed");
    }
    // Runs after the timed loop, so it adds nothing to the result. The library may call this
    // function several times while it settles the iteration count, and the script is then written
    // afresh each time.
    if (const char* script = std::getenv("ARL_TRI_SQL")) {
        tri::MagasinTri magasin;
        magasin.ouvrir(dossier.filePath(QStringLiteral("modele.tri.sqlite")));
        magasin.enregistrer(analyses[0]);
        QFile f(QString::fromUtf8(script));
        if (f.open(QIODevice::WriteOnly)) {
            f.write("PRAGMA journal_mode=WAL;\n");
            // Goes between single quotes in the SQL below, so it must contain none itself.
            const QByteArray json =
                R"([{"droit":{"i":0.5,"r":0.25},"gauche":{"i":0.125,"r":0.0625},"h":0.375,"nettete":17.25,"score":0.875,"w":0.5,"x":0.25,"y":0.125}])";
            // No BEGIN is written, so the sqlite3 shell commits each INSERT on its own, like the
            // one-statement writes timed above.
            for (const auto& a : analyses)
                f.write(QStringLiteral("INSERT OR REPLACE INTO analyses(photo_id, empreinte, version, largeur, hauteur, "
                                       "nettete_centre, yeux_evalues, visages, source, analyse_le) VALUES(%1,'%2',1,1024,"
                                       "683,%3,1,'%4','décodeur partagé','2026-12-29T22:00:00Z');\n")
                            .arg(a.photoId)
                            .arg(QString::fromStdString(a.empreinte))
                            .arg(a.netteteCentre)
                            .arg(QString::fromUtf8(json))
                            .toUtf8());
        }
    }
}
BENCHMARK(BM_Enregistrer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_tri
