// The before/after tool on a session, without the view: its refusals, the
// before render and the results it keeps, its two displays, swapping and a
// reference photo, and what a photo change clears.

#include <QFile>
#include <QSignalSpy>

#include <memory>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

// Exercises the before/after tool with a test render engine whose grey level tells which settings
// were rendered. The tool gets the base image and the refusal epoch through callbacks, asks for
// renders that finish later, and counts each result it receives, even one it drops. A test
// therefore notes the count, makes a request, waits for the count to pass it, and only then reads
// the image. Files on disk are placeholders, and the settings come from the catalogue record of
// each photo.
std::string reglagesExposition(double ev) {
    engine::DevelopParams p;
    p.exposure = ev;
    return engine::toJson(p);
}

// With the test engine, the expected greys are 60 at exposure -1, 100 at 0, 140 at 1 and 180 at 2,
// so one pixel is enough to identify the settings.
int grisCentre(const QImage& i) { return qGray(i.pixel(i.width() / 2, i.height() / 2)); }

class OutilAvantApresTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // The engine is installed for the whole process, so TearDown has to take it out again.
        rendu::MoteurRendu::installer(moteur.moteur());
        c = catalogue();
        session.setCatalog(c);
        // The callbacks read the fixture's fields at each call, so a test can drop the base or
        // change the epoch after the tool is set up.
        outil.poserSource({[this] { return base; }, [this] { return epoque; }, {}});
    }
    void TearDown() override {
        // Must come before the engine is removed: a render still running would otherwise lose the
        // engine it uses.
        taches::attendreTout();
        rendu::MoteurRendu::installer(nullptr);
    }
    PhotoRecord ouvrir(const std::string& nom, double ev) {
        const PhotoRecord r = photo(*c, fichier(nom), reglagesExposition(ev));
        session.setPhoto(r);
        return r;
    }
    std::string fichier(const std::string& nom) {
        const std::string p = dossier.file(nom);
        QFile f(QString::fromStdString(p));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a photo");
        return p;
    }
    // Waits for a result to arrive, not for an image to be shown. A result that is dropped also
    // ends the wait, which lets tests check that nothing was displayed.
    bool attendreResultat(quint64 depuis) {
        return arl_rendu::attendreRendu([&] { return outil.recus() > depuis; });
    }

    arl_rendu::MoteurTest moteur;
    std::shared_ptr<Catalog> c;
    DevelopSession session;
    OutilAvantApres outil{session};
    std::shared_ptr<ImageBuffer> base = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(60, 40));
    quint64 epoque = 0;
};

TEST_F(OutilAvantApresTest, NothingIsAskedWithoutAPhotoOrABase) {
    EXPECT_FALSE(outil.basculer());
    outil.copierCourant();
    outil.permuter();
    outil.poserReference(photo(*c, fichier("ref.dng"), reglagesExposition(2.0)));
    EXPECT_FALSE(outil.actif());
    EXPECT_FALSE(outil.reglagesAvant().has_value());
    EXPECT_FALSE(outil.demande());

    ouvrir("a.dng", 1.0);
    // The callback now returns null: the toggle still succeeds and freezes the settings, but no
    // render is requested.
    base.reset();
    ASSERT_TRUE(outil.basculer());
    outil.copierCourant();
    EXPECT_TRUE(outil.actif());
    ASSERT_TRUE(outil.reglagesAvant().has_value()) << "the settings are frozen even before a base";
    EXPECT_FALSE(outil.demande()) << "no render without a base";
    EXPECT_EQ(moteur.rendus.load(), 0);
}

TEST_F(OutilAvantApresTest, TheBeforeImageIsRenderedOnceAndItsSplitsNameThemselves) {
    ouvrir("a.dng", 1.0);
    QSignalSpy etats(&outil, &OutilAvantApres::etatChange);
    ASSERT_TRUE(outil.basculer());
    EXPECT_TRUE(outil.actif());
    EXPECT_TRUE(outil.demande());
    ASSERT_TRUE(attendreResultat(0));
    EXPECT_EQ(grisCentre(outil.image()), 100) << "the photo unedited";
    EXPECT_EQ(etats.count(), 2) << "the toggle, then the image";
    // Off and on again; the render count stays at 1 because the image is kept between displays.
    ASSERT_TRUE(outil.basculer());
    ASSERT_TRUE(outil.basculer());
    EXPECT_EQ(moteur.rendus.load(), 1) << "the image is reused";

    struct Cas {
        int mode;
        bool zoome;
        int modeAttendu;
        QString message;
    };
    // The third case starts from mode 2 and asks for mode 1 while zoomed: the answer is the
    // explanation, and the mode falls back to 0 instead of staying at 2.
    const Cas cas[] = {
        {1, false, 1, QStringLiteral("Avant / Après, gauche et droite (Y)")},
        {2, false, 2, QStringLiteral("Avant / Après, haut et bas (Maj+Y)")},
        {1, true, 0, QStringLiteral("Avant/après côte à côte\u00a0: disponible en vue ajustée (Ctrl+0 pour y revenir)")},
        {0, false, 0, QString()},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.message.toStdString());
        EXPECT_EQ(outil.choisirCoteACote(k.mode, k.zoome), k.message);
        EXPECT_EQ(outil.mode(), k.modeAttendu);
        EXPECT_FALSE(outil.actif()) << "side by side ends the whole-canvas display";
    }
}

TEST_F(OutilAvantApresTest, SwappingCommitsTheFrozenSettingsAndIsRefusedForAReference) {
    const PhotoRecord r = ouvrir("a.dng", 1.0);
    outil.copierCourant();
    ASSERT_TRUE(attendreResultat(0));
    EXPECT_EQ(grisCentre(outil.image()), 140) << "the frozen settings";
    // Changes only the live settings, so the frozen ones stay at 1.0 and the two sides can be told
    // apart after the swap.
    session.params().exposure = -1.0;
    QSignalSpy permutes(&outil, &OutilAvantApres::reglagesPermutes);
    outil.permuter();
    EXPECT_EQ(permutes.count(), 1);
    EXPECT_DOUBLE_EQ(session.params().exposure, 1.0);
    EXPECT_DOUBLE_EQ(outil.reglagesAvant()->exposure, -1.0);
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Permuter avant/après");
    // Waiting for a non-null image works because the swap discards the old one; if it were kept,
    // the wait would end at once and read 140 instead of 60.
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !outil.image().isNull(); }));
    EXPECT_EQ(grisCentre(outil.image()), 60);

    // Taken before the request, so the wait cannot be satisfied by an earlier result.
    const quint64 recus = outil.recus();
    outil.poserReference(photo(*c, fichier("ref.dng"), reglagesExposition(2.0)));
    ASSERT_TRUE(attendreResultat(recus));
    EXPECT_EQ(grisCentre(outil.image()), 180) << "the reference with its own settings";
    EXPECT_EQ(outil.libelle(), QStringLiteral("ref.dng"));
    EXPECT_TRUE(outil.actif());
    EXPECT_FALSE(outil.reglagesAvant().has_value());
    // A reference has no frozen settings to exchange, so the live exposure stays at 1.0 and no
    // further signal is emitted.
    outil.permuter();
    EXPECT_DOUBLE_EQ(session.params().exposure, 1.0);
    EXPECT_EQ(permutes.count(), 1);
}

TEST_F(OutilAvantApresTest, ResultsOfAnotherEpochOrRequestAreDroppedAndFaultsReported) {
    ouvrir("a.dng", 1.0);
    // The delay keeps the render in progress long enough for the epoch to change before its result
    // arrives.
    moteur.delaiMs = 200;
    outil.copierCourant();
    epoque = 1;  // the page's renders were refused meanwhile
    ASSERT_TRUE(attendreResultat(0));
    EXPECT_TRUE(outil.image().isNull());

    // Only the newest request counts.
    outil.copierCourant();
    outil.copierCourant();
    // One result came from the dropped request above and two come from these calls. Waiting for
    // all three makes sure that a late older result had its chance to replace the newer one.
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return outil.recus() >= 3; }));
    EXPECT_EQ(grisCentre(outil.image()), 140);

    QSignalSpy messages(&outil, &OutilAvantApres::messageRendu);
    const QImage gardee = outil.image();
    // Settings that do not parse are reported during the call itself, without waiting for a
    // render.
    outil.poserReference(photo(*c, fichier("r1.dng"), "{pas du json"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).at(0).toString().startsWith(QStringLiteral("Avant indisponible\u00a0: ")));
    {
        std::lock_guard<std::mutex> l(moteur.verrou);
        moteur.erreur = "Rendu refusé";
    }
    const quint64 recus = outil.recus();
    outil.poserReference(photo(*c, fichier("r2.dng"), reglagesExposition(0.5)));
    ASSERT_TRUE(attendreResultat(recus));
    ASSERT_EQ(messages.count(), 2);
    // Equal cache keys mean the same image data is still held, not just a new image that looks
    // alike.
    EXPECT_EQ(outil.image().cacheKey(), gardee.cacheKey()) << "a faulty reference leaves the before image";
    EXPECT_TRUE(outil.libelle().isEmpty());
}

TEST_F(OutilAvantApresTest, APhotoChangeClearsTheBeforeStateAndDropsItsResult) {
    ouvrir("a.dng", 1.0);
    moteur.delaiMs = 200;
    outil.copierCourant();
    ASSERT_TRUE(outil.basculer());
    EXPECT_EQ(outil.choisirCoteACote(2, false), QString());
    // The render for a.dng is still delayed here. Its result is counted when it arrives, but must
    // not appear as the before image of b.dng.
    ouvrir("b.dng", 0.5);
    EXPECT_FALSE(outil.reglagesAvant().has_value());
    EXPECT_FALSE(outil.actif());
    EXPECT_EQ(outil.mode(), 0);
    EXPECT_FALSE(outil.demande());
    ASSERT_TRUE(attendreResultat(0));
    EXPECT_TRUE(outil.image().isNull()) << "the result of the other photo is dropped";

    // Sets image, display and mode directly, so that closing the photo is tested without another
    // render.
    outil.poserEtat(QImage(4, 4, QImage::Format_RGB32), true, 1);
    session.clearPhoto();
    EXPECT_TRUE(outil.image().isNull());
    EXPECT_FALSE(outil.actif());
    EXPECT_EQ(outil.mode(), 0);
}

}  // namespace
}  // namespace vantorel
