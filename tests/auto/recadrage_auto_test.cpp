// The automatic crop's settings: target ratio, JSON reading with its bounds,
// and the presets in an isolated settings store.
#include "auto/recadrage_auto.h"

#include "tests/auto/application_test.h"
#include "tests/support/catalog_generator.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace vantorel::recadrageauto {
namespace {

// With Garder a fixed format follows the image's own orientation: 16/9 on a 2000 x 3000 image
// becomes 9/16 = 0.5625. Portrait or Paysage overrides the image, so 4/5 in Paysage gives 5/4 =
// 1.25 on an upright photo. A height of 0 gives 1 instead of a division by zero. The Perso row
// rests on the default persoL and persoH, so changing those defaults changes its 1.4.
TEST(RecadrageAutoReglages, RapportCibleSelonFormatEtOrientation) {
    struct Cas {
        Format format;
        Orientation orientation;
        double l, h, attendu;
    };
    const Cas cas[] = {
        {Format::F16x9, Orientation::Garder, 2000, 3000, 0.5625},
        {Format::Original, Orientation::Portrait, 3000, 2000, 2.0 / 3.0},
        {Format::Perso, Orientation::Garder, 3000, 2000, 1.4},
        {Format::F1x1, Orientation::Paysage, 2000, 3000, 1},
        {Format::F1x1, Orientation::Portrait, 3000, 2000, 1},
        {Format::F3x2, Orientation::Portrait, 3000, 2000, 2.0 / 3.0},
        {Format::Original, Orientation::Garder, 3000, 0, 1},
        {Format::F4x5, Orientation::Paysage, 2000, 3000, 1.25},
    };
    for (const Cas& c : cas) {
        Reglages r;
        r.format = c.format;
        r.orientation = c.orientation;
        EXPECT_NEAR(rapportCible(r, c.l, c.h), c.attendu, 1e-12) << int(c.format) << " " << int(c.orientation);
    }
}

// A stored custom ratio whose quotient overflows or vanishes gives the
// image's own ratio, never 0 or infinity (which would place NaN frames).
TEST(RecadrageAutoReglages, UnRapportPersoHorsDesNombresDonneCeluiDeLImage) {
    // As given, 1e308 / 0.01 would be 1e310, beyond the largest double. The reverse is 1e-310, a
    // subnormal still above zero whose inverse overflows, so testing the quotient against zero
    // would not be enough.
    for (const auto& [l, h] : {std::pair{1e308, 0.01}, std::pair{0.01, 1e308}}) {
        Reglages r = depuisJson(QJsonObject{{"format", "Perso"}, {"persoL", l}, {"persoH", h}});
        // Set by hand because a format text that is not recognised reads as Original, which also
        // gives 1.5 here and would hide a failure of the custom ratio.
        r.format = Format::Perso;
        const double rapport = rapportCible(r, 3000, 2000);
        EXPECT_TRUE(std::isfinite(rapport) && rapport > 0) << l << " / " << h;
        EXPECT_NEAR(rapport, 1.5, 1e-12) << l << " / " << h;
    }
}

TEST(RecadrageAutoReglages, LectureBorneeEtTextesSensiblesALaCasse) {
    const QJsonObject hors = QJsonDocument::fromJson(R"({"format":"4X5","orientation":"Portrait","hauteurYeux":0.05,
        "margeVisages":-1,"surfaceMinimale":0.1,"persoL":0,"persoH":"12","modeYeux":"Composition"})")
                                 .object();
    // Texts that match no known word, case included, fall back to the defaults, while numbers are
    // held to their bounds: 0.05 becomes 0.1 and -1 becomes 0. A number written as text is not
    // converted, so persoH "12" leaves the default 7.
    const Reglages r = depuisJson(hors);
    EXPECT_EQ(r.format, Format::Original);
    EXPECT_EQ(r.orientation, Orientation::Garder);
    EXPECT_EQ(r.modeYeux, ModeYeux::Fixe);
    EXPECT_DOUBLE_EQ(r.hauteurYeux, 0.1);
    EXPECT_DOUBLE_EQ(r.margeVisages, 0);
    EXPECT_DOUBLE_EQ(r.surfaceMinimale, 0.2);
    EXPECT_DOUBLE_EQ(r.persoL, 0.01);
    EXPECT_DOUBLE_EQ(r.persoH, 7);
    EXPECT_DOUBLE_EQ(depuisJson(QJsonObject{{"hauteurYeux", 2}}).hauteurYeux, 0.9);
    EXPECT_EQ(depuisJson(QJsonObject{}), reglagesParDefaut());
}

TEST(RecadrageAutoReglages, AllerRetourDesReglagesDansLesBornes) {
    // The remainders rotate the orientations, eye modes and switches across the eight formats. The
    // numbers must stay inside the reader's bounds (the eye height ends at 0.8, under 0.9), or
    // they would come back clamped and break the equality.
    for (int f = 0; f <= 7; ++f) {
        Reglages r;
        r.format = Format(f);
        r.orientation = Orientation(f % 3);
        r.modeYeux = ModeYeux(f % 2);
        r.persoL = 3 + f;
        r.persoH = 2;
        r.hauteurYeux = 0.1 + 0.1 * f;
        r.margeVisages = 0.125 * f;
        r.surfaceMinimale = 0.2 + 0.1 * f;
        r.redresser = f % 2 == 1;
        r.garderRecadrages = f % 3 == 1;
        EXPECT_EQ(depuisJson(versJson(r)), r) << f;
        // Ten keys for the ten fields set above; a new stored field has to raise this count and be
        // given a value in the loop.
        EXPECT_EQ(versJson(r).size(), 10);
    }
    EXPECT_EQ(nomDuFormat(Format::F9x16), QStringLiteral("9/16"));
    EXPECT_TRUE(nomDuFormat(Format(42)).isEmpty());
}

TEST(RecadrageAutoReglages, HuitReglagesDecritsDansLOrdre) {
    const auto liste = listeDesReglages();
    // Fatal on purpose: the entries up to index 7 are read next. The list has fewer entries than
    // the JSON has keys, so the two counts move separately.
    ASSERT_EQ(liste.size(), 8u);
    EXPECT_EQ(liste[0].cle, QStringLiteral("format"));
    EXPECT_EQ(liste[2].aide.contains(QStringLiteral("\u00a0:")), true);
    EXPECT_EQ(liste[3].valeurParDefaut, QStringLiteral("33 %"));
    EXPECT_EQ(liste[4].valeurParDefaut, QStringLiteral("30 %"));
    EXPECT_EQ(liste[5].valeurParDefaut, QStringLiteral("50 %"));
    EXPECT_EQ(liste[7].cle, QStringLiteral("garderRecadrages"));
}

TEST(RecadrageAutoReglages, LeRecordVoyageDansUnQVariantAvecSonEgalite) {
    Reglages a;
    a.format = Format::F1x1;
    // Two variants built separately, so their equality has to come from comparing the records they
    // hold.
    const QVariant va = QVariant::fromValue(a), vb = QVariant::fromValue(a);
    EXPECT_EQ(va, vb);
    Reglages b = a;
    b.redresser = true;
    EXPECT_NE(va, QVariant::fromValue(b));
}

class RecadrageAutoPreferences : public ::testing::Test {
protected:
    static void SetUpTestSuite() { autoedit::testauto::assurerApplication(); }
    void SetUp() override {
        autoedit::testauto::isolerReglages(dossier.path().string(), "recadrage");
    }
    // GoogleTest builds a new fixture for each test, so SetUp finds this folder ready and points
    // the settings to it; presets stored by one test do not reach the next.
    testsupport::TempDir dossier;
};

TEST_F(RecadrageAutoPreferences, NomsFournisPuisEnregistresSansDoublon) {
    const QStringList fournis{QStringLiteral("Instagram 4/5"), QStringLiteral("Carré 1/1"), QStringLiteral("Story 9/16")};
    EXPECT_EQ(preferences::noms(), fournis);
    Reglages perso;
    perso.format = Format::F3x2;
    // The name is trimmed before it is stored, a blank one is ignored, and a provided one keeps
    // its place in the list while its settings are replaced.
    preferences::enregistrer(QStringLiteral("  Mon format  "), perso);
    preferences::enregistrer(QStringLiteral("   "), perso);
    preferences::enregistrer(QStringLiteral("Carré 1/1"), perso);
    EXPECT_EQ(preferences::noms(), fournis + QStringList{QStringLiteral("Mon format")});
    EXPECT_EQ(preferences::lire(QStringLiteral("Mon format")), perso);
    EXPECT_EQ(preferences::lire(QStringLiteral("Carré 1/1")), perso);
    EXPECT_EQ(preferences::lire(QStringLiteral("Story 9/16"))->format, Format::F9x16);
    EXPECT_FALSE(preferences::lire(QStringLiteral("carré 1/1")).has_value());
    // Only "Mon format" and the replaced "Carré 1/1" are stored; untouched provided presets never
    // enter the map.
    EXPECT_EQ(QSettings().value(preferences::kCleReglages).toMap().size(), 2);
}

TEST_F(RecadrageAutoPreferences, SupprimerSelonQueLeNomEstFourniOuNon) {
    Reglages r;
    r.format = Format::F2x3;
    EXPECT_FALSE(preferences::supprimer(QStringLiteral("Absent")));
    EXPECT_FALSE(QSettings().contains(preferences::kCleReglages));
    preferences::enregistrer(QStringLiteral("Story 9/16"), r);
    preferences::enregistrer(QStringLiteral("Mien"), r);
    // For a provided name, false means that the name remains, not that nothing happened: the
    // stored replacement is dropped and 9/16 comes back in place of 2/3.
    EXPECT_FALSE(preferences::supprimer(QStringLiteral("Story 9/16")));
    EXPECT_EQ(preferences::lire(QStringLiteral("Story 9/16"))->format, Format::F9x16);
    EXPECT_TRUE(preferences::supprimer(QStringLiteral("Mien")));
    EXPECT_TRUE(QSettings().value(preferences::kCleReglages).toMap().isEmpty());
}

TEST_F(RecadrageAutoPreferences, LibelleTraduitSeulementPourLesReglagesFournisIntacts) {
    Reglages insta;
    insta.format = Format::F4x5;
    insta.orientation = Orientation::Portrait;
    EXPECT_EQ(preferences::libelleFourni(QStringLiteral("Instagram 4/5"), versJson(insta)),
              QCoreApplication::translate("RecadrageAuto", "Instagram 4/5"));
    // One changed field is enough to make the preset the user's own, so its name is shown as typed
    // and no longer translated.
    insta.margeVisages = 0.5;
    EXPECT_EQ(preferences::libelleFourni(QStringLiteral("Instagram 4/5"), versJson(insta)), QStringLiteral("Instagram 4/5"));
    EXPECT_EQ(preferences::libelleFourni(QStringLiteral("Perso"), versJson(Reglages{})), QStringLiteral("Perso"));
    EXPECT_TRUE(preferences::estFournie(QStringLiteral("Carré 1/1")));
    EXPECT_FALSE(preferences::estFournie(QStringLiteral("carré 1/1")));
}

TEST_F(RecadrageAutoPreferences, DerniersReglagesParDefautPuisRetenus) {
    EXPECT_EQ(preferences::derniers(), Reglages{});
    // Text that is not JSON reads as the defaults, and the next retenirDerniers simply overwrites
    // it.
    QSettings().setValue(preferences::kCleDerniers, QStringLiteral("pas du json"));
    EXPECT_EQ(preferences::derniers(), Reglages{});
    Reglages r;
    r.format = Format::F16x9;
    r.redresser = true;
    preferences::retenirDerniers(r);
    EXPECT_EQ(preferences::derniers(), r);
}

}  // namespace
}  // namespace vantorel::recadrageauto
