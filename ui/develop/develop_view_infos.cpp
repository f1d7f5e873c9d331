// The lens line of the optics section: what the lens database knows of the
// photo's lens, looked up off the interface thread once per lens request.

#include "ui/develop/develop_view.h"
#include "ui/develop/etat_geometrie.h"
#include "ui/develop/panneau_edition.h"

#include <QLabel>
#include <QtConcurrent/QtConcurrent>

#include "engine/ops/geometry/optics.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

QString DevelopView::libelleInfoOptique(const QString& objectif, const InfoOptique& info) {
    const QString nbsp = theme::kNbsp;
    if (objectif.isEmpty()) return tr("Objectif non détecté");
    if (info.correctionBoitier)
        return tr("%1. Objectif absent de la base Lensfun%2: correction enregistrée par le boîtier appliquée.")
            .arg(objectif, nbsp);
    if (!info.baseObjectifs) return tr("%1. Base d'objectifs Lensfun absente%2: aucune correction.").arg(objectif, nbsp);
    if (info.objectifConnu && info.boitierConnu) return objectif;
    if (info.objectifConnu)
        return tr("%1. Boîtier absent de la base Lensfun%2: facteur de recadrage pris sur l'objectif, correction "
                  "appliquée.")
            .arg(objectif, nbsp);
    return tr("%1. Objectif absent de la base Lensfun%2: aucune correction.").arg(objectif, nbsp);
}

void DevelopView::majInfoOptique() {
    QLabel* label = panneau_->infoOptique;
    if (label == nullptr) return;
    const engine::LensCorrection& lens = session_.params().lens;
    const QString nom = QString::fromStdString(lens.lensModel);
    if (nom.isEmpty()) {
        label->setText(libelleInfoOptique(nom, {}));
        return;
    }
    engine::LensCorrection requete = lens;
    requete.enabled = true;
    EtatGeometrie& e = *geometrie_;
    if (e.infoOptiqueValide && e.requeteInfoOptique == requete) {
        label->setText(libelleInfoOptique(nom, e.infoOptique));
        return;
    }
    label->setText(nom);
    if (e.infoOptiqueEnCours) return;
    e.infoOptiqueEnCours = true;
    e.requeteInfoOptique = requete;
    ++e.recherchesOptique;
    e.observateurInfoOptique.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [requete] {
        engine::ImageF32 noir(2, 2);
        const engine::ops::BilanCorrectionOptique b = engine::ops::applyOpticalCorrection(noir, requete, nullptr);
        return InfoOptique{b.base != 0, b.boitierLensfun != 0, b.objectifLensfun != 0, b.embarqueeUtilisee != 0};
    }));
}

void DevelopView::onInfoOptiquePrete() {
    EtatGeometrie& e = *geometrie_;
    e.infoOptique = e.observateurInfoOptique.result();
    e.infoOptiqueValide = true;
    e.infoOptiqueEnCours = false;
    majInfoOptique();
}

int DevelopView::recherchesOptiquePourTest() const { return geometrie_->recherchesOptique; }

}  // namespace vantorel
