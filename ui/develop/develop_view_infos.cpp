// The negative's film-base line and the harmonisation section's lines.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/pipettes/etat_harmonisation.h"
#include "ui/develop/panneau_edition.h"

#include <QLabel>
#include <QPushButton>

#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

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

}  // namespace vantorel
