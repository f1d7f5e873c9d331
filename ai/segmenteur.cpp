/*
 * Keeps what a user designates on an image, as clicks and one frame in 0 to 1 coordinates with
 * undo, and supplies the steps around a segmentation model. The editing methods of
 * DesignationClics save the state before changing it, and points() scales the result to pixels as
 * a list of prompt points. Free functions check and order such a list, rate a mask's stability and
 * choose among proposed masks. ImageEncodee carries an image's size and tensors, while
 * Segmenteur's own two methods just report that the model is not installed.
 */
#include "ai/segmenteur.h"

#include <algorithm>
#include <cmath>

namespace vantorel::ai {
namespace {

double borne01(double v) { return std::clamp(v, 0.0, 1.0); }

bool echecSelection(std::string* erreur, std::string message) {
    if (erreur) *erreur = std::move(message);
    return false;
}

// Stable means that at least 98% of the pixels above -0.05 are also above 0.05: out of 1000, 980
// must pass.
bool masqueStable(const float* logits, std::size_t n) { return stabiliteMasque(logits, n, 0.05f) >= 0.98f; }

}  // namespace

// Each editing method calls this after its refusals and before its first change, so a refused edit
// adds no undo step. limiteAtteinte is not saved; annuler simply clears it.
void DesignationClics::empiler() { pile.push_back({clics, cadreX0, cadreY0, cadreX1, cadreY1, cadrePose}); }

bool DesignationClics::ajouterClic(const Clic& clic, bool remplacer) {
    // A replacing click passes even at the limit, since it leaves a single click behind.
    if (!remplacer && clics.size() >= std::size_t(kClicsDesignationMax)) {
        limiteAtteinte = true;
        return false;
    }
    empiler();
    limiteAtteinte = false;
    if (remplacer) {
        clics.clear();
        cadreX0 = cadreY0 = cadreX1 = cadreY1 = 0;
        cadrePose = false;
    }
    clics.push_back({borne01(clic.x), borne01(clic.y), clic.inclus});
    return true;
}

bool DesignationClics::poserCadre(double x0, double y0, double x1, double y1, bool remplacer, double tailleMin) {
    x0 = borne01(x0), y0 = borne01(y0), x1 = borne01(x1), y1 = borne01(y1);
    // Measured after clamping: a frame drawn from x 1.2 to 1.5 collapses to width 0 and is refused
    // for any positive tailleMin.
    if (std::abs(x1 - x0) < tailleMin || std::abs(y1 - y0) < tailleMin) return false;
    empiler();
    limiteAtteinte = false;
    // Without remplacer the clicks stay and only the former frame gives way, as there is room for
    // one.
    if (remplacer) clics.clear();
    cadreX0 = std::min(x0, x1), cadreX1 = std::max(x0, x1);
    cadreY0 = std::min(y0, y1), cadreY1 = std::max(y0, y1);
    cadrePose = true;
    return true;
}

bool DesignationClics::poserTrait(const std::vector<std::pair<double, double>>& trait, double marge) {
    if (trait.empty()) return false;
    empiler();
    limiteAtteinte = false;
    clics.clear();
    cadreX0 = cadreY0 = cadreX1 = cadreY1 = 0;
    cadrePose = false;
    // The box starts inside out, so the first clamped point sets all four sides.
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    for (auto [x, y] : trait) {
        x = borne01(x), y = borne01(y);
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const double m = std::max(marge, 0.0);
    x0 = borne01(x0 - m), y0 = borne01(y0 - m), x1 = borne01(x1 + m), y1 = borne01(y1 + m);
    // A box too thin on one side gives no frame, but the clicks are still placed. A level stroke
    // with margin 0 has height 0 and gets none; a margin of 0.01 gives 0.02 and a frame, unless an
    // edge clips it.
    if (x1 - x0 >= 0.005 && y1 - y0 >= 0.005) {
        cadreX0 = x0, cadreY0 = y0, cadreX1 = x1, cadreY1 = y1;
        cadrePose = true;
    }
    // Reference 1.0 fits unit coordinates. The stroke becomes one to five including clicks,
    // whatever number of points was drawn.
    for (auto [x, y] : pointsDuTrait(trait, 1.0)) clics.push_back({borne01(x), borne01(y), true});
    return true;
}

bool DesignationClics::annuler() {
    if (pile.empty()) return false;
    EtatDesignation& e = pile.back();
    // The saved clicks can be moved out because the entry is popped just below; e must not be used
    // after that.
    clics = std::move(e.clics);
    cadreX0 = e.cadreX0, cadreY0 = e.cadreY0, cadreX1 = e.cadreX1, cadreY1 = e.cadreY1;
    cadrePose = e.cadrePose;
    pile.pop_back();
    limiteAtteinte = false;
    return true;
}

void DesignationClics::vider() {
    clics.clear();
    cadreX0 = cadreY0 = cadreX1 = cadreY1 = 0;
    cadrePose = false;
    // The history goes too, so unlike the edits this cannot be undone.
    pile.clear();
    limiteAtteinte = false;
}

int DesignationClics::inclus() const {
    return int(std::count_if(clics.begin(), clics.end(), [](const Clic& c) { return c.inclus; }));
}

int DesignationClics::exclus() const { return int(clics.size()) - inclus(); }

std::vector<PointDeSelection> DesignationClics::points(double largeur, double hauteur) const {
    std::vector<PointDeSelection> p;
    // The frame's two corners, when set, come before the clicks; genre 0 marks a click.
    if (cadrePose)
        p = pointsDuCadre(float(cadreX0 * largeur), float(cadreY0 * hauteur), float(cadreX1 * largeur),
                          float(cadreY1 * hauteur));
    for (const Clic& c : clics) p.push_back({float(c.x * largeur), float(c.y * hauteur), c.inclus, 0});
    return p;
}

std::vector<PointDeSelection> pointsDuCadre(float x0, float y0, float x1, float y1) {
    // Genre 2 is the corner with the smaller coordinates and 3 the one with the larger, whichever
    // way the frame was given.
    return {{std::min(x0, x1), std::min(y0, y1), true, 2}, {std::max(x0, x1), std::max(y0, y1), true, 3}};
}

bool verifierPrompts(const std::vector<PointDeSelection>& points, std::string* erreur) {
    if (points.empty()) return echecSelection(erreur, "aucun point de designation");
    int clics = 0, hautGauche = 0, basDroite = 0;
    for (const PointDeSelection& p : points) {
        if (p.genre == 0) ++clics;
        else if (p.genre == 2) ++hautGauche;
        else if (p.genre == 3) ++basDroite;
        else return echecSelection(erreur, "label de point inconnu : " + std::to_string(p.genre));
    }
    // Only clicks count towards the limit; the two frame corners come on top.
    if (clics > kClicsDesignationMax)
        return echecSelection(erreur, "une selection prend au plus " + std::to_string(kClicsDesignationMax) +
                                          " clics ; recommencez d'un clic simple");
    // Leaves two cases: no corner at all, or exactly one of each kind.
    if (hautGauche > 1 || basDroite > 1 || hautGauche != basDroite)
        return echecSelection(erreur, "un seul cadre par selection, avec ses deux coins");
    return true;
}

std::vector<PointDeSelection> ordonnerPourSam(const std::vector<PointDeSelection>& points) {
    std::vector<PointDeSelection> o;
    // One pass per genre keeps the given order within each. A point of another genre is left out;
    // verifierPrompts refuses a list holding one.
    for (int genre : {2, 3, 0})
        for (const PointDeSelection& p : points)
            if (p.genre == genre) o.push_back(p);
    return o;
}

// The share of pixels above -ecart that are also above +ecart, so a mask with many values near
// zero scores low. Logits 1, 0.02, -0.02, -1 with ecart 0.05 give 1 of 3, about 0.33.
float stabiliteMasque(const float* logits, std::size_t n, float ecart) {
    if (n == 0) return 1.0f;
    std::size_t reunion = 0, intersection = 0;
    for (std::size_t i = 0; i < n; ++i) {
        reunion += logits[i] > -ecart;
        intersection += logits[i] > ecart;
    }
    // A mask with nothing above -ecart counts as fully stable, which also avoids dividing zero by
    // zero.
    return reunion == 0 ? 1.0f : float(intersection) / float(reunion);
}

int choisirProposition(const std::vector<float>& masques, int nombreMasques, std::size_t pixelsParMasque,
                       const std::vector<float>& scores, int nombrePoints) {
    if (nombreMasques < 1 || pixelsParMasque == 0) return 0;
    // A missing score counts as 0, so a short score list cannot cause a read past its end.
    auto score = [&](int i) { return std::size_t(i) < scores.size() ? scores[std::size_t(i)] : 0.0f; };
    // Masks lie end to end in one array. This test must come before stable(i), which reads the
    // whole mask without checking the size.
    auto complet = [&](int i) { return (std::size_t(i) + 1) * pixelsParMasque <= masques.size(); };
    auto stable = [&](int i) { return masqueStable(masques.data() + std::size_t(i) * pixelsParMasque, pixelsParMasque); };
    // Among four proposals, mask 0 stands apart from the contest by score. It is returned only for
    // two or more points, when complete and stable; otherwise the best of masks 1 to 3 wins, the
    // lower index on a tie.
    const int debut = nombreMasques == 4 ? 1 : 0;
    int meilleur = debut;
    for (int i = debut + 1; i < nombreMasques; ++i)
        if (score(i) > score(meilleur)) meilleur = i;
    if (nombrePoints < 2) return meilleur;
    if (nombreMasques == 4) return complet(0) && stable(0) ? 0 : meilleur;
    // For other counts, the best score among the complete, stable masks wins; if there are none,
    // the best score overall.
    int choisi = -1;
    for (int i = 0; i < nombreMasques; ++i)
        if (complet(i) && stable(i) && (choisi < 0 || score(i) > score(choisi))) choisi = i;
    return choisi >= 0 ? choisi : meilleur;
}

std::vector<std::pair<double, double>> pointsDuTrait(const std::vector<std::pair<double, double>>& trait,
                                                     double reference) {
    if (trait.size() < 2) return trait;
    // cumul[i] is the length of the stroke from its start to point i.
    std::vector<double> cumul(trait.size(), 0.0);
    for (std::size_t i = 1; i < trait.size(); ++i)
        cumul[i] = cumul[i - 1] + std::hypot(trait[i].first - trait[i - 1].first, trait[i].second - trait[i - 1].second);
    const double L = cumul.back();
    // All points coincide, so one stands for the stroke.
    if (L == 0) return {trait.front()};
    const double r = L / std::max(reference, 1e-9);
    // The number of samples grows with the stroke's length relative to reference: 0.2 gives 3, 0.3
    // gives 4, 0.6 gives 5.
    const int k = r < 0.25 ? 3 : r < 0.5 ? 4 : 5;
    std::vector<std::pair<double, double>> sortie;
    std::size_t seg = 1;
    for (int i = 0; i < k; ++i) {
        // Takes the middle of each of k equal lengths, so the ends are avoided: L = 0.6 with k = 5
        // samples at 0.06, 0.18, 0.30, 0.42 and 0.54. As s only grows, seg never has to go back.
        const double s = L * (i + 0.5) / k;
        while (seg + 1 < trait.size() && cumul[seg] < s) ++seg;
        const double longueur = cumul[seg] - cumul[seg - 1];
        const double t = longueur > 0 ? (s - cumul[seg - 1]) / longueur : 0.0;
        const auto& a = trait[seg - 1];
        const auto& b = trait[seg];
        sortie.emplace_back(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
    }
    return sortie;
}

std::string messageModeleSelectionAbsent() {
    return "Le modele de selection automatique n'est pas installe. Il se telecharge une fois, depuis les "
           "preferences.";
}

struct ImageEncodee::Donnees {
    int largeur = 0;
    int hauteur = 0;
    std::vector<TensorF32> tenseurs;
};

ImageEncodee::ImageEncodee() : d_(std::make_unique<Donnees>()) {}
ImageEncodee::ImageEncodee(int largeur, int hauteur) : d_(std::make_unique<Donnees>()) {
    d_->largeur = largeur;
    d_->hauteur = hauteur;
}
ImageEncodee::ImageEncodee(int largeur, int hauteur, std::vector<TensorF32> tenseurs) : ImageEncodee(largeur, hauteur) {
    d_->tenseurs = std::move(tenseurs);
}
// Defined here, where Donnees is complete, because unique_ptr needs the full type to delete it.
ImageEncodee::~ImageEncodee() = default;
// A moved-from encoding reads as empty.
ImageEncodee::ImageEncodee(ImageEncodee&&) noexcept = default;
ImageEncodee& ImageEncodee::operator=(ImageEncodee&&) noexcept = default;
int ImageEncodee::largeurOrigine() const { return d_ ? d_->largeur : 0; }
int ImageEncodee::hauteurOrigine() const { return d_ ? d_->hauteur : 0; }
const std::vector<TensorF32>& ImageEncodee::tenseurs() const {
    // Gives the returned reference something lasting to point at when d_ is null after a move.
    static const std::vector<TensorF32> aucun;
    return d_ ? d_->tenseurs : aucun;
}

std::unique_ptr<ImageEncodee> Segmenteur::encoder(const PlanF32&, std::string* erreur) {
    echecSelection(erreur, messageModeleSelectionAbsent());
    return nullptr;
}

// The output mask is left untouched on this failure.
bool Segmenteur::segmenter(const ImageEncodee&, const std::vector<PointDeSelection>&, MasqueSelection*,
                           std::string* erreur) {
    return echecSelection(erreur, messageModeleSelectionAbsent());
}

}  // namespace vantorel::ai
