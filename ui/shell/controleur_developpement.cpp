/*
 * Follows the shown photo through a reset of the model: avantReset notes it, resynchroniser looks
 * it up by id, finirResynchro drops the notes. While the reset flag is up, ligneCible gives no
 * row.
 */
#include "ui/shell/controleur_developpement.h"

#include <algorithm>

namespace vantorel {

int ControleurDeveloppement::ligneVoisine(int delta, int lignes) const {
    const int suivante = ligne_ + delta;
    return suivante < 0 || suivante >= lignes ? -1 : suivante;
}

std::optional<int> ControleurDeveloppement::ligneCible(qint64 idALaLigne) const {
    if (resetEnCours_) return std::nullopt;
    if (photo_ >= 0 && idALaLigne >= 0 && idALaLigne == photo_) return ligne_;
    return std::nullopt;
}

void ControleurDeveloppement::avantReset(bool surLaPage) {
    resetEnCours_ = true;
    ligneAvantReset_ = ligne_;
    // With -1 noted, resynchroniser returns Rien and leaves the row alone.
    photoAvantReset_ = surLaPage && ligne_ >= 0 ? photo_ : -1;
}

ControleurDeveloppement::Resynchro ControleurDeveloppement::resynchroniser(bool surLaPage,
                                                                       const std::function<int(qint64)>& ligneDe,
                                                                       int lignes) {
    if (!surLaPage || photoAvantReset_ < 0) return {};
    const int ligne = ligneDe(photoAvantReset_);
    if (ligne >= 0) {
        ligne_ = ligne;
        return {Suite::Retrouvee, ligne};
    }
    if (lignes == 0) {
        oublier();
        return {Suite::Vide, -1};
    }
    resetEnCours_ = false;
    // Row 9 noted with 5 rows left gives min(9, 4) = 4; the notes stay until finirResynchro.
    return {Suite::Voisine, std::max(std::min(ligneAvantReset_, lignes - 1), 0)};
}

void ControleurDeveloppement::finirResynchro() {
    photoAvantReset_ = -1;
    ligneAvantReset_ = -1;
    resetEnCours_ = false;
}

} // namespace vantorel
