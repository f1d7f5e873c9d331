/*
 * Feeds hand-built trees of CRS fields to the mask reader, then checks the masks it builds and the
 * French report lines it sorts into repris, approximes and ignores. Small helpers wrap text fields
 * into nodes, nodes into a correction and corrections into a container, which lireMasquesLightroom
 * reads. Masks that need the pixels come back with an empty raster and an entry in aCalculer. The
 * last tests cover the step after that: planDePlageProfondeur turns a depth plane into weights,
 * and rangerPlanIA stores a plane in the component its entry points at. One test swaps the reader
 * shared by the whole process and has to put it back.
 */
#include "presets/lightroom_masks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/ops/masks/raster_mask_poids.h"

namespace vantorel::lrcat {
namespace {

using Liste = std::vector<std::string>;
using Champs = std::vector<std::pair<std::string, std::string>>;
using TypeMasque = engine::LocalMask::Type;
using OpMasque = engine::LocalMask::ComponentOp;

// Each pair becomes a child node whose texte holds the value. Order and repeated keys are kept,
// which LocalSliders relies on when it gives LocalDehaze twice. Numbers stay as text, so the
// parsing is left to the code under test.
NoeudCrs lrmTestNoeud(const Champs& champs) {
    NoeudCrs n;
    for (const auto& [cle, valeur] : champs) {
        NoeudCrs f;
        f.texte = valeur;
        n.champs.emplace_back(cle, std::move(f));
    }
    return n;
}

// The components become the elements of a CorrectionMasks child added after the plain fields. A
// correction built with lrmTestNoeud alone lacks that child, which is how the tests obtain one
// without any component.
NoeudCrs lrmTestCorrection(const Champs& champs, std::vector<NoeudCrs> composantes) {
    NoeudCrs n = lrmTestNoeud(champs);
    NoeudCrs masques;
    masques.elements = std::move(composantes);
    n.champs.emplace_back("CorrectionMasks", std::move(masques));
    return n;
}

// The corrections are the elements of the single tree stored under cle. The key is part of the
// input: the reader's numbering order and some of its defaults for radial masks depend on it.
ConteneursMasques lrmTestConteneur(const std::string& cle, std::vector<NoeudCrs> corrections) {
    NoeudCrs arbre;
    arbre.elements = std::move(corrections);
    return {{cle, std::move(arbre)}};
}

// The two points differ only in y, from Zero at (0.5, 1) to Full at (0.5, 0), so a quarter turn
// shows up as a change of axis. Being const, it must be copied before a test adds a field to it.
const NoeudCrs kDegrade = lrmTestNoeud({{"What", "Mask/Gradient"}, {"ZeroX", "0.5"}, {"ZeroY", "1"}, {"FullX", "0.5"},
                                        {"FullY", "0"}});

// The defaults describe a 3:2 photo, read for that photo, whose orientation 1 leaves stored points
// where they are. A test passes only the argument it is probing.
MasquesLightroom lrmTestUne(const NoeudCrs& correction, double aspect = 1.5, bool parPhoto = true,
                            int orientation = 1, const std::string& cle = "GradientBasedCorrections") {
    return lireMasquesLightroom(lrmTestConteneur(cle, {correction}), aspect, parPhoto, orientation);
}

// Up to 1 the amount becomes the opacity and leaves the sliders alone: 0.5 gives opacity 50, with
// exposure 0.25 * 4 = 1 and contrast -0.5 * 100 = -50. Above 1 the opacity stays at 100 and the
// amount multiplies the sliders instead: 1.5 gives 1.5 and -75. A negative amount is held at 0.
TEST(LightroomMasks, AmountGivesOpacityOrScalesTheSliders) {
    const struct {
        const char* quantite;
        double opacite, exposition, contraste;
        bool ligne;
    } cas[] = {
        {"0.5", 50, 1, -50, false},
        {"1.5", 100, 1.5, -75, true},
        {"3", 100, 2, -100, true},  // treated as 2
        {"-1", 0, 1, -50, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quantite);
        const MasquesLightroom m = lrmTestUne(lrmTestCorrection(
            {{"CorrectionAmount", c.quantite}, {"LocalExposure2012", "0.25"}, {"LocalContrast2012", "-0.5"}}, {kDegrade}));
        ASSERT_EQ(m.masques.size(), 1u);
        EXPECT_DOUBLE_EQ(m.masques[0].opacity, c.opacite);
        EXPECT_DOUBLE_EQ(m.masques[0].adjust.exposure, c.exposition);
        EXPECT_DOUBLE_EQ(m.masques[0].adjust.contrast, c.contraste);
        // Only an amount above 1 adds this line, because moving the excess onto the sliders is an
        // approximation. The gradient's own line in repris is the same in every row.
        EXPECT_EQ(m.approximes,
                  c.ligne ? Liste{"Masque 1 : CorrectionAmount (quantité au-delà de 100 % portée sur les curseurs)"}
                          : Liste{});
        EXPECT_EQ(m.repris, Liste{"Masque 1 : Mask/Gradient (dégradé linéaire)"});
    }
}

TEST(LightroomMasks, LocalSliders) {
    // Exposure 2 stops at 4 instead of reaching 8. When both names are present the 2012 key wins
    // wherever it stands, so 0.1 gives 0.4, and spaces and a plus sign are accepted. If its text
    // is not a number, the older key is used: 0.5 gives 2.
    const struct {
        Champs champs;
        double exposition, contraste;
        Liste sansEquivalent;
    } cas[] = {
        {{{"LocalExposure2012", "0.25"}, {"LocalContrast2012", "-0.5"}}, 1, -50, {}},
        {{{"LocalExposure2012", "2"}}, 4, 0, {}},
        {{{"LocalExposure", "0.5"}, {"LocalExposure2012", " +0.1 "}}, 0.4, 0, {}},
        {{{"LocalExposure2012", "x"}, {"LocalExposure", "0.5"}}, 2, 0, {}},
        {{{"LocalTexture", "0.3"}, {"LocalTexture", "0"}, {"LocalDehaze", "0.2"}, {"LocalDehaze", "-1"}},
         0, 0, {"LocalTexture", "LocalDehaze", "LocalDehaze"}},
        {{{"LocalCurveRefineSaturation", "100"}, {"LocalCurveRefineSaturation", "80"}, {"LocalUnknown", "1"},
          {"LocalWhites2012", "abc"}, {"Other", "3"}},
         0, 0, {"LocalCurveRefineSaturation", "LocalUnknown"}},
    };
    // The list of sliders without equivalent has one entry per field with an effect, repeats
    // included, so LocalDehaze appears twice. A zero, an unreadable value and a key without the
    // Local prefix give none. LocalCurveRefineSaturation is neutral at 100 and not at 0, hence one
    // entry for the pair 100 and 80.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.champs.front().first);
        Liste sans;
        const engine::LocalMask::Adjust a = reglagesLocaux(lrmTestNoeud(c.champs), &sans);
        EXPECT_DOUBLE_EQ(a.exposure, c.exposition);
        EXPECT_DOUBLE_EQ(a.contrast, c.contraste);
        EXPECT_EQ(sans, c.sansEquivalent);
    }
    // The output list may be null: LocalToningHue, which has no equivalent, is then passed over
    // silently. Highlights at -2 show the lower bound, -100 and not -200.
    const engine::LocalMask::Adjust a = reglagesLocaux(
        lrmTestNoeud({{"LocalHighlights2012", "-2"}, {"LocalShadows2012", "0.3"}, {"LocalClarity", "0.1"},
                      {"LocalTemperature", "0.2"}, {"LocalSaturation", "-0.4"}, {"LocalToningHue", "40"}}),
        nullptr);
    EXPECT_DOUBLE_EQ(a.highlights, -100);
    EXPECT_DOUBLE_EQ(a.shadows, 30);
    EXPECT_DOUBLE_EQ(a.clarity, 10);
    EXPECT_DOUBLE_EQ(a.temperature, 20);
    EXPECT_DOUBLE_EQ(a.saturation, -40);

    // Both the older names and the 2012 names count as taken over.
    for (const char* cle : {"LocalExposure2012", "LocalContrast", "LocalHighlights2012", "LocalShadows2012",
                            "LocalClarity2012", "LocalTemperature", "LocalSaturation"})
        EXPECT_TRUE(estCurseurLocalRepris(cle)) << cle;
    // The match is on the exact key: a lower-case first letter, a missing Local prefix and an
    // empty string all fail.
    for (const char* cle : {"LocalDehaze", "LocalTint", "LocalToningHue", "localExposure", "Exposure2012", ""})
        EXPECT_FALSE(estCurseurLocalRepris(cle)) << cle;
}

TEST(LightroomMasks, CorrectionsWithoutAMask) {
    // Sliders without equivalent only: their lines, then the correction's.
    MasquesLightroom m = lrmTestUne(lrmTestCorrection({{"LocalDehaze", "0.4"}}, {kDegrade}));
    EXPECT_TRUE(m.masques.empty());
    EXPECT_EQ(m.ignores, (Liste{"Masque 1 : LocalDehaze (curseur local sans équivalent)",
                                "Masque 1 : Correction (aucun curseur local repris)"}));

    // A correction switched off still takes its number.
    NoeudCrs eteinte = lrmTestCorrection({{"CorrectionActive", "false"}, {"LocalExposure2012", "1"}}, {kDegrade});
    // The name is trimmed before use. It serves as the mask's name and is also quoted in the
    // report lines.
    NoeudCrs nommee = lrmTestCorrection({{"CorrectionName", " Ciel "}, {"LocalExposure2012", "0.1"}}, {kDegrade});
    m = lireMasquesLightroom(lrmTestConteneur("GradientBasedCorrections", {eteinte, nommee}), 1.5, true, 1);
    // One mask remains, yet its lines say Masque 2. Report numbers count corrections, while
    // indices into masques count only the masks kept, so the two must not be mixed.
    ASSERT_EQ(m.masques.size(), 1u);
    EXPECT_EQ(m.masques[0].name, "Ciel");
    EXPECT_EQ(m.ignores, Liste{"Masque 1 : Correction (correction éteinte dans Lightroom)"});
    EXPECT_EQ(m.repris, Liste{"Masque 2 « Ciel » : Mask/Gradient (dégradé linéaire)"});

    // A gradient that adds and a colour range that subtracts: nothing taken.
    m = lrmTestUne(lrmTestCorrection(
        {{"LocalExposure2012", "0.5"}},
        {kDegrade, lrmTestNoeud({{"What", "Mask/RangeMask"}, {"MaskBlendMode", "1"}, {"Type", "1"}})}));
    // Without the part that subtracts, the gradient would act on more of the image than intended,
    // so the whole correction is refused. The repris line already earned by the gradient has to go
    // with it.
    EXPECT_TRUE(m.masques.empty());
    EXPECT_TRUE(m.repris.empty());
    EXPECT_EQ(m.ignores,
              (Liste{"Masque 1 : Mask/RangeMask 1 (plage de couleur non reprise)",
                     "Masque 1 : Correction (non reprise : une composante qui retire ou intersecte manque)"}));

    // No component, and a component that only subtracts.
    m = lrmTestUne(lrmTestNoeud({{"LocalExposure2012", "0.5"}}));
    EXPECT_EQ(m.ignores, Liste{"Masque 1 : Correction (aucune composante reprise)"});
    // Works on a copy of the shared gradient. push_back copies the field out of the temporary node
    // before that node is destroyed at the end of the statement.
    NoeudCrs retire = kDegrade;
    retire.champs.push_back(lrmTestNoeud({{"MaskBlendMode", "1.9"}}).champs.front());
    m = lrmTestUne(lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {retire}));
    // A blend mode of 1.9 does not count as adding, so there is nothing for the mask to start
    // from. The gradient is readable, but it must leave no line in repris.
    EXPECT_EQ(m.ignores, Liste{"Masque 1 : Correction (aucune composante reprise)"});
    EXPECT_EQ(m.repris, Liste{});
}

TEST(LightroomMasks, AiSelectionsAndDepthRanges) {
    // The spaces around the subtype are deliberate: the text must still read as 1.
    const NoeudCrs sujet = lrmTestNoeud({{"What", "Mask/Image"}, {"MaskSubType", " 1 "}});
    const NoeudCrs correction = lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {sujet});

    // With parPhoto false there is no photo to compute the selection from, so the component is
    // dropped and the correction, left with nothing, goes too.
    MasquesLightroom m = lrmTestUne(correction, 1.5, false);
    EXPECT_TRUE(m.masques.empty());
    EXPECT_EQ(m.ignores, (Liste{"Masque 1 : Mask/Image 1 (Sujet) (calculé photo par photo, absent d'un preset)",
                                "Masque 1 : Correction (aucune composante reprise)"}));

    // With a photo the component is kept as a placeholder: its type is Raster, its width 0, and an
    // aCalculer entry asks for the plane. Entry fields are masque, composante, genre, bas, haut
    // and fondu; a subject uses genre 1 and the neutral range 0 to 1 without fade.
    m = lrmTestUne(correction, 1.5, true);
    ASSERT_EQ(m.masques.size(), 1u);
    ASSERT_EQ(m.masques[0].components.size(), 1u);
    EXPECT_EQ(m.masques[0].type, TypeMasque::Raster);
    EXPECT_EQ(m.masques[0].components[0].type, TypeMasque::Raster);
    EXPECT_EQ(m.masques[0].components[0].raster.width, 0);
    EXPECT_EQ(m.aCalculer, (std::vector<MasqueIAACalculer>{{0, 0, 1, 0, 1, 0}}));
    EXPECT_EQ(m.approximes, Liste{"Masque 1 : Mask/Image 1 (Sujet) (Sujet recalculé par le modèle de Ardelune)"});

    // The pending entry points at the mask and component it belongs to.
    const NoeudCrs ciel = lrmTestNoeud({{"What", "Mask/Image"}, {"MaskSubType", "2"}, {"MaskBlendMode", "2"}});
    const NoeudCrs profondeur = lrmTestNoeud(
        {{"What", "Mask/RangeMask"}, {"Type", "3"}, {"DepthRange", "0.1 0.2 0.6 0.9"}, {"MaskBlendMode", "1"}});
    NoeudCrs deuxieme = lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {kDegrade, ciel, profondeur});
    m = lireMasquesLightroom(lrmTestConteneur("GradientBasedCorrections", {correction, deuxieme}), 1.5, true, 1);
    ASSERT_EQ(m.masques.size(), 2u);
    // The mask takes its type from its first component, the gradient, even though the other two
    // are rasters. Blend mode 2 intersects and 1 subtracts.
    EXPECT_EQ(m.masques[1].type, TypeMasque::Linear);
    EXPECT_EQ(m.masques[1].components[1].op, OpMasque::Inter);
    EXPECT_EQ(m.masques[1].components[2].op, OpMasque::Sub);
    ASSERT_EQ(m.aCalculer.size(), 3u);
    EXPECT_EQ(m.aCalculer[0], (MasqueIAACalculer{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(m.aCalculer[1], (MasqueIAACalculer{1, 1, 2, 0, 1, 0}));
    // The four depth numbers are outer low, low, high and outer high. The fade is the wider of the
    // two sides: max(0.2 - 0.1, 0.9 - 0.6) = 0.3. These differences are not exact in binary, hence
    // the tolerance.
    const MasqueIAACalculer& p = m.aCalculer[2];
    EXPECT_EQ(std::make_tuple(p.masque, p.composante, p.genre), std::make_tuple(1u, 2u, 3));
    EXPECT_NEAR(p.bas, 0.2, 1e-12);
    EXPECT_NEAR(p.haut, 0.6, 1e-12);
    EXPECT_NEAR(p.fondu, 0.3, 1e-12);
    EXPECT_EQ(m.approximes, (Liste{"Masque 1 : Mask/Image 1 (Sujet) (Sujet recalculé par le modèle de Ardelune)",
                                   "Masque 2 : Mask/Image 2 (Ciel) (Ciel recalculé par le modèle de Ardelune)",
                                   "Masque 2 : Mask/RangeMask 3 (profondeur) (plage de profondeur, carte estimée par "
                                   "Ardelune)"}));

    // In the second row the limits are crossed, so the upper one is raised to the lower, 0.5,
    // while the fade still comes from the numbers as written: max(0.5 - 0, 1 - 0.3) = 0.7. An
    // empty text means the full range without fade, not an unreadable one.
    const struct {
        const char* plage;
        double bas, haut, fondu;
    } plages[] = {{"0.1 0.2 0.6 0.9", 0.2, 0.6, 0.3}, {"0 0.5 0.3 1", 0.5, 0.5, 0.7}, {"", 0, 1, 0}};
    for (const auto& p : plages) {
        SCOPED_TRACE(p.plage);
        m = lrmTestUne(lrmTestCorrection(
            {{"LocalExposure2012", "0.5"}},
            {lrmTestNoeud({{"What", "Mask/RangeMask"}, {"Type", "3"}, {"DepthRange", p.plage}})}));
        ASSERT_EQ(m.aCalculer.size(), 1u);
        EXPECT_EQ(m.aCalculer[0].genre, 3);
        EXPECT_DOUBLE_EQ(m.aCalculer[0].bas, p.bas);
        EXPECT_DOUBLE_EQ(m.aCalculer[0].haut, p.haut);
        EXPECT_NEAR(m.aCalculer[0].fondu, p.fondu, 1e-12);
    }

    // Each of these components would only add to the mask, so losing one does not condemn the
    // correction: the gradient stays and a single ignored line names the loss. A missing subtype
    // or range type is shown as a question mark, and a component without What is called
    // composante.
    const struct {
        Champs champs;
        const char* ligne;
    } refus[] = {
        {{{"What", "Mask/Image"}, {"MaskSubType", "4"}}, "Mask/Image 4 (masque IA de Lightroom sans équivalent, non deviné)"},
        {{{"What", "Mask/Image"}}, "Mask/Image ? (masque IA de Lightroom sans équivalent, non deviné)"},
        {{{"What", "Mask/RangeMask"}, {"Type", "3"}, {"DepthRange", "0 1 x 1"}}, "Mask/RangeMask 3 (profondeur) (plage illisible)"},
        {{{"What", "Mask/RangeMask"}, {"Type", "7"}}, "Mask/RangeMask 7 (plage inconnue, non devinée)"},
        {{{"What", "Mask/RangeMask"}}, "Mask/RangeMask ? (plage inconnue, non devinée)"},
        {{{"What", "Mask/Paint"}, {"Dabs", "d 0.5"}}, "Mask/Paint (pinceau sans touche)"},
        {{{"What", "Mask/Pattern"}}, "Mask/Pattern (composante inconnue, non devinée)"},
        {{{"MaskBlendMode", "0"}}, "composante (composante inconnue, non devinée)"},
    };
    for (const auto& r : refus) {
        SCOPED_TRACE(r.ligne);
        m = lrmTestUne(lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {kDegrade, lrmTestNoeud(r.champs)}));
        ASSERT_EQ(m.masques.size(), 1u);
        EXPECT_EQ(m.masques[0].components.size(), 1u);
        EXPECT_EQ(m.ignores, Liste{std::string("Masque 1 : ") + r.ligne});
    }
}

TEST(LightroomMasks, LuminanceRanges) {
    // A luminance mask has one fade for both sides, so unequal sides are averaged and reported as
    // approximate: (0.2 + 0.1) / 2 = 0.15. A limit already at 0 or 1 has no side to fade, so 0 0
    // 0.5 0.9 keeps 0.4 exactly. Numbers are held to 1 first: 1.9 becomes 1, giving (0.1 + 0.8) /
    // 2 = 0.45.
    const struct {
        const char* plage;
        double min, max, fondu;
        const char* note;  // null: the range is unreadable
        bool approxime;
    } cas[] = {
        {"0.1 0.3 0.7 0.8", 0.3, 0.7, 0.15, "plage de luminance, adoucissement égal des deux côtés", true},
        {"0 0 0.5 0.9", 0, 0.5, 0.4, "plage de luminance", false},
        {"0.2 0.4 1 1", 0.4, 1, 0.2, "plage de luminance", false},
        {"0.2 0.4 0.6 0.8", 0.4, 0.6, 0.2, "plage de luminance", false},
        {"", 0, 1, 0, "plage de luminance", false},
        {"0 0.1 0.2 1.9", 0.1, 0.2, 0.45, "plage de luminance, adoucissement égal des deux côtés", true},
        {"0.1 0.3 0.7", 0, 1, 0.1, nullptr, false},
        {"0.1 0.3 0.7 0.8 0.9", 0, 1, 0.1, nullptr, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.plage);
        // Here the type and the range sit in a CorrectionRangeMask child, whereas the depth cases
        // put them straight on the component. Both layouts must be read.
        NoeudCrs plage = lrmTestNoeud({{"What", "Mask/RangeMask"}});
        plage.champs.emplace_back("CorrectionRangeMask", lrmTestNoeud({{"Type", "2"}, {"LumRange", c.plage}}));
        const MasquesLightroom m = lrmTestUne(lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {plage}));
        // Three or five numbers make the range unreadable. The numeric columns of those rows are
        // never compared.
        if (c.note == nullptr) {
            EXPECT_EQ(m.ignores, (Liste{"Masque 1 : Mask/RangeMask 2 (luminance) (plage illisible)",
                                        "Masque 1 : Correction (aucune composante reprise)"}));
            continue;
        }
        ASSERT_EQ(m.masques.size(), 1u);
        const auto& k = m.masques[0].components.at(0);
        EXPECT_EQ(k.type, TypeMasque::Luminance);
        EXPECT_NEAR(k.lumMin, c.min, 1e-12);
        EXPECT_NEAR(k.lumMax, c.max, 1e-12);
        EXPECT_NEAR(k.lumFeather, c.fondu, 1e-12);
        const std::string ligne = std::string("Masque 1 : Mask/RangeMask 2 (luminance) (") + c.note + ")";
        EXPECT_EQ(c.approxime ? m.approximes : m.repris, Liste{ligne});
    }
}

TEST(LightroomMasks, BrushesMergeByOperation) {
    // Builds a brush whose touches are separate elements of Dabs, each a text of its own. The
    // extra fields are added after the common ones.
    const auto pinceau = [](const Champs& plus, std::vector<std::string> touches) {
        Champs champs{{"What", "Mask/Paint"}, {"Radius", "0.1"}, {"CenterWeight", "0.25"}, {"Flow", "2"}};
        champs.insert(champs.end(), plus.begin(), plus.end());
        NoeudCrs n = lrmTestNoeud(champs);
        NoeudCrs dabs;
        for (const std::string& t : touches) {
            NoeudCrs f;
            f.texte = t;
            dabs.elements.push_back(f);
        }
        n.champs.emplace_back("Dabs", std::move(dabs));
        return n;
    };
    // The first brush has one usable touch: x is not a number, and the last text lacks a
    // coordinate. In the second brush the third number, 9, is ignored.
    const NoeudCrs correction = lrmTestCorrection(
        {{"LocalExposure2012", "0.5"}},
        {pinceau({}, {"d 0.1 0.2", "d x 0.3", "d 0.3"}), pinceau({{"MaskValue", "0.5"}}, {"d 0.4 0.5 9"}),
         pinceau({{"MaskBlendMode", "1"}, {"MaskValue", "0"}}, {"d 0.6 0.7"})});
    const MasquesLightroom m = lrmTestUne(correction);
    ASSERT_EQ(m.masques.size(), 1u);
    const auto& c = m.masques[0].components;
    // The two adding brushes share one component and their touches follow each other in order. The
    // subtracting brush needs its own, since the operation belongs to the component and not to the
    // touch.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(m.masques[0].type, TypeMasque::Brush);
    ASSERT_EQ(c[0].dabs.size(), 2u);
    EXPECT_EQ(c[0].op, OpMasque::Add);
    // CenterWeight 0.25 is stored as 1 - 0.25 = 0.75, and Flow 2 is held at 1. The second touch
    // differs in its position and in the 0.5 that comes from MaskValue.
    const engine::LocalMask::BrushDab premiere{0.1, 0.2, 0.1, 0.75, 1, 1, false};
    const engine::LocalMask::BrushDab deuxieme{0.4, 0.5, 0.1, 0.75, 1, 0.5, false};
    EXPECT_EQ(c[0].dabs[0], premiere);
    EXPECT_EQ(c[0].dabs[1], deuxieme);
    EXPECT_EQ(c[1].op, OpMasque::Sub);
    ASSERT_EQ(c[1].dabs.size(), 1u);
    EXPECT_TRUE(c[1].dabs[0].erase);
    // Three brushes, one line: identical lines within a mask are reported once.
    EXPECT_EQ(m.approximes, Liste{"Masque 1 : Mask/Paint (pinceau, rayon des touches lu en fraction de largeur)"});

    // Dabs given as one text: at most one touch.
    NoeudCrs seul = lrmTestNoeud({{"What", "Mask/Paint"}, {"Dabs", "d 0.5 0.6 0.7 0.8"}});
    // Only the first two numbers of the text are used, as a position. The expected touch also
    // fixes the values used when the fields are absent: 0.03 for Radius and 0.5 for the value
    // derived from CenterWeight.
    const MasquesLightroom s = lrmTestUne(lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {seul}));
    ASSERT_EQ(s.masques.size(), 1u);
    const engine::LocalMask::BrushDab defaut{0.5, 0.6, 0.03, 0.5, 1, 1, false};
    EXPECT_EQ(s.masques[0].components[0].dabs, std::vector<engine::LocalMask::BrushDab>{defaut});
}

TEST(LightroomMasks, OrientationMovesStoredPoints) {
    // Points are fractions of the image, so a flip is 1 - x or 1 - y, and orientations 5 to 8 also
    // swap the axes. For 6 the point (x, y) becomes (1 - y, x): (0.2, 0.1) goes to (0.9, 0.2).
    // Values outside 1 to 8, here 0 and 9, leave the point alone.
    const struct {
        int o;
        double x, y;
    } points[] = {{1, 0.2, 0.1}, {2, 0.8, 0.1}, {3, 0.8, 0.9}, {4, 0.2, 0.9},
                  {5, 0.1, 0.2}, {6, 0.9, 0.2}, {7, 0.9, 0.8}, {8, 0.1, 0.8}, {9, 0.2, 0.1}, {0, 0.2, 0.1}};
    for (const auto& p : points) {
        double x = 0.2, y = 0.1;
        orienterPoint(p.o, &x, &y);
        EXPECT_DOUBLE_EQ(x, p.x) << p.o;
        EXPECT_DOUBLE_EQ(y, p.y) << p.o;
    }

    MasquesLightroom m = lrmTestUne(lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {kDegrade}), 1.5, true, 6);
    // Zero (0.5, 1) moves to (0, 0.5) and Full (0.5, 0) to (1, 0.5). Their roles must not be
    // exchanged, or the gradient would run backwards.
    const auto& k = m.masques.at(0).components.at(0);
    EXPECT_DOUBLE_EQ(k.x1, 0);
    EXPECT_DOUBLE_EQ(k.y1, 0.5);
    EXPECT_DOUBLE_EQ(k.x2, 1);
    EXPECT_DOUBLE_EQ(k.y2, 0.5);

    const NoeudCrs radial = lrmTestNoeud({{"What", "Mask/CircularGradient"}, {"Left", "0.1"}, {"Right", "0.5"},
                                          {"Top", "0.6"}, {"Bottom", "0.8"}});
    m = lrmTestUne(lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {radial}), 1.5, true, 6);
    // The stored box has its centre at (0.3, 0.7) with half sizes 0.2 and 0.1. Orientation 6 moves
    // the centre to (1 - 0.7, 0.3) and swaps the radii.
    const auto& r = m.masques.at(0).components.at(0);
    EXPECT_NEAR(r.cx, 0.3, 1e-12);
    EXPECT_NEAR(r.cy, 0.3, 1e-12);
    EXPECT_NEAR(r.rx, 0.1, 1e-12);
    EXPECT_NEAR(r.ry, 0.2, 1e-12);
}

TEST(LightroomMasks, RadialGradients) {
    // The box gives a centre of (0.5, 0.5) and radii 0.1 and 0.3, each a fraction of its own side
    // of the image.
    const auto radial = [](const Champs& plus) {
        Champs c{{"What", "Mask/CircularGradient"}, {"Left", "0.4"}, {"Right", "0.6"}, {"Top", "0.2"}, {"Bottom", "0.8"}};
        c.insert(c.end(), plus.begin(), plus.end());
        return lrmTestCorrection({{"LocalExposure2012", "0.5"}}, {lrmTestNoeud(c)});
    };
    const std::string tourne = "Masque 1 : Mask/CircularGradient (dégradé radial, rotation de l'ellipse non reprise)";
    const std::string quart = "Masque 1 : Mask/CircularGradient (dégradé radial, quart de tour calculé sur un rapport "
                              "3:2 supposé)";
    const std::string plain = "Masque 1 : Mask/CircularGradient (dégradé radial)";
    // A quarter turn has to go through the aspect, since the radii use different units: rx = 0.3 /
    // 1.5 = 0.2 and ry = 0.1 * 1.5 = 0.15. Aspect 0 means unknown, so 3:2 is assumed and the line
    // says so. Angles within a fraction of a degree of a quarter or half turn are treated as
    // exact; 45 keeps the unturned radii and is reported as approximate.
    const struct {
        const char* angle;
        double aspect;
        double rx, ry;
        std::string ligne;
        bool approxime;
    } cas[] = {
        {"90", 1.5, 0.2, 0.15, plain, false},
        {"90", 0, 0.2, 0.15, quart, true},
        {"-90.3", 1.5, 0.2, 0.15, plain, false},
        {"45", 1.5, 0.1, 0.3, tourne, true},
        {"180.2", 1.5, 0.1, 0.3, plain, false},
        {"-0.3", 1.5, 0.1, 0.3, plain, false},
        {"0", 1.5, 0.1, 0.3, plain, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.angle) + " / " + std::to_string(c.aspect));
        const MasquesLightroom m = lrmTestUne(radial({{"Angle", c.angle}}), c.aspect);
        const auto& k = m.masques.at(0).components.at(0);
        EXPECT_NEAR(k.cx, 0.5, 1e-12);
        EXPECT_NEAR(k.cy, 0.5, 1e-12);
        EXPECT_NEAR(k.rx, c.rx, 1e-12);
        EXPECT_NEAR(k.ry, c.ry, 1e-12);
        EXPECT_EQ(c.approxime ? m.approximes : m.repris, Liste{c.ligne});
    }
    // A circle on the image turns into itself: no note.
    const MasquesLightroom cercle = lrmTestUne(
        lrmTestCorrection({{"LocalExposure2012", "0.5"}},
                          {lrmTestNoeud({{"What", "Mask/CircularGradient"}, {"Left", "0.4"}, {"Right", "0.6"},
                                         {"Top", "0.35"}, {"Bottom", "0.65"}, {"Angle", "45"}})}),
        1.5);
    // The radii 0.1 and 0.15 differ as fractions but are equal on a 3:2 image, 0.1 * 1.5 = 0.15,
    // so ignoring the 45 degrees loses nothing.
    EXPECT_EQ(cercle.repris, Liste{plain});

    // In a mask group without Version the feather counts for half, 50 giving 0.25; with Version 2,
    // or in the older radial container, it gives 0.5. An absent Feather counts as 50, and the
    // result is held between 0 and 1. The mask is inverted when Flipped is false or MaskInverted
    // is true, not when exactly one holds. An absent Flipped counts as true in a mask group and as
    // false in the older container.
    const struct {
        std::string conteneur;
        Champs champs;
        double feather;
        bool invert;
    } douceurs[] = {
        {"MaskGroupBasedCorrections", {{"Feather", "50"}}, 0.25, false},
        {"MaskGroupBasedCorrections", {{"Feather", "50"}, {"Version", "2"}}, 0.5, false},
        {"MaskGroupBasedCorrections", {{"Version", "2"}, {"Flipped", "false"}}, 0.5, true},
        {"MaskGroupBasedCorrections", {{"Flipped", "false"}, {"MaskInverted", "true"}}, 0.25, true},
        {"CircularGradientBasedCorrections", {{"Feather", "50"}}, 0.5, true},
        {"CircularGradientBasedCorrections", {{"Feather", "250"}, {"Flipped", "True"}}, 1, false},
        {"CircularGradientBasedCorrections", {{"Feather", "-4"}, {"Flipped", "1"}, {"MaskInverted", "1"}}, 0, true},
    };
    for (const auto& d : douceurs) {
        SCOPED_TRACE(d.conteneur + " " + d.champs.front().second);
        const MasquesLightroom m = lrmTestUne(radial(d.champs), 1.5, true, 1, d.conteneur);
        const auto& k = m.masques.at(0).components.at(0);
        EXPECT_DOUBLE_EQ(k.feather, d.feather);
        EXPECT_EQ(k.invert, d.invert);
    }
}

TEST(LightroomMasks, ContainersInOrderAndLinesOnce) {
    ConteneursMasques c = lrmTestConteneur("PaintBasedCorrections", {lrmTestNoeud({{"LocalExposure2012", "1"}})});
    // Builds a list of one container and moves its entry to the end of c, so the containers stand
    // in the order of the calls.
    const auto ajouter = [&](const std::string& cle, NoeudCrs correction) {
        ConteneursMasques u = lrmTestConteneur(cle, {std::move(correction)});
        c.push_back(std::move(u.front()));
    };
    ajouter("RetouchAreas", lrmTestCorrection({{"LocalExposure2012", "1"}}, {kDegrade}));
    ajouter("MaskGroupBasedCorrections", lrmTestCorrection({{"LocalExposure2012", "1"}}, {kDegrade, kDegrade}));
    ajouter("CircularGradientBasedCorrections", lrmTestNoeud({{"CorrectionActive", "0"}}));
    // The input order is paint, retouch, group, radial, but the numbers follow the reader's own
    // order: group 1, radial 2, paint 3. RetouchAreas is not a mask container, so it takes no
    // number and leaves no line.
    const MasquesLightroom m = lireMasquesLightroom(c, 0, true, 1);
    EXPECT_EQ(m.masques.size(), 1u);
    EXPECT_EQ(m.masques[0].components.size(), 2u);
    // Both gradients become components, but their identical lines are merged into one.
    EXPECT_EQ(m.repris, Liste{"Masque 1 : Mask/Gradient (dégradé linéaire)"});
    EXPECT_EQ(m.ignores, (Liste{"Masque 2 : Correction (correction éteinte dans Lightroom)",
                                "Masque 3 : Correction (aucune composante reprise)"}));

    // A container without corrections is not an error and leaves nothing to report.
    const MasquesLightroom vide = lireMasquesLightroom({{"PaintBasedCorrections", {}}}, 1.5, true, 6);
    EXPECT_TRUE(vide.masques.empty() && vide.repris.empty() && vide.approximes.empty() && vide.ignores.empty());
}

// The translation a test installs replaces the built-in one, until put back.
MasquesLightroom lrmTestRemplacante(const ConteneursMasques&, double, bool, int) {
    MasquesLightroom m;
    m.ignores = {"remplacée"};
    return m;
}

TEST(LightroomMasks, InstalledTranslationReplacesTheBuiltIn) {
    // The installer returns the reader it replaces. That value must be kept, because it is the
    // only way back to the built-in one.
    const LectureMasquesLightroom avant = installerLectureMasquesLightroom(&lrmTestRemplacante);
    EXPECT_EQ(lireMasquesLightroom({}, 1, true, 1).ignores, Liste{"remplacée"});
    // Restoring matters beyond this test: later tests in the same process would otherwise get the
    // replacement. The checks are EXPECT and not ASSERT, so a failure above does not skip this
    // call.
    EXPECT_EQ(installerLectureMasquesLightroom(avant), &lrmTestRemplacante);
    EXPECT_TRUE(lireMasquesLightroom({}, 1, true, 1).ignores.empty());
}

TEST(LightroomMasks, DepthPlaneToMask) {
    // Values and limits exact in binary.
    const std::vector<float> plan{0.1875f, 0.5f, 0.8125f, 0.875f, 0.25f, 0.75f, 0.0625f, 0.125f};
    const auto octets = [&](double bas, double haut, double fondu) {
        return planDePlageProfondeur(plan.data(), 4, 2, bas, haut, fondu);
    };
    // With limits 0.25 and 0.75 and a fade of 0.125, 0.1875 lies halfway up the lower edge: the
    // smooth step gives 0.5, stored as about 128. The tolerance of 1 covers the rounding of 127.5.
    engine::ops::RasterMaskData m = octets(0.25, 0.75, 0.125);
    ASSERT_EQ(m.width, 4);
    ASSERT_EQ(m.height, 2);
    const int attendu[] = {128, 255, 128, 0, 255, 255, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(m.weights[i], attendu[i], 1) << i;
    m = octets(0.25, 0.75, 0);  // hard edges, both limits included
    EXPECT_EQ(m.weights, (std::vector<uint8_t>{0, 255, 0, 0, 255, 255, 0, 0}));
    m = octets(0.25, 0.75, 1e-300);  // edges too thin for the limits: steps
    // Subtracting 1e-300 from 0.25 gives 0.25 again, so the edge has no width left to divide by.
    // The lower limit then stays inside, but 0.75 falls outside, unlike with a fade of exactly 0.
    EXPECT_EQ(m.weights, (std::vector<uint8_t>{0, 255, 0, 0, 255, 0, 0, 0}));

    const std::vector<float> exemple{0.25f, 0.45f, 0.65f, 0.75f};
    m = planDePlageProfondeur(exemple.data(), 4, 1, 0.3, 0.6, 0.1);
    const int poids[] = {128, 255, 128, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.weights.at(i), poids[i], 1) << i;

    // A null plane or a zero side gives an empty mask, recognised by its width of 0.
    EXPECT_EQ(planDePlageProfondeur(nullptr, 4, 2, 0, 1, 0).width, 0);
    EXPECT_EQ(planDePlageProfondeur(plan.data(), 0, 2, 0, 1, 0).width, 0);
    // The longer side is limited to 1024 and the other follows in proportion: 2048 x 100 becomes
    // 1024 x 50.
    std::vector<float> grand(2048 * 100, 0.5f);
    m = planDePlageProfondeur(grand.data(), 2048, 100, 0, 1, 0);
    EXPECT_EQ(m.width, 1024);
    EXPECT_EQ(m.height, 50);
    EXPECT_EQ(m.weights.size(), std::size_t(1024 * 50));
}

// The mask is the raster builder's on the plane of weights, whatever the
// size (reduced by a whole factor or not at all, or by another).
float lrmTestPoids(double v, double b, double h, double f) {
    // Without a fade both limits are included. Returning here also keeps f = 0 out of the
    // divisions below.
    if (f <= 0) return b <= v && v <= h ? 1.0f : 0.0f;
    const auto s = [](double t) { return t * t * (3 - 2 * t); };
    const auto borne = [](double t) { return t > 0 ? (t < 1 ? t : 1) : 0; };
    // When the fade is too small to move the limit, the ramp becomes a step. Otherwise the weight
    // climbs from 0 at b - f to 1 at b, and the next line mirrors this from h to h + f.
    const double bas = b - f == b ? (v < b ? 0 : 1) : s(borne((v - (b - f)) / f));
    const double haut = h + f == h ? (v < h ? 1 : 0) : 1 - s(borne((v - h) / f));
    // A NaN depth differs from itself and weighs nothing, whatever the other terms gave.
    return v != v ? 0.0f : float(bas * haut);
}

TEST(LightroomMasks, DepthMaskIsTheBuildersMaskOfTheWeights) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);
    // Covers whole reductions by 2 and 4, uneven ones (3000 and 1030 down to 1024), and sizes
    // already small enough to be left alone.
    const struct {
        int l, h;
    } tailles[] = {{2048, 1536}, {4096, 1024}, {2048, 2048}, {3000, 2000}, {1030, 700}, {999, 600}, {1, 1}};
    for (const auto& t : tailles) {
        std::vector<float> plan(std::size_t(t.l) * t.h);
        for (float& v : plan) v = u(rng);
        // Puts one NaN in each plane; in the 1 x 1 case it is the entire plane. The random values
        // also run past 0 and 1 on both sides.
        plan[plan.size() / 2] = std::nanf("");
        for (const double f : {0.1, 0.0, 1e-300}) {
            SCOPED_TRACE(std::to_string(t.l) + "x" + std::to_string(t.h) + " " + std::to_string(f));
            std::vector<float> poids(plan.size());
            for (std::size_t i = 0; i < plan.size(); ++i) poids[i] = lrmTestPoids(plan[i], 0.3, 0.6, f);
            // Both paths must use the same limit of 1024, and the weights must match exactly,
            // without tolerance. A difference in the order of operations or in rounding is enough
            // to fail.
            const engine::ops::RasterMaskData attendu = engine::ops::rasterMaskFromWeights(poids.data(), t.l, t.h, 1024);
            const engine::ops::RasterMaskData m = planDePlageProfondeur(plan.data(), t.l, t.h, 0.3, 0.6, f);
            EXPECT_EQ(m.width, attendu.width);
            EXPECT_EQ(m.height, attendu.height);
            EXPECT_TRUE(m.weights == attendu.weights);
        }
    }
}

TEST(LightroomMasks, PlanesAreStoredOnceIntoTheirComponent) {
    engine::DevelopParams p;
    // Only component 1 of mask 2 can receive a plane: component 0 is a brush and the other masks
    // have no components.
    p.masks.resize(3);
    p.masks[2].components.resize(2);
    p.masks[2].components[1].type = TypeMasque::Raster;
    p.masks[2].components[0].type = TypeMasque::Brush;
    engine::ops::RasterMaskData plan;
    plan.width = 2;
    plan.height = 2;
    plan.weights = {1, 2, 3, 4};
    engine::ops::RasterMaskData mal = plan;
    mal.weights.pop_back();
    const engine::DevelopParams avant = p;
    // The offset is added to the entry's mask index, for masks appended after existing ones. The
    // refusals cover null parameters, indices out of range, a component that is not a raster, a
    // weight count other than width * height, and an empty plane. In the last row the sum wraps
    // round to 2, a valid index, so the overflow itself has to be detected.
    const struct {
        engine::DevelopParams* p;
        std::size_t decalage;
        MasqueIAACalculer e;
        engine::ops::RasterMaskData plan;
    } refus[] = {
        {nullptr, 0, {2, 1}, plan},  {&p, 0, {3, 1}, plan}, {&p, 1, {2, 1}, plan},
        {&p, 2, {0, 2}, plan},       {&p, 0, {2, 0}, plan}, {&p, 0, {2, 1}, mal},
        {&p, 0, {2, 1}, engine::ops::RasterMaskData{}},     {&p, ~std::size_t(0), {3, 1}, plan},
    };
    for (const auto& r : refus) EXPECT_FALSE(rangerPlanIA(r.p, r.decalage, r.e, r.plan));
    // A refused plane must leave the parameters exactly as they were.
    EXPECT_EQ(p, avant);
    // Offset 1 plus mask 1 reaches mask 2. Once filled, the component refuses a second plane even
    // when the entry is otherwise valid.
    EXPECT_TRUE(rangerPlanIA(&p, 1, {1, 1, 3}, plan));
    EXPECT_EQ(p.masks[2].components[1].raster, plan);
    EXPECT_FALSE(rangerPlanIA(&p, 0, {2, 1, 1}, plan));  // already filled
}

}  // namespace
}  // namespace vantorel::lrcat
