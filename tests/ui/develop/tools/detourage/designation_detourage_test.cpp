/*
 * Drives the designation of an object to cut out with hand-made mouse and key events, a fake
 * segmenter and callbacks that only count. Events enter through filtrerEvenement and change the
 * clicks, box or stroke; the tool then encodes the image once and decodes the prompts in the
 * background. Results come back through the event loop, so a test must pump it before looking at
 * them. The tests cover gestures, undo, clicks made during a decode, a change of photo, and
 * strokes that succeed or fail.
 */
#include "ui/develop/tools/detourage/designation_detourage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/support/porte_essai.h"
#include "tests/ui/develop/core_support.h"

namespace vantorel {
namespace {

// Selects a disc around the first inclusion point, once its gate lets it.
class SegmenteurDisque : public ai::Segmenteur {
public:
    // The counters are atomic and prompts has a mutex because the tests read them from their own
    // thread while a task may be running on another.
    std::atomic<int> encodages{0}, decodages{0};
    arl_essai::Porte porte;  // where each decode waits
    std::atomic<bool> echoue{false};
    std::mutex verrou;
    std::vector<std::vector<ai::PointDeSelection>> prompts;
    // A failure is a null result plus a message, written only if the caller gave a place for it.
    // On success only the size matters, as the fake decode never looks at the pixels.
    std::unique_ptr<ai::ImageEncodee> encoder(const ai::PlanF32& image, std::string* erreur) override {
        ++encodages;
        if (echoue) {
            if (erreur) *erreur = "encodeur en panne";
            return nullptr;
        }
        return std::make_unique<ai::ImageEncodee>(image.width, image.height);
    }
    bool segmenter(const ai::ImageEncodee& e, const std::vector<ai::PointDeSelection>& p, ai::MasqueSelection* s,
                   std::string*) override {
        // The wait comes before anything is recorded, so a decode held at the gate shows up
        // neither in prompts nor in decodages.
        porte.passer();
        {
            std::lock_guard<std::mutex> l(verrou);
            prompts.push_back(p);
        }
        // Counted after the prompt is stored: once a test sees decodages at 2, both prompts are in
        // the list.
        ++decodages;
        const int w = e.largeurOrigine(), h = e.hauteurOrigine();
        // The mask starts at zero, so a prompt without an included point of genre 0 gives an empty
        // selection and still reports success.
        s->masque = ai::PlanF32{w, h, 1, std::vector<float>(std::size_t(w) * h)};
        const ai::PointDeSelection* c = nullptr;
        for (const auto& q : p)
            if (q.inclus && q.genre == 0 && !c) c = &q;
        // The radius is an eighth of the width: for an image 120 pixels wide, the pixels less than
        // 15 from the click are set to 1.
        if (c)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    s->masque.data[std::size_t(y) * w + x] = std::hypot(x - c->x, y - c->y) < w / 8.0 ? 1.f : 0.f;
        return true;
    }
};

// Pumps the event loop until the condition holds or 20 seconds have passed. Sleeping alone would
// not do, since results are delivered as events on this thread. The condition is tested once more
// at the end, so a result arriving with the last pass still counts.
template <class F>
bool attendre(F fini) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fini();
}

struct Banc {
    // First member on purpose: members are built in order of declaration, and the application must
    // exist before the QWidget below.
    bool app = (arl_dev::application(), true);
    QWidget vue;
    quint64 generation = 1;
    std::shared_ptr<ImageBuffer> base = std::make_shared<ImageBuffer>();
    std::shared_ptr<SegmenteurDisque> seg = std::make_shared<SegmenteurDisque>();
    int majs = 0, cutZone = 0, cutTout = 0, sorties = 0;
    QString echec;
    std::unique_ptr<DesignationDetourage> d;

    Banc() {
        vue.resize(400, 300);
        base->width = 120, base->height = 90;
        base->pixels.assign(std::size_t(120) * 90 * 3, 20000);
        DesignationDetourage::Liens l;
        l.photoOuverte = [] { return true; };
        // Read at each call, so a test imitates the opening of another photo by changing
        // generation.
        l.generationPhoto = [this] { return generation; };
        l.base = [this] { return base; };
        l.reglages = [] { return engine::DevelopParams{}; };
        l.iso = [] { return 100.f; };
        // The image fills the view's left 400 x 200 band.
        l.normaliser = [](const QPointF& p) { return p.y() > 200 ? QPointF(-1, -1) : QPointF(p.x() / 400, p.y() / 200); };
        // The inverse of normaliser inside the band: the view point (200, 50) becomes (0.5, 0.25)
        // and comes back as (200, 50). Below y = 200 normaliser answers (-1, -1), meaning outside
        // the image.
        l.versVue = [](const QPointF& n) { return QPointF(n.x() * 400, n.y() * 200); };
        l.cible = [] { return QRect(0, 0, 400, 200); };
        l.affiche = [] { return QRect(0, 0, 400, 200); };
        l.detoureur = [] { return std::shared_ptr<ai::Detoureur>(); };
        l.racineDetourage = [] { return std::string("/inexistant"); };
        l.majDesignation = [this] { ++majs; };
        // The link really leaves the designation, so a test can check active() after an exit as
        // well as the count.
        l.sortir = [this] { ++sorties, d->quitter(); };
        l.detourerZone = [this](const engine::ops::RasterMaskData&) { ++cutZone; };
        l.detourerTout = [this] { ++cutTout; };
        l.echecObjet = [this](const QString& t) { echec = t; };
        d = std::make_unique<DesignationDetourage>(&vue, std::move(l));
        // The fake is set directly, since the detoureur link returns null.
        d->poserSegmenteur(seg);
    }
    // Sends one left-button event and returns whether the tool consumed it. The held buttons are
    // empty on a release and contain the left button otherwise, as Qt reports them.
    bool souris(QEvent::Type t, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(t, p, vue.mapToGlobal(p), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, m);
        return d->filtrerEvenement(&e);
    }
    void cliquer(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        EXPECT_TRUE(souris(QEvent::MouseButtonPress, p, m));
        // A plain press clicks at once; only a Shift press waits for its release.
        EXPECT_EQ(souris(QEvent::MouseButtonRelease, p, m), bool(m & Qt::ShiftModifier));
    }
    void attendreRepos() { ASSERT_TRUE(attendre([&] { return !d->tacheEnVol(); })); }
};

TEST(DesignationDetourage, GesturesAndModifiers) {
    Banc b;
    b.d->entrer();
    b.attendreRepos();
    ASSERT_TRUE(b.d->encodee());
    EXPECT_EQ(b.vue.property("filtreDetourage").toBool(), true);

    b.cliquer({100, 100});
    ASSERT_NE(b.d->surimpression(), nullptr);
    EXPECT_EQ(b.d->surimpression()->property("pastillesVertes").toInt(), 1);
    // Shift adds an included point and Alt an excluded one; Alt wins when both are held. None of
    // the three clears the first click, hence four in all.
    b.cliquer({120, 100}, Qt::ShiftModifier);
    b.cliquer({140, 100}, Qt::AltModifier);
    b.cliquer({160, 100}, Qt::AltModifier | Qt::ShiftModifier);
    const auto& c = b.d->designation().clics;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_TRUE(c[0].inclus && c[1].inclus);
    EXPECT_FALSE(c[2].inclus || c[3].inclus);
    b.cliquer({200, 50});  // a plain click starts afresh
    ASSERT_EQ(b.d->designation().clics.size(), 1u);
    EXPECT_DOUBLE_EQ(b.d->designation().clics[0].x, 0.5);

    // Shift press moved 4 px: a click, added.
    EXPECT_TRUE(b.souris(QEvent::MouseButtonPress, {300, 100}, Qt::ShiftModifier));
    // Four pixels is still within the tolerance for a click, so the release adds a second point to
    // the plain one and places no box.
    EXPECT_TRUE(b.souris(QEvent::MouseMove, {304, 100}, Qt::ShiftModifier));
    EXPECT_TRUE(b.souris(QEvent::MouseButtonRelease, {304, 100}, Qt::ShiftModifier));
    EXPECT_EQ(b.d->designation().clics.size(), 2u);
    EXPECT_FALSE(b.d->designation().cadrePose);
    // Moved further, leaving the image: a box that keeps the clicks and its last inside end.
    EXPECT_TRUE(b.souris(QEvent::MouseButtonPress, {40, 20}, Qt::ShiftModifier));
    EXPECT_TRUE(b.souris(QEvent::MouseMove, {80, 100}, Qt::ShiftModifier));
    EXPECT_EQ(b.d->surimpression()->property("cadre").toBool(), true);
    // This point is below the image, so the box keeps the previous end, (80, 100): 80 / 400 = 0.2
    // and 100 / 200 = 0.5.
    EXPECT_TRUE(b.souris(QEvent::MouseMove, {90, 280}, Qt::ShiftModifier));  // outside
    EXPECT_TRUE(b.souris(QEvent::MouseButtonRelease, {90, 280}, Qt::ShiftModifier));
    EXPECT_TRUE(b.d->designation().cadrePose);
    EXPECT_EQ(b.d->designation().clics.size(), 2u);
    EXPECT_DOUBLE_EQ(b.d->designation().cadreX1, 0.2);
    EXPECT_DOUBLE_EQ(b.d->designation().cadreY1, 0.5);

    // Outside the image: not consumed, nothing changes.
    EXPECT_FALSE(b.souris(QEvent::MouseButtonPress, {50, 250}));
    EXPECT_EQ(b.d->designation().clics.size(), 2u);

    QWidget* o = b.d->surimpression();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->objectName(), "detouragePastilles");
    EXPECT_EQ(o->property("pastillesVertes").toInt(), 2);
    EXPECT_EQ(o->property("pastillesRouges").toInt(), 0);
    EXPECT_TRUE(o->isVisibleTo(&b.vue));
    // The overlay lies over the view, so it must let the mouse through or the view would stop
    // receiving clicks.
    EXPECT_TRUE(o->testAttribute(Qt::WA_TransparentForMouseEvents));
    b.attendreRepos();
}

TEST(DesignationDetourage, UndoKeyOnlyWithHistoryAndUndoingTheLastClick) {
    Banc b;
    b.d->entrer();
    b.attendreRepos();
    // Qt sends ShortcutOverride before it triggers a shortcut, and accepting it claims the key.
    // With no click to undo the tool leaves it alone, so Ctrl+Z stays available to the rest of the
    // application.
    QKeyEvent sansHistoire(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(b.d->filtrerEvenement(&sansHistoire));
    b.cliquer({100, 100});
    b.attendreRepos();
    ASSERT_TRUE(b.d->zoneCourante());
    QKeyEvent priorite(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(b.d->filtrerEvenement(&priorite));
    // Undoing the only click leaves nothing to decode, so the zone is dropped at once and this
    // count must not move.
    const int decodes = b.seg->decodages;
    QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(b.d->filtrerEvenement(&z));
    EXPECT_TRUE(b.d->designation().clics.empty());
    EXPECT_FALSE(b.d->zoneCourante());  // emptied, no decode
    b.attendreRepos();
    EXPECT_EQ(b.seg->decodages, decodes);
    QKeyEvent encore(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(b.d->filtrerEvenement(&encore));
    QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(b.d->filtrerEvenement(&echap));
    EXPECT_EQ(b.sorties, 1);
    EXPECT_FALSE(b.d->active());
    EXPECT_FALSE(b.d->surimpression()->isVisibleTo(&b.vue));
    QMouseEvent apres(QEvent::MouseButtonPress, {100, 100}, {100, 100}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(b.d->filtrerEvenement(&apres));
}

TEST(DesignationDetourage, ClicksDuringADecodeGiveOneMoreDecodeWithBoth) {
    Banc b;
    b.d->entrer();
    b.attendreRepos();
    // Closed only after the encoding has finished, so what waits at the gate is the first decode.
    b.seg->porte.fermer();
    b.cliquer({100, 100});
    ASSERT_TRUE(b.d->tacheEnVol());
    // Makes sure the first decode has already left with its single click; otherwise the next two
    // could join its prompt and the count would differ.
    ASSERT_TRUE(b.seg->porte.attendreArrivees(1));
    // Both clicks come while the first decode is held.
    b.cliquer({150, 100}, Qt::ShiftModifier);
    b.cliquer({200, 100}, Qt::AltModifier);
    b.seg->porte.ouvrir();
    // Both conditions are needed: the count reaches 2 on the worker before its result has been
    // handled here.
    ASSERT_TRUE(attendre([&] { return b.seg->decodages == 2 && !b.d->tacheEnVol(); }));
    QCoreApplication::processEvents();
    // No third decode: none ran and none is on its way.
    EXPECT_EQ(b.seg->decodages, 2);
    EXPECT_FALSE(b.d->tacheEnVol());
    std::lock_guard<std::mutex> l(b.seg->verrou);
    ASSERT_EQ(b.seg->prompts.size(), 2u);
    EXPECT_EQ(b.seg->prompts[0].size(), 1u);
    // The second decode takes the whole designation as it stands, the first click plus the two
    // made meanwhile, and not one decode per click.
    EXPECT_EQ(b.seg->prompts[1].size(), 3u);
    EXPECT_FALSE(b.seg->prompts[1][2].inclus);
}

TEST(DesignationDetourage, ResultsOfAnotherPhotoAreDropped) {
    Banc b;
    b.d->entrer();  // the encoding runs for generation 1
    // The event loop has not run since entrer, so the result cannot have been handled before the
    // generation changes on the next line.
    ASSERT_TRUE(b.d->tacheEnVol());
    b.generation = 2;
    b.attendreRepos();
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.d->encodee());
    // A stale result is dropped quietly: it is no failure to show for the new photo.
    EXPECT_TRUE(b.d->erreur().isEmpty());
}

TEST(DesignationDetourage, AStrokeCutsOutAfterItsDecodeOrReportsNothingFound) {
    Banc b;
    b.d->entrer();
    b.attendreRepos();
    b.d->armerPinceau(true);
    EXPECT_TRUE(b.souris(QEvent::MouseButtonPress, {100, 100}));
    EXPECT_TRUE(b.souris(QEvent::MouseMove, {140, 110}));
    // One point from the press and one from the move.
    EXPECT_EQ(b.d->surimpression()->property("pointsTrait").toInt(), 2);
    EXPECT_TRUE(b.souris(QEvent::MouseButtonRelease, {140, 110}));
    // The release does not cut anything yet: the stroke stays pending until its decode gives a
    // zone, and only then is detourerZone called, once.
    EXPECT_TRUE(b.d->objetAuPinceau());
    b.attendreRepos();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.cutZone, 1);

    // An encoder failure with a stroke pending: the status gets the error, designation ends.
    Banc c;
    // Set before entrer, because that is where the encoding starts.
    c.seg->echoue = true;
    c.d->entrer();
    c.attendreRepos();
    QCoreApplication::processEvents();
    EXPECT_EQ(c.d->erreur(), "encodeur en panne");
    c.d->armerPinceau(true);
    // The stroke is given directly in image fractions, without mouse events. With no encoded image
    // it can never be decoded, so the tool reports the encoder's message and leaves instead of
    // waiting.
    c.d->poserTrait({{0.2, 0.2}, {0.3, 0.3}});
    c.attendreRepos();
    QCoreApplication::processEvents();
    EXPECT_EQ(c.echec, "encodeur en panne");
    EXPECT_EQ(c.sorties, 1);
}

}  // namespace
}  // namespace vantorel
