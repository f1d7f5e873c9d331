// The automatic crop as the Auto panel's editing mode: its summary and page,
// the crop of real photos, the notes of a failure, the detectors lent across
// passes and threads, and the saved sets seeded from the presets.
#include "tests/auto/vues/panneau_auto_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "tests/support/attente_gtest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "ai/face_models.h"
#include "auto/recadrage_auto.h"
#include "auto/vues/mode_recadrage.h"
#include "auto/vues/reglages_recadrage_widget.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"

#ifndef ARL_TESTDATA_DIR
// Drives the editing mode made by modeEditingRecadrage through its callbacks (summary, page,
// computation with or without notes), alone and inside a panel. A counting detector double stands
// in for the face model: its factory counts creations, and its calls can be made to wait for each
// other, which shows how many detectors are out at once. Tests that need a real photo skip when it
// is absent. The last test covers the saved sets, which live in the settings and not in the mode.
#define ARL_TESTDATA_DIR ""
#endif

namespace vantorel::essaismoderecadrage {
namespace {

using recadrageauto::Reglages;

QString photoReelle() { return QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG"); }

PhotoRecord enregistrement(const QString& chemin) {
    PhotoRecord r;
    r.file_path = SharedText(chemin.toStdString());
    r.iso = 200;
    return r;
}

// Finds no face. With `tenir`, calls wait until `tenir` of them have run at
// once (or a deadline passes), so that as many detectors are out together.
struct Comptes {
    // Atomic because the factory and the detectors may run on several threads; the plain integers
    // below are read and written under m while threads run.
    std::atomic<int> crees{0};
    std::atomic<int> appels{0};
    std::mutex m;
    std::condition_variable cv;
    int enCours = 0;
    int tenir = 0;
    // Highest enCours since the last reset. It never falls by itself, so a test must put it back
    // to 0 before each pass it measures.
    int maxEnsemble = 0;
};

class DetecteurDouble : public ai::DetecteurVisage {
public:
    explicit DetecteurDouble(std::shared_ptr<Comptes> c) : comptes(std::move(c)) {}
    bool detecter(const ai::PlanF32&, std::vector<ai::Visage>* visages, std::string*, int) override {
        // An empty list with a true return means a detection that worked and found nobody, not a
        // failure.
        visages->clear();
        ++comptes->appels;
        std::unique_lock<std::mutex> verrou(comptes->m);
        ++comptes->enCours;
        comptes->maxEnsemble = std::max(comptes->maxEnsemble, comptes->enCours);
        comptes->cv.notify_all();
        // Waits on the peak, not on enCours, which drops as soon as one caller leaves. With tenir
        // at 2, the first call sees a peak of 1 and sleeps, releasing the mutex; the second raises
        // it to 2 and wakes it, and both go on even if one has already left. Later calls of the
        // same pass do not wait, and with tenir at 0 none does. After ten seconds the call returns
        // anyway, so a missing partner shows as a low peak instead of a hang.
        comptes->cv.wait_for(verrou, std::chrono::seconds(10),
                             [this] { return comptes->maxEnsemble >= comptes->tenir; });
        --comptes->enCours;
        return true;
    }
    std::shared_ptr<Comptes> comptes;
};

// The factory and each detector share ownership of the counters, so these stay valid however long
// the mode keeps its detectors.
FabriqueDetecteur fabrique(const std::shared_ptr<Comptes>& comptes) {
    return [comptes]() -> std::unique_ptr<ai::DetecteurVisage> {
        ++comptes->crees;
        return std::make_unique<DetecteurDouble>(comptes);
    };
}

QJsonObject carre() {
    Reglages r;
    r.format = recadrageauto::Format::F1x1;
    return recadrageauto::versJson(r);
}

class ModeRecadrageTest : public ::testing::Test {
protected:
    void SetUp() override { essaispanneau::preparer(); }
    // The forced number of workers is set on the class, not on a panel, so it is put back after
    // each test lest it reach the next one.
    void TearDown() override { PanneauAuto::imposerNombreFils(0); }
};

TEST_F(ModeRecadrageTest, SummarisesTheSettings) {
    const ModeEditing m = modeEditingRecadrage(std::string());
    EXPECT_EQ(m.titre, QStringLiteral("Recadrage automatique"));
    EXPECT_EQ(m.reglagesParDefaut, recadrageauto::versJson(recadrageauto::reglagesParDefaut()));
    Reglages r;
    // 0.335 is 33.5 %, which the summary must round to 34 % rather than cut to 33 %.
    r.hauteurYeux = 0.335;
    r.modeYeux = recadrageauto::ModeYeux::Composition;
    r.format = recadrageauto::Format::F16x9;
    const auto lignes = m.resume(recadrageauto::versJson(r));
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes[0], std::make_pair(QStringLiteral("Format"), QStringLiteral("16/9")));
    EXPECT_EQ(lignes[1], std::make_pair(QStringLiteral("Ligne des yeux"), QStringLiteral("34 %")));
    EXPECT_EQ(lignes[2], std::make_pair(QStringLiteral("Redresser l'horizon"), QStringLiteral("non")));
    r.redresser = true;
    EXPECT_EQ(m.resume(recadrageauto::versJson(r))[2].second, QStringLiteral("oui"));
}

TEST_F(ModeRecadrageTest, ThePageHandsBackEveryEditAsJson) {
    const ModeEditing m = modeEditingRecadrage(std::string());
    // Declared before the page, whose callback holds a reference to it.
    QList<QJsonObject> recus;
    std::unique_ptr<QWidget> page(
        m.construirePage(nullptr, carre(), [&recus](const QJsonObject& o) { recus.append(o); }));
    auto* w = qobject_cast<ReglagesRecadrageWidget*>(page.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(int(w->reglages().format), int(recadrageauto::Format::F1x1));
    // Filling the page with its starting settings must not count as an edit.
    EXPECT_TRUE(recus.isEmpty());
    // The spin box holds a percentage and the settings a fraction: 70 must come back as 0.7, in a
    // single call.
    w->findChild<QSpinBox*>(QStringLiteral("recadrageAutoSurface"))->setValue(70);
    ASSERT_EQ(recus.size(), 1);
    EXPECT_DOUBLE_EQ(recadrageauto::depuisJson(recus[0]).surfaceMinimale, 0.7);
}

TEST_F(ModeRecadrageTest, CropsARealPhotoOnceAndLeavesTheSameCropAlone) {
    if (!QFile::exists(photoReelle())) GTEST_SKIP() << "photos d'essai absentes";
    auto comptes = std::make_shared<Comptes>();
    const ModeEditing m = modeEditingRecadrage(std::string(), fabrique(comptes));
    const PhotoRecord photo = enregistrement(photoReelle());
    engine::DevelopParams p;
    QList<QString> notes;
    ASSERT_TRUE(m.calculerAvecNotes(photo, carre(), &p, &notes));
    EXPECT_GT(comptes->appels.load(), 0);
    const double l = p.geometry.cropRight - p.geometry.cropLeft;
    const double h = p.geometry.cropBottom - p.geometry.cropTop;
    // The edges are fractions of the frame, so an area below 1 means that something was really
    // cut.
    EXPECT_LT(l * h, 1.0);
    const std::string recadre = engine::toJson(p);
    // Again: the same crop, kept as it is.
    EXPECT_TRUE(m.calculer(photo, carre(), &p));
    // Comparing the whole JSON also catches a change outside the crop. A second run that cropped
    // the already cropped frame would shrink it and fail here.
    EXPECT_EQ(engine::toJson(p), recadre);
    // Two computations, one creation: the detector went back to the mode after the first and was
    // lent again.
    EXPECT_EQ(comptes->crees.load(), 1);
}

TEST_F(ModeRecadrageTest, AnUnreadablePhotoFailsWithItsReasonAsLastNote) {
    testsupport::TempDir dossier;
    const QString chemin = QString::fromStdString(dossier.path().string()) + QStringLiteral("/pas-une-photo.jpg");
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pas une image");
    f.close();
    const ModeEditing m = modeEditingRecadrage(std::string(), nullptr);
    engine::DevelopParams p;
    const std::string avant = engine::toJson(p);
    // A leftover note from an earlier call: the mode must clear the list, not append to it.
    QList<QString> notes{QStringLiteral("ancienne")};
    EXPECT_FALSE(m.calculerAvecNotes(enregistrement(chemin), carre(), &p, &notes));
    // Fatal on purpose, since front() and back() may not be called on an empty list.
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_NE(notes.front(), QStringLiteral("ancienne"));
    EXPECT_FALSE(notes.back().isEmpty());
    // A failed computation must leave the caller's settings exactly as they were.
    EXPECT_EQ(engine::toJson(p), avant);
}

TEST_F(ModeRecadrageTest, AMissingFaceModelIsTriedOnce) {
    std::atomic<int> essais{0};
    const ModeEditing m = modeEditingRecadrage(std::string(), [&essais]() -> std::unique_ptr<ai::DetecteurVisage> {
        ++essais;
        return nullptr;
    });
    engine::DevelopParams p;
    for (int i = 0; i < 3; ++i) m.calculer(enregistrement(QStringLiteral("/absent/photo.jpg")), carre(), &p);
    // A fourth call, from another thread: the failure must be remembered by the mode itself.
    // Remembering it per thread would give 2 attempts instead of 1.
    std::thread autre([&] { m.calculer(enregistrement(QStringLiteral("/absent/photo.jpg")), carre(), &p); });
    autre.join();
    EXPECT_EQ(essais.load(), 1);
}

// Detectors are lent per photo: new threads of a later pass reuse them, and
// no more exist than photos computed at once.
TEST_F(ModeRecadrageTest, NewThreadsOfALaterPassMakeNoNewDetector) {
    if (!QFile::exists(photoReelle())) GTEST_SKIP() << "photos d'essai absentes";
    auto comptes = std::make_shared<Comptes>();
    const ModeEditing m = modeEditingRecadrage(std::string(), fabrique(comptes));
    const PhotoRecord photo = enregistrement(photoReelle());
    const auto passage = [&](int tenir) {
        {
            std::lock_guard<std::mutex> v(comptes->m);
            comptes->tenir = tenir;
            // Without this reset, the peak of 2 left by the previous pass would let each call
            // through at once, and the two detectors would no longer have to be out together.
            comptes->maxEnsemble = 0;
        }
        std::vector<std::thread> fils;
        for (int i = 0; i < 2; ++i)
            fils.emplace_back([&] {
                // Each thread has its own settings; only the mode and the photo record are shared.
                engine::DevelopParams p;
                EXPECT_TRUE(m.calculer(photo, carre(), &p));
            });
        for (std::thread& t : fils) t.join();
    };
    passage(2);
    EXPECT_EQ(comptes->maxEnsemble, 2);
    EXPECT_EQ(comptes->crees.load(), 2);
    for (int i = 0; i < 3; ++i) passage(2);
    // Four passes have started eight threads in all. One detector per thread would have made 8;
    // lending keeps it at the 2 that were out together.
    EXPECT_EQ(comptes->crees.load(), 2);
}

TEST_F(ModeRecadrageTest, TwoPanelPassesOnTwoWorkersMakeNoNewDetector) {
    if (!QFile::exists(photoReelle())) GTEST_SKIP() << "photos d'essai absentes";
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ASSERT_TRUE(ce.catalogue);
    for (qint64 id : ce.ids) {
        const QString chemin = QString::fromStdString(ce.catalogue->photoById(id)->file_path.str());
        // QFile::copy does not overwrite, so the catalogue's own file must go first.
        ASSERT_TRUE(QFile::remove(chemin));
        ASSERT_TRUE(QFile::copy(photoReelle(), chemin));
    }
    PanneauAuto::imposerNombreFils(2);
    auto comptes = std::make_shared<Comptes>();
    essaispanneau::Contexte c;
    c.catalogue = ce.catalogue;
    PanneauAuto panneau(c.fabriquer(), nullptr);
    panneau.setModeEditing(modeEditingRecadrage(std::string(), fabrique(comptes)));
    panneau.choisirMode(PanneauAuto::Editing);
    const QList<qint64> ids(ce.ids.begin(), ce.ids.end());
    for (int passage = 0; passage < 2; ++passage) {
        SCOPED_TRACE(passage);
        {
            std::lock_guard<std::mutex> v(comptes->m);
            comptes->tenir = 2;
            comptes->maxEnsemble = 0;
        }
        ASSERT_TRUE(panneau.appliquerA(ids));
        // Pumps the event loop while waiting, so the panel can handle what its workers send back.
        QTRY_VERIFY_WITH_TIMEOUT(!panneau.passageEnCours(), 30000);
        EXPECT_EQ(comptes->maxEnsemble, 2);
        // Checked after both passes: the first makes two detectors for four photos, and the second
        // must make do with the same two.
        EXPECT_EQ(comptes->crees.load(), 2);
    }
}

// Lending a detector, reading the settings and filling the notes cost far
// less than a millisecond a photo: timed here with a crop that fails at once
// (its own cost included), so the mode's share is below that.
TEST_F(ModeRecadrageTest, TheModeAddsLessThanAMillisecondAPhoto) {
    auto comptes = std::make_shared<Comptes>();
    const ModeEditing m = modeEditingRecadrage(std::string(), fabrique(comptes));
    const PhotoRecord absente = enregistrement(QStringLiteral("/absent/photo.jpg"));
    constexpr int kPhotos = 2000;
    QElapsedTimer chrono;
    chrono.start();
    for (int i = 0; i < kPhotos; ++i) {
        engine::DevelopParams p;
        QList<QString> notes;
        EXPECT_FALSE(m.calculerAvecNotes(absente, carre(), &p, &notes));
    }
    // Nanoseconds to microseconds, then per photo: 20 ms for the whole loop would give 20000 /
    // 2000 = 10 us. The limit below allows the loop two seconds.
    const double usParPhoto = double(chrono.nsecsElapsed()) / 1000.0 / kPhotos;
    std::cout << "[ mesure  ] calculerAvecNotes sans recadrage: " << usParPhoto << " us par photo\n";
    EXPECT_LT(usParPhoto, 1000.0);
    // The detector is fetched even though the photo is missing, so its lending is part of the time
    // measured; a count of 1 shows that it comes back after a failed photo too.
    EXPECT_EQ(comptes->crees.load(), 1);
}

TEST_F(ModeRecadrageTest, SeedingTwiceAddsNothingAndKeepsTheUsersSets) {
    const QString mot = PanneauAuto::cleMode(PanneauAuto::Editing);
    // The count below only holds if no set is stored yet for this mode.
    ASSERT_TRUE(jeuxDuMode(mot).isEmpty());
    semerJeuxRecadrage();
    const QStringList premiers = jeuxDuMode(mot);
    EXPECT_EQ(premiers.size(), recadrageauto::preferences::noms().size());
    EXPECT_TRUE(premiers.contains(QStringLiteral("Carré 1/1")));
    // The user changes one set: seeding again keeps the change.
    QJsonObject change = carre();
    change.insert(QStringLiteral("redresser"), true);
    ASSERT_TRUE(ecrireJeu(mot, QStringLiteral("Carré 1/1"), change));
    semerJeuxRecadrage();
    // Same names in the same order: the second seeding neither added nor renamed a set.
    EXPECT_EQ(jeuxDuMode(mot), premiers);
    // Reads the stored bytes straight from the settings, so the check rests on what was saved and
    // not on a copy in memory.
    const QJsonObject relu =
        QJsonDocument::fromJson(QSettings().value(cleJeu(mot, QStringLiteral("Carré 1/1"))).toByteArray()).object();
    EXPECT_TRUE(recadrageauto::depuisJson(relu).redresser);
}

}  // namespace
}  // namespace vantorel::essaismoderecadrage
