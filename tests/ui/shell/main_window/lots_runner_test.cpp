// The window's batch runner offscreen: progress every eight photos, the
// progress dialog's 150 ms delay, statuses, row refresh before the end,
// cancellation, one batch at a time, recording, and a catalogue switch while
// a batch runs.
#include "tests/ui/shell/main_window/lots_support.h"
#include "ui/shell/controleur_espace_lots.h"

#include "ui/library/prechargement_vignettes.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/theme.h"

#include <QDir>
#include <QScreen>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTest>
#include <QTest>
#include <QPushButton>

#include <atomic>
#include <semaphore>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;

lot::Calcul marquer(const std::string& json) { return {0, json + "!", 1}; }

// Records the values the dialog's bar takes and whether it ever showed.
struct TemoinDialogue : QObject {
    std::vector<int> valeurs;
    bool montre = false;
    qint64 montreApresMs = -1;
    QElapsedTimer depuis;
    // The clock may be started before the batch is launched, so that the
    // time of the dialog's showing is never under its time since the launch.
    void suivre(QProgressDialog* d) {
        if (!depuis.isValid()) depuis.start();
        d->installEventFilter(this);
        if (auto* barre = d->findChild<QProgressBar*>())
            connect(barre, &QProgressBar::valueChanged, this, [this](int v) { valeurs.push_back(v); });
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show && !montre) {
            montre = true;
            montreApresMs = depuis.elapsed();
        }
        return false;
    }
};

TEST(LotsRunner, VingtPhotosProgressionEtLignesRafraichiesSansDialogueSousCentCinquanteMs) {
    Fenetre w(20);
    w.choisir();
    std::vector<lot::Element> elements = w.f.espaceLots().elementsDeLaSelection();
    ASSERT_EQ(elements.size(), 20u);
    int fins = 0;
    lot::Bilan vu;
    bool lignesAJour = true;
    int visibles = 0;
    TemoinDialogue temoin;
    qint64 finMs = -1;
    temoin.depuis.start();
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("Essai"), QStringLiteral("Essai (lot)"), std::move(elements), marquer,
        [&](const lot::Bilan& b) {
            ++fins;
            vu = b;
            finMs = temoin.depuis.elapsed();
        },
        false, true);
    ASSERT_NE(w.f.dialogueProgressionLot(), nullptr);
    temoin.suivre(w.f.dialogueProgressionLot());
    ASSERT_TRUE(w.attendreFin());
    // Each written row on screen is refreshed in slices of the interface
    // thread's time, without a reload of the library.
    auto aJour = [&] {
        const auto [premier, dernier] = w.f.grille()->plageAffichee();
        visibles = dernier - premier + 1;
        bool tous = true;
        for (size_t i = 0; i < vu.ids.size(); ++i) {
            const int ligne = w.f.modele()->rowForId(vu.ids[i]);
            if (ligne < premier || ligne > dernier) continue;
            const PhotoRecord* r = w.f.modele()->recordAt(ligne);
            tous = tous && r != nullptr && r->develop_params.str() == vu.apres[i];
        }
        return tous;
    };
    lignesAJour = arl_attente::attendreQue(aJour, 3000);
    EXPECT_EQ(fins, 1);
    EXPECT_EQ(vu.ids.size(), 20u);
    EXPECT_TRUE(lignesAJour);
    EXPECT_GT(visibles, 0);
    EXPECT_EQ(temoin.valeurs, (std::vector<int>{8, 16, 20}));
    // A progress dialog never shows in its first 50 ms, so a batch done by
    // then shows none; a slower one (under load) may, but not earlier.
    if (finMs < 50) {
        EXPECT_FALSE(temoin.montre);
    }
    if (temoin.montre) {
        EXPECT_GE(temoin.montreApresMs, 50);
    }
    EXPECT_EQ(w.f.dialogueProgressionLot(), nullptr);
    EXPECT_EQ(w.cat().developHistory(vu.ids[0], 1).at(0).label, "Essai (lot)");
}

// A running thumbnail preload stops while the batch runs and starts a new
// pass at its end; a batch started with no preload running starts none.
TEST(LotsRunner, LePrechargementDesVignettesSeRetireLeTempsDuLot) {
    Fenetre w(20);
    w.choisir();
    auto* pre = w.f.modele()->findChild<PrechargementVignettes*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(pre, nullptr) << "opening the catalogue starts a preload";
    for (const bool enMarche : {true, false}) {
        SCOPED_TRACE(enMarche ? "preload running" : "no preload");
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !w.f.lotEnCours(); }, 5000));
        if (enMarche)
            pre->relancer();
        else
            pre->arreter();
        ASSERT_EQ(pre->enMarche(), enMarche);
        const quint64 ticket = pre->ticket();
        bool arretePendant = false;
        w.f.espaceLots().lancerLotDeveloppement(
            QStringLiteral("Essai"), QStringLiteral("Essai (lot)"), w.f.espaceLots().elementsDeLaSelection(), marquer,
            [&](const lot::Bilan&) { arretePendant = !pre->enMarche(); }, false, false);
        EXPECT_FALSE(pre->enMarche());
        ASSERT_TRUE(w.attendreFin());
        EXPECT_TRUE(arretePendant);
        // arreter() and relancer() each take a new ticket.
        EXPECT_EQ(pre->ticket(), enMarche ? ticket + 2 : ticket);
    }
}

TEST(LotsRunner, UnLotLentMontreSonDialogueApresCentCinquanteMs) {
    Fenetre w(24);
    w.choisir();
    TemoinDialogue temoin;
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("Lent"), QStringLiteral("Lent"), w.f.espaceLots().elementsDeLaSelection(),
        [](const std::string& j) {
            QThread::msleep(15);
            return marquer(j);
        },
        [](const lot::Bilan&) {}, false, true);
    QProgressDialog* d = w.f.dialogueProgressionLot();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->labelText(), QStringLiteral("Lent\u00a0: 24 photos…"));
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    temoin.suivre(d);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(temoin.montre);
    // The dialog's minimum duration is 150 ms: it shows once the rest of the
    // batch is estimated to take that long, never in its first 50 ms.
    EXPECT_GE(temoin.montreApresMs, 50);
}

TEST(LotsRunner, StatutsZeroUnDeuxEtToutEnUnNeRienEnregistre) {
    Fenetre w(6);
    w.choisir();
    const std::vector<int64_t> ids = w.ids();
    auto position = std::make_shared<std::atomic<int>>(0);
    lot::Bilan vu;
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("Statuts"), QStringLiteral("Statuts"), w.f.espaceLots().elementsDeLaSelection(),
        [position](const std::string& j) {
            const int k = (*position)++;
            return lot::Calcul{k % 3, j + "!", 2};
        },
        [&](const lot::Bilan& b) { vu = b; }, true, false);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(vu.ids.size(), 2u);
    EXPECT_EQ(vu.ecartees, 2);
    EXPECT_EQ(vu.total, 4);
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 1u);
    EXPECT_EQ(w.f.lotsAAnnuler().back().libelle, QStringLiteral("Statuts"));
    EXPECT_EQ(w.f.lotsAAnnuler().back().elements.size(), 2u);

    int fins = 0;
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("Rien"), QStringLiteral("Rien"), w.f.espaceLots().elementsDeLaSelection(),
        [](const std::string&) { return lot::Calcul{1, {}, 0}; }, [&](const lot::Bilan& b) {
            ++fins;
            EXPECT_TRUE(b.ids.empty());
        },
        true, true);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(fins, 1);
    EXPECT_EQ(w.f.lotsAAnnuler().size(), 1u);
}

TEST(LotsRunner, UnSecondLotEstRefuseMemeDepuisLaFinDuPremier) {
    Fenetre w(4);
    w.choisir();
    auto porte = std::make_shared<std::binary_semaphore>(0);
    int finsPremier = 0, finsRefuses = 0;
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("Premier"), QStringLiteral("Premier"), w.f.espaceLots().elementsDeLaSelection(),
        [porte](const std::string& j) {
            porte->acquire();
            porte->release();
            return marquer(j);
        },
        [&](const lot::Bilan& b) {
            ++finsPremier;
            EXPECT_EQ(b.ids.size(), 4u);
            w.effacerEtat();
            w.f.espaceLots().lancerLotDeveloppement(QStringLiteral("Depuis la fin"), QStringLiteral("x"),
                                       w.f.espaceLots().elementsDeLaSelection(), marquer, [&](const lot::Bilan&) { ++finsRefuses; },
                                       false, false);
            EXPECT_TRUE(w.etat().contains(QStringLiteral("Une commande de lot est déjà en cours…")));
        },
        false, false);
    EXPECT_TRUE(w.f.lotEnCours());
    w.effacerEtat();
    w.f.espaceLots().lancerLotDeveloppement(QStringLiteral("Second"), QStringLiteral("x"), w.f.espaceLots().elementsDeLaSelection(), marquer,
                               [&](const lot::Bilan&) { ++finsRefuses; }, false, false);
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Une commande de lot est déjà en cours…")));
    porte->release();
    ASSERT_TRUE(w.attendreFin());
    QCoreApplication::processEvents();
    EXPECT_EQ(finsPremier, 1);
    EXPECT_EQ(finsRefuses, 0);
    // Every photo was written once, by the first batch only.
    for (int64_t id : w.ids()) EXPECT_EQ(w.cat().developHistory(id, -1).size(), 1u);
}

TEST(LotsRunner, AnnulerApresLaPremierePhotoGardeCeQuiEstEcrit) {
    Fenetre w(10);
    w.choisir();
    auto porte = std::make_shared<std::binary_semaphore>(0);
    auto appels = std::make_shared<std::atomic<int>>(0);
    lot::Bilan vu;
    int fins = 0;
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("Pivoter à droite"), QStringLiteral("Pivoter à droite"), w.f.espaceLots().elementsDeLaSelection(),
        [porte, appels](const std::string& j) {
            if ((*appels)++ == 0) porte->acquire();
            return marquer(j);
        },
        [&](const lot::Bilan& b) {
            ++fins;
            vu = b;
        },
        true, true);
    QProgressDialog* d = w.f.dialogueProgressionLot();
    ASSERT_NE(d, nullptr);
    auto* bouton = d->findChild<QPushButton*>();
    ASSERT_NE(bouton, nullptr);
    EXPECT_TRUE(bouton->property("arAnnuler").toBool());
    // The first photo is being computed when the user cancels.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return appels->load() == 1; }, 5000));
    emit d->canceled();
    EXPECT_FALSE(bouton->isEnabled());
    porte->release();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(fins, 1);
    EXPECT_TRUE(vu.annule);
    EXPECT_EQ(vu.ids.size(), 1u);
    EXPECT_EQ(appels->load(), 1);
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 1u);
    EXPECT_EQ(w.f.lotsAAnnuler().back().elements.size(), 1u);
}

TEST(LotsRunner, UneBasculeDeCataloguePendantUnLotNeLEnregistrePas) {
    Fenetre w(3, "a.vtcat");
    w.choisir();
    const std::vector<int64_t> idsA = w.ids();
    std::weak_ptr<Catalog> a = w.f.catalogue();
    // A recorded batch of A, then a second one still running when B comes.
    w.f.espaceLots().lancerLotDeveloppement(QStringLiteral("Fait"), QStringLiteral("Fait"), w.f.espaceLots().elementsDeLaSelection(), marquer,
                               [](const lot::Bilan&) {}, true, false);
    ASSERT_TRUE(w.attendreFin());
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 1u);
    auto porte = std::make_shared<std::binary_semaphore>(0);
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("En cours"), QStringLiteral("En cours"), w.f.espaceLots().elementsDeLaSelection(),
        [porte](const std::string& j) {
            porte->acquire();
            porte->release();
            return marquer(j);
        },
        [](const lot::Bilan&) {}, true, false);
    const QString b = lots_test::catalogue(w.dossier, "b.vtcat", 3);
    ASSERT_TRUE(w.f.openCatalogPath(b));
    EXPECT_TRUE(w.f.lotsAAnnuler().empty());
    porte->release();
    ASSERT_TRUE(w.attendreFin());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.f.lotsAAnnuler().empty());
    // B's photos share A's ids and were never touched; an undo finds nothing.
    for (int64_t id : idsA) EXPECT_EQ(w.stocke(id), "{}");
    w.effacerEtat();
    w.f.menus().annuler();
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rien à annuler")));
}

// Pictures of a real command's progress dialog over the window, in the
// classic and studio dark appearances, where ARL_CAPTURES_LOTS names a folder.
TEST(LotsRunner, CaptureDuDialogueDeProgression) {
    const QString captures = qEnvironmentVariable("ARL_CAPTURES_LOTS");
    if (captures.isEmpty()) GTEST_SKIP() << "ARL_CAPTURES_LOTS not set";
    QDir().mkpath(captures);
    for (const char* mode : {"classique", "nuit"}) {
        theme::enregistrerModeApparence(theme::modeDepuisNom(QString::fromLatin1(mode)));
        Fenetre w(600);
        w.f.setGeometry(0, 0, 1200, 760);
        w.f.appliquerApparence();
        w.choisir();
        w.f.espaceLots().rotateSelection(1);
        ASSERT_TRUE(arl_attente::attendreQue(
            [&] { return w.f.dialogueProgressionLot() != nullptr && w.f.dialogueProgressionLot()->isVisible() &&
                         w.f.dialogueProgressionLot()->value() >= 40; },
            20000));
        QTest::qWait(50);
        w.f.screen()->grabWindow(0, 0, 0, 1200, 760).save(captures + QStringLiteral("/lot-progression-%1.png").arg(mode));
        w.f.dialogueProgressionLot()->grab().save(captures + QStringLiteral("/lot-progression-%1-dialogue.png").arg(mode));
        ASSERT_TRUE(w.attendreFin(60000));
    }
}

}  // namespace
}  // namespace vantorel
