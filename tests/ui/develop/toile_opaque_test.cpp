// The develop view paints every pixel itself: in each mode and theme it
// paints what it painted over Qt's background fill, and an inside crop drag
// repaints the canvas without the panels around it.

#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/outils_curseur.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/theme.h"
#include "tests/support/ecart_images.h"

namespace vantorel {
namespace {

// The develop view is rendered into images and compared with itself: once with Qt's background
// fill under it, once with the opaque-paint attribute set, over a magenta that betrays unpainted
// pixels. The same comparison runs across the tool modes, the themes, a view without a photo and a
// view nested in coloured parents. The pictures shown are computed patterns, and two seeds give
// pictures that differ in red and blue. Crop drags are checked further, for pixels outside the
// canvas and for paint events reaching the panels. The theme is global state, so the tests that
// change it hold a guard that puts it back.
QImage motifToile(int w, int h, int graine) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* l = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) l[x] = qRgb((x * 7 + graine) & 255, (y * 5) & 255, ((x ^ y) * 3 + graine) & 255);
    }
    return image;
}

// The view as it paints into the window, over a colour it never uses, so
// that a pixel left unpainted shows.
QImage peintureToile(QWidget* vue) {
    QImage image(vue->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 255));
    // The empty region means the whole widget. Qt's background fill and the child widgets are both
    // included, as they are in the window.
    vue->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Must be created before the first change of theme, since it reads the current one at
// construction. The destructor also runs when an ASSERT leaves the test early.
struct ThemeToileRetabli {
    int avant = theme::detail::gTheme;
    ~ThemeToileRetabli() { theme::poserTheme(avant); }
};

class ToileOpaque : public arl_dev::PanneauTest {
protected:
    void SetUp() override {
        PanneauTest::SetUp();
        // A copy is resized, leaving the fixture's record as it was. 3000 x 2000 has the same 3:2
        // shape as the 1200 x 800 picture that poserImage() shows.
        PhotoRecord p = r;
        p.width = 3000;
        p.height = 2000;
        vue->resize(1400, 900);
        vue->show();
        vue->setPhoto(p);
        QCoreApplication::processEvents();
    }
    void poserImage() {
        arl_dev::poserImageEcran(*vue, motifToile(1200, 800, 0), 1, 1);
        QCoreApplication::processEvents();
    }
    // The view painted with Qt's fill under it, then opaque: the same within
    // one level (`fenetre`: the window holding it, else the view itself).
    void comparer(QWidget* w, const char* cas, QWidget* fenetre = nullptr) {
        SCOPED_TRACE(cas);
        if (fenetre == nullptr) fenetre = w;
        // The view must have set the attribute by itself; otherwise the second pass would test a
        // state that only this helper creates. The passes clear it and set it again, so it ends as
        // it began.
        ASSERT_TRUE(w->testAttribute(Qt::WA_OpaquePaintEvent));
        w->setAttribute(Qt::WA_OpaquePaintEvent, false);
        const QImage sousFond = peintureToile(fenetre);
        w->setAttribute(Qt::WA_OpaquePaintEvent, true);
        const QImage opaque = peintureToile(fenetre);
        EXPECT_LE(tests::ecartCanaux(sousFond, opaque), 1);
        // Guards the reference pass: if both passes left the same pixels unpainted, they would
        // match and the comparison above would still succeed.
        EXPECT_NE(sousFond.pixel(2, 2), qRgb(255, 0, 255)) << "the corner is painted";
    }
};

TEST_F(ToileOpaque, EachModeAndThemePaintsAsOverQtsBackground) {
    const ThemeToileRetabli retabli;
    const QImage autre = motifToile(1200, 800, 90);
    const struct {
        // `sortir` has to undo `entrer` completely, because the next mode starts from the state it
        // leaves and the whole table runs again for each theme.
        const char* nom;
        std::function<void()> entrer, sortir;
    } modes[] = {
        {"fitted", [] {}, [] {}},
        {"crop", [&] { vue->outilsCurseur().entrerRecadrage(); }, [&] { vue->leaveCropMode(false); }},
        {"crop, inside drag",
         [&] {
             vue->outilsCurseur().entrerRecadrage();
             auto& g = vue->outil<OutilRecadrage>().brouillon();
             // The frame covers the middle 60 % of the photo in both directions, which leaves
             // image outside it on all sides to drag in. The press at its centre then takes hold
             // of the inside.
             g.cropLeft = g.cropTop = 0.2;
             g.cropRight = g.cropBottom = 0.8;
             const QPointF a = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center();
             arl_dev::souris(vue.get(), QEvent::MouseButtonPress, a);
             arl_dev::souris(vue.get(), QEvent::MouseMove, a + QPointF(-300, 120));
             // Confirms that the drag has really begun, so the comparison is not made on an idle
             // crop frame. ASSERT_EQ returns from this lambda only; the test goes on.
             ASSERT_EQ(vue->outil<OutilRecadrage>().partieGlissee(), 1);
         },
         [&] {
             // The button is released before crop mode is left, so the next mode does not start in
             // the middle of a drag.
             arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center());
             vue->leaveCropMode(false);
         }},
        {"masks", [&] { vue->outilsCurseur().basculerMasques(); }, [&] { vue->outilsCurseur().quitterMasques(); }},
        {"heal", [&] { vue->outilsCurseur().entrerCorrecteur(); }, [&] { vue->outilsCurseur().quitterCorrecteur(); }},
        {"before, full canvas", [&] { vue->outil<OutilAvantApres>().poserEtat(autre, true, 0); },
         [&] { vue->outil<OutilAvantApres>().poserEtat(QImage(), false, 0); }},
        {"before/after side by side", [&] { vue->outil<OutilAvantApres>().poserEtat(autre, true, 1); },
         [&] { vue->outil<OutilAvantApres>().poserEtat(QImage(), false, 0); }},
        {"zoomed and panned",
         [&] {
             vue->canvas().poserZoom(2, 0.0);
             const QPointF c = QRectF(vue->zoom().imageZone()).center();
             arl_dev::souris(vue.get(), QEvent::MouseButtonPress, c);
             arl_dev::souris(vue.get(), QEvent::MouseMove, c + QPointF(60, 40));
             // The pan is finished before the comparison: the view stays moved by (60, 40) with no
             // button held.
             arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, c + QPointF(60, 40));
         },
         [&] { vue->canvas().poserZoom(0, 0.0); }},
        {"colour loupe",
         [&] {
             vue->outilsCurseur().basculerBlancs();
             vue->outil<OutilPipettes>().survolerToile(QRectF(vue->zoom().imageZone()).center());
         },
         [&] {
             vue->outil<OutilPipettes>().masquerLoupe();
             vue->outilsCurseur().desarmerPipettes();
         }},
    };
    for (const int th : {0, 1, 2}) {
        SCOPED_TRACE(th);
        theme::poserTheme(th);
        poserImage();
        for (const auto& m : modes) {
            m.entrer();
            // Events run after entering and again after leaving, so that deferred layout work is
            // done before the view is rendered.
            QCoreApplication::processEvents();
            comparer(vue.get(), m.nom);
            m.sortir();
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(ToileOpaque, AViewWithoutPhotoPaintsAsOverQtsBackground) {
    const ThemeToileRetabli retabli;
    DevelopView vide;
    vide.resize(1200, 800);
    vide.show();
    QCoreApplication::processEvents();
    for (const int th : {0, 2}) {
        theme::poserTheme(th);
        comparer(&vide, th == 0 ? "dark" : "light");
    }
}

// In a window, under the fills of its parents: an opaque one, and a
// translucent one over the window's colour.
TEST_F(ToileOpaque, AViewInAWindowPaintsAsOverItsParentsFills) {
    poserImage();
    QWidget fenetre;
    QPalette pf = fenetre.palette();
    pf.setColor(QPalette::Window, QColor(90, 20, 30));
    fenetre.setPalette(pf);
    auto* cadre = new QWidget(&fenetre);
    cadre->setGeometry(0, 0, 1440, 940);
    auto* l = new QVBoxLayout(cadre);
    // Margins of 20 leave 1440 - 40 = 1400 by 940 - 40 = 900 for the view, its size in the other
    // tests, with a border where the parent's fill shows.
    l->setContentsMargins(20, 20, 20, 20);
    vue->setParent(cadre);
    l->addWidget(vue.get());
    fenetre.resize(1440, 940);
    fenetre.show();
    // setParent() hides a widget, so the view has to be shown again in its new window.
    vue->show();
    QCoreApplication::processEvents();
    for (const QColor c : {QColor(40, 60, 80), QColor(200, 220, 240, 120)}) {
        QPalette pc = cadre->palette();
        pc.setColor(QPalette::Window, c);
        cadre->setPalette(pc);
        // A plain QWidget does not fill itself with its palette colour unless this is set.
        cadre->setAutoFillBackground(true);
        // The whole window is rendered so that the parents' fills lie under the view, while the
        // attribute is switched on the view alone.
        comparer(vue.get(), c.alpha() == 255 ? "opaque parent" : "translucent parent", &fenetre);
    }
    vue->hide();
    // The view must be detached before the local window is destroyed: a Qt parent deletes its
    // children, and the fixture's pointer would then delete the view a second time.
    vue->setParent(nullptr);
}

// Outside the canvas the view paints the window's colour only, also when an
// inside crop drag takes the image past the canvas's edge.
TEST_F(ToileOpaque, AnInsideCropDragKeepsTheImageInTheCanvas) {
    poserImage();
    vue->outilsCurseur().entrerRecadrage();
    auto& g = vue->outil<OutilRecadrage>().brouillon();
    g.cropLeft = g.cropTop = 0.2;
    g.cropRight = g.cropBottom = 0.8;
    const QRect z = vue->zoom().imageZone();
    const QPointF a = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center();
    arl_dev::souris(vue.get(), QEvent::MouseButtonPress, a);
    arl_dev::souris(vue.get(), QEvent::MouseMove, a + QPointF(400, 0));
    QImage image(vue->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 0, 255));
    // Without DrawChildren, the panels cannot cover what the view itself paints outside the
    // canvas.
    vue->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    // The pixel halfway down the canvas's right edge must not be this background colour. Otherwise
    // the image would not have reached the edge, and finding nothing outside would prove little.
    const QColor fondalt = theme::detail::gJetons.fondalt;
    ASSERT_NE(QColor(image.pixel(z.right(), z.center().y())), fondalt) << "the image reaches the canvas's edge";
    const QRgb fond = vue->palette().color(QPalette::Window).rgb();
    int dehors = 0;
    // Mismatches are counted and checked once, since a 1400 x 900 view has 1,260,000 pixels. The
    // match is exact, so magenta left unpainted counts too.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!z.contains(x, y) && image.pixel(x, y) != fond) ++dehors;
    EXPECT_EQ(dehors, 0);
    arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, a + QPointF(400, 0));
}

// Counts the paint events of the widgets it watches.
struct CompteurPeinturesToile : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        // Returning false lets the event go on to the widget, so counting does not change what is
        // painted.
        return false;
    }
};

TEST_F(ToileOpaque, AnInsideCropDragRepaintsTheCanvasAndNoPanel) {
    poserImage();
    vue->outilsCurseur().entrerRecadrage();
    auto& g = vue->outil<OutilRecadrage>().brouillon();
    g.cropLeft = g.cropTop = 0.2;
    g.cropRight = g.cropBottom = 0.8;
    arl_dev::attendre([] { return false; }, 300);  // the first paints and layouts settle
    const QRect z = vue->zoom().imageZone();
    CompteurPeinturesToile toile, panneaux;
    vue->installEventFilter(&toile);
    std::vector<QString> noms;
    for (QWidget* w : vue->findChildren<QWidget*>()) {
        // Hidden widgets and those in windows of their own are left out, then those that overlap
        // the canvas, since they may rightly be repainted with it. mapTo() gives positions in the
        // view's coordinates, the same as the canvas rectangle.
        if (!w->isVisible() || w->window() != vue.get()) continue;
        if (QRect(w->mapTo(vue.get(), QPoint()), w->size()).intersects(z)) continue;
        w->installEventFilter(&panneaux);
        noms.push_back(w->objectName());
    }
    // Without this check, an empty list of watched widgets would also give a count of zero during
    // the drag.
    for (const char* nom : {"devPanel", "filmstripPanel"})
        EXPECT_NE(std::find(noms.begin(), noms.end(), QLatin1String(nom)), noms.end()) << nom << " is watched";

    // A whole repaint reaches the panels: the count sees them.
    vue->update();
    QCoreApplication::processEvents();
    ASSERT_GT(panneaux.n, 0);

    // The pointer comes over the frame, then drags the image.
    const QPointF a = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center();
    QMouseEvent survol(QEvent::MouseMove, a, vue->mapToGlobal(a), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The hover and the press are sent and their paints processed before the counters go back to
    // zero, so what they repaint is not charged to the drag.
    QApplication::sendEvent(vue.get(), &survol);
    arl_dev::souris(vue.get(), QEvent::MouseButtonPress, a);
    QCoreApplication::processEvents();
    toile.n = panneaux.n = 0;
    for (int i = 1; i <= 6; ++i) {
        arl_dev::souris(vue.get(), QEvent::MouseMove, a + QPointF(25.0 * i, -10.0 * i));
        // Events run after each move because Qt merges pending updates: six moves in a row could
        // end in a single paint, and the check for at least six would fail.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(vue->outil<OutilRecadrage>().partieGlissee(), 1);
    EXPECT_GE(toile.n, 6) << "every move is painted";
    EXPECT_EQ(panneaux.n, 0) << "no panel is repainted during the drag";
    arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, a + QPointF(150, -60));
    QCoreApplication::processEvents();
    vue->removeEventFilter(&toile);
}

}  // namespace
}  // namespace vantorel
