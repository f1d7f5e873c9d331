// The demosaicing method's base name and the camera profile (DCP) of the
// open photo: choosing one from this machine's files, removing it, and the
// line that says which profile acts.

#include "ui/develop/tools/optique/outil_optique.h"

#include "ui/develop/develop_session.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/profils_boitier.h"
#include "ui/develop/render_scheduler.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "engine/decode/dcp_file.h"
#include "engine/decode/raw/camera_data.h"
#include "engine/model/demosaic_names.h"
#include "metadata/formulation_comptes.h"

namespace vantorel {

// Gives the demosaic name without its suffix and manages the DCP camera profile held in the
// session's settings. Choosing fills that profile from two sources: the path comes from the file
// chooser, the matrix and white multipliers from the photo's own file. Choosing and removing both
// end by recording a history step, then refreshing the panel line. That refresh only reads the
// settings, so it can run at any time once the panel exists.
std::string OutilOptique::voieDeBaseCourante() const {
    std::string voie = session().params().demosaic;
    // Cuts the three characters of "-ca" from a local copy, so "menon-ca" gives "menon" and the
    // stored setting keeps its suffix. The subtraction relies on the test being true only for
    // names that carry the suffix.
    if (engine::demosaicLateralCa(voie)) voie.resize(voie.size() - 3);
    return voie;
}

bool OutilOptique::voieBayerCourante() const { return voieDeBaseCourante() == "menon"; }

void OutilOptique::chooseDcpProfile() {
    if (!session().photo()) return;
    if (session().params().renderVersion < 2) {
        messageRendu(tr("Le profil DCP demande la version de rendu 2"));
        rafraichir();
        return;
    }
    const PhotoRecord& photo = *session().photo();
    InvitesPages* invites = liens_.invites ? liens_.invites() : nullptr;
    if (invites == nullptr) return;
    // The first match only sets where the chooser opens; with no match it gets an empty start path
    // and the user can still browse to a file.
    const QStringList candidats = profilsDcpPourBoitier(QString::fromStdString(photo.camera_model), true);
    const QString chemin =
        invites->choisirFichier(liens_.hote ? liens_.hote() : nullptr, tr("Choisir un profil d'appareil (DCP)"),
                                candidats.isEmpty() ? QString() : candidats.first(), tr("Profils DCP (*.dcp)"));
    // An empty path means no file was chosen: the profile in force stays and no history step is
    // made.
    if (chemin.isEmpty()) return;
    std::string erreur;
    // The camera colours are read before any setting is written, so a failure here leaves the
    // previous profile whole instead of pairing a new DCP path with old matrices.
    const std::optional<CouleurBoitier> couleur = lireCouleurBoitier(photo.file_path.str(), &erreur);
    if (!couleur) {
        messageRendu(tr("Profil DCP impossible\u00a0: %1").arg(QString::fromStdString(erreur)));
        rafraichir();
        return;
    }
    engine::CameraProfile& profil = session().params().cameraProfile;
    profil.dcp = chemin.toStdString();
    // The 3x3 matrix is flattened row by row: i = 5 reads row 5 / 3 = 1, column 5 % 3 = 2.
    for (int i = 0; i < 9; ++i) profil.camToSrgb[size_t(i)] = couleur->matrice[i / 3][i % 3];
    for (int i = 0; i < 3; ++i) profil.wbMul[size_t(i)] = couleur->balanceBoitier[i];
    // Runs once path, matrix and multipliers are all set, so the preview and the history step see
    // a complete profile.
    modifier();
    valider(tr("Profil d'appareil"));
    updateDcpInfo();
}

void OutilOptique::clearDcpProfile() {
    engine::CameraProfile& profil = session().params().cameraProfile;
    // With neither source set there is nothing to remove, and returning here avoids an empty
    // history step.
    if (profil.dcp.empty() && profil.boitierTramevoile.empty()) return;
    profil.dcp.clear();
    profil.boitierTramevoile.clear();
    profil.camToSrgb = {};
    // Multipliers of 1 leave the channels unscaled, where zeros would wipe them out.
    profil.wbMul = {1, 1, 1};
    profil.baselineExposure = 0;
    profil.compensationBlanc = 0;
    if (!synchronisation() && session().photo()) modifier();
    valider(tr("Profil d'appareil"));
    updateDcpInfo();
}

void OutilOptique::updateDcpInfo() {
    PanneauEdition* panneauEdition = panneau();
    if (panneauEdition == nullptr) return;
    PanneauEdition& pe = *panneauEdition;
    QLabel* info = pe.profilHdr.infoDcp;
    if (info == nullptr) return;
    const InfobulleAvecDetail infobulle(info, pe.profilHdr.profilDcp);
    const engine::DevelopParams& p = session().params();
    const bool v2 = p.renderVersion >= 2;
    const engine::CameraProfile& profil = p.cameraProfile;
    const bool applique = !profil.dcp.empty() || !profil.boitierTramevoile.empty();
    // Same conditions as the early returns of chooseDcpProfile: a photo is open and the render
    // version is at least 2.
    if (pe.profilHdr.profilDcp != nullptr) pe.profilHdr.profilDcp->setEnabled(session().photo() && v2);
    if (pe.profilHdr.retirerDcp != nullptr) pe.profilHdr.retirerDcp->setEnabled(applique);
    info->setVisible(true);
    // With no profile set, the line explains what could be done: version 1 is told first that the
    // feature is unavailable, and the machine's files are searched only from version 2 on.
    if (!applique) {
        if (!v2) {
            info->setText(tr("Disponible en version de rendu 2 uniquement."));
            return;
        }
        const QStringList trouves = session().photo()
                                        ? profilsDcpPourBoitier(QString::fromStdString(session().photo()->camera_model))
                                        : QStringList();
        if (!trouves.isEmpty()) {
            const int n = int(trouves.size());
            // The texts go through a single multi-argument arg call, so a percent sign in a file
            // name is not taken for a placeholder.
            info->setText(tr("Aucun profil appliqué. %1 pour ce boîtier %2 sur cette machine, dont «\u00a0%3\u00a0»\u00a0: le "
                             "sélecteur s'ouvrira dessus.")
                              .arg(compteEtNom(n, tr("profil")), accorderAdjectif(n, tr("trouvé")),
                                   QFileInfo(trouves.first()).fileName()));
        } else {
            info->setText(tr("Aucun profil\u00a0: rendu couleur intégré. Aucun profil pour ce boîtier n'a été trouvé sur "
                             "cette machine, les profils viennent de votre installation Lightroom ou Camera Raw, "
                             "l'application n'en fournit aucun."));
        }
        return;
    }
    const QString nom = QFileInfo(QString::fromStdString(profil.dcp)).fileName();
    const std::shared_ptr<const engine::dcp::DcpProfile> dcp = engine::dcp::acquire(profil.dcp);
    // The unreadable file is tested before the version, so a missing DCP is reported even in
    // version 1, and the last branch can dereference the pointer.
    if (!dcp) {
        info->setText(tr("«\u00a0%1\u00a0»\u00a0: fichier illisible ou déplacé, profil IGNORÉ.").arg(nom));
    } else if (!v2) {
        info->setText(tr("«\u00a0%1\u00a0»\u00a0: inactif en v1 (passez en version de rendu 2).").arg(nom));
    } else {
        // Counts as dual-illuminant only when both colour matrices are present and both
        // illuminants are non-zero; one matrix without its illuminant is not enough.
        const bool double_ = dcp->hasColorMatrix1 && dcp->hasColorMatrix2 && dcp->calibrationIlluminant1 != 0 &&
                             dcp->calibrationIlluminant2 != 0;
        // The third piece carries its own commas, so the line ends "(name), dual-illuminant,
        // appliqué." or "(name), appliqué."
        info->setText(tr("«\u00a0%1\u00a0» (%2)%3 appliqué.")
                          .arg(nom,
                               dcp->profileName.empty() ? tr("profil sans nom") : QString::fromStdString(dcp->profileName),
                               double_ ? tr(", dual-illuminant,") : QStringLiteral(",")));
    }
}

}  // namespace vantorel
