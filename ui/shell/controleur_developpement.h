#pragma once
// The photo of the develop page: its row in the library model and its id,
// kept across the model's resets (the photo found again at its new row, a
// neighbour shown when it went, the page left when nothing is listed). The
// window owns it and drives the develop view; this keeps the rows and their
// rules.

#include <QtGlobal>

#include <functional>
#include <optional>
#include <utility>

namespace vantorel {

class ControleurDeveloppement {
public:
    // The page shows the photo `id` at `ligne`.
    void montrer(int ligne, qint64 id) {
        ligne_ = ligne;
        photo_ = id;
    }
    // No photo on the page.
    void oublier() { montrer(-1, -1); }
    int ligne() const { return ligne_; }
    qint64 photo() const { return photo_; }

    // The row `delta` away, or -1 outside the `lignes` rows of the model.
    int ligneVoisine(int delta, int lignes) const;
    // The rows either side, whose previews are prepared.
    std::pair<int, int> voisines() const { return {ligne_ - 1, ligne_ + 1}; }
    // The row the develop commands target: the page's row while it still
    // holds the page's photo (`idALaLigne`, -1 when none), never during a
    // reset of the model.
    std::optional<int> ligneCible(qint64 idALaLigne) const;

    // The model is about to list again: what the page shows is noted.
    void avantReset(bool surLaPage);
    bool resetEnCours() const { return resetEnCours_; }

    // What the page does once the model listed again.
    enum class Suite { Rien, Retrouvee, Vide, Voisine };
    struct Resynchro {
        Suite suite = Suite::Rien;
        int ligne = -1;  // Retrouvee: the photo's new row; Voisine: the row to show
    };
    // The photo noted before the reset, looked for with `ligneDe` among the
    // `lignes` rows: found, its row is the page's; gone from an empty list,
    // the page has no photo; gone otherwise, a neighbour is to be shown.
    Resynchro resynchroniser(bool surLaPage, const std::function<int(qint64)>& ligneDe, int lignes);
    // The notes of the reset dropped; called once the page did its part.
    void finirResynchro();

private:
    int ligne_ = -1;
    qint64 photo_ = -1;
    bool resetEnCours_ = false;
    int ligneAvantReset_ = -1;
    qint64 photoAvantReset_ = -1;
};

} // namespace vantorel
