// Window-wide undo and redo between the develop view's history and the
// recorded batches, by gesture numbers, on a real catalogue: the newest
// gesture goes first both ways, and a pending local change of the develop
// view is undone before anything else.
#include "tests/ui/shell/main_window/lots_support.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_lots.h"

#include "auto/lot.h"
#include "ui/shell/cible_developpement.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

#include <vector>

namespace vantorel {
namespace {

// The develop view's two stacks as gesture numbers: a step moved from one
// stack to the other takes a new number, as the view does.
struct HistoireVue : CibleDeveloppement {
    std::vector<qint64> annulables;
    std::vector<qint64> retablissables;
    bool local = false;
    QStringList* journal;
    explicit HistoireVue(QStringList* j) : journal(j) {}
    void editer() {
        annulables.push_back(lot::prochainNumeroGeste());
        retablissables.clear();
    }
    bool photoOuverte() const override { return true; }
    bool annulationLocaleEnAttente() const override { return local; }
    qint64 numeroAnnulable() const override { return annulables.empty() ? 0 : annulables.back(); }
    qint64 numeroRetablissable() const override { return retablissables.empty() ? 0 : retablissables.back(); }
    void undo() override {
        if (local) {
            local = false;
            *journal << QStringLiteral("local");
            return;
        }
        *journal << QStringLiteral("vue %1").arg(annulables.back());
        annulables.pop_back();
        retablissables.push_back(lot::prochainNumeroGeste());
    }
    void redo() override {
        *journal << QStringLiteral("vue %1").arg(retablissables.back());
        retablissables.pop_back();
        annulables.push_back(lot::prochainNumeroGeste());
    }
    void nudgeParam(const QString&, double, bool) override {}
    void ouvrirReglage(const QString&) override {}
};

lot::Calcul annExposer(const std::string&) { return {0, "{\"exposure\":0.5}", 1}; }

// The journal and the view double outlive the window, which holds the double.
struct HistoireFenetre {
    QStringList journal;
    HistoireVue* vue = nullptr;
    Services services() {
        Services s;
        s.cibleDeveloppement = [this](DevelopView*) {
            auto h = std::make_unique<HistoireVue>(&journal);
            vue = h.get();
            return h;
        };
        return s;
    }
};

struct FenetreAnnulation : HistoireFenetre, lots_test::Fenetre {
    FenetreAnnulation() : lots_test::Fenetre(3, services(), "annulation.vtcat") {
        f.vueDeveloppement();  // built on first need, or after the first paint
        EXPECT_NE(vue, nullptr);
        choisir();
    }
    void lot() {
        f.espaceLots().lancerLotDeveloppement(QStringLiteral("Exposer"), QStringLiteral("Exposer"), f.espaceLots().elementsDeLaSelection(),
                                 annExposer, [](const lot::Bilan&) {}, true, false);
        ASSERT_TRUE(attendreFin());
        QCoreApplication::processEvents();
    }
    // One undo (or redo); a batch restored is waited for and written down.
    void geste(bool annuler) {
        const qsizetype appels = journal.size();
        annuler ? f.menus().annuler() : f.menus().retablir();
        if (journal.size() == appels && f.lotEnCours()) {
            ASSERT_TRUE(attendreFin());
            QCoreApplication::processEvents();
            journal << QStringLiteral("lot");
        }
    }
};

TEST(CommandesAnnulation, DevelopEditBatchDevelopEditGoBackNewestFirstAndComeBackInTurn) {
    FenetreAnnulation w;
    w.vue->editer();
    const qint64 premier = w.vue->numeroAnnulable();
    w.lot();
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 1u);
    w.vue->editer();
    const qint64 second = w.vue->numeroAnnulable();
    ASSERT_GT(second, w.f.numeroLotAnnulable());
    ASSERT_GT(w.f.numeroLotAnnulable(), premier);
    w.f.pileDePages()->setCurrentIndex(MainWindow::PageDeveloppement);

    for (int i = 0; i < 3; ++i) w.geste(true);
    EXPECT_EQ(w.journal, (QStringList{QStringLiteral("vue %1").arg(second), QStringLiteral("lot"),
                                      QStringLiteral("vue %1").arg(premier)}));
    for (int64_t id : w.ids()) EXPECT_EQ(w.stocke(id), "{}");
    w.effacerEtat();
    w.f.menus().annuler();
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rien à annuler"))) << w.etat().toStdString();

    // Redo brings them back in the order they left.
    w.journal.clear();
    for (int i = 0; i < 3; ++i) w.geste(false);
    ASSERT_EQ(w.journal.size(), 3);
    EXPECT_TRUE(w.journal[0].startsWith(QStringLiteral("vue ")));
    EXPECT_EQ(w.journal[1], QStringLiteral("lot"));
    EXPECT_TRUE(w.journal[2].startsWith(QStringLiteral("vue ")));
    for (int64_t id : w.ids()) EXPECT_EQ(w.stocke(id), "{\"exposure\":0.5}");
    w.effacerEtat();
    w.f.menus().retablir();
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rien à rétablir"))) << w.etat().toStdString();
}

TEST(CommandesAnnulation, PendingLocalChangeGoesBeforeANewerBatchAndOnlyOnTheDevelopPage) {
    FenetreAnnulation w;
    w.vue->editer();
    w.lot();  // newer than the develop edit
    w.vue->local = true;
    w.f.pileDePages()->setCurrentIndex(MainWindow::PageDeveloppement);
    w.geste(true);
    EXPECT_EQ(w.journal, QStringList{QStringLiteral("local")});
    EXPECT_EQ(w.f.lotsAAnnuler().size(), 1u);

    // On the grid the develop view is out of the count: the batch goes.
    w.journal.clear();
    w.vue->local = true;
    w.f.pileDePages()->setCurrentIndex(MainWindow::PageGrille);
    w.geste(true);
    EXPECT_EQ(w.journal, QStringList{QStringLiteral("lot")});
    EXPECT_TRUE(w.vue->local);
    // And with the batch gone, the develop edit is not reached from the grid.
    w.journal.clear();
    w.effacerEtat();
    w.geste(true);
    EXPECT_TRUE(w.journal.isEmpty());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rien à annuler"))) << w.etat().toStdString();
}

} // namespace
} // namespace vantorel
