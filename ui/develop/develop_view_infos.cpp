// The lens line of the optics section: what the lens database knows of the
// photo's lens, looked up off the interface thread once per lens request.

#include "ui/develop/develop_view.h"
#include "ui/develop/etat_geometrie.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/panneau_edition.h"

#include <QLabel>
#include <QPushButton>
#include <QtConcurrent/QtConcurrent>

#include "engine/ops/geometry/optics.h"
#include "ui/shell/widgets/slider_row.h"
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
    QLabel* label = panneau_->optique.infoOptique;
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

void DevelopView::updateNegativeInfo() {
    PanneauEdition& pe = *panneau_;
    if (pe.negatif.infoNegatif == nullptr) return;
    const engine::NegativeConversion& n = session_.params().negative;
    const bool actif = n.mode != 0;
    if (!actif) {
        pe.negatif.infoNegatif->clear();
    } else if (n.baseR > 0 || n.baseG > 0 || n.baseB > 0) {
        const QLocale l;
        pe.negatif.infoNegatif->setText(tr("Point de film\u00a0: R %1 · V %2 · B %3")
                                    .arg(l.toString(n.baseR, 'f', 3), l.toString(n.baseG, 'f', 3),
                                         l.toString(n.baseB, 'f', 3)));
    } else {
        pe.negatif.infoNegatif->setText(tr("Point de film non posé\u00a0: la conversion reste inactive. Échantillonnez une zone "
                                   "non exposée à la pipette."));
    }
    if (pe.negatif.pipetteNegatif != nullptr) {
        pe.negatif.pipetteNegatif->setEnabled(session_.photo().has_value());
        pe.negatif.pipetteNegatif->setVisible(actif);
    }
    if (pe.negatif.rangeeFilmNegatif != nullptr) pe.negatif.rangeeFilmNegatif->setVisible(actif);
    for (SliderRow* r :
         {pe.ligne("negative.trimCyan"), pe.ligne("negative.trimMagenta"), pe.ligne("negative.trimYellow")})
        if (r != nullptr) {
            r->setVisible(actif);
            r->setEnabled(actif);
        }
}

void DevelopView::updateHarmonizeInfo() {
    PanneauEdition& pe = *panneau_;
    if (pe.harmonisation.infoNormalisation == nullptr) lignesASynchroniser(QStringLiteral("edition-harmonisation"));
    const EtatHarmonisation& h = pipettes_->harmonisationPhotos().etat();
    const bool photo = session_.photo().has_value();
    if (pe.harmonisation.infoNormalisation != nullptr)
        pe.harmonisation.infoNormalisation->setText(
            h.zoneMemorisee ? tr("Cible\u00a0: %1, zone (%2 %, %3 %)")
                                  .arg(h.photoZone)
                                  .arg(int(h.zoneX * 100))
                                  .arg(int(h.zoneY * 100))
                            : tr("Aucune zone mémorisée. Ouvrez la photo modèle puis cliquez une zone de référence à "
                                 "la pipette."));
    if (pe.harmonisation.normaliser != nullptr) pe.harmonisation.normaliser->setEnabled(h.zoneMemorisee && photo);
    const engine::MatchLook& accord = session_.params().matchLook;
    if (pe.harmonisation.infoAccord != nullptr) {
        QString texte = h.modeleMemorise ? tr("Modèle\u00a0: %1.").arg(h.nomModele)
                                         : tr("Aucun modèle mémorisé. Ouvrez la photo modèle puis «\u00a0" "Définir comme "
                                              "modèle\u00a0».");
        if (accord.enabled)
            texte += tr(" Accord actif%1.")
                         .arg(accord.refName.empty() ? QString()
                                                     : tr(" (modèle %1)").arg(QString::fromStdString(accord.refName)));
        pe.harmonisation.infoAccord->setText(texte);
    }
    if (pe.harmonisation.accorder != nullptr) pe.harmonisation.accorder->setEnabled(h.modeleMemorise && photo);
    if (pe.ligne("matchLook.strength") != nullptr) pe.ligne("matchLook.strength")->setEnabled(accord.enabled);
    if (pe.harmonisation.retirerAccord != nullptr) pe.harmonisation.retirerAccord->setEnabled(accord.enabled);
}

int DevelopView::recherchesOptiquePourTest() const { return geometrie_->recherchesOptique; }

}  // namespace vantorel
