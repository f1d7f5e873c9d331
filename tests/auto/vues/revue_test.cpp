// The review of the Auto panel's last pass: the bar's filters read the flags
// as they are, the detail of the selected photo, the user's corrections with
// the culling memory, the validation of a culling review, and the bar after
// an undo.
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/auto/vues/ouvrier_auto_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTreeWidget>

#include <sqlite3.h>

#include "tests/support/attente_gtest.h"
#include "tests/support/chemin_construction.h"

#include "catalog/catalog.h"
#include "ui/library/magasin_culling.h"

namespace vantorel::essaisrevue {
namespace {

using essaispanneau::Contexte;

// Pictures by file name: "flou…" blurred, "illisible…" unreadable, any other sharp.
PanneauAuto::ChargeurImages chargeurRevue(int cote = 640) {
    // The side is captured by value because the loader outlives this call inside the panel.
    // Pictures are 4:3, so the default 640 gives 640 by 480.
    return [cote](const tri::PhotoATrier& p, QString*, QString* erreur) {
        const QString nom = QFileInfo(p.chemin).completeBaseName();
        // A read failure is reported by a null image together with the error text.
        if (nom.startsWith(QLatin1String("illisible"))) {
            *erreur = QStringLiteral("image illisible");
            return QImage();
        }
        const double contraste = nom.startsWith(QLatin1String("flou")) ? 0.01 : 1.0;
        return tri::ramenerPourAnalyse(essaisvues::damierContraste(contraste, cote, cote * 3 / 4));
    };
}

// A context that records what the panel shows of the library and the photos
// it says it changed.
struct ContexteRevue : Contexte {
    // One entry is added for each call, even for an empty list, so the size counts how often the
    // library was filtered and last() is the latest result. modifiees runs all calls together into
    // one list.
    QList<QList<qint64>> relectures;
    QList<qint64> modifiees;

    ContextePanneauAuto fabriquerRevue() {
        ContextePanneauAuto c = fabriquer();
        // Both callbacks hold this, so the context must stay at the same address and outlive the
        // panel built from it.
        c.montrerPhotos = [this](const QList<qint64>& ids) { relectures << ids; };
        c.photosModifiees = [this](const QList<qint64>& ids) { modifiees += ids; };
        return c;
    }
};

// net-a and net-b kept, flou rejected, illisible to check.
const std::vector<std::string> kPhotos{"net-a.jpg", "net-b.jpg", "flou.jpg", "illisible.jpg"};

// A culling pass over kPhotos, its review awaiting validation.
struct PassageTrie {
    // Members are destroyed in reverse order: the panel goes first, then the context its callbacks
    // point to, then the catalogue. The tests also unpack the struct in this order with structured
    // bindings.
    essaisvues::CatalogueEssai ce{kPhotos};
    ContexteRevue c;
    std::unique_ptr<PanneauAuto> p;
};

class RevueTest : public essaispanneau::AvecOuvrierDouble {
protected:
    std::unique_ptr<PanneauAuto> panneauRevue(ContexteRevue& c) {
        auto p = std::make_unique<PanneauAuto>(c.fabriquerRevue(), nullptr);
        p->choisirMode(PanneauAuto::Culling);
        // The model root is a directory nothing is written to, so the pass finds no model files
        // there and does not depend on what the machine has installed.
        p->setRacineModeles(sansModeles.path());
        p->setChargeurImages(chargeurRevue());
        QJsonObject r = autotri::ReglagesCulling{}.versJson();
        // Burst handling is turned off in the default settings: net-a and net-b receive the same
        // picture from the loader, and the tests expect both to be kept on their own merits.
        r.insert(QStringLiteral("rafales"), false);
        p->poserReglages(PanneauAuto::Culling, r);
        return p;
    }
    // ASSERT macros only leave the function they stand in. Callers wrap this helper in
    // ASSERT_NO_FATAL_FAILURE, without which a test would go on with a pass that never finished.
    static void trier(PanneauAuto& p, const essaisvues::CatalogueEssai& ce) {
        p.choisirMode(PanneauAuto::Culling);
        ASSERT_TRUE(p.appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
        attendreFin(p);
        ASSERT_TRUE(p.revueEnAttente());
    }
    void preparerTri(PassageTrie& t) {
        // The catalogue is put in the context before the panel exists. Some tests replace
        // c.catalogue later, under a live panel, and expect the panel to notice.
        t.c.catalogue = t.ce.catalogue;
        t.p = panneauRevue(t.c);
        ASSERT_NO_FATAL_FAILURE(trier(*t.p, t.ce));
    }
    static int drapeau(Catalog& c, qint64 id) {
        const std::optional<PhotoRecord> r = c.photoById(id);
        // A photo missing from the catalogue gives -100, which is none of the flags -1, 0 and 1,
        // so it cannot be taken for a real one.
        return r ? r->flag : -100;
    }
    // Rows are matched by the photo id stored in the first column's user data, not by their
    // position. The result is null when the photo has no row.
    static QTreeWidgetItem* ligneDe(PanneauAuto& p, qint64 id) {
        auto* a = p.findChild<QTreeWidget*>(QStringLiteral("autoRaisons"));
        for (int i = 0; i < a->topLevelItemCount(); ++i)
            if (a->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id) return a->topLevelItem(i);
        return nullptr;
    }
    template <typename T>
    static T* enfant(PanneauAuto& p, const char* nom) {
        return p.findChild<T*>(QString::fromLatin1(nom));
    }
    // The memory is loaded afresh from its file beside the catalogue at each call, so the tests
    // see what the panel has saved and not what it holds in memory.
    static autotri::MagasinCulling memoire(const essaisvues::CatalogueEssai& ce) {
        autotri::MagasinCulling m;
        m.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(ce.cheminCatalogue())));
        return m;
    }

    // The fixture outlives the test body, so the directory is still there when the panels, which
    // are locals of the tests, are destroyed.
    QTemporaryDir sansModeles;
};

TEST_F(RevueTest, TheCullingFiltersReadTheFlagsAsTheyAreNow) {
    PassageTrie t;
    ASSERT_NO_FATAL_FAILURE(preparerTri(t));
    auto& [ce, c, p] = t;
    const auto& id = ce.ids;
    // Only the unreadable photo is left to check by the pass; this list is the starting point for
    // the later comparisons.
    ASSERT_EQ(p->aVerifierPassage(), QList<qint64>{id[3]});
    QSignalSpy demandee(p.get(), &PanneauAuto::revueDemandee);

    p->montrerRapport();
    // Opening the report announces the review once, shows the bar and applies the first filter,
    // which accounts for the single entry in relectures.
    EXPECT_EQ(demandee.count(), 1);
    EXPECT_FALSE(p->barreDeRevue()->isHidden());
    auto* combo = enfant<QComboBox>(*p, "autoRelecture");
    QStringList textes;
    for (int i = 0; i < combo->count(); ++i) textes << combo->itemText(i);
    EXPECT_EQ(textes, (QStringList{"Toutes les photos du passage", "Retenues", "Rejetées", "À vérifier"}));
    ASSERT_EQ(c.relectures.size(), 1);
    EXPECT_EQ(c.relectures.last(), (QList<qint64>{id[0], id[1], id[2], id[3]}));

    // Changed in the library after the pass: b rejected, a reset to none.
    ASSERT_TRUE(ce.catalogue->setFlag(id[1], -1));
    ASSERT_TRUE(ce.catalogue->setFlag(id[0], 0));
    // The flags are now a 0, b -1, flou -1, illisible 0. So nothing is kept, b and flou are
    // rejected, and a joins illisible under to check. Index 4 is no filter: the library is still
    // called, with an empty list.
    const struct {
        int filtre;
        QList<qint64> attendus;
    } cas[] = {
        {0, {id[0], id[1], id[2], id[3]}},
        {1, {}},
        {2, {id[1], id[2]}},
        {3, {id[0], id[3]}},  // a never was to check: its flag went back to 0
        {4, {}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.filtre);
        const qsizetype avant = c.relectures.size();
        p->montrerRelecture(k.filtre);
        ASSERT_EQ(c.relectures.size(), avant + 1);
        EXPECT_EQ(c.relectures.last(), k.attendus);
    }
    // A photo gone from the catalogue is left out.
    ASSERT_EQ(ce.catalogue->removeFromCatalog({id[2]}), 1);
    p->montrerRelecture(0);
    EXPECT_EQ(c.relectures.last(), (QList<qint64>{id[0], id[1], id[3]}));
    // Through the combo's signal as the user picks.
    emit combo->activated(2);
    // Only b remains rejected, flou having left the catalogue above. The signal is emitted by hand
    // because Qt sends activated for a user's pick and not for setCurrentIndex.
    EXPECT_EQ(c.relectures.last(), QList<qint64>{id[1]});
}

TEST_F(RevueTest, TheBatchFiltersFollowTheResultLists) {
    // The fixture's worker double fails the photo named b-echec, which gives the batch one failure
    // between two successes.
    essaisvues::CatalogueEssai ce({"a.jpg", "b-echec", "c.jpg"});
    ContexteRevue c;
    c.catalogue = ce.catalogue;
    auto p = std::make_unique<PanneauAuto>(c.fabriquerRevue(), nullptr);
    p->choisirMode(PanneauAuto::Retouching);
    ASSERT_TRUE(p->appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
    attendreFin(*p);
    const auto& id = ce.ids;
    ASSERT_EQ(p->echecsPassage(), QList<qint64>{id[1]});
    p->montrerRapport();
    auto* combo = enfant<QComboBox>(*p, "autoRelecture");
    ASSERT_EQ(combo->count(), 4);
    // The combo has as many entries as after a culling pass, but they now name batch results.
    EXPECT_EQ(combo->itemText(1), "Modifiées");
    EXPECT_EQ(combo->itemText(2), "Conservées");
    EXPECT_EQ(combo->itemText(3), "En échec");
    // a and c were modified, none was kept as it was, b failed. An index of -1 is no filter and
    // gives an empty list.
    const struct {
        int filtre;
        QList<qint64> attendus;
    } cas[] = {{0, {id[0], id[1], id[2]}}, {1, {id[0], id[2]}}, {2, {}}, {3, {id[1]}}, {-1, {}}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.filtre);
        p->montrerRelecture(k.filtre);
        EXPECT_EQ(c.relectures.last(), k.attendus);
    }

    // The detail gives the batch status; no choice buttons after a batch pass.
    auto* motif = enfant<QLabel>(*p, "autoMotifSelection");
    p->selectionRevue(id[1]);
    // After a batch pass the detail has one space on either side of the dot and no reason line;
    // after a culling pass it has two spaces and a second line.
    EXPECT_EQ(motif->text(), "b-echec \u00b7 En échec");
    p->selectionRevue(id[0]);
    EXPECT_EQ(motif->text(), "a.jpg \u00b7 Modifiée");
    EXPECT_TRUE(enfant<QPushButton>(*p, "autoChoixRevue_1")->parentWidget()->isHidden());
    // Flags refreshed only after a culling pass.
    QSignalSpy album(p.get(), &PanneauAuto::albumRejeteesActualise);
    // The count is taken just before the call, so any new filtering would come from
    // actualiserChoixRevue itself.
    const qsizetype vues = c.relectures.size();
    p->actualiserChoixRevue();
    EXPECT_EQ(album.count(), 0);
    EXPECT_EQ(c.relectures.size(), vues);
}

TEST_F(RevueTest, NothingToReviewOpensNothing) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    ContexteRevue c;
    c.catalogue = ce.catalogue;
    auto p = panneauRevue(c);
    QSignalSpy demandee(p.get(), &PanneauAuto::revueDemandee);
    // No pass has run on this panel, so the report has nothing to show: no signal, no bar, no
    // filtering, and validation returns false.
    p->montrerRapport();
    EXPECT_EQ(demandee.count(), 0);
    EXPECT_TRUE(p->barreDeRevue()->isHidden());
    EXPECT_TRUE(c.relectures.isEmpty());
    EXPECT_FALSE(p->validerTriEtPoursuivre());
}

TEST_F(RevueTest, TheDetailShowsThePhotosOfThePassOnly) {
    essaisvues::CatalogueEssai ce(kPhotos);
    essaisvues::CatalogueEssai autre({"ailleurs.jpg"});
    ContexteRevue c;
    c.catalogue = ce.catalogue;
    auto p = panneauRevue(c);
    // The fourth photo is left out on purpose: it belongs to the same catalogue but not to the
    // pass.
    const QList<qint64> passees{ce.ids[0], ce.ids[1], ce.ids[2]};
    ASSERT_TRUE(p->appliquerA(passees));
    attendreFin(*p);
    p->montrerRapport();
    auto* motif = enfant<QLabel>(*p, "autoMotifSelection");
    // The choice buttons share one parent, which is shown, hidden or disabled as a whole, so the
    // tests look at that parent.
    QWidget* choix = enfant<QPushButton>(*p, "autoChoixRevue_-1")->parentWidget();

    p->selectionRevue(ce.ids[2]);
    EXPECT_EQ(p->idDeRevue(), ce.ids[2]);
    // The detail repeats the text of the photo's row, so a change to one has to reach the other.
    EXPECT_EQ(motif->text(), ligneDe(*p, ce.ids[2])->text(0));
    EXPECT_TRUE(motif->text().startsWith("flou.jpg  \u00b7  Rejetée\n"));
    EXPECT_FALSE(choix->isHidden());
    EXPECT_TRUE(choix->isEnabled());

    // A photo of the catalogue outside the pass, then none.
    for (qint64 hors : {ce.ids[3], qint64(-1)}) {
        SCOPED_TRACE(hors);
        // A photo of the pass is selected first, so that the empty detail below proves it was
        // cleared and not merely never filled.
        p->selectionRevue(ce.ids[2]);
        p->selectionRevue(hors);
        EXPECT_EQ(p->idDeRevue(), -1);
        EXPECT_TRUE(motif->text().isEmpty());
        EXPECT_TRUE(choix->isHidden());
    }
}

TEST_F(RevueTest, CorrectionsSetTheFlagTheMemoryAndTheRows) {
    PassageTrie t;
    ASSERT_NO_FATAL_FAILURE(preparerTri(t));
    auto& [ce, c, p] = t;
    const auto& id = ce.ids;
    p->montrerRapport();

    // Rejected by hand: the memory gives it its reason and takes it out of
    // the last pass, so that an undo leaves it.
    p->selectionRevue(id[0]);
    // The list is emptied so that the check below sees the correction alone, without ids reported
    // by the pass.
    c.modifiees.clear();
    QSignalSpy album(p.get(), &PanneauAuto::albumRejeteesActualise);
    enfant<QPushButton>(*p, "autoChoixRevue_-1")->click();
    EXPECT_EQ(drapeau(*ce.catalogue, id[0]), -1);
    EXPECT_EQ(c.modifiees, QList<qint64>{id[0]});
    EXPECT_EQ(album.count(), 1);
    // Read back from the file, which shows that the correction was saved and not just displayed.
    autotri::MagasinCulling m = memoire(ce);
    EXPECT_EQ(m.raisons.value(id[0]), "Choix manuel");
    for (const auto& e : m.dernierPassage) EXPECT_NE(e.id, id[0]);
    EXPECT_EQ(ligneDe(*p, id[0])->text(1), "Rejetée");
    EXPECT_EQ(ligneDe(*p, id[0])->text(2), "Choix manuel");
    // The first column gathers name, state and reason in one text; the other two hold state and
    // reason apart. A correction has to refresh all three.
    EXPECT_EQ(ligneDe(*p, id[0])->text(0), "net-a.jpg  \u00b7  Rejetée\nChoix manuel");
    EXPECT_EQ(enfant<QLabel>(*p, "autoMotifSelection")->text(), ligneDe(*p, id[0])->text(0));

    // To check: back in the list, no reason remembered.
    p->corrigerChoixRevue(0);
    // corrigerChoixRevue takes a flag and no id: it acts on the photo chosen with selectionRevue,
    // which is still a here and in the steps below.
    EXPECT_EQ(drapeau(*ce.catalogue, id[0]), 0);
    EXPECT_TRUE(p->aVerifierPassage().contains(id[0]));
    EXPECT_FALSE(memoire(ce).raisons.contains(id[0]));
    EXPECT_EQ(ligneDe(*p, id[0])->text(1), "À vérifier");

    // Kept: out of the list again.
    p->corrigerChoixRevue(1);
    EXPECT_FALSE(p->aVerifierPassage().contains(id[0]));
    EXPECT_EQ(ligneDe(*p, id[0])->text(1), "Retenue");

    // A value that is no flag changes nothing.
    p->corrigerChoixRevue(2);
    // The flag is still the 1 set by the step before.
    EXPECT_EQ(drapeau(*ce.catalogue, id[0]), 1);
}

TEST_F(RevueTest, FlagsSetElsewhereMoveTheRowsButNeverAddAPhotoToCheck) {
    PassageTrie t;
    ASSERT_NO_FATAL_FAILURE(preparerTri(t));
    auto& [ce, c, p] = t;
    const auto& id = ce.ids;
    QSignalSpy album(p.get(), &PanneauAuto::albumRejeteesActualise);

    // The bar hidden: the rows follow, no filter is applied again.
    ASSERT_TRUE(ce.catalogue->setFlag(id[1], 0));
    // b goes from kept to none and illisible from to check to rejected, both behind the panel's
    // back. No row changes until actualiserChoixRevue is called.
    ASSERT_TRUE(ce.catalogue->setFlag(id[3], -1));
    p->actualiserChoixRevue();
    EXPECT_EQ(album.count(), 1);
    EXPECT_TRUE(c.relectures.isEmpty());
    EXPECT_EQ(ligneDe(*p, id[1])->text(1), "À vérifier");
    EXPECT_EQ(ligneDe(*p, id[1])->text(2), "Choix manuel");
    // b's row reads "À vérifier" because its flag is 0, yet the pass's list does not gain it. That
    // differs from corrigerChoixRevue(0), which does put the photo in the list. A photo flagged
    // elsewhere can leave the list, as illisible does below.
    EXPECT_FALSE(p->aVerifierPassage().contains(id[1]));
    EXPECT_EQ(ligneDe(*p, id[3])->text(1), "Rejetée");
    EXPECT_FALSE(p->aVerifierPassage().contains(id[3]));
    // a keeps the flag the pass set: its reasons stay.
    EXPECT_EQ(ligneDe(*p, id[0])->text(1), "Retenue");
    EXPECT_NE(ligneDe(*p, id[0])->text(2), "Choix manuel");

    // The bar open on "Rejetées": applied again; on the whole pass: not.
    p->montrerRapport();
    auto* combo = enfant<QComboBox>(*p, "autoRelecture");
    combo->setCurrentIndex(2);
    // Counted after the combo has moved, so that only the refresh is measured.
    qsizetype vues = c.relectures.size();
    p->actualiserChoixRevue();
    ASSERT_EQ(c.relectures.size(), vues + 1);
    // flou was rejected by the pass and illisible by the change above; both appear because the
    // filter reads the current flags.
    EXPECT_EQ(c.relectures.last(), (QList<qint64>{id[2], id[3]}));
    combo->setCurrentIndex(0);
    vues = c.relectures.size();
    p->actualiserChoixRevue();
    // Flags cannot change which photos the whole pass holds, so that view is not applied again.
    EXPECT_EQ(c.relectures.size(), vues);
}

// A catalogue whose database refuses any flag change.
bool refuserLesDrapeaux(const std::string& chemin) {
    sqlite3* db = nullptr;
    if (sqlite3_open(chemin.c_str(), &db) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it must be closed in that case
        // too.
        sqlite3_close(db);
        return false;
    }
    // A trigger is stored in the database file, so it also binds the connection the catalogue
    // already has open, and it remains after this one is closed. It fires only for updates that
    // name the flag column; other writes still go through.
    const int rc = sqlite3_exec(db,
                                "CREATE TRIGGER essai_refus BEFORE UPDATE OF flag ON photos "
                                "BEGIN SELECT RAISE(ABORT, 'refus'); END;",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// A pass whose catalogue refuses the flag of one photo sets the others and
// keeps only them in its record.
TEST_F(RevueTest, APassWhoseCatalogueRefusesOneFlagSetsTheOthersAndRecordsThem) {
    PassageTrie t;
    // p is a reference to a pointer that is still empty; preparerTri fills it further down, after
    // the trigger is in place.
    auto& [ce, c, p] = t;
    const auto& id = ce.ids;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ce.cheminCatalogue().c_str(), &db), SQLITE_OK);
        // The WHEN clause limits the refusal to flou. The trigger has to exist before the pass
        // runs, since it is the pass's own write that must fail.
        const std::string sql = "CREATE TRIGGER essai_refus_un BEFORE UPDATE OF flag ON photos WHEN OLD.id=" +
                                std::to_string(id[2]) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;";
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    ASSERT_NO_FATAL_FAILURE(preparerTri(t));
    EXPECT_EQ(drapeau(*ce.catalogue, id[0]), 1);
    EXPECT_EQ(drapeau(*ce.catalogue, id[1]), 1);
    // flou was judged blurred, but its flag stays at the initial 0 because the write was refused.
    // illisible is at 0 for another reason: it is to be checked.
    EXPECT_EQ(drapeau(*ce.catalogue, id[2]), 0);
    EXPECT_EQ(drapeau(*ce.catalogue, id[3]), 0);
    QList<qint64> suivies;
    for (const autotri::MagasinCulling::Entree& e : memoire(ce).dernierPassage) suivies << e.id;
    // Sorted because the test makes no demand on the order of the saved entries.
    std::sort(suivies.begin(), suivies.end());
    // The record holds the photos whose flag was really written, not those the pass wanted to
    // flag.
    EXPECT_EQ(suivies, (QList<qint64>{id[0], id[1]}));
}

TEST_F(RevueTest, ACorrectionTheCatalogueRefusesSaysSoAndChangesNothing) {
    const struct {
        const char* nom;
        bool lectureSeule;
    } cas[] = {{"opened read-only", true}, {"write refused", false}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        // A new catalogue and pass for each case, since the second one leaves its trigger in the
        // database file.
        PassageTrie t;
        ASSERT_NO_FATAL_FAILURE(preparerTri(t));
        auto& [ce, c, p] = t;
        p->montrerRapport();
        p->selectionRevue(ce.ids[0]);
        const QString avantTexte = ligneDe(*p, ce.ids[0])->text(0);
        const int avantSuivi = memoire(ce).dernierPassage.size();
        if (k.lectureSeule) {
            // The first case swaps the context's catalogue for a read-only one on the same file.
            // The second keeps the writable catalogue and has the database refuse the update, so
            // the failure appears at the write itself.
            c.catalogue = Catalog::openReadOnly(ce.cheminCatalogue());
            ASSERT_TRUE(c.catalogue);
        } else {
            ASSERT_TRUE(refuserLesDrapeaux(ce.cheminCatalogue()));
        }
        c.messages.clear();
        c.modifiees.clear();
        p->corrigerChoixRevue(-1);
        EXPECT_EQ(c.messages, QStringList{"Le choix n’a pas pu être enregistré."});
        EXPECT_EQ(drapeau(*c.catalogue, ce.ids[0]), 1);
        EXPECT_EQ(ligneDe(*p, ce.ids[0])->text(0), avantTexte);
        // A successful correction takes the photo out of the last pass, so an unchanged size shows
        // that the memory was not touched before the flag was refused.
        EXPECT_EQ(memoire(ce).dernierPassage.size(), avantSuivi);
        EXPECT_TRUE(c.modifiees.isEmpty());
    }
}

TEST_F(RevueTest, ValidationNeedsTheCatalogueOfThePassAndEndsTheChoices) {
    // The second catalogue has its own file name, and its only photo is not part of the pass.
    essaisvues::CatalogueEssai autre({"x.jpg"}, "autre.vtcat");
    PassageTrie t;
    ASSERT_NO_FATAL_FAILURE(preparerTri(t));
    auto& [ce, c, p] = t;
    p->montrerRapport();
    const QString bilan = p->libelleDuPassage();

    // The context now gives a catalogue other than the one the pass ran on, then the right file
    // opened read-only. Both are refused, and the review stays pending with its summary unchanged.
    c.catalogue = autre.catalogue;
    EXPECT_FALSE(p->validerTriEtPoursuivre());
    c.catalogue = Catalog::openReadOnly(ce.cheminCatalogue());
    EXPECT_FALSE(p->validerTriEtPoursuivre());
    EXPECT_TRUE(p->revueEnAttente());
    EXPECT_EQ(p->libelleDuPassage(), bilan);

    c.catalogue = ce.catalogue;
    QSignalSpy album(p.get(), &PanneauAuto::albumRejeteesActualise);
    c.messages.clear();
    enfant<QPushButton>(*p, "autoValiderTri")->click();
    EXPECT_FALSE(p->revueEnAttente());
    EXPECT_EQ(p->libelleDuPassage(), "Tri validé. Toutes les photos restent dans la Bibliothèque.");
    EXPECT_EQ(enfant<QLabel>(*p, "autoBilan")->text(), p->libelleDuPassage());
    EXPECT_EQ(album.count(), 1);
    // A successful validation shows its result in the summary and sends no message.
    EXPECT_TRUE(c.messages.isEmpty());
    EXPECT_TRUE(enfant<QPushButton>(*p, "autoValiderTri")->isHidden());
    // Validation works once; with no review pending the second call returns false.
    EXPECT_FALSE(p->validerTriEtPoursuivre());

    // The choice buttons are gone and do nothing; the rows still follow the library.
    p->selectionRevue(ce.ids[0]);
    EXPECT_TRUE(enfant<QPushButton>(*p, "autoChoixRevue_-1")->parentWidget()->isHidden());
    // Called directly, without the hidden button, the correction must still have no effect: the
    // flag keeps the 1 given by the pass.
    p->corrigerChoixRevue(-1);
    EXPECT_EQ(drapeau(*ce.catalogue, ce.ids[0]), 1);
    ASSERT_TRUE(ce.catalogue->setFlag(ce.ids[0], -1));
    p->actualiserChoixRevue();
    EXPECT_EQ(ligneDe(*p, ce.ids[0])->text(1), "Rejetée");
    // Still undoable once validated.
    EXPECT_TRUE(p->triAnnulable(*ce.catalogue));
}

TEST_F(RevueTest, ACompleteUndoClosesTheBarAndAnIncompleteOneFiltersAgain) {
    for (const bool refusee : {false, true}) {
        SCOPED_TRACE(refusee);
        PassageTrie t;
        ASSERT_NO_FATAL_FAILURE(preparerTri(t));
        auto& [ce, c, p] = t;
        p->montrerRapport();
        // The filter is set to the kept photos, which are a and b; the refused undo below is
        // checked against that choice.
        enfant<QComboBox>(*p, "autoRelecture")->setCurrentIndex(1);
        p->selectionRevue(ce.ids[2]);
        ASSERT_FALSE(p->barreDeRevue()->isHidden());
        // The trigger is added after the pass, so the pass could set its flags and only the undo
        // is prevented from restoring them.
        if (refusee) ASSERT_TRUE(refuserLesDrapeaux(ce.cheminCatalogue()));
        const qsizetype vues = c.relectures.size();
        QSignalSpy quittee(p.get(), &PanneauAuto::revueQuittee);
        // The call returns true in both cases. A partial failure shows in the summary text and in
        // the bar staying open.
        ASSERT_TRUE(p->annulerDernierPassage());
        EXPECT_EQ(p->idDeRevue(), -1);
        EXPECT_TRUE(enfant<QLabel>(*p, "autoMotifSelection")->text().isEmpty());
        if (refusee) {
            EXPECT_TRUE(p->libelleDuPassage().startsWith("Annulation incomplète"));
            EXPECT_FALSE(p->barreDeRevue()->isHidden());
            EXPECT_EQ(quittee.count(), 0);
            ASSERT_EQ(c.relectures.size(), vues + 1);
            // Since the undo could not reset them, a and b still carry flag 1 and remain under the
            // kept filter.
            EXPECT_EQ(c.relectures.last(), (QList<qint64>{ce.ids[0], ce.ids[1]}));
        } else {
            EXPECT_TRUE(p->barreDeRevue()->isHidden());
            EXPECT_EQ(quittee.count(), 1);
            // A complete undo closes the bar without filtering the library again.
            EXPECT_EQ(c.relectures.size(), vues);
            // Once the pass is undone there is nothing left to review, so asking for the report no
            // longer announces one.
            QSignalSpy demandee(p.get(), &PanneauAuto::revueDemandee);
            p->montrerRapport();
            EXPECT_EQ(demandee.count(), 0);
        }
    }
}

TEST_F(RevueTest, NamesAndReasonsShowAsPlainText) {
    // The file name holds tags and an entity. Read as rich text it would lose both, so the label
    // has to give it back character for character.
    essaisvues::CatalogueEssai ce({"<b>gras<b> &amp;.jpg"});
    ASSERT_EQ(ce.ids.size(), 1u);
    ContexteRevue c;
    c.catalogue = ce.catalogue;
    auto p = std::make_unique<PanneauAuto>(c.fabriquerRevue(), nullptr);
    p->choisirMode(PanneauAuto::Retouching);
    ASSERT_TRUE(p->appliquerA({ce.ids[0]}));
    attendreFin(*p);
    p->montrerRapport();
    p->selectionRevue(ce.ids[0]);
    for (const char* nom : {"autoMotifSelection", "autoBilan"}) EXPECT_EQ(enfant<QLabel>(*p, nom)->textFormat(), Qt::PlainText) << nom;
    EXPECT_EQ(enfant<QLabel>(*p, "autoMotifSelection")->text(), "<b>gras<b> &amp;.jpg \u00b7 Modifiée");

    // A tooltip shows its text as it stands, markup or not.
    for (const QString& texte : {QStringLiteral("<b>gras</b> & <img src=x>"), QStringLiteral("Floue, sombre"),
                                 QStringLiteral("a < b")}) {
        SCOPED_TRACE(texte.toStdString());
        // Qt tooltips choose between rich and plain text with mightBeRichText. The document
        // repeats that choice, so the test compares what the user would read whichever form
        // bulleEnTexte returns.
        QTextDocument doc;
        const QString bulle = PanneauAuto::bulleEnTexte(texte);
        if (Qt::mightBeRichText(bulle))
            doc.setHtml(bulle);
        else
            doc.setPlainText(bulle);
        EXPECT_EQ(doc.toPlainText(), texte);
    }
}

TEST_F(RevueTest, FilteringTenThousandCullingPhotosReadsTheFlagsOnce) {
    testsupport::TempDir dossier;
    const std::string chemin = dossier.path().string() + "/grand.vtcat";
    std::string erreur;
#ifdef ARL_CATALOGUE_10000_SANS_MOTS_CLES
    // The build's copy of the same catalogue.
    std::error_code ec;
    // The error_code form does not throw, so a failed copy falls through to the generator, which
    // is the body of this if. Without the macro the generator line stands alone and always runs.
    if (!std::filesystem::copy_file(testsupport::cheminConstruit(ARL_CATALOGUE_10000_SANS_MOTS_CLES), chemin, ec))
#endif
        ASSERT_TRUE(essaispanneau::genererCatalogue(chemin, 10000, &erreur)) << erreur;
    ContexteRevue c;
    c.catalogue = Catalog::open(chemin, &erreur);
    ASSERT_TRUE(c.catalogue) << erreur;
    auto p = panneauRevue(c);
    // Pictures of 64 by 48 keep the analysis of 10000 photos short; the time of the pass itself is
    // not what is being tested.
    p->setChargeurImages(chargeurRevue(64));
    QList<qint64> ids;
    // The catalogue's ids are taken to run from 1 to 10000 without gaps; the size check after the
    // pass depends on it.
    for (qint64 i = 1; i <= 10000; ++i) ids << i;
    ASSERT_TRUE(p->appliquerA(ids));
    QTRY_VERIFY_WITH_TIMEOUT(!p->passageEnCours(), 240000);
    ASSERT_EQ(p->photosDuDernierPassage().size(), 10000);
    p->montrerRapport();
    for (int filtre : {0, 1, 2, 3}) {
        QElapsedTimer montre;
        montre.start();
        // The measured time takes in the montrerPhotos callback, which here only appends the list
        // to relectures.
        p->montrerRelecture(filtre);
        const qint64 ms = montre.elapsed();
        RecordProperty("montrerRelecture_ms_" + std::to_string(filtre), int(ms));
        std::printf("montrerRelecture(%d) over 10000 photos: %lld ms, %lld kept\n", filtre, (long long)ms,
                    (long long)c.relectures.last().size());
        // About 20 ms on two cores (the flags alone in one query); the
        // budget is 100 ms; a read per photo takes seconds.
        EXPECT_LE(ms, 100) << filtre;
    }
    // The loop made the last four entries, so the fourth from the end is filter 0, the whole pass,
    // and must hold every photo.
    EXPECT_EQ(c.relectures[c.relectures.size() - 4].size(), 10000);
}

}  // namespace
}  // namespace vantorel::essaisrevue
