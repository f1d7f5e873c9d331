#include "ai/segmenteur_semantique.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vantorel::ai {
namespace {

struct FicheClasse {
    const char* cle;
    const char* libelle;
    const char* absente;
};

constexpr FicheClasse kFiches[kNombreClassesSemantiques] = {
    {"ciel", "Ciel", "Aucun ciel détecté dans cette photo"},
    {"vegetation", "Végétation", "Aucune végétation détectée dans cette photo"},
    {"eau", "Eau", "Aucune étendue d'eau détectée dans cette photo"},
    {"montagne", "Montagne", "Aucune montagne détectée dans cette photo"},
    {"neige", "Neige", "Aucune neige détectée dans cette photo"},
    {"sable", "Sable", "Aucun sable détecté dans cette photo"},
    {"batiment", "Bâtiment", "Aucun bâtiment détecté dans cette photo"},
};

const FicheClasse* fiche(ClasseSemantique c) {
    const int i = int(c);
    return i >= 0 && i < kNombreClassesSemantiques ? &kFiches[i] : nullptr;
}

const std::array<std::vector<int>, kNombreClassesSemantiques>& listesCategories() {
    static const std::array<std::vector<int>, kNombreClassesSemantiques> listes = {{
        {187}, {184, 193, 119}, {178, 155, 148}, {192}, {159}, {154}, {197, 128},
    }};
    return listes;
}

}  // namespace

const char* cleClasse(ClasseSemantique c) { return fiche(c) ? fiche(c)->cle : ""; }
std::string libelleClasse(ClasseSemantique c) { return fiche(c) ? fiche(c)->libelle : ""; }
std::string messageClasseAbsente(ClasseSemantique c) { return fiche(c) ? fiche(c)->absente : ""; }

const std::vector<int>& categoriesDeClasse(ClasseSemantique c) {
    const int i = int(c);
    return listesCategories()[i >= 1 && i < kNombreClassesSemantiques ? std::size_t(i) : 0];
}

bool classeDeCategorie(int categorie, ClasseSemantique* classe) {
    for (int i = 0; i < kNombreClassesSemantiques; ++i) {
        const auto& l = listesCategories()[std::size_t(i)];
        if (std::find(l.begin(), l.end(), categorie) != l.end()) {
            if (classe) *classe = ClasseSemantique(i);
            return true;
        }
    }
    return false;
}

const std::vector<ClasseSemantique>& classesExposees() {
    static const std::vector<ClasseSemantique> c = {ClasseSemantique::Ciel, ClasseSemantique::Vegetation};
    return c;
}

std::string messageModelePaysageAbsent() {
    return "Le modèle de sélection des éléments du paysage n'est pas installé. Installez-le depuis le menu de ce "
           "bouton, une fois (160 Mo).";
}

bool AnalyseSemantique::valide() const {
    if (largeur < 1 || hauteur < 1 || largeurMasques < 1 || hauteurMasques < 1) return false;
    const std::size_t n = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    return std::all_of(probabilites.begin(), probabilites.end(), [n](const auto& p) { return p.size() == n; });
}

bool AnalyseSemantique::instancesValides() const {
    if (!valide() || logitsInstances.size() != instances.size()) return false;
    const std::size_t n = std::size_t(largeurMasques) * std::size_t(hauteurMasques);
    return std::all_of(logitsInstances.begin(), logitsInstances.end(), [n](const auto& l) { return l.size() == n; });
}

void ArretSemantique::demander() {
    demande_.store(true);
    std::lock_guard<std::mutex> l(verrou_);
    if (execution_) execution_();
}

bool ArretSemantique::enregistrerExecution(std::function<void()> terminer) {
    std::lock_guard<std::mutex> l(verrou_);
    if (demande_.load()) return false;
    execution_ = std::move(terminer);
    return true;
}

void ArretSemantique::retirerExecution() {
    std::lock_guard<std::mutex> l(verrou_);
    execution_ = nullptr;
}

PlanF32 reduireAuGrandCote(const PlanF32& image, int cote) {
    if (image.width < 1 || image.height < 1 || image.channels < 1 || cote < 1 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.channels))
        return {};
    const int W = image.width, H = image.height, C = image.channels;
    const int L = std::max(W, H);
    if (L <= cote) return image;
    const double s = double(cote) / double(L);
    const int w = std::max(1, int(std::round(s * W)));
    const int h = std::max(1, int(std::round(s * H)));
    const int Cm = std::min(C, 4);
    PlanF32 sortie{w, h, C, std::vector<float>(std::size_t(w) * std::size_t(h) * std::size_t(C), 0.0f)};
    // Per output column, the source columns it overlaps and their weights.
    struct Part {
        int i;
        double poids;
    };
    auto recouvrements = [](int n, int src) {
        std::vector<std::vector<Part>> parts(static_cast<std::size_t>(n));
        for (int o = 0; o < n; ++o) {
            const double a = double(o) * src / n, b = double(o + 1) * src / n;
            for (int i = int(std::floor(a)); i < src && i < b; ++i) {
                const double p = std::min(b, double(i + 1)) - std::max(a, double(i));
                if (p > 0) parts[std::size_t(o)].push_back({i, p});
            }
        }
        return parts;
    };
    const auto colonnes = recouvrements(w, W);
    const auto lignes = recouvrements(h, H);
    std::vector<double> somme(4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::fill(somme.begin(), somme.end(), 0.0);
            double poids = 0;
            for (const Part& py : lignes[std::size_t(y)]) {
                const float* ligne = image.data.data() + std::size_t(py.i) * W * C;
                for (const Part& px : colonnes[std::size_t(x)]) {
                    const double p = py.poids * px.poids;
                    const float* v = ligne + std::size_t(px.i) * C;
                    for (int c = 0; c < Cm; ++c) somme[std::size_t(c)] += p * v[c];
                    poids += p;
                }
            }
            float* d = sortie.data.data() + (std::size_t(y) * w + x) * C;
            if (poids > 0)
                for (int c = 0; c < Cm; ++c) d[c] = float(somme[std::size_t(c)] / poids);
        }
    }
    return sortie;
}

bool SegmenteurSemantique::analyser(const PlanF32&, AnalyseSemantique* analyse, ArretSemantique*, std::atomic<int>*,
                                    std::string* erreur) {
    if (analyse) *analyse = AnalyseSemantique{};
    if (erreur) *erreur = messageModelePaysageAbsent();
    return false;
}

}  // namespace vantorel::ai
