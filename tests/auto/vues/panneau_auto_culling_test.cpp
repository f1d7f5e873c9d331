// The Auto panel's culling pass and its end: measures taken through a loader
// double, the decisions applied to the flags with the culling memory saved
// first, the review rows and the status text; stops, flags changed during the
// pass, a catalogue switch, a memory that cannot be saved.
#include "tests/auto/vues/panneau_auto_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFileInfo>
#include <QSignalSpy>
#include <QJsonObject>
#include <QTreeWidget>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "tests/support/attente_gtest.h"

#include "ai/face_models.h"
#include "catalog/catalog.h"
#include "ui/library/magasin_culling.h"

namespace vantorel::essaisculling {
namespace {

using essaispanneau::Contexte;

const QString kNbsp = QStringLiteral("\u00a0");
// Closes the status text when the eyes were asked for and no detector is there. The leading space
// belongs to it, as it follows the counts directly.
const QString kYeuxAbsents = " Yeux non évalués" + kNbsp + ": paquet de modèles des visages absent.";

// Pictures by file name: "flou" a faint checkerboard (blurred), "illisible"
// none; any other a sharp checkerboard. While held,
// each load waits until let go.
struct Chargeur {
    // Guards `retenu` only. The two counters are atomic because the pass's workers raise them
    // while the test's thread reads them without the lock.
    std::mutex m;
    std::condition_variable cv;
    bool retenu = false;
    std::atomic<int> enCours{0};
    std::atomic<int> appels{0};

    void retenir() {
        std::lock_guard<std::mutex> v(m);
        retenu = true;
    }
    void lacher() {
        {
            // The inner block frees the mutex before notify_all(), so a woken load does not run
            // straight into a lock still held here.
            std::lock_guard<std::mutex> v(m);
            retenu = false;
        }
        cv.notify_all();
    }
    PanneauAuto::ChargeurImages fonction() {
        // The function keeps a pointer to this object, which therefore has to outlive each panel
        // it is given to. The fixture holds it as a member, while the panels are locals of the
        // tests.
        return [this](const tri::PhotoATrier& p, QString*, QString* erreur) {
            ++appels;
            // Raised before the wait, so a test that sees enCours at 1 knows that a load has begun
            // and, while held, cannot have finished.
            ++enCours;
            {
                std::unique_lock<std::mutex> v(m);
                // The predicate covers both a spurious wake-up and a lacher() that came before the
                // wait, in which case the load goes straight on.
                cv.wait(v, [this] { return !retenu; });
            }
            --enCours;
            // Only the start of the name counts, so "flou-1.jpg" and "flou-3.jpg" are both blurred
            // and one test can hold several photos of a kind.
            const QString nom = QFileInfo(p.chemin).completeBaseName();
            if (nom.startsWith(QLatin1String("illisible"))) {
                *erreur = QStringLiteral("image illisible");
                return QImage();
            }
            // Both pictures have the same pattern and differ only in contrast, 0.01 against 1.0,
            // which is enough to make the first count as blurred.
            return tri::ramenerPourAnalyse(essaisvues::damierContraste(nom.startsWith(QLatin1String("flou")) ? 0.01 : 1.0));
        };
    }
};

// Runs real culling passes on two workers, with pictures that come from the loader double and not
// from disk. No Auto worker double is installed, as the sharpness measures here are taken from
// those pictures.
class PassageCullingTest : public ::testing::Test {
protected:
    void SetUp() override {
        essaispanneau::preparer();
        PanneauAuto::imposerNombreFils(2);
    }
    void TearDown() override {
        // Comes first: a test that failed while loads were held would otherwise leave workers
        // waiting with nobody to wake them.
        chargeur.lacher();
        PanneauAuto::imposerNombreFils(0);
    }
    // Bursts are off unless asked for, so that each photo is judged on its own and look-alike
    // checkerboards are not rejected as copies of each other.
    std::unique_ptr<PanneauAuto> panneau(Contexte& c, bool rafales = false, bool yeux = true) {
        auto p = std::make_unique<PanneauAuto>(c.fabriquer(), nullptr);
        p->choisirMode(PanneauAuto::Culling);
        p->setRacineModeles(sansModeles.path());
        p->setChargeurImages(chargeur.fonction());
        // Starts from the default settings and replaces two keys, so the other settings keep their
        // defaults and the tests need not list them.
        QJsonObject r = autotri::ReglagesCulling{}.versJson();
        r.insert(QStringLiteral("rafales"), rafales);
        r.insert(QStringLiteral("yeux"), yeux);
        p->poserReglages(PanneauAuto::Culling, r);
        return p;
    }
    // QTRY keeps the event loop turning while it waits, which a plain sleep would not do, and
    // gives up after 20 seconds.
    static void attendreFin(const PanneauAuto& p) { QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 20000); }
    // -100 stands for a photo that is not found, outside the -1, 0 and 1 that flags take here.
    static int drapeau(Catalog& c, qint64 id) {
        const std::optional<PhotoRecord> r = c.photoById(id);
        return r ? r->flag : -100;
    }
    static QTreeWidget* arbre(PanneauAuto& p) { return p.findChild<QTreeWidget*>(QStringLiteral("autoRaisons")); }
    // Rows are found by the photo id stored in the first column, so the tests do not depend on the
    // order in which the panel shows them.
    static QTreeWidgetItem* ligneDe(PanneauAuto& p, qint64 id) {
        QTreeWidget* a = arbre(p);
        for (int i = 0; i < a->topLevelItemCount(); ++i)
            if (a->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id) return a->topLevelItem(i);
        return nullptr;
    }
    static QList<qint64> tous(const essaisvues::CatalogueEssai& ce) { return QList<qint64>(ce.ids.begin(), ce.ids.end()); }

    Chargeur chargeur;
    // Stays empty, so no face model is found whatever the machine has installed, and lasts as long
    // as the fixture.
    QTemporaryDir sansModeles;
};

TEST_F(PassageCullingTest, DecisionsSetTheFlagsAndTheMemoryBeforeTheStatusSaysWhat) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "net-b.jpg", "deja.jpg", "flou.jpg", "illisible.jpg"});
    ASSERT_TRUE(ce.catalogue);
    // Kept before the pass begins: the pass reaches the same decision for it, so its flag must
    // come out unchanged and still be recorded.
    ASSERT_TRUE(ce.catalogue->setFlag(ce.ids[2], 1));
    Contexte c;
    c.catalogue = ce.catalogue;
    QList<qint64> modifiees, rejets;
    ContextePanneauAuto ctx = c.fabriquer();
    // This callback adds up the ids of all its calls while the next one keeps only its last call,
    // so a photo announced twice as modified would show in the comparison below.
    ctx.photosModifiees = [&](const QList<qint64>& ids) { modifiees += ids; };
    ctx.rejetsActualises = [&](const QList<qint64>& ids) { rejets = ids; };
    // Built by hand and not through panneau(), because the two callbacks must be in the context
    // before the panel receives it.
    PanneauAuto p(ctx, nullptr);
    p.choisirMode(PanneauAuto::Culling);
    p.setRacineModeles(sansModeles.path());
    p.setChargeurImages(chargeur.fonction());
    QJsonObject r = autotri::ReglagesCulling{}.versJson();
    r.insert(QStringLiteral("rafales"), false);
    p.poserReglages(PanneauAuto::Culling, r);
    QSignalSpy album(&p, &PanneauAuto::albumRejeteesActualise);

    ASSERT_TRUE(p.appliquerA(tous(ce)));
    EXPECT_EQ(p.libelleDuPassage(), "Culling de 5 photos…");
    attendreFin(p);

    // The three kept are both sharp photos and the one already flagged. The unreadable one is
    // neither kept nor rejected: it is counted as to check and its flag stays at 0.
    const QString attendu = "Culling" + kNbsp + ": 3 retenues, 1 rejetée (1 floue), 1 à vérifier." + kYeuxAbsents;
    EXPECT_EQ(p.libelleDuPassage(), attendu);
    EXPECT_EQ(c.messages.value(c.messages.size() - 1), attendu);
    for (int i : {0, 1, 2}) EXPECT_EQ(drapeau(*ce.catalogue, ce.ids[i]), 1) << i;
    EXPECT_EQ(drapeau(*ce.catalogue, ce.ids[3]), -1);
    EXPECT_EQ(drapeau(*ce.catalogue, ce.ids[4]), 0);
    EXPECT_TRUE(p.revueEnAttente());
    EXPECT_TRUE(p.revueIssueDuTri());
    EXPECT_EQ(p.aVerifierPassage(), QList<qint64>{ce.ids[4]});
    EXPECT_EQ(album.count(), 1);
    // The photo already kept is recorded (before equal to set) and counted, not written.
    const QList<qint64> enregistrees{ce.ids[0], ce.ids[1], ce.ids[2], ce.ids[3]};
    EXPECT_EQ(modifiees, enregistrees);
    EXPECT_EQ(rejets, QList<qint64>{ce.ids[3]});
    // Four and not five: a photo to check gets no flag from the pass, so there is nothing of it to
    // undo.
    EXPECT_EQ(p.drapeauxPosesPassage().size(), 4);
    EXPECT_EQ(p.drapeauxPosesPassage().value(ce.ids[3]), -1);
    EXPECT_TRUE(p.groupesRafalesPassage().isEmpty());
    // No row is selected when the pass found no burst; the burst test below shows the other case.
    EXPECT_EQ(arbre(p)->currentItem(), nullptr);

    autotri::MagasinCulling memoire;
    // A new store reads the file back, so these checks bear on what was saved and not on what the
    // panel holds in memory.
    ASSERT_TRUE(memoire.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(ce.cheminCatalogue()))));
    ASSERT_EQ(memoire.dernierPassage.size(), 4);
    EXPECT_EQ(memoire.dernierPassage[2].id, ce.ids[2]);
    // Before and after are both 1 for the photo already kept, so an undo would leave it kept
    // instead of clearing it to 0.
    EXPECT_EQ(memoire.dernierPassage[2].avant, 1);
    EXPECT_EQ(memoire.dernierPassage[2].pose, 1);
    EXPECT_EQ(memoire.dernierPassage[3].raison, autotri::raisonFloue());
    EXPECT_EQ(memoire.raisons.value(ce.ids[3]), autotri::raisonFloue());
    // Only a rejected photo has a reason stored, whereas a sharpness is kept for each of the four
    // photos that could be measured.
    EXPECT_EQ(memoire.raisons.size(), 1);
    EXPECT_EQ(memoire.nettetes.size(), 4);

    ASSERT_EQ(arbre(p)->topLevelItemCount(), 5);
    QTreeWidgetItem* flou = ligneDe(p, ce.ids[3]);
    ASSERT_NE(flou, nullptr);
    // The first column joins name, verdict and reasons into one text. The parts also remain apart
    // in the other columns and in the item's data: the flag at UserRole + 1 and the bare name at
    // UserRole + 2.
    EXPECT_EQ(flou->text(0), "flou.jpg  \u00b7  Rejetée\n" + autotri::raisonFloue());
    EXPECT_EQ(flou->text(1), "Rejetée");
    EXPECT_EQ(flou->toolTip(0), autotri::raisonFloue());
    EXPECT_EQ(flou->toolTip(2), autotri::raisonFloue());
    EXPECT_EQ(flou->data(0, Qt::UserRole + 1).toInt(), -1);
    EXPECT_EQ(flou->data(0, Qt::UserRole + 2).toString(), "flou.jpg");
    EXPECT_EQ(ligneDe(p, ce.ids[4])->text(1), "À vérifier");
    EXPECT_EQ(ligneDe(p, ce.ids[0])->text(0), "net-a.jpg  \u00b7  Retenue");
}

TEST_F(PassageCullingTest, EveryPhotoToCheckChangesNoFlagAndLeavesAnEmptyLastPass) {
    essaisvues::CatalogueEssai ce({"illisible-1.jpg", "illisible-2.jpg", "illisible-3.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    // Bursts on and eyes off: photos without a picture must not be grouped as copies of each
    // other, and the status ends without the sentence about the eyes.
    auto p = panneau(c, true, false);
    ASSERT_TRUE(p->appliquerA(tous(ce)));
    attendreFin(*p);
    // French keeps the singular for zero, and the bracket with the reasons is left out when
    // nothing is rejected.
    EXPECT_EQ(p->libelleDuPassage(), "Culling" + kNbsp + ": 0 retenue, 0 rejetée, 3 à vérifier.");
    EXPECT_EQ(p->aVerifierPassage(), tous(ce));
    for (qint64 id : ce.ids) EXPECT_EQ(drapeau(*ce.catalogue, id), 0);
    autotri::MagasinCulling memoire;
    memoire.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(ce.cheminCatalogue())));
    EXPECT_TRUE(memoire.dernierPassage.isEmpty());
    EXPECT_TRUE(p->drapeauxPosesPassage().isEmpty());
}

TEST_F(PassageCullingTest, ABurstRejectsItsCopiesAndCountsEachReasonOfAPhoto) {
    // Three blurred checkerboards a second apart: one burst, all blurred.
    essaisvues::CatalogueEssai ce({"flou-1.jpg", "flou-2.jpg", "flou-3.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c, true, false);
    ASSERT_TRUE(p->appliquerA(tous(ce)));
    attendreFin(*p);
    // A photo counts once among the rejected but once under each of its reasons: 3 blurred and 2
    // copies make 5 reasons for 3 photos. The burst's pick is not a copy, yet it is rejected all
    // the same for being blurred.
    EXPECT_EQ(p->libelleDuPassage(), "Culling" + kNbsp + ": 0 retenue, 3 rejetées (3 floues, 2 doublons).");
    ASSERT_EQ(p->groupesRafalesPassage().size(), 1);
    EXPECT_EQ(p->groupesRafalesPassage().value(0), tous(ce));
    ASSERT_NE(arbre(*p)->currentItem(), nullptr);
    // When there is a burst the panel selects a row, here that of the burst's first photo.
    EXPECT_EQ(arbre(*p)->currentItem()->data(0, Qt::UserRole).toLongLong(), ce.ids[0]);
    for (qint64 id : ce.ids) EXPECT_EQ(drapeau(*ce.catalogue, id), -1);
}

TEST_F(PassageCullingTest, AFlagChangedDuringThePassIsKeptAndNotRecorded) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "flou.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    // Held before the pass starts, or a fast worker could finish both photos before the flag is
    // changed by hand.
    chargeur.retenir();
    ASSERT_TRUE(p->appliquerA(tous(ce)));
    QTRY_VERIFY(chargeur.enCours.load() >= 1);
    // The pass would reject this blurred photo, so setting it to 1 makes a flag overwritten by the
    // pass easy to see.
    ASSERT_TRUE(ce.catalogue->setFlag(ce.ids[1], 1));
    chargeur.lacher();
    attendreFin(*p);
    EXPECT_EQ(drapeau(*ce.catalogue, ce.ids[1]), 1);
    EXPECT_EQ(ligneDe(*p, ce.ids[1])->text(1), "Choix manuel conservé");
    EXPECT_FALSE(p->drapeauxPosesPassage().contains(ce.ids[1]));
    // The photo kept by hand enters neither count: only the sharp one is kept and the rejected
    // stay at 0, although the blurred one was measured.
    EXPECT_EQ(p->libelleDuPassage(), "Culling" + kNbsp + ": 1 retenue, 0 rejetée." + kYeuxAbsents);
}

TEST_F(PassageCullingTest, AStopSetsNoFlag) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "flou.jpg", "net-b.jpg", "net-c.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    chargeur.retenir();
    ASSERT_TRUE(p->appliquerA(tous(ce)));
    // Waits for both workers to be inside a load, with two of the four photos not yet begun.
    QTRY_VERIFY(chargeur.enCours.load() == 2);
    // The stop is asked for before the loads are let go. In the other order a freed worker could
    // take a third photo first, and the count of 2 below would depend on timing.
    p->arreter();
    chargeur.lacher();
    attendreFin(*p);
    EXPECT_EQ(chargeur.appels.load(), 2);
    EXPECT_EQ(p->libelleDuPassage(), "Culling arrêté" + kNbsp + ": aucun drapeau posé.");
    EXPECT_EQ(c.messages.value(c.messages.size() - 1), p->libelleDuPassage());
    for (qint64 id : ce.ids) EXPECT_EQ(drapeau(*ce.catalogue, id), 0);
    EXPECT_FALSE(p->revueEnAttente());
}

TEST_F(PassageCullingTest, ACatalogueSwitchDuringThePassWritesNothing) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "flou.jpg"});
    // Same photo names in another catalogue file, so flags written to the wrong catalogue would
    // show up on its photos.
    essaisvues::CatalogueEssai autre({"net-a.jpg", "flou.jpg"}, "autre.vtcat");
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    chargeur.retenir();
    ASSERT_TRUE(p->appliquerA(tous(ce)));
    QTRY_VERIFY(chargeur.enCours.load() >= 1);
    // Let go before the switch, so that catalogueChange() meets no worker held by the test; the
    // loads may end before, during or after it.
    chargeur.lacher();
    p->catalogueChange();
    c.catalogue = autre.catalogue;
    EXPECT_FALSE(p->passageEnCours());
    // Lets an end of pass still waiting in the event queue arrive now. Without this turn the
    // checks could succeed merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    for (const auto* k : {&ce, &autre})
        for (qint64 id : k->ids) EXPECT_EQ(drapeau(*k->catalogue, id), 0);
    // Not even the memory file may appear, since it is saved ahead of the flags and would be the
    // first trace of a pass that went on.
    EXPECT_FALSE(QFile::exists(
        autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(ce.cheminCatalogue()))));
    EXPECT_TRUE(p->photosDuDernierPassage().isEmpty());
}

TEST_F(PassageCullingTest, AMemoryThatCannotBeSavedStopsBeforeAnyFlag) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "flou.jpg"});
    // A folder where the memory's file goes: its save fails.
    ASSERT_TRUE(QDir().mkpath(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(ce.cheminCatalogue()))));
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    ASSERT_TRUE(p->appliquerA(tous(ce)));
    attendreFin(*p);
    EXPECT_EQ(p->libelleDuPassage(), "Le suivi du tri n’a pas pu être enregistré.");
    EXPECT_EQ(c.messages.value(c.messages.size() - 1), p->libelleDuPassage());
    // Memory first, flags second: when the save fails no flag has moved yet, so the catalogue
    // never holds flags from a pass that has no record to undo it by.
    for (qint64 id : ce.ids) EXPECT_EQ(drapeau(*ce.catalogue, id), 0);
    EXPECT_FALSE(p->revueEnAttente());
    EXPECT_TRUE(p->drapeauxPosesPassage().isEmpty());
}

TEST_F(PassageCullingTest, MissingIdsAreSkippedAndNoneFoundKeepsThePreviousReview) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "flou.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    // The first id lies 50 past a real one in a catalogue of two photos, so it matches none.
    const QList<qint64> demandes{ce.ids[0] + 50, ce.ids[0], ce.ids[1]};
    ASSERT_TRUE(p->appliquerA(demandes));
    ASSERT_TRUE(p->etatDuPassage());
    // The total counts the 2 photos found, while the list of the last pass keeps the 3 ids as they
    // were asked for.
    EXPECT_EQ(p->etatDuPassage()->total, 2u);
    EXPECT_EQ(p->photosDuDernierPassage(), demandes);
    attendreFin(*p);
    EXPECT_EQ(p->etatDuPassage()->mesures.size(), 2);
    ASSERT_TRUE(p->revueEnAttente());

    // No id found: nothing of the awaiting review changes.
    EXPECT_FALSE(p->appliquerA({ce.ids[0] + 90}));
    EXPECT_EQ(c.messages.value(c.messages.size() - 1), "Auto" + kNbsp + ": aucune des photos visées n'est dans le catalogue.");
    EXPECT_TRUE(p->revueEnAttente());
    EXPECT_EQ(p->photosDuDernierPassage(), demandes);
    EXPECT_EQ(arbre(*p)->topLevelItemCount(), 2);
}

TEST_F(PassageCullingTest, TheEyesUseTheGivenDetectorOneCallAtATime) {
    essaisvues::CatalogueEssai ce({"net-a.jpg", "net-b.jpg", "net-c.jpg", "net-d.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    // The sentence about missing models is due only when the eyes are asked for and no detector is
    // given: not when they are switched off, nor when a detector answers.
    struct Cas {
        bool yeux;
        bool detecteur;
        bool phrase;
    } cas[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::to_string(k.yeux) + std::to_string(k.detecteur));
        auto p = panneau(c, false, k.yeux);
        std::atomic<int> appels{0}, dedans{0}, auPlus{0};
        if (k.detecteur)
            p->setDetecteurVisages([&](const ai::PlanF32&, std::vector<ai::Visage>* v, std::string*) {
                // The number of calls inside at once, this one included. Its highest value must
                // stay at 1 although four workers run, which shows that the panel calls the
                // detector for one photo at a time.
                const int n = ++dedans;
                auPlus = std::max(auPlus.load(), n);
                ++appels;
                // No face found, but true is returned: an empty answer is a success and does not
                // bring the sentence about missing models.
                v->clear();
                --dedans;
                return true;
            });
        // Replaces the two workers of SetUp() before the pass starts, to give detector calls a
        // real chance to overlap.
        PanneauAuto::imposerNombreFils(4);
        ASSERT_TRUE(p->appliquerA(tous(ce)));
        attendreFin(*p);
        EXPECT_EQ(p->libelleDuPassage().endsWith(kYeuxAbsents), k.phrase) << p->libelleDuPassage().toStdString();
        EXPECT_EQ(appels.load() > 0, k.detecteur);
        EXPECT_LE(auPlus.load(), 1);
        // Clears the flags so that the next case starts from the same unflagged photos.
        for (qint64 id : ce.ids) ASSERT_TRUE(ce.catalogue->setFlag(id, 0));
    }
}

TEST(PassageCullingFils, HalfTheIdealThreadsFromFourUpToFour) {
    // Half the threads rounded down, held between 1 and 4: 3 gives 1, 5 gives 2, 7 gives 3, and 16
    // would give 8 but stops at 4.
    const std::pair<int, int> cas[] = {{1, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {16, 4}};
    for (const auto& [m, n] : cas) EXPECT_EQ(PanneauAuto::nombreFilsCulling(m), n) << m;
}

TEST(PassageCullingDates, TheThreeStoredForms) {
    // A date may be stored with milliseconds, without them, or with a space in place of the T. An
    // empty text gives a null date and not an error.
    const struct {
        QString stockee;
        QDateTime attendue;
    } cas[] = {
        {"", QDateTime()},
        {"2024-05-01T10:00:03.250", QDateTime(QDate(2024, 5, 1), QTime(10, 0, 3, 250))},
        {"2024-05-01T10:00:03", QDateTime(QDate(2024, 5, 1), QTime(10, 0, 3))},
        {"2024-05-01 10:00:03", QDateTime(QDate(2024, 5, 1), QTime(10, 0, 3))},
    };
    for (const auto& k : cas) {
        const QDateTime d = datePriseStockee(k.stockee);
        EXPECT_EQ(d.isNull(), k.attendue.isNull()) << k.stockee.toStdString();
        EXPECT_EQ(d, k.attendue) << k.stockee.toStdString();
    }
    EXPECT_FALSE(datePriseStockee("hier").isValid());
}

TEST(LigneRaison, NameVerdictAndReasons) {
    const struct {
        QString nom, avis, motifs, texte;
    } cas[] = {
        {"a.jpg", "Retenue", "", "a.jpg  \u00b7  Retenue"},
        {"a.jpg", "Rejetée", "floue, doublon", "a.jpg  \u00b7  Rejetée\nfloue, doublon"},
        {"", "Rejetée", "floue", "Rejetée\nfloue"},
        {"a.jpg", "", "floue", "a.jpg\nfloue"},
        {"<b>a</b>.jpg", "", "", "<b>a</b>.jpg"},
    };
    for (const auto& k : cas) {
        QTreeWidgetItem l;
        // composerLigneRaison() reads these three places and writes the first column's text and
        // tooltip, so they have to be filled before the call.
        l.setData(0, Qt::UserRole + 2, k.nom);
        l.setText(1, k.avis);
        l.setText(2, k.motifs);
        PanneauAuto::composerLigneRaison(&l);
        EXPECT_EQ(l.text(0), k.texte);
        EXPECT_EQ(l.toolTip(0), k.motifs);
    }
    // A null row is accepted; the test only needs the call to return.
    PanneauAuto::composerLigneRaison(nullptr);
}

}  // namespace
}  // namespace vantorel::essaisculling

namespace vantorel::essaisculling {
namespace {

// The real loader over the camera files of the test data: every photo gets
// a decision, the flags set are those the culling memory read back records.
TEST(PassageCullingFichiers, CameraFilesGetFlagsAndAMemoryTheLibraryReads) {
    const QDir donnees(QStringLiteral(ARL_TESTDATA_DIR));
    QStringList fichiers;
    // Sorted by name, so the photos are added in the same order on each run.
    for (const QString& nom : QDir(donnees.filePath("jpeg")).entryList({"*.JPG", "*.jpg", "*.HEIC"}, QDir::Files, QDir::Name))
        fichiers << donnees.filePath("jpeg/" + nom);
    if (QFileInfo::exists(donnees.filePath("raw/colorchart.dng"))) fichiers << donnees.filePath("raw/colorchart.dng");
    // Two photos are the least this test needs, as it later expects at least two valid measures;
    // with fewer it is skipped and not failed.
    if (fichiers.size() < 2) GTEST_SKIP() << "no test data in " << ARL_TESTDATA_DIR;
    essaispanneau::preparer();
    testsupport::TempDir dossier;
    std::string erreur;
    Contexte c;
    c.catalogue = std::shared_ptr<Catalog>(Catalog::open(dossier.path().string() + "/reel.vtcat", &erreur));
    ASSERT_TRUE(c.catalogue) << erreur;
    QList<qint64> ids;
    for (const QString& f : fichiers) {
        PhotoRecord r;
        r.file_path = SharedText(f.toStdString());
        r.file_name = SharedText(QFileInfo(f).fileName().toStdString());
        const std::optional<std::int64_t> id = c.catalogue->addPhoto(r, &erreur);
        ASSERT_TRUE(id) << erreur;
        ids << *id;
    }
    QTemporaryDir apercus, sansModeles;
    PanneauAuto p(c.fabriquer(), nullptr);
    p.choisirMode(PanneauAuto::Culling);
    p.setRacineModeles(sansModeles.path());
    // Previews go to a folder removed with the test. No loader is set on this panel, so the
    // pictures come from the real files.
    p.setDossierApercus(apercus.path());
    ASSERT_TRUE(p.appliquerA(ids));
    // Four minutes in place of 20 seconds, because camera files are really decoded here.
    QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 240000);
    EXPECT_TRUE(p.libelleDuPassage().startsWith("Culling\u00a0: ")) << p.libelleDuPassage().toStdString();
    EXPECT_TRUE(p.revueEnAttente());
    const auto e = p.etatDuPassage();
    ASSERT_TRUE(e);
    int mesurees = 0;
    for (const autotri::MesureCulling& m : e->mesures) mesurees += m.valide ? 1 : 0;
    EXPECT_GE(mesurees, 2);
    EXPECT_FALSE(p.drapeauxPosesPassage().isEmpty());

    autotri::MagasinCulling memoire;
    ASSERT_TRUE(memoire.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(c.catalogue->catalogPath()))));
    // Equal sizes together with the loop below make the two records match entry for entry; the
    // loop alone would miss a flag that the memory left out.
    ASSERT_EQ(memoire.dernierPassage.size(), p.drapeauxPosesPassage().size());
    for (const autotri::MagasinCulling::Entree& entree : memoire.dernierPassage) {
        EXPECT_EQ(p.drapeauxPosesPassage().value(entree.id), entree.pose) << entree.id;
        EXPECT_EQ(c.catalogue->photoById(entree.id)->flag, entree.pose) << entree.id;
        // The photos were just added and never flagged, so each entry starts from 0.
        EXPECT_EQ(entree.avant, 0);
        // Holds both ways: a rejected photo must have a reason, and a kept one must have none.
        EXPECT_EQ(memoire.raisons.contains(entree.id), entree.pose == -1) << entree.id;
    }
    EXPECT_EQ(memoire.nettetes.size(), mesurees);
}

}  // namespace
}  // namespace vantorel::essaisculling

namespace vantorel::essaisculling {
namespace {

// The culling pass over copies of the test data's JPEG files (ARL_COPIES_TRI
// links to each, 25 by default), for its wall time beside vipsthumbnail's.
TEST(PassageCullingMesures, DISABLED_CopiesOfTheJpegFiles) {
    // The DISABLED_ prefix keeps this out of normal runs; GoogleTest runs it only when disabled
    // tests are asked for.
    const QDir donnees(QStringLiteral(ARL_TESTDATA_DIR) + "/jpeg");
    const QStringList noms = donnees.entryList({"*.JPG"}, QDir::Files, QDir::Name);
    if (noms.isEmpty()) GTEST_SKIP() << "no test data";
    // An unset variable, or one that is not a number, reads as 0, so these fall back to 25 just
    // like a negative value.
    const int copies = qEnvironmentVariableIntValue("ARL_COPIES_TRI") > 0 ? qEnvironmentVariableIntValue("ARL_COPIES_TRI") : 25;
    essaispanneau::preparer();
    testsupport::TempDir dossier;
    const QString liens = QString::fromStdString(dossier.path().string()) + "/copies";
    ASSERT_TRUE(QDir().mkpath(liens));
    std::string erreur;
    Contexte c;
    c.catalogue = std::shared_ptr<Catalog>(Catalog::open(dossier.path().string() + "/copies.vtcat", &erreur));
    ASSERT_TRUE(c.catalogue) << erreur;
    QList<qint64> ids;
    for (int k = 0; k < copies; ++k)
        for (const QString& nom : noms) {
            // The copy's number goes in front of the name, as in "0-" and "1-", so links to the
            // same picture do not collide in the one folder.
            const QString lien = liens + "/" + QString::number(k) + "-" + nom;
            // Links give each photo its own path without writing the picture's data again.
            ASSERT_TRUE(QFile::link(donnees.filePath(nom), lien));
            PhotoRecord r;
            r.file_path = SharedText(lien.toStdString());
            r.file_name = SharedText(QFileInfo(lien).fileName().toStdString());
            ids << *c.catalogue->addPhoto(r, &erreur);
        }
    QTemporaryDir apercus, sansModeles;
    PanneauAuto p(c.fabriquer(), nullptr);
    p.choisirMode(PanneauAuto::Culling);
    p.setRacineModeles(sansModeles.path());
    p.setDossierApercus(apercus.path());
    QElapsedTimer horloge;
    // Started once the catalogue is filled and the panel set up, so only the pass is timed. Both
    // times are printed and neither is checked against a limit.
    horloge.start();
    ASSERT_TRUE(p.appliquerA(ids));
    QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 600000);
    std::printf("culling %lld photos: %lld ms (%s)\n", static_cast<long long>(ids.size()),
                static_cast<long long>(horloge.elapsed()), p.libelleDuPassage().toUtf8().constData());
    // The peer on the same files, cores and run.
    QStringList arguments{"--size", "1024", "-o", QString::fromStdString(dossier.path().string()) + "/vips-%s.jpg"};
    for (const QString& nom : QDir(liens).entryList(QDir::Files | QDir::System)) arguments << liens + "/" + nom;
    QProcess vips;
    // Restarted here so that the pass's time is not carried over; the second figure does include
    // starting the process.
    horloge.restart();
    vips.start("vipsthumbnail", arguments);
    // Without the tool the test ends as skipped, after the culling time has already been printed.
    if (!vips.waitForStarted()) GTEST_SKIP() << "no vipsthumbnail";
    // The limit is given because QProcess waits only 30 seconds by default.
    ASSERT_TRUE(vips.waitForFinished(600000));
    std::printf("vipsthumbnail --size 1024: %lld ms, exit %d\n", static_cast<long long>(horloge.elapsed()), vips.exitCode());
}

}  // namespace
}  // namespace vantorel::essaisculling
