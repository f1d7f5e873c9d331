/*
 * Checks the size, icon, colours and focus ring of the button that returns to the library. Size
 * comes from the density setting, the font and an optional compact form, while the colours come
 * from a static function that maps a plain state struct to tints, so no widget is needed for them.
 * The tests work on state shared by the whole process, namely QSettings, the theme tokens and the
 * glass flags, so each writes what it needs before the button or the tints are read.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/tool_rail.h"

#include <QFocusEvent>
#include <QSettings>
#include <QTest>

using arl_test::ApparenceTest;

namespace vantorel {
namespace {

using Retour = BoutonRetourBibliotheque;

TEST_F(ApparenceTest, ReturnButtonSizeFollowsTheDensity) {
    // Fonts set here, not by an application sheet left by another test.
    arl_test::application().setStyleSheet(QString());
    struct Case {
        const char* densite;
        int attendu;
    };
    // An unknown name falls back to the normal density, 1.
    for (const Case c : {Case{"compact", 0}, Case{"normale", 1}, Case{"confortable", 2}, Case{"autre", 1}}) {
        QSettings().setValue("interface/densite", c.densite);
        EXPECT_EQ(densiteInterface(), c.attendu) << c.densite;
    }
    // With a 6 px font, the font height plus 10 stays under 26, the smallest density height, so
    // the font never decides here.
    QFont petite = QApplication::font();
    petite.setPixelSize(6);
    for (const auto& [densite, hauteur] : {std::pair{"compact", 26}, {"normale", 30}, {"confortable", 48}}) {
        QSettings().setValue("interface/densite", densite);
        Retour b("retoucheRetour", nullptr);
        b.setFont(petite);  // a small font: the density decides
        EXPECT_EQ(b.size(), QSize(44, hauteur)) << densite;
        EXPECT_EQ(b.text(), "Bibliothèque");
        EXPECT_EQ(b.accessibleName(), "Retour à la Bibliothèque");
        EXPECT_TRUE(b.property("arlRetourBibliotheque").toBool());
    }
    // A large font raises the height: ceil(font height) + 10.
    QSettings().setValue("interface/densite", "compact");
    Retour grand("r", nullptr);
    QFont f = QApplication::font();
    f.setPixelSize(40);
    grand.setFont(f);
    EXPECT_EQ(grand.height(), int(std::ceil(QFontMetricsF(grand.font()).height())) + 10);
    // The line height of a 40 px font plus 10 passes 48, so the font wins even over the tallest
    // density.
    EXPECT_GT(grand.height(), 48);

    // Compact form: 40 x 24 whatever the density; once.
    QSettings().setValue("interface/densite", "confortable");
    // Built under the density that would give 48, so a height of 24 can come from the compact form
    // alone.
    Retour compact("r", nullptr);
    compact.passerEnCompact();
    EXPECT_EQ(compact.size(), QSize(40, 24));
    EXPECT_EQ(compact.iconSize(), QSize(18, 18));
    // The cache key identifies the icon's contents: an equal key after the second call shows that
    // the icon was not built again.
    const qint64 icone = compact.icon().cacheKey();
    compact.passerEnCompact();
    EXPECT_EQ(compact.icon().cacheKey(), icone);
    // A density change reaches it through a style change: it stays 24 high.
    QEvent changement(QEvent::StyleChange);
    // sendEvent delivers at once, so the button has already handled the change when its size is
    // read.
    QCoreApplication::sendEvent(&compact, &changement);
    EXPECT_EQ(compact.size(), QSize(40, 24));
}

TEST_F(ApparenceTest, ReturnButtonGlyphAndTooltip) {
    Retour b("r", nullptr);
    EXPECT_EQ(b.glyphe(), int(ToolRail::BackToGrid));
    const qint64 avant = b.icon().cacheKey();
    b.poserGlyphe(58, b.toolTip());  // unchanged: the icon is kept
    EXPECT_EQ(b.icon().cacheKey(), avant);
    b.poserGlyphe(67, "Replier la colonne des presets");
    EXPECT_EQ(b.glyphe(), 67);
    EXPECT_EQ(b.toolTip(), "Replier la colonne des presets");
    EXPECT_NE(b.icon().cacheKey(), avant);
    // A size of 22 at ratio 2 gives 44 device pixels. The column ranges passed to encre below are
    // in those pixels.
    EXPECT_EQ(b.icon().pixmap(QSize(22, 22), 2.0).size(), QSize(44, 44));
    // The back-to-library glyph is drawn in the classic theme too: a chevron
    // at the left, four squares at the right.
    b.poserGlyphe(58, "Revenir à la bibliothèque");
    const QImage glyphe = b.icon().pixmap(QSize(22, 22), 2.0).toImage();
    // Looks for any paint in columns x0 up to but not including x1.
    auto encre = [&](int x0, int x1) {
        for (int y = 0; y < glyphe.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qAlpha(glyphe.pixel(x, y)) > 0) return true;
        return false;
    };
    EXPECT_TRUE(encre(0, 12));
    EXPECT_TRUE(encre(16, 44));
}

TEST_F(ApparenceTest, ReturnButtonColoursByThemeAndState) {
    using namespace theme::detail;
    const Retour::Etat repos;
    Retour::Etat survol;
    survol.survol = true;
    // Copied from survol, so the pointer is also over the button; the checks on it show that
    // pressing wins over hovering.
    Retour::Etat presse = survol;
    presse.presse = true;
    Retour::Etat eteint;
    eteint.active = false;
    Retour::Etat anneau;
    anneau.anneauFocus = true;

    EXPECT_EQ(Retour::teintesBouton(repos).fond, gJetons.hoverbg);
    EXPECT_EQ(Retour::teintesBouton(repos).bord, gJetons.bordhi);
    EXPECT_EQ(Retour::teintesBouton(survol).bord, gJetons.txtdim);
    EXPECT_EQ(Retour::teintesBouton(presse).fond, gJetons.pressbg);
    EXPECT_EQ(Retour::teintesBouton(eteint).encre, gJetons.txtdis);

    // poserTheme changes the tokens behind gJetons, so the expected colours below are read again
    // after it.
    theme::poserTheme(2);
    EXPECT_EQ(Retour::teintesBouton(repos).fond, gJetons.raised);
    EXPECT_EQ(Retour::teintesBouton(survol).fond, gJetons.hoverbg);
    const Retour::Teintes t = Retour::teintesBouton(eteint);
    // A QColor keeps its alpha as an integer, so the product is compared with a small tolerance.
    EXPECT_NEAR(t.fond.alphaF(), gJetons.raised.alphaF() * 0.4, 1e-3);
    EXPECT_EQ(t.bord, gJetons.bord);
    EXPECT_EQ(t.encre, gJetons.txtdis);
    EXPECT_EQ(Retour::teintesBouton(anneau).bord, gJetons.acc);

    // Glass in the dark studio theme: no border, a faint white plate.
    QSettings().setValue("apparence/mode", "verre");
    theme::poserTheme(1);
    // The two flags are written after poserTheme, so they hold these values whatever the theme
    // change did to them.
    gVerre = true;
    verre::detail::gOpaque = false;
    EXPECT_EQ(Retour::teintesBouton(repos).fond.alpha(), 0);
    EXPECT_EQ(Retour::teintesBouton(survol).fond, QColor(255, 255, 255, 22));
    EXPECT_EQ(Retour::teintesBouton(presse).fond, QColor(255, 255, 255, 40));
    EXPECT_EQ(Retour::teintesBouton(repos).bord.alpha(), 0);
    // This global outlives the test. The checks above do not stop on failure, so the line is
    // reached even when one of them fails.
    verre::detail::gOpaque = true;
}

TEST_F(ApparenceTest, ReturnButtonRingOnlyFromTheKeyboard) {
    QWidget fenetre;
    Retour b("r", &fenetre);
    fenetre.show();
    // The events are sent straight to the button, so the result does not depend on the window
    // system giving the window focus. Only the reason they carry differs.
    QFocusEvent souris(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(&b, &souris);
    EXPECT_FALSE(b.focusClavier());
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&b, &tab);
    EXPECT_TRUE(b.focusClavier());
    // Losing focus clears the ring even with the Tab reason that had lit it.
    QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&b, &sortie);
    EXPECT_FALSE(b.focusClavier());
}

}  // namespace
}  // namespace vantorel
