// Texts of the develop view's canvas: loading stages, download progress,
// hints, the status badge and the status bar layout.

#include "ui/develop/toile_textes.h"

#include "tests/ui/develop/core_support.h"

#include <QFont>
#include <QLocale>

#include <gtest/gtest.h>

using namespace vantorel::toile;

namespace {

// No-break space, expected before units and colons. The texts are compared character by character,
// so an ordinary space here would fail the tests.
const QString kNb = QStringLiteral("\u00a0");
// Separator between two parts of the badge: a middle dot with two spaces on each side.
const QString kPoint = QStringLiteral("  \u00b7  ");

// Puts the process in French for each test, because the expected sizes and angles use a decimal
// comma.
class ToileTextes : public ::testing::Test {
protected:
    void SetUp() override {
        arl_dev::application();
        // A default-constructed QLocale takes the current default, so it has to be read before
        // setDefault replaces it.
        ancienne_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    // The default locale is shared by the whole process: left in French, it would change number
    // formatting in tests run afterwards.
    void TearDown() override { QLocale::setDefault(ancienne_); }
    QLocale ancienne_;
};

} // namespace

TEST_F(ToileTextes, EtapesDeChargement) {
    // Stages 0, 8 and 13 have no text, which callers see as an empty string.
    EXPECT_TRUE(libelleEtape(0).isEmpty());
    EXPECT_TRUE(libelleEtape(8).isEmpty());
    EXPECT_TRUE(libelleEtape(13).isEmpty());
    EXPECT_EQ(libelleEtape(9), QStringLiteral("Impossible de décoder cette photo"));
    // 3.5 s of decoding.
    EXPECT_EQ(texteEtape(3, 0, 3500), QStringLiteral("décodage… 3") + kNb + QStringLiteral("s"));
    // Whole seconds only, cut and not rounded: 3500 ms reads 3, and 999 ms shows no count at all.
    EXPECT_EQ(texteEtape(3, 0, 999), QStringLiteral("décodage…"));
    // A cloud download of 24 600 000 bytes.
    EXPECT_EQ(texteEtape(2, 24600000, 10),
              QStringLiteral("téléchargement depuis le cloud (24,6") + kNb + QStringLiteral("Mo)…"));
    // A size of 0 drops the whole parenthesis. Megabytes are decimal: 24 600 000 / 1 000 000 =
    // 24,6.
    EXPECT_EQ(texteEtape(2, 0, 10), QStringLiteral("téléchargement depuis le cloud…"));
    // A final stage keeps its text bare, whatever the time.
    EXPECT_EQ(texteEtape(12, 0, 50000), QStringLiteral("Rendu impossible"));
}

TEST_F(ToileTextes, TexteInstallationEnFrancais) {
    // Replaces the fixture's French with English: the commas expected below must come from the
    // function and not from the default locale.
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(texteInstallation(QStringLiteral("Modèle"), 12300000, 92000000),
              QStringLiteral("Modèle") + kNb + QStringLiteral(": 12,3") + kNb + QStringLiteral("Mo sur 92,0") + kNb +
                  QStringLiteral("Mo"));
    // With a total of 0 the text gives only what was received, without "sur".
    EXPECT_EQ(texteInstallation(QStringLiteral("Modèle"), 1500000, 0),
              QStringLiteral("Modèle") + kNb + QStringLiteral(": 1,5") + kNb + QStringLiteral("Mo reçus"));
    EXPECT_EQ(texteInstallation(QString(), 0, 0), QStringLiteral("Téléchargement…"));
}

TEST_F(ToileTextes, AideDuCanevas) {
    struct Cas {
        const char* nom;
        EtatAide e;
        int rang;
    };
    EtatAide base;
    base.photo = true;
    // Copies base and changes only the flags under test, so no case inherits a flag from the one
    // before.
    auto avec = [&](auto modif) {
        EtatAide e = base;
        modif(e);
        return e;
    };
    // Where two tools are set at once, the row shows which one wins: the gradient (0) over crop
    // (2), the mask (7) over the healing tool. A rank of -1 means no hint.
    const Cas cas[] = {
        {"chargement", avec([](EtatAide& e) { e.chargement = true; }), -1},
        {"echec affiche", avec([](EtatAide& e) { e.texteChargement = true; }), -1},
        {"degrade avant recadrage", avec([](EtatAide& e) { e.degradeArme = e.recadrage = true; }), 0},
        {"regle", avec([](EtatAide& e) { e.recadrage = e.regleRedressement = true; }), 1},
        {"recadrage avant pipette", avec([](EtatAide& e) { e.recadrage = true; e.pipette = 1; }), 2},
        {"pipette film", avec([](EtatAide& e) { e.pipette = 4; }), 6},
        {"masque avant correcteur", avec([](EtatAide& e) { e.masque = e.correcteur = true; }), 7},
        {"generatif", avec([](EtatAide& e) { e.generatif = true; }), 9},
        {"zoome", avec([](EtatAide& e) { e.zoome = true; }), 10},
        {"defaut", base, 11},
        {"sans photo", EtatAide{}, 11},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Starts at a value no row expects, so a call that left the rank unwritten would fail.
        int rang = -2;
        const QString t = aideCanevas(c.e, &rang);
        EXPECT_EQ(rang, c.rang);
        EXPECT_EQ(t.isEmpty(), c.rang < 0);
        EXPECT_FALSE(t.contains(QStringLiteral("Cmd"))) << t.toStdString();
    }
    EXPECT_TRUE(aideCanevas(avec([](EtatAide& e) { e.recadrage = true; })).endsWith(QStringLiteral("Ctrl+Maj+←/→") + kNb +
                                                                                      QStringLiteral(": pivoter")));
    EXPECT_TRUE(aideCanevas(avec([](EtatAide& e) { e.zoome = true; })).contains(QStringLiteral("Ctrl+0") + kNb));
}

TEST_F(ToileTextes, BadgeDeStatut) {
    EXPECT_TRUE(badgeText(EtatBadge{}).isEmpty());

    EtatBadge e;
    e.nomFichier = QStringLiteral("a.dng");
    e.texteChargement = QStringLiteral("décodage…");
    e.apercuCacheSeul = true;
    EXPECT_EQ(badgeText(e), QStringLiteral("a.dng") + kPoint + QStringLiteral("décodage…") + kPoint +
                                QStringLiteral("aperçu en cache"));
    // An empty part must take its separator with it, leaving a single dot between the two that
    // remain.
    e.texteChargement.clear();
    EXPECT_EQ(badgeText(e), QStringLiteral("a.dng") + kPoint + QStringLiteral("aperçu en cache"));

    EtatBadge r;
    r.nomFichier = QStringLiteral("a.dng");
    r.recadrage = true;
    r.zoome = true;  // crop mode hides the zoom part
    r.libelleZoom = QStringLiteral("100 %");
    r.ecretage = true;
    EXPECT_EQ(badgeText(r), QStringLiteral("a.dng") + kPoint + QStringLiteral("recadrage (0,00°, libre)"));
    // Ratio 2 reads 3:4 with the portrait flag, and three quarter turns give 3 x 90 = 270°.
    r.cadrePortrait = true;
    r.indexRatio = 2;
    r.quartsDeTour = 3;
    EXPECT_EQ(badgeText(r),
              QStringLiteral("a.dng") + kPoint + QStringLiteral("recadrage (0,00°, 3:4)") + kPoint +
                  QStringLiteral("rotation 270°"));
    r.indexRatio = 0;
    r.ratioVerrouille = true;
    EXPECT_TRUE(badgeText(r).contains(QStringLiteral("ratio verrouillé")));

    EtatBadge z;
    z.nomFichier = QStringLiteral("b.jpg");
    z.zoome = true;
    z.libelleZoom = libelleZoom(0, 0.37);
    z.pleineResolution = true;
    z.ecretage = true;
    z.messageRendu = QStringLiteral("Rendu indisponible");
    z.outilCible = 1;
    z.avant = true;
    z.libelleAvant = QStringLiteral("réf");
    // The parts come in a fixed order, whatever the order of the assignments above. The full
    // resolution flag adds no part of its own.
    EXPECT_EQ(badgeText(z), QStringLiteral("b.jpg") + kPoint + QStringLiteral("ajustement ciblé (courbe)") + kPoint +
                                QStringLiteral("avant (référence") + kNb + QStringLiteral(": réf)") + kPoint +
                                QStringLiteral("37 %") + kPoint + QStringLiteral("écrêtage affiché") + kPoint +
                                QStringLiteral("Rendu indisponible"));
}

TEST_F(ToileTextes, LibelleZoom) {
    EXPECT_EQ(libelleZoom(0, 0.0), QStringLiteral("Adapter"));
    EXPECT_EQ(libelleZoom(2, 0.0), QStringLiteral("200 %"));
    // A continuous factor above 0 wins over the level: level 3 is ignored and 0.374 rounds to 37.
    // The exact half, 37.5, goes up to 38.
    EXPECT_EQ(libelleZoom(3, 0.374), QStringLiteral("37 %"));
    EXPECT_EQ(libelleZoom(0, 0.375), QStringLiteral("38 %"));
}

TEST_F(ToileTextes, BarreDeStatutDe400Pixels) {
    QFont police;
    police.setPixelSize(12);
    const QFontMetrics fm(police);
    const QString longue = QString(200, QLatin1Char('m'));
    // No hint: the status text gets 356 px.
    BarreStatut b = disposerBarreStatut(fm, 400, 26, 0, longue, QString());
    // 400 less a 10 px margin on each side is 380, less a 24 px gap is 356. The gap is taken even
    // when there is no hint.
    EXPECT_EQ(b.rectStatut.width(), 356);
    EXPECT_LE(fm.horizontalAdvance(b.statut), 356);
    // Lower bound: shortening may waste less than two letters' width, so a text cut far too early
    // fails as well.
    EXPECT_GT(fm.horizontalAdvance(b.statut), 356 - 2 * fm.horizontalAdvance(QLatin1Char('m')));
    // A hint wider than 190 px: 190 for it, 166 for the status text.
    b = disposerBarreStatut(fm, 400, 26, 0, longue, longue);
    EXPECT_LE(fm.horizontalAdvance(b.aide), 190);
    EXPECT_GT(fm.horizontalAdvance(b.aide), 190 - 2 * fm.horizontalAdvance(QLatin1Char('m')));
    EXPECT_EQ(b.rectAide, QRect(10, 0, 380, 26));
    // The status gets what the shortened hint really leaves, which can be a little more than 380 -
    // 190 - 24 = 166.
    EXPECT_EQ(b.rectStatut.width(), 380 - fm.horizontalAdvance(b.aide) - 24);
    // A short status text leaves the hint the rest.
    b = disposerBarreStatut(fm, 400, 26, 0, QStringLiteral("ok"), longue);
    EXPECT_GT(fm.horizontalAdvance(b.aide), 300);
    // The proofing bar's reserve narrows both.
    b = disposerBarreStatut(fm, 400, 26, -100, longue, QString());
    // The reserve is passed as a negative number: 380 - 100 - 24 = 256.
    EXPECT_EQ(b.rectStatut.width(), 256);
}
