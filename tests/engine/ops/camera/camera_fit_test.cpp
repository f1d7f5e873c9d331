#include "engine/ops/camera/camera_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ops/camera/camera_tone_eval.h"

namespace vantorel::engine::ops {
namespace {

constexpr double kLumFit[3] = {0.2627, 0.678, 0.0593};

// Small deterministic generator, the same on every platform.
struct Alea {
    std::uint64_t etat = 0x9E3779B97F4A7C15ull;
    double uniforme() {
        etat = etat * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(etat >> 11) * (1.0 / 9007199254740992.0);
    }
    double entre(double a, double b) { return a + (b - a) * uniforme(); }
};

// A saturating camera matrix that keeps luminance (wᵀM = wᵀ), so grey stays
// grey; rows 0 and 2 chosen, row 1 solved.
Matrice3 matriceVraie() {
    Matrice3 m{1.45, -0.35, -0.10, 0, 0, 0, -0.05, -0.40, 1.45};
    for (int c = 0; c < 3; ++c)
        m[3 + c] = ((c == 0 ? kLumFit[0] : c == 1 ? kLumFit[1] : kLumFit[2]) - kLumFit[0] * m[c] - kLumFit[2] * m[6 + c]) / kLumFit[1];
    return m;
}

// A strong tone: shadows lifted far above the default rendering.
TonBoitier tonFort() {
    TonBoitier t;
    for (int k = 0; k < 32; ++k) {
        const double x = 0.001 * std::exp2(10.0 * k / 31.0);
        const double p = std::pow(x, 0.7);
        t.noeuds[static_cast<std::size_t>(k)] = {x, 0.95 * p / (p + std::pow(0.12, 0.7))};
    }
    t.chroma.fill(1.0);
    return t;
}

ModeleBoitier modeleVrai() {
    ModeleBoitier m;
    m.matrix = matriceVraie();
    m.tone = tonFort();
    m.valid = true;
    return m;
}

Rvb grisDe(double g) { return {g, g, g}; }

// A random sensor colour of luminance in [lo, hi] (log-uniform).
Rvb couleurCapteur(Alea& a, double lo, double hi, double saturation) {
    const double l = std::exp(a.entre(std::log(lo), std::log(hi)));
    Rvb c{1 + saturation * a.entre(-1, 1), 1 + saturation * a.entre(-1, 1), 1 + saturation * a.entre(-1, 1)};
    const double y = luminanceBoitier(c);
    return {c[0] * l / y, c[1] * l / y, c[2] * l / y};
}

// Proxy of nx × ny cells; remplir(i) gives cell i's sensor triple, the JPEG
// triple is the true model's rendering of it.
ProxyBoitier proxyRendu(int nx, int ny, const ModeleBoitier& vrai, const std::function<Rvb(int)>& remplir) {
    ProxyBoitier p;
    p.nx = nx;
    p.ny = ny;
    for (int i = 0; i < nx * ny; ++i) {
        const Rvb s = remplir(i);
        const Rvb j = rendreModeleBoitier(vrai, s);
        p.capteur.push_back(s);
        p.jpeg.push_back(j);
        p.sature.push_back(0);
        if (std::max({j[0], j[1], j[2]}) - std::min({j[0], j[1], j[2]}) < 0.002) ++p.monochromes;
    }
    return p;
}

ProxyBoitier proxyCouleurs(int nx, int ny, std::uint64_t graine = 1) {
    Alea a;
    a.etat += graine;
    return proxyRendu(nx, ny, modeleVrai(), [&](int) { return couleurCapteur(a, 0.003, 0.45, 0.5); });
}

// A usable colour pair drawn from the true model; chromatic or grey JPEG.
Rvb capteurUtilisable(Alea& a, bool chromatique) {
    const ModeleBoitier vrai = modeleVrai();
    for (;;) {
        const Rvb s = chromatique ? couleurCapteur(a, 0.01, 0.3, 0.6) : grisDe(std::exp(a.entre(std::log(0.01), std::log(0.3))));
        const Rvb j = rendreModeleBoitier(vrai, s);
        const double etendue = std::max({j[0], j[1], j[2]}) - std::min({j[0], j[1], j[2]});
        if (paireProxyUtilisable(s, j) && (chromatique ? etendue > 0.06 : etendue <= 0.05)) return s;
    }
}

ModeleBoitier repliNeutre() {
    ModeleBoitier r;
    r.tone = tonBoitierParDefaut();
    r.origin = "repli-neutre";
    r.model = "X-T4";
    r.valid = true;
    return r;
}

// Mean squared gamma error of a model against the truth on fresh cells.
double erreurCellulesNeuves(const ModeleBoitier& m, const ModeleBoitier& vrai = modeleVrai()) {
    Alea a;
    a.etat = 777;
    double e = 0;
    int n = 0;
    for (int i = 0; i < 2000; ++i) {
        const Rvb s = couleurCapteur(a, 0.003, 0.45, 0.5);
        const Rvb j = rendreModeleBoitier(vrai, s);
        if (!paireProxyUtilisable(s, j)) continue;
        const Rvb r = rendreModeleBoitier(m, s);
        for (int c = 0; c < 3; ++c) {
            const double d = std::pow(std::max(r[c], 0.0), 1 / 2.2) - std::pow(j[c], 1 / 2.2);
            e += d * d;
        }
        n += 3;
    }
    return e / n;
}

TEST(CameraFit, UsablePairBounds) {
    struct Cas {
        const char* quoi;
        Rvb s, j;
        bool utilisable;
    };
    const Rvb s0{0.2, 0.2, 0.2}, j0{0.3, 0.3, 0.3};
    const Cas cas[] = {
        {"mid grey", s0, j0, true},
        {"sensor at 0.001", {0.001, 0.2, 0.2}, j0, false},
        {"sensor just above 0.001", {0.0011, 0.2, 0.2}, j0, true},
        {"sensor at 1.5", {0.2, 1.5, 0.2}, j0, false},
        {"JPEG at 0.004", s0, {0.3, 0.3, 0.004}, false},
        {"JPEG at 0.98", s0, {0.98, 0.3, 0.3}, false},
        {"JPEG luminance 0.015", s0, grisDe(0.015), true},
        {"JPEG luminance below 0.015", s0, grisDe(0.0149), false},
        {"JPEG luminance 0.85", s0, grisDe(0.85), false},
        {"JPEG luminance just below 0.85", s0, grisDe(0.8499), true},
        {"not finite", {NAN, 0.2, 0.2}, j0, false},
    };
    for (const Cas& c : cas) EXPECT_EQ(paireProxyUtilisable(c.s, c.j), c.utilisable) << c.quoi;
}

TEST(CameraFit, MatrixFitRecoversAndRefuses) {
    const Matrice3 vraie = matriceVraie();
    Alea a;
    std::vector<PaireCouleur> paires;
    for (int i = 0; i < 600; ++i) {
        const Rvb s = couleurCapteur(a, 0.01, 0.3, 0.6);
        const Rvb j{vraie[0] * s[0] + vraie[1] * s[1] + vraie[2] * s[2], vraie[3] * s[0] + vraie[4] * s[1] + vraie[5] * s[2],
                    vraie[6] * s[0] + vraie[7] * s[1] + vraie[8] * s[2]};
        // Held-out positions carry nonsense: they must not count.
        paires.push_back(i % 3 == 0 ? PaireCouleur{s, {0.9, 0.01, 0.5}} : PaireCouleur{s, j});
    }
    const auto m = ajusterMatriceProxy(paires);
    ASSERT_TRUE(m.has_value());
    for (int k = 0; k < 9; ++k) EXPECT_NEAR((*m)[k], vraie[k], 5e-3) << k;  // the ridge shrinks a little

    // A solution with an entry beyond 8 in magnitude is refused, below 8 kept.
    auto avecCoin = [&](double coin) {
        // M = I + t·u·vᵀ with wᵀu = 0 keeps luminance, so the fit is exact up to the ridge.
        const Rvb u{1.0, 0.0, -kLumFit[0] / kLumFit[2]};
        Matrice3 cible{};
        const double t = (coin - 1.0) / u[2];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cible[r * 3 + c] = (r == c ? 1.0 : 0.0) + (c == 2 ? t * u[r] : 0.0);
        std::vector<PaireCouleur> q;
        Alea b;
        for (int i = 0; i < 300; ++i) {
            const Rvb s = couleurCapteur(b, 0.05, 0.3, 0.8);
            q.push_back({s, {cible[0] * s[0] + cible[1] * s[1] + cible[2] * s[2], cible[3] * s[0] + cible[4] * s[1] + cible[5] * s[2],
                             cible[6] * s[0] + cible[7] * s[1] + cible[8] * s[2]}});
        }
        return ajusterMatriceProxy(q);
    };
    EXPECT_FALSE(avecCoin(-8.3).has_value());
    const auto sous = avecCoin(-7.7);
    ASSERT_TRUE(sous.has_value());
    EXPECT_NEAR((*sous)[8], -7.7, 0.01);

    // Only grey pairs: the normal equations are singular.
    std::vector<PaireCouleur> gris;
    for (int i = 0; i < 300; ++i) gris.push_back({grisDe(0.01 + i * 1e-3), grisDe(0.02 + i * 1e-3)});
    EXPECT_FALSE(ajusterMatriceProxy(gris).has_value());
    EXPECT_FALSE(ajusterMatriceProxy({}).has_value());
}

TEST(CameraFit, FullFitRecoversTheCameraRenderingOnFreshCells) {
    const ProxyBoitier p = proxyCouleurs(96, 96);
    const ModeleBoitier r = ajusterRenduJpeg(p, nullptr, false, 0, false, false);
    ASSERT_TRUE(r.valid);
    EXPECT_LT(erreurCellulesNeuves(r), 2e-5);
    EXPECT_GT(erreurCellulesNeuves(repliNeutre()), 100 * erreurCellulesNeuves(r));
    // The matrix up to its scale (the tone takes the scale).
    const Matrice3 vraie = matriceVraie();
    const double echelle = (r.matrix[0] + r.matrix[1] + r.matrix[2]) / (vraie[0] + vraie[1] + vraie[2]);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r.matrix[k] / echelle, vraie[k], 0.02) << k;

    // From the per-camera model as start: only the tone is fitted, the
    // matrix stays the start's.
    ModeleBoitier depart;
    depart.matrix = vraie;
    depart.valid = true;
    const ModeleBoitier d = ajusterRenduJpeg(p, &depart, false, 1, false, false);
    ASSERT_TRUE(d.valid);
    EXPECT_EQ(d.matrix, vraie);
    EXPECT_LT(erreurCellulesNeuves(d), 2e-5);
}

TEST(CameraFit, FullFitFollowsTheJpegSaturation) {
    // The camera's JPEG adds saturation in the light tones.
    ModeleBoitier vrai = modeleVrai();
    vrai.tone.chroma = {1.0, 1.05, 1.1, 1.2, 1.3, 1.35, 1.35, 1.3};
    Alea a;
    const ProxyBoitier p = proxyRendu(96, 96, vrai, [&](int) { return couleurCapteur(a, 0.003, 0.45, 0.5); });
    const ModeleBoitier r = ajusterRenduJpeg(p, nullptr, false, 0, false, false);
    ASSERT_TRUE(r.valid);
    ModeleBoitier sansChroma = r;
    sansChroma.tone.chroma.fill(1.0);
    EXPECT_LT(erreurCellulesNeuves(r, vrai), 0.25 * erreurCellulesNeuves(sansChroma, vrai));
    EXPECT_GT(r.tone.chroma[4], 1.1);
}

TEST(CameraFit, ManyDarkCellsShapeTheToneBelowTheColourCells) {
    // A tone whose deep shadows (JPEG luminance below 0.015, about a fifth of
    // the cells) keep a power law that a straight line from the first colour
    // cells would miss by some 15 %.
    ModeleBoitier vrai = modeleVrai();
    for (int k = 0; k < 32; ++k) {
        const double x = 2e-4 * std::pow(3000.0, k / 31.0);
        const double q = std::pow(x, 0.8);
        vrai.tone.noeuds[static_cast<std::size_t>(k)] = {x, 0.9 * q / (q + std::pow(0.2, 0.8))};
    }
    Alea a;
    const ProxyBoitier p = proxyRendu(96, 96, vrai, [&](int) { return couleurCapteur(a, 3e-4, 0.45, 0.5); });
    const ModeleBoitier r = ajusterRenduJpeg(p, nullptr, false, 1, false, false);
    ASSERT_TRUE(r.valid);
    for (double g : {4e-4, 6e-4, 9e-4}) {
        const double attendu = luminanceBoitier(rendreModeleBoitier(vrai, grisDe(g)));
        EXPECT_NEAR(luminanceBoitier(rendreModeleBoitier(r, grisDe(g))), attendu, 0.03 * attendu) << g;
    }
}

// Proxy of 32 × 32 cells whose first `utiles` cells are usable pairs (the
// first `chromatiques` of them with a coloured JPEG) and whose other cells
// are out of every list (sensor above 1.5).
ProxyBoitier proxyCompte(int utiles, int chromatiques) {
    Alea a;
    return proxyRendu(32, 32, modeleVrai(), [&](int i) {
        if (i >= utiles) return grisDe(2.0);
        return capteurUtilisable(a, i < chromatiques);
    });
}

TEST(CameraFit, PairCountThresholds) {
    struct Cas {
        const char* quoi;
        int utiles, chromatiques;
        bool valide;
    };
    const Cas cas[] = {
        {"255 usable colour pairs", 255, 255, false},
        {"256 usable colour pairs", 256, 256, true},
        {"1000 pairs, 49 chromatic", 1000, 49, false},
        {"1000 pairs, 50 chromatic", 1000, 50, true},
    };
    for (const Cas& c : cas) {
        const ProxyBoitier p = proxyCompte(c.utiles, c.chromatiques);
        EXPECT_EQ(ajusterRenduJpeg(p, nullptr, false, 0, false, false).valid, c.valide) << c.quoi;
    }
    // With a start model a JPEG spread above 0.005 already counts as chromatic.
    ProxyBoitier p = proxyCompte(1000, 0);
    Alea a;
    for (int i = 0; i < 50; ++i) {
        p.capteur[i] = capteurUtilisable(a, false);
        const double g = luminanceBoitier(rendreModeleBoitier(modeleVrai(), p.capteur[i]));
        p.jpeg[i] = {g + 0.004, g - 0.004 * kLumFit[0] / kLumFit[1], g};
    }
    ModeleBoitier depart;
    depart.matrix = matriceVraie();
    depart.valid = true;
    EXPECT_TRUE(ajusterRenduJpeg(p, &depart, false, 0, false, false).valid);
    EXPECT_FALSE(ajusterRenduJpeg(p, nullptr, false, 0, false, false).valid);
}

TEST(CameraFit, NeighbourFilterAndClippedCells) {
    // A checkerboard of luminances 10× apart: every cell's neighbourhood
    // spans more than 3×, so the filter leaves nothing to fit.
    Alea a;
    const ProxyBoitier damier = proxyRendu(48, 48, modeleVrai(), [&](int i) {
        const bool clair = ((i % 48) + (i / 48)) % 2 == 0;
        return couleurCapteur(a, clair ? 0.2 : 0.02, clair ? 0.2 : 0.02, 0.5);
    });
    EXPECT_TRUE(ajusterRenduJpeg(damier, nullptr, false, 0, false, false).valid);
    EXPECT_FALSE(ajusterRenduJpeg(damier, nullptr, true, 0, false, false).valid);

    // Clipped cells whose JPEG disagrees spoil the fit unless they are skipped.
    ProxyBoitier p = proxyCouleurs(48, 48);
    for (std::size_t i = 0; i < p.capteur.size(); i += 2) {
        p.sature[i] = 1;
        p.jpeg[i] = {p.jpeg[i][2], p.jpeg[i][0], p.jpeg[i][1]};
    }
    EXPECT_FALSE(ajusterRenduJpeg(p, nullptr, false, 0, false, false).valid);
    EXPECT_TRUE(ajusterRenduJpeg(p, nullptr, false, 0, true, false).valid);
}

TEST(CameraFit, HighlightGuardOfNarrowTones) {
    // Candidate with a grey matrix `echelle`·I and a tone spanning `rapport`
    // in scene luminance; four cells of JPEG luminance 0.9.
    auto candidat = [](double rapport, double echelle) {
        ModeleBoitier k;
        k.matrix = {echelle, 0, 0, 0, echelle, 0, 0, 0, echelle};
        k.valid = true;
        for (int i = 0; i < 32; ++i) {
            const double x = 0.1 * (1.0 + (rapport - 1.0) * i / 31.0);
            k.tone.noeuds[static_cast<std::size_t>(i)] = {x, 0.05 + 0.001 * i};
        }
        return k;
    };
    auto proxy = [](double capteur, double jpeg) {
        ProxyBoitier p;
        p.nx = 4;
        p.ny = 1;
        p.capteur.assign(4, grisDe(capteur));
        p.jpeg.assign(4, grisDe(jpeg));
        p.sature.assign(4, 0);
        return p;
    };
    struct Cas {
        const char* quoi;
        double rapport, echelle, capteur, jpeg;
        bool garde;
    };
    const Cas cas[] = {
        // The candidate renders about 0.13, the default about 0.87.
        {"narrow tone, highlights worse than the default", 1.4, 0.1, 1.0, 0.9, false},
        {"tone at 1.5 times is not narrow", 1.5, 0.1, 1.0, 0.9, true},
        {"cells below 0.85 are not highlights", 1.4, 0.1, 1.0, 0.849, true},
        // The candidate renders about 0.32, the default about 0.06.
        {"narrow tone, default worse still", 1.4, 10.0, 0.05, 0.9, true},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(hautesLumieresAcceptables(proxy(c.capteur, c.jpeg), candidat(c.rapport, c.echelle), false), c.garde) << c.quoi;
}

TEST(CameraFit, PartialToneFit) {
    // Monochrome JPEG: luminance of the true tone, no colour.
    Alea a;
    const TonBoitier vrai = tonFort();
    auto proxyGris = [&](int n, bool inverse) {
        ProxyBoitier p;
        p.nx = n;
        p.ny = 1;
        for (int i = 0; i < n; ++i) {
            const Rvb s = couleurCapteur(a, 0.003, 0.45, 0.5);
            const double l = luminanceBoitier(s);
            p.capteur.push_back(s);
            p.jpeg.push_back(grisDe(evaluerTonLuminance(vrai, inverse ? 0.4503 - l : l)));
            p.sature.push_back(0);
            ++p.monochromes;
        }
        return p;
    };
    const ModeleBoitier base = repliNeutre();
    struct Cas {
        const char* quoi;
        int cellules;
        bool inverse;
        bool valide;
    };
    const Cas cas[] = {
        {"255 cells", 255, false, false},
        {"256 cells", 256, false, true},
        {"luminances in reverse order", 2000, true, false},
    };
    for (const Cas& c : cas) {
        const ModeleBoitier r = ajusterTonPartiel(proxyGris(c.cellules, c.inverse), base, true);
        EXPECT_EQ(r.valid, c.valide) << c.quoi;
        if (!r.valid) continue;
        EXPECT_EQ(r.matrix, base.matrix);
        EXPECT_EQ(r.tone.chroma, base.tone.chroma);  // monochrome: chroma factors untouched
        for (double l : {0.01, 0.05, 0.2}) EXPECT_NEAR(evaluerTonLuminance(r.tone, l), evaluerTonLuminance(vrai, l), 0.02) << l;
    }
    // The default tone itself cannot beat the default rendering by 30 %.
    ProxyBoitier defaut = proxyGris(2000, false);
    for (std::size_t i = 0; i < defaut.capteur.size(); ++i)
        defaut.jpeg[i] = grisDe(luminanceBoitier(rendreBoitierParDefaut(defaut.capteur[i])));
    EXPECT_FALSE(ajusterTonPartiel(defaut, base, true).valid);
}

TEST(CameraFit, OptimiserToneCorrection) {
    const TonBoitier& ref = tonReferenceDroSony();
    auto auDessus = [&](const TonBoitier& t) {
        double pire = -1;
        for (int i = 0; i < 4096; ++i) {
            const double u = 0.18 * std::exp2(24.0 * i / 4095.0 - 14.0);
            pire = std::max(pire, evaluerTonLuminance(t, u) - evaluerTonLuminance(ref, u));
        }
        return pire;
    };
    // A tone lifted above the reference is brought under it.
    TonBoitier haut = ref;
    for (auto& k : haut.noeuds) k[1] = std::min(0.99, k[1] * 1.15);
    const TonBoitier abaisse = abaisserTonDro(haut);
    EXPECT_NE(abaisse.noeuds, haut.noeuds);
    EXPECT_LE(auDessus(abaisse), 1e-5);
    EXPECT_TRUE(tonValide(abaisse));
    // The reference is its own correction.
    EXPECT_EQ(abaisserTonDro(ref).noeuds, ref.noeuds);
    // A steep last segment whose shoulder climbs above the reference after the
    // knots are lowered: the tone comes back unchanged.
    TonBoitier raide;
    for (int k = 0; k < 31; ++k) {
        const double x = 0.01 + 0.28 * k / 30.0;
        raide.noeuds[static_cast<std::size_t>(k)] = {x, 0.5 * evaluerTonLuminance(ref, x)};
    }
    raide.noeuds[30][1] = 0.55;
    raide.noeuds[31] = {0.3, evaluerTonLuminance(ref, 0.3)};
    raide.noeuds[30][0] = 0.29;
    ASSERT_TRUE(tonValide(raide));
    EXPECT_EQ(abaisserTonDro(raide).noeuds, raide.noeuds);
    // Knot 30 is lifted to the floor its reference shoulder allows.
    TonBoitier bas = ref;
    bas.noeuds[30][1] = 0.5;
    const TonBoitier leve = abaisserTonDro(bas);
    EXPECT_GT(leve.noeuds[30][1], 0.5);
    EXPECT_LE(leve.noeuds[30][1], leve.noeuds[31][1]);

    struct Mode {
        int mode;
        bool actif;
    };
    const Mode modes[] = {{-1, false}, {0, false}, {1, true},   {3, true},  {4, false}, {7, false},
                          {8, true},   {12, true}, {13, false}, {15, false}, {16, true}, {23, true}};
    for (const Mode& m : modes) EXPECT_EQ(droSonyActif(m.mode), m.actif) << m.mode;
}

TEST(CameraFit, AttemptSequenceOrigins) {
    const ModeleBoitier repli = repliNeutre();
    ModeleBoitier camera;
    camera.matrix = matriceVraie();
    camera.model = "X-T4";
    camera.valid = true;

    const ProxyBoitier couleurs = proxyCouleurs(64, 64);
    const ModeleBoitier seul = ajusterSequenceJpeg(couleurs, nullptr, repli, -1);
    ASSERT_TRUE(seul.valid);
    EXPECT_EQ(seul.origin, "ajustement-jpeg");
    EXPECT_EQ(seul.model, "X-T4");
    const ModeleBoitier avecCamera = ajusterSequenceJpeg(couleurs, &camera, repli, -1);
    ASSERT_TRUE(avecCamera.valid);
    EXPECT_EQ(avecCamera.origin, "profil-modele+jpeg");
    EXPECT_EQ(avecCamera.matrix, camera.matrix);

    // Optimiser off leaves the tone alone; an active mode brings it under the
    // reference (or leaves it when it cannot be).
    const ModeleBoitier dro0 = ajusterSequenceJpeg(couleurs, nullptr, repli, 0);
    EXPECT_EQ(dro0.tone.noeuds, seul.tone.noeuds);
    const ModeleBoitier dro16 = ajusterSequenceJpeg(couleurs, nullptr, repli, 16);
    ASSERT_TRUE(dro16.valid);
    EXPECT_EQ(dro16.tone.noeuds, abaisserTonDro(seul.tone).noeuds);

    // Grey JPEG with no usable colour: tone-only fit, monochrome origin.
    Alea a;
    const TonBoitier vrai = tonFort();
    ProxyBoitier gris = proxyCouleurs(64, 64);
    gris.monochromes = 0;
    for (std::size_t i = 0; i < gris.capteur.size(); ++i) {
        gris.jpeg[i] = grisDe(evaluerTonLuminance(vrai, luminanceBoitier(gris.capteur[i])));
        ++gris.monochromes;
    }
    ASSERT_TRUE(apercuMonochrome(gris));
    const ModeleBoitier mono = ajusterSequenceJpeg(gris, nullptr, repli, -1);
    ASSERT_TRUE(mono.valid);
    EXPECT_EQ(mono.origin, "jpeg-monochrome+ton");
    EXPECT_EQ(mono.matrix, repli.matrix);

    // 3 % coloured cells: too few for a full fit, too many for monochrome.
    ProxyBoitier peu = proxyRendu(64, 64, modeleVrai(), [&](int i) { return capteurUtilisable(a, i % 33 == 0); });
    ASSERT_FALSE(apercuMonochrome(peu));
    const ModeleBoitier partiel = ajusterSequenceJpeg(peu, &camera, repli, -1);
    ASSERT_TRUE(partiel.valid);
    EXPECT_EQ(partiel.origin, "ajustement-jpeg-partiel");
    EXPECT_TRUE(partiel.hueSat.data.empty());

    // A JPEG unrelated to the sensor: no attempt holds.
    ProxyBoitier sansLien = couleurs;
    Alea b;
    for (Rvb& j : sansLien.jpeg) j = {b.entre(0.02, 0.9), b.entre(0.02, 0.9), b.entre(0.02, 0.9)};
    EXPECT_FALSE(ajusterSequenceJpeg(sansLien, &camera, repli, -1).valid);

    // No JPEG cells: nothing, the caller keeps its fall-back.
    ProxyBoitier sansJpeg = couleurs;
    sansJpeg.jpeg.clear();
    EXPECT_FALSE(ajusterSequenceJpeg(sansJpeg, &camera, repli, -1).valid);
}

TEST(CameraFit, MonochromeThreshold) {
    ProxyBoitier p;
    p.nx = 96;
    p.ny = 64;
    p.jpeg.assign(6144, grisDe(0.5));
    struct Cas {
        int monochromes;
        bool monochrome;
    };
    for (const Cas& c : {Cas{6144, true}, Cas{6138, true}, Cas{6137, false}}) {
        p.monochromes = c.monochromes;
        EXPECT_EQ(apercuMonochrome(p), c.monochrome) << c.monochromes;
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
