/*
 * Tests the SQLite index of faces and people kept beside a photo catalogue. The fixture opens a
 * fresh index in a temporary folder; photos are recorded with their faces, faces are grouped into
 * people, and the results are read back through the index or through Brut, a separate connection
 * that sees what is really in the file. A face belongs to one person at most, as a proposal or
 * confirmed, and most tests follow what each operation does to that membership. The others cover
 * the schema, refusals, failed commits, a competing writer and the removal of the files.
 */
#include "people/index_personnes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "tests/people/personnes_test_support.h"

namespace vantorel::people {
namespace {

using essai::Brut;
using essai::Dossier;

// The path is made from dossier and the index is declared after both, so the index is destroyed
// before the folder it lives in.
class IndexPersonnesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(index.ouvrir(chemin, &erreur)) << erreur; }

    // A photo with `n` faces of distinct vectors; their ids.
    std::vector<int64_t> photoAvecVisages(int64_t photoId, int n, int graine = 0) {
        std::vector<Visage> visages;
        for (int k = 0; k < n; ++k) visages.push_back(essai::visage({float(k + 1), float(graine), 1.0f}, k));
        // The fingerprint is made from the photo's id and graine: photo 5 gives 501 with graine 1
        // and 502 with graine 2. The same pair therefore records the same content again, and
        // another graine makes a changed file of the same photo.
        EXPECT_NE(index.enregistrerPhoto(essai::photo(photoId, essai::empreinte(int(photoId) * 100 + graine)),
                                         visages, &erreur),
                  0)
            << erreur;
        // Read back from the index, since recording a photo returns the id of its row and not
        // those of its faces.
        std::vector<int64_t> ids;
        for (const Visage& v : index.visagesDePhoto(photoId)) ids.push_back(v.id);
        return ids;
    }

    Dossier dossier;
    std::string chemin = IndexPersonnes::cheminPourCatalogue(dossier / "Photos.vtcat");
    IndexPersonnes index;
    std::string erreur;
};

TEST(IndexPersonnesChemins, TheIndexSitsBesideTheCatalogueWithItsWholeName) {
    // The suffix follows the whole name, extension included, so two catalogues that differ by
    // their extension alone do not share an index.
    EXPECT_EQ(IndexPersonnes::cheminPourCatalogue("/a/Photos.vtcat"), "/a/Photos.vtcat.personnes.sqlite");
    EXPECT_EQ(IndexPersonnes::cheminPourCatalogue("cat"), "cat.personnes.sqlite");
}

TEST_F(IndexPersonnesTest, ANewFileHasTheVersionOneSchemaInWriteAheadLogMode) {
    EXPECT_EQ(index.versionSchema(), 1);
    // A second connection, so the checks read the stored schema and not what the index object
    // believes.
    Brut brut(chemin);
    EXPECT_EQ(brut.valeur("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(brut.colonne("SELECT version FROM schema_migrations"), std::vector<std::string>{"1"});
    EXPECT_EQ(brut.colonne("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name"),
              (std::vector<std::string>{"appartenance", "personnes", "photos", "schema_migrations", "visages"}));
    // The filter on sql leaves out the indexes SQLite makes by itself for UNIQUE columns, which
    // have no SQL text.
    EXPECT_EQ(brut.colonne("SELECT name || ':' || tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                           "ORDER BY name"),
              (std::vector<std::string>{"appartenance_personne:appartenance", "photos_photo_id:photos",
                                        "visages_photo:visages"}));
    const struct {
        const char* table;
        // "id INTEGER 0 1" reads as not declared NOT NULL and part of the primary key. The vecteur
        // column alone is neither, because a face may have no vector.
        std::vector<std::string> colonnes;  // name type notnull pk
    } tables[] = {
        {"photos",
         {"id INTEGER 0 1", "photo_id INTEGER 1 0", "chemin TEXT 1 0", "empreinte TEXT 1 0", "nb_visages INTEGER 1 0",
          "indexe_le TEXT 1 0"}},
        {"visages",
         {"id INTEGER 0 1", "photo INTEGER 1 0", "x0 REAL 1 0", "y0 REAL 1 0", "x1 REAL 1 0", "y1 REAL 1 0",
          "points BLOB 1 0", "vecteur BLOB 0 0", "qualite REAL 1 0"}},
        {"personnes", {"id INTEGER 0 1", "nom TEXT 1 0", "etat INTEGER 1 0", "cree_le TEXT 1 0"}},
        {"appartenance", {"visage INTEGER 0 1", "personne INTEGER 1 0", "confirmee INTEGER 1 0"}},
        {"schema_migrations", {"version INTEGER 0 1", "applied_at TEXT 1 0"}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        EXPECT_EQ(brut.colonne(std::string("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || pk FROM "
                                           "pragma_table_info('") +
                               t.table + "') ORDER BY cid"),
                  t.colonnes);
    }
    // The fingerprint is unique, the ids never reused.
    EXPECT_NE(brut.valeur("SELECT sql FROM sqlite_master WHERE name = 'photos'").find("empreinte TEXT NOT NULL UNIQUE"),
              std::string::npos);
    // SQLite creates this table once some table uses AUTOINCREMENT, which is what keeps the id of
    // a deleted row from being given out again.
    EXPECT_EQ(brut.valeur("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"), "1");

    // Opening again changes nothing.
    const std::string applique = brut.valeur("SELECT applied_at FROM schema_migrations");
    // Opened while the first index is still open. An unchanged applied_at shows that the migration
    // was not run a second time.
    IndexPersonnes second;
    ASSERT_TRUE(second.ouvrir(chemin, &erreur)) << erreur;
    EXPECT_EQ(brut.colonne("SELECT version || ' ' || applied_at FROM schema_migrations"),
              std::vector<std::string>{"1 " + applique});
    EXPECT_EQ(second.versionSchema(), 1);
}

TEST_F(IndexPersonnesTest, TheFileAndItsCompanionsAreTheOwnersOnly) {
    // Written to first, so that the write-ahead log and its shared memory file exist while the
    // index is still open.
    photoAvecVisages(1, 2);
    for (const std::string& f : {chemin, chemin + "-wal", chemin + "-shm"}) {
        SCOPED_TRACE(f);
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(IndexPersonnesTest, ANewerSchemaIsRefusedAndLeftByteForByte) {
    // A row for version 2 is enough to make the index look newer, as the version is read from this
    // table.
    ASSERT_TRUE(index.exec("INSERT INTO schema_migrations(version) VALUES(2)", &erreur)) << erreur;
    // Closing the last connection folds the log into the main file, so the bytes compared below
    // are complete.
    index.fermer();
    // The same refusal for a file in rollback-journal mode, whose header the
    // write-ahead-log pragma would rewrite.
    const std::string ancien = dossier / "ancien.personnes.sqlite";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ancien.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE schema_migrations(version INTEGER PRIMARY KEY, applied_at TEXT);"
                               "INSERT INTO schema_migrations VALUES(1, 'x'), (2, 'y');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    for (const std::string& f : {chemin, ancien}) {
        SCOPED_TRACE(f);
        // Read before the attempt, with no connection open, to be compared with the file after the
        // refusal.
        const std::string avant = essai::lireOctets(f);
        ASSERT_FALSE(avant.empty());
        IndexPersonnes i;
        erreur.clear();
        EXPECT_FALSE(i.ouvrir(f, &erreur));
        EXPECT_EQ(erreur, "index des personnes d'une version plus récente (2)");
        EXPECT_FALSE(i.ouverte());
        EXPECT_EQ(i.versionSchema(), 0);
        EXPECT_EQ(essai::lireOctets(f), avant);
        // An empty log may remain, but one with content would mean that the refused opening had
        // written something.
        EXPECT_FALSE(std::filesystem::exists(f + "-wal") && std::filesystem::file_size(f + "-wal") > 0);
    }
    // A file that is not a database: SQLite's message, closed, untouched.
    const std::string texte = dossier / "texte.sqlite";
    // SQLite recognises a database by the first bytes of its header, which these are not.
    essai::ecrireOctets(texte, std::string(4096, 'x'));
    IndexPersonnes i;
    EXPECT_FALSE(i.ouvrir(texte, &erreur));
    EXPECT_EQ(erreur, "file is not a database");
    EXPECT_FALSE(i.ouverte());
    EXPECT_EQ(essai::lireOctets(texte), std::string(4096, 'x'));
    // A folder that does not exist.
    EXPECT_FALSE(i.ouvrir(dossier / "absent/x.sqlite", &erreur));
    EXPECT_EQ(erreur, "unable to open database file");
}

TEST_F(IndexPersonnesTest, AClosedIndexAnswersNothing) {
    // The ids are taken before closing, so the calls below fail because the index is closed and
    // not for want of valid arguments.
    const auto ids = photoAvecVisages(1, 1);
    index.fermer();
    EXPECT_FALSE(index.ouverte());
    EXPECT_EQ(index.enregistrerPhoto(essai::photo(2, essai::empreinte(2)), {}, &erreur), 0);
    EXPECT_EQ(erreur, "index fermé");
    // Cleared between calls so that each one is shown to write the message itself and not to leave
    // the previous one standing.
    erreur.clear();
    EXPECT_EQ(index.ajouterVisage(essai::visage({1}), &erreur), 0);
    EXPECT_EQ(erreur, "index fermé");
    erreur.clear();
    EXPECT_FALSE(index.exec("SELECT 1", &erreur));
    EXPECT_EQ(erreur, "index fermé");
    EXPECT_EQ(index.versionSchema(), 0);
    EXPECT_FALSE(index.photoIndexee(essai::empreinte(100)));
    EXPECT_TRUE(index.listerPhotos().empty());
    EXPECT_TRUE(index.listerVisages().empty());
    EXPECT_TRUE(index.visagesDePhoto(1).empty());
    EXPECT_TRUE(index.listerPersonnes(true).empty());
    EXPECT_EQ(index.proposerPersonne(ids, &erreur), 0);
    EXPECT_FALSE(index.proposerAppartenance(ids[0], 1));
    EXPECT_FALSE(index.nommer(1, "A"));
    EXPECT_FALSE(index.confirmerVisages(1));
    EXPECT_FALSE(index.detacherVisage(ids[0]));
    EXPECT_EQ(index.separer(ids, "A"), 0);
    EXPECT_FALSE(index.fusionner(1, 2));
    EXPECT_TRUE(index.photosDePersonne(1, false).empty());
}

TEST_F(IndexPersonnesTest, FacesReadBackAsWrittenWithTheirBlobsLittleEndian) {
    const int64_t photo = index.enregistrerPhoto(essai::photo(7, essai::empreinte(7)), {}, &erreur);
    ASSERT_NE(photo, 0) << erreur;
    Visage v = essai::visage({}, 0);
    v.photo = photo;
    // Values outside 0 to 1, and a very small one, show that the points are stored as they are,
    // without clamping or rounding.
    v.points = {0.25f, 0.5f, -1.0f, 2.0f, 3.5f, 1e-30f, 7.0f, 8.0f, 9.0f, 10.0f};
    const int64_t sansVecteur = index.ajouterVisage(v, &erreur);
    ASSERT_NE(sansVecteur, 0) << erreur;
    v.vecteur = {1.0f, -0.5f, 0.125f};
    const int64_t avecVecteur = index.ajouterVisage(v, &erreur);
    ASSERT_NE(avecVecteur, 0) << erreur;

    Brut brut(chemin);
    // Sixteen hex digits are 8 bytes, hence two floats: 0.25 is 3E800000 and is stored as
    // 0000803E, 0.5 is 3F000000 and is stored as 0000003F.
    EXPECT_EQ(brut.valeur("SELECT hex(points) FROM visages WHERE id = " + std::to_string(sansVecteur)).substr(0, 16),
              "0000803E0000003F");
    EXPECT_EQ(brut.valeur("SELECT length(points) FROM visages WHERE id = " + std::to_string(sansVecteur)), "40");
    // An empty vector is stored as NULL and not as a blob of no length; it reads back empty.
    EXPECT_EQ(brut.valeur("SELECT vecteur IS NULL FROM visages WHERE id = " + std::to_string(sansVecteur)), "1");
    EXPECT_EQ(brut.valeur("SELECT hex(vecteur) FROM visages WHERE id = " + std::to_string(avecVecteur)),
              "0000803F000000BF0000003E");

    const auto lus = index.visagesDePhoto(7);
    ASSERT_EQ(lus.size(), 2u);
    EXPECT_EQ(lus[0].id, sansVecteur);
    // photo is the row in the index's own table, photoId the catalogue's number; here they are
    // deliberately different things to check.
    EXPECT_EQ(lus[0].photo, photo);
    EXPECT_EQ(lus[0].photoId, 7);
    EXPECT_EQ(lus[0].points, v.points);
    EXPECT_TRUE(lus[0].vecteur.empty());
    EXPECT_EQ(lus[1].vecteur, v.vecteur);
    EXPECT_FLOAT_EQ(lus[1].x0, v.x0);
    EXPECT_FLOAT_EQ(lus[1].y1, v.y1);
    EXPECT_FLOAT_EQ(lus[1].qualite, 0.75f);
    // A face that belongs to no one reads as person 0 with confirmee at -1, which keeps it apart
    // from a proposal at 0.
    EXPECT_EQ(lus[1].personne, 0);
    EXPECT_EQ(lus[1].confirmee, -1);

    // Short blobs: as many floats as they hold, whole groups of 4 bytes.
    ASSERT_TRUE(index.exec("UPDATE visages SET points = X'0000803E', vecteur = X'0000803E0000'", &erreur)) << erreur;
    const auto courts = index.visagesDePhoto(7);
    ASSERT_EQ(courts.size(), 2u);
    EXPECT_EQ(courts[0].points, (std::array<float, 10>{0.25f}));
    EXPECT_EQ(courts[0].vecteur, std::vector<float>{0.25f});
    // Stored memberships of any sign read as -1, 0 or 1.
    const int64_t p = index.proposerPersonne({sansVecteur, avecVecteur}, &erreur);
    ASSERT_NE(p, 0) << erreur;
    // Odd face ids get 7 and even ones -3, so both signs are tried on the two faces; they must
    // read as 1 and -1.
    ASSERT_TRUE(index.exec("UPDATE appartenance SET confirmee = CASE WHEN visage % 2 = 1 THEN 7 ELSE -3 END", &erreur));
    for (const Visage& f : index.visagesDePersonne(p)) EXPECT_EQ(f.confirmee, f.id % 2 == 1 ? 1 : -1) << f.id;
    // A face of an unknown photo row is refused by the foreign key.
    v.photo = 999;
    EXPECT_EQ(index.ajouterVisage(v, &erreur), 0);
    EXPECT_EQ(erreur, "FOREIGN KEY constraint failed");
}

TEST_F(IndexPersonnesTest, RecordingAFingerprintAgainReplacesItsRowFacesAndMemberships) {
    const auto premiers = photoAvecVisages(3, 2);
    const int64_t p = index.proposerPersonne(premiers, &erreur);
    ASSERT_NE(p, 0) << erreur;
    ASSERT_TRUE(index.nommer(p, "Lucie"));
    const int64_t avant = index.listerPhotos().front().id;
    // Same fingerprint, recorded under another catalogue id and path.
    PhotoIndexee encore = essai::photo(4, essai::empreinte(300));
    // Just one face is passed below, so the row must say 1 and not 99.
    encore.nbVisages = 99;  // not used: the faces given count
    const int64_t apres = index.enregistrerPhoto(encore, {essai::visage({1, 1, 1})}, &erreur);
    ASSERT_NE(apres, 0) << erreur;
    // The row is replaced, not updated: it gets a higher id, and the old faces go with their
    // memberships.
    EXPECT_GT(apres, avant);
    const auto photos = index.listerPhotos();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].id, apres);
    EXPECT_EQ(photos[0].photoId, 4);
    EXPECT_EQ(photos[0].chemin, "/photos/4.jpg");
    EXPECT_EQ(photos[0].nbVisages, 1);
    EXPECT_TRUE(index.visagesDePhoto(3).empty());
    EXPECT_TRUE(index.visagesDePersonne(p).empty());
    // The person stays, without faces, listed last.
    const int64_t autre = index.proposerPersonne({index.visagesDePhoto(4)[0].id}, &erreur);
    const auto personnes = index.listerPersonnes(false);
    ASSERT_EQ(personnes.size(), 2u);
    EXPECT_EQ(personnes[0].id, autre);
    EXPECT_EQ(personnes[1].id, p);
    EXPECT_EQ(personnes[1].nom, "Lucie");
    EXPECT_EQ(personnes[1].nbVisages, 0);
    EXPECT_TRUE(index.photoIndexee(essai::empreinte(300)));
    EXPECT_FALSE(index.photoIndexee(essai::empreinte(301)));
}

// A photo whose file changed keeps no faces of its former content.
TEST_F(IndexPersonnesTest, ANewContentOfAPhotoRemovesTheFacesOfItsFormerContent) {
    // Photos 5 and 6 are recorded with graine 1, fingerprints 501 and 601, and one face of each
    // goes to the same person.
    const auto anciens = photoAvecVisages(5, 2, 1);
    const auto voisins = photoAvecVisages(6, 1, 1);
    const int64_t p = index.proposerPersonne({anciens[0], voisins[0]}, &erreur);
    ASSERT_NE(p, 0) << erreur;
    ASSERT_TRUE(index.confirmerVisages(p));
    // Photos without a catalogue id are never taken for each other.
    ASSERT_NE(index.enregistrerPhoto(essai::photo(0, essai::empreinte(1)), {essai::visage({1})}, &erreur), 0);
    ASSERT_NE(index.enregistrerPhoto(essai::photo(0, essai::empreinte(2)), {essai::visage({1})}, &erreur), 0);

    // Photo 5 again, now with fingerprint 502: the row for 501 must go, and the three new faces
    // start without a person.
    const auto nouveaux = photoAvecVisages(5, 3, 2);
    ASSERT_EQ(nouveaux.size(), 3u);
    std::vector<int64_t> photosDe5;
    int sansId = 0;
    for (const PhotoIndexee& ph : index.listerPhotos()) {
        if (ph.photoId == 5) photosDe5.push_back(ph.id);
        if (ph.photoId == 0) ++sansId;
    }
    EXPECT_EQ(photosDe5.size(), 1u);
    EXPECT_EQ(sansId, 2);
    EXPECT_FALSE(index.photoIndexee(essai::empreinte(501)));
    const auto faces = index.visagesDePhoto(5);
    ASSERT_EQ(faces.size(), 3u);
    for (const Visage& f : faces) EXPECT_EQ(f.personne, 0);
    // The other photo and its membership are untouched.
    const auto restants = index.visagesDePersonne(p);
    ASSERT_EQ(restants.size(), 1u);
    EXPECT_EQ(restants[0].id, voisins[0]);
    EXPECT_EQ(restants[0].confirmee, 1);
}

TEST_F(IndexPersonnesTest, EachPeopleOperationAnswersByItsOwnRule) {
    const auto ids = photoAvecVisages(1, 3);
    const int64_t p = index.proposerPersonne({ids[0], ids[1]}, &erreur);
    ASSERT_NE(p, 0) << erreur;
    const int64_t inconnu = 9999;
    // The calls run as the table is built, from top to bottom, so each one sees what those above
    // it have done; the loop afterwards only compares. Confirming or detaching may answer true
    // with nothing to change, as for the faces of an unknown person or a face already free, while
    // naming, ignoring or joining an unknown person is refused.
    const struct {
        const char* quoi;
        bool obtenu;
        bool attendu;
    } cas[] = {
        {"nommer a known person", index.nommer(p, "Ana"), true},
        {"nommer an unknown person", index.nommer(inconnu, "X"), false},
        {"confirmerVisage of a member", index.confirmerVisage(ids[0]), true},
        {"confirmerVisage of a free face", index.confirmerVisage(ids[2]), false},
        {"confirmerVisage of an unknown face", index.confirmerVisage(inconnu), false},
        {"confirmerVisages of an unknown person", index.confirmerVisages(inconnu), true},
        {"detacherVisage of an unknown face", index.detacherVisage(inconnu), true},
        {"detacherVisage of a free face", index.detacherVisage(ids[2]), true},
        {"ignorer an unknown person", index.ignorer(inconnu), false},
        {"proposerAppartenance to an unknown person", index.proposerAppartenance(ids[2], inconnu), false},
    };
    for (const auto& c : cas) EXPECT_EQ(c.obtenu, c.attendu) << c.quoi;

    // The line gives the name, the state, the number of faces and how many are confirmed: ids[0]
    // was confirmed in the table, ids[1] is still a proposal.
    EXPECT_EQ(essai::fiche(index, p), "Ana 1 2 1");
    EXPECT_TRUE(index.confirmerVisages(p));
    EXPECT_EQ(essai::fiche(index, p), "Ana 1 2 2");
    EXPECT_EQ(essai::fiche(index, inconnu), "absente");

    // A confirmed face stays where it is; a proposal over it leaves it out.
    EXPECT_TRUE(index.proposerAppartenance(ids[0], p));
    // ids[0] is confirmed and stays with p, so q is created with ids[2] alone. The proposal
    // succeeds even though it takes part of what was asked.
    const int64_t q = index.proposerPersonne({ids[0], ids[2]}, &erreur);
    ASSERT_NE(q, 0) << erreur;
    EXPECT_EQ(index.visagesDePersonne(p).size(), 2u);
    const auto deQ = index.visagesDePersonne(q);
    ASSERT_EQ(deQ.size(), 1u);
    EXPECT_EQ(deQ[0].id, ids[2]);
    EXPECT_EQ(deQ[0].confirmee, 0);
    // An unconfirmed one moves.
    EXPECT_TRUE(index.proposerAppartenance(ids[2], p));
    EXPECT_EQ(index.visagesDePersonne(p).size(), 3u);
    EXPECT_TRUE(index.detacherVisage(ids[2]));
    EXPECT_EQ(index.visagesDePersonne(p).size(), 2u);

    // Ignored: out of the default list, still found, memberships kept.
    EXPECT_TRUE(index.ignorer(q));
    auto liste = index.listerPersonnes(false);
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].id, p);
    liste = index.listerPersonnes(true);
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[1].id, q);
    EXPECT_EQ(liste[1].etat, kPersonneIgnoree);
    // The name is empty, so the line begins with the space that follows it; state 2 is the ignored
    // one.
    EXPECT_EQ(essai::fiche(index, q), " 2 0 0");  // its one face moved to p, then detached
}

TEST_F(IndexPersonnesTest, PeopleAreListedByFacesThenId) {
    const auto ids = photoAvecVisages(1, 6);
    const int64_t a = index.proposerPersonne({ids[0]}, &erreur);
    const int64_t b = index.proposerPersonne({ids[1], ids[2]}, &erreur);
    const int64_t c = index.proposerPersonne({ids[3]}, &erreur);
    // An empty proposal still creates a person, with no face.
    const int64_t d = index.proposerPersonne({}, &erreur);
    std::vector<int64_t> ordre;
    for (const Personne& p : index.listerPersonnes(false)) ordre.push_back(p.id);
    // b has 2 faces and comes first, a and c have 1 each and follow by id, and d has none.
    EXPECT_EQ(ordre, (std::vector<int64_t>{b, a, c, d}));
}

TEST_F(IndexPersonnesTest, MergingMovesEveryFaceConfirmedIntoTheTarget) {
    const auto ids = photoAvecVisages(1, 4);
    const int64_t source = index.proposerPersonne({ids[0], ids[1]}, &erreur);
    const int64_t cible = index.proposerPersonne({ids[2]}, &erreur);
    ASSERT_TRUE(index.nommer(source, "Source"));
    ASSERT_TRUE(index.nommer(cible, "Cible"));
    // The target is ignored beforehand to show that a merge brings it back to the confirmed state.
    ASSERT_TRUE(index.ignorer(cible));
    // Refusals change nothing.
    EXPECT_FALSE(index.fusionner(source, source));
    EXPECT_FALSE(index.fusionner(source, 9999));
    EXPECT_FALSE(index.fusionner(9999, cible));
    EXPECT_EQ(index.visagesDePersonne(source).size(), 2u);

    ASSERT_TRUE(index.fusionner(source, cible));
    EXPECT_EQ(essai::fiche(index, source), "absente");
    // Confirmed, its name kept; the moved faces confirmed, its own proposal
    // still one.
    EXPECT_EQ(essai::fiche(index, cible), "Cible 1 3 2");
    // A target without a name takes the source's.
    const int64_t sansNom = index.proposerPersonne({ids[3]}, &erreur);
    ASSERT_TRUE(index.fusionner(cible, sansNom));
    // All 3 faces of the former target are confirmed as they move, the one that was a proposal
    // included; with the proposal already there that makes 4 and 3.
    EXPECT_EQ(essai::fiche(index, sansNom), "Cible 1 4 3");
}

TEST_F(IndexPersonnesTest, SplittingGivesTheFacesToANewConfirmedPerson) {
    const auto ids = photoAvecVisages(1, 3);
    const auto autres = photoAvecVisages(2, 1);
    const int64_t p = index.proposerPersonne({ids[0], ids[1]}, &erreur);
    ASSERT_TRUE(index.confirmerVisage(ids[0]));
    // With no faces to take, no person is created and 0 is returned.
    EXPECT_EQ(index.separer({}, "Rien"), 0);
    // Splitting, unlike proposing, also takes a confirmed face: ids[0] leaves p. The proposal
    // ids[1] and the free face ids[2] come along, and all three are confirmed.
    const int64_t s = index.separer({ids[0], ids[1], ids[2]}, "Paul");
    ASSERT_NE(s, 0);
    EXPECT_EQ(essai::fiche(index, s), "Paul 1 3 3");
    EXPECT_TRUE(index.visagesDePersonne(p).empty());
    // An unknown face fails the split as a whole.
    EXPECT_EQ(index.separer({autres[0], 9999}, "Jamais"), 0);
    // Still p, now without faces, and s: the person begun for the failed split is gone, and the
    // valid face passed with the unknown one is still free.
    EXPECT_EQ(index.listerPersonnes(true).size(), 2u);
    EXPECT_EQ(index.visagesDePhoto(2)[0].personne, 0);
}

TEST_F(IndexPersonnesTest, APersonsPhotosAreListedOnce) {
    const auto un = photoAvecVisages(10, 2);
    const auto deux = photoAvecVisages(20, 1);
    const auto trois = photoAvecVisages(15, 1);
    const int64_t p = index.proposerPersonne({un[0], un[1], deux[0], trois[0]}, &erreur);
    ASSERT_TRUE(index.confirmerVisage(deux[0]));
    // Catalogue ids in rising order, although photo 20 was recorded before 15; photo 10 appears
    // once for its two faces.
    EXPECT_EQ(index.photosDePersonne(p, false), (std::vector<int64_t>{10, 15, 20}));
    // With true, a photo counts if the person has a confirmed face on it, which here is photo 20
    // alone.
    EXPECT_EQ(index.photosDePersonne(p, true), std::vector<int64_t>{20});
    EXPECT_TRUE(index.photosDePersonne(9999, false).empty());
}

// A trap that makes the next commit fail: a deferred foreign key, broken by
// a trigger on the table the operation writes.
TEST_F(IndexPersonnesTest, AFailedCommitIsRolledBack) {
    const auto ids = photoAvecVisages(1, 2);
    const int64_t a = index.proposerPersonne({ids[0]}, &erreur);
    const int64_t b = index.proposerPersonne({ids[1]}, &erreur);
    // No person has the id -1, but a deferred key is checked at COMMIT, so the statements of the
    // operation all succeed and the commit itself fails. The delete trigger is there for merging,
    // which removes the source person.
    ASSERT_TRUE(index.exec("CREATE TABLE piege(p INTEGER REFERENCES personnes(id) DEFERRABLE INITIALLY DEFERRED);"
                           "CREATE TRIGGER piege_photo AFTER INSERT ON photos BEGIN INSERT INTO piege VALUES(-1); END;"
                           "CREATE TRIGGER piege_personne AFTER INSERT ON personnes BEGIN INSERT INTO piege VALUES(-1); END;"
                           "CREATE TRIGGER piege_retrait AFTER DELETE ON personnes BEGIN INSERT INTO piege VALUES(-1); END;",
                           &erreur))
        << erreur;
    Brut brut(chemin);
    // Puts the rows of the tables into one string to compare before and after. Photos, people and
    // memberships must not be empty here, because group_concat over no rows is NULL and would make
    // the whole string NULL. The count of piege shows that the trap's own rows were undone too.
    const std::string etat = "SELECT (SELECT group_concat(id || empreinte) FROM photos) || '/' || "
                             "(SELECT group_concat(id || nom || etat) FROM personnes) || '/' || "
                             "(SELECT group_concat(visage || personne || confirmee) FROM appartenance) || '/' || "
                             "(SELECT COUNT(*) FROM visages) || (SELECT COUNT(*) FROM piege)";
    const std::string avant = brut.valeur(etat);

    erreur.clear();
    // The fingerprint is the one already recorded, so the old row and its faces are removed within
    // the transaction and must be back after the rollback.
    EXPECT_EQ(index.enregistrerPhoto(essai::photo(1, essai::empreinte(100)), {essai::visage({1})}, &erreur), 0);
    EXPECT_EQ(erreur, "FOREIGN KEY constraint failed");
    erreur.clear();
    EXPECT_EQ(index.proposerPersonne({ids[0]}, &erreur), 0);
    EXPECT_EQ(erreur, "FOREIGN KEY constraint failed");
    EXPECT_EQ(index.separer({ids[0]}, "Z"), 0);
    EXPECT_FALSE(index.fusionner(a, b));
    EXPECT_EQ(brut.valeur(etat), avant);

    // No transaction was left open: the next write begins and commits.
    ASSERT_TRUE(index.exec("DROP TRIGGER piege_photo; DROP TRIGGER piege_personne; DROP TRIGGER piege_retrait;"
                           "DROP TABLE piege;",
                           &erreur))
        << erreur;
    // Both the merge and the recording failed above; they succeed now that the trap is gone.
    EXPECT_TRUE(index.fusionner(a, b));
    EXPECT_NE(index.enregistrerPhoto(essai::photo(2, essai::empreinte(200)), {}, &erreur), 0) << erreur;
}

TEST_F(IndexPersonnesTest, AWriteMeetingAnotherWriterFailsAtOnceWhileReadsGoOn) {
    photoAvecVisages(1, 1);
    Brut autre(chemin);
    // BEGIN IMMEDIATE takes the write lock at once, and it is held until the COMMIT further down.
    ASSERT_TRUE(autre.exec("BEGIN IMMEDIATE; INSERT INTO personnes(nom) VALUES('tenue');"));
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(index.enregistrerPhoto(essai::photo(2, essai::empreinte(2)), {}, &erreur), 0);
    EXPECT_EQ(erreur, "database is locked");
    EXPECT_EQ(index.proposerPersonne({}, &erreur), 0);
    // The bound covers both refused writes together, so neither may wait long for the lock.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count(), 2.0);
    EXPECT_EQ(index.listerPhotos().size(), 1u);
    // In write-ahead-log mode a reader sees the last committed state, so the other connection's
    // person stays invisible until its COMMIT, after which the list holds one.
    EXPECT_TRUE(index.listerPersonnes(true).empty());
    ASSERT_TRUE(autre.exec("COMMIT;"));
    EXPECT_EQ(index.listerPersonnes(true).size(), 1u);
}

TEST_F(IndexPersonnesTest, RemovingTheIndexRemovesItsThreeFilesInOrder) {
    photoAvecVisages(1, 1);
    index.fermer();
    // Only the main file is left once the last connection closed.
    EXPECT_FALSE(std::filesystem::exists(chemin + "-wal"));
    EXPECT_TRUE(IndexPersonnes::supprimerIndex(chemin, &erreur)) << erreur;
    EXPECT_FALSE(std::filesystem::exists(chemin));
    // Removing an index that is no longer there counts as success.
    EXPECT_TRUE(IndexPersonnes::supprimerIndex(chemin, &erreur));

    // A companion that cannot be removed stops the removal there.
    essai::ecrireOctets(chemin, "x");
    // A directory cannot be unlinked as a file, which makes the removal of the log fail. The main
    // file goes first, then the log, then the shared memory file, so the first is gone and the
    // last is still there.
    std::filesystem::create_directory(chemin + "-wal");
    essai::ecrireOctets(chemin + "-shm", "y");
    EXPECT_FALSE(IndexPersonnes::supprimerIndex(chemin, &erreur));
    EXPECT_EQ(erreur, "suppression impossible : " + chemin + "-wal (Is a directory)");
    EXPECT_FALSE(std::filesystem::exists(chemin));
    EXPECT_TRUE(std::filesystem::exists(chemin + "-shm"));
}

}  // namespace
}  // namespace vantorel::people
