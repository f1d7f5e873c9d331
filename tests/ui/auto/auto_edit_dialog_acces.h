#pragma once
// The tests' way into the private state of the "Mode auto" page: one
// accessor per member, by the member's name. Include it from any test of
// the page; define nothing else under this name.
#include "ui/auto/auto_edit_dialog.h"

namespace vantorel {

struct AutoEditDialogAcces {
#define ARL_ACCES(membre) \
    static auto& membre(AutoEditDialog& d) { return d.membre; }
    ARL_ACCES(catalog)
    ARL_ACCES(profil)
    ARL_ACCES(lotIds_)
    ARL_ACCES(suitLaSelection)
    ARL_ACCES(compteSansCatalogue)
    ARL_ACCES(depuisDeveloppement)
    ARL_ACCES(nbProtegees)
    ARL_ACCES(nbRetouchees)
    ARL_ACCES(nbRetoucheesPlafonne)
    ARL_ACCES(majEnCours)
    ARL_ACCES(apercuAffiche)
    ARL_ACCES(listePresets)
    ARL_ACCES(dossierPresets)
    ARL_ACCES(aideApercu)
    ARL_ACCES(aideRetour)
    ARL_ACCES(generationApercu)
    ARL_ACCES(generationVignettes)
    ARL_ACCES(filApprentissage)
    ARL_ACCES(travailleurApprentissage)
    ARL_ACCES(filApercu)
    ARL_ACCES(travailleurApercu)
    ARL_ACCES(contexteTravaux)
    ARL_ACCES(menuPresets)
#undef ARL_ACCES
    static void arreterFil(AutoEditDialog& d, QThread*& fil, AutoEditWorker*& travailleur) {
        d.arreterFil(fil, travailleur);
    }
    static void majEtats(AutoEditDialog& d) { d.majEtats(); }
    static void refreshFromProfile(AutoEditDialog& d) { d.refreshFromProfile(); }
    static int indexPreset(const std::vector<presets::LightroomPreset>& liste, const std::string& nom) {
        return AutoEditDialog::indexPreset(liste, nom);
    }
};

}  // namespace vantorel
