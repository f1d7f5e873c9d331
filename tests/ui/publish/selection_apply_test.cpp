// A client's selection applied to a catalogue made in code: collections by
// list, found again by name, the name guard of each entry, the refusal of a
// foreign file, the stored comments and the report lines.
#include "ui/publish/galleries_panel.h"

#include "catalog/photo_filter.h"
#include "publish/selection_file.h"
#include "tests/ui/publish/publier_test_support.h"

#include <set>

namespace vantorel {
namespace {

using gallery::ImportedList;
using gallery::ImportedPhoto;
using gallery::ImportedSelection;

using arl_publier::kNb;
// Checks applySelection, which turns a client's returned lists into catalogue collections and
// stores their comments. The tests build ImportedSelection values in memory with entree and
// selection, apply them to a catalogue seeded by the fixture, then read collections, members and
// comments back and compare the report texts word for word. An entry counts only when its id
// exists and its file name agrees with that photo's; the others are reported as absent or set
// aside. Collection names join title, list and client, as in "T · L (C)", and a second application
// finds its collection through that name. This constant ends a report line for exactly one entry
// set aside.
const QString kEcartee = QStringLiteral(", 1 entrée écartée") + kNb + QStringLiteral(": le nom ne correspond pas à la photo du catalogue");

// An epreuve of 0 stands for no proof number: report lines then name the photo by its file, or by
// its id when the catalogue has no such photo. An empty commentaire stores nothing.
ImportedPhoto entree(std::int64_t id, const QString& fichier, const QString& commentaire = {}, int epreuve = 0) {
    ImportedPhoto p;
    p.id = id;
    p.file = fichier;
    p.comment = commentaire;
    p.proofNumber = epreuve;
    return p;
}

// Title and client are parameters because they shape the collection name: an empty title gives
// "Faux (C)", and both empty leave the list name alone.
ImportedSelection selection(QList<ImportedList> listes, const QString& titre = QStringLiteral("T"),
                            const QString& client = QStringLiteral("C")) {
    ImportedSelection s;
    // Slug and date are the same in each selection built here. Comments are read back by this
    // slug, and a test that wants a second sending has to change the date itself.
    s.slug = QStringLiteral("mariage-t");
    s.title = titre;
    s.client = client;
    s.date = QStringLiteral("2026-03-06T10:00:00Z");
    s.lists = std::move(listes);
    return s;
}

class SelectionTest : public arl_publier::PublierTest {
protected:
    void SetUp() override {
        PublierTest::SetUp();
        // Gives IMG_0001.CR3 to IMG_0005.CR3, padded to four digits. The entries of the tests say
        // .jpg, so each match also relies on the extension being ignored.
        for (int i = 1; i <= 5; ++i) ids.push_back(photo(QStringLiteral("IMG_%1.CR3").arg(i, 4, 10, QLatin1Char('0'))));
        // The tests write the ids 1 to 5 literally. A fatal failure in SetUp keeps the test body
        // from running on other ids.
        ASSERT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    }
    // The file of the acceptance case: three matching entries, one unknown id, one wrong name.
    ImportedSelection fichierType() {
        ImportedList l;
        l.name = QStringLiteral("L");
        // Entries 1, 2 and 3 match IMG_0001, IMG_0002 and IMG_0003: "-2" is cut at the hyphen and
        // case is ignored. Id 999 is absent from the catalogue, and id 4 exists but is IMG_0004,
        // not "autre", so it is set aside.
        l.photos = {entree(1, "IMG_0001.jpg"), entree(2, "IMG_0002-2.jpg"), entree(3, "img_0003.JPG"),
                    entree(999, "IMG_0999.jpg"), entree(4, "autre.jpg")};
        return selection({l});
    }
    // Returns a copy of the first record with exactly this name. A duplicate would go unseen here,
    // which is why collections() counts them.
    std::optional<CollectionRecord> collection(const std::string& nom) {
        for (const CollectionRecord& c : catalogue->listCollections(false))
            if (c.name == nom) return c;
        return std::nullopt;
    }
    int collections(const std::string& nom) {
        int n = 0;
        for (const CollectionRecord& c : catalogue->listCollections(false)) n += c.name == nom;
        return n;
    }
    // Reads the members through the photo filter. As a set, the result compares without regard to
    // the order in which the catalogue lists them.
    std::set<std::int64_t> membres(std::int64_t collectionId) {
        PhotoFilter f;
        f.collectionId = collectionId;
        std::set<std::int64_t> s;
        for (const PhotoRecord& r : catalogue->listPhotos(f)) s.insert(r.id);
        return s;
    }
    std::vector<std::int64_t> ids;
};

TEST_F(SelectionTest, ListeDevientCollectionNommeeEtRapportee) {
    const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, fichierType());
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.photosAdded, 3);
    ASSERT_EQ(r.lines.size(), 1);
    // Wording for a newly created collection. The one absent id and the one wrong name are counted
    // apart, and a count of 1 takes the singular.
    EXPECT_EQ(r.lines[0], QStringLiteral("T · L (C)") + kNb + QStringLiteral(": 3 photos · 1 absente du catalogue") + kEcartee);
    const std::optional<CollectionRecord> c = collection("T · L (C)");
    // Asserted rather than expected, since the lines below dereference the optional.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->parentId, -1);
    EXPECT_EQ(c->kind, kCollectionManual);
    EXPECT_EQ(membres(c->id), (std::set<std::int64_t>{1, 2, 3}));

    // The same file again: the collection is found and already holds the list.
    const GalleriesPanel::SelectionReport again = GalleriesPanel::applySelection(*catalogue, fichierType());
    // Nothing left to add is not an error: the entries still match, so the file belongs to this
    // catalogue.
    ASSERT_TRUE(again.error.isEmpty());
    EXPECT_EQ(again.photosAdded, 0);
    ASSERT_EQ(again.lines.size(), 1);
    // An existing collection is reported by what changed instead of by its size. Zero takes the
    // singular in French, hence "0 photo ajoutée".
    EXPECT_EQ(again.lines[0], QStringLiteral("T · L (C)") + kNb +
                                  QStringLiteral(": collection mise à jour, 0 photo ajoutée, 0 photo retirée · 1 "
                                                 "absente du catalogue") +
                                  kEcartee);
    EXPECT_EQ(collections("T · L (C)"), 1);
    EXPECT_EQ(membres(c->id), (std::set<std::int64_t>{1, 2, 3}));
}

// A collection named in the older form, with a dash instead of the middle dot, must be taken over
// and not doubled. Synchronising also removes members that the list doesn't hold.
TEST_F(SelectionTest, AncienNomAuTiretReprisEtSynchronise) {
    const std::optional<std::int64_t> ancien = catalogue->createCollection("T — L (C)", kCollectionManual, -1, "");
    ASSERT_TRUE(ancien);
    ASSERT_TRUE(catalogue->addToCollection(*ancien, 5));  // put there by hand, not in the list
    ASSERT_TRUE(catalogue->addToCollection(*ancien, 1));
    const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, fichierType());
    ASSERT_TRUE(r.error.isEmpty());
    // The collection starts with photos 5 and 1 and the list accepts 1, 2 and 3: 2 and 3 are
    // added, 1 is already there and 5 is removed.
    EXPECT_EQ(r.photosAdded, 2);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_TRUE(r.lines[0].startsWith(QStringLiteral("T · L (C)") + kNb +
                                      QStringLiteral(": collection mise à jour, 2 photos ajoutées, 1 photo retirée")))
        << r.lines[0].toStdString();
    // The report uses the new form of the name, but no collection bears it: the old one is filled
    // under its old name and id.
    EXPECT_EQ(collections("T · L (C)"), 0);
    EXPECT_EQ(membres(*ancien), (std::set<std::int64_t>{1, 2, 3}));
}

// A write the catalogue refuses ends the application with its message,
// never a report of photos imported that were not.
TEST_F(SelectionTest, EcritureRefuseeRapporteeEnErreur) {
    // One refused write per case: an SQL trigger that makes it fail, whether the collection must
    // exist beforehand, and how the error has to begin.
    struct Cas {
        const char* nom;
        const char* declencheur;
        bool collectionExistante;
        QString debut;
    };
    // RAISE(ABORT) makes the statement that fires the trigger fail, so each case hits one kind of
    // write: adding a member, storing a comment, removing a member. The triggers share one name so
    // that a single DROP clears whichever case came before.
    const Cas cas[] = {
        {"ajout", "CREATE TRIGGER refus BEFORE INSERT ON collection_photos BEGIN SELECT RAISE(ABORT, 'non'); END;",
         false, QStringLiteral("Ajout à la collection «") + kNb + QStringLiteral("T · L (C)") + kNb + QStringLiteral("» impossible")},
        {"commentaire", "CREATE TRIGGER refus BEFORE INSERT ON gallery_comments BEGIN SELECT RAISE(ABORT, 'non'); END;",
         false, QStringLiteral("Enregistrement du commentaire de la photo 1 impossible")},
        {"retrait", "CREATE TRIGGER refus BEFORE DELETE ON collection_photos BEGIN SELECT RAISE(ABORT, 'non'); END;",
         true, QStringLiteral("Retrait de la collection «") + kNb + QStringLiteral("T · L (C)") + kNb + QStringLiteral("» impossible")},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Comes first, because the preparation below writes to the catalogue too and a second
        // CREATE TRIGGER with the same name would fail.
        ASSERT_TRUE(catalogue->exec("DROP TRIGGER IF EXISTS refus;"));
        // A "T · L (C)" left from the previous case would be found by name and change the path
        // under test.
        for (const CollectionRecord& c : catalogue->listCollections(false)) ASSERT_TRUE(catalogue->deleteCollection(c.id));
        if (k.collectionExistante) {
            const std::optional<std::int64_t> c = catalogue->createCollection("T · L (C)", kCollectionManual, -1, "");
            ASSERT_TRUE(c);
            ASSERT_TRUE(catalogue->addToCollection(*c, 5));  // not in the list: to be removed
        }
        // Installed after the preparation, so that only the writes of applySelection meet it.
        ASSERT_TRUE(catalogue->exec(k.declencheur));
        ImportedList l;
        l.name = QStringLiteral("L");
        // Both entries match, so the file isn't refused before it reaches the writes. The first
        // carries a comment because the "commentaire" case needs an insert into gallery_comments.
        l.photos = {entree(1, "IMG_0001.jpg", QStringLiteral("plus clair")), entree(2, "IMG_0002.jpg")};
        const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, selection({l}));
        EXPECT_TRUE(r.error.startsWith(k.debut)) << r.error.toStdString();
        // The count stays 0 in the cases where the failing write isn't the adding itself, too.
        EXPECT_EQ(r.photosAdded, 0);
    }
    ASSERT_TRUE(catalogue->exec("DROP TRIGGER IF EXISTS refus;"));
}

TEST_F(SelectionTest, FichierDUnAutreCatalogueRefuseSansRienEcrire) {
    ImportedList l;
    l.name = QStringLiteral("L");
    // Neither entry proves anything: id 100 is unknown, and id 2 exists as IMG_0002, not DSC_4411.
    // Both carry comments so that the last check can show that none was stored.
    l.photos = {entree(100, "IMG_0100.jpg", "superbe"), entree(2, "DSC_4411.jpg", "oui")};
    const std::size_t avant = catalogue->listCollections(false).size();
    const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, selection({l}));
    // The refusal names both the title and the slug of the gallery, so the user can tell which
    // file it was.
    EXPECT_EQ(r.error, QStringLiteral("La sélection «") + kNb + QStringLiteral("T") + kNb + QStringLiteral("» (galerie «") +
                           kNb + QStringLiteral("mariage-t") + kNb +
                           QStringLiteral("») ne correspond à aucune photo de ce catalogue") + kNb +
                           QStringLiteral(": elle vient probablement d'un autre catalogue, ou ses photos en ont été "
                                          "retirées. Aucune collection n'a été créée."));
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_EQ(catalogue->listCollections(false).size(), avant);
    EXPECT_TRUE(catalogue->galleryComments("mariage-t").empty());
}

// An entry without a file name is no proof that its id is the photo the
// gallery showed: it is set aside like a wrong name.
TEST_F(SelectionTest, EntreeSansNomDeFichierEcartee) {
    ImportedList seule;
    seule.name = QStringLiteral("L");
    // Both ids exist in the catalogue, yet no entry matches, so the whole file is refused as a
    // foreign one.
    seule.photos = {entree(1, QString()), entree(2, QString())};
    const GalleriesPanel::SelectionReport refus = GalleriesPanel::applySelection(*catalogue, selection({seule}));
    EXPECT_FALSE(refus.error.isEmpty());
    EXPECT_FALSE(collection("T · L (C)"));

    ImportedList melee;
    melee.name = QStringLiteral("L");
    // One matching entry is enough for the file to be accepted; the nameless one is then set aside
    // alone and reported in the words used for a wrong name.
    melee.photos = {entree(1, "IMG_0001.jpg"), entree(3, QString())};
    const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, selection({melee}));
    ASSERT_TRUE(r.error.isEmpty());
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.lines[0], QStringLiteral("T · L (C)") + kNb + QStringLiteral(": 1 photo") + kEcartee);
    const std::optional<CollectionRecord> c = collection("T · L (C)");
    ASSERT_TRUE(c);
    EXPECT_EQ(membres(c->id), (std::set<std::int64_t>{1}));
}

TEST_F(SelectionTest, GardeDuNomDeFichier) {
    struct Cas {
        const char* catalogue;
        const char* entree;
        bool passe;
    };
    // Both names lose their extension and whatever follows their last hyphen, then are compared
    // without case: "IMG-0042.jpg" becomes "IMG" and equals "IMG.jpg". An underscore cuts nothing,
    // so "IMG_0042_2" stays different from "IMG_0042".
    const Cas cas[] = {
        {"IMG_0042.CR3", "IMG_0042-2.jpg", true},  // numbered homonym of the gallery
        {"img_0042.dng", "IMG_0042.jpg", true},    // case and extension ignored
        {"IMG.jpg", "IMG-0042.jpg", true},         // all after the last hyphen ignored
        {"IMG_0042.CR3", "IMG_0043.jpg", false},
        {"IMG_0042.CR3", "IMG_0042_2.jpg", false},
        {"X.jpg", "-X.jpg", false},                // a hyphen at the start cuts nothing
        {"IMG_0042.CR3", "", false},
    };
    int k = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.catalogue) + " / " + c.entree);
        // A folder per case keeps the paths distinct, since IMG_0042.CR3 comes up in several
        // cases.
        const std::int64_t id = photo(QStringLiteral("cas%1/").arg(k) + QString::fromUtf8(c.catalogue));
        // The record's file name is the last component.
        ImportedList l;
        // k goes up here, after the path has used it, so the folder and the list of a case share
        // one number.
        l.name = QStringLiteral("Cas %1").arg(k++);
        // Entry 1 matches in each case. Without it, a case whose tested entry fails would have the
        // whole file refused instead of one entry set aside.
        l.photos = {entree(1, "IMG_0001.jpg"), entree(id, QString::fromUtf8(c.entree))};
        // With title and client empty, the collection is named just "Cas 0", "Cas 1" and so on,
        // which is what the lookup below expects.
        const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, selection({l}, {}, {}));
        ASSERT_TRUE(r.error.isEmpty());
        const std::optional<CollectionRecord> col = collection(l.name.toStdString());
        ASSERT_TRUE(col);
        EXPECT_EQ(membres(col->id).count(id) == 1, c.passe);
        // value(0) gives an empty string when there is no line, where an index would be out of
        // range.
        EXPECT_EQ(r.lines.value(0).contains(QStringLiteral("écartée")), !c.passe);
    }
}

// Applies five lists at once. The refusal of a foreign file is judged over all of them, so
// "Absentes" and "Faux", which match nothing themselves, are still handled because the quota lists
// match.
TEST_F(SelectionTest, ListesVidesEtToutesEcarteesEtQuota) {
    ImportedList vide;
    vide.name = QStringLiteral("Vide");
    ImportedList ecartees;
    ecartees.name = QStringLiteral("Faux");
    ecartees.photos = {entree(2, "autre.jpg")};
    ImportedList absentes;
    absentes.name = QStringLiteral("Absentes");
    absentes.photos = {entree(900, "IMG_0900.jpg"), entree(901, "IMG_0901.jpg")};
    ImportedList quota;
    quota.name = QStringLiteral("Album");
    quota.quota = 10;
    for (int i = 1; i <= 5; ++i) quota.photos << entree(i, QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    // Repeats photos 1 to 3, which makes 8 entries for 5 different photos.
    for (int i = 1; i <= 3; ++i) quota.photos << entree(i, QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    ImportedList plein = quota;
    plein.name = QStringLiteral("Plein");
    plein.quota = 8;
    const GalleriesPanel::SelectionReport r =
        GalleriesPanel::applySelection(*catalogue, selection({vide, ecartees, absentes, quota, plein}, QString()));
    ASSERT_TRUE(r.error.isEmpty());
    // Five lists but four lines: the empty list leaves neither a line nor a collection.
    ASSERT_EQ(r.lines.size(), 4);
    // When every entry of a list is set aside, the line says so but no collection is created.
    EXPECT_EQ(r.lines[0], QStringLiteral("Faux (C)") + kNb + QStringLiteral(": aucune photo importée") + kEcartee);
    EXPECT_FALSE(collection("Faux (C)"));
    EXPECT_FALSE(collection("Vide (C)"));
    // Unlike wrong names, absent ids still create the collection, here an empty one.
    EXPECT_EQ(r.lines[1], QStringLiteral("Absentes (C)") + kNb + QStringLiteral(": 0 photo · 2 absentes du catalogue"));
    EXPECT_TRUE(collection("Absentes (C)"));
    EXPECT_EQ(r.lines[2], QStringLiteral("Album (C)") + kNb + QStringLiteral(": 5 photos (quota 10, liste incomplète)"));
    // Completeness goes by entries, not by different photos: the 8 entries fill a quota of 8
    // though only 5 photos are added, whereas they fall short of the 10 of "Album".
    EXPECT_EQ(r.lines[3], QStringLiteral("Plein (C)") + kNb + QStringLiteral(": 5 photos (quota 8)"));
    // Memberships are added up, not different photos: the same 5 go into "Album" and into "Plein",
    // which makes 10.
    EXPECT_EQ(r.photosAdded, 10);
}

TEST_F(SelectionTest, CommentairesUneFoisParCleEtJamaisEffaces) {
    ImportedList l;
    l.name = QStringLiteral("L");
    // Photo 1 has a comment and no proof number, photo 2 the reverse, and photo 3 a text longer
    // than what is stored.
    l.photos = {entree(1, "IMG_0001.jpg", QStringLiteral("Belle lumière")), entree(2, "IMG_0002.jpg", {}, 7),
                entree(3, "IMG_0003.jpg", QString(2500, QLatin1Char('x')), 4)};
    ImportedList autre;
    autre.name = QStringLiteral("Tirages");
    // The second list meets the first both ways: an empty comment for photo 1, which must not
    // erase the earlier one, and a first comment for photo 2.
    autre.photos = {entree(1, "IMG_0001.jpg", QString()), entree(2, "IMG_0002.jpg", QStringLiteral("À recadrer"), 7)};
    const ImportedSelection s = selection({l, autre});
    const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(*catalogue, s);
    ASSERT_TRUE(r.error.isEmpty());
    // Applying the same sending again must not add rows; the count below is taken after both runs.
    GalleriesPanel::applySelection(*catalogue, s);

    const std::vector<Catalog::GalleryCommentRecord> stockes = catalogue->galleryComments("mariage-t");
    // Five entries in two lists, of which three have a comment.
    ASSERT_EQ(stockes.size(), 3u);
    std::map<std::int64_t, Catalog::GalleryCommentRecord> parPhoto;
    for (const auto& c : stockes) parPhoto[c.photoId] = c;
    // The later list's entry without a comment leaves the first one's.
    EXPECT_EQ(parPhoto[1].comment, "Belle lumière");
    EXPECT_EQ(parPhoto[1].listName, "L");
    EXPECT_EQ(parPhoto[2].comment, "À recadrer");
    EXPECT_EQ(parPhoto[2].listName, "Tirages");
    // Cut from 2500 to 2000. The text is plain ASCII, so bytes and characters agree in this size.
    EXPECT_EQ(parPhoto[3].comment.size(), 2000u);
    EXPECT_EQ(parPhoto[1].sentAt, "2026-03-06T10:00:00Z");
    EXPECT_EQ(parPhoto[1].clientName, "C");

    EXPECT_EQ(r.comments.size(), 3);
    EXPECT_TRUE(r.comments.contains(QStringLiteral("IMG_0001.CR3 · Belle lumière")));
    // With a proof number the line leads with it and puts the catalogue's file name in brackets;
    // without one, as above, the file name stands alone.
    EXPECT_TRUE(r.comments.contains(QStringLiteral("Épreuve 7 (IMG_0002.CR3) · À recadrer")));

    // A later sending keeps the earlier comments beside its own.
    ImportedSelection suivante = s;
    // The new date makes this another sending. With the old one, photo 1's comment would belong to
    // the sending already stored.
    suivante.date = QStringLiteral("2026-03-09T18:30:00Z");
    suivante.lists = {l};
    suivante.lists[0].photos = {entree(1, "IMG_0001.jpg", QStringLiteral("Finalement non"))};
    const GalleriesPanel::SelectionReport r2 = GalleriesPanel::applySelection(*catalogue, suivante);
    // The report holds only the comments of the sending just applied, not the stored ones.
    EXPECT_EQ(r2.comments, QStringList{QStringLiteral("IMG_0001.CR3 · Finalement non")});
    // Three from the first sending plus one: photo 1 now has two comments.
    EXPECT_EQ(catalogue->galleryComments("mariage-t").size(), 4u);
}

// The fixture has no photo 77, so no file name can be shown: the line falls back to the proof
// number, or to the id when that is 0.
TEST_F(SelectionTest, LigneDeCommentaireDUnePhotoDisparue) {
    EXPECT_EQ(GalleriesPanel::commentLine(*catalogue, 77, 0, QStringLiteral("ok")), QStringLiteral("Photo 77 · ok"));
    EXPECT_EQ(GalleriesPanel::commentLine(*catalogue, 77, 3, QStringLiteral("ok")), QStringLiteral("Épreuve 3 · ok"));
}

}  // namespace
}  // namespace vantorel
