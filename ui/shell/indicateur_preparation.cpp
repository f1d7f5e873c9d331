/*
 * Shows the progress of the background model preparation as a bar with a tooltip and accessible
 * texts. The service's two signals and the constructor all lead to majTexte, which reads the whole
 * state from the service again, so no count is kept here that could drift. Folding and unfolding
 * only record the choice and emit a signal; the listener does the showing.
 */
#include "ui/shell/indicateur_preparation.h"

#include "ai/installation/service_preparation.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/theme.h"

#include <QSettings>
#include <QVBoxLayout>

namespace vantorel {

namespace {
const QString kCleReplie = QStringLiteral("preparation/indicateurReplie");
}

IndicateurPreparation::IndicateurPreparation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("indicateurPreparation"));
    setAttribute(Qt::WA_StyledBackground, false);
    setProperty("arPassagerCoin", true);
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->setSpacing(0);
    barre_ = new BarreChargement(tr("Préparation des modèles d'IA"), this, 30000, 10);
    barre_->setObjectName(QStringLiteral("indicateurPreparationBarre"));
    barre_->setProperty("arPassagerCoin", true);
    // Clicks fall through the bar to this widget.
    barre_->setAttribute(Qt::WA_TransparentForMouseEvents);
    barre_->definirRedemarrageALAffichage(false);
    mise->addWidget(barre_);
    ServicePreparation* service = ServicePreparation::instance();
    connect(service, &ServicePreparation::avancement, this, &IndicateurPreparation::majTexte);
    connect(service, &ServicePreparation::terminee, this, &IndicateurPreparation::majTexte);
    replie_ = true;
    // The signals tell only later changes, so a run already under way is read here once.
    majTexte();
}

bool IndicateurPreparation::actif() const { return ServicePreparation::instance()->enCours(); }

bool IndicateurPreparation::replieRetenu() { return QSettings().value(kCleReplie, true).toBool(); }

void IndicateurPreparation::replier() {
    // Folding twice neither writes the setting nor emits etatChange again.
    if (replie_) return;
    replie_ = true;
    QSettings().setValue(kCleReplie, true);
    emit etatChange();
}

void IndicateurPreparation::deplier() {
    replie_ = false;
    QSettings().setValue(kCleReplie, false);
    emit detailDemande();
}

void IndicateurPreparation::majTexte() {
    const ServicePreparation* service = ServicePreparation::instance();
    // titre_ and attente_ are written only while a run is active; otherwise they keep their last
    // values.
    if (service->enCours()) {
        const int prets = service->prets();
        const int aPreparer = service->aPreparer();
        titre_ = tr("Préparation des modèles d'IA · %1 sur %2").arg(prets).arg(aPreparer);
        attente_ = ServicePreparation::texteAttente(service->secondesRestantes());
        const QString information =
            tr("%1. Ardelune prépare ses modèles d'IA pour le processeur de cet ordinateur, une seule fois%2; "
               "l'application reste utilisable.")
                .arg(titre_, theme::kNbsp);
        setToolTip(information);
        setAccessibleName(titre_);
        setAccessibleDescription(attente_);
        barre_->definirLibelle(information);
        // The test avoids dividing by zero. With 3 tools ready out of 12, the bar is given 0.25.
        if (aPreparer > 0) barre_->relever(double(prets) / double(aPreparer));
    } else {
        barre_->demarrer();
    }
    emit etatChange();
}

}  // namespace vantorel

#include "moc_indicateur_preparation.cpp"
