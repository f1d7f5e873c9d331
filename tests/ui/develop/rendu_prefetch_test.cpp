/*
 * Runs the prefetch of neighbouring photos against a real preview pyramid and master store, with a
 * test engine that counts decodes and renders. A task reaches the store only through its
 * callbacks. For each neighbour it finds or decodes the master, renders it with the stored
 * settings, writes the preview levels when some are missing and keeps the render beside the
 * master. A shared token compared with the value noted in the task ends the job once another photo
 * is opened.
 */
#include "ui/develop/render_scheduler_prefetch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/ui/develop/rendu_test_support.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel::rendu {
namespace {

using arl_rendu::MoteurTest;

class RenduPrefetch : public ::testing::Test {
protected:
    void SetUp() override {
        arl_rendu::application();
        ASSERT_TRUE(dossier_.isValid());
        PreviewPyramid::Config c;
        c.cacheDir = dossier_.path() + "/apercus";
        c.threads = 1;
        c.budgetBytes = int64_t(1) << 30;
        pyramide_ = std::make_shared<PreviewPyramid>(c);
        // The starting value 5 is what the abandonment test relies on when it stores 6.
        jeton_ = std::make_shared<std::atomic<qint64>>(5);
    }

    // Writes a few bytes of text, not a photo, so the decoded image has to come from the test
    // engine. EXPECT is used because ASSERT cannot return from a function that gives back a value.
    QString fichier(const QString& nom) {
        const QString p = dossier_.path() + "/" + nom;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("photo " + nom.toUtf8());
        return p;
    }

    // Notes the token's value at the moment of the call, so a later change makes the task stale.
    // The callbacks hold their own copy of the `etat_` pointer: a test that replaces the store
    // must build a new task to use the new one.
    TachePrefetch tache(QList<VoisinPrefetch> voisins) {
        TachePrefetch t;
        t.pyramide = pyramide_;
        t.jeton = jeton_;
        t.valeurJeton = jeton_->load();
        t.lire = [e = etat_](const QString& p) { return MagasinMaitres::lire(e, p); };
        t.inserer = [e = etat_](const QString& p, std::shared_ptr<ImageBuffer> i) {
            MagasinMaitres::inserer(e, p, std::move(i));
        };
        t.aRendu = [e = etat_](const QString& p, const std::shared_ptr<const ImageBuffer>& m,
                               const engine::DevelopParams& r, float iso, const std::shared_ptr<const MoteurRendu>& mo) {
            return !MagasinMaitres::renduGarde(e, p, m, r, iso, mo).isNull();
        };
        t.garderRendu = [e = etat_](const QString& p, RenduGarde r) { MagasinMaitres::garderRendu(e, p, std::move(r)); };
        t.voisins = std::move(voisins);
        t.moteur = moteur;
        return t;
    }

    bool complet(const QString& p) const {
        return pyramide_->isCached(p, PreviewPyramid::Half) && pyramide_->isCached(p, PreviewPyramid::Quarter) &&
               pyramide_->isCached(p, PreviewPyramid::Eighth);
    }

    QTemporaryDir dossier_;
    std::shared_ptr<PreviewPyramid> pyramide_;
    std::shared_ptr<std::atomic<qint64>> jeton_;
    std::shared_ptr<MagasinMaitres> etat_ = std::make_shared<MagasinMaitres>();
    MoteurTest moteur_;
    // Members are initialised in declaration order, so this line must stay below `moteur_`, from
    // which it is made.
    std::shared_ptr<const MoteurRendu> moteur = moteur_.moteur();
};

TEST_F(RenduPrefetch, EachNeighbourIsRenderedWithItsStoredSettings) {
    VoisinPrefetch edite{fichier("edite.dng"), R"({"v":1,"tone":{"exposure":2}})", nullptr, 11, 400};
    VoisinPrefetch illisible{fichier("illisible.dng"), "{\"exposure\": ", nullptr, 12, 0};
    VoisinPrefetch absent{dossier_.path() + "/absent.dng", "{}", nullptr, 13, 0};
    // The broken settings come last, after the missing file, so the job must carry on past a
    // neighbour it skips. The two decodes are those of `edite` and `illisible`.
    const BilanPrefetch b = executerPrefetch(tache({edite, absent, illisible, VoisinPrefetch{}}));
    EXPECT_FALSE(b.abandonne);
    EXPECT_EQ(b.decodes, 2) << "the missing file and the empty path are skipped";
    ASSERT_EQ(b.rendus, 1);
    {
        // The list of seen settings is guarded by the engine's mutex, so it is read under the
        // lock.
        std::lock_guard<std::mutex> l(moteur_.verrou);
        ASSERT_EQ(moteur_.reglagesVus.size(), 1u);
        EXPECT_DOUBLE_EQ(moteur_.reglagesVus[0].exposure, 2.0) << "never the default settings";
    }
    EXPECT_TRUE(complet(edite.chemin));
    // The levels show the edited render (grey 180), not a default one (100).
    const QImage niveau = pyramide_->cachedLevel(edite.chemin, 1);
    ASSERT_FALSE(niveau.isNull());
    // The level has been scaled, written and read back, so 6 grey steps are allowed. The kept
    // render below is compared exactly.
    EXPECT_NEAR(qGray(niveau.pixel(niveau.width() / 2, niveau.height() / 2)), 180, 6);
    // Unreadable settings: the master is kept, nothing is written.
    EXPECT_TRUE(MagasinMaitres::lire(etat_, illisible.chemin));
    EXPECT_FALSE(pyramide_->isCached(illisible.chemin, PreviewPyramid::Half));

    // The render is kept beside the master, with the settings it was made
    // with: a step to the neighbour shows it without rendering again.
    EXPECT_EQ(b.gardes, 1);
    // The lookup repeats the neighbour's own settings and its ISO of 400; any other value would
    // find nothing.
    const QImage garde = MagasinMaitres::renduGarde(etat_, edite.chemin, MagasinMaitres::lire(etat_, edite.chemin),
                                                    *reglagesVoisin(edite), 400, moteur);
    ASSERT_FALSE(garde.isNull());
    EXPECT_EQ(qGray(garde.pixel(0, 0)), 180);

    // Master, render and levels there: a second walk costs nothing.
    const int rendusAvant = moteur_.rendus.load();
    const BilanPrefetch b2 = executerPrefetch(tache({edite}));
    EXPECT_EQ(b2.decodes, 0);
    EXPECT_EQ(b2.rendus, 0);
    EXPECT_EQ(moteur_.rendus.load(), rendusAvant);

    // Settings edited since: rendered again for the store, levels untouched.
    edite.reglagesJson = R"({"v":1,"tone":{"exposure":1}})";
    const BilanPrefetch b3 = executerPrefetch(tache({edite}));
    // `rendus` counts neighbours whose levels were written and `gardes` counts renders kept in the
    // store. The levels are already complete, so only the second one moves.
    EXPECT_EQ(b3.rendus, 0);
    EXPECT_EQ(b3.gardes, 1);
}

TEST_F(RenduPrefetch, CompleteLevelsAreNeverRewrittenAndAMissingMasterIsStillDecoded) {
    VoisinPrefetch v{fichier("v.dng"), R"({"v":1,"tone":{"exposure":1}})", nullptr, 1, 0};
    ASSERT_EQ(executerPrefetch(tache({v})).rendus, 1);
    etat_ = std::make_shared<MagasinMaitres>();  // the master forgotten, the levels kept
    const BilanPrefetch b = executerPrefetch(tache({v}));
    EXPECT_EQ(b.decodes, 1);
    EXPECT_EQ(b.rendus, 0);
    EXPECT_EQ(b.gardes, 1) << "the new master is rendered for the store only";
    EXPECT_TRUE(MagasinMaitres::lire(etat_, v.chemin));

    // One level missing: the neighbour is rendered again.
    QFile::remove(pyramide_->cacheFilePath(v.chemin, PreviewPyramid::Quarter));
    // One missing level out of three is enough to write again, even though the master and its
    // render are already in the store.
    EXPECT_EQ(executerPrefetch(tache({v})).rendus, 1);
    EXPECT_TRUE(complet(v.chemin));
}

TEST_F(RenduPrefetch, AnotherPhotoOpenedDuringADecodeDropsTheImageAndEndsTheJob) {
    VoisinPrefetch a{fichier("a.dng"), "{}", nullptr, 1, 0};
    VoisinPrefetch b{fichier("b.dng"), "{}", nullptr, 2, 0};
    {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        // Moves the token from 5 to 6 in the middle of the decode. The job can notice only
        // afterwards, so it must check again before inserting the image.
        moteur_.pendantDecode = [j = jeton_] { j->store(6); };
    }
    const BilanPrefetch r = executerPrefetch(tache({a, b}));
    EXPECT_TRUE(r.abandonne);
    EXPECT_EQ(moteur_.decodes.load(), 1) << "the second neighbour is never decoded";
    EXPECT_FALSE(MagasinMaitres::lire(etat_, a.chemin)) << "the decoded image is dropped";
    EXPECT_EQ(moteur_.rendus.load(), 0);
    EXPECT_FALSE(pyramide_->isCached(a.chemin, PreviewPyramid::Half));

    // A token already changed: nothing at all.
    const TachePrefetch t = [&] {
        TachePrefetch x = tache({a});
        // A task built now would note the current 6, so the old value is put back to make it stale
        // from the start.
        x.valeurJeton = 5;
        return x;
    }();
    EXPECT_TRUE(executerPrefetch(t).abandonne);
    // Still the single decode of the first run: the stale task stopped before touching the engine.
    EXPECT_EQ(moteur_.decodes.load(), 1);
}

}  // namespace
}  // namespace vantorel::rendu
