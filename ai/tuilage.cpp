#include "ai/tuilage.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "ai/model_catalogue.h"

namespace vantorel::ai {

namespace {

using Horloge = std::chrono::steady_clock;

bool echecTuilage(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

bool planValide(const PlanF32& p) {
    if (p.width < 1 || p.height < 1 || p.channels < 1) return false;
    return static_cast<int64_t>(p.data.size()) == int64_t(p.width) * p.height * p.channels;
}

// Adds the time since `debut` to *champ when timings are asked for.
struct Chrono {
    double* champ;
    Horloge::time_point debut;
    explicit Chrono(double* c) : champ(c), debut(c != nullptr ? Horloge::now() : Horloge::time_point{}) {}
    ~Chrono() {
        if (champ != nullptr) *champ += std::chrono::duration<double>(Horloge::now() - debut).count();
    }
};

struct Pas {
    int32_t marge;
    int32_t pas;
};

Pas margeEtPas(const OptionsTuilage& o) {
    const int32_t r = std::max(o.recouvrement, 0);
    const int32_t m = o.cote < 1 ? r : std::min(o.cote / 4, r);
    const int64_t s = int64_t(o.cote) - 2 * int64_t(m);
    return {m, s <= 1 ? 1 : static_cast<int32_t>(s)};
}

bool enUnMorceau(int largeur, int hauteur, const OptionsTuilage& o) {
    return !o.tailleFixe && (o.cote < 1 || (o.cote >= largeur && o.cote >= hauteur));
}

// One tile along an axis: [debut, fin), possibly past the image with a fixed size.
struct Plage {
    int32_t debut;
    int32_t fin;
};

Plage plageDeTuile(int32_t x, int32_t longueur, const OptionsTuilage& o, const Pas& p) {
    if (o.tailleFixe) return {x - p.marge, x - p.marge + o.cote};
    return {std::max(x - p.marge, 0), static_cast<int32_t>(std::min<int64_t>(int64_t(x) + p.pas + p.marge, longueur))};
}

std::vector<Plage> plagesDeLAxe(int32_t longueur, const OptionsTuilage& o, const Pas& p) {
    std::vector<Plage> v;
    for (int64_t x = 0; x < longueur; x += p.pas) v.push_back(plageDeTuile(static_cast<int32_t>(x), longueur, o, p));
    return v;
}

int32_t miroir(int64_t i, int32_t longueur) {
    if (longueur == 1) return 0;
    while (i < 0 || i >= longueur) {
        if (i < 0) i = -i;
        if (i >= longueur) i = 2 * int64_t(longueur) - 2 - i;
    }
    return static_cast<int32_t>(i);
}

// The blending weight of result row (or column) i of a tile.
inline float poidsRampe(int64_t i, int64_t longueurResultat, bool rampeDebut, bool rampeFin, int64_t mo) {
    float w = 1.0f;
    if (mo == 0) return w;
    const float d = static_cast<float>(mo + 1);
    if (rampeDebut && i < mo) w = std::min(static_cast<float>(i + 1) / d, 1.0f);
    if (rampeFin && longueurResultat - 1 - i < mo) w = std::min(w, static_cast<float>(longueurResultat - i) / d);
    return w;
}

}  // namespace

GeometrieTuilage geometrieTuilage(int largeur, int hauteur, const OptionsTuilage& o) {
    GeometrieTuilage g;
    if (largeur < 1 || hauteur < 1) return g;
    const Pas p = margeEtPas(o);
    g.pas = p.pas;
    g.marge = p.marge;
    g.pixelsImage = int64_t(largeur) * hauteur;
    if (enUnMorceau(largeur, hauteur, o) || o.cote < 1) {
        g.tuilesX = g.tuilesY = 1;
        g.tuiles = 1;
        g.pixelsTraites = g.pixelsImage;
        return g;
    }
    int64_t longueurs[2] = {0, 0}, dedans[2] = {0, 0};
    const int32_t axes[2] = {largeur, hauteur};
    for (int a = 0; a < 2; ++a) {
        const std::vector<Plage> plages = plagesDeLAxe(axes[a], o, p);
        (a == 0 ? g.tuilesX : g.tuilesY) = static_cast<int32_t>(plages.size());
        for (const Plage& t : plages) {
            longueurs[a] += t.fin - t.debut;
            dedans[a] += std::max(0, std::min(t.fin, axes[a]) - std::max(t.debut, 0));
        }
    }
    g.tuiles = int64_t(g.tuilesX) * g.tuilesY;
    g.pixelsTraites = longueurs[0] * longueurs[1];
    const int64_t dansImage = dedans[0] * dedans[1];
    g.pixelsRembourres = g.pixelsTraites - dansImage;
    g.pixelsRedondants = dansImage - g.pixelsImage;
    return g;
}

GeometrieTuilage geometrieGrilleColleeAuxBords(int largeur, int hauteur, const OptionsTuilage& o) {
    if (o.cote < 1 || (!o.tailleFixe && o.cote >= largeur && o.cote >= hauteur) || largeur < 1 || hauteur < 1)
        return geometrieTuilage(largeur, hauteur, o);
    const Pas p = margeEtPas(o);
    const auto tuilesSurLAxe = [&](int64_t l) -> int64_t {
        return l <= o.cote ? 1 : (l - o.cote - 1 + p.pas) / p.pas + 1;
    };
    GeometrieTuilage g;
    g.tuilesX = static_cast<int32_t>(tuilesSurLAxe(largeur));
    g.tuilesY = static_cast<int32_t>(tuilesSurLAxe(hauteur));
    g.tuiles = int64_t(g.tuilesX) * g.tuilesY;
    g.pixelsImage = int64_t(largeur) * hauteur;
    g.pixelsTraites = int64_t(o.cote) * o.cote * g.tuiles;
    const int64_t dansImage = int64_t(std::min(largeur, o.cote)) * std::min(hauteur, o.cote) * g.tuiles;
    g.pixelsRembourres = g.pixelsTraites - dansImage;
    g.pixelsRedondants = dansImage - g.pixelsImage;
    g.pas = p.pas;
    g.marge = p.marge;
    return g;
}

int nombreDeTuiles(int largeur, int hauteur, const OptionsTuilage& o) {
    if (largeur < 1 || hauteur < 1) return 0;
    if (enUnMorceau(largeur, hauteur, o) || o.cote < 1) return 1;
    const int64_t s = margeEtPas(o).pas;
    const int64_t nx = std::max<int64_t>((largeur + s - 1) / s, 1), ny = std::max<int64_t>((hauteur + s - 1) / s, 1);
    return static_cast<int>(std::min<int64_t>(nx * ny, INT_MAX));
}

bool appliquerParTuiles(const PlanF32& source, const OptionsTuilage& o, const TraitementPlan& traitement,
                        PlanF32* destination, std::string* erreur) {
    if (destination == nullptr) return echecTuilage(erreur, "destination nulle");
    if (o.facteur < 1) return echecTuilage(erreur, "facteur d'echelle invalide");
    if (int64_t(source.width) * o.facteur > INT_MAX || int64_t(source.height) * o.facteur > INT_MAX)
        return echecTuilage(erreur, "dimensions de sortie au-dela des bornes entieres (largeur ou hauteur fois facteur)");
    if (!planValide(source)) return echecTuilage(erreur, "image source incoherente");
    if (!traitement) return echecTuilage(erreur, "aucun traitement fourni");
    if (o.tailleFixe && o.cote < 1) return echecTuilage(erreur, "taille fixe demandee sans cote de tuile");
    if (cancelRequested(o.annulation)) return echecTuilage(erreur, "traitement annule");

    RelevePhasesRestauration* r = o.releve;
    const int32_t w = source.width, h = source.height, cs = source.channels, f = o.facteur;
    const int32_t wo = w * f, ho = h * f;
    const auto dimensionsAttendues = [](const PlanF32& p, int64_t lw, int64_t lh) {
        return planValide(p) && p.width == lw && p.height == lh;
    };

    if (enUnMorceau(w, h, o)) {
        PlanF32 resultat;
        {
            Chrono c(r != nullptr ? &r->traitement : nullptr);
            if (!traitement(source, &resultat, erreur)) return false;
        }
        if (r != nullptr) ++r->tuiles;
        if (!dimensionsAttendues(resultat, wo, ho))
            return echecTuilage(erreur, "le traitement n'a pas rendu les dimensions attendues");
        *destination = std::move(resultat);
        return true;
    }

    const Pas p = margeEtPas(o);
    const std::vector<Plage> colonnes = plagesDeLAxe(w, o, p), rangees = plagesDeLAxe(h, o, p);
    const int64_t mo = int64_t(p.marge) * f;
    int32_t hauteurMax = 0;
    for (const Plage& t : rangees) hauteurMax = std::max(hauteurMax, t.fin - t.debut);
    const int64_t bande = std::min<int64_t>(ho, int64_t(hauteurMax) * f);

    // Sums and weights of the rows not yet finished, a ring of `bande` rows:
    // output row y lives in ring row y % bande.
    int32_t co = 0;
    PlanF32 sortie;
    std::vector<float> sommes, poids, ligne, poidsLigne;
    int64_t finies = 0;  // output rows [0, finies) are in `sortie`
    const auto finirJusqua = [&](int64_t limite) {
        Chrono c(r != nullptr ? &r->assemblage : nullptr);
        const int32_t cp = std::min(co, cs);
        for (; finies < limite; ++finies) {
            const std::size_t anneau = static_cast<std::size_t>(finies % bande);
            float* __restrict s = sommes.data() + anneau * std::size_t(wo) * co;
            float* __restrict pw = poids.data() + anneau * std::size_t(wo);
            // Finished in a row of its own, then appended: the destination is
            // never filled with zeros first.
            float* __restrict d = ligne.data();
            const std::size_t m = std::size_t(wo) * co;
            bool toutPese = true;
            for (int32_t x = 0; x < wo; ++x) toutPese &= pw[x] > 0.0f;
            if (toutPese) {
                // The weight repeated per channel, then one straight division.
                float* __restrict pl = poidsLigne.data();
                for (int32_t x = 0; x < wo; ++x)
                    for (int32_t k = 0; k < co; ++k) pl[std::size_t(x) * co + k] = pw[x];
                for (std::size_t q = 0; q < m; ++q) {
                    d[q] = s[q] / pl[q];
                    s[q] = 0.0f;  // the ring row is ready for a later output row
                }
            } else {
                for (int32_t x = 0; x < wo; ++x) {
                    const float wx = pw[x];
                    if (wx > 0.0f) {
                        for (int32_t k = 0; k < co; ++k) d[std::size_t(x) * co + k] = s[std::size_t(x) * co + k] / wx;
                    } else {
                        for (int32_t k = 0; k < co; ++k) d[std::size_t(x) * co + k] = 0.0f;
                        const float* src = source.data.data() + (std::size_t(finies) * w + x) * cs;
                        if (f == 1)
                            for (int32_t k = 0; k < cp; ++k) d[std::size_t(x) * co + k] = src[k];
                    }
                }
            }
            sortie.data.insert(sortie.data.end(), ligne.begin(), ligne.end());
            if (!toutPese) std::fill(s, s + m, 0.0f);
            std::fill(pw, pw + wo, 0.0f);
        }
    };

    PlanF32 tuile, resultat;
    std::vector<int32_t> colonnesSource;
    std::vector<float> poidsColonnes, poidsCanaux;
    for (const Plage& ry : rangees) {
        if (co > 0) finirJusqua(std::clamp<int64_t>(int64_t(ry.debut) * f, 0, ho));
        for (const Plage& rx : colonnes) {
            if (cancelRequested(o.annulation)) return echecTuilage(erreur, "traitement annule");
            const int32_t tw = rx.fin - rx.debut, th = ry.fin - ry.debut;
            {
                Chrono c(r != nullptr ? &r->decoupe : nullptr);
                tuile.width = tw;
                tuile.height = th;
                tuile.channels = cs;
                tuile.data.resize(std::size_t(tw) * th * cs);
                const bool dedansX = rx.debut >= 0 && rx.fin <= w;
                colonnesSource.resize(tw);
                for (int32_t x = 0; x < tw; ++x) colonnesSource[x] = miroir(int64_t(rx.debut) + x, w);
                for (int32_t y = 0; y < th; ++y) {
                    const float* ligne = source.data.data() + std::size_t(miroir(int64_t(ry.debut) + y, h)) * w * cs;
                    float* d = tuile.data.data() + std::size_t(y) * tw * cs;
                    if (dedansX) {
                        std::memcpy(d, ligne + std::size_t(rx.debut) * cs, std::size_t(tw) * cs * sizeof(float));
                    } else {
                        for (int32_t x = 0; x < tw; ++x)
                            std::memcpy(d + std::size_t(x) * cs, ligne + std::size_t(colonnesSource[x]) * cs,
                                        cs * sizeof(float));
                    }
                }
            }
            // An empty plane whose storage is kept from tile to tile.
            resultat.width = resultat.height = resultat.channels = 0;
            resultat.data.clear();
            {
                Chrono c(r != nullptr ? &r->traitement : nullptr);
                if (!traitement(tuile, &resultat, erreur)) return false;
            }
            if (!dimensionsAttendues(resultat, int64_t(tw) * f, int64_t(th) * f))
                return echecTuilage(erreur, "le traitement n'a pas rendu les dimensions attendues");
            Chrono c(r != nullptr ? &r->assemblage : nullptr);
            if (co == 0) {
                co = resultat.channels;
                sortie.width = wo;
                sortie.height = ho;
                sortie.channels = co;
                sortie.data.reserve(std::size_t(wo) * ho * co);
                ligne.resize(std::size_t(wo) * co);
                sommes.assign(std::size_t(bande) * wo * co, 0.0f);
                poids.assign(std::size_t(bande) * wo, 0.0f);
                poidsLigne.resize(std::size_t(wo) * co);
            } else if (resultat.channels != co) {
                return echecTuilage(erreur, "le traitement a change son nombre de canaux en cours de route");
            }
            const int64_t rw = resultat.width, rh = resultat.height;
            const bool debutX = rx.debut >= 1, finX = rx.debut + tw < w;
            const bool debutY = ry.debut >= 1, finY = ry.debut + th < h;
            const int64_t ox0 = int64_t(rx.debut) * f, oy0 = int64_t(ry.debut) * f;
            const int64_t j0 = std::max<int64_t>(0, -ox0), j1 = std::min<int64_t>(rw, wo - ox0);
            // Column weights, once per tile, repeated per channel so that the
            // row loops below run over contiguous floats.
            poidsColonnes.resize(rw);
            for (int64_t j = 0; j < rw; ++j) poidsColonnes[j] = p.marge == 0 ? 1.0f : poidsRampe(j, rw, debutX, finX, mo);
            poidsCanaux.resize(std::size_t(rw) * co);
            for (int64_t j = 0; j < rw; ++j)
                for (int32_t k = 0; k < co; ++k) poidsCanaux[std::size_t(j) * co + k] = poidsColonnes[j];
            const std::size_t n = std::size_t(j1 - j0);
            for (int64_t i = 0; i < rh; ++i) {
                const int64_t oy = oy0 + i;
                if (oy < 0 || oy >= ho) continue;
                const float wy = p.marge == 0 ? 1.0f : poidsRampe(i, rh, debutY, finY, mo);
                const std::size_t anneau = static_cast<std::size_t>(oy % bande);
                float* __restrict s = sommes.data() + (anneau * wo + ox0 + j0) * co;
                float* __restrict pw = poids.data() + anneau * wo + ox0 + j0;
                const float* __restrict v = resultat.data.data() + (std::size_t(i) * rw + j0) * co;
                const float* __restrict wk = poidsCanaux.data() + std::size_t(j0) * co;
                const float* __restrict wc = poidsColonnes.data() + j0;
                for (std::size_t q = 0, m = n * co; q < m; ++q) s[q] += (wy * wk[q]) * v[q];
                for (std::size_t j = 0; j < n; ++j) pw[j] += wy * wc[j];
            }
            if (r != nullptr) ++r->tuiles;
        }
    }
    if (co == 0) return echecTuilage(erreur, "aucune tuile n'a ete traitee");
    finirJusqua(ho);
    *destination = std::move(sortie);
    return true;
}

bool parametresDuCatalogue(ModelId id, ParametresRestauration* p) {
    const ModelInfo* info = infoDuModele(id);
    if (p == nullptr || info == nullptr) return false;
    p->cote = info->cote;
    p->facteur = info->facteur;
    p->canauxEntree = info->canauxEntree;
    p->canauxSortie = info->canauxSortie;
    p->cpuSeulement = info->cpuSeulement;
    p->conserverMoyenne = info->conserverMoyenne;
    p->mlProgram = info->mlProgram;
    p->unites = info->unitesCoreML;
    p->recouvrement = std::max(info->cote / 16, 8);
    return true;
}

}  // namespace vantorel::ai
