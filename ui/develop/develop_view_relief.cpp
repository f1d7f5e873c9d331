// The micro-contrast section's face protection: the portrait analysis is
// started when "Épargner les visages" needs faces the photo does not have
// yet, and the section's status line says where the faces stand.

#include "ui/develop/develop_view.h"

#include <QLabel>

#include "metadata/formulation_comptes.h"
#include "ui/develop/etat_portrait.h"
#include "ui/develop/panneau_edition.h"

namespace vantorel {

// Starts the portrait analysis when the relief setting has an effect and must spare faces that are
// not known yet, then rewrites the status line. A search already under way, or one that found
// nobody on this same photo, is not started again. The status line is recomputed from the session
// and the portrait state, and starts nothing itself.
void DevelopView::assurerVisagesPourRelief() {
    if (!session_.photo()) return;
    const engine::DevelopParams& p = session_.params();
    if (!p.relief.epargnerVisages || p.relief.force == 0 || p.portrait.visages >= 1) return;
    if (analysePortraitEnCours() || etatPortrait().photoSansVisage == session_.photo()->id) return;
    lancerAnalysePortrait();
    majEtatRelief();
}

void DevelopView::majEtatRelief() {
    QLabel* info = panneauEdition().reglagesDetail.infoRelief;
    if (info == nullptr) return;
    QString texte;
    const engine::DevelopParams& p = session_.params();
    if (session_.photo() && p.relief.epargnerVisages) {
        const std::int64_t photo = session_.photo()->id;
        const int visages = p.portrait.visages;
        if (analysePortraitEnCours()) {
            texte = tr("Recherche des visages à épargner…");
        } else if (visages < 1) {
            // A face count below one means either not searched or none found; photoSansVisage
            // tells them apart. The pointer is tested because the state may not exist yet.
            const EtatPortrait* e = portrait_;
            if (e != nullptr && e->photoSansVisage == photo)
                texte = tr("Aucun visage trouvé sur cette photo.");
            else if (e != nullptr && !e->message.isEmpty() && e->photoAnalyse == photo)
                texte = e->message;
            else
                texte = tr("Les visages seront cherchés au premier réglage du micro-contraste.");
        } else {
            texte = tr("%1 %2.").arg(compteEtNom(visages, tr("visage")), accorderAdjectif(visages, tr("épargné")));
        }
    }
    info->setText(texte);
    // With no photo or the protection off the text stays empty, and the label gives up its place.
    info->setVisible(!texte.isEmpty());
}

}  // namespace vantorel
