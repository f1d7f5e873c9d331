/*
 * Fits a camera rendering model (matrix, optional hue table, tone curve) to a small grid of paired
 * sensor and JPEG colours. ajusterSequenceJpeg drives the work: it runs ajusterRenduJpeg with
 * different starts, tone variants and cell filters, takes the first valid result, and falls back
 * to ajusterTonPartiel. The matrix and tone fits leave out every third sample, and a fitted model
 * is accepted only if it clearly beats rendreBoitierParDefaut on a held-out third. Failure is
 * reported through the valid flag of the returned model, so callers must test it before using the
 * rest. The Sony DRO lowering comes last, on the tone of the accepted model.
 */
#include "engine/ops/camera/camera_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ops/camera/camera_tone_eval.h"

namespace vantorel::engine::ops {

namespace camfit_detail {

using PairesLum = std::vector<std::pair<double, double>>;

Rvb multiplierMat(const Matrice3& m, const Rvb& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

bool fini(const Rvb& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Both bounds are strict, and the test is written so that a NaN channel fails it.
bool capteurDans(const Rvb& s, double bas, double haut) {
    for (double c : s)
        if (!(c > bas && c < haut)) return false;
    return true;
}

// Error measure closer to perception than linear light: 0.18 becomes about 0.459, so dark
// differences weigh more. Negatives count as 0, while NaN passes through and makes the error sums
// NaN.
double gammaFit(double x) { return std::pow(std::max(x, 0.0), 0.45454545454545453); }

// A sum over the three channels, not a mean; callers that need a mean divide by 3 themselves.
double ecartCarre(const Rvb& a, const Rvb& b) {
    double e = 0;
    for (int c = 0; c < 3; ++c) e += (a[c] - b[c]) * (a[c] - b[c]);
    return e;
}

// Colour before the tone: matrix, then table; luminance with negatives as 0.
Rvb avantTon(const ModeleBoitier& m, const Rvb& s) { return boitier::teinte(multiplierMat(m.matrix, s), m.hueSat); }

double luminanceScene(const ModeleBoitier& m, const Rvb& s) {
    const Rvb c = avantTon(m, s);
    return luminanceBoitier({std::max(c[0], 0.0), std::max(c[1], 0.0), std::max(c[2], 0.0)});
}

// valid and origin are not carried over, so a profile made here cannot stand in for the model it
// came from.
ProfilModele versProfil(const ModeleBoitier& m) {
    ProfilModele p;
    p.matrice = m.matrix;
    p.table = m.hueSat;
    p.courbe = m.tone;
    p.modele = m.model;
    return p;
}

// The chroma fit of the profile helpers, on a model.
void ajusterChromaProxy(const std::vector<PaireCouleur>& paires, ModeleBoitier& m) {
    // The matrix and table go in so that the fit sees the same colours before the tone as the
    // model does; only the tone is copied back.
    ProfilModele p = versProfil(m);
    ajusterChromaCourbe(paires, p);
    m.tone = p.courbe;
}

// A missing or short sature array means "not clipped", which is why proxyComplet does not check
// its size.
bool celluleSature(const ProxyBoitier& p, std::size_t i) { return i < p.sature.size() && p.sature[i] != 0; }

// Every fit relies on this before indexing capteur and jpeg with the same cell number. The sizes
// are widened before the product so that it cannot overflow int.
bool proxyComplet(const ProxyBoitier& p) {
    const std::size_t n = p.capteur.size();
    return n > 0 && p.nx > 0 && p.ny > 0 && static_cast<std::size_t>(p.nx) * static_cast<std::size_t>(p.ny) == n &&
           p.jpeg.size() == n;
}

// Cells a fit skips: clipped ones when asked, and with the neighbour filter
// those whose 3×3 neighbourhood (clamped at the edges) spans more than 3× in
// sensor or in JPEG luminance.
std::vector<std::uint8_t> cellulesEcartees(const ProxyBoitier& p, bool filtreVoisins, bool sansSatures) {
    const std::size_t n = p.capteur.size();
    std::vector<std::uint8_t> ecartee(n, 0);
    if (sansSatures)
        for (std::size_t i = 0; i < n; ++i) ecartee[i] = celluleSature(p, i) ? 1 : 0;
    if (!filtreVoisins) return ecartee;
    std::vector<double> ls(n), lj(n);
    for (std::size_t i = 0; i < n; ++i) {
        ls[i] = luminanceBoitier(p.capteur[i]);
        lj[i] = luminanceBoitier(p.jpeg[i]);
    }
    // The floor keeps noise near black from looking like an edge: a span from 0 to 0.0002 stays
    // under 3 × 0.0001 and the cell is kept.
    auto etendu = [](double haut, double bas) { return haut > 3.0 * std::max(bas, 1e-4); };
    for (int cy = 0; cy < p.ny; ++cy)
        for (int cx = 0; cx < p.nx; ++cx) {
            double maxS = -HUGE_VAL, minS = HUGE_VAL, maxJ = -HUGE_VAL, minJ = HUGE_VAL;
            for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, p.ny - 1); ++y)
                for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, p.nx - 1); ++x) {
                    const std::size_t k = static_cast<std::size_t>(x) + static_cast<std::size_t>(p.nx) * static_cast<std::size_t>(y);
                    // The new value is the second argument, so a NaN luminance compares false and
                    // leaves the extremes as they were. Clipped neighbours still count here, even
                    // when they are themselves set aside.
                    maxS = std::max(maxS, ls[k]);
                    minS = std::min(minS, ls[k]);
                    maxJ = std::max(maxJ, lj[k]);
                    minJ = std::min(minJ, lj[k]);
                }
            const std::size_t i = static_cast<std::size_t>(cx) + static_cast<std::size_t>(p.nx) * static_cast<std::size_t>(cy);
            if (etendu(maxS, minS) || etendu(maxJ, minJ)) ecartee[i] = 1;
        }
    return ecartee;
}

double erreurTonSombre(const PairesLum& sombres, const TonBoitier& tone) {
    double e = 0;
    for (const auto& [ls, lj] : sombres) {
        const double d = gammaFit(evaluerTonLuminance(tone, ls)) - gammaFit(lj);
        e += d * d;
    }
    return e;
}

// Tone of a candidate: quantile or median fit on the scene luminance the
// candidate gives before its tone (ls, per cell), with a second fit that
// keeps the dark cells when they are many and ordered (held-out dark cells
// then judge both).
std::optional<TonBoitier> choisirTon(const ProxyBoitier& p, const std::vector<std::uint8_t>& ecartee,
                                     const std::vector<std::size_t>& tonales, const std::vector<double>& ls, bool mediane) {
    // First fit: two of every three cells in tonales, the ones at positions 0, 3, 6 and so on
    // being left out.
    PairesLum a;
    a.reserve(tonales.size());
    for (std::size_t k = 0; k < tonales.size(); ++k)
        if (k % 3 != 0) a.emplace_back(ls[tonales[k]], luminanceBoitier(p.jpeg[tonales[k]]));
    const std::optional<TonBoitier> tonA = ajusterCourbeBoitier(a, mediane);

    PairesLum sombres, ajustees;
    std::size_t posUtiles = 0, posAutres = 0, nSombres = 0;
    // The second split starts again from all cells, because tonales stops at a JPEG luminance of
    // 0.015 and so holds no dark cell.
    for (std::size_t i = 0; i < p.capteur.size(); ++i) {
        if (ecartee[i]) continue;
        const Rvb& s = p.capteur[i];
        const Rvb& j = p.jpeg[i];
        if (!capteurDans(s, 1e-4, 1.5) || !fini(j) || j[0] < 0 || j[1] < 0 || j[2] < 0) continue;
        const double lj = luminanceBoitier(j);
        if (!(lj >= 3e-4 && lj < 0.85)) continue;
        if (!(ls[i] > 0) || !std::isfinite(ls[i])) continue;
        // Usable and other cells are counted separately, so that each group gives up one cell in
        // three. While the ls test drops no usable cell, the usable ones held out here are the
        // same as those ajusterRenduJpeg judges at the end, which step through couleurs by 3.
        const bool tenue = (paireProxyUtilisable(s, j) ? posUtiles++ : posAutres++) % 3 == 0;
        if (lj < 0.015) {
            ++nSombres;
            (tenue ? sombres : ajustees).emplace_back(ls[i], lj);
        } else if (!tenue) {
            // A brighter cell that is held out goes into neither list; only dark cells judge the
            // two tones.
            ajustees.emplace_back(ls[i], lj);
        }
    }
    std::optional<TonBoitier> tonB;
    // Needs at least 96 dark cells, 32 of them held out, and a rank correlation of 0.5, so that
    // noise in the shadows cannot shape the curve.
    if (nSombres > 95 && sombres.size() >= 32 && correlationRangs(sombres) >= 0.5)
        tonB = ajusterCourbeBoitier(ajustees, mediane);

    if (tonB && !tonA) return tonB;
    if (tonA && tonB) {
        const double eB = erreurTonSombre(sombres, *tonB);
        // The second tone must win by more than 1 %; on a near tie or a NaN error the first one
        // stays.
        if (std::isfinite(eB) && eB < 0.99 * erreurTonSombre(sombres, *tonA)) return tonB;
    }
    return tonA;
}

ModeleBoitier invalide() { return ModeleBoitier{}; }

// Input luminance, then output luminance. Both columns must keep increasing, since abaisserTonDro
// divides by the gap between the last two inputs.
constexpr double kNoeudsDroSony[32][2] = {
    {0.01655, 0.01799}, {0.0197, 0.02376},  {0.02212, 0.03008}, {0.02469, 0.03634}, {0.02737, 0.0432},
    {0.03049, 0.05044}, {0.03425, 0.05812}, {0.03824, 0.06667}, {0.04232, 0.07817}, {0.04658, 0.09059},
    {0.05095, 0.10268}, {0.0555, 0.11731},  {0.05962, 0.13173}, {0.06409, 0.14529}, {0.06843, 0.15939},
    {0.07314, 0.17363}, {0.078, 0.18897},   {0.08298, 0.20502}, {0.08909, 0.22159}, {0.09693, 0.23964},
    {0.1054, 0.26082},  {0.11579, 0.28882}, {0.12763, 0.31986}, {0.14079, 0.35198}, {0.15786, 0.39293},
    {0.17949, 0.44101}, {0.2033, 0.49407},  {0.23466, 0.54244}, {0.27207, 0.60078}, {0.31673, 0.66533},
    {0.38682, 0.74143}, {0.52622, 0.80307}};

}  // namespace camfit_detail

using namespace camfit_detail;

// Rec. 2020 luminance weights; they sum to 1, so a grey keeps its own value.
double luminanceBoitier(const Rvb& c) { return 0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2]; }

// The yardstick for all acceptance tests. The curve acts on luminance and the three channels share
// one gain, so their ratios hold; a saturated channel can therefore end above 1.
Rvb rendreBoitierParDefaut(const Rvb& s) {
    const Rvb c{std::max(s[0], 0.0), std::max(s[1], 0.0), std::max(s[2], 0.0)};
    const double l = luminanceBoitier(c);
    // Avoids dividing by zero for black and also turns a NaN luminance into black.
    if (!(l > 0)) return {0, 0, 0};
    const double u = 1.1339716828170365 * l;
    // A luminance of 0.18 gives u ≈ 0.204 and t ≈ 0.189. The curve meets 1 at a luminance of about
    // 1.185 and is capped from there on.
    const double t = std::min(1.0, u * (1.0 + u / 1.8051736480508431) / (1.0 + u));
    return {c[0] * t / l, c[1] * t / l, c[2] * t / l};
}

Rvb rendreModeleBoitier(const ModeleBoitier& modele, const Rvb& s) {
    return evaluerCourbeBoitier(modele.tone, avantTon(modele, s));
}

// Strict filter for colour fitting: each JPEG channel must stay clear of black and of clipping, as
// a clipped channel no longer tells the hue. NaN fails every test.
bool paireProxyUtilisable(const Rvb& s, const Rvb& j) {
    if (!fini(s) || !fini(j) || !capteurDans(s, 0.001, 1.5)) return false;
    for (double c : j)
        if (!(c > 0.004 && c < 0.98)) return false;
    const double lj = luminanceBoitier(j);
    return lj >= 0.015 && lj < 0.85;
}

// Least squares for the matrix that takes sensor colour to JPEG colour. Returns nothing if the
// pairs are empty, too alike in colour or give extreme coefficients.
std::optional<Matrice3> ajusterMatriceProxy(const std::vector<PaireCouleur>& paires) {
    Matrice3 xx{}, xy{};
    for (std::size_t i = 0; i < paires.size(); ++i) {
        if (i % 3 == 0) continue;
        const double ls = luminanceBoitier(paires[i].camera), lj = luminanceBoitier(paires[i].reference);
        if (!(ls > 0) || !(lj > 0)) continue;
        // Each side is divided by its own luminance, so the unknown tone curve mostly drops out
        // and bright cells do not outweigh dark ones.
        const Rvb x{paires[i].camera[0] / ls, paires[i].camera[1] / ls, paires[i].camera[2] / ls};
        const Rvb y{paires[i].reference[0] / lj, paires[i].reference[1] / lj, paires[i].reference[2] / lj};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                xx[static_cast<std::size_t>(a * 3 + b)] += x[a] * x[b];
                xy[static_cast<std::size_t>(a * 3 + b)] += x[a] * y[b];
            }
    }
    const double trace = xx[0] + xx[4] + xx[8];
    if (!(trace > 0)) return std::nullopt;
    const std::optional<Matrice3> inv = mat3::inverse(xx, kDeterminantMinBoitier);
    if (!inv) return std::nullopt;
    // Trace times trace of the inverse, a cheap condition estimate: the identity gives 9, while a
    // diagonal of 1, 1, 1e-7 gives about 2e7 and is refused. It must run before the
    // regularisation, which would hide the weakness.
    const double conditionnement = trace * (std::fabs((*inv)[0]) + std::fabs((*inv)[4]) + std::fabs((*inv)[8]));
    if (!std::isfinite(conditionnement) || conditionnement > 1e6) return std::nullopt;
    Matrice3 regularisee = xx;
    // The small ridge scales with the data, so its effect does not depend on the number of pairs:
    // a trace of 300 adds 0.03 to each diagonal term.
    const double lambda = 1e-4 * trace;
    for (int d = 0; d < 3; ++d) regularisee[static_cast<std::size_t>(d * 4)] += lambda;
    const std::optional<Matrice3> a = mat3::inverse(regularisee, kDeterminantMinBoitier);
    if (!a) return std::nullopt;
    // M·XᵀX' = (XᵀY)ᵀ, XᵀX' symmetric: M[r][c] = Σ_k XᵀY[k][r]·A⁻¹[k][c].
    Matrice3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += xy[static_cast<std::size_t>(k * 3 + r)] * (*a)[static_cast<std::size_t>(k * 3 + c)];
            if (!std::isfinite(v) || std::fabs(v) >= 8.0) return std::nullopt;
            m[static_cast<std::size_t>(r * 3 + c)] = v;
        }
    return m;
}

// Guards against a tone whose nodes cover too little range to say much about highlights. Nodes
// from 0.2 to 0.29 are checked; nodes from 0.01 to 0.9 pass at once.
bool hautesLumieresAcceptables(const ProxyBoitier& proxy, const ModeleBoitier& candidat, bool droActif) {
    const auto& noeuds = candidat.tone.noeuds;
    if (!(noeuds[31][0] < 1.5 * noeuds[0][0])) return true;
    ModeleBoitier verifie = candidat;
    // Judges the tone as ajusterSequenceJpeg will deliver it, after the DRO lowering; the
    // candidate itself is left alone.
    if (droActif) verifie.tone = abaisserTonDro(candidat.tone);
    double al = 0, am = 0;
    const std::size_t n = std::min(proxy.capteur.size(), proxy.jpeg.size());
    for (std::size_t i = 0; i < n; ++i) {
        const Rvb& j = proxy.jpeg[i];
        if (!(luminanceBoitier(j) >= 0.85)) continue;
        al += ecartCarre(rendreModeleBoitier(verifie, proxy.capteur[i]), j);
        am += ecartCarre(rendreBoitierParDefaut(proxy.capteur[i]), j);
    }
    // A tie passes, so a proxy without any bright cell does not refuse the candidate. A non-finite
    // candidate error does.
    return std::isfinite(al) && !(am < al);
}

// With a valid start, its matrix and table are kept and only the tone is fitted; otherwise all
// three are fitted from the pairs. varianteTon 1 selects the median tone fit, any other value the
// quantile fit.
ModeleBoitier ajusterRenduJpeg(const ProxyBoitier& proxy, const ModeleBoitier* start, bool filtreVoisins, int varianteTon,
                               bool sansSatures, bool droActif) {
    if (!proxyComplet(proxy)) return invalide();
    const bool avecDepart = start != nullptr && start->valid;
    // A matrix solved from nearly grey pairs is poorly determined, so more chroma is asked for
    // when there is no start to supply it.
    const double seuilChromatique = avecDepart ? 0.005 : 0.05;
    const std::vector<std::uint8_t> ecartee = cellulesEcartees(proxy, filtreVoisins, sansSatures);

    std::vector<std::size_t> tonales, couleurs;
    tonales.reserve(proxy.capteur.size());
    couleurs.reserve(proxy.capteur.size());
    std::size_t chromatiques = 0;
    for (std::size_t i = 0; i < proxy.capteur.size(); ++i) {
        if (ecartee[i]) continue;
        const Rvb& s = proxy.capteur[i];
        const Rvb& j = proxy.jpeg[i];
        if (!fini(j) || !capteurDans(s, 0.001, 1.5)) continue;
        const double lj = luminanceBoitier(j);
        // tonales reaches up to a luminance of 1 and contains every cell of couleurs, which needs
        // clean colour as well.
        if (lj >= 0.015 && lj <= 1.0) tonales.push_back(i);
        if (paireProxyUtilisable(s, j)) {
            couleurs.push_back(i);
            if (std::max({j[0], j[1], j[2]}) - std::min({j[0], j[1], j[2]}) > seuilChromatique) ++chromatiques;
        }
    }
    // At least 256 usable cells, with about one in twenty coloured: 300 cells need 15.
    if (couleurs.size() < 256 || chromatiques < couleurs.size() / 20) return invalide();

    std::vector<ModeleBoitier> candidats;
    if (avecDepart) {
        candidats.push_back(*start);
    } else {
        std::vector<PaireCouleur> paires;
        paires.reserve(couleurs.size());
        for (std::size_t i : couleurs) paires.push_back({proxy.capteur[i], proxy.jpeg[i]});
        const std::optional<Matrice3> m = ajusterMatriceProxy(paires);
        if (!m) return invalide();
        ModeleBoitier k;
        k.matrix = *m;
        k.hueSat = ajusterTableTeinte(paires, *m);
        k.valid = true;
        candidats.push_back(k);
        // The same matrix again without the table, so the table is kept only if it does not
        // validate worse than the bare matrix.
        k.hueSat = {};
        candidats.push_back(std::move(k));
    }

    // Each candidate's colour before its tone, once per cell: the tone, chroma
    // and error helpers then see it through an identity model without table,
    // which renders exactly as the candidate does.
    const std::size_t n = proxy.capteur.size();
    std::vector<Rvb> avant(n), avantRetenu;
    std::vector<double> ls(n);
    std::vector<PaireCouleur> pairesTon, pairesCouleur;
    pairesTon.reserve(tonales.size());
    pairesCouleur.reserve(couleurs.size());
    double meilleure = 1e100;
    std::optional<ModeleBoitier> retenu;
    for (ModeleBoitier& k : candidats) {
        for (std::size_t i = 0; i < n; ++i) {
            avant[i] = avantTon(k, proxy.capteur[i]);
            ls[i] = luminanceBoitier({std::max(avant[i][0], 0.0), std::max(avant[i][1], 0.0), std::max(avant[i][2], 0.0)});
        }
        const std::optional<TonBoitier> ton = choisirTon(proxy, ecartee, tonales, ls, varianteTon == 1);
        if (!ton) continue;
        ProfilModele rendu;
        rendu.courbe = *ton;
        pairesTon.clear();
        for (std::size_t i : tonales) pairesTon.push_back({avant[i], proxy.jpeg[i]});
        ajusterChromaCourbe(pairesTon, rendu);
        k.tone = rendu.courbe;
        if (!hautesLumieresAcceptables(proxy, k, droActif)) continue;
        pairesCouleur.clear();
        for (std::size_t i : couleurs) pairesCouleur.push_back({avant[i], proxy.jpeg[i]});
        const double e = erreurValidation(pairesCouleur, rendu, true);
        // Strict, so the earlier candidate wins a tie, and a NaN error never wins.
        if (e < meilleure) {
            meilleure = e;
            retenu = k;
            // Must be saved together with the model: avant is overwritten by the next candidate,
            // and the final check renders from these colours.
            avantRetenu = avant;
        }
    }
    if (!retenu) return invalide();

    double ak = 0, g = 0;
    std::size_t tenues = 0;
    for (std::size_t k = 0; k < couleurs.size(); k += 3) {
        const std::size_t i = couleurs[k];
        ak += ecartCarre(rendreBoitierParDefaut(proxy.capteur[i]), proxy.jpeg[i]);
        g += ecartCarre(evaluerCourbeBoitier(retenu->tone, avantRetenu[i]), proxy.jpeg[i]);
        ++tenues;
    }
    ak *= 0.7;
    // The summed error must be under 70 % of the default rendering's, and the mean square per
    // channel at most 0.01, an RMS of 0.1. With 256 cells in couleurs, 86 are judged, so g may
    // reach 2.58. tenues cannot be 0 after the size check above.
    if (!std::isfinite(g) || !(g < ak) || !(g / (3.0 * static_cast<double>(tenues)) <= 0.01)) return invalide();
    retenu->valid = true;
    // A model copied from start still carries that profile's origin; ajusterSequenceJpeg writes
    // the new one.
    retenu->origin.clear();
    return *retenu;
}

// Last resort with looser cell limits: the matrix and table of base are taken as given, and only
// the tone is fitted. base is a copy, so the caller's model is unaffected.
ModeleBoitier ajusterTonPartiel(const ProxyBoitier& proxy, ModeleBoitier base, bool monochrome) {
    if (!proxyComplet(proxy)) return invalide();
    PairesLum a, f;
    std::vector<PaireCouleur> b;
    for (std::size_t i = 0; i < proxy.capteur.size(); ++i) {
        if (celluleSature(proxy, i)) continue;
        const Rvb& s = proxy.capteur[i];
        const Rvb& j = proxy.jpeg[i];
        if (!fini(s) || !fini(j)) continue;
        const double lj = luminanceBoitier(j);
        if (!(lj >= 3e-4 && lj < 0.85)) continue;
        const double ls = luminanceScene(base, s);
        if (!(ls > 0)) continue;
        // Tested before a grows, so positions 0, 3, 6 of a and b are missing from f. The final
        // loop steps through b by 3 and so judges exactly the cells the tone fit did not see; a
        // and b must stay in step for this.
        if (a.size() % 3 != 0) f.emplace_back(ls, lj);
        a.emplace_back(ls, lj);
        b.push_back({s, j});
    }
    // A weak rank correlation means that sensor and JPEG do not brighten together, so no single
    // curve could describe the pairs.
    if (a.size() <= 255 || !(correlationRangs(a) >= 0.5)) return invalide();
    const std::optional<TonBoitier> ton = ajusterCourbeBoitier(f, false);
    if (!ton || !tonValide(*ton)) return invalide();
    base.tone = *ton;
    if (!monochrome) ajusterChromaProxy(b, base);

    // Two measures, because linear error is ruled by bright cells and gamma error gives the
    // shadows their say; the model must win by 30 % on both.
    double lineaireModele = 0, lineaireDefaut = 0, gammaModele = 0, gammaDefaut = 0;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        const Rvb y = rendreModeleBoitier(base, b[i].camera);
        const Rvb r = rendreBoitierParDefaut(b[i].camera);
        const Rvb& j = b[i].reference;
        // Only brightness is compared for a monochrome JPEG, whose lack of colour the model's
        // matrix is not meant to reproduce.
        if (monochrome) {
            const double ly = luminanceBoitier(y), lr = luminanceBoitier(r), lj = luminanceBoitier(j);
            lineaireModele += (ly - lj) * (ly - lj);
            lineaireDefaut += (lr - lj) * (lr - lj);
            gammaModele += (gammaFit(ly) - gammaFit(lj)) * (gammaFit(ly) - gammaFit(lj));
            gammaDefaut += (gammaFit(lr) - gammaFit(lj)) * (gammaFit(lr) - gammaFit(lj));
        } else {
            for (int c = 0; c < 3; ++c) {
                lineaireModele += (y[c] - j[c]) * (y[c] - j[c]);
                lineaireDefaut += (r[c] - j[c]) * (r[c] - j[c]);
                gammaModele += (gammaFit(y[c]) - gammaFit(j[c])) * (gammaFit(y[c]) - gammaFit(j[c]));
                gammaDefaut += (gammaFit(r[c]) - gammaFit(j[c])) * (gammaFit(r[c]) - gammaFit(j[c]));
            }
        }
    }
    // Written as negated comparisons, so NaN sums are refused, as is a default rendering that is
    // already exact.
    if (!(lineaireModele < 0.7 * lineaireDefaut) || !(gammaModele < 0.7 * gammaDefaut)) return invalide();
    base.valid = true;
    return base;
}

// Built once on first use and shared by reference afterwards; the initialisation of a local static
// is thread-safe.
const TonBoitier& tonReferenceDroSony() {
    static const TonBoitier reference = [] {
        TonBoitier t;
        for (std::size_t k = 0; k < 32; ++k) t.noeuds[k] = {kNoeudsDroSony[k][0], kNoeudsDroSony[k][1]};
        t.chroma.fill(1.0);
        return t;
    }();
    return reference;
}

// Caps a tone at the DRO reference. It is all or nothing: if the lowered curve is not valid or
// still rises above the reference, the input comes back unchanged.
TonBoitier abaisserTonDro(const TonBoitier& tone) {
    const TonBoitier& ref = tonReferenceDroSony();
    TonBoitier r = tone;
    for (auto& [x, y] : r.noeuds) y = std::min(y, evaluerTonLuminance(ref, x));
    const auto& a = ref.noeuds[30];
    const auto& d = ref.noeuds[31];
    const double pente = std::clamp((d[1] - a[1]) / (d[0] - a[0]), 0.1, 16.0);
    const double y31 = r.noeuds[31][1];
    // Limits the drop between the last two nodes to the reference's last rise, scaled by the
    // headroom left above y31. The reference slope is about 0.442, so y31 = 0.8 gives a floor near
    // 0.737. The min with y31 on the next line keeps the curve from falling.
    const double plancher = y31 - std::max(0.01, 1.0 - y31) * pente / std::max(0.01, 1.0 - d[1]) * (d[0] - a[0]);
    r.noeuds[30][1] = std::min(std::max(r.noeuds[30][1], plancher), y31);
    if (!tonValide(r)) return tone;
    // Capping the nodes is not enough: the curve can pass the reference between nodes, and the
    // floor may have raised node 30. The samples run from 14 stops below 0.18 to 10 stops above
    // it.
    for (int i = 0; i < 4096; ++i) {
        const double u = 0.18 * std::exp2(24.0 * i / 4095.0 - 14.0);
        if (evaluerTonLuminance(r, u) > evaluerTonLuminance(ref, u) + 1e-5) return tone;
    }
    return r;
}


// Tries the strictest fits first and stops at the first valid one: full fits on all cells, full
// fits without clipped cells, then tone only.
ModeleBoitier ajusterSequenceJpeg(const ProxyBoitier& proxy, const ModeleBoitier* modeleCamera,
                                  const ModeleBoitier& repli, int modeDro) {
    if (!proxyComplet(proxy)) return invalide();
    const bool dro = droSonyActif(modeDro);
    const ModeleBoitier* camera = modeleCamera != nullptr && modeleCamera->valid ? modeleCamera : nullptr;
    std::vector<const ModeleBoitier*> departs;
    if (camera) departs.push_back(camera);
    // The null entry means a fit from scratch and comes after the camera profile. Variants form
    // the outer loop, so both starts are tried with one tone fit before the next.
    departs.push_back(nullptr);
    auto origineAjustement = [](const ModeleBoitier* depart) {
        return depart ? "profil-modele+jpeg" : "ajustement-jpeg";
    };

    // Run as a lambda so that a return ends the whole search while the DRO and name steps below
    // still apply to any result.
    ModeleBoitier r = [&] {
        for (int variante = 0; variante < 2; ++variante)
            for (const ModeleBoitier* depart : departs) {
                bool filtre = false;
                ModeleBoitier essai = ajusterRenduJpeg(proxy, depart, false, variante, false, dro);
                if (!essai.valid) {
                    filtre = true;
                    essai = ajusterRenduJpeg(proxy, depart, true, variante, false, dro);
                }
                if (!essai.valid) continue;
                // Refits without clipped cells, using the neighbour filter setting that has just
                // worked. If too little is left for a valid fit, the first result stands.
                ModeleBoitier sansSatures = ajusterRenduJpeg(proxy, depart, filtre, variante, true, dro);
                if (sansSatures.valid) essai = std::move(sansSatures);
                essai.origin = origineAjustement(depart);
                return essai;
            }
        // Reached only when every fit including clipped cells failed; leaving those cells out from
        // the start may still succeed.
        for (int variante = 0; variante < 2; ++variante)
            for (const ModeleBoitier* depart : departs) {
                ModeleBoitier essai = ajusterRenduJpeg(proxy, depart, false, variante, true, dro);
                if (!essai.valid) essai = ajusterRenduJpeg(proxy, depart, true, variante, true, dro);
                if (!essai.valid) continue;
                essai.origin = origineAjustement(depart);
                return essai;
            }
        const bool monochrome = apercuMonochrome(proxy);
        ModeleBoitier base = camera ? *camera : repli;
        if (!monochrome) {
            std::vector<PaireCouleur> paires;
            for (std::size_t i = 0; i < proxy.capteur.size(); ++i)
                if (!celluleSature(proxy, i) && paireProxyUtilisable(proxy.capteur[i], proxy.jpeg[i]))
                    paires.push_back({proxy.capteur[i], proxy.jpeg[i]});
            if (const std::optional<Matrice3> m = ajusterMatriceProxy(paires)) {
                // Goes only halfway from the identity to the fitted matrix, as the full fits with
                // it have failed: 1.6 on the diagonal becomes 1.3, and -0.4 elsewhere becomes
                // -0.2. If no matrix is found, the one in base stays.
                for (std::size_t k = 0; k < 9; ++k) base.matrix[k] = ((*m)[k] + (k % 4 == 0 ? 1.0 : 0.0)) / 2.0;
            }
            base.hueSat = {};
        }
        ModeleBoitier essai = ajusterTonPartiel(proxy, std::move(base), monochrome);
        if (essai.valid) essai.origin = monochrome ? "jpeg-monochrome+ton" : "ajustement-jpeg-partiel";
        return essai;
    }();
    if (!r.valid) return invalide();
    // Done after acceptance, so the 70 % tests above saw the tone before it was lowered.
    if (dro) r.tone = abaisserTonDro(r.tone);
    // A model fitted from scratch has no name of its own and takes that of the fallback.
    if (r.model.empty()) r.model = repli.model;
    return r;
}

}  // namespace vantorel::engine::ops
