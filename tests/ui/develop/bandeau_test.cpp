// The dynamic-preview notices: the banner over a photo opened from the proxy
// of its missing original, its place over the image zone and its style per
// theme, the proxy description and the colour text.

#include "tests/ui/develop/core_support.h"

#include "ui/develop/develop_view.h"
#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/develop/render_scheduler.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>

#include <filesystem>

#include "engine/proxy/proxy_store.h"
#include "platform/fenetre_native.h"
#include "ui/shell/widgets/theme.h"

using arl_dev::attendre;
using arl_dev::DevTest;
using vantorel::DevelopView;

namespace {

// No-break space, expected between digit groups, around the multiplication sign, before the unit
// and before a colon. An ordinary space in its place would fail the exact string comparisons.
const QString kNb = QStringLiteral("\u00a0");

// Fixes the default locale to French, since the expected dates and numbers depend on it. The
// default locale and the active proxy store are both process-wide, so TearDown resets them for the
// tests that follow.
class Bandeau : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // Must be read before setDefault: a default-constructed QLocale copies whatever default is
        // current.
        ancienne_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    void TearDown() override {
        vantorel::proxy::definirMagasinActif("");
        QLocale::setDefault(ancienne_);
    }
    QLocale ancienne_;
};

} // namespace

// An opaque colour is written with three components; any other alpha adds a fourth, kept as an
// integer from 0 to 255. Alpha 128 therefore gives 128, not 0.5, and alpha 0 still uses the rgba
// form. An HSV colour is converted to RGB first.
TEST_F(Bandeau, CouleurCss) {
    struct Cas {
        QColor couleur;
        const char* attendu;
    } cas[] = {
        {QColor(0, 0, 0), "rgb(0,0,0)"},
        {QColor(255, 128, 7), "rgb(255,128,7)"},
        {QColor(20, 20, 24, 128), "rgba(20,20,24,128)"},
        {QColor(255, 255, 255, 0), "rgba(255,255,255,0)"},
        {QColor::fromHsv(0, 255, 255), "rgb(255,0,0)"},
    };
    for (const Cas& c : cas) EXPECT_EQ(vantorel::couleurCss(c.couleur), QString::fromLatin1(c.attendu));
}

TEST_F(Bandeau, DescriptionDuProxy) {
    const QString quand = QStringLiteral("2026-03-04T05:06:07Z");
    // Built with the same conversion to local time and the same short format as the expected
    // sentence needs, so the test does not depend on the machine's time zone.
    const QString date = QLocale().toString(QDateTime::fromString(quand, Qt::ISODate).toLocalTime(), QLocale::ShortFormat);
    struct Cas {
        int l, h;
        QString attendu;
    } cas[] = {
        {512, 384, QStringLiteral("512") + kNb + QStringLiteral("×") + kNb + QStringLiteral("384") + kNb + "px"},
        {12000, 8000, "12" + kNb + "000" + kNb + "×" + kNb + "8" + kNb + "000" + kNb + "px"},
        {999, 1000000, "999" + kNb + "×" + kNb + "1" + kNb + "000" + kNb + "000" + kNb + "px"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(vantorel::texteApercuDynamique(c.l, c.h, quand),
                  QStringLiteral("Aperçu dynamique de ") + c.attendu + ", construit le " + date + ".");
    // No store, or a negative id: nothing to say.
    vantorel::proxy::definirMagasinActif("");
    EXPECT_EQ(vantorel::texteApercuDynamique(qint64(4)), QString());
    // With a store active, the two ids separate two answers: a negative id yields an empty string,
    // while a valid id without a proxy yields a sentence saying so.
    vantorel::proxy::definirMagasinActif(dossier.file("c.vtcat"));
    EXPECT_EQ(vantorel::texteApercuDynamique(qint64(-1)), QString());
    EXPECT_EQ(vantorel::texteApercuDynamique(qint64(4)), QStringLiteral("Aucun aperçu dynamique pour cette photo."));
}

// The table crosses the four globals that choose the style. For theme 1, glass without the opaque
// flag gives a translucent fill (alpha 230), and setting the flag makes it solid again. Without
// glass, the night value picks between fills 44 and 28. Theme 2 stays solid even with glass on.
TEST_F(Bandeau, StyleSelonLeTheme) {
    // These globals outlive the test, so their values are kept here and put back after the loop.
    // The loop uses EXPECT, not ASSERT, because a fatal failure would return before the
    // restoration.
    const int theme = vantorel::theme::detail::gTheme, nuit = vantorel::theme::detail::gNuit;
    const bool verre = vantorel::theme::detail::gVerre, opaque = vantorel::verre::detail::gOpaque;
    struct Cas {
        int theme, nuit;
        bool verre, opaque;
        const char *texte, *fond, *bord;
    } cas[] = {
        {0, 0, false, false, "rgb(232,232,236)", "rgba(20,20,24,200)", "rgba(210,210,216,90)"},
        {1, 1, true, false, "rgb(255,255,255)", "rgba(28,28,28,230)", "rgba(255,255,255,26)"},
        {1, 0, true, true, "rgb(255,255,255)", "rgb(28,28,28)", "rgb(56,56,56)"},
        {1, 0, false, false, "rgb(255,255,255)", "rgb(44,44,44)", "rgb(56,56,56)"},
        {1, 1, false, false, "rgb(255,255,255)", "rgb(28,28,28)", "rgb(56,56,56)"},
        {2, 0, true, false, "rgb(28,28,28)", "rgb(244,244,244)", "rgb(208,208,208)"},
    };
    for (const Cas& c : cas) {
        vantorel::theme::detail::gTheme = c.theme;
        vantorel::theme::detail::gNuit = c.nuit;
        vantorel::theme::detail::gVerre = c.verre;
        vantorel::verre::detail::gOpaque = c.opaque;
        EXPECT_EQ(vantorel::styleBandeauApercuDynamique(),
                  QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
                                 "padding: 3px 12px; }")
                      .arg(QLatin1String(c.texte), QLatin1String(c.fond), QLatin1String(c.bord)));
    }
    vantorel::theme::detail::gTheme = theme;
    vantorel::theme::detail::gNuit = nuit;
    vantorel::theme::detail::gVerre = verre;
    vantorel::verre::detail::gOpaque = opaque;
}

// Follows one photo through both states: opened while its original is away, then reopened once the
// file is back. The banner depends on the original being absent, whereas the description depends
// on the proxy, which exists in both cases.
TEST_F(Bandeau, UnePhotoSansOriginalSeRetoucheSurSonProxy) {
    const std::string source = arl_dev::testdata("jpeg/Nikon_D90_DSC_0010.JPG");
    if (!QFile::exists(QString::fromStdString(source))) GTEST_SKIP() << "test files missing";
    const std::string original = dossier.file("absente.jpg");
    std::filesystem::copy_file(source, original);
    auto c = catalogue();
    ASSERT_TRUE(c);
    const vantorel::PhotoRecord r = photo(*c, original);
    std::string erreur;
    // The proxy has to be built while the original is still at its path, because that file is its
    // source. The 512 passed here is the width that the description is later expected to begin
    // with.
    ASSERT_TRUE(vantorel::proxy::magasinPourCatalogue(c->catalogPath())
                    ->construire(r.id, original, 2, &erreur, nullptr, 512))
        << erreur;
    // Moved aside instead of deleted, so that the same file can return to its catalogued path in
    // the last part.
    const std::string rangee = dossier.file("rangee.jpg");
    std::filesystem::rename(original, rangee);

    DevelopView vue;
    vue.resize(1400, 900);
    vue.show();
    // Parented to the view, which deletes it, and named before the photo opens so that the view
    // can find it. The old text shows that opening the photo really replaces the content.
    auto* etat = new QLabel(QStringLiteral("ancien"), &vue);
    etat->setObjectName(QStringLiteral("apercuDynamiqueEtat"));
    auto* bandeau = vue.findChild<QLabel*>(QStringLiteral("bandeauApercuDynamique"));
    ASSERT_NE(bandeau, nullptr);
    EXPECT_TRUE(bandeau->isHidden());
    vue.setCatalog(c);
    vue.setPhoto(r);
    ASSERT_TRUE(attendre([&] { return vue.scheduler().base() != nullptr; }));
    EXPECT_FALSE(bandeau->isHidden());
    EXPECT_EQ(bandeau->text(), "Original introuvable" + kNb + ": retouche sur l'aperçu dynamique");
    EXPECT_TRUE(etat->text().startsWith("Aperçu dynamique de 512" + kNb + "×" + kNb)) << etat->text().toStdString();
    EXPECT_EQ(etat->text(), vantorel::texteApercuDynamique(qint64(r.id)));

    // Centred 34 px below the image zone's top; a narrower zone gives it its
    // own width, from its left edge.
    QRect z = vue.zoom().imageZone();
    const QSize hint = bandeau->sizeHint();
    ASSERT_LT(hint.width(), z.width());
    // Integer centring: a 300 px hint in a 1000 px zone starts 350 px from the zone's left edge.
    // The assertion above ensures that this is the case where the banner fits.
    EXPECT_EQ(bandeau->geometry(), QRect(z.left() + (z.width() - hint.width()) / 2, z.top() + 34, hint.width(),
                                         hint.height()));
    // The minimum size is lifted first, otherwise the resize would be clamped and the zone could
    // stay wider than the banner.
    vue.setMinimumSize(0, 0);
    vue.resize(hint.width() / 2 + 40, 600);
    // Lets pending resize and layout events run, so that the zone read next and the banner's
    // geometry belong to the new size.
    QCoreApplication::processEvents();
    z = vue.zoom().imageZone();
    ASSERT_LT(z.width(), hint.width());
    EXPECT_EQ(bandeau->geometry(), QRect(z.left(), z.top() + 34, z.width(), hint.height()));

    // The original back in place: the next opening hides the banner.
    std::filesystem::rename(rangee, original);
    // Pending session writes are finished before the record is read again from the catalogue and
    // the photo reopened.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
    vue.setPhoto(*c->photoById(r.id));
    // Checked before the base arrives and again after it, so that the banner neither lingers
    // during loading nor reappears when loading ends.
    EXPECT_TRUE(bandeau->isHidden());
    ASSERT_TRUE(attendre([&] { return vue.scheduler().base() != nullptr; }));
    EXPECT_TRUE(bandeau->isHidden());
    EXPECT_EQ(etat->text(), vantorel::texteApercuDynamique(qint64(r.id)));
}
