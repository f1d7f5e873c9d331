/*
 * Turns the per-grid probabilities and logits of a stored analysis into smoothed masks, and
 * answers where an instance lies. Class and category masks both end in masqueDeCarte, which
 * enlarges, thresholds and blurs one probability map. The category path first ranks the instances,
 * computes a logit for the whole group, lends it to the leading instance of each cell, then merges
 * the chosen maps and converts them to probabilities. The centre and point lookups read the grid
 * logits directly, while the last two mask functions work on planes already made. Nothing is kept
 * between calls.
 */
#include "ai/masques_semantiques.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace vantorel::ai {
namespace {

std::size_t tailleGrille(const AnalyseSemantique& a) {
    return std::size_t(a.largeurMasques) * std::size_t(a.hauteurMasques);
}

// The sizes are tested before the product, so a zero or negative dimension never reaches the
// unsigned casts.
bool planValide(const PlanF32& p, int canaux) {
    return p.width >= 1 && p.height >= 1 && p.channels == canaux &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * std::size_t(canaux);
}

void reinitialiser(MasqueSemantique* m) { *m = MasqueSemantique{}; }

// Samples the grid map at the analysed size, keeps what is above 0.5, and
// smooths it with (1 4 6 4 1) / 16 along rows then columns.
bool masqueDeCarte(const AnalyseSemantique& a, const std::vector<float>& carte, MasqueSemantique* masque, float score) {
    // An invalid analysis leaves the caller's mask as it was; a map of the wrong length is refused
    // only after the mask has been reset.
    if (!a.valide()) return false;
    reinitialiser(masque);
    if (carte.size() != tailleGrille(a)) return false;
    const int w = a.largeur, h = a.hauteur, wm = a.largeurMasques, hm = a.hauteurMasques;
    std::vector<float> binaire(std::size_t(w) * std::size_t(h));
    std::vector<int> u0(static_cast<std::size_t>(w)), u1(static_cast<std::size_t>(w));
    std::vector<double> fu(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        // Pixel centres are aligned, then clamped to the grid. With w = 4 and wm = 2, x = 0 gives
        // -0.25, clamped to 0; x = 1 gives 0.25, so columns 0 and 1 mix at 75 and 25 %; x = 3
        // gives 1.25, clamped to 1, where u1 is held at the last column.
        const double u = std::clamp((x + 0.5) * wm / w - 0.5, 0.0, double(wm - 1));
        u0[std::size_t(x)] = int(u);
        u1[std::size_t(x)] = std::min(int(u) + 1, wm - 1);
        fu[std::size_t(x)] = u - int(u);
    }
    std::size_t dedans = 0;
    for (int y = 0; y < h; ++y) {
        const double v = std::clamp((y + 0.5) * hm / h - 0.5, 0.0, double(hm - 1));
        const int v0 = int(v), v1 = std::min(v0 + 1, hm - 1);
        const double fv = v - v0;
        const float* l0 = carte.data() + std::size_t(v0) * wm;
        const float* l1 = carte.data() + std::size_t(v1) * wm;
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(x);
            const double haut = l0[u0[i]] + (l0[u1[i]] - double(l0[u0[i]])) * fu[i];
            const double bas = l1[u0[i]] + (l1[u1[i]] - double(l1[u0[i]])) * fu[i];
            // The comparison is strict: an interpolated value of exactly 0.5 counts as outside.
            const bool in = haut + (bas - haut) * fv > 0.5;
            binaire[std::size_t(y) * w + x] = in ? 1.0f : 0.0f;
            dedans += in;
        }
    }
    masque->couverture = double(dedans) / (double(w) * double(h));
    masque->score = score;
    // Coverage and score are already stored here, so a caller can still read them when the region
    // is too small and no plane is made. On 1000 x 1000 pixels, 4999 inside stop here and 5000 go
    // on.
    if (masque->couverture < 0.005) return true;
    // The weights add up to 1, which keeps the result within 0..1. Across a straight edge the last
    // outside pixel becomes 5/16 and the first inside one 11/16, so a later threshold at 0.5 finds
    // the same edge.
    static constexpr float k[5] = {1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f};
    std::vector<float> lignes(binaire.size());
    for (int y = 0; y < h; ++y) {
        const float* s = binaire.data() + std::size_t(y) * w;
        float* d = lignes.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            // Clamping the index repeats the border pixel, so a region touching the image edge
            // does not fade there.
            for (int t = -2; t <= 2; ++t) acc += k[t + 2] * s[std::clamp(x + t, 0, w - 1)];
            d[x] = acc;
        }
    }
    PlanF32 sortie{w, h, 1, std::vector<float>(binaire.size())};
    for (int y = 0; y < h; ++y) {
        float* d = sortie.data.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int t = -2; t <= 2; ++t) acc += k[t + 2] * lignes[std::size_t(std::clamp(y + t, 0, h - 1)) * w + x];
            d[x] = acc;
        }
    }
    masque->masque = std::move(sortie);
    masque->present = true;
    return true;
}

}  // namespace

bool masqueDeClasse(const AnalyseSemantique& a, ClasseSemantique classe, MasqueSemantique* masque) {
    const int c = int(classe);
    if (!masque || !a.valide() || c < 0 || c >= kNombreClassesSemantiques) return false;
    return masqueDeCarte(a, a.probabilites[std::size_t(c)], masque, a.scores[std::size_t(c)]);
}

std::vector<int> instancesDeCategories(const AnalyseSemantique& a, const std::vector<int>& categories) {
    std::vector<int> r;
    for (std::size_t i = 0; i < a.instances.size(); ++i)
        if (std::find(categories.begin(), categories.end(), a.instances[i].categorie) != categories.end())
            r.push_back(int(i));
    // The values being sorted are positions in a.instances, not ranks. The list was filled in
    // index order, which is what lets the stable sort settle equal scores by index.
    std::stable_sort(r.begin(), r.end(), [&](int x, int y) {
        return a.instances[std::size_t(x)].score > a.instances[std::size_t(y)].score;
    });
    return r;
}

int nombreDInstances(const AnalyseSemantique& a, int categorie) {
    return int(std::count_if(a.instances.begin(), a.instances.end(),
                             [categorie](const InstanceSemantique& i) { return i.categorie == categorie; }));
}

bool masqueDeCategories(const AnalyseSemantique& a, const std::vector<int>& categories, MasqueSemantique* masque,
                        const std::vector<int>& selection) {
    if (!masque || !a.instancesValides()) return false;
    reinitialiser(masque);
    const std::vector<int> I = instancesDeCategories(a, categories);
    std::vector<int> choisies;
    // Selected indices that belong to other categories are dropped here. If nothing is left, the
    // answer is true with present false: an absent object is not an error.
    if (selection.empty()) choisies = I;
    else
        for (int s : selection)
            if (std::find(I.begin(), I.end(), s) != I.end()) choisies.push_back(s);
    if (choisies.empty()) return true;
    const std::size_t n = tailleGrille(a);
    const std::size_t nb = a.instances.size();
    // Group logit: the softmax share of the categories' instances among all.
    std::vector<float> groupe(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Subtracting the largest logit keeps every exponential at 1 or below, so large logits
        // cannot overflow. With group logits 2 and 1 and one outside instance at 0, the terms are
        // 1, 0.368 and 0.135; the share is 0.91 and the group logit about 2.31.
        double mx = -INFINITY;
        for (std::size_t d = 0; d < nb; ++d) mx = std::max(mx, double(a.logitsInstances[d][k]));
        double total = 0;
        for (std::size_t d = 0; d < nb; ++d) total += std::exp(double(a.logitsInstances[d][k]) - mx);
        float part = 0;
        for (int d : I) part += float(std::exp(double(a.logitsInstances[std::size_t(d)][k]) - mx) / total);
        groupe[k] = logitDeProbabilite(std::clamp(part, 0.0f, 1.0f));
    }
    // Every instance of the categories takes part in the sharing, even when only some are
    // selected, so a selected one does not receive the group logit where a sibling leads. Working
    // on copies keeps the analysis unchanged.
    std::vector<std::vector<float>> copies;
    for (int d : I) copies.push_back(a.logitsInstances[std::size_t(d)]);
    partagerAvecMasqueSemantique(&copies, groupe);
    std::vector<std::vector<float>> retenues;
    float score = 0;
    for (int c : choisies) {
        // The copies follow the order of I, so the instance index must be turned into its rank
        // before it is used.
        const std::size_t pos = std::size_t(std::find(I.begin(), I.end(), c) - I.begin());
        retenues.push_back(std::move(copies[pos]));
        score = std::max(score, a.instances[std::size_t(c)].score);
    }
    std::vector<float> carte = fusionnerInstances(retenues);
    // masqueDeCarte cuts at probability 0.5, which is logit 0, so the merged logits have to be
    // converted first.
    for (float& v : carte) v = probabiliteDeLogit(v);
    return masqueDeCarte(a, carte, masque, score);
}

bool masqueDInstance(const AnalyseSemantique& a, int instance, MasqueSemantique* masque) {
    if (!masque || !a.instancesValides() || instance < 0 || instance >= int(a.instances.size())) return false;
    // Going through the category lets the other instances of the same kind compete for each cell
    // before this one is kept.
    return masqueDeCategories(a, {a.instances[std::size_t(instance)].categorie}, masque, {instance});
}

bool centroideInstance(const AnalyseSemantique& a, int instance, double* x, double* y) {
    if (!a.instancesValides() || instance < 0 || instance >= int(a.instances.size()) || a.hauteurMasques < 1)
        return false;
    const int wm = a.largeurMasques, hm = a.hauteurMasques;
    const std::vector<float>& l = a.logitsInstances[std::size_t(instance)];
    double sx = 0, sy = 0, sw = 0;
    for (int i = 0; i < hm; ++i) {
        for (int j = 0; j < wm; ++j) {
            const std::size_t k = std::size_t(i) * wm + j;
            const float v = l[k];
            if (!(v > 0)) continue;
            bool gagne = true;
            // Only a strictly larger logit takes the cell away, so tied instances both count it as
            // theirs.
            for (std::size_t d = 0; d < a.logitsInstances.size() && gagne; ++d)
                if (int(d) != instance && a.logitsInstances[d][k] > v) gagne = false;
            if (!gagne) continue;
            const double w = 1.0 / (1.0 + std::exp(-double(v)));
            // Cell centres are summed, hence the 0.5: a single winning cell in column 3 of 8 gives
            // x = 3.5 / 8 = 0.4375.
            sx += w * (j + 0.5), sy += w * (i + 0.5), sw += w;
        }
    }
    // An instance that wins no cell has no centre; the outputs are then left untouched.
    if (!(sw > 0)) return false;
    if (x) *x = sx / sw / wm;
    if (y) *y = sy / sw / hm;
    return true;
}

int instanceSousLePoint(const AnalyseSemantique& a, const std::vector<int>& categories, double x, double y) {
    if (!a.instancesValides()) return -1;
    const std::vector<int> candidats = instancesDeCategories(a, categories);
    if (candidats.empty()) return -1;
    const int wm = a.largeurMasques, hm = a.hauteurMasques;
    // A fraction of 1.0 would land one past the last column, so it is brought back to it.
    const int cx = std::clamp(int(x * wm), 0, wm - 1);
    const int cy = std::clamp(int(y * hm), 0, hm - 1);
    int meilleur = -1;
    double meilleure = 0.5;
    for (int c : candidats) {
        const std::vector<float>& l = a.logitsInstances[std::size_t(c)];
        double somme = 0;
        int n = 0;
        for (int j = std::max(cy - 1, 0); j <= std::min(cy + 1, hm - 1); ++j)
            for (int i = std::max(cx - 1, 0); i <= std::min(cx + 1, wm - 1); ++i, ++n)
                somme += 1.0 / (1.0 + std::exp(-double(l[std::size_t(j) * wm + i])));
        // The mean covers the 3 x 3 cells around the point, or fewer at a border (4 in a corner),
        // so n must be counted. Only a mean above 0.5 qualifies, and on a tie the higher-scored
        // candidate, visited first, stays.
        const double moyenne = somme / n;
        if (moyenne > meilleure) meilleure = moyenne, meilleur = c;
    }
    return meilleur;
}

PlanF32 recalerInstanceParSam(const PlanF32& instance, const PlanF32& selection, int rayon) {
    if (!planValide(instance, 1) || !planValide(selection, 1) || instance.width != selection.width ||
        instance.height != selection.height)
        return instance;
    const int w = instance.width, h = instance.height;
    const std::size_t n = instance.data.size();
    std::vector<uint8_t> B(n);
    for (std::size_t i = 0; i < n; ++i) B[i] = instance.data[i] > 0.5f;
    if (rayon > 0) {
        // Dilation by a (2r+1) square, rows then columns, with running counts.
        std::vector<uint8_t> t(n);
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = B.data() + std::size_t(y) * w;
            uint8_t* d = t.data() + std::size_t(y) * w;
            // The count covers the window from x - rayon to x + rayon, so the cost does not grow
            // with rayon. With rayon 1, the row 0 0 1 0 0 becomes 0 1 1 1 0.
            int compte = 0;
            for (int x = 0; x <= std::min(rayon, w - 1); ++x) compte += s[x];
            for (int x = 0; x < w; ++x) {
                d[x] = compte > 0;
                if (x + rayon + 1 < w) compte += s[x + rayon + 1];
                if (x - rayon >= 0) compte -= s[x - rayon];
            }
        }
        for (int x = 0; x < w; ++x) {
            int compte = 0;
            for (int y = 0; y <= std::min(rayon, h - 1); ++y) compte += t[std::size_t(y) * w + x];
            for (int y = 0; y < h; ++y) {
                B[std::size_t(y) * w + x] = compte > 0;
                if (y + rayon + 1 < h) compte += t[std::size_t(y + rayon + 1) * w + x];
                if (y - rayon >= 0) compte -= t[std::size_t(y - rayon) * w + x];
            }
        }
    }
    PlanF32 R{w, h, 1, std::vector<float>(n, 0.0f)};
    std::size_t reunion = 0, inter = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (B[i]) R.data[i] = std::clamp(selection.data[i], 0.0f, 1.0f);
        // The overlap is measured against the instance before dilation. With 100 instance pixels,
        // 80 kept selection pixels and 60 in common, the union is 120 and the ratio 0.5, just
        // enough to accept the selection.
        const bool a = instance.data[i] > 0.5f, b = R.data[i] > 0.5f;
        reunion += a || b;
        inter += a && b;
    }
    if (reunion == 0 || double(inter) / double(reunion) < 0.5) return instance;
    return R;
}

bool affinerMasqueSemantique(const PlanF32& image, PlanF32* masque, int quantite, const ArretDetourage* arret) {
    if (!masque) return false;
    if (quantite <= 0 || !planValide(*masque, 1) || !planValide(image, 3) || image.width != masque->width ||
        image.height != masque->height)
        return !(arret && arret->demande.load(std::memory_order_acquire));
    // The filter works on a copy, so a stop midway leaves the caller's mask intact.
    PlanF32 copie = *masque;
    // The radius follows the longer side: 1024 pixels give 4, and anything under 768 gives the
    // minimum of 2.
    const int rayon = std::max(2, std::max(image.width, image.height) / 256);
    if (!affinerBordsGuide(image, &copie, rayon, 0.001f, arret)) return false;
    const float a = float(std::min(quantite, 100)) / 100.0f;
    for (std::size_t i = 0; i < masque->data.size(); ++i)
        masque->data[i] = std::clamp((1 - a) * masque->data[i] + a * copie.data[i], 0.0f, 1.0f);
    return true;
}

float logitDeProbabilite(float p) {
    p = std::clamp(p, 0.0f, 1.0f);
    // Both ends are answered before the formula, which would otherwise take the logarithm of 0 or
    // divide by 0.
    if (p <= 0) return -16.0f;
    if (p >= 1) return 16.0f;
    return std::clamp(std::log(p / (1 - p)), -16.0f, 16.0f);
}

float probabiliteDeLogit(float l) { return 1.0f / (1.0f + std::exp(-l)); }

std::vector<float> fusionnerInstances(const std::vector<std::vector<float>>& cartes) {
    if (cartes.empty()) return {};
    std::vector<float> r = cartes.front();
    for (std::size_t c = 1; c < cartes.size(); ++c) {
        // The empty result also serves as a failure sign: masqueDeCarte refuses it because its
        // length differs from the grid.
        if (cartes[c].size() != r.size()) return {};
        for (std::size_t i = 0; i < r.size(); ++i) r[i] = std::max(r[i], cartes[c][i]);
    }
    return r;
}

void partagerAvecMasqueSemantique(std::vector<std::vector<float>>* cartes, const std::vector<float>& semantique) {
    if (!cartes || cartes->empty() || semantique.empty()) return;
    // All lengths are checked before the first write, so the maps are either all processed or all
    // left alone.
    for (const auto& c : *cartes)
        if (c.size() != semantique.size()) return;
    for (std::size_t i = 0; i < semantique.size(); ++i) {
        std::size_t meilleure = 0;
        for (std::size_t c = 1; c < cartes->size(); ++c)
            if ((*cartes)[c][i] > (*cartes)[meilleure][i]) meilleure = c;
        float& v = (*cartes)[meilleure][i];
        // A positive leader can only be raised, while one between -4 and 0 takes the group value
        // whichever way it goes. With a group logit of 1.2, a leader at -1 becomes 1.2 and enters
        // the mask, and a leader at 3 stays at 3.
        if (v > -4) v = v > 0 ? std::max(v, semantique[i]) : semantique[i];
    }
}

}  // namespace vantorel::ai
