// The local masks' mode, selection and presses, and the links to the owner.

#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/composition_masques.h"

#include "ui/develop/develop_session.h"
#include "ui/shell/widgets/fondu_surface.h"

#include <QWidget>

namespace vantorel {

OutilMasques::OutilMasques(DevelopSession& session, QObject* parent)
    : OutilDeveloppement(session, parent), composition_(new CompositionMasques(*this, this)) {
    relierSession();
}

OutilMasques::OutilMasques(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent), composition_(new CompositionMasques(*this, this)) {
    relierSession();
}

OutilMasques::~OutilMasques() = default;

void OutilMasques::relierSession() {
    connect(&session(), &DevelopSession::avantEtatAnnulation, this, [this] {
        if (tirageDegradeEnCours()) annulerTirageDegrade(true);
        // A re-placing gradient's saved mask belongs to the settings being replaced.
        etat_.poseSauvegarde.reset();
    });
}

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
    return modeActif_ && selectionne_ >= 0 && selectionne_ < int(session().params().masks.size());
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

void OutilMasques::rendre() const {
    if (liens_.rendre) liens_.rendre();
}

void OutilMasques::valider(const QString& libelle) const {
    if (liens_.valider) liens_.valider(libelle);
}

QWidget* OutilMasques::widget(const QString& nom) const { return liens_.widget ? liens_.widget(nom) : nullptr; }

double OutilMasques::ratioPixels() const { return liens_.ratioPixels ? liens_.ratioPixels() : 1.0; }

FonduSuperposition* OutilMasques::fondu() const { return liens_.fondu ? liens_.fondu() : nullptr; }

void OutilMasques::oublierPhoto() {
    selectionne_ = -1;
    outil_ = 0;
    superposition_ = false;
    glissement_ = 0;
    partie_ = Aucune;
}

}  // namespace vantorel
