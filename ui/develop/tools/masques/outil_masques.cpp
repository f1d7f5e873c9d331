// The local masks' mode, selection and presses.

#include "ui/develop/tools/masques/outil_masques.h"

#include "ui/develop/develop_session.h"

namespace vantorel {

OutilMasques::OutilMasques(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {}

OutilMasques::~OutilMasques() = default;

void OutilMasques::basculerMode() {
    if (modeActif_) {
        quitterMode();
        return;
    }
    modeActif_ = true;
    emit modeOuvert();
    emit pageDemandee(QStringLiteral("masks"));
    emit repeindre();
}

void OutilMasques::quitterMode() {
    annulerPointage();
    modeActif_ = false;
    superposition_ = false;
    partie_ = Aucune;
    emit pageDemandee(QStringLiteral("edit"));
    emit repeindre();
}

bool OutilMasques::masqueValideSelectionne() const {
    return modeActif_ && selectionne_ >= 0 && selectionne_ < int(session_.params().masks.size());
}

bool OutilMasques::basculerSuperposition() {
    if (!masqueValideSelectionne()) return false;
    superposition_ = !superposition_;
    return true;
}

void OutilMasques::annulerPointage() {
    if (pointage_ == 0) {
        emit pointageChange();
        return;
    }
    pointage_ = 0;
    emit pointageChange();
    emit pointageTermine();
    emit repeindre();
}

void OutilMasques::oublierGeste() { partie_ = Aucune; }

void OutilMasques::oublierPhoto() {
    selectionne_ = -1;
    outil_ = 0;
    superposition_ = false;
    glissement_ = 0;
    partie_ = Aucune;
}

}  // namespace vantorel
