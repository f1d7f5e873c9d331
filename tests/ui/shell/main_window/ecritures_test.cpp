// The window's catalogue writes go through the open catalogue's writer: a
// mark asked while another connection holds the catalogue's write lock
// returns at once and shows in the rows, and lands in the order asked once
// the lock goes; a refused one is reported and put back, its undo step
// forgotten; a batch started behind a queued write reads what it stored.
#include "tests/ui/shell/main_window/lots_support.h"

#include "tests/ui/tasks/porte_ecrivain.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_lots.h"
#include "ui/tasks/ecrivain_catalogue.h"

#include <QElapsedTimer>

#include <functional>
#include <string>
#include <vector>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;

struct Marque {
    const char* nom;
    std::function<void(MainWindow&)> poser;
    // The mark of a record, as text.
    std::function<std::string(const PhotoRecord&)> lire;
    std::string attendue;
    const char* colonne;  // the column a refusing trigger guards
    const char* echec;    // the start of the refusal's message
};

const std::vector<Marque>& marques() {
    static const std::vector<Marque> m = {
        {"note", [](MainWindow& f) { f.espaceBibliotheque().setRatingOnSelection(4); },
         [](const PhotoRecord& r) { return std::to_string(r.rating); }, "4", "rating", "Échec d'écriture de la note"},
        {"drapeau", [](MainWindow& f) { f.espaceBibliotheque().setFlagOnSelection(-1); },
         [](const PhotoRecord& r) { return std::to_string(r.flag); }, "-1", "flag", "Échec d'écriture du drapeau"},
        {"libellé", [](MainWindow& f) { f.espaceBibliotheque().setColorLabelOnSelection(QStringLiteral("green")); },
         [](const PhotoRecord& r) { return r.color_label.str(); }, "green", "color_label",
         "Échec d'écriture du libellé"},
    };
    return m;
}

bool attendreEcritures(MainWindow& f) { return arl_attente::attendreQue([&] { return !f.ecrituresEnCours(); }, 15000); }

TEST(EcrituresFenetre, AMarkAskedWhileTheCatalogueIsLockedReturnsAtOnceAndLandsInOrder) {
    for (const Marque& m : marques()) {
        SCOPED_TRACE(m.nom);
        Fenetre w(3, "verrou.vtcat");
        const std::vector<int64_t> ids = w.ids();
        const std::string avant = m.lire(*w.cat().photoById(ids[1]));
        w.choisir({1, 2});
        {
            // Another connection holds the write lock: a write on the
            // interface thread would wait for it.
            testsupport::RawDb autre(w.cat().catalogPath());
            std::string erreur;
            ASSERT_TRUE(autre.exec("BEGIN IMMEDIATE;", &erreur)) << erreur;
            QElapsedTimer horloge;
            horloge.start();
            m.poser(w.f);
            // Then the rating again, on one photo: it lands after the first.
            w.choisir({2});
            w.f.espaceBibliotheque().setRatingOnSelection(2);
            EXPECT_LT(horloge.elapsed(), 1000);
            EXPECT_TRUE(w.f.ecrituresEnCours());
            // The rows show it before it is stored.
            EXPECT_EQ(m.lire(*w.f.modele()->recordAt(1)), m.attendue);
            EXPECT_EQ(w.f.modele()->recordAt(2)->rating, 2);
            EXPECT_EQ(autre.text("SELECT " + std::string(m.colonne) + " FROM photos WHERE id=" +
                                 std::to_string(ids[1]) + ";"),
                      avant);
            ASSERT_TRUE(autre.exec("COMMIT;", &erreur)) << erreur;
        }
        ASSERT_TRUE(w.attendreFin(15000));
        EXPECT_EQ(m.lire(*w.cat().photoById(ids[1])), m.attendue);
        EXPECT_EQ(m.lire(*w.cat().photoById(ids[2])), m.nom == std::string("note") ? "2" : m.attendue);
        EXPECT_EQ(w.cat().photoById(ids[2])->rating, 2);
        EXPECT_EQ(m.lire(*w.f.modele()->recordAt(w.f.modele()->rowForId(ids[1]))), m.attendue);
        // Both are undo steps, undone in turn.
        EXPECT_EQ(w.f.lotsAAnnuler().size(), 2u);
        EXPECT_FALSE(w.etat().contains(QStringLiteral("chec"))) << w.etat().toStdString();
    }
}

TEST(EcrituresFenetre, ARefusedMarkIsReportedPutBackInTheRowsAndLeavesNoUndoStep) {
    for (const Marque& m : marques()) {
        SCOPED_TRACE(m.nom);
        Fenetre w(2, "refus.vtcat");
        const std::vector<int64_t> ids = w.ids();
        const std::string avant = m.lire(*w.f.modele()->recordAt(0));
        {
            testsupport::RawDb autre(w.cat().catalogPath());
            std::string erreur;
            ASSERT_TRUE(autre.exec(std::string("CREATE TRIGGER refus BEFORE UPDATE OF ") + m.colonne +
                                       " ON photos BEGIN SELECT RAISE(ABORT, 'refusée'); END;",
                                   &erreur))
                << erreur;
        }
        w.choisir({0});
        w.effacerEtat();
        m.poser(w.f);
        EXPECT_EQ(m.lire(*w.f.modele()->recordAt(0)), m.attendue);  // shown at once
        ASSERT_TRUE(w.attendreFin());
        EXPECT_EQ(m.lire(*w.f.modele()->recordAt(w.f.modele()->rowForId(ids[0]))), avant);
        EXPECT_EQ(m.lire(*w.cat().photoById(ids[0])), avant);
        EXPECT_TRUE(w.etat().contains(QString::fromUtf8(m.echec))) << w.etat().toStdString();
        EXPECT_TRUE(w.f.lotsAAnnuler().empty());
    }
}

TEST(EcrituresFenetre, ABatchStartedBehindAQueuedWriteReadsWhatItStored) {
    Fenetre w(2, "lot.vtcat");
    const std::vector<int64_t> ids = w.ids();
    const std::shared_ptr<taches::EcrivainCatalogue> ecrivain = prive(w.f).ecrivain;
    ASSERT_TRUE(ecrivain);
    auto lus = std::make_shared<std::vector<std::string>>();
    {
        // A develop commit held in the queue while the batch is asked.
        testsecrivain::PorteEcrivain porte(*ecrivain);
        const std::string engage = R"({"exposure":1.5})";
        w.f.ecrireAuCatalogue([id = ids[0], engage](Catalog& c) {
            return c.setDevelopParams(id, engage) ? std::string() : std::string("refusée");
        });
        w.choisir({0});
        w.f.espaceLots().lancerLotDeveloppement(
            QStringLiteral("Lot"), QStringLiteral("Lot"), w.f.espaceLots().elementsDeLaSelection(),
            [lus](const std::string& avant) {
                lus->push_back(avant);
                return lot::Calcul{0, R"({"exposure":1.5,"contrast":10})", 1};
            },
            [](const lot::Bilan&) {}, true, false);
        EXPECT_TRUE(w.f.lotEnCours());
        porte.ouvrir();
        ASSERT_TRUE(w.attendreFin());
    }
    ASSERT_EQ(lus->size(), 1u);
    EXPECT_EQ(lus->front(), R"({"exposure":1.5})");
    EXPECT_EQ(w.stocke(ids[0]), R"({"exposure":1.5,"contrast":10})");
}

}  // namespace
}  // namespace vantorel
