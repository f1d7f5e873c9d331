// The local masks' mode, selection and presses.

#include "ui/develop/tools/outil_masques.h"

#include <cmath>

#include "ui/develop/develop_session.h"

namespace vantorel {

OutilMasques::OutilMasques(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {}

OutilMasques::~OutilMasques() = default;

void OutilMasques::basculerMode() {
    if (modeActif_) {
        quitterMode();
        return;
    }
    // Set before modeOuvert, so its slots already see the mode on; one that called quitterMode
    // would end the mode just begun.
    modeActif_ = true;
    emit modeOuvert();
    emit pageDemandee(QStringLiteral("masks"));
    emit repeindre();
}

void OutilMasques::quitterMode() {
    // Pointing and the gradient draw end first, while modeActif_ is still true for the slots of
    // pointageTermine. The selected mask is kept for the next time the mode opens.
    annulerPointage();
    annulerTirageDegrade(false);
    modeActif_ = false;
    superposition_ = false;
    partie_ = Aucune;
    emit pageDemandee(QStringLiteral("edit"));
    emit repeindre();
}

bool OutilMasques::masqueValideSelectionne() const {
    return modeActif_ && selectionne_ >= 0 && selectionne_ < int(session_.params().masks.size());
}

void OutilMasques::rechargerListe() {
    // With 3 masks left, index 2 stays and index 3 becomes -1.
    if (selectionne_ >= int(session_.params().masks.size())) selectionne_ = -1;
}

bool OutilMasques::basculerSuperposition() {
    if (!masqueValideSelectionne()) return false;
    superposition_ = !superposition_;
    return true;
}

void OutilMasques::annulerPointage() {
    if (!pointageActif_) {
        cocherPointage();
        return;
    }
    // Lowered before the signal, so a slot that calls back here takes the short branch above and
    // does not emit again.
    pointageActif_ = false;
    cocherPointage();
    emit pointageTermine();
    majPointage();
    emit repeindre();
}

bool OutilMasques::commencerTirageDegrade(const QPointF&) { return false; }

bool OutilMasques::appuyerDegrade(const QPointF& p) {
    if (!degradeArmeEffectif() || !commencerTirageDegrade(p)) return false;
    tirage_ = true;
    return true;
}

void OutilMasques::terminerTirageDegrade(const QPointF&) { tirage_ = false; }

bool OutilMasques::relacherDegrade(const QPointF& p) {
    if (!tirage_) return false;
    tirage_ = false;
    terminerTirageDegrade(p);
    return true;
}

void OutilMasques::annulerTirageDegrade(bool) {
    tirage_ = false;
    degradeEnTirage_ = -1;
}

bool OutilMasques::appuyer(const QPointF& p) {
    if (!masqueValideSelectionne()) return false;
    // An existing part under the press wins; a new linear pose is tried only when hitTest finds
    // none.
    partie_ = hitTest(p);
    appui_ = p;
    poseLineaireEnAttente_ = false;
    // The brush is given the press point at once, without waiting for a move.
    if (partie_ == Pinceau) glisserVers(p);
    if (partie_ != Aucune) return true;
    if (commencerPoseLineaire(p)) {
        poseLineaireEnAttente_ = true;
        poseLineaireDeplacee_ = false;
        partie_ = PoseLineaire;
        return true;
    }
    return partie_ != Aucune;
}

void OutilMasques::deplacer(const QPointF& p) {
    if (poseLineaireEnAttente_) poseLineaireDeplacee_ = true;
    glisserVers(p);
}

// To be asked before relacher, which resets partie_ and would make this test fail.
bool OutilMasques::relacherPoseCourte(const QPointF& p) {
    if (!modeActif_ || !poseLineaireEnAttente_ || partie_ != PoseLineaire) return false;
    poseLineaireEnAttente_ = false;
    // Pressed at (10, 10), a release at (13, 12) is about 3.6 px away and drops the pose. At (13,
    // 14) it is 5 px away: false is returned with partie_ still PoseLineaire, so relacher then
    // ends it as an edit.
    if (std::hypot(p.x() - appui_.x(), p.y() - appui_.y()) > 4.0) return false;
    partie_ = Aucune;
    annulerPoseLineaire();
    return true;
}

bool OutilMasques::relacher(const QPointF& p) {
    if (!appuiEnCours()) return false;
    if (partie_ == Pinceau) {
        // The release point joins the stroke before the stroke is closed.
        glisserVers(p);
        terminerTrait();
    }
    partie_ = Aucune;
    return true;
}

void OutilMasques::oublierGeste() {
    partie_ = Aucune;
    poseLineaireEnAttente_ = false;
    tirage_ = false;
}

void OutilMasques::oublierPhoto() {
    selectionne_ = -1;
    outil_ = 0;
    superposition_ = false;
    glissement_ = 0;
    degradeEnTirage_ = -1;
}

}  // namespace vantorel
