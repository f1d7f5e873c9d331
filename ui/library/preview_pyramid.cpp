/*
 * Keeps JPEG copies of photos at a half, a quarter and an eighth of their native long edge in one
 * cache folder. level reads a stored copy back or, when there is none, decodes a base image,
 * scales it and stores the result. Written bytes accumulate until enforceBudget sweeps the folder,
 * deleting the oldest files while it is over budget. Builds are bracketed by PyramideConstruction,
 * whose timing decides when feedback is shown. Native sizes live in a table shared by all
 * instances of the process.
 */
#include "ui/library/preview_pyramid.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/color/color_transform.h"
#include "engine/compute/engine_options.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/proxy/develop_loading.h"
#include "ui/library/fichiers_cache.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// A steady clock, so a change of the system time cannot stretch or cut a build period.
int64_t pyramideMaintenantMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Native long edges by "path#mtime", for the whole process.
struct PyramideTableEntetes {
    std::mutex verrou;
    QHash<QString, EnteteNatif> entetes;
    std::atomic<int64_t> lectures{0};
};

PyramideTableEntetes& pyramideTableEntetes() {
    static PyramideTableEntetes* table = new PyramideTableEntetes;  // lives until exit
    return *table;
}

// Whether the folder is not yet swept of stale temporaries in this process;
// marks it swept.
bool pyramidePremierBalayage(const QString& dossier) {
    static std::mutex* verrou = new std::mutex;       // lives until exit
    static QSet<QString>* balayes = new QSet<QString>;
    std::lock_guard<std::mutex> garde(*verrou);
    if (balayes->contains(dossier)) return false;
    balayes->insert(dossier);
    return true;
}

// One build counted by the rebuild tracking, ended on every path.
class PyramideConstruction {
public:
    explicit PyramideConstruction(PreviewPyramid& p) : p_(p) { p_.constructionCommence(); }
    ~PyramideConstruction() { p_.constructionTerminee(); }
    PyramideConstruction(const PyramideConstruction&) = delete;
    PyramideConstruction& operator=(const PyramideConstruction&) = delete;

private:
    PreviewPyramid& p_;
};

// The first non-empty choice wins: the configured folder, then the engine option, then "previews"
// in the application's cache location.
QString pyramideDossierChoisi(const QString& configure) {
    if (!configure.isEmpty()) return configure;
    const QString env = QFile::decodeName(QByteArray::fromStdString(engine::engineOptions().previewCache));
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/previews");
}

// The levels whose file is missing, in the order 2, 4, 8; their count.
int pyramideNiveauxManquants(const PreviewPyramid& p, const QString& path, int manquants[3]) {
    int n = 0;
    for (const int l : {int(PreviewPyramid::Half), int(PreviewPyramid::Quarter), int(PreviewPyramid::Eighth)})
        if (!QFile::exists(p.cacheFilePath(path, l))) manquants[n++] = l;
    return n;
}

}  // namespace

// Builds separated by 300 ms or less share one period. After an end at 1000, a start at 1200 keeps
// the old beginning, while one at 1400 begins a new period. A build that starts while another runs
// never moves the beginning.
void SuiviConstructions::commence(int64_t maintenant) {
    if (enCours == 0 &&
        (debutPeriode == 0 || derniereFin == 0 || maintenant - derniereFin > 300))
        debutPeriode = maintenant;
    ++enCours;
}

void SuiviConstructions::termine(int64_t maintenant) {
    if (enCours > 0) --enCours;
    derniereFin = maintenant;
}

// The pause after the last build still counts for 300 ms, then the period reads as 0.
int64_t SuiviConstructions::periode(int64_t maintenant) const {
    if (debutPeriode == 0) return 0;
    if (enCours == 0 && derniereFin != 0 && maintenant - derniereFin > 300) return 0;
    return maintenant - debutPeriode;
}

// Short work shows nothing: a period begun at 1000 becomes visible at 1500. If its last build ends
// at 2000, it stays visible up to 2300, which avoids flicker between two close builds.
bool SuiviConstructions::visible(int64_t maintenant) const {
    if (debutPeriode == 0 || maintenant - debutPeriode < 500) return false;
    return enCours > 0 || derniereFin == 0 || maintenant - derniereFin <= 300;
}

PreviewPyramid::PreviewPyramid() : PreviewPyramid(Config{}) {}

QString PreviewPyramid::dossierParDefaut() { return pyramideDossierChoisi(QString()); }

PreviewPyramid::PreviewPyramid(const Config& config)
    : dossier_(pyramideDossierChoisi(config.cacheDir)),
      renderVersion_(config.renderVersion),
      jpegQuality_(config.jpegQuality),
      threads_(config.threads < 2 ? 1 : config.threads),
      budgetBytes_(config.budgetBytes) {
    QDir().mkpath(dossier_);  // a failure shows later as failed writes
    // Temporaries of writes whose process died, once per folder and process
    // (those of this process's writes are never left); an hour old at least,
    // so another process's write in progress is left alone.
    if (pyramidePremierBalayage(dossier_))
        taches::lancer(
            taches::Pool::Vignettes, [dossier = dossier_] { cache::retirerTemporairesPerimes(dossier, 3600); }, -20);
}

// A budget of 0 or more from the configuration wins, and 0 leaves room for no file. Otherwise the
// setting is read at each call, so a change applies at the next sweep; its default of 2048 gives
// 2,147,483,648 bytes.
int64_t PreviewPyramid::diskBudgetBytes() const {
    if (budgetBytes_ >= 0) return budgetBytes_;
    const int64_t mo = QSettings().value(QStringLiteral("apercus/budgetDisqueMo"), 2048).toLongLong();
    return mo * 1048576;
}

QString PreviewPyramid::cacheFilePath(const QString& path, int level) const {
    return cheminNiveau(path, cache::faitsFichier(path), level);
}

// The file name is derived from "path#size#date#L2#rv1" for level 2 and render version 1. A photo
// that changes, or a new render version, therefore gets new names without any invalidation step;
// the old files stay until a sweep removes them.
QString PreviewPyramid::cheminNiveau(const QString& path, const cache::FaitsFichier& f, int level) const {
    QString cle = path;
    cle += QLatin1Char('#') + QString::number(f.taille) + QLatin1Char('#') + f.dateModif + QStringLiteral("#L") +
           QString::number(level) + QStringLiteral("#rv") + QString::number(renderVersion_);
    return cache::cheminHache(dossier_, cle);
}

bool PreviewPyramid::isCached(const QString& path, Level level) const {
    return QFile::exists(cacheFilePath(path, int(level)));
}

EnteteNatif enteteNatifRaw(const RawMetadata& meta) {
    EnteteNatif e;
    // Orientations 5 to 8 include a quarter turn, so width and height trade places: 6000 x 4000
    // with orientation 6 is reported as 4000 x 6000.
    const bool tourne = meta.orientation >= 5 && meta.orientation <= 8;
    e.largeur = std::max(0, tourne ? meta.height : meta.width);
    e.hauteur = std::max(0, tourne ? meta.width : meta.height);
    e.iso = meta.iso;
    e.balanceBoitierAbsente = meta.cameraWbMissing;
    return e;
}

int PreviewPyramid::nativeLongEdge(const QString& path) const { return enteteNatif(path).grandCote(); }

// The lock is not held while the header is read, so a slow file does not block the others. Two
// threads may then read the same header, and the second insert replaces the first. The result is
// stored even when the read failed, so such a file is not read again until its date changes.
EnteteNatif PreviewPyramid::enteteNatif(const QString& path) {
    const cache::FaitsFichier f = cache::faitsFichier(path);
    const QString cle = path + QLatin1Char('#') + f.dateModif;
    PyramideTableEntetes& table = pyramideTableEntetes();
    {
        std::lock_guard<std::mutex> verrou(table.verrou);
        const auto it = table.entetes.constFind(cle);
        if (it != table.entetes.constEnd()) return it.value();
    }
    table.lectures.fetch_add(1, std::memory_order_relaxed);
    EnteteNatif e;
    const std::string chemin = path.toStdString();
    if (RawDecoder::isRawFile(chemin)) {
        if (const auto meta = RawDecoder::readMetadata(chemin, nullptr)) e = enteteNatifRaw(*meta);
    } else {
        // size() normally needs only the header, not the pixels. It ignores the orientation, which
        // does not matter for the long edge.
        const QSize taille = QImageReader(path).size();
        if (taille.width() >= 0 && taille.height() >= 0) {
            e.largeur = taille.width();
            e.hauteur = taille.height();
        }
    }
    std::lock_guard<std::mutex> verrou(table.verrou);
    table.entetes.insert(cle, e);
    return e;
}

int64_t PreviewPyramid::lecturesDEnTeteNatif() {
    return pyramideTableEntetes().lectures.load(std::memory_order_relaxed);
}

QImage PreviewPyramid::charger(const QString& fichier) const {
    QImage image;
    if (!cache::lireDuCache(fichier, &image)) return {};
    return image;
}

QImage PreviewPyramid::level(const QString& path, Level level, QString* error) {
    const QString fichier = cacheFilePath(path, int(level));
    // A stored file that cannot be read counts as missing: the level is built again and written
    // over it.
    if (QFile::exists(fichier)) {
        QImage image = charger(fichier);
        if (!image.isNull()) return image;
    }
    return generateAndStore(path, int(level), error);
}

// Picks the smallest level that is large enough. With a native edge of 6000 the levels are 750,
// 1500 and 3000: asking for 360 gives Eighth, 1000 gives Quarter and 1600 gives Half. Half is also
// the answer beyond 3000, and an unknown size falls back to Eighth.
QImage PreviewPyramid::thumbnail(const QString& path, int minLongEdge, QString* error) {
    const int n = nativeLongEdge(path);
    Level choix = Eighth;
    if (n > 0 && n / 8 < minLongEdge) choix = minLongEdge > n / 4 ? Half : Quarter;
    return level(path, choix, error);
}

// Never builds anything; a null image means no level is stored or the chosen one could not be
// read. The file facts are read once so that the three names describe the same state of the photo.
QImage PreviewPyramid::cachedLevel(const QString& path, int minLongEdge) const {
    const cache::FaitsFichier faits = cache::faitsFichier(path);
    const int niveaux[3] = {Eighth, Quarter, Half};
    QString present[3];
    bool aucun = true;
    for (int i = 0; i < 3; ++i) {
        const QString f = cheminNiveau(path, faits, niveaux[i]);
        if (!QFile::exists(f)) continue;
        present[i] = f;
        aucun = false;
    }
    if (aucun) return {};  // no header read for a photo without levels
    const int n = nativeLongEdge(path);
    QString choisi;
    // Runs from the smallest level upwards. With a native edge of 6000 and 1000 wanted, Eighth
    // (750) is passed over and Quarter (1500) taken if present, else Half.
    for (int i = 0; i < 3 && choisi.isEmpty(); ++i)
        if (!present[i].isEmpty() && n > 0 && n / niveaux[i] >= minLongEdge) choisi = present[i];
    // No stored level is large enough, or the native size is unknown: take the largest one
    // present, even if it is too small.
    for (int i = 2; i >= 0 && choisi.isEmpty(); --i) choisi = present[i];
    return charger(choisi);
}

QImage PreviewPyramid::niveauDepuisBase(const QImage& base, int level, int natif) const {
    const int b = std::max(base.width(), base.height());
    // The target comes from the native edge because the base may already be reduced. For a native
    // 6000 and a base of 3000, level 4 must be 1500; dividing the base would give 750. The floor
    // of 1 keeps tiny images from reaching size 0.
    const int cible = natif > 0 ? std::max(1, natif / level) : std::max(1, b / level);
    return cache::ajusterDans(base, cible);
}

void PreviewPyramid::storeLevel(const QString& path, int level, const QImage& image) {
    if (image.isNull()) return;
    const int64_t taille = cache::ecrireJpegAtomique(cacheFilePath(path, level), image, jpegQuality_);
    // A negative size marks a failed write, which must not count towards the next sweep.
    if (taille >= 0) maybeEvict(taille);
}

void PreviewPyramid::deriveEtStocke(const QString& path, const QImage& base, const int* levels, int count) {
    if (count <= 0 || base.isNull() || levels == nullptr) return;
    const int natif = nativeLongEdge(path);
    auto un = [&](int i) { storeLevel(path, levels[i], niveauDepuisBase(base, levels[i], natif)); };
    // One thread means the calling thread does the work, without going through the pool.
    if (threads_ <= 1) {
        for (int i = 0; i < count; ++i) un(i);
        return;
    }
    taches::enParallele(taches::Pool::Vignettes, count, un);
}

// Splits the picture into horizontal bands of at least 64 rows: 4000 rows and 8 bands give 500
// rows each, while 100 rows give a single band and take the undivided path. So does a picture
// whose channel count or pixel count does not match its dimensions, since the band offsets below
// would be wrong for it.
std::vector<uint8_t> PreviewPyramid::conversionAffichage(const ImageBuffer& image, int bandes) {
    int n = std::min(bandes, image.height / 64);
    const size_t attendu = size_t(std::max(image.width, 0)) * size_t(std::max(image.height, 0)) * 3;
    if (n < 2 || image.width <= 0 || image.height <= 0 || image.channels != 3 || image.pixels.size() != attendu)
        return ColorTransform::linearToDisplaySRGB(image);
    std::vector<uint8_t> sortie(attendu);
    std::atomic<bool> echec{false};
    const size_t ligne = size_t(image.width) * 3;
    auto bande = [&](int i) {
        // Each band ends where the next begins, so rounding leaves no gap or overlap: 1000 rows in
        // 3 bands give 0-333, 333-666 and 666-1000. The product is computed in 64 bits to avoid
        // overflow.
        const int y0 = int(int64_t(i) * image.height / n);
        const int y1 = int(int64_t(i + 1) * image.height / n);
        ImageBuffer morceau;
        morceau.width = image.width;
        morceau.height = y1 - y0;
        morceau.channels = 3;
        // The conversion of a band must start from the same colour state as the whole picture, or
        // the bands would differ.
        morceau.colorState = image.colorState;
        morceau.pixels.assign(image.pixels.begin() + ptrdiff_t(size_t(y0) * ligne),
                              image.pixels.begin() + ptrdiff_t(size_t(y1) * ligne));
        const std::vector<uint8_t> octets = ColorTransform::linearToDisplaySRGB(morceau);
        // One bad band empties the whole result, rather than leaving a strip of zeros in the
        // picture.
        if (octets.size() != size_t(y1 - y0) * ligne) {
            echec.store(true);
            return;
        }
        // Bands write to separate ranges of sortie, so no lock is needed.
        std::memcpy(sortie.data() + size_t(y0) * ligne, octets.data(), octets.size());
    };
    // bande refers to local variables, and echec is read just after, so this call must return only
    // when every band is done.
    taches::enParallele(taches::Pool::Vignettes, n, bande);
    if (echec.load()) return {};
    return sortie;
}

// Gives the image the levels are scaled from, or a null one with the reason in error when the
// caller passed a pointer.
QImage PreviewPyramid::acquireBase(const QString& path, QString* error) {
    const std::string chemin = path.toStdString();
    if (RawDecoder::isRawFile(chemin)) {
        // The develop view's picture of the unedited photo, at half size.
        std::string message;
        const ImageRgb rendu = renduParDefaut(chemin, &message);
        if (rendu.isNull()) {
            if (error != nullptr) *error = QString::fromStdString(message);
            return {};
        }
        // The QImage only wraps the pixels of rendu, which die on return, so copy() is required.
        // The row length is given explicitly because QImage would otherwise expect rows aligned to
        // 4 bytes.
        return QImage(rendu.rgb8.data(), rendu.width, rendu.height, rendu.width * 3, QImage::Format_RGB888).copy();
    }
    QImageReader lecteur(path);
    // Applies the orientation stored in the file, so the levels are saved upright.
    lecteur.setAutoTransform(true);
    QImage image = lecteur.read();
    if (!image.isNull()) return image;
    // The rendered formats Qt's reader lacks (HEIF) through the engine's reader.
    std::string message;
    const ImageRgb rgb = apercuSRGB8(chemin, 0, &message);
    if (!rgb.isNull() && rgb.bits == 8)
        return QImage(rgb.rgb8.data(), rgb.width, rgb.height, rgb.width * 3, QImage::Format_RGB888).copy();
    // When both readers fail, the caller gets the message of Qt's reader; the engine's own is
    // dropped.
    if (error != nullptr) *error = lecteur.errorString();
    return image;
}

QImage PreviewPyramid::generateAndStore(const QString& path, int level, QString* error) {
    // Created before the decoding so that the time spent there counts in the build period; the
    // destructor ends the build on the early return too.
    PyramideConstruction construction(*this);
    const int natif = nativeLongEdge(path);
    const QImage base = acquireBase(path, error);
    if (base.isNull()) return {};
    // The image is returned whether or not it could be stored, so a full disk costs only the
    // cached copy.
    QImage image = niveauDepuisBase(base, level, natif);
    storeLevel(path, level, image);
    return image;
}

void PreviewPyramid::generateAll(const QString& path) {
    int manquants[3];
    const int n = pyramideNiveauxManquants(*this, path, manquants);
    // With nothing missing, the photo is neither decoded nor counted as a build.
    if (n == 0) return;
    {
        // The inner block ends the build before the closing sweep, so that sweep's time is not
        // counted as building.
        PyramideConstruction construction(*this);
        const QImage base = acquireBase(path, nullptr);
        if (!base.isNull()) deriveEtStocke(path, base, manquants, n);
    }
    enforceBudget();
}

void PreviewPyramid::generateAllFromBase(const QString& path, const QImage& base) {
    int manquants[3];
    const int n = pyramideNiveauxManquants(*this, path, manquants);
    if (n == 0) return;
    {
        PyramideConstruction construction(*this);
        // A null base stores nothing here, and the levels stay missing for a later call.
        deriveEtStocke(path, base, manquants, n);
    }
    enforceBudget();
}

void PreviewPyramid::storeRenderedPreview(const QString& path, const QImage& image) {
    {
        PyramideConstruction construction(*this);
        // Unlike the two methods above, this writes the levels even when their files exist,
        // because the new picture replaces them.
        const int tous[3] = {Half, Quarter, Eighth};
        deriveEtStocke(path, image, tous, 3);
    }
    enforceBudget();
}

int PreviewPyramid::enforceBudget() {
    // If another thread is already sweeping, waiting would only repeat its work, so this call
    // returns 0 at once.
    std::unique_lock<std::mutex> verrou(budgetMutex_, std::try_to_lock);
    if (!verrou.owns_lock()) return 0;
    // Reset before the folder is listed, so bytes written during the sweep count towards the next
    // one.
    ecritsDepuisBudget_.store(0);
    const int64_t budget = diskBudgetBytes();

    struct Fichier {
        std::string nom;
        int64_t taille;
        int64_t modifNs;
    };
    std::vector<Fichier> fichiers;
    int64_t total = 0;
    const int dossier = ::open(QFile::encodeName(dossier_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier < 0) return 0;
    // From here the stream owns the descriptor, so it is closed by hand only when fdopendir fails.
    DIR* liste = ::fdopendir(dossier);
    if (liste == nullptr) {
        ::close(dossier);
        return 0;
    }
    while (const dirent* e = ::readdir(liste)) {
        // Files whose names are not the cache's are neither counted nor deleted, which matters
        // when the configured folder holds something else.
        if (!cache::estNomDuCache(e->d_name)) continue;
        struct stat st {};
        // Links are not followed and only regular files count. A file that vanished since the
        // listing fails here and is skipped.
        if (::fstatat(dossier, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        fichiers.push_back({e->d_name, int64_t(st.st_size),
                            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        total += int64_t(st.st_size);
    }
    int supprimes = 0;
    if (total > budget) {
        // Oldest modification first. With a budget of 100 and files of 60, 30 and 40 from oldest
        // to newest, the total of 130 falls to 70 after the first deletion and the sweep stops.
        std::sort(fichiers.begin(), fichiers.end(),
                  [](const Fichier& a, const Fichier& b) { return a.modifNs < b.modifNs; });
        for (const Fichier& f : fichiers) {
            if (total <= budget) break;
            // The size is subtracted only after a successful deletion; otherwise the loop goes on
            // to the next file and still aims for the budget.
            if (::unlinkat(dossier, f.nom.c_str(), 0) == 0) {
                total -= f.taille;
                ++supprimes;
            }
        }
    }
    ::closedir(liste);  // closes dossier too
    return supprimes;
}

void PreviewPyramid::maybeEvict(int64_t bytes) {
    // fetch_add returns the value before the addition, hence the second + bytes. Sweeping only
    // from kSeuilEviction spares a folder listing at each write, so the folder can go over its
    // budget between sweeps.
    const int64_t total = ecritsDepuisBudget_.fetch_add(bytes) + bytes;
    if (total >= kSeuilEviction) enforceBudget();
}

void PreviewPyramid::constructionCommence() {
    // Builds can start and end on several threads, and suivi_ has no lock of its own, so each
    // access to it takes suiviMutex_.
    std::lock_guard<std::mutex> verrou(suiviMutex_);
    suivi_.commence(pyramideMaintenantMs());
}

void PreviewPyramid::constructionTerminee() {
    std::lock_guard<std::mutex> verrou(suiviMutex_);
    suivi_.termine(pyramideMaintenantMs());
}

int PreviewPyramid::constructionsEnCours() const {
    std::lock_guard<std::mutex> verrou(suiviMutex_);
    return suivi_.enCours;
}

int64_t PreviewPyramid::msPeriodeConstruction() const {
    std::lock_guard<std::mutex> verrou(suiviMutex_);
    return suivi_.periode(pyramideMaintenantMs());
}

bool PreviewPyramid::retourConstructionVisible() const {
    std::lock_guard<std::mutex> verrou(suiviMutex_);
    return suivi_.visible(pyramideMaintenantMs());
}

// The rule of SuiviConstructions::visible on plain numbers: with no build running, a period of 800
// ms shows at 300 ms after the end but not at 301, and a period of 499 ms never shows.
bool PreviewPyramid::doitMontrerRetour(int enCours, int64_t periodeMs, int64_t depuisFinMs) {
    return periodeMs >= 500 && (enCours > 0 || depuisFinMs <= 300);
}

}  // namespace vantorel
