/*
 * Prepares the looks of a print job's photos, then publishes the finished PDF only while those
 * looks stay usable. Preparation records the first failure instead of returning at once, so that
 * every later validity check reports it. Publication runs the writer on a temporary file, checks
 * the result through one open handle and copies it from that handle into a save file. Cancellation
 * and validity are tested again around each slow step, since either may change while the writer or
 * the copy runs.
 */
#include "print/ressources_impression.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "catalog/resources/resource_files.h"
#include "engine/looks/look_store.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/model/file_access.h"

namespace vantorel::print {

namespace {

// Returns false in every case, so that a caller can store its message and leave in one return
// statement; a null `sortie` drops the message.
bool ressourcesEchec(QString* sortie, const QString& message) {
    if (sortie != nullptr) *sortie = message;
    return false;
}

QString ressourcesTexte(const std::string& texte) { return QString::fromStdString(texte); }

// Also the most that is copied between two tests of cancellation and validity.
constexpr qint64 kTailleMorceau = qint64(1) << 20;
constexpr qint64 kTailleQueue = 1024;
// The largest PDF the writer may leave.
constexpr std::uint64_t kTaillePdfMax = std::uint64_t(64) << 30;

}  // namespace

bool RessourcesImpression::preparer(const QList<PhotoRecord>& liste, QString* erreurSortie) {
    photos = liste;
    looks.clear();
    erreur.clear();
    for (const PhotoRecord& photo : photos) {
        // A photo without resources adds nothing to `looks`, so the indices of the two lists may
        // differ: with three photos of which the second is unbound, looks[1] belongs to photos[2].
        if (photo.resources == nullptr) continue;
        engine::DevelopParams reglages;
        std::string message;
        if (!engine::fromCatalogJson(photo.develop_params.str(), &reglages, &message)) {
            // Leaves the loop rather than the method: valider, called at the end, turns the stored
            // text into the result. The looks prepared before the failure stay in the list, but a
            // non-empty `erreur` makes valider refuse them all.
            erreur = ressourcesTexte(resources::diagnostic(message));
            break;
        }
        engine::lierRessourcesCatalogue(&reglages, photo.resources, photo.id, photo.file_path.str());
        const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
        engine::looks::LookPrepare look = engine::looks::preparerLook(reglages, magasin, nullptr, {});
        if (!look.estUtilisable()) {
            erreur = ressourcesTexte(look.erreurCourante());
            break;
        }
        looks.push_back(std::move(look));
    }
    return valider(erreurSortie);
}

// Nothing is cached: each call asks every look again, so a job that was valid a moment ago may be
// refused now. A job with no bound photo has no look to ask and passes.
bool RessourcesImpression::valider(QString* erreurSortie) const {
    if (!erreur.isEmpty()) return ressourcesEchec(erreurSortie, erreur);
    for (const engine::looks::LookPrepare& look : looks)
        if (!look.estUtilisable()) return ressourcesEchec(erreurSortie, ressourcesTexte(look.erreurCourante()));
    return true;
}

bool RessourcesImpression::correspondA(const QList<PhotoRecord>& autres, bool exigerValidite) const {
    if (autres.size() != photos.size()) return false;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const PhotoRecord& a = photos[i];
        const PhotoRecord& b = autres[i];
        if (a.id != b.id || a.file_path.str() != b.file_path.str() ||
            a.develop_params.str() != b.develop_params.str() || a.iso != b.iso || a.resources != b.resources)
            return false;
    }
    // Without `exigerValidite`, a set whose preparation failed still matches the same photos.
    if (!exigerValidite) return true;
    if (!erreur.isEmpty()) return false;
    for (const engine::looks::LookPrepare& look : looks)
        if (!look.estUtilisable()) return false;
    return true;
}

bool publierPdfProtege(const QString& destination, const RessourcesImpression& ressources,
                       const EcrivainPdf& ecrivain, QString* erreur, const CancelToken* annulation) {
    const QString annule = QStringLiteral("Export annulé.");
    if (cancelRequested(annulation)) return ressourcesEchec(erreur, annule);
    if (!ressources.valider(erreur)) return false;

    const QString dossier = QFileInfo(destination).absolutePath();
    // Created in the destination's own folder, so a missing or unwritable folder is reported
    // before the writer does any work. The object deletes the file when it goes out of scope,
    // which covers the early returns below.
    QTemporaryFile temporaire(dossier + QStringLiteral("/.ar-print-XXXXXX.pdf"));
    if (!temporaire.open()) return ressourcesEchec(erreur, temporaire.errorString());
    // Asked for before close(): on Linux Qt may create the file without a name and gives it one
    // only on this call. Closing keeps the file on disk for the writer to open by path.
    const QString chemin = temporaire.fileName();
    temporaire.close();

    if (!ecrivain) return ressourcesEchec(erreur, QCoreApplication::translate("vantorel::print", "PDF écrit illisible."));
    if (!ecrivain(chemin, erreur)) return false;
    if (cancelRequested(annulation)) return ressourcesEchec(erreur, annule);
    if (!ressources.valider(erreur)) return false;

    // The writer's file, opened once without blocking and without following
    // a link: a FIFO, a device or a link put at its name is refused rather
    // than waited on or read through.
    engine::FichierRegulier ouvert = engine::ouvrirFichierRegulier(
        QFile::encodeName(chemin).toStdString(), kTaillePdfMax, nullptr, nullptr, engine::LiensSymboliques::refuses);
    // The name goes now: whatever stops the process from here on (a crash
    // during the copy included) leaves no hidden file beside the destination.
    QFile::remove(chemin);
    // Takes over the handle opened above and closes it at the end. The checks and the copy both
    // read through it, so the bytes checked come from the same file as the bytes published,
    // although its name is already gone.
    QFile lecture;
    if (!ouvert.ouvert() ||
        !lecture.open(ouvert.liberer(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return ressourcesEchec(erreur, QCoreApplication::translate("vantorel::print", "PDF écrit illisible."));

    const qint64 taille = lecture.size();
    const QByteArray tete = lecture.peek(8);
    QByteArray queue;
    // A file of 5,000 bytes is read from offset 3,976, one of 600 bytes from 0. Below 17 bytes
    // `queue` stays empty and the test for the end marker refuses the file. The final seek(0) is
    // needed because this read leaves the position at the end.
    if (taille >= 17 && lecture.seek(taille - std::min(taille, kTailleQueue))) queue = lecture.readAll();
    if (!tete.startsWith("%PDF-") || !queue.contains("%%EOF") || !lecture.seek(0))
        return ressourcesEchec(erreur, QCoreApplication::translate("vantorel::print", "PDF écrit illisible."));

    // Until commit() the data goes to a separate file that is discarded on destruction, so each
    // return before it leaves the destination untouched. With the fallback off, open() fails where
    // no such file can be created, instead of writing straight over the destination.
    QSaveFile sortie(destination);
    sortie.setDirectWriteFallback(false);
    if (!sortie.open(QIODevice::WriteOnly)) return ressourcesEchec(erreur, sortie.errorString());
    while (!lecture.atEnd()) {
        if (cancelRequested(annulation)) return ressourcesEchec(erreur, annule);
        if (!ressources.valider(erreur)) return false;
        const QByteArray morceau = lecture.read(kTailleMorceau);
        // An empty read before the end is an error; without this test the loop would never finish.
        if (morceau.isEmpty()) return ressourcesEchec(erreur, lecture.errorString());
        if (sortie.write(morceau) < morceau.size()) return ressourcesEchec(erreur, sortie.errorString());
    }
    if (cancelRequested(annulation)) return ressourcesEchec(erreur, annule);
    if (!ressources.valider(erreur)) return false;
    if (!sortie.commit()) return ressourcesEchec(erreur, sortie.errorString());
    return true;
}

}  // namespace vantorel::print
