// The develop page laid out in a 1920 x 1080 window, in the classic look
// and under floating glass: the status line clear of the filmstrip bar's
// buttons, the proof button whole inside the window, and the zoomed image
// kept above the filmstrip.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "platform/fenetre_native.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/library/library_model.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/widgets/filtre_pictogrammes.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

// One look the suite runs under. `theme` and `verre` go straight into the process-wide theme and
// glass switches, where theme 1 selects the dark studio tokens and other values the classic ones.
// `nom` ends the test's name, so it must be unique and made of ASCII letters, digits or
// underscores, as gtest requires.
struct Apparence {
    const char* nom;
    int theme;
    bool verre;
};
constexpr Apparence kApparences[] = {{"classique", 0, false}, {"verre", 1, true}};

class DispositionDeveloppement : public ::testing::TestWithParam<Apparence> {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        // The look lives in process-wide globals, so their values are kept before the first
        // ASSERT: gtest still runs TearDown when SetUp fails, and it then has something to put
        // back.
        theme_ = theme::detail::gTheme;
        verre_ = theme::detail::gVerre;
        opaque_ = verre::detail::gOpaque;
        theme::detail::gTheme = GetParam().theme;
        theme::detail::gVerre = GetParam().verre;
        // The tokens are derived from the theme, and the globals are set before the window is
        // built, so that its construction already sees the look under test.
        theme::detail::gJetons = GetParam().theme == 1 ? theme::jetonsStudioSombre(0) : theme::jetonsClassiques();
        verre::detail::gOpaque = false;
        // Stops here if the glass in force isn't the one asked for; otherwise the "verre" run
        // could pass while laying out a window without glass.
        ASSERT_EQ(verreflottant::actif(), GetParam().verre);

        chemin = dossier.filePath(QStringLiteral("d.vtcat"));
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        ASSERT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(3, 0, dossier.path().toStdString() + "/p", 3),
                                      &erreur)
                        .ok);
        f = std::make_unique<MainWindow>();
        f->resize(1920, 1080);
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        ASSERT_TRUE(f->openCatalogPath(chemin));
        // Row 0 is opened next, so the three records must have reached the model first.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == 3; }, 5000));
        f->espaceDeveloppement().showDetailForRow(0);
        vue = f->vueDeveloppement();
        ASSERT_EQ(f->pileDePages()->currentWidget(), vue);
        // The page's first image load has to end before anything is measured; the events handled
        // after it let pending layout work settle.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !vue->scheduler().chargementBaseEnCours(); }, 30000));
        QCoreApplication::processEvents();
    }
    // The order matters: the window goes first, then the pool's remaining tasks end, and then the
    // look's globals change. The temporary folder, a member, outlives all of this.
    void TearDown() override {
        f.reset();
        QThreadPool::globalInstance()->waitForDone();
        theme::detail::gTheme = theme_;
        theme::detail::gVerre = verre_;
        // The tokens weren't saved; they are rebuilt from the saved theme by the same rule as in
        // SetUp.
        theme::detail::gJetons = theme_ == 1 ? theme::jetonsStudioSombre(0) : theme::jetonsClassiques();
        verre::detail::gOpaque = opaque_;
    }
    // Gives a widget's rectangle in window coordinates, so that widgets with different parents can
    // be compared. `w` must be a descendant of the window, as mapTo requires.
    QRect dansFenetre(const QWidget* w) const { return QRect(w->mapTo(f.get(), QPoint(0, 0)), w->size()); }

    QTemporaryDir dossier;
    QString chemin;
    std::unique_ptr<MainWindow> f;
    // Belongs to the window, and so dangles once TearDown has reset `f`.
    DevelopView* vue = nullptr;
    int theme_ = 0;
    bool verre_ = false, opaque_ = false;
};

TEST_P(DispositionDeveloppement, TheStatusLineKeepsClearOfTheFilmstripBarsButtons) {
    f->zoneEtat().updateStatus(QStringLiteral("Épreuvage écran activé"));
    auto* ligne = f->findChild<QLabel*>(QStringLiteral("statusDiscret"));
    ASSERT_NE(ligne, nullptr);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return ligne->isVisible(); }, 2000));
    QWidget* barre = f->findChild<QWidget*>(QStringLiteral("developBottomToolbar"));
    ASSERT_NE(barre, nullptr);
    ASSERT_TRUE(barre->isVisible());
    const QRect texte = dansFenetre(ligne);
    EXPECT_TRUE(f->rect().contains(texte)) << texte.x() << "," << texte.y();
    // A label narrower than its text would cut it, and could clear the buttons just by being too
    // small.
    EXPECT_GE(texte.width(), ligne->fontMetrics().horizontalAdvance(ligne->text()));
    int boutons = 0;
    for (QAbstractButton* b : barre->findChildren<QAbstractButton*>()) {
        // A hidden button takes no room on screen and its geometry may be stale.
        if (!b->isVisibleTo(f.get())) continue;
        ++boutons;
        EXPECT_FALSE(dansFenetre(b).intersects(texte))
            << b->objectName().toStdString() << " " << dansFenetre(b).x() << "," << dansFenetre(b).y() << " / "
            << texte.x() << "," << texte.y() << " " << texte.width() << "x" << texte.height();
    }
    // Without enough visible buttons the loop would prove nothing: at least six must have been
    // compared.
    EXPECT_GT(boutons, 5);
}

TEST_P(DispositionDeveloppement, TheProofButtonShowsItsWholeTextInsideTheWindow) {
    // The studio look's filter keeps a button at least as wide as a text it
    // painted: here the longer "préparation" text before the proof's own.
    theme::installerFiltrePictogrammesStudio();
    // Removes the filter on any way out, an ASSERT's early return included, so it doesn't stay on
    // the application for later tests.
    struct Retrait {
        ~Retrait() { delete qApp->findChild<theme::FiltrePictogrammesStudio*>(); }
    } retrait;
    vue->outil<OutilEpreuvage>().activer(true);
    auto* bouton = vue->findChild<QToolButton*>(QStringLiteral("epreuvageEcran"));
    ASSERT_NE(bouton, nullptr);
    ASSERT_TRUE(bouton->isVisible());
    const QString preparation = bouton->text();
    // The longer text must really be there first, or the change waited for below would be met from
    // the start.
    ASSERT_TRUE(preparation.contains(QStringLiteral("préparation"))) << preparation.toStdString();
    (void)f->grab();
    // The grab forces a paint, and a minimum width above 0 shows that the filter has widened the
    // button for the long text. The case under test is the short text arriving after that.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return bouton->minimumWidth() > 0; }, 5000));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !bouton->text().contains(QStringLiteral("préparation")); }, 30000));
    (void)f->grab();
    QCoreApplication::processEvents();
    const QRect r = dansFenetre(bouton);
    EXPECT_TRUE(f->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_TRUE(vue->zoom().imageZone().contains(bouton->geometry()));
    // Being inside the window isn't enough: the final text must also fit the button's contents.
    EXPECT_LE(bouton->fontMetrics().horizontalAdvance(bouton->text()), bouton->contentsRect().width())
        << bouton->text().toStdString();
}

TEST_P(DispositionDeveloppement, TheOneToOneImageStaysAboveTheFilmstrip) {
    // Far larger than the page, so at one to one it would spill over the filmstrip if it weren't
    // clipped. The plain magenta can be counted in the grab by exact equality.
    QImage image(6000, 4000, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    arl_dev::poserImageAffichee(*vue, image);
    vue->canvas().poserPleineRes(image, true);
    vue->canvas().poserZoom(1, 0.0);
    vue->canvas().poserFocus(QPointF(0.5, 0.5));
    QWidget* bande = vue->findChild<QWidget*>(QStringLiteral("filmstripPanel"));
    ASSERT_NE(bande, nullptr);
    ASSERT_TRUE(bande->isVisible());
    // RGB32 pixels read back as opaque, which makes them comparable with qRgb values.
    const QImage vu = vue->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int haut = bande->mapTo(vue, QPoint(0, 0)).y();
    // Keeps the sample at `haut / 2` at least 50 pixels down the page, well inside the image.
    ASSERT_GT(haut, 100);
    // The image shows above the filmstrip, and nowhere from its top down.
    EXPECT_EQ(vu.pixel(vu.width() / 2, haut / 2), qRgb(255, 0, 255));
    // Each row from the filmstrip's top to the page's bottom is sampled at every third column: a
    // row 1920 pixels wide gives 640 samples. A single magenta one fails the test.
    int fuites = 0;
    for (int y = haut; y < vu.height(); ++y)
        for (int x = 0; x < vu.width(); x += 3) fuites += vu.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
    EXPECT_EQ(fuites, 0);
}

INSTANTIATE_TEST_SUITE_P(Apparences, DispositionDeveloppement, ::testing::ValuesIn(kApparences),
                         [](const ::testing::TestParamInfo<Apparence>& i) { return std::string(i.param.nom); });

}  // namespace
}  // namespace vantorel
