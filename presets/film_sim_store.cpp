/*
 * Finds film simulation tables on disk, loads them for the engine, and imports or deletes the
 * user's own. A table is known by an identifier, its path relative to a root folder; scanning
 * produces identifiers and resolving turns one back into a path, both taking the roots in the same
 * priority order. Loading picks a text parser or a picture decoder by extension, and both end in
 * the same size check. Imports are checked before anything is written and always stored as .cube
 * files in one folder of the data directory, the only place deletion accepts.
 */
#include "presets/film_sim_store.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/decode/lut_files.h"
#include "engine/model/file_access.h"
#include "engine/ops/effects/film_sim.h"

namespace vantorel {

// Serves both as the folder name on disk and as the first part of imported identifiers. Another
// value would leave earlier imports undeletable through supprimerLut and break identifiers already
// kept.
const QString FilmSimStore::kLutsImportees = QStringLiteral("LUT importées");

namespace {

// The context is given by hand because these are free functions, without a class's own tr().
QString trFilmSim(const char* texte) { return QCoreApplication::translate("FilmSimStore", texte); }

void poserErreurFilm(QString* erreur, const QString& message) {
    if (erreur != nullptr) *erreur = message;
}

// Links and ".." are resolved. The result is empty when the file does not exist, which
// sousRacineFilm refuses.
QString canoniqueFilm(const QString& chemin) { return QFileInfo(chemin).canonicalFilePath(); }

// True when `chemin` (canonical) is `racine` (canonical) or lies below it.
bool sousRacineFilm(const QString& chemin, const QString& racine) {
    if (chemin.isEmpty() || racine.isEmpty()) return false;
    // The closing slash keeps a sibling with the same beginning out: under "/a/lut",
    // "/a/lut/x.png" passes and "/a/lut2/x.png" does not. A root of "/" already ends with one.
    const QString prefixe = racine.endsWith(QLatin1Char('/')) ? racine : racine + QLatin1Char('/');
    return chemin.startsWith(prefixe);
}

// An identifier names a file below a root: relative, no "." or ".." part, no
// empty part, no backslash.
bool identifiantSur(const QString& id) {
    if (id.isEmpty() || id.startsWith(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) ||
        id.contains(QChar(0)))
        return false;
    for (const QStringView partie : QStringView(id).split(QLatin1Char('/'))) {
        // "A/x.png" passes, while "A/../x.png", "A//x.png" and "A/" are refused, the last for its
        // empty final part.
        if (partie.isEmpty() || partie == QLatin1String(".") || partie == QLatin1String("..")) return false;
    }
    return true;
}

QString premierMotFilm(const QString& nom) {
    const qsizetype espace = nom.indexOf(QLatin1Char(' '));
    // "Alpha 100" gives "Alpha"; a name without a space is its own first word.
    return espace < 0 ? nom : nom.left(espace);
}

// Common exit of both loaders: a table of the wrong size becomes null, a good one is moved, not
// copied, into a shared read-only object.
std::shared_ptr<const engine::Clut3D> partagerTable(engine::Clut3D&& table) {
    if (!FilmSimStore::tableValide(table)) return nullptr;
    return std::make_shared<const engine::Clut3D>(std::move(table));
}

// The largest table file read: a level-16 Hald picture, or a 64-point .cube.
constexpr std::size_t kFilmOctetsMax = std::size_t(64) << 20;

// A regular file of at most kFilmOctetsMax: a FIFO or a device under a
// table's name is refused at once.
bool lireToutFilm(const QString& chemin, QByteArray& contenu) {
    std::string octets;
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kFilmOctetsMax, octets) !=
        engine::LectureFichier::ok)
        return false;
    contenu = QByteArray::fromStdString(octets);
    return true;
}

// A Hald picture of level n is a square of side n³ holding a cube of side n². Level 8 is 512 × 512
// pixels, that is 262144, which equals 64³, one pixel for each cube entry. Pixels are copied in
// reading order, left to right and top to bottom. Anything that fails on the way returns null.
std::shared_ptr<const engine::Clut3D> chargerHald(const QString& chemin) {
    QByteArray contenu;
    if (!lireToutFilm(chemin, contenu)) return nullptr;
    // The buffer refers to contenu without copying it, so contenu must outlive the reader.
    QBuffer tampon(&contenu);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    // A pixel's position is its index in the table; applying an orientation tag would shuffle the
    // colours.
    lecteur.setAutoTransform(false);
    // A size the header already shows to be no Hald level is refused unread.
    const QSize annonce = lecteur.size();
    if (annonce.isValid()) {
        // The cube root is rounded, then proved in integers: 500 gives 7.94, rounded to 8, but 8³
        // is 512, so 500 is refused. Level 1 is refused as well, since its cube would have a
        // single point.
        const int n = int(std::lround(std::cbrt(double(annonce.width()))));
        if (annonce.width() != annonce.height() || n <= 1 || qint64(n) * n * n != annonce.width()) return nullptr;
    }
    const QImage image = lecteur.read();
    // Checked again on the decoded picture, because the header may not have announced a size.
    if (image.isNull() || image.width() != image.height()) return nullptr;
    const int w = image.width();
    const int niveau = int(std::lround(std::cbrt(double(w))));
    if (niveau <= 1 || qint64(niveau) * niveau * niveau != w) return nullptr;
    // One division per possible byte value instead of one per sample: 0 gives 0.0, 128 about
    // 0.502, 255 exactly 1.0.
    std::array<float, 256> echelle{};
    for (int v = 0; v < 256; ++v) echelle[size_t(v)] = float(v) / 255.0f;
    engine::Clut3D table;
    table.size = uint32_t(niveau) * uint32_t(niveau);
    // w² pixels of three channels. The loops below write through a raw pointer and rely on this
    // exact size.
    table.values.resize(size_t(w) * size_t(w) * 3);
    float* sortie = table.values.data();
    // The formats PNG decoding gives are read in place; any other is
    // converted to 8-bit RGB first (alpha dropped).
    const QImage::Format format = image.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        for (int y = 0; y < w; ++y) {
            const auto* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x, sortie += 3) {
                sortie[0] = echelle[size_t(qRed(ligne[x]))];
                sortie[1] = echelle[size_t(qGreen(ligne[x]))];
                sortie[2] = echelle[size_t(qBlue(ligne[x]))];
            }
        }
    } else if (format == QImage::Format_Grayscale8) {
        for (int y = 0; y < w; ++y) {
            const uchar* ligne = image.constScanLine(y);
            // Grey is repeated in all three channels, as the table always holds RGB triplets.
            for (int x = 0; x < w; ++x, sortie += 3) sortie[0] = sortie[1] = sortie[2] = echelle[ligne[x]];
        }
    } else {
        const QImage rgb = format == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
        if (rgb.isNull()) return nullptr;
        const size_t octetsLigne = size_t(w) * 3;
        for (int y = 0; y < w; ++y) {
            // Rows are fetched one by one because QImage pads them to four bytes: at level 3 a row
            // has 81 bytes of colour and takes 84.
            const uchar* ligne = rgb.constScanLine(y);
            for (size_t i = 0; i < octetsLigne; ++i) sortie[i] = echelle[ligne[i]];
            sortie += octetsLigne;
        }
    }
    return partagerTable(std::move(table));
}


}  // namespace

bool FilmSimStore::tableValide(const engine::Clut3D& table) {
    // Widened to 64 bits before multiplying, since a 32-bit product would already overflow at a
    // side of 1626. Two points per axis are the least that interpolation can work between.
    const uint64_t n = table.size;
    return n >= 2 && uint64_t(table.values.size()) == n * n * n * 3;
}

QString FilmSimStore::dataDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/filmsim");
}

QStringList FilmSimStore::rootDirsFor(const QString& appDir, const QString& dataDir, const QString& configuredDir) {
    struct Candidat {
        QString chemin;
        bool ressource;
    };
    std::vector<Candidat> candidats;
    // The order of this list is the priority: the configured folder, then the user's data, then
    // the places beside the program. When two roots hold the same relative path, the earlier one
    // wins in scanRoots and in resolveIn.
    if (!configuredDir.isEmpty()) candidats.push_back({configuredDir, false});
    if (!dataDir.isEmpty()) candidats.push_back({dataDir, false});
    if (!appDir.isEmpty()) {
        candidats.push_back({appDir + QStringLiteral("/../Resources/filmsim"), true});
        candidats.push_back({appDir + QStringLiteral("/../../../assets/filmsim"), true});
        candidats.push_back({appDir + QStringLiteral("/../share/ardelune-studio/filmsim"), true});
    }
    QStringList racines;
    for (const Candidat& c : candidats) {
        const QFileInfo info(c.chemin);
        if (!info.isDir()) continue;
        // Folders located from the program's path count only with this file inside, so an
        // unrelated folder that happens to sit there is not scanned. The user's own folders need
        // no such mark.
        if (c.ressource && !QFileInfo(c.chemin + QStringLiteral("/ATTRIBUTION.txt")).isFile()) continue;
        // Canonical paths let one folder reached by two routes be listed once.
        const QString chemin = info.canonicalFilePath();
        if (!chemin.isEmpty() && !racines.contains(chemin)) racines << chemin;
    }
    return racines;
}

QStringList FilmSimStore::rootDirs() {
    // Read at each call, so a changed folder takes effect on the next scan or resolve without a
    // restart.
    const QString configure = QSettings().value(QStringLiteral("filmsim/dossier")).toString();
    return rootDirsFor(QCoreApplication::applicationDirPath(), dataDir(), configure);
}

bool FilmSimStore::texteNoirEtBlanc(const QString& texte) {
    const QString bas = texte.toLower();
    // "bw" needs a space on both sides, so that it is not found inside a longer word; the other
    // terms match anywhere, in either case.
    return bas.contains(QLatin1String("noir")) || bas.contains(QLatin1String("black")) ||
           bas.contains(QLatin1String("b&w")) || bas.contains(QLatin1String(" bw "));
}

QList<FilmSimStore::Entry> FilmSimStore::scan() { return scanRoots(rootDirs()); }

QList<FilmSimStore::Entry> FilmSimStore::scanRoots(const QStringList& roots) {
    QList<Entry> entrees;
    std::set<QString> vus;
    const QStringList filtres{QStringLiteral("*.png"), QStringLiteral("*.PNG"), QStringLiteral("*.cube"),
                              QStringLiteral("*.CUBE")};
    for (const QString& racine : roots) {
        const QDir dossier(racine);
        const QString racineCanonique = QFileInfo(racine).canonicalFilePath();
        QDirIterator it(racine, filtres, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // Hidden files and files inside hidden folders stay out.
            const QString relatif = dossier.relativeFilePath(info.absoluteFilePath());
            bool cache = false;
            for (const QStringView partie : QStringView(relatif).split(QLatin1Char('/')))
                cache = cache || partie.startsWith(QLatin1Char('.'));
            // The set spans all roots: a relative path already met in an earlier root is dropped,
            // which matches the file resolveIn would choose for that identifier.
            if (cache || !vus.insert(relatif).second) continue;
            Entry e;
            e.id = relatif;
            e.path = info.absoluteFilePath();
            e.name = info.completeBaseName();
            e.isCube = info.suffix().compare(QLatin1String("cube"), Qt::CaseInsensitive) == 0;
            const QString dossierFichier = QFileInfo(info.absolutePath()).canonicalFilePath();
            // A file directly in the root has no folder to name its group, so "Alpha 100.png" goes
            // under "Alpha". Deeper down the nearest folder is used: "A/B/c.png" goes under "B".
            e.group = dossierFichier == racineCanonique ? premierMotFilm(e.name) : info.dir().dirName();
            // The added space lets a name ending in " BW" match the " bw " test, which the
            // relative path misses because the extension follows. Cube files are never marked.
            e.blackAndWhite = !e.isCube && (texteNoirEtBlanc(relatif) || texteNoirEtBlanc(e.name + QLatin1Char(' ')));
            entrees << e;
        }
    }
    // Pictures come before cubes, colour before black and white, then group and name without
    // regard to case. Entries equal on all four have no guaranteed order.
    std::sort(entrees.begin(), entrees.end(), [](const Entry& a, const Entry& b) {
        if (a.isCube != b.isCube) return !a.isCube;
        if (a.blackAndWhite != b.blackAndWhite) return !a.blackAndWhite;
        const int g = a.group.compare(b.group, Qt::CaseInsensitive);
        if (g != 0) return g < 0;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entrees;
}

QString FilmSimStore::resolveIn(const QStringList& roots, const QString& id) {
    if (!identifiantSur(id)) return {};
    for (const QString& racine : roots) {
        const QString chemin = racine + QLatin1Char('/') + id;
        // exists() follows links, so a dangling one is passed over and the next root is tried, as
        // it is when the file lies outside its root.
        if (!QFileInfo::exists(chemin)) continue;
        // A link inside a root may point anywhere: the file must stay under it.
        if (!sousRacineFilm(canoniqueFilm(chemin), canoniqueFilm(racine))) continue;
        return chemin;
    }
    return {};
}

QString FilmSimStore::resolve(const QString& id) {
    // Checked here as well, so a malformed identifier costs no settings read and no folder lookup.
    if (!identifiantSur(id)) return {};
    return resolveIn(rootDirs(), id);
}

// Null stands for every failure: an empty path, as resolve returns for an unknown identifier, an
// unreadable file or a table of the wrong size. Anything not ending in "cube" is tried as a
// picture.
std::shared_ptr<const engine::Clut3D> FilmSimStore::charger(const QString& path) {
    if (path.isEmpty()) return nullptr;
    if (QFileInfo(path).suffix().compare(QLatin1String("cube"), Qt::CaseInsensitive) == 0) {
        QByteArray contenu;
        if (!lireToutFilm(path, contenu)) return nullptr;
        return partagerTable(engine::ops::parseCubeLut(contenu.toStdString(), nullptr));
    }
    return chargerHald(path);
}

void FilmSimStore::registerEngineLoader() {
    engine::filmsim::setLoader([](const std::string& id) -> std::shared_ptr<const engine::Clut3D> {
        // The identifier is decoded as UTF-8 with its explicit length. An unknown one needs no
        // test here, since the empty path makes charger return null.
        return charger(resolve(QString::fromUtf8(id.data(), qsizetype(id.size()))));
    });
}

QString FilmSimStore::importDir() {
    const QString donnees = dataDir();
    if (donnees.isEmpty()) return {};
    const QString chemin = donnees + QLatin1Char('/') + kLutsImportees;
    // Created on demand; mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(chemin)) return {};
    return chemin;
}

namespace {

// Written whole or not at all through a new file renamed over the name: a
// link planted there is replaced, never written through, and a failed
// write leaves nothing behind.
bool remplacerFilm(const QString& cible, const void* octets, std::size_t taille) {
    return engine::remplacerFichier(QFile::encodeName(cible).toStdString(), octets, taille, nullptr) ==
           engine::EcritureFichier::ok;
}

// The common steps of both imports: read, parse, check, name the target.
// Returns the target path, or empty with the message set.
QString preparerImport(const QString& source, bool cube, engine::Clut3D& table, QByteArray& contenu, QString* erreur) {
    const QFileInfo info(source);
    // On success contenu keeps the raw bytes and table the parsed result: the .cube import writes
    // the former, the .3dl import the latter.
    if (!lireToutFilm(source, contenu)) {
        poserErreurFilm(erreur, trFilmSim("Impossible de lire «\u00a0%1\u00a0».").arg(info.fileName()));
        return {};
    }
    std::string message;
    table = cube ? engine::ops::parseCubeLut(contenu.toStdString(), &message)
                 : engine::ops::parse3dlLut(contenu.toStdString(), &message);
    if (!FilmSimStore::tableValide(table)) {
        const char* modele = cube ? "« %1 » n'est pas une LUT .cube valide\u00a0: %2"
                                  : "« %1 » n'est pas une LUT .3dl valide\u00a0: %2";
        poserErreurFilm(erreur, trFilmSim(modele).arg(info.fileName(), QString::fromStdString(message)));
        return {};
    }
    // Asked for only once the table has passed, so a bad source does not create the folder.
    const QString dossier = FilmSimStore::importDir();
    if (dossier.isEmpty()) {
        poserErreurFilm(erreur, trFilmSim("Impossible de créer le dossier des LUT importées."));
        return {};
    }
    // Only the last extension is replaced: "a.b.3dl" becomes "a.b.cube". "x.cube" and "x.3dl"
    // therefore share one target, and the second import is refused until the first is deleted.
    const QString cible = dossier + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".cube");
    // A file or folder of ours at the name is an earlier import; anything
    // else there (a link, a FIFO) is replaced, never followed.
    struct ::stat st {};
    if (::lstat(QFile::encodeName(cible).constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        poserErreurFilm(erreur, trFilmSim("Une LUT nommée «\u00a0%1\u00a0» est déjà importée.").arg(info.completeBaseName()));
        return {};
    }
    return cible;
}

}  // namespace

QString FilmSimStore::importerCube(const QString& path, QString* error) {
    if (error != nullptr) error->clear();
    engine::Clut3D table;
    QByteArray contenu;
    const QString cible = preparerImport(path, true, table, contenu, error);
    if (cible.isEmpty()) return {};
    // The bytes checked, not the source read again by name.
    if (!remplacerFilm(cible, contenu.constData(), std::size_t(contenu.size()))) {
        poserErreurFilm(error, trFilmSim("La copie de «\u00a0%1\u00a0» a échoué.").arg(QFileInfo(path).fileName()));
        return {};
    }
    // An identifier relative to the data directory, in the form resolve and supprimerLut take.
    return kLutsImportees + QLatin1Char('/') + QFileInfo(cible).fileName();
}

QString FilmSimStore::importer3dl(const QString& path, QString* error) {
    if (error != nullptr) error->clear();
    engine::Clut3D table;
    QByteArray contenu;
    const QString cible = preparerImport(path, false, table, contenu, error);
    if (cible.isEmpty()) return {};
    // Rewritten as .cube text because scanRoots and charger do not handle .3dl files.
    const std::string texte = engine::ops::ecrireCubeLut(table);
    if (!remplacerFilm(cible, texte.data(), texte.size())) {
        poserErreurFilm(error, trFilmSim("La conversion de «\u00a0%1\u00a0» a échoué.").arg(QFileInfo(path).fileName()));
        return {};
    }
    return kLutsImportees + QLatin1Char('/') + QFileInfo(cible).fileName();
}

bool FilmSimStore::supprimerLut(const QString& id, QString* error) {
    if (error != nullptr) error->clear();
    if (!id.startsWith(kLutsImportees + QLatin1Char('/'))) {
        poserErreurFilm(error, trFilmSim("Seules les LUT du groupe «\u00a0%1\u00a0» peuvent être supprimées.").arg(kLutsImportees));
        return false;
    }
    const QString donnees = dataDir();
    // Built from the data directory rather than through resolve, which could answer with a file of
    // the same identifier in a configured folder of higher priority.
    const QString chemin = donnees + QLatin1Char('/') + id;
    if (donnees.isEmpty() || !QFileInfo::exists(chemin)) {
        poserErreurFilm(error, trFilmSim("Fichier introuvable."));
        return false;
    }
    const QString fichier = canoniqueFilm(chemin);
    // The prefix test alone would let "LUT importées/../x.png" through. Once resolved, that path
    // lies outside the import folder and is refused here; the resolved path is also the one
    // removed.
    if (!sousRacineFilm(fichier, canoniqueFilm(donnees + QLatin1Char('/') + kLutsImportees))) {
        poserErreurFilm(error, trFilmSim("Chemin de LUT invalide."));
        return false;
    }
    if (!QFile::remove(fichier)) {
        poserErreurFilm(error, trFilmSim("La suppression de «\u00a0%1\u00a0» a échoué.").arg(QFileInfo(fichier).fileName()));
        return false;
    }
    return true;
}

// Neither the imports nor supprimerLut call this, so a caller that changes files has to do it
// separately.
void FilmSimStore::invalidateEngineCache() { engine::filmsim::clearCache(); }

}  // namespace vantorel
