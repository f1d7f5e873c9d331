/*
 * Renders symbols to images and icons and checks them pixel by pixel: size, device ratio, tint and
 * strength. releverSf condenses an image into a few figures, which the tests compare with the
 * requested colour. Known names go through their resource, while unknown ones give a dashed
 * placeholder and one line on stderr. That report is made once per process, so the tests of
 * unknown names use names of their own and capture stderr around the first call. The last tests
 * follow the colours from the theme tokens into the icon's modes and states.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>

#include <cmath>
#include <limits>

namespace sf = vantorel::sf;

namespace {

// Largest alpha of the image, and whether every covered pixel carries the
// colour (unpremultiplied, within rounding).
struct ReleveSf {
    int alphaMax = 0;
    int couverts = 0;
    // Stays true when no pixel is covered, so it proves a tint only together with a check that
    // something was drawn.
    bool teinteJuste = true;
};

ReleveSf releverSf(const QImage& image, const QColor& couleur) {
    ReleveSf r;
    // ARGB32 holds unpremultiplied channels, so a half-transparent edge pixel can be compared
    // directly with the colour.
    const QImage im = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QRgb p = im.pixel(x, y);
            r.alphaMax = std::max(r.alphaMax, qAlpha(p));
            if (qAlpha(p) < 64) continue;  // unpremultiplying faint edges is too coarse to compare
            ++r.couverts;
            // Storing premultiplied bytes loses precision at low alpha. At alpha 64 a green of 140
            // is stored as 35 and comes back as about 139, which the margin of 4 accepts.
            if (std::abs(qRed(p) - couleur.red()) > 4 || std::abs(qGreen(p) - couleur.green()) > 4 ||
                std::abs(qBlue(p) - couleur.blue()) > 4)
                r.teinteJuste = false;
        }
    return r;
}

} // namespace

class SymbolesSfTest : public arl_test::ApparenceTest {};

TEST_F(SymbolesSfTest, EveryMappedSymbolDrawsATintedSquareFromItsResource) {
    const QStringList noms = sf::detail::symbolesConnus();
    // Stops the test if the table is nearly empty, since the loop below would otherwise pass
    // without checking much.
    ASSERT_GT(noms.size(), 100);
    const QColor couleur(30, 140, 220);
    for (const QString& nom : noms) {
        SCOPED_TRACE(nom.toStdString());
        EXPECT_TRUE(sf::symboleExiste(nom));
        EXPECT_TRUE(QFile::exists(sf::detail::fichierSymbole(nom)));
        bool trouve = false;
        // A 16-point symbol at ratio 2 gives 16 x 2 = 32 pixels a side, with the ratio recorded in
        // the image so that it still lays out as 16 points.
        const QImage image = sf::imageSf(nom, 16, sf::Graisse::Regular, couleur, 2, &trouve);
        EXPECT_TRUE(trouve);
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
        const ReleveSf r = releverSf(image, couleur);
        EXPECT_EQ(r.alphaMax, 255);  // faded drawings are brought to full strength
        // Rules out a blank image, for which teinteJuste would stay true.
        EXPECT_GT(r.couverts, 20);
        EXPECT_TRUE(r.teinteJuste);
    }
}

TEST_F(SymbolesSfTest, NamesTheInterfaceUsesAreKnownAndOthersAreNot) {
    for (const char* nom : {"sun.max", "moon", "magnifyingglass", "gearshape", "folder", "sidebar.left", "photo.stack",
                            "arrow.up.arrow.down", "line.3.horizontal.decrease.circle", "crop", "eyedropper",
                            "cursorarrow", "hand.raised", "rotate.right", "square.grid.2x2", "xmark", "chevron.down",
                            "star.fill", "flag.slash", "person.crop.circle", "icloud", "arrow.uturn.backward"})
        EXPECT_TRUE(sf::symboleExiste(QString::fromLatin1(nom))) << nom;
    // Names match whole and case-sensitively: "sun" is only a prefix of "sun.max", and "moon "
    // carries a trailing space.
    for (const char* nom : {"", "sun", "sun.max.fill", "Sun.max", "moon ", "weather-clear"})
        EXPECT_FALSE(sf::symboleExiste(QString::fromLatin1(nom))) << nom;
}

TEST_F(SymbolesSfTest, UnknownNameGivesTheDashedPlaceholderInTheColour) {
    const QColor couleur(200, 40, 60);
    // Starts as true so that the false seen below must have been written by imageSf.
    bool trouve = true;
    testing::internal::CaptureStderr();
    const QImage image = sf::imageSf("zz.repli.couleur", 20, sf::Graisse::Regular, couleur, 1.5, &trouve);
    // Ends the capture and drops the text. GoogleTest allows one stderr capture at a time, so each
    // one must be collected before the next begins.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(trouve);
    EXPECT_EQ(image.size(), QSize(30, 30));  // ceil(20 x 1.5)
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 1.5);
    const QImage im = image.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(im.pixel(15, 15)), 255);  // the diagonal crosses the centre
    EXPECT_EQ(QColor(im.pixel(15, 15)).rgb(), couleur.rgb());
    // This pixel lies on the opposite diagonal (22 + 8 = 30), so a second crossing stroke would
    // show up here.
    EXPECT_EQ(qAlpha(im.pixel(22, 8)), 0);  // off the frame and the diagonal
    EXPECT_EQ(qAlpha(im.pixel(0, 0)), 0);   // outside the frame, inset by 1.5 x ratio
    int cadre = 0;                          // the dashed left edge: painted and gaps
    // The inset is 1.5 x 1.5 = 2.25 pixels, which puts the left edge in column 2. Of the 20 rows
    // read, more than 4 must be painted and at least one must not, so neither a missing edge nor a
    // solid one passes.
    for (int y = 5; y < 25; ++y) cadre += qAlpha(im.pixel(2, y)) > 128 ? 1 : 0;
    EXPECT_GT(cadre, 4);
    EXPECT_LT(cadre, 20);
}

TEST_F(SymbolesSfTest, RatioBelowOneCountsAsOne) {
    // Every ordered comparison with NaN is false, so a plain "ratio < 1" test would let it through
    // to the size computation.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* nom : {"folder", "zz.repli.ratio"}) {
        for (double ratio : {0.0, 0.5, -3.0, nan}) {
            SCOPED_TRACE(std::string(nom) + " " + std::to_string(ratio));
            testing::internal::CaptureStderr();
            const QImage image = sf::imageSf(nom, 15, sf::Graisse::Regular, Qt::white, ratio);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(image.size(), QSize(15, 15));
            EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 1.0);
        }
    }
    // 15.2 x 2 = 30.4, rounded up to 31 so that the drawing is not cut.
    EXPECT_EQ(sf::imageSf("folder", 15.2, sf::Graisse::Regular, Qt::white, 2).size(), QSize(31, 31));  // ceil
}

// The report is keyed on the name alone: another size, weight, colour or entry point adds no
// second line. The names used here must not be requested by another test, or their line would
// already have been spent.
TEST_F(SymbolesSfTest, EachUnknownNameIsReportedOncePerProcess) {
    testing::internal::CaptureStderr();
    sf::imageSf("zz.une.fois", 12, sf::Graisse::Regular, Qt::red, 1);
    sf::imageSf("zz.une.fois", 16, sf::Graisse::Bold, Qt::blue, 2);
    sf::iconeSfEtats("zz.une.fois", 16, sf::Graisse::Regular);
    sf::imageSf("zz.autre.fois", 12, sf::Graisse::Regular, Qt::red, 1);
    sf::imageSf("folder", 12, sf::Graisse::Regular, Qt::red, 1);
    const std::string sortie = testing::internal::GetCapturedStderr();
    // Five calls give two lines, in the order of first use. The known "folder" gives none.
    EXPECT_EQ(sortie,
              "[ARL_SF] symbole inconnu : zz.une.fois (repli visible)\n"
              "[ARL_SF] symbole inconnu : zz.autre.fois (repli visible)\n");

    testing::internal::CaptureStderr();
    bool trouve = true;
    sf::imageSf("", 12, sf::Graisse::Regular, Qt::red, 1, &trouve);
    sf::imageSf("", 12, sf::Graisse::Regular, Qt::red, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ARL_SF] symbole inconnu :  (repli visible)\n");
    EXPECT_FALSE(trouve);
}

TEST_F(SymbolesSfTest, WeightDoesNotChangeTheDrawing) {
    // Serves as the reference. QImage equality compares the pixels, so the smallest difference in
    // stroke would fail.
    const QImage regulier = sf::imageSf("gearshape", 15, sf::Graisse::Regular, Qt::white, 2);
    EXPECT_EQ(sf::imageSf("gearshape", 15, static_cast<sf::Graisse>(12), Qt::white, 2), regulier);
    EXPECT_EQ(sf::imageSf("gearshape", 15, sf::Graisse::Black, Qt::white, 2), regulier);
}

TEST_F(SymbolesSfTest, IconHoldsTheImagesAtRatioOneAndTwo) {
    const QIcon icone = sf::iconeSf("moon", 15, sf::Graisse::Regular, QColor(10, 200, 90));
    ASSERT_FALSE(icone.isNull());
    // Two sizes, 15 and 30 pixels, stand for ratios 1 and 2.
    EXPECT_EQ(icone.availableSizes(QIcon::Normal, QIcon::Off).size(), 2);
    const QPixmap double_ = icone.pixmap(QSize(15, 15), 2.0);
    EXPECT_EQ(double_.size(), QSize(30, 30));
    // Equality shows that the stored 30-pixel image is handed out as it is; a 15-pixel one scaled
    // up would differ.
    EXPECT_EQ(double_.toImage(), sf::imageSf("moon", 15, sf::Graisse::Regular, QColor(10, 200, 90), 2));
}

TEST_F(SymbolesSfTest, StateIconHasTheEightModeAndStatePixmaps) {
    // Four clearly different colours, so a pixmap filed under the wrong mode or state cannot pass
    // by chance.
    const sf::CouleursEtats c{QColor(10, 10, 200), QColor(10, 200, 10), QColor(200, 10, 10), QColor(120, 120, 120)};
    struct Cas {
        QIcon::Mode mode;
        QIcon::State etat;
        QColor couleur;
    };
    // Four modes by two states. The On state hides hovering, Selected looks activated even when
    // Off, and Disabled wins over On.
    const Cas cas[] = {
        {QIcon::Normal, QIcon::Off, c.normale},       {QIcon::Active, QIcon::Off, c.survol},
        {QIcon::Normal, QIcon::On, c.activee},        {QIcon::Active, QIcon::On, c.activee},
        {QIcon::Selected, QIcon::Off, c.activee},     {QIcon::Selected, QIcon::On, c.activee},
        {QIcon::Disabled, QIcon::Off, c.desactivee},  {QIcon::Disabled, QIcon::On, c.desactivee},
    };
    for (const char* nom : {"gearshape", "zz.repli.etats"}) {
        testing::internal::CaptureStderr();
        // The unknown name is reported during this call, so the later imageSf calls for it print
        // nothing and need no capture.
        const QIcon icone = sf::iconeSfEtats(nom, 16, sf::Graisse::Regular, c);
        testing::internal::GetCapturedStderr();
        for (const Cas& k : cas) {
            SCOPED_TRACE(std::string(nom) + " mode " + std::to_string(int(k.mode)) + " etat " + std::to_string(int(k.etat)));
            EXPECT_EQ(icone.availableSizes(k.mode, k.etat).size(), 2);
            for (double ratio : {1.0, 2.0}) {
                const QImage image = icone.pixmap(QSize(16, 16), ratio, k.mode, k.etat).toImage();
                // Exactly the picture of one imageSf call in that colour.
                EXPECT_EQ(image, sf::imageSf(nom, 16, sf::Graisse::Regular, k.couleur, ratio));
                EXPECT_TRUE(releverSf(image, k.couleur).teinteJuste);
            }
        }
    }
}

// The activated colour has two sources: theme 0 takes it from its own accent token, themes 1 and 2
// from the system accent.
TEST_F(SymbolesSfTest, ThemeStateColoursFollowTheTokensAndTheSystemAccent) {
    using namespace vantorel::theme;
    detail::gAccentSysteme = QColor(255, 45, 85);
    for (int theme : {0, 1, 2}) {
        SCOPED_TRACE(theme);
        // Must come before couleursEtatsDuTheme, because the expected colours are the tokens this
        // call fills.
        poserTheme(theme);
        const sf::CouleursEtats c = sf::couleursEtatsDuTheme();
        EXPECT_EQ(c.normale, detail::gJetons.txtdim);
        EXPECT_EQ(c.survol, detail::gJetons.txt);
        EXPECT_EQ(c.desactivee, detail::gJetons.txtdis);
        EXPECT_EQ(c.activee, theme == 0 ? detail::gJetons.acc : QColor(255, 45, 85));
    }
    EXPECT_NE(jetonsClassiques().acc, QColor(255, 45, 85));  // the classic case tells the two apart
}
