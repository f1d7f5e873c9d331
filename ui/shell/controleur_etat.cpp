/*
 * Holds one status bubble's state as flags and a duration, and tells the caller what to draw or
 * time after each event. Deferred text sits in a single slot, so a newer one replaces the older.
 * When expirer or fermer reports that waiting text may show, prendreAttente hands it over and
 * empties the slot.
 */
#include "ui/shell/controleur_etat.h"

#include <algorithm>

namespace vantorel {

bool ControleurEtat::attendreDerriereErreur(bool erreurMontree, const QString& texte, const QList<Action>& actions) {
    if (genre_ != Erreur || !erreurMontree) return false;
    attente_ = {texte, actions};
    confirmationEnAttente_ = true;
    return true;
}

int ControleurEtat::montrerConfirmation(bool confirmationPresente) {
    // A confirmation already on screen is replaced with 6000 ms to run; a first one, or one that
    // follows an error, gets 6120.
    const int delai = (genre_ == Confirmation && confirmationPresente) ? 6000 : 6120;
    genre_ = Confirmation;
    demande_ = false;
    visible_ = true;
    duree_ = delai;
    return delai;
}

void ControleurEtat::montrerErreur() {
    genre_ = Erreur;
    attente_ = {};
    confirmationEnAttente_ = false;
    demande_ = false;
    visible_ = true;
}

void ControleurEtat::differer(const QString& texte, const QList<Action>& actions) { attente_ = {texte, actions}; }

bool ControleurEtat::expirer(bool* montrerAttente) {
    *montrerAttente = false;
    if (genre_ == Erreur) return false;  // errors stay until closed
    visible_ = false;
    if (demande_) {
        demande_ = false;
        *montrerAttente = true;
    }
    return true;
}

bool ControleurEtat::fermer() {
    // Both flags are read before the resets below, which would make the answer false.
    const bool etaitErreur = genre_ == Erreur;
    const bool etaitDemande = demande_;
    demande_ = false;
    confirmationEnAttente_ = false;
    genre_ = Confirmation;
    visible_ = false;
    return etaitErreur || etaitDemande;
}

std::optional<ControleurEtat::Attente> ControleurEtat::prendreAttente() {
    if (attente_.texte.isEmpty()) return std::nullopt;
    Attente a = std::exchange(attente_, {});
    confirmationEnAttente_ = false;
    return a;
}

bool ControleurEtat::garderSurEffacement(bool presente) const {
    return genre_ == Erreur || demandeAffichee(presente) ||
           (confirmationEnAttente_ && genre_ == Confirmation && visible_ && presente);
}

bool ControleurEtat::suspendre(int restantMs) {
    if (suspendue_) return false;
    suspendue_ = true;
    if (restantMs >= 0) duree_ = restantMs;
    return true;
}

std::optional<int> ControleurEtat::reprendre() {
    if (!suspendue_) return std::nullopt;
    suspendue_ = false;
    // A pause taken with 0 ms left gives 1, so the countdown still runs and expires.
    if (visible_ && genre_ == Confirmation) return std::max(duree_, 1);
    return std::nullopt;
}

} // namespace vantorel
