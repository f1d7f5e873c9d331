/*
 * Chooses the store root for visual search and gates the CLIP encoder: creer turns to the
 * installed factory only when both models are present, and otherwise reports that they must be
 * installed.
 */
#include "ai/recherche_visuelle.h"
#include "ai/options_ia.h"

#include <cstdlib>

#include "ai/reserve_modeles.h"

namespace vantorel::ai {

std::string racineMagasinVisuel() {
    if (std::string v = lireOptionsIA().visuelMagasin; !v.empty()) return v;
    return ModelStore::racineParDefaut();
}

std::string messageModeleVisuelAbsent() {
    return "Le modèle de ressemblance visuelle n'est pas installé. Il se télécharge une fois, par le bouton "
           "Installer le modèle.";
}

std::unique_ptr<EncodeurClip> EncodeurClip::creer(const ModelStore& store, std::string* erreur) {
    if (!store.present(kModeleClipImage) || !store.present(kModeleClipTexte)) {
        if (erreur != nullptr) *erreur = messageModeleVisuelAbsent();
        return nullptr;
    }
    // The built-in factory refuses here even with both models present.
    return fabriqueOutilsIA().encodeurClip(store, erreur);
}

}  // namespace vantorel::ai
