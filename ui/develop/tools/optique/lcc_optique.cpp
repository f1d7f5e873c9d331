// The flat field from a reference frame: the fit in the background, applying
// and removing the correction, and the frame's dust turned into heal spots.

#include "ui/develop/tools/optique/outil_optique.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "engine/ops/retouch/heal.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/render_scheduler.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Fits a lighting correction and finds dust on the displayed photo in the background, keeps the
// result in lcc_ as the memorised frame, then applies it to other photos or turns its dust into
// heal spots. The path runs from fitLccFromCurrent through ajusterCadre to recevoirAjustementLcc,
// the one place here that replaces the frame. Applying copies the frame into the session's
// settings, so a later fit does not alter photos already corrected. Each action explains on the
// dialog's status line why it could not run, except when it simply returns for want of a photo or
// a link.
ResultatAjustementLcc ajusterCadre(const std::shared_ptr<ImageBuffer>& base, const QString& nom) {
    ResultatAjustementLcc r;
    r.nomFichier = nom;
    const engine::ImageF32 image = versImageF32(*base);
    std::string erreur;
    // A refused fit leaves ok false and carries the reason. Dust is not searched for, since the
    // search needs the fitted correction.
    if (!engine::ops::lccFit(image, &r.correction, &erreur)) {
        r.erreur = QString::fromStdString(erreur);
        return r;
    }
    r.poussieres = engine::ops::lccDetectDust(image, r.correction, 16, 0.04);
    r.ok = true;
    return r;
}

}  // namespace

engine::HealSpot OutilOptique::retouchePoussiere(const ImageBuffer* base, double x, double y, double rayon) {
    engine::HealSpot s;
    s.mode = 1;
    s.cx = x;
    s.cy = y;
    // The radius is held between 0.001 and 0.25. A detected 0.0004 becomes 0.001.
    s.radius = std::clamp(rayon, 0.001, 0.25);
    s.feather = 0.5;
    s.opacity = 100;
    s.seed = 0;
    s.render = 2;
    // A starting source to the right of the spot, 2.5 radii away: a radius of 0.02 gives an offset
    // of 0.05. It depends on the clamped radius, so it must come after the clamp.
    s.dx = 2.5 * s.radius;
    s.dy = 0;
    // With pixels at hand the source is picked from the image. Without them the offset above
    // stands.
    if (base != nullptr) engine::ops::autoPickHealSource(*base, s, 0, &s.dx, &s.dy);
    return s;
}

// Replaces the status text, or extends it when ajouter is true. Callers that extend first call
// updateLccInfo, which rewrites the whole line.
void OutilOptique::poserEtiquetteLcc(const QString& texte, bool ajouter) {
    QLabel* etiquette = lcc_.etat;
    if (etiquette == nullptr) return;
    etiquette->setText(ajouter ? etiquette->text() + texte : texte);
}

// Does nothing before the dialog is built. On an open one, raise and activateWindow bring it back
// in front.
void OutilOptique::openLccDialog() {
    QDialog* dialogue = lcc_.dialogue;
    if (dialogue == nullptr) return;
    dialogue->show();
    dialogue->raise();
    dialogue->activateWindow();
}

void OutilOptique::fitLccFromCurrent() {
    EtatLcc& e = lcc_;
    // One fit at a time. The button is disabled too, but this flag is what holds for any other
    // caller.
    if (e.ajustementEnCours) return;
    if (!session().photo()) {
        poserEtiquetteLcc(tr("Aucune photo ouverte."), false);
        return;
    }
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    if (!base || base->width < 1 || base->height < 1 || base->channels < 1) {
        poserEtiquetteLcc(tr("Image pas encore décodée\u00a0: attendez la fin du chargement puis recommencez."), false);
        return;
    }
    poserEtiquetteLcc(tr("Ajustement du cadre de référence en cours…"), false);
    e.ajustementEnCours = true;
    if (e.memoriser != nullptr) {
        e.memoriser->setEnabled(false);
        e.memoriser->setText(tr("Ajustement…"));
    }
    // The name is read now because another photo may be open when the result arrives. The frame
    // must bear the name of the photo it was fitted on.
    const QString nom = QFileInfo(QString::fromStdString(session().photo()->file_path.str())).fileName();
    // The background function captures only the buffer and the name, neither the tool nor the
    // session. Its share of the buffer keeps the pixels alive if the page moves to another photo.
    ajustement_->lancer([base, nom](const CancelToken&) { return ajusterCadre(base, nom); },
                        [this](const ResultatAjustementLcc& r) { recevoirAjustementLcc(r); });
}

void OutilOptique::recevoirAjustementLcc(const ResultatAjustementLcc& r) {
    EtatLcc& e = lcc_;
    // Cleared before updateLccInfo, which would otherwise leave the button disabled.
    e.ajustementEnCours = false;
    if (e.memoriser != nullptr) {
        e.memoriser->setEnabled(true);
        e.memoriser->setText(tr("Mémoriser"));
    }
    // Frame and dust are replaced together, so the spots always belong to the memorised frame. A
    // refused fit leaves the previous pair in place.
    if (r.ok) {
        engine::LccCorrection cadre = r.correction;
        cadre.refName = r.nomFichier.toStdString();
        e.cadre = std::move(cadre);
        e.poussieresCadre = r.poussieres;
        updateLccInfo();
        messageRendu(tr("Cadre LCC mémorisé (%1)").arg(r.nomFichier));
    } else {
        messageRendu(tr("Cadre LCC refusé\u00a0: %1").arg(r.erreur));
        poserEtiquetteLcc(tr("Cadre refusé\u00a0: %1").arg(r.erreur), false);
    }
    rafraichir();
}

void OutilOptique::applyStoredLcc() {
    if (!session().photo()) return;
    const EtatLcc& e = lcc_;
    if (!e.cadre) {
        poserEtiquetteLcc(tr("Rien à appliquer\u00a0: mémorisez d'abord un cadre de référence (ouvrez la photo de la "
                             "plaque diffusante, puis «\u00a0Mémoriser\u00a0»)."),
                          false);
        return;
    }
    engine::LccCorrection& lcc = session().params().lcc;
    // Only the coefficients and the reference name come from the frame, and the correction is
    // switched on whatever the frame's own flag says.
    lcc.coefR = e.cadre->coefR;
    lcc.coefG = e.cadre->coefG;
    lcc.coefB = e.cadre->coefB;
    lcc.refName = e.cadre->refName;
    lcc.enabled = true;
    synchroniserEtRendre();
    valider(tr("LCC"));
    // The order matters: updateLccInfo rewrites the line, then the confirmation is added. The
    // other way round it would be erased.
    updateLccInfo();
    poserEtiquetteLcc(tr(" Correction appliquée à cette photo."), true);
}

void OutilOptique::clearLcc() {
    if (!session().photo()) return;
    engine::LccCorrection& lcc = session().params().lcc;
    // Settings already at their defaults are left alone, so no empty step is committed.
    if (lcc == engine::LccCorrection()) {
        poserEtiquetteLcc(tr("Aucune correction LCC sur cette photo\u00a0: rien à retirer."), false);
        return;
    }
    lcc = engine::LccCorrection();
    synchroniserEtRendre();
    valider(tr("LCC"));
    updateLccInfo();
    poserEtiquetteLcc(tr(" Correction retirée de cette photo."), true);
}

// Works from the memorised frame alone; the correction need not be applied to the photo.
void OutilOptique::proposeLccDust() {
    if (!session().photo()) return;
    const EtatLcc& e = lcc_;
    if (!e.cadre) {
        poserEtiquetteLcc(tr("Aucun cadre mémorisé\u00a0: les poussières se détectent sur le cadre de référence, "
                             "mémorisez-le d'abord."),
                          false);
        return;
    }
    if (e.poussieresCadre.empty()) {
        poserEtiquetteLcc(tr("Aucune poussière détectée sur ce cadre de référence\u00a0: rien à proposer au correcteur."),
                          false);
        return;
    }
    if (!liens_.ajouterRetouches) return;
    // May be null while the photo is not decoded. The spots are then made with the default source
    // offset.
    const std::shared_ptr<ImageBuffer> base = rendus() != nullptr ? rendus()->base() : nullptr;
    std::vector<engine::HealSpot> spots;
    for (const engine::ops::PoussiereLcc& p : e.poussieresCadre)
        spots.push_back(retouchePoussiere(base.get(), p.x, p.y, p.rayon));
    // All the spots go in one call under one label.
    liens_.ajouterRetouches(spots, tr("Poussières (LCC)"));
    const int n = int(spots.size());
    messageRendu(tr("%1 %2 au correcteur").arg(compteEtNom(n, tr("poussière")), accorderAdjectif(n, tr("proposée"))));
    poserEtiquetteLcc(tr("%1 %2 au correcteur\u00a0: ouvrez l'outil Correcteur pour les ajuster.")
                          .arg(compteEtNom(n, tr("poussière")), accorderAdjectif(n, tr("ajoutée"))),
                      false);
    rafraichir();
}

}  // namespace vantorel
