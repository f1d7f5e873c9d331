#pragma once
// Display-ready reduced copies of photos on disk: for each photo file up to
// three JPEG levels, at one half, one quarter and one eighth of its native
// long edge, in one cache folder bounded by a disk budget and evicted least
// recently used first (reads refresh a file's times). Every member may run on
// any thread at the same time as the others.

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/model/image_buffer.h"

namespace vantorel {

namespace cache {
struct FaitsFichier;
}

// The rebuild period of a pyramid's builds, on a monotonic clock in ms given
// by the caller; not locked.
struct SuiviConstructions {
    int enCours = 0;
    int64_t debutPeriode = 0;  // 0: no period yet
    int64_t derniereFin = 0;   // 0: no build ended yet

    void commence(int64_t maintenant);
    void termine(int64_t maintenant);
    // 0 when no period began, or nothing runs and the last end is more than
    // 300 ms old; otherwise now minus the period's start.
    int64_t periode(int64_t maintenant) const;
    bool visible(int64_t maintenant) const;
};

// What a photo file's header tells, read once per file version for the
// whole process.
struct EnteteNatif {
    // The picture's size: a RAW file's upright, its non-square pixels
    // stretched as its decode stretches them; another file's as its reader
    // reports it. 0 x 0 when the header cannot be read.
    int largeur = 0;
    int hauteur = 0;
    float iso = 0;                        // a RAW file's ISO speed, 0 when unknown
    bool balanceBoitierAbsente = false;   // a RAW file that records no camera white balance
    int grandCote() const { return largeur > hauteur ? largeur : hauteur; }
};

struct RawMetadata;
// A RAW file's header from its metadata.
EnteteNatif enteteNatifRaw(const RawMetadata& meta);

class PreviewPyramid {
public:
    struct Config {
        QString cacheDir;          // empty: the engine options' previewCache (ARL_CACHE_APERCUS), else the user cache folder + "/previews"
        int32_t renderVersion = 2; // written after "rv" in every cache key
        int32_t jpegQuality = 90;
        int64_t budgetBytes = -1;  // negative: the setting "apercus/budgetDisqueMo", read at each enforcement
        int32_t threads = 4;       // parallelism of one call; below 2 means 1
    };
    enum Level { Half = 2, Quarter = 4, Eighth = 8 };

    PreviewPyramid();
    explicit PreviewPyramid(const Config& config);
    PreviewPyramid(const PreviewPyramid&) = delete;
    PreviewPyramid& operator=(const PreviewPyramid&) = delete;

    const QString& cacheDir() const { return dossier_; }
    // The folder a pyramid made without one uses: ARL_CACHE_APERCUS, else the
    // user cache folder + "/previews".
    static QString dossierParDefaut();
    // The configured budget when 0 or more, else the setting (default 2048) in MiB.
    int64_t diskBudgetBytes() const;

    // The cache file of a level: folder, "/", SHA-1 hex of
    // "path#size#mtime#L<level>#rv<version>", ".jpg".
    QString cacheFilePath(const QString& path, int level) const;
    bool isCached(const QString& path, Level level) const;
    // The photo's native long edge from its header, remembered per file
    // version for the whole process; 0 when it cannot be read.
    int nativeLongEdge(const QString& path) const;
    // The photo's header, remembered the same way.
    static EnteteNatif enteteNatif(const QString& path);
    // Header reads made so far in the process (misses of the table).
    static int64_t lecturesDEnTeteNatif();

    // The cached level, else built and stored; null with the reason when the
    // photo cannot be read.
    QImage level(const QString& path, Level level, QString* error = nullptr);
    // level() for the smallest level whose long edge reaches minLongEdge.
    QImage thumbnail(const QString& path, int minLongEdge, QString* error = nullptr);
    // Never builds: the smallest cached level whose long edge reaches
    // minLongEdge, else the largest cached one; null when none loads.
    QImage cachedLevel(const QString& path, int minLongEdge) const;

    // Builds the missing levels from one decode of the photo, then enforces the budget.
    void generateAll(const QString& path);
    // The same from a base image supplied by the caller (a rendered image).
    void generateAllFromBase(const QString& path, const QImage& base);
    // All three levels from a rendered image, replacing existing files.
    void storeRenderedPreview(const QString& path, const QImage& image);
    // Builds, stores and returns one level; null with the reason on failure.
    QImage generateAndStore(const QString& path, int level, QString* error = nullptr);
    // The display image of a photo file: a RAW file's default picture at
    // half size (renduParDefaut, the develop view's picture of it unedited),
    // others read upright at full size.
    QImage acquireBase(const QString& path, QString* error = nullptr);
    // 8-bit display sRGB bytes of a linear buffer, converted in up to `bandes`
    // bands of at least 64 rows on threads of their own; empty on failure.
    static std::vector<uint8_t> conversionAffichage(const ImageBuffer& image, int bandes);
    // Derives and stores the listed levels from one base.
    void deriveEtStocke(const QString& path, const QImage& base, const int* levels, int count);
    // Writes one level file atomically; a failed write leaves the old file.
    void storeLevel(const QString& path, int level, const QImage& image);

    // Brings the folder within the budget, oldest files first; returns the
    // files deleted, 0 when another call is already at it. Only the cache's
    // own names (40 hex digits, ".jpg") count and go.
    int enforceBudget();
    // Adds the bytes to those written since the last enforcement; enforces
    // once they reach 64 MiB.
    void maybeEvict(int64_t bytes);

    // Rebuild tracking: callers bracket long builds of their own with these.
    void constructionCommence();
    void constructionTerminee();
    int constructionsEnCours() const;
    int64_t msPeriodeConstruction() const;
    bool retourConstructionVisible() const;
    static bool doitMontrerRetour(int enCours, int64_t periodeMs, int64_t depuisFinMs);

    static constexpr int64_t kSeuilEviction = 64LL * 1024 * 1024;

private:
    QString cheminNiveau(const QString& path, const cache::FaitsFichier& faits, int level) const;
    QImage charger(const QString& fichier) const;
    QImage niveauDepuisBase(const QImage& base, int level, int natif) const;

    QString dossier_;
    int32_t renderVersion_;
    int32_t jpegQuality_;
    int32_t threads_;
    int64_t budgetBytes_;
    std::mutex budgetMutex_;  // only ever try-locked
    std::atomic<int64_t> ecritsDepuisBudget_{0};
    mutable std::mutex suiviMutex_;
    SuiviConstructions suivi_;
};

}  // namespace vantorel
