#include "ai/estimateur_profondeur.h"

namespace vantorel::ai {

std::string messageModeleProfondeurAbsent() {
    return "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la section Flou "
           "d'objectif, une fois (92 Mo).";
}

bool EstimateurProfondeur::estimer(const PlanF32&, CarteProfondeur* carte, MesureProfondeur*, ArretProfondeur*,
                                   std::atomic<int>*, std::string* erreur) {
    if (carte) *carte = CarteProfondeur{};
    if (erreur) *erreur = messageModeleProfondeurAbsent();
    return false;
}

}  // namespace vantorel::ai
