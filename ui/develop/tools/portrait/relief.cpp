// The portrait tool's side of the micro-contrast section's face protection:
// the portrait analysis is started when "Épargner les visages" needs faces
// the photo does not have yet, and the section's status line says where the
// faces stand.

#include "ui/develop/tools/portrait/outil_portrait.h"

#include <QLabel>

#include "metadata/formulation_comptes.h"
#include "ui/develop/develop_session.h"

namespace vantorel {

void OutilPortrait::assurerVisagesPourRelief() {
    if (!session().photo()) return;
    const engine::DevelopParams& p = session().params();
    if (!p.relief.epargnerVisages || p.relief.force == 0 || p.portrait.visages >= 1) return;
    if (analysePortraitEnCours() || photoSansVisage == session().photo()->id) return;
    lancerAnalysePortrait();
    majEtatRelief();
}

void OutilPortrait::majEtatRelief() {
    QLabel* ligne = liens_.infoRelief ? liens_.infoRelief() : nullptr;
    if (ligne == nullptr) return;
    QString texte;
    const engine::DevelopParams& p = session().params();
    if (session().photo() && p.relief.epargnerVisages) {
        const std::int64_t photo = session().photo()->id;
        const int visages = p.portrait.visages;
        if (analysePortraitEnCours()) {
            texte = tr("Recherche des visages à épargner…");
        } else if (visages < 1) {
            if (photoSansVisage == photo)
                texte = tr("Aucun visage trouvé sur cette photo.");
            else if (!message.isEmpty() && photoAnalyse == photo)
                texte = message;
            else
                texte = tr("Les visages seront cherchés au premier réglage du micro-contraste.");
        } else {
            texte = tr("%1 %2.").arg(compteEtNom(visages, tr("visage")), accorderAdjectif(visages, tr("épargné")));
        }
    }
    ligne->setText(texte);
    ligne->setVisible(!texte.isEmpty());
}

}  // namespace vantorel
