/*
 * Takes over settings and data left under a former organisation name, then renames the camera
 * profile folder. executerMigrations runs the steps in that order and reports on the stream it is
 * given, without returning a failure. Two markers in the current settings record finished steps.
 * The data marker is set only after a complete pass, so a failed copy is tried again at the next
 * start and goes on from the files already in place.
 */
#include "app/migrations.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <cstdint>

#include "app/startup.h"
#include "engine/model/file_access.h"
#include "ui/develop/profils_boitier.h"

namespace vantorel::demarrage {

namespace {

void migrationEcrire(std::ostream& flux, const QString& texte) {
    const QByteArray octets = texte.toLocal8Bit();
    flux.write(octets.constData(), octets.size());
    flux.flush();
}

// The error text is just the path concerned; the caller adds the words around it.
int migrationEchec(QString* erreur, const QString& chemin) {
    if (erreur != nullptr) *erreur = chemin;
    return -1;
}

// Removes "..", doubled and trailing slashes, so that paths can be compared as text and fileName()
// is not empty after a final slash.
QString migrationAbsolu(const QString& chemin) { return QDir::cleanPath(QFileInfo(chemin).absoluteFilePath()); }

// Every path from `destination` up to `cible` (excluded) must be a plain
// entry: a symbolic link there would send the copy outside the target.
bool migrationCheminSur(const QString& destination, const QString& cible, QString* erreur) {
    // For "/t/a/b" under "/t" this tests "/t/a/b", then "/t/a", and stops at "/t".
    QString p = destination;
    while (p != cible) {
        if (QFileInfo(p).isSymLink()) {
            if (erreur != nullptr) *erreur = p;
            return false;
        }
        const QString parent = QFileInfo(p).path();
        // The root is its own parent. Getting there means the destination does not lie under
        // `cible`, and without this test the loop would not end.
        if (parent == p) {
            if (erreur != nullptr) *erreur = destination;
            return false;
        }
        p = parent;
    }
    return true;
}

}  // namespace

int reprendreReglagesAncienDomaine(QSettings& ancien, QSettings& courant) {
    if (courant.contains(QLatin1String(kMarqueurDomaine))) return 0;
    int copies = 0;
    // Old keys are copied only into empty settings, so they cannot replace a choice already made.
    // This test has to come before the marker is written, as the marker is itself a key.
    if (courant.allKeys().isEmpty()) {
        const QStringList cles = ancien.allKeys();
        for (const QString& cle : cles) courant.setValue(cle, ancien.value(cle));
        copies = int(cles.size());
    }
    // Set even when nothing was copied, so old settings are not brought in later.
    courant.setValue(QLatin1String(kMarqueurDomaine), true);
    courant.sync();
    return copies;
}

QString trouverAncienDossierDonnees(const QString& dossierCourant, QString* ambiguite) {
    if (ambiguite != nullptr) ambiguite->clear();
    const QString courant = migrationAbsolu(dossierCourant);
    const QFileInfo application(courant);
    const QFileInfo organisation(application.path());
    // The folder must end in organisation/application. A path such as "/App" has no organisation
    // name, and the search gives up with an empty result.
    if (application.fileName().isEmpty() || organisation.fileName().isEmpty()) return {};
    const QString nomApplication = application.fileName();
    const QDir base(organisation.path());
    const QFileInfoList dossiers =
        base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    QString premier;
    for (const QFileInfo& d : dossiers) {
        // The search looks in sibling organisations for a folder of the same application name: for
        // "/d/New/App" it finds "/d/Old/App" but passes over "/d/New".
        if (d.fileName() == organisation.fileName()) continue;
        const QFileInfo candidat(d.absoluteFilePath() + QLatin1Char('/') + nomApplication);
        if (!candidat.isDir() || candidat.isSymLink()) continue;
        if (premier.isEmpty()) {
            premier = candidat.absoluteFilePath();
            continue;
        }
        // A second candidate ends the search: neither is chosen, and the two found so far are
        // reported.
        if (ambiguite != nullptr) *ambiguite = premier + QStringLiteral(" ; ") + candidat.absoluteFilePath();
        return {};
    }
    return premier;
}

bool copierFichierSur(const QString& source, const QString& destination) {
    // A regular file only, opened without waiting on a FIFO or a device.
    engine::FichierRegulier ouvert = engine::ouvrirFichierRegulier(QFile::encodeName(source).toStdString(), UINT64_MAX);
    if (!ouvert.ouvert()) return false;
    QFile entree;
    if (!entree.open(ouvert.descripteur(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
    // `entree` closes the descriptor from here on. Letting go only after its open succeeded keeps
    // exactly one owner at each moment.
    ouvert.liberer();
    QSaveFile sortie(destination);
    // Without this a folder that refuses the temporary file could be written in place. A copy cut
    // short would then bear the final name, and the next run would skip it as already present.
    sortie.setDirectWriteFallback(false);
    if (!sortie.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    QByteArray bloc(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 lus = entree.read(bloc.data(), bloc.size());
        if (lus < 0) return false;  // the temporary file is discarded with `sortie`
        if (lus == 0) break;
        if (sortie.write(bloc.constData(), lus) != lus) return false;
    }
    // A read that returns 0 ends the loop, so the error state tells a true end of file from a
    // failure.
    if (entree.error() != QFileDevice::NoError) return false;
    if (!sortie.setPermissions(entree.permissions())) return false;
    return sortie.commit();
}

int reprendreDossierDonnees(const QString& source, const QString& cible, QSettings& reglages, QString* erreur) {
    if (erreur != nullptr) erreur->clear();
    // The value is read, not just the key's presence, because a failed save below writes false. An
    // empty source returns without setting the marker, so the next start searches again.
    if (reglages.value(QLatin1String(kMarqueurDonnees)).toBool() || source.isEmpty()) return 0;
    const QFileInfo infoSource(source);
    if (!infoSource.isDir() || !infoSource.isReadable()) return migrationEchec(erreur, source);

    int copies = 0;
    const QString sourceCanonique = infoSource.canonicalFilePath();
    // When both names lead to the same folder there is nothing to copy and only the marker is set.
    if (sourceCanonique != QFileInfo(cible).canonicalFilePath()) {
        const QString sourceAbs = migrationAbsolu(source);
        const QString cibleAbs = migrationAbsolu(cible);
        // A target inside the source would make the walk meet its own copies. The added slash
        // keeps "/d/ab" from passing for a folder inside "/d/a".
        if (cibleAbs.startsWith(sourceAbs + QLatin1Char('/')) || QFileInfo(cibleAbs).isSymLink() ||
            !QDir().mkpath(cibleAbs))
            return migrationEchec(erreur, cible);
        const QDir racine(sourceAbs);
        QDirIterator it(sourceAbs, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo entree = it.fileInfo();
            if (entree.isSymLink()) continue;
            const QString destination = cibleAbs + QLatin1Char('/') + racine.relativeFilePath(entree.absoluteFilePath());
            // The check has already filled `erreur`.
            if (!migrationCheminSur(destination, cibleAbs, erreur)) return -1;
            if (entree.isDir()) {
                // An unreadable folder would look empty to the iterator and its files would be
                // missed silently. Creating the folder here also keeps empty ones.
                if (!entree.isReadable() || !QDir().mkpath(destination)) return migrationEchec(erreur, destination);
                continue;
            }
            if (!entree.isFile()) continue;                  // a FIFO, a socket or a device is no data
            if (QFileInfo(destination).exists()) continue;  // never overwritten
            if (!QDir().mkpath(QFileInfo(destination).path()) ||
                !copierFichierSur(entree.absoluteFilePath(), destination))
                return migrationEchec(erreur, destination);
            ++copies;
        }
    }
    // Reached only when no entry failed, since each failure above returns first.
    reglages.setValue(QLatin1String(kMarqueurDonnees), true);
    reglages.sync();
    if (reglages.status() != QSettings::NoError) {
        reglages.setValue(QLatin1String(kMarqueurDonnees), false);
        return migrationEchec(erreur, reglages.fileName());
    }
    return copies;
}

bool renommerDossierProfilsBoitier(const QString& dossier) {
    const QString ancien = dossier + QStringLiteral("/RawTherapee");
    const QString nouveau = dossier + QStringLiteral("/Camera Profiles");
    const QFileInfo infoAncien(ancien);
    const QFileInfo infoNouveau(nouveau);
    // exists() follows links and is false for a broken one, hence the separate link test on the
    // new name.
    if (!infoAncien.isDir() || infoAncien.isSymLink() || infoNouveau.exists() || infoNouveau.isSymLink()) return false;
    return QDir().rename(ancien, nouveau);
}

void executerMigrations(const QString& ancienneOrganisation, std::ostream& err) {
    // Takes its location from the organisation and application names, which must be set on the
    // application before this call.
    QSettings courant;
    if (!ancienneOrganisation.isEmpty()) {
        QSettings ancien(QSettings::NativeFormat, QSettings::UserScope, ancienneOrganisation,
                         QString::fromUtf8(kNomApplication));
        ancien.setFallbacksEnabled(false);  // the former application's own keys, not system defaults
        const int cles = reprendreReglagesAncienDomaine(ancien, courant);
        if (cles > 0)
            migrationEcrire(err, QStringLiteral("reglages repris de %1 : %2 cles\n").arg(ancienneOrganisation).arg(cles));
    }

    // Once the copy has succeeded there is nothing to look for.
    if (!courant.value(QLatin1String(kMarqueurDonnees)).toBool()) {
        const QString donnees = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QString ambiguite;
        const QString source = trouverAncienDossierDonnees(donnees, &ambiguite);
        if (!ambiguite.isEmpty())
            migrationEcrire(err,
                            QStringLiteral("reprise des donnees suspendue, plusieurs sources possibles : %1\n").arg(ambiguite));
        QString erreur;
        // After an ambiguous search `source` is empty: this returns 0 and leaves the marker unset,
        // so the question comes back at the next start.
        const int fichiers = reprendreDossierDonnees(source, donnees, courant, &erreur);
        if (fichiers < 0)
            migrationEcrire(err,
                            QStringLiteral("reprise des donnees incomplete, nouvel essai au prochain lancement\u00a0: %1\n").arg(erreur));
        else if (fichiers > 0)
            migrationEcrire(err, QStringLiteral("donnees reprises de %1 : %2 fichiers\n").arg(source).arg(fichiers));
    }

    // Has no marker: once renamed, the old folder is gone and the call does nothing.
    if (renommerDossierProfilsBoitier(dossierProfilsBoitier()))
        migrationEcrire(err, QStringLiteral("dossier des profils d'appareil renomme en Camera Profiles\n"));
}

}  // namespace vantorel::demarrage
