/*
 * Drives the sources panel as a whole: choosing entries, moving between its pages, counting
 * photos, restoring state and listing galleries. A test usually fills a temporary catalogue, hands
 * it to setCatalog, acts through emitted clicks or entry keys, and then reads the panel's state
 * and signals. Catalogues of up to 3000 photos are counted within the call, while larger ones are
 * counted on another thread and have to be waited for. The chosen entry and the scroll positions
 * pass through QSettings, which is how they survive a change of catalogue.
 */
#include "ui/library/views/sources_panel.h"

#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "tests/ui/library/views/volets_test_support.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace vantorel {
namespace {

using namespace arl_vues;
using arl_volets::attendre;
using arl_volets::CatalogueDeTest;
using arl_volets::PersonnesDouble;

// The catalogues are locals of the tests, unlike the panel, so a test's catalogue helper is
// destroyed before TearDown gets to the panel.
class SourcesTest : public VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        // This state belongs to the class and not to one panel, so a section toggled in an earlier
        // test could otherwise start out differently here.
        CollapsibleSection::oublierBasculesDeLaSession();
        // The raw pointer is kept so that a test can change the people behind the panel's back and
        // fire the signals of the people page.
        personnes = new PersonnesDouble;
        panneau = std::make_unique<SourcesPanel>(nullptr, personnes);
        panneau->resize(320, 700);
    }
    void TearDown() override {
        // Done here because the member itself would be destroyed only after the base class has
        // torn down.
        panneau.reset();
        VuesTest::TearDown();
    }
    QTreeWidgetItem* item(const QString& cle) const { return panneau->itemParCle(cle); }
    // Keeps two cases apart: -1 comes from a row that shows no count, while -999 means there is no
    // such row.
    qint64 compte(const QString& cle) const {
        QTreeWidgetItem* i = item(cle);
        return i ? i->data(0, rolesvolet::Compte).toLongLong() : -999;
    }
    // Emits the tree's own signal, so neither a shown window nor a visible row is needed.
    void cliquer(const QString& cle) { emit panneau->arbre()->itemClicked(item(cle), 0); }
    // Looks a widget up by object name and type, and gives null when either does not match.
    template <typename T>
    T* enfant(const char* nom) const {
        return panneau->findChild<T*>(QString::fromLatin1(nom));
    }
    // Lists the direct children only, in tree order. The calendar test uses it for the months of a
    // year as well.
    QStringList albums(QTreeWidgetItem* parent) const {
        QStringList noms;
        for (int i = 0; i < parent->childCount(); ++i) noms << parent->child(i)->text(0);
        return noms;
    }
    // The header above the albums is recognised by the id -100 in its Id role. The result is null
    // while the tree is empty, so a catalogue must be set first.
    QTreeWidgetItem* entete() const {
        for (int i = 0; i < panneau->arbre()->topLevelItemCount(); ++i)
            if (panneau->arbre()->topLevelItem(i)->data(0, rolesvolet::Id).toLongLong() == -100)
                return panneau->arbre()->topLevelItem(i);
        return nullptr;
    }

    testsupport::TempDir dir;
    PersonnesDouble* personnes = nullptr;
    std::unique_ptr<SourcesPanel> panneau;
};

TEST_F(SourcesTest, PagesButtonsAndHeightCap) {
    CatalogueDeTest c(dir);
    c.photos(3);
    panneau->setCatalog(c.catalogue);
    // Page 0 is the library, 1 the folders and 2 the galleries.
    EXPECT_EQ(panneau->pile()->currentIndex(), 0);
    EXPECT_EQ(panneau->arbre()->currentItem(), item("toutes"));
    EXPECT_EQ(compte("toutes"), 3);

    // Shown before the resizing, because Qt holds back the resize event of a hidden widget until
    // it is shown, and the cap would not follow.
    panneau->show();
    panneau->resize(320, 400);
    EXPECT_EQ(panneau->arbre()->heightCap, 265);
    panneau->resize(320, 200);
    // The cap falls with the panel's height but not in proportion: 400 pixels give 265, and half
    // of that still gives 172.
    EXPECT_EQ(panneau->arbre()->heightCap, 172);

    QSignalSpy retours(panneau.get(), &SourcesPanel::retourClique);
    QSettings().setValue("sections/sidebar-folders", false);
    // Folds the section without saving, after the stored value was set to false. The click below
    // must therefore both unfold the section and write true.
    panneau->sectionDossiers()->setExpandedSansPersister(false);
    enfant<QPushButton>("volet.dossiers")->click();
    EXPECT_EQ(panneau->pile()->currentIndex(), 1);
    EXPECT_TRUE(panneau->sectionDossiers()->isExpanded());
    EXPECT_TRUE(QSettings().value("sections/sidebar-folders").toBool());
    EXPECT_TRUE(panneau->sousPageOuverte());
    enfant<BoutonRetourBibliotheque>("volet.dossiers.retour")->click();
    EXPECT_EQ(retours.count(), 1);
    EXPECT_EQ(panneau->pile()->currentIndex(), 0);
    enfant<QPushButton>("volet.sourcesGaleries")->click();
    EXPECT_EQ(panneau->pile()->currentIndex(), 2);
    // The result tells whether there was a page to leave: true from the galleries page, false once
    // the library is already showing.
    EXPECT_TRUE(panneau->revenirALaBibliotheque());
    EXPECT_FALSE(panneau->revenirALaBibliotheque());

    QSignalSpy reglages(panneau.get(), &SourcesPanel::reglagesDemandes);
    QPushButton* bouton = enfant<QPushButton>("volet.reglages");
    EXPECT_EQ(bouton->toolTip(), "Préférences de Ardelune (Ctrl+,)");
    bouton->click();
    EXPECT_EQ(reglages.count(), 1);
    // The settings button only asks for the settings; the library page stays in place.
    EXPECT_EQ(panneau->pile()->currentIndex(), 0);
}

TEST_F(SourcesTest, ClicksOnEntries) {
    CatalogueDeTest c(dir);
    c.photos(2);
    const auto album = c.collection("Album");
    c.collection("Sous-album", 0, album);
    panneau->setCatalog(c.catalogue);
    QSignalSpy navigation(panneau.get(), &SourcesPanel::navigationDemandee);
    QSignalSpy collections(panneau.get(), &SourcesPanel::collectionSelected);
    QSignalSpy restrictions(panneau.get(), &SourcesPanel::restrictionChoisie);

    // The calendar entry opens a page without choosing anything, so no navigation or restriction
    // is announced.
    cliquer("calendrier");
    EXPECT_TRUE(panneau->calendrierOuvert());
    EXPECT_EQ(panneau->pile()->currentWidget()->objectName(), "volet.calendrier");
    EXPECT_EQ(navigation.count(), 0);
    EXPECT_EQ(restrictions.count(), 0);
    EXPECT_TRUE(panneau->revenirALaBibliotheque());
    EXPECT_FALSE(panneau->calendrierOuvert());

    const bool deplie = entete()->isExpanded();
    // A click on the header only folds or unfolds it and does not count as navigation.
    emit panneau->arbre()->itemClicked(entete(), 0);
    EXPECT_EQ(entete()->isExpanded(), !deplie);
    EXPECT_EQ(navigation.count(), 0);

    // Separate spies would not show the order between two signals, so both write to one list. The
    // navigation signal has to come before the collection it leads to.
    QStringList ordre;
    QObject::connect(panneau.get(), &SourcesPanel::navigationDemandee, panneau.get(), [&] { ordre << "navigation"; });
    QObject::connect(panneau.get(), &SourcesPanel::collectionSelected, panneau.get(),
                     [&](qint64 id) { ordre << QString("collection %1").arg(id); });
    cliquer("rejetees");
    // Kind 7 restricts to rejected photos, and kind 0, checked below for "toutes", means no
    // restriction.
    EXPECT_EQ(panneau->restrictionCourante().genre, 7);
    cliquer("toutes");
    EXPECT_EQ(ordre, (QStringList{"navigation", "navigation", "collection -1"}));
    EXPECT_EQ(panneau->restrictionCourante().genre, 0);
    cliquer(QString("album:%1").arg(album));
    EXPECT_EQ(panneau->collectionCourante(), album);
    EXPECT_EQ(panneau->cleCourante(), QString("album:%1").arg(album));

    // Moving the current item chooses nothing.
    const int avant = collections.count();
    // The tree's current row and the panel's chosen entry are two different things: here the first
    // becomes "imports" while the second stays on the album.
    panneau->arbre()->setCurrentItem(item("imports"));
    EXPECT_EQ(collections.count(), avant);
    EXPECT_EQ(panneau->cleCourante(), QString("album:%1").arg(album));
}

TEST_F(SourcesTest, PeoplePageAndTheWayBack) {
    CatalogueDeTest c(dir);
    c.photos(2);
    personnes->personnes[3] = {"Camille", {1, 2}};
    panneau->setCatalog(c.catalogue);
    // The count is the number of people, one here, and not that of the two photos Camille is on.
    EXPECT_EQ(compte("personnes"), 1);
    personnes->ouvert = false;
    panneau->majCompteurPersonnes();
    EXPECT_EQ(compte("personnes"), -1);  // no face index: no count
    personnes->ouvert = true;

    // Gives the people page an entry to return to other than the default one.
    cliquer("imports");
    QStringList ordre;
    QObject::connect(panneau.get(), &SourcesPanel::restrictionChoisie, panneau.get(),
                     [&](const RestrictionVolet& r) { ordre << "restriction " + r.cle; });
    QObject::connect(panneau.get(), &SourcesPanel::personnesEntrees, panneau.get(), [&] { ordre << "entrées"; });
    QObject::connect(panneau.get(), &SourcesPanel::personnesQuittees, panneau.get(), [&] { ordre << "quittées"; });
    cliquer("personnes");
    EXPECT_TRUE(panneau->personnesOuvertes());
    EXPECT_EQ(panneau->entreeRetour(), "imports");
    EXPECT_EQ(panneau->restrictionCourante().ids, (QSet<qint64>{1, 2}));
    // The request comes from the people page itself, and the panel answers it by restoring
    // "imports".
    emit personnes->retourDemande();
    EXPECT_FALSE(panneau->personnesOuvertes());
    EXPECT_EQ(panneau->cleCourante(), "imports");
    // Both ways the restriction is sent before the page change is announced, so a listener to the
    // second signal already has the matching restriction.
    EXPECT_EQ(ordre, (QStringList{"restriction personnes", "entrées", "restriction imports", "quittées"}));
}

TEST_F(SourcesTest, ChoosingAPersonByKey) {
    CatalogueDeTest c(dir);
    c.photos(2);
    personnes->personnes[3] = {"Camille", {1}};
    panneau->setCatalog(c.catalogue);
    // An unknown person is refused before anything changes: the entry stays "toutes" and the
    // people page stays closed.
    EXPECT_FALSE(panneau->choisirEntree("personne:99"));
    EXPECT_EQ(panneau->cleCourante(), "toutes");
    EXPECT_FALSE(panneau->personnesOuvertes());

    QSignalSpy recomptees(panneau.get(), &SourcesPanel::restrictionRecomptee);
    QSignalSpy navigation(panneau.get(), &SourcesPanel::navigationDemandee);
    EXPECT_TRUE(panneau->choisirEntree("personne:3"));
    EXPECT_EQ(personnes->choisie, 3);
    EXPECT_EQ(panneau->cleCourante(), "personne:3");
    EXPECT_EQ(navigation.count(), 1);
    // Choosing a person sends the restriction once through restrictionRecomptee, and the calls
    // below measure against that one.
    ASSERT_EQ(recomptees.count(), 1);
    const auto r = recomptees.at(0).at(0).value<RestrictionVolet>();
    EXPECT_EQ(r.libelle, "Camille");
    EXPECT_EQ(r.ids, QSet<qint64>{1});
    // Renamed, same photos: equal, not sent again.
    personnes->personnes[3].nom = "Camille D.";
    panneau->emettreRestrictionSiChangee();
    EXPECT_EQ(recomptees.count(), 1);
    // The id set grows from one photo to two, so the restriction differs from the last one sent
    // and goes out again.
    personnes->personnes[3].photos = {1, 2};
    panneau->emettreRestrictionSiChangee();
    EXPECT_EQ(recomptees.count(), 2);
    // A rebuilt tree shows the people entry as current.
    panneau->buildTree();
    EXPECT_EQ(panneau->arbre()->currentItem(), item("personnes"));
    // "abc" is not a person's number, so the label is the general one. The id set is present but
    // empty, which is not the same as having no id set.
    EXPECT_EQ(panneau->restrictionPour("personne:abc").libelle, "Personne");
    EXPECT_TRUE(panneau->restrictionPour("personne:abc").ids->isEmpty());
}

TEST_F(SourcesTest, RestrictionsOfTheEntries) {
    CatalogueDeTest c(dir);
    c.photo("/a/", 0, "2023-05-04T10:00:00");
    panneau->setCatalog(c.catalogue);
    struct Case {
        const char* cle;
        int genre;
        const char* prefixe;
        const char* libelle;
    };
    // A month keeps its prefix as written, so "2023-5" is not padded to "2023-05", yet both are
    // labelled "Mai 2023". The bare calendar entry and an album key narrow nothing and give kind
    // 0.
    const Case cases[] = {
        {"calendrier:2023-05", 3, "2023-05", "Mai 2023"}, {"calendrier:2023-5", 3, "2023-5", "Mai 2023"},
        {"calendrier:2023", 3, "2023", "2023"},           {"rejetees", 7, "", "Rejetées"},
        {"retouches", 2, "", "Dernières retouches"},     {"toutes", 0, "", ""},
        {"calendrier", 0, "", ""},                       {"album:4", 0, "", ""},
    };
    for (const Case& k : cases) {
        const RestrictionVolet r = panneau->restrictionPour(k.cle);
        EXPECT_EQ(r.genre, k.genre) << k.cle;
        EXPECT_EQ(r.prefixeDate, QByteArray(k.prefixe)) << k.cle;
        EXPECT_EQ(r.libelle, k.libelle) << k.cle;
    }
    // The restriction uses the same import bound as the last count, so the list and the number
    // beside the entry speak of the same photos.
    EXPECT_EQ(panneau->restrictionPour("imports").borneImport, panneau->dernierDecompte().borne);
    // Without a folder panel nothing is to find again.
    EXPECT_TRUE(panneau->restrictionPour("introuvables").prefixesChemin.isEmpty());
    EXPECT_EQ(compte("introuvables"), -1);
    FoldersPanel dossiers;
    panneau->logerDossiers(&dossiers);
    // With a folders panel in place the count is known and is 0, whereas before it there was no
    // count at all.
    EXPECT_EQ(compte("introuvables"), 0);
    FoldersPanel::LoadResult resultat;
    // The two lists run in parallel: the first folder is missing and has 3 photos, the second is
    // present. So the count is 3, and only the first path becomes a prefix, with the closing slash
    // added.
    resultat.folders = {{"/Volumes/Disque/Photos", 3}, {"/b/", 1}};
    resultat.missing = {true, false};
    dossiers.rebuildTree(resultat);
    EXPECT_EQ(compte("introuvables"), 3);
    EXPECT_TRUE(item("introuvables")->data(0, rolesvolet::Attention).toBool());
    EXPECT_EQ(panneau->restrictionPour("introuvables").prefixesChemin,
              QList<QByteArray>{"/Volumes/Disque/Photos/"});
    // The folders panel is a local and is destroyed before the sources panel, so it is taken out
    // first.
    panneau->logerDossiers(nullptr);
}

TEST_F(SourcesTest, EntryAndScrollComeBackForTheSameCatalogueOnly) {
    CatalogueDeTest c(dir);
    c.photos(2);
    panneau->setCatalog(c.catalogue);
    cliquer("retouches");
    EXPECT_EQ(QSettings().value("volet/entree").toString(), "retouches");
    // The entry is stored along with the catalogue's path, which decides later whether it may be
    // restored.
    EXPECT_EQ(QSettings().value("volet/entreeCatalogue").toString(), QString::fromStdString(c.chemin));
    panneau->setCatalog(nullptr);
    EXPECT_EQ(panneau->arbre()->topLevelItemCount(), 0);
    EXPECT_EQ(QSettings().value("volet/entree").toString(), "retouches");  // nothing written without a catalogue

    panneau->setCatalog(c.catalogue);  // small: counted at once, then restored
    EXPECT_EQ(panneau->cleCourante(), "retouches");
    EXPECT_TRUE(panneau->entreeEnAttente().isEmpty());

    testsupport::TempDir autre;
    CatalogueDeTest d(autre);
    d.photos(1);
    // The stored path is that of the first catalogue, so its "retouches" entry is not applied to
    // this one.
    panneau->setCatalog(d.catalogue);
    EXPECT_EQ(panneau->cleCourante(), "toutes");
}

TEST_F(SourcesTest, ALargeCatalogueRestoresRecentEntriesAfterItsFirstCount) {
    CatalogueDeTest c(dir);
    // One photo above the limit for counting within the call, so the first pass runs on the other
    // thread.
    c.photos(3001);
    // Written before setCatalog, which reads both values; the path has to match for the entry to
    // be taken up.
    QSettings().setValue("volet/entree", "imports");
    QSettings().setValue("volet/entreeCatalogue", QString::fromStdString(c.chemin));
    QSignalSpy termines(panneau.get(), &SourcesPanel::decompteTermine);
    panneau->setCatalog(c.catalogue);
    EXPECT_TRUE(panneau->decompteEnCours());
    // The panel starts on "toutes" and keeps "imports" pending, since that entry cannot be
    // restored before the first count has set its bound.
    EXPECT_EQ(panneau->cleCourante(), "toutes");
    EXPECT_EQ(panneau->entreeEnAttente(), "imports");
    EXPECT_EQ(compte("imports"), -1);  // before the first pass: no count
    EXPECT_EQ(compte("rejetees"), -1);
    ASSERT_TRUE(termines.wait(20000));
    // The end of the first pass applies the pending entry and fills in the counts.
    EXPECT_EQ(panneau->cleCourante(), "imports");
    EXPECT_EQ(compte("imports"), 3001);
    panneau->buildTree();  // counts stay after a rebuild
    EXPECT_EQ(compte("imports"), 3001);
    EXPECT_EQ(compte("rejetees"), 0);
}

TEST_F(SourcesTest, CountingThresholdAndCoalescedPasses) {
    CatalogueDeTest c(dir);
    c.photos(3000);
    QSignalSpy termines(panneau.get(), &SourcesPanel::decompteTermine);
    panneau->setCatalog(c.catalogue);
    EXPECT_FALSE(panneau->decompteEnCours());  // 3000: on this thread
    EXPECT_EQ(termines.count(), 1);
    c.photo("/photos/");
    panneau->lancerDecompte();
    EXPECT_TRUE(panneau->decompteEnCours());  // 3001: on the count thread
    // These three requests arrive while a pass is running and are folded into a single one after
    // it. With the count made on opening that gives 3 signals in all, not 5.
    panneau->lancerDecompte();
    panneau->lancerDecompte();
    panneau->lancerDecompte();
    ASSERT_TRUE(attendre([&] { return termines.count() == 3 && !panneau->decompteEnCours(); }));
    // Turns the event loop a little longer, so that a surplus pass would have the chance to show
    // up in the count.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(termines.count(), 3);  // the pass, then exactly one more
}

// The coalescing second is wall time: requests at 0, 300 and 600 ms give one
// count at once and one at the end of the second.
TEST_F(SourcesTest, CoalescedPassesOverOneSecondEnTempsReel) {
    CatalogueDeTest p(dir);
    p.photos(2);
    QSignalSpy termines(panneau.get(), &SourcesPanel::decompteTermine);
    panneau->setCatalog(p.catalogue);
    ASSERT_TRUE(attendre([&] { return !panneau->decompteEnCours(); }));
    // Drops the signal of the count made on opening, so the numbers below are for the coalesced
    // requests only.
    termines.clear();
    QElapsedTimer montre;
    montre.start();
    panneau->actualiserCompteursCoalesces();
    // The first request is counted at once because no waiting second is running yet. The next two
    // fall inside it and must wait for its end.
    EXPECT_EQ(termines.count(), 1);
    QTest::qWait(300);
    panneau->actualiserCompteursCoalesces();
    QTest::qWait(300);
    // A machine so busy that the second is over already: the case cannot
    // be placed within it.
    if (montre.elapsed() >= 950) GTEST_SKIP() << montre.elapsed() << " ms for two pauses of 300 ms";
    panneau->actualiserCompteursCoalesces();
    EXPECT_EQ(termines.count(), 1);
    ASSERT_TRUE(termines.wait(3000));
    // Shows that the second count waited for the end of the period and did not run with the last
    // request. The limit leaves 50 ms of slack below the full second.
    EXPECT_GE(montre.elapsed(), 950);
    EXPECT_EQ(termines.count(), 2);
    // Nothing asked since: the count ends and no other follows.
    ASSERT_TRUE(attendre([&] { return !panneau->decompteEnCours(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(termines.count(), 2);
}

TEST_F(SourcesTest, AStaleCountOfAnotherCatalogueIsDropped) {
    // Held by pointer so that the test can drop it while its count may still be running.
    auto grand = std::make_unique<CatalogueDeTest>(dir);
    grand->photos(4000);
    // A single rejected photo serves as a marker: if the old result were applied to the new
    // catalogue, the "rejetees" count would be 1 and not 0.
    grand->photo("/r/", -1);
    testsupport::TempDir autre;
    CatalogueDeTest petit(autre);
    petit.photos(2);
    QSignalSpy termines(panneau.get(), &SourcesPanel::decompteTermine);
    panneau->setCatalog(grand->catalogue);
    // Without a count in progress there would be no stale result to drop, so the test stops here
    // in that case.
    ASSERT_TRUE(panneau->decompteEnCours());
    // The count thread holds the large catalogue; the panel lets it go at once.
    panneau->setCatalog(petit.catalogue);
    grand.reset();
    EXPECT_EQ(termines.count(), 1);  // the small one is counted at once
    // Waits until the abandoned pass has ended as well; its end must neither emit a signal nor
    // touch the counts.
    ASSERT_TRUE(attendre([&] { return !panneau->decompteEnCours(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(termines.count(), 1);
    EXPECT_EQ(compte("rejetees"), 0);  // the large catalogue's rejected photo never shows
    EXPECT_EQ(compte("toutes"), 2);
}

// None of these calls may start a pass or build a row without a catalogue, and an otherwise valid
// entry such as "imports" cannot be chosen.
TEST_F(SourcesTest, NothingWithoutACatalogue) {
    QSignalSpy termines(panneau.get(), &SourcesPanel::decompteTermine);
    panneau->actualiserCompteurs();
    panneau->lancerDecompte();
    panneau->actualiserCompteursDiffere();
    panneau->actualiserCompteursCoalesces();
    panneau->majCompteursAlbums();
    panneau->refresh();
    EXPECT_EQ(termines.count(), 0);
    EXPECT_EQ(panneau->arbre()->topLevelItemCount(), 0);
    EXPECT_FALSE(panneau->choisirEntree("imports"));
}

TEST_F(SourcesTest, AlbumsSortedCountedCoveredAndLoopsKept) {
    CatalogueDeTest c(dir);
    const auto ids = c.photos(3);
    c.db.exec("UPDATE photos SET flag = -1 WHERE id = " + std::to_string(ids[0]) + ";");
    const auto trois = c.collection("b");
    const auto neuf = c.collection("C");
    const auto cinq = c.collection("a");
    // `b` holds the rejected photo and the second one, `C` only the second. The second photo is
    // the cover of both, so the rejected one does not serve as a cover.
    c.catalogue->addToCollection(trois, ids[0]);
    c.catalogue->addToCollection(trois, ids[1]);
    c.catalogue->addToCollection(neuf, ids[1]);
    const auto intelligente = c.collection("Intelligente", 1, -1, R"({"match":"all","rules":[]})");
    // A top-level smart collection named "Rejected" with just this rule gets no row of its own.
    // The same collection inside a set does keep its row, as the one below shows.
    const auto rejetees =
        c.collection("Rejected", 1, -1, R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})");
    const auto ensemble = c.collection("Ensemble", 2);
    c.collection("Rejected", 1, ensemble, R"({"match":"all","rules":[{"field":"flag","op":"=","value":-1}]})");
    panneau->setCatalog(c.catalogue);
    // Sorting ignores case: by character code "C" would come before "a" and "b".
    EXPECT_EQ(albums(entete()), (QStringList{"a", "b", "C", "Ensemble", "Intelligente"}));
    EXPECT_EQ(albums(item(QString("album:%1").arg(ensemble))), QStringList{"Rejected"});
    EXPECT_EQ(item(QString("album:%1").arg(rejetees)), nullptr);
    EXPECT_EQ(compte(QString("album:%1").arg(trois)), 2);  // the rejected member counts
    // Smart collections and sets carry no count value at all, which differs from a count of 0.
    EXPECT_FALSE(item(QString("album:%1").arg(intelligente))->data(0, rolesvolet::Compte).isValid());
    EXPECT_FALSE(item(QString("album:%1").arg(ensemble))->data(0, rolesvolet::Compte).isValid());
    EXPECT_EQ(item(QString("album:%1").arg(trois))->toolTip(0), "Collection manuelle");
    EXPECT_EQ(item(QString("album:%1").arg(ensemble))->toolTip(0), "Ensemble de collections");

    // Both albums whose cover is photo 2 get it from one answer.
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::red);
    panneau->onCouverture(ids[1], image);
    for (auto id : {trois, neuf}) {
        const QPixmap p = item(QString("album:%1").arg(id))->data(0, rolesvolet::Couverture).value<QPixmap>();
        // The 120 by 80 image ends up as a square of 62 pixels.
        EXPECT_EQ(p.size(), QSize(62, 62));
    }
    panneau->onCouverture(ids[2], image);  // not a cover: ignored
    // Nothing is checked after these two calls; they only have to return when given a photo that
    // covers no album, or an empty image.
    panneau->onCouverture(ids[1], QImage());

    // Newest first.
    QSettings().setValue("volet/triAlbums", "recents");
    // A second panel is made after the setting is written, so that it starts out with the new
    // order.
    SourcesPanel recents(nullptr, new PersonnesDouble);
    recents.setCatalog(c.catalogue);
    QTreeWidgetItem* tete = nullptr;
    for (QTreeWidgetItemIterator it(recents.arbre()); *it; ++it)
        if ((*it)->data(0, rolesvolet::Id).toLongLong() == -100) tete = *it;
    ASSERT_NE(tete, nullptr);
    QStringList ordre;
    for (int i = 0; i < tete->childCount(); ++i) ordre << tete->child(i)->text(0);
    // This is the reverse of the order of creation, b, C, a, Intelligente, Ensemble. The top-level
    // "Rejected" is left out here too.
    EXPECT_EQ(ordre, (QStringList{"Ensemble", "Intelligente", "a", "C", "b"}));

    // Parent links that loop: both albums still show, under the header.
    const auto x = c.collection("X");
    const auto y = c.collection("Y", 0, x);
    const auto z = c.collection("Z", 0, y);
    // Closes the loop: X is now inside Y and Y inside X, so neither can be reached from the top. Z
    // merely hangs from Y and has to stay there.
    c.db.exec("UPDATE collections SET parent_id = " + std::to_string(y) + " WHERE id = " + std::to_string(x) + ";");
    panneau->buildTree();
    EXPECT_TRUE(albums(entete()).contains("X"));
    EXPECT_TRUE(albums(entete()).contains("Y"));
    EXPECT_EQ(albums(item(QString("album:%1").arg(y))), QStringList{"Z"});
}

TEST_F(SourcesTest, RebuildingKeepsTheEntryAndScrollAndSaysNothing) {
    CatalogueDeTest c(dir);
    c.photos(2);
    // Enough albums to overflow a panel of 300 pixels, or the scroll bar would have no range to
    // test.
    for (int i = 0; i < 40; ++i) c.collection("Album " + std::to_string(100 + i));
    panneau->resize(320, 300);
    panneau->show();
    panneau->setCatalog(c.catalogue);
    // Waits for the restoring of the position to end, as it could otherwise move the bar after the
    // test has set it.
    ASSERT_TRUE(attendre([&] { return !panneau->restaurationDefilement(); }));
    cliquer("rejetees");
    QScrollBar* barre = panneau->arbre()->verticalScrollBar();
    ASSERT_GT(barre->maximum(), 20);
    barre->setValue(20);
    EXPECT_EQ(QSettings().value("volet/defilement").toInt(), 20);
    // The spies start after the click, so they would catch only signals caused by the rebuild
    // itself.
    QSignalSpy collections(panneau.get(), &SourcesPanel::collectionSelected);
    QSignalSpy restrictions(panneau.get(), &SourcesPanel::restrictionChoisie);
    panneau->buildTree();
    EXPECT_EQ(panneau->arbre()->currentItem(), item("rejetees"));
    EXPECT_EQ(barre->value(), 20);
    EXPECT_EQ(collections.count() + restrictions.count(), 0);

    // The saved position comes back when the catalogue is opened again.
    barre->setValue(30);
    // Closing the catalogue empties the tree and with it the scroll range. The saved 30 must not
    // be overwritten by that, or it could not come back below.
    panneau->setCatalog(nullptr);
    panneau->setCatalog(c.catalogue);
    ASSERT_TRUE(attendre([&] { return !panneau->restaurationDefilement(); }));
    EXPECT_EQ(barre->value(), 30);
}

TEST_F(SourcesTest, CalendarBranchFollowsTheCounts) {
    const QLocale avant;
    // The default locale is set to English to show that the month names stay French whatever it
    // is. The former one is put back further down.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CatalogueDeTest c(dir);
    c.photo("/a/", 0, "2023-03-10T10:00:00");
    const auto mai = c.photo("/a/", 0, "2024-05-10T10:00:00");
    c.photo("/a/", 0, "2024-01-10T10:00:00");
    c.photo("/a/", 0, "2024-01-11T10:00:00");
    c.photo("/a/", 0, "2023-08-10T10:00:00");
    panneau->setCatalog(c.catalogue);
    QTreeWidgetItem* calendrier = item("calendrier");
    EXPECT_EQ(compte("calendrier"), -1);
    ASSERT_EQ(calendrier->childCount(), 2);
    QTreeWidgetItem* annee = calendrier->child(0);
    EXPECT_EQ(annee->text(0), "2024");
    EXPECT_EQ(annee->data(0, rolesvolet::Cle).toString(), "calendrier:2024");
    // Two photos in January and one in May; the calendar entry above the years shows no count
    // itself.
    EXPECT_EQ(compte("calendrier:2024"), 3);
    // Months run from newest to oldest like the years, so May comes before January.
    EXPECT_EQ(albums(annee), (QStringList{"Mai", "Janvier"}));
    EXPECT_EQ(item("calendrier:2024-01")->data(0, rolesvolet::Compte).toLongLong(), 2);
    EXPECT_EQ(albums(calendrier->child(1)), (QStringList{"Août", "Mars"}));

    calendrier->setExpanded(true);
    annee->setExpanded(true);
    // The photo is deleted directly in the database, so the panel learns of it only through the
    // next count. With so few photos that count is finished when lancerDecompte returns.
    c.db.exec("DELETE FROM photos WHERE id = " + std::to_string(mai) + ";");
    panneau->lancerDecompte();
    EXPECT_EQ(item("calendrier:2024-05"), nullptr);
    EXPECT_EQ(albums(calendrier->child(0)), QStringList{"Janvier"});
    // The year was unfolded before the recount and must still be, although its list of months has
    // changed.
    EXPECT_TRUE(calendrier->child(0)->isExpanded());
    c.db.exec("DELETE FROM photos WHERE captured_at LIKE '2024%';");
    panneau->lancerDecompte();
    EXPECT_EQ(item("calendrier:2024"), nullptr);
    // With its last photo gone the year disappears, and 2023 is the only one left.
    EXPECT_EQ(calendrier->childCount(), 1);
    QLocale::setDefault(avant);

    // Choosing a month narrows by its prefix and opens the calendar page.
    QSignalSpy restrictions(panneau.get(), &SourcesPanel::restrictionChoisie);
    // Choosing by key opens the calendar page by itself, and choosing "rejetees" afterwards closes
    // it again.
    EXPECT_TRUE(panneau->choisirEntree("calendrier:2023-08"));
    EXPECT_TRUE(panneau->calendrierOuvert());
    ASSERT_EQ(restrictions.count(), 1);
    EXPECT_EQ(restrictions.at(0).at(0).value<RestrictionVolet>().prefixeDate, "2023-08");
    EXPECT_EQ(restrictions.at(0).at(0).value<RestrictionVolet>().libelle, "Août 2023");
    EXPECT_TRUE(panneau->choisirEntree("rejetees"));
    EXPECT_FALSE(panneau->calendrierOuvert());
}

TEST_F(SourcesTest, CalendarAndLibraryKeepTheirOwnScroll) {
    CatalogueDeTest c(dir);
    // 34 years of 12 months make 408 inserts; one transaction spares SQLite a commit for each of
    // them.
    c.db.exec("BEGIN;");
    for (int a = 1990; a < 2024; ++a)
        for (int m = 1; m <= 12; ++m) c.photo("/a/", 0, QString("%1-%2-01T00:00:00").arg(a).arg(m, 2, 10, QChar('0')).toStdString());
    c.db.exec("COMMIT;");
    for (int i = 0; i < 40; ++i) c.collection("Album " + std::to_string(i));
    panneau->resize(320, 300);
    panneau->show();
    panneau->setCatalog(c.catalogue);
    ASSERT_TRUE(attendre([&] { return !panneau->restaurationDefilement(); }));
    QScrollBar* barre = panneau->arbre()->verticalScrollBar();
    barre->setValue(20);
    // Opening the calendar puts the same scroll bar back to 0. That jump must not be saved as the
    // library's position, which stays 20.
    panneau->ouvrirCalendrier();
    EXPECT_EQ(barre->value(), 0);
    EXPECT_EQ(QSettings().value("volet/defilement").toInt(), 20);
    // The tree is laid out again when events run, and only then does the bar have the range of the
    // calendar rows.
    QCoreApplication::processEvents();
    ASSERT_GT(barre->maximum(), 10);
    barre->setValue(10);
    // The calendar's position has a key of its own, so the two never overwrite each other.
    EXPECT_EQ(QSettings().value("volet/defilementCalendrier").toInt(), 10);
    panneau->ouvrirCalendrier();  // already open: nothing, the library position is kept
    EXPECT_EQ(QSettings().value("volet/defilement").toInt(), 20);
    panneau->fermerCalendrier();
    QCoreApplication::processEvents();
    EXPECT_EQ(barre->value(), 20);
    // Leaving the calendar folds its branch again, so the library rows are back where they were
    // when position 20 was saved.
    EXPECT_FALSE(item("calendrier")->isExpanded());
    panneau->ouvrirCalendrier();
    QCoreApplication::processEvents();
    EXPECT_EQ(barre->value(), 10);
}

TEST_F(SourcesTest, GalleriesList) {
    EXPECT_EQ(panneau->noteGaleries()->text(), "Aucun catalogue ouvert.");
    EXPECT_TRUE(panneau->listeGaleries()->isHidden());
    CatalogueDeTest c(dir);
    const auto photo = c.photo("/a/");
    panneau->setCatalog(c.catalogue);
    EXPECT_EQ(panneau->noteGaleries()->text(), "Aucune galerie publiée.");
    // The empty list shrinks to 2 pixels rather than keeping room for rows.
    EXPECT_EQ(panneau->listeGaleries()->height(), 2);
    for (int i = 0; i < 8; ++i) {
        Catalog::PublishedSetRecord set;
        // The first gallery has no name and is shown by its remote path. The second has a public
        // address, which makes its tooltip say "publique" instead of "locale".
        set.name = i == 0 ? "" : "Galerie " + std::to_string(i);
        set.remotePath = "/galeries/" + std::to_string(i);
        set.publicUrl = i == 1 ? "https://exemple.org/g1" : "";
        const auto id = c.catalogue->createPublishedSet(set);
        ASSERT_TRUE(id);
        // Only the second gallery gets a photo, so its count of 1 is checked below.
        if (i == 1) ASSERT_TRUE(c.catalogue->setPublishedPhoto(*id, photo, "a.jpg", "f"));
    }
    panneau->actualiserGaleries();
    QListWidget* liste = panneau->listeGaleries();
    ASSERT_EQ(liste->count(), 8);
    EXPECT_FALSE(liste->isHidden());
    EXPECT_TRUE(panneau->noteGaleries()->isHidden());
    EXPECT_EQ(liste->height(), 176);
    EXPECT_EQ(liste->item(0)->text(), "/galeries/0");
    EXPECT_EQ(liste->item(0)->toolTip(), "/galeries/0, galerie locale. Clic\u00a0: ouvre Galeries.");
    EXPECT_EQ(liste->item(1)->toolTip(), "Galerie 1, galerie publique. Clic\u00a0: ouvre Galeries.");
    EXPECT_EQ(liste->item(1)->data(rolesvolet::Compte).toLongLong(), 1);
    QSignalSpy galeries(panneau.get(), &SourcesPanel::galeriesDemandees);
    emit liste->itemClicked(liste->item(2));
    EXPECT_EQ(galeries.count(), 1);

    // On a tall page the list, its button and a hosted widget stay together at the top.
    auto* loge = new QLabel("Galerie du client");
    panneau->logerDansGaleries(loge);
    panneau->resize(270, 900);
    panneau->show();
    // Brings the galleries page to the front, so that its layout is the one in force when the
    // positions are measured.
    panneau->findChild<QPushButton*>("volet.sourcesGaleries")->click();
    QCoreApplication::processEvents();
    auto* bouton = panneau->findChild<QPushButton*>("volet.espaceGaleries");
    // Positions are mapped to the panel because the list and the button need not share a parent.
    // The distance from the list's bottom edge to the button's top edge may be 12 pixels at most.
    const int basListe = liste->mapTo(panneau.get(), QPoint(0, liste->height())).y();
    const int hautBouton = bouton->mapTo(panneau.get(), QPoint(0, 0)).y();
    EXPECT_LE(hautBouton - basListe, 12) << basListe << " " << hautBouton << " " << panneau->height();
    const int basBouton = bouton->mapTo(panneau.get(), QPoint(0, bouton->height())).y();
    // The same limit holds for the hosted widget below the button, so the spare height of the page
    // must not open up between them.
    EXPECT_LE(loge->mapTo(panneau.get(), QPoint(0, 0)).y() - basBouton, 12);
}

}  // namespace
}  // namespace vantorel
