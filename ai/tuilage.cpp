/*
 * Runs a treatment over an image by overlapping tiles and blends the results, or hands it the
 * whole image when one piece is enough. `margeEtPas` fixes overlap and step, `plagesDeLAxe` lays
 * the tiles out, and `axeGrille` turns them into the weights and runs that `appliquerParTuiles`
 * reads while composing. That function works one tile row at a time, top to bottom, and carries
 * unfinished sums to the next. The counting functions use the same margin and step without running
 * anything, and `parametresDuCatalogue` copies a model's settings from the catalogue.
 */
#include "ai/tuilage.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "ai/model_catalogue.h"
#include "ai/pages_fraiches.h"

namespace vantorel::ai {

namespace {

using Horloge = std::chrono::steady_clock;

// Returns false so that a caller can record the reason and fail in one statement; a null `erreur`
// drops the message.
bool echecTuilage(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

bool planValide(const PlanF32& p) {
    if (p.width < 1 || p.height < 1 || p.channels < 1) return false;
    // Multiplied in 64 bits, since the product of three ints can pass the 32-bit range.
    return static_cast<int64_t>(p.data.size()) == int64_t(p.width) * p.height * p.channels;
}

// Adds the time since `debut` to *champ when timings are asked for.
struct Chrono {
    double* champ;
    Horloge::time_point debut;
    explicit Chrono(double* c) : champ(c), debut(c != nullptr ? Horloge::now() : Horloge::time_point{}) {}
    // Runs when the scope ends, early returns included, so the time of a treatment that fails is
    // counted too.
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
    // The margin is capped at a quarter of the side, so the step stays at least twice the margin
    // and a coordinate is reached by at most two tiles per axis. Side 256 with overlap 16 gives
    // margin 16 and step 224; with overlap 100, margin 64 and step 128.
    const int32_t m = o.cote < 1 ? r : std::min(o.cote / 4, r);
    const int64_t s = int64_t(o.cote) - 2 * int64_t(m);
    // The floor of 1 keeps the loop of `plagesDeLAxe` advancing and the divisions by the step
    // defined.
    return {m, s <= 1 ? 1 : static_cast<int32_t>(s)};
}

// With a fixed size even a small image goes through the tile path, because the treatment must then
// receive exactly cote x cote pixels.
bool enUnMorceau(int largeur, int hauteur, const OptionsTuilage& o) {
    return !o.tailleFixe && (o.cote < 1 || (o.cote >= largeur && o.cote >= hauteur));
}

// One tile along an axis: [debut, fin), possibly past the image with a fixed size.
struct Plage {
    int32_t debut;
    int32_t fin;
};

Plage plageDeTuile(int32_t x, int32_t longueur, const OptionsTuilage& o, const Pas& p) {
    // Not clipped: the first tile starts at minus the margin and the last may end past the image,
    // both filled by `miroir`.
    if (o.tailleFixe) return {x - p.marge, x - p.marge + o.cote};
    return {std::max(x - p.marge, 0), static_cast<int32_t>(std::min<int64_t>(int64_t(x) + p.pas + p.marge, longueur))};
}

std::vector<Plage> plagesDeLAxe(int32_t longueur, const OptionsTuilage& o, const Pas& p) {
    std::vector<Plage> v;
    // Length 500, side 256 and margin 16 give x = 0, 224, 448, so [0,240), [208,464), [432,500),
    // or [-16,240), [208,464), [432,688) with a fixed size. Neighbours share twice the margin.
    for (int64_t x = 0; x < longueur; x += p.pas) v.push_back(plageDeTuile(static_cast<int32_t>(x), longueur, o, p));
    return v;
}

int32_t miroir(int64_t i, int32_t longueur) {
    // With a single sample the two reflections below would send 1 to -1 and back without end.
    if (longueur == 1) return 0;
    // Reflects without repeating the edge sample: for length 5, -1 gives 1 and 5 gives 3. It loops
    // because a tile much larger than the image needs several reflections: for length 3, -5 goes
    // to 5, then -1, then 1.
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
    // Each ramp covers only half of the shared zone, so the weights of two tiles do not add up to
    // 1. With mo = 2 the leaving tile has 1, 1, 2/3, 1/3 and the entering one 1/3, 2/3, 1, 1; the
    // sums 4/3, 5/3, 5/3, 4/3 are divided out when composing.
    const float d = static_cast<float>(mo + 1);
    if (rampeDebut && i < mo) w = std::min(static_cast<float>(i + 1) / d, 1.0f);
    // On a short tile both ramps can cover the same row and the smaller weight wins. The weight
    // stays at 1/(mo + 1) or more, not 0.
    if (rampeFin && longueurResultat - 1 - i < mo) w = std::min(w, static_cast<float>(longueurResultat - i) / d);
    return w;
}

// One axis of the tile grid in output coordinates: each tile's origin
// (negative past the edge with fixed-size tiles), result length and ramp
// weights, and the runs of coordinates reached by one same set of tiles.
// Origins and ends both grow from tile to tile, so each run is reached by
// consecutive tiles.
struct AxeGrille {
    struct Troncon {
        int64_t debut = 0, fin = 0;       // [debut, fin) on the output axis
        int32_t premier = 0, nombre = 0;  // tiles premier .. premier + nombre - 1
        bool unitaire = false;            // a single tile, of weight 1 all along
    };
    std::vector<int64_t> origine, longueur;
    std::vector<std::vector<float>> rampe;
    std::vector<Troncon> troncons;
};

AxeGrille axeGrille(const std::vector<Plage>& plages, int32_t longueurSource, int32_t f, int64_t mo) {
    AxeGrille a;
    const int64_t lo = int64_t(longueurSource) * f;
    // Cutting at every clipped tile start and end makes the set of tiles constant inside a run.
    // The tiles [0,240), [208,464), [432,500) give the cuts 0, 208, 240, 432, 464, 500, hence five
    // runs holding one, two, one, two and one tiles.
    std::vector<int64_t> bornes{0, lo};
    for (const Plage& t : plages) {
        const int64_t o = int64_t(t.debut) * f, n = int64_t(t.fin - t.debut) * f;
        a.origine.push_back(o);
        a.longueur.push_back(n);
        // A tile touching or passing the image edge keeps full weight on that side, since no
        // neighbour is there to blend with.
        const bool rampeDebut = t.debut >= 1, rampeFin = t.fin < longueurSource;
        std::vector<float> poids(static_cast<std::size_t>(n));
        for (int64_t i = 0; i < n; ++i) poids[std::size_t(i)] = poidsRampe(i, n, rampeDebut, rampeFin, mo);
        a.rampe.push_back(std::move(poids));
        bornes.push_back(std::clamp<int64_t>(o, 0, lo));
        bornes.push_back(std::clamp<int64_t>(o + n, 0, lo));
    }
    std::sort(bornes.begin(), bornes.end());
    bornes.erase(std::unique(bornes.begin(), bornes.end()), bornes.end());
    const int32_t nt = static_cast<int32_t>(plages.size());
    int32_t premier = 0;
    for (std::size_t k = 0; k + 1 < bornes.size(); ++k) {
        AxeGrille::Troncon t;
        t.debut = bornes[k];
        t.fin = bornes[k + 1];
        while (premier < nt && a.origine[premier] + a.longueur[premier] <= t.debut) ++premier;
        // Starts from the first tile not yet ended and stops at the first one that has not begun,
        // so [premier, dernier) is the run's set.
        int32_t dernier = premier;
        while (dernier < nt && a.origine[dernier] <= t.debut) ++dernier;
        t.premier = premier;
        t.nombre = dernier - premier;
        if (t.nombre == 1) {
            const std::vector<float>& poids = a.rampe[std::size_t(premier)];
            const int64_t o = a.origine[premier];
            // The run's coordinates are shifted by the tile's origin to index its ramp. The exact
            // comparison with 1 matters: it allows `appliquerParTuiles` to copy values without
            // weighting them.
            t.unitaire = std::all_of(poids.begin() + (t.debut - o), poids.begin() + (t.fin - o),
                                     [](float v) { return v == 1.0f; });
        }
        a.troncons.push_back(t);
    }
    return a;
}

}  // namespace

GeometrieTuilage geometrieTuilage(int largeur, int hauteur, const OptionsTuilage& o) {
    GeometrieTuilage g;
    if (largeur < 1 || hauteur < 1) return g;
    const Pas p = margeEtPas(o);
    g.pas = p.pas;
    g.marge = p.marge;
    g.pixelsImage = int64_t(largeur) * hauteur;
    // A side below 1 counts as one piece here even with a fixed size, a combination
    // `appliquerParTuiles` refuses.
    if (enUnMorceau(largeur, hauteur, o) || o.cote < 1) {
        g.tuilesX = g.tuilesY = 1;
        g.tuiles = 1;
        g.pixelsTraites = g.pixelsImage;
        return g;
    }
    int64_t longueurs[2] = {0, 0}, dedans[2] = {0, 0};
    const int32_t axes[2] = {largeur, hauteur};
    // The grid is the product of its two axes, so summing lengths per axis and multiplying gives
    // the pixel totals without visiting each tile.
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
    // For 500 x 500, side 256, margin 16 and fixed size, each axis sums to 768, of which 564 lie
    // in the image: 589824 pixels treated, 271728 of them padding and 68096 computed more than
    // once.
    g.pixelsRembourres = g.pixelsTraites - dansImage;
    g.pixelsRedondants = dansImage - g.pixelsImage;
    return g;
}

// Counts a grid whose tiles stay inside the image as long as it is at least one side long, unlike
// `plagesDeLAxe`, whose fixed-size tiles overhang. It only counts: `appliquerParTuiles` does not
// lay tiles out this way.
GeometrieTuilage geometrieGrilleColleeAuxBords(int largeur, int hauteur, const OptionsTuilage& o) {
    if (o.cote < 1 || (!o.tailleFixe && o.cote >= largeur && o.cote >= hauteur) || largeur < 1 || hauteur < 1)
        return geometrieTuilage(largeur, hauteur, o);
    const Pas p = margeEtPas(o);
    const auto tuilesSurLAxe = [&](int64_t l) -> int64_t {
        // One tile, plus the remaining length divided by the step and rounded up. With side 256
        // and step 224, length 480 leaves 224 and needs 2 tiles, where `plagesDeLAxe` makes 3;
        // length 500 leaves 244 and needs 3.
        return l <= o.cote ? 1 : (l - o.cote - 1 + p.pas) / p.pas + 1;
    };
    GeometrieTuilage g;
    g.tuilesX = static_cast<int32_t>(tuilesSurLAxe(largeur));
    g.tuilesY = static_cast<int32_t>(tuilesSurLAxe(hauteur));
    g.tuiles = int64_t(g.tuilesX) * g.tuilesY;
    g.pixelsImage = int64_t(largeur) * hauteur;
    g.pixelsTraites = int64_t(o.cote) * o.cote * g.tuiles;
    // Padding arises only on an axis shorter than the side. A 500 x 200 image takes 3 tiles of 256
    // x 256, each with 256 x 200 pixels in the image.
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
    // Rounds up to the number of starts `plagesDeLAxe` makes: 500 with step 224 gives 3. The
    // product is capped at INT_MAX instead of wrapping.
    const int64_t nx = std::max<int64_t>((largeur + s - 1) / s, 1), ny = std::max<int64_t>((hauteur + s - 1) / s, 1);
    return static_cast<int>(std::min<int64_t>(nx * ny, INT_MAX));
}

// `destination` is written only on success, so a refusal, a cancel or a failed tile leaves it as
// it was. When `traitement` fails, the message is whatever it left in `erreur`.
bool appliquerParTuiles(const PlanF32& source, const OptionsTuilage& o, const TraitementPlan& traitement,
                        PlanF32* destination, std::string* erreur) {
    if (destination == nullptr) return echecTuilage(erreur, "destination nulle");
    if (o.facteur < 1) return echecTuilage(erreur, "facteur d'echelle invalide");
    // Must come before `wo` and `ho` are computed, as those are 32-bit products.
    if (int64_t(source.width) * o.facteur > INT_MAX || int64_t(source.height) * o.facteur > INT_MAX)
        return echecTuilage(erreur, "dimensions de sortie au-dela des bornes entieres (largeur ou hauteur fois facteur)");
    if (!planValide(source)) return echecTuilage(erreur, "image source incoherente");
    if (!traitement) return echecTuilage(erreur, "aucun traitement fourni");
    if (o.tailleFixe && o.cote < 1) return echecTuilage(erreur, "taille fixe demandee sans cote de tuile");
    if (cancelRequested(o.annulation)) return echecTuilage(erreur, "traitement annule");

    RelevePhasesRestauration* r = o.releve;
    const int32_t w = source.width, h = source.height, cs = source.channels, f = o.facteur;
    const int32_t wo = w * f, ho = h * f;
    // The channel count is left free, but `planValide` requires at least one; that is what lets
    // `co == 0` mean that no result has arrived yet.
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
    // The margin in output pixels: 16 with factor 2 gives ramps of 32.
    const int64_t mo = int64_t(p.marge) * f;
    const AxeGrille ax = axeGrille(colonnes, w, f, mo), ay = axeGrille(rangees, h, f, mo);
    const std::size_t ntx = colonnes.size(), nty = rangees.size();

    // A tile row's results are kept until its rows are composed; rows that
    // the next tile row also reaches keep their sums so far in `partiel`.
    int32_t co = 0;
    PlanF32 sortie;
    std::vector<PlanF32> resultats(ntx);
    std::vector<std::vector<float>> poidsCanaux(ntx);
    std::vector<float> ligne, poidsLigne, poidsRepetes, partiel, partielNeuf;
    int64_t partielDebut = 0, partielFin = 0;
    int64_t finies = 0;  // output rows [0, finies) are in `sortie`

    PlanF32 tuile;
    std::vector<int32_t> colonnesSource;
    for (std::size_t j = 0; j < nty; ++j) {
        const Plage& ry = rangees[j];
        for (std::size_t c = 0; c < ntx; ++c) {
            const Plage& rx = colonnes[c];
            // Asked before each tile, so a cancel waits at least until the current call to
            // `traitement` returns.
            if (cancelRequested(o.annulation)) return echecTuilage(erreur, "traitement annule");
            const int32_t tw = rx.fin - rx.debut, th = ry.fin - ry.debut;
            {
                Chrono chrono(r != nullptr ? &r->decoupe : nullptr);
                tuile.width = tw;
                tuile.height = th;
                tuile.channels = cs;
                tuile.data.resize(std::size_t(tw) * th * cs);
                const bool dedansX = rx.debut >= 0 && rx.fin <= w;
                colonnesSource.resize(tw);
                // Worked out once per tile, then reused for all its rows when the tile overhangs
                // the image sideways.
                for (int32_t x = 0; x < tw; ++x) colonnesSource[x] = miroir(int64_t(rx.debut) + x, w);
                for (int32_t y = 0; y < th; ++y) {
                    const float* src = source.data.data() + std::size_t(miroir(int64_t(ry.debut) + y, h)) * w * cs;
                    float* d = tuile.data.data() + std::size_t(y) * tw * cs;
                    // A tile inside the image sideways copies each row in one block; its row
                    // number still goes through `miroir`, which returns valid indices unchanged.
                    if (dedansX) {
                        std::memcpy(d, src + std::size_t(rx.debut) * cs, std::size_t(tw) * cs * sizeof(float));
                    } else {
                        for (int32_t x = 0; x < tw; ++x)
                            std::memcpy(d + std::size_t(x) * cs, src + std::size_t(colonnesSource[x]) * cs,
                                        cs * sizeof(float));
                    }
                }
            }
            // An empty plane whose storage is kept from tile row to tile row.
            PlanF32& resultat = resultats[c];
            resultat.width = resultat.height = resultat.channels = 0;
            resultat.data.clear();
            {
                Chrono chrono(r != nullptr ? &r->traitement : nullptr);
                if (!traitement(tuile, &resultat, erreur)) return false;
            }
            if (!dimensionsAttendues(resultat, int64_t(tw) * f, int64_t(th) * f))
                return echecTuilage(erreur, "le traitement n'a pas rendu les dimensions attendues");
            // The output channel count is known only from the first result, so the buffers that
            // depend on it are sized here.
            if (co == 0) {
                Chrono chrono(r != nullptr ? &r->assemblage : nullptr);
                co = resultat.channels;
                sortie.width = wo;
                sortie.height = ho;
                sortie.channels = co;
                // Reserved, not resized: finished rows are appended in order, so nothing is zeroed
                // first and the storage does not move.
                sortie.data.reserve(std::size_t(wo) * ho * co);
                pagesDAvance(sortie.data.data(), sortie.data.capacity());
                ligne.resize(std::size_t(wo) * co);
                poidsLigne.resize(std::size_t(wo));
                poidsRepetes.resize(std::size_t(wo) * co);
                for (std::size_t t = 0; t < ntx; ++t) {
                    const std::vector<float>& rampe = ax.rampe[t];
                    // Column weights are repeated per channel so that the inner loops run over
                    // weights and values with one index.
                    poidsCanaux[t].resize(rampe.size() * co);
                    for (std::size_t k = 0; k < rampe.size(); ++k)
                        for (int32_t q = 0; q < co; ++q) poidsCanaux[t][k * co + q] = rampe[k];
                }
                // The most rows any tile row shares with the next, which is what `partiel` must
                // hold: with ends at 240 and 464 and next starts at 208 and 432, 32 rows.
                int64_t recouvrementMax = 0;
                for (std::size_t t = 0; t + 1 < nty; ++t)
                    recouvrementMax = std::max(recouvrementMax, std::min(ay.origine[t] + ay.longueur[t], int64_t(ho)) -
                                                                    std::clamp<int64_t>(ay.origine[t + 1], 0, ho));
                partiel.resize(std::size_t(recouvrementMax) * wo * co);
                partielNeuf.resize(partiel.size());
            } else if (resultat.channels != co) {
                return echecTuilage(erreur, "le traitement a change son nombre de canaux en cours de route");
            }
            if (r != nullptr) ++r->tuiles;
        }

        // Rows [finies, fin) of this tile row: rows above `limite` are done
        // (no later tile reaches them), the others keep their sums.
        Chrono chrono(r != nullptr ? &r->assemblage : nullptr);
        const int64_t fin = std::min(ay.origine[j] + ay.longueur[j], int64_t(ho));
        // The tiles [0,240), [208,464), [432,500) go as follows: the first row outputs 0 to 207
        // and keeps 208 to 239; the second completes those, outputs up to 431 and keeps 432 to
        // 463; the last has `limite` = `ho` and finishes everything.
        const int64_t limite = j + 1 < nty ? std::clamp<int64_t>(ay.origine[j + 1], 0, ho) : int64_t(ho);
        const std::size_t m = std::size_t(wo) * co;
        std::size_t troncon = 0;
        for (int64_t y = finies; y < fin; ++y) {
            while (ay.troncons[troncon].fin <= y) ++troncon;
            const AxeGrille::Troncon& ty = ay.troncons[troncon];
            const int64_t i = y - ay.origine[j];
            const float wy = ay.rampe[j][std::size_t(i)];
            const bool finie = y < limite;
            // Kept rows are stored relative to `limite`, while `avant` is relative to the previous
            // one. The two origins differ, hence two separate buffers: writing into `partiel`
            // itself could overwrite sums still to be read.
            float* acc = finie ? ligne.data() : partielNeuf.data() + std::size_t(y - limite) * m;
            const float* avant =
                y >= partielDebut && y < partielFin ? partiel.data() + std::size_t(y - partielDebut) * m : nullptr;
            for (const AxeGrille::Troncon& tx : ax.troncons) {
                const std::size_t q0 = std::size_t(tx.debut) * co, n = std::size_t(tx.fin - tx.debut) * co;
                const auto valeurs = [&](int32_t t) {
                    const PlanF32& res = resultats[std::size_t(t)];
                    return res.data.data() + (std::size_t(i) * res.width + std::size_t(tx.debut - ax.origine[t])) * co;
                };
                float* __restrict a = acc + q0;
                if (finie && avant == nullptr && ty.nombre == 1 && tx.unitaire && wy == 1.0f) {
                    // One tile at weight 1: (0 + 1 x v) / 1, that is v + 0
                    // (which turns -0 into +0, as the sums do).
                    const float* __restrict v = valeurs(tx.premier);
                    for (std::size_t q = 0; q < n; ++q) a[q] = v[q] + 0.0f;
                    continue;
                }
                // The sums in tile order, as whole-image accumulators take them.
                bool premier = avant == nullptr;
                // Resumes from the sums of the tile rows above. Without them the first tile
                // overwrites `a`, which still holds values of an earlier row, so no clearing pass
                // is needed.
                if (!premier) std::memcpy(a, avant + q0, n * sizeof(float));
                for (int32_t t = tx.premier; t < tx.premier + tx.nombre; ++t) {
                    const float* __restrict v = valeurs(t);
                    const float* __restrict wk = poidsCanaux[std::size_t(t)].data() + std::size_t(tx.debut - ax.origine[t]) * co;
                    if (premier)
                        for (std::size_t q = 0; q < n; ++q) a[q] = 0.0f + (wy * wk[q]) * v[q];
                    else
                        for (std::size_t q = 0; q < n; ++q) a[q] += (wy * wk[q]) * v[q];
                    premier = false;
                }
                // Kept rows stay undivided, because the next tile row still adds to them.
                if (!finie) continue;
                // The pixel weights: every tile reaching them, in tile order.
                const std::size_t nx = std::size_t(tx.fin - tx.debut);
                float* __restrict pw = poidsLigne.data();
                std::fill(pw, pw + nx, 0.0f);
                // The partial sums carry no weights; the total is rebuilt here from the ramps,
                // including those of earlier tile rows whose results have already been replaced.
                for (int32_t ry2 = ty.premier; ry2 < ty.premier + ty.nombre; ++ry2) {
                    const float wr = ay.rampe[std::size_t(ry2)][std::size_t(y - ay.origine[ry2])];
                    for (int32_t t = tx.premier; t < tx.premier + tx.nombre; ++t) {
                        const float* __restrict wc = ax.rampe[std::size_t(t)].data() + (tx.debut - ax.origine[t]);
                        for (std::size_t x = 0; x < nx; ++x) pw[x] += wr * wc[x];
                    }
                }
                bool toutPese = true;
                // Accumulated without an early exit, and false as soon as one weight is zero or
                // NaN.
                for (std::size_t x = 0; x < nx; ++x) toutPese &= pw[x] > 0.0f;
                if (toutPese) {
                    // The weight repeated per channel, then one straight division.
                    float* __restrict pl = poidsRepetes.data();
                    for (std::size_t x = 0; x < nx; ++x)
                        for (int32_t k = 0; k < co; ++k) pl[x * co + k] = pw[x];
                    for (std::size_t q = 0; q < n; ++q) a[q] = a[q] / pl[q];
                } else {
                    // Only the channels both images have can be taken from the source; further
                    // output channels stay at 0.
                    const int32_t cp = std::min(co, cs);
                    for (std::size_t x = 0; x < nx; ++x) {
                        if (pw[x] > 0.0f) {
                            for (int32_t k = 0; k < co; ++k) a[x * co + k] = a[x * co + k] / pw[x];
                        } else {
                            for (int32_t k = 0; k < co; ++k) a[x * co + k] = 0.0f;
                            const float* src = source.data.data() + (std::size_t(y) * w + tx.debut + x) * cs;
                            // Source and output coordinates coincide only at factor 1; at larger
                            // factors an unweighted pixel stays at 0.
                            if (f == 1)
                                for (int32_t k = 0; k < cp; ++k) a[x * co + k] = src[k];
                        }
                    }
                }
            }
            // Relies on rows finishing in increasing order without gaps, which starting each tile
            // row at `finies` ensures.
            if (finie) sortie.data.insert(sortie.data.end(), ligne.begin(), ligne.end());
        }
        finies = std::max(finies, std::min(limite, fin));
        // The sums just kept become the ones the next tile row resumes; both buffers have the same
        // size, so swapping avoids a copy.
        std::swap(partiel, partielNeuf);
        partielDebut = limite;
        // Equals `limite` when nothing is shared, which makes the range empty and `avant` null for
        // every row.
        partielFin = std::max(limite, fin);
    }
    if (co == 0) return echecTuilage(erreur, "aucune tuile n'a ete traitee");
    *destination = std::move(sortie);
    return true;
}

bool parametresDuCatalogue(ModelId id, ParametresRestauration* p) {
    const ModelInfo* info = infoDuModele(id);
    // Checked before any write, so `*p` is untouched for an unknown model.
    if (p == nullptr || info == nullptr) return false;
    p->cote = info->cote;
    p->facteur = info->facteur;
    p->canauxEntree = info->canauxEntree;
    p->canauxSortie = info->canauxSortie;
    p->cpuSeulement = info->cpuSeulement;
    p->conserverMoyenne = info->conserverMoyenne;
    p->mlProgram = info->mlProgram;
    p->unites = info->unitesCoreML;
    // A sixteenth of the side, at least 8: side 256 gives 16, side 64 gives 8. `margeEtPas` lowers
    // it again for tiny tiles, so side 16 ends with a margin of 4.
    p->recouvrement = std::max(info->cote / 16, 8);
    return true;
}

}  // namespace vantorel::ai
