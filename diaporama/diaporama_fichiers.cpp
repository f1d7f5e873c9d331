/*
 * Turns a slideshow project into JSON text and back, and derives the folder and file name it is
 * stored under. Saving sends the text of diaporamaTexte through a QSaveFile; opening does a
 * bounded read, then hands the bytes to diaporamaLireTexte. Both directions pass through
 * diaporamaNormaliser, so the file written and the project handed back both respect the limits. A
 * missing or mistyped field takes its default, whereas broken JSON or a version other than 1 fails
 * the whole read.
 */
#include "diaporama/diaporama_fichiers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <string>

#include "engine/model/file_access.h"

namespace vantorel::diaporama {
namespace {

// No-break space put before the colon of the messages, so that a line wrap cannot separate the
// two.
const QChar kInsecableFichiers(0x00A0);

// Returns false so that a caller can report and leave in one statement; a null `erreur` drops the
// message.
bool echecFichier(QString* erreur, const QString& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

QString illisible(const QString& chemin) {
    // Both values go through one arg call: a "%1" inside the path is not taken for a placeholder.
    return QStringLiteral("Diaporama illisible%1: %2").arg(kInsecableFichiers, chemin);
}

// Integers only: a fraction, a string or another type gives the default.
int entier(const QJsonObject& o, const char* cle, int defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isDouble() ? v.toInt(defaut) : defaut;
}

// Checks the type only; diaporamaNormaliser brings the value into range once the project is
// filled.
double reel(const QJsonObject& o, const char* cle, double defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isDouble() ? v.toDouble() : defaut;
}

// Truncated towards zero; a number beyond 64 bits gives the default.
std::int64_t entier64(const QJsonObject& o, const char* cle, std::int64_t defaut) {
    const QJsonValue v = o.value(QLatin1String(cle));
    if (!v.isDouble()) return defaut;
    const double d = std::trunc(v.toDouble());
    // 2^63 is about 9.223e18, so within these bounds the cast below cannot overflow, which would
    // be undefined.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return defaut;
    return std::int64_t(d);
}

QString texte(const QJsonObject& o, const char* cle) {
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isString() ? v.toString() : QString();
}

}  // namespace

QString diaporamasDirPourCatalogue(const QString& cheminCatalogue) {
    const QFileInfo info(cheminCatalogue);
    // completeBaseName drops the last extension only: "Famille.ete.vtcat" gives
    // "Famille.ete.diaporamas".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".diaporamas"));
}

QString diaporamaFichierDuNom(const QString& nom) {
    QString s = nom.trimmed();
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == ' ' ||
                           u == '-' || u == '_';
        // Non-ASCII letters are kept while ASCII punctuation, path separators included, is not:
        // "Été 2/3" gives "Été 2-3.json". A character stored as a surrogate pair becomes two
        // dashes.
        const bool autorise = u < 0x80 ? ascii : (!c.isSurrogate() && c.isLetterOrNumber());
        if (!autorise) c = QLatin1Char('-');
    }
    // Reached for an empty or blank name; "//" has already become "--" and keeps that form.
    if (s.isEmpty()) s = QStringLiteral("diaporama");
    return s + QStringLiteral(".json");
}

QString diaporamaCheminProjet(const QString& dossier, const QString& nom) {
    return QDir(dossier).filePath(diaporamaFichierDuNom(nom));
}

QByteArray diaporamaTexte(const DiaporamaProjet& projet) {
    // Works on a copy since the caller's project is const. Normalising first also keeps NaN, which
    // JSON cannot represent, out of the durations and the transition.
    DiaporamaProjet p = projet;
    diaporamaNormaliser(p);
    QJsonObject o;
    // diaporamaLireTexte refuses a file whose version is not this number, so the two must change
    // together.
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("nom"), p.nom);
    o.insert(QStringLiteral("largeur"), p.largeur);
    o.insert(QStringLiteral("hauteur"), p.hauteur);
    o.insert(QStringLiteral("cadence"), p.cadence);
    o.insert(QStringLiteral("transition_s"), p.transition_s);
    o.insert(QStringLiteral("audio"), p.audio);
    QJsonArray entrees;
    for (const DiaporamaEntree& e : p.entrees) {
        QJsonObject j;
        // JSON numbers are handled here as doubles, exact for whole values up to 2^53.
        j.insert(QStringLiteral("id"), double(e.id));
        j.insert(QStringLiteral("empreinte"), double(e.empreinte));
        j.insert(QStringLiteral("chemin"), e.chemin);
        j.insert(QStringLiteral("nom"), e.nom);
        j.insert(QStringLiteral("duree_s"), e.duree_s);
        entrees.append(j);
    }
    o.insert(QStringLiteral("entrees"), entrees);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool diaporamaEnregistrer(const DiaporamaProjet& projet, const QString& chemin, QString* erreur) {
    const QString dossier = QFileInfo(chemin).absolutePath();
    // mkpath also succeeds when the folder already exists, so the first save and later ones take
    // the same path.
    if (!QDir().mkpath(dossier))
        return echecFichier(erreur, QStringLiteral("Dossier des diaporamas impossible à créer%1: %2").arg(kInsecableFichiers, dossier));
    const QString ecriture =
        QStringLiteral("Écriture du diaporama impossible (disque plein ou dossier protégé ?)%1: %2").arg(kInsecableFichiers, chemin);
    // QSaveFile writes to a temporary file and commit puts it in place of `chemin`. Leaving before
    // commit discards the temporary file, so the previous project survives each failure below.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) return echecFichier(erreur, ecriture);
    const QByteArray octets = diaporamaTexte(projet);
    if (fichier.write(octets) != octets.size()) {
        fichier.cancelWriting();
        return echecFichier(erreur, ecriture);
    }
    // Errors that show up late, such as a failed flush or rename, are reported by commit, so its
    // result decides whether the save succeeded.
    if (!fichier.commit()) return echecFichier(erreur, ecriture);
    return true;
}

bool diaporamaLireTexte(const QByteArray& octets, const QString& chemin, DiaporamaProjet* projet, QString* erreur) {
    QJsonParseError analyse{};
    const QJsonDocument doc = QJsonDocument::fromJson(octets, &analyse);
    if (analyse.error != QJsonParseError::NoError || !doc.isObject()) return echecFichier(erreur, illisible(chemin));
    const QJsonObject o = doc.object();
    // A missing or non-integer version reads as 0 and is refused like an unknown one.
    if (entier(o, "version", 0) != 1) return echecFichier(erreur, QStringLiteral("Version de diaporama inconnue."));
    DiaporamaProjet p;
    p.nom = texte(o, "nom");
    p.largeur = entier(o, "largeur", 1920);
    p.hauteur = entier(o, "hauteur", 1080);
    p.cadence = entier(o, "cadence", 30);
    p.transition_s = reel(o, "transition_s", 0.5);
    p.audio = texte(o, "audio");
    const QJsonValue liste = o.value(QLatin1String("entrees"));
    // Without an "entrees" array the project is still accepted, with no views.
    if (liste.isArray()) {
        for (const QJsonValue& v : liste.toArray()) {
            const QJsonObject j = v.toObject();  // not an object: an empty one, all defaults
            DiaporamaEntree e;
            e.id = entier64(j, "id", -1);
            e.empreinte = entier64(j, "empreinte", 0);
            e.chemin = texte(j, "chemin");
            e.nom = texte(j, "nom");
            e.duree_s = reel(j, "duree_s", 4);
            p.entrees.append(e);
        }
    }
    // Runs after the views are read because their minimum duration depends on the transition.
    // `*projet` is assigned only after this, so a failed read leaves it as it was; a null pointer
    // makes the call a plain validity check.
    diaporamaNormaliser(p);
    if (projet != nullptr) *projet = p;
    return true;
}

bool diaporamaOuvrir(const QString& chemin, DiaporamaProjet* projet, QString* erreur) {
    std::string contenu;
    // A result other than ok, an oversized file included, ends in the same unreadable message.
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kTailleMaxProjet, contenu) !=
        engine::LectureFichier::ok)
        return echecFichier(erreur, illisible(chemin));
    return diaporamaLireTexte(QByteArray::fromStdString(contenu), chemin, projet, erreur);
}

}  // namespace vantorel::diaporama
