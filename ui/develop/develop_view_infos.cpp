// The negative's film-base line.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/develop/panneau_edition.h"

#include <QLabel>
#include <QPushButton>

#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Brings the negative's film-base text, pipette, film row and three trim sliders in line with the
// session's parameters; nothing is written back to them.
void DevelopView::updateNegativeInfo() {
    PanneauEdition& pe = *panneau_;
    if (pe.negatif.infoNegatif == nullptr) return;
    const engine::NegativeConversion& n = session_.params().negative;
    const bool actif = n.mode != 0;
    if (!actif) {
        pe.negatif.infoNegatif->clear();
    } else if (n.baseR > 0 || n.baseG > 0 || n.baseB > 0) {
        // One channel above zero is enough to count the base as set. The default locale picks the
        // decimal sign, so 0.5 reads 0,500 in French.
        const QLocale l;
        pe.negatif.infoNegatif->setText(tr("Point de film\u00a0: R %1 · V %2 · B %3")
                                    .arg(l.toString(n.baseR, 'f', 3), l.toString(n.baseG, 'f', 3),
                                         l.toString(n.baseB, 'f', 3)));
    } else {
        pe.negatif.infoNegatif->setText(tr("Point de film non posé\u00a0: la conversion reste inactive. Échantillonnez une zone "
                                   "non exposée à la pipette."));
    }
    if (pe.negatif.pipetteNegatif != nullptr) {
        // Enabling follows the photo while showing follows the mode, so the pipette can be visible
        // but greyed when no photo is open.
        pe.negatif.pipetteNegatif->setEnabled(session_.photo().has_value());
        pe.negatif.pipetteNegatif->setVisible(actif);
    }
    if (pe.negatif.rangeeFilmNegatif != nullptr) pe.negatif.rangeeFilmNegatif->setVisible(actif);
    // A slider the panel does not have comes back null and is skipped.
    for (SliderRow* r :
         {pe.ligne("negative.trimCyan"), pe.ligne("negative.trimMagenta"), pe.ligne("negative.trimYellow")})
        if (r != nullptr) {
            r->setVisible(actif);
            r->setEnabled(actif);
        }
}

}  // namespace vantorel
