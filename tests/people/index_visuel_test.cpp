// The visual index store: its schema and openings, the model binding, the
// vectors shared by fingerprint and the orphans removed with their last
// photo, the reads.

#include "people/index_visuel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/people/personnes_test_support.h"

namespace vantorel::visuel {
namespace {

using people::essai::Brut;
using people::essai::Dossier;
using people::essai::empreinte;

// Only the first component differs between these vectors, so a test can tell which one it read
// back from index 0. n must be at least 1, since v[0] is written in every case.
std::vector<float> vecteur(float premier, std::size_t n = 512) {
    std::vector<float> v(n, 0.0f);
    v[0] = premier;
    return v;
}

// GoogleTest builds a new fixture for each test. Member order matters: chemin is initialised from
// dossier, and index, declared after both, is destroyed before them.
class IndexVisuelTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can count on an open
    // index.
    void SetUp() override { ASSERT_TRUE(index.ouvrir(chemin, &erreur)) << erreur; }

    Dossier dossier;
    std::string chemin = dossier / "c.vtcat.visuel.sqlite";
    IndexVisuel index;
    std::string erreur;
};

TEST_F(IndexVisuelTest, AFreshIndexHasVersionOneAndNothingElse) {
    EXPECT_EQ(IndexVisuel::cheminPourCatalogue("/a/b.vtcat"), "/a/b.vtcat.visuel.sqlite");
    EXPECT_EQ(index.versionSchema(), 1);
    EXPECT_EQ(index.modele(), "");
    EXPECT_EQ(index.nombreVecteurs(), 0);
    EXPECT_TRUE(index.photosIndexees().empty());
    EXPECT_TRUE(index.vecteursDesPhotos().empty());
    Brut brut(chemin);
    // The journal mode is stored in the database file, so this separate connection sees what the
    // index chose when it opened.
    EXPECT_EQ(brut.valeur("PRAGMA journal_mode"), "wal");
    // The sqlite_ filter hides the objects SQLite adds by itself, such as the automatic indexes
    // behind primary keys.
    EXPECT_EQ(brut.colonne("SELECT name FROM sqlite_master WHERE type IN ('table','index') AND name NOT LIKE "
                           "'sqlite_%' ORDER BY name"),
              (std::vector<std::string>{"meta", "photos", "photos_empreinte", "schema_migrations", "vecteurs"}));
    // The checks expect a shape like 2000-01-31T12:00:00: 19 characters, with the T at offset 10.
    const std::string quand = brut.valeur("SELECT applied_at FROM schema_migrations");
    EXPECT_EQ(quand.size(), 19u);
    EXPECT_EQ(quand[10], 'T');
    // Opening again keeps it as it is.
    ASSERT_TRUE(index.ouvrir(chemin, &erreur)) << erreur;
    // ouvrir was called on an index that was already open. It must succeed without recording the
    // migration a second time.
    EXPECT_EQ(brut.valeur("SELECT COUNT(*) FROM schema_migrations"), "1");
    // Closing twice is allowed: the second call finds nothing open and still returns 0.
    EXPECT_EQ(index.fermer(), 0);
    EXPECT_EQ(index.fermer(), 0);
    EXPECT_FALSE(index.ouvert());
}

TEST_F(IndexVisuelTest, VectorsAreStoredAsRawLittleEndianFloats) {
    ASSERT_TRUE(index.fixerModele(empreinte(1), 512, &erreur)) << erreur;
    std::vector<float> v(512);
    // Multiples of 0.25 in this range are exact in binary, so the vector read back can be compared
    // with plain equality.
    for (int i = 0; i < 512; ++i) v[std::size_t(i)] = float(i) * 0.25f - 3.0f;
    ASSERT_TRUE(index.enregistrer(7, "/p/a.jpg", empreinte(10), v, "proxy", &erreur)) << erreur;
    Brut brut(chemin);
    // 512 floats of 4 bytes each make the 2048 bytes.
    EXPECT_EQ(brut.valeur("SELECT dimension || '|' || length(vecteur) FROM vecteurs"), "512|2048");
    // The first two values are -3.0 and -2.75, that is 0xC0400000 and 0xC0300000. With the low
    // byte first they read 000040C0 and 000030C0.
    EXPECT_EQ(brut.valeur("SELECT hex(substr(vecteur, 1, 8)) FROM vecteurs"), "000040C0000030C0");
    EXPECT_EQ(brut.valeur("SELECT source FROM vecteurs"), "proxy");
    EXPECT_EQ(brut.valeur("SELECT chemin FROM photos WHERE photo_id = 7"), "/p/a.jpg");
    const auto lus = index.vecteursDesPhotos();
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].photoId, 7);
    EXPECT_EQ(lus[0].vecteur, v);
}

// Two photos on one fingerprint, then re-indexed to two new ones, leave no
// orphan; a rewrite of a shared vector keeps both links.
TEST_F(IndexVisuelTest, SharedVectorsFollowTheirPhotosAndOrphansGo) {
    ASSERT_TRUE(index.fixerModele(empreinte(1), 512, &erreur));
    ASSERT_TRUE(index.enregistrer(1, "/p/1.jpg", empreinte(100), vecteur(1), "image", &erreur)) << erreur;
    // rattacher takes no vector: it links a photo to a fingerprint that is already stored, so the
    // count stays at 1.
    ASSERT_TRUE(index.rattacher(2, "/p/2.jpg", empreinte(100), &erreur)) << erreur;
    EXPECT_EQ(index.nombreVecteurs(), 1);
    // Written again in place: the second photo keeps its link.
    ASSERT_TRUE(index.enregistrer(1, "/p/1.jpg", empreinte(100), vecteur(2), "proxy", &erreur)) << erreur;
    EXPECT_EQ(index.photosIndexees(), (std::unordered_set<long long>{1, 2}));
    auto lus = index.vecteursDesPhotos();
    ASSERT_EQ(lus.size(), 2u);
    EXPECT_EQ(lus[1].photoId, 2);
    // Photo 2 was not written again, yet it reads the new value, because its vector is found
    // through the shared fingerprint.
    EXPECT_EQ(lus[1].vecteur[0], 2.0f);
    // Photo 1 changes content: the shared vector stays for photo 2.
    ASSERT_TRUE(index.enregistrer(1, "/p/1.jpg", empreinte(101), vecteur(3), "image", &erreur));
    // Fingerprint 100 is still held by photo 2, and 101 now belongs to photo 1.
    EXPECT_EQ(index.nombreVecteurs(), 2);
    EXPECT_TRUE(index.vecteurConnu(empreinte(100)));
    // Photo 2 changes too: the former vector has no photo left and goes.
    ASSERT_TRUE(index.enregistrer(2, "/p/2.jpg", empreinte(102), vecteur(4), "image", &erreur));
    EXPECT_EQ(index.nombreVecteurs(), 2);
    EXPECT_FALSE(index.vecteurConnu(empreinte(100)));
    Brut brut(chemin);
    // This looks for orphans in the tables themselves, without relying on the index's own counts.
    EXPECT_EQ(brut.valeur("SELECT COUNT(*) FROM vecteurs v WHERE NOT EXISTS "
                          "(SELECT 1 FROM photos p WHERE p.empreinte = v.empreinte)"),
              "0");
    // A link to another known vector drops the former one as well.
    ASSERT_TRUE(index.rattacher(2, "/p/2.jpg", empreinte(101), &erreur));
    // Photo 2 joins photo 1 on fingerprint 101. Fingerprint 102 loses its only photo and goes,
    // which leaves one vector for two photos.
    EXPECT_EQ(index.nombreVecteurs(), 1);
    EXPECT_EQ(index.empreinteDePhoto(2), empreinte(101));
    EXPECT_TRUE(index.photoAJour(2, empreinte(101)));
    EXPECT_FALSE(index.photoAJour(2, empreinte(102)));
    // A photo that was never recorded is not up to date for a known fingerprint either, and its
    // own fingerprint reads as empty.
    EXPECT_FALSE(index.photoAJour(9, empreinte(101)));
    EXPECT_EQ(index.empreinteDePhoto(9), "");
}

TEST_F(IndexVisuelTest, RefusesWhatWouldBreakTheInvariantsAndWritesNothing) {
    ASSERT_TRUE(index.fixerModele(empreinte(1), 512, &erreur));
    EXPECT_FALSE(index.enregistrer(1, "/p", "", vecteur(1), "image", &erreur));
    EXPECT_EQ(erreur, "vecteur ou empreinte vide");
    EXPECT_FALSE(index.enregistrer(1, "/p", empreinte(5), {}, "image", &erreur));
    EXPECT_EQ(erreur, "vecteur ou empreinte vide");
    // Linking needs a stored vector for the fingerprint. Otherwise a photo row would point at
    // nothing.
    EXPECT_FALSE(index.rattacher(1, "/p", empreinte(5), &erreur));
    EXPECT_EQ(erreur, "empreinte inconnue");
    EXPECT_EQ(index.nombreVecteurs(), 0);
    EXPECT_TRUE(index.photosIndexees().empty());
    // A write that fails inside its transaction leaves the index unchanged.
    ASSERT_TRUE(index.enregistrer(1, "/p", empreinte(5), vecteur(1), "image", &erreur));
    {
        Brut brut(chemin);
        // The trigger refuses the photos row of photo 2 and lets other photos through. The vector
        // of fingerprint 6 must be absent afterwards, which shows that both tables are written in
        // one transaction and undone together.
        ASSERT_TRUE(brut.exec("CREATE TRIGGER refus BEFORE INSERT ON photos WHEN NEW.photo_id = 2 "
                              "BEGIN SELECT RAISE(ABORT, 'refus du test'); END;"));
    }
    EXPECT_FALSE(index.enregistrer(2, "/q", empreinte(6), vecteur(2), "image", &erreur));
    EXPECT_NE(erreur.find("refus du test"), std::string::npos) << erreur;
    EXPECT_FALSE(index.vecteurConnu(empreinte(6)));
    EXPECT_EQ(index.nombreVecteurs(), 1);
    // Closed.
    index.fermer();
    for (bool ok : {index.fixerModele("m", 512, &erreur), index.enregistrer(1, "/p", empreinte(5), vecteur(1), "i", &erreur),
                    index.rattacher(1, "/p", empreinte(5), &erreur)}) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(erreur, "index fermé");
    }
    // Reads on a closed index do not fail, they return empty values. Version 0 tells this state
    // from an open index, which reports 1.
    EXPECT_EQ(index.modele(), "");
    EXPECT_FALSE(index.vecteurConnu(empreinte(5)));
    EXPECT_EQ(index.nombreVecteurs(), 0);
    EXPECT_EQ(index.versionSchema(), 0);
}

TEST_F(IndexVisuelTest, AnotherModelEmptiesTheIndexTheSameModelChangesNothing) {
    ASSERT_TRUE(index.fixerModele(empreinte(1), 512, &erreur)) << erreur;
    ASSERT_TRUE(index.enregistrer(1, "/p", empreinte(5), vecteur(1), "image", &erreur));
    Brut brut(chemin);
    EXPECT_EQ(brut.valeur("SELECT valeur FROM meta WHERE cle = 'dimension'"), "512");
    // The same model with another dimension: nothing changes.
    ASSERT_TRUE(index.fixerModele(empreinte(1), 768, &erreur));
    // The stored dimension stays at 512: when the model name matches, the new dimension is ignored
    // and the vectors are kept.
    EXPECT_EQ(brut.valeur("SELECT valeur FROM meta WHERE cle = 'dimension'"), "512");
    EXPECT_EQ(index.nombreVecteurs(), 1);
    EXPECT_EQ(index.photosIndexees().size(), 1u);
    // Another model: both tables empty, both keys set.
    ASSERT_TRUE(index.fixerModele(empreinte(2), 768, &erreur));
    EXPECT_EQ(index.modele(), empreinte(2));
    EXPECT_EQ(brut.valeur("SELECT valeur FROM meta WHERE cle = 'dimension'"), "768");
    // These are strings joined together, not a sum: "00" means that each table counts 0 rows.
    EXPECT_EQ(brut.valeur("SELECT COUNT(*) FROM photos") + brut.valeur("SELECT COUNT(*) FROM vecteurs"), "00");
    // An empty model on a fresh index is recorded too.
    IndexVisuel autre;
    ASSERT_TRUE(autre.ouvrir(dossier / "autre.visuel.sqlite", &erreur));
    ASSERT_TRUE(autre.fixerModele("", 512, &erreur));
    Brut brutAutre(dossier / "autre.visuel.sqlite");
    // The two rows are the model and its dimension.
    EXPECT_EQ(brutAutre.valeur("SELECT COUNT(*) FROM meta"), "2");
}

TEST_F(IndexVisuelTest, ReadsShortAndNullBlobs) {
    ASSERT_TRUE(index.fixerModele(empreinte(1), 512, &erreur));
    ASSERT_TRUE(index.enregistrer(1, "/p", empreinte(5), vecteur(1), "image", &erreur));
    ASSERT_TRUE(index.enregistrer(2, "/q", empreinte(6), vecteur(1), "image", &erreur));
    // The index is closed first because the file is now altered behind its back, schema included.
    index.fermer();
    {
        // A NULL blob needs the NOT NULL constraint out of the schema.
        Brut brut(chemin);
        ASSERT_TRUE(brut.exec("UPDATE vecteurs SET vecteur = zeroblob(10) WHERE empreinte = '" + empreinte(5) + "'"));
        // The replacement works on the text of the CREATE TABLE statement. If the column is ever
        // declared with other wording, nothing is replaced and the NULL update below is refused.
        ASSERT_TRUE(brut.exec("PRAGMA writable_schema=1; UPDATE sqlite_master SET sql = replace(sql, "
                              "'vecteur BLOB NOT NULL', 'vecteur BLOB') WHERE name = 'vecteurs'; "
                              "PRAGMA writable_schema=0;"));
    }
    {
        // A connection keeps the schema it has already parsed, so the NULL is written through a
        // new one that reads the edited text.
        Brut brut(chemin);
        ASSERT_TRUE(brut.exec("UPDATE vecteurs SET vecteur = NULL WHERE empreinte = '" + empreinte(6) + "'"));
    }
    ASSERT_TRUE(index.ouvrirLecture(chemin, &erreur)) << erreur;
    const auto lus = index.vecteursDesPhotos();
    ASSERT_EQ(lus.size(), 2u);
    // 10 bytes hold two whole floats of 4 bytes; the last 2 bytes are dropped.
    EXPECT_EQ(lus[0].vecteur.size(), 2u);
    // A NULL blob gives an empty vector, but the photo is still listed.
    EXPECT_TRUE(lus[1].vecteur.empty());
    EXPECT_EQ(lus[1].photoId, 2);
}

TEST_F(IndexVisuelTest, ReadOnlyOpeningsCreateNothingAndRefuseIncompleteOrNewerFiles) {
    index.fermer();
    IndexVisuel lecture;
    EXPECT_FALSE(lecture.ouvrirLecture(dossier / "absent.sqlite", &erreur));
    EXPECT_EQ(erreur, "index visuel absent");
    EXPECT_FALSE(std::filesystem::exists(dossier / "absent.sqlite"));
    // A folder with the right name counts as absent, just like a missing path.
    std::filesystem::create_directory(dossier / "dossier.sqlite");
    EXPECT_FALSE(lecture.ouvrirLecture(dossier / "dossier.sqlite", &erreur));
    EXPECT_EQ(erreur, "index visuel absent");
    people::essai::ecrireOctets(dossier / "vide.sqlite", "");
    {
        // This is a valid SQLite database without the index's tables, hence incomplete and not
        // absent.
        Brut vide(dossier / "vide.sqlite");
        ASSERT_TRUE(vide.exec("CREATE TABLE t(x)"));
    }
    EXPECT_FALSE(lecture.ouvrirLecture(dossier / "vide.sqlite", &erreur));
    EXPECT_EQ(erreur, "index visuel incomplet");
    EXPECT_FALSE(lecture.ouvert());
    // The same object opens normally after three refusals, so a failed opening leaves nothing
    // behind that blocks the next one.
    ASSERT_TRUE(lecture.ouvrirLecture(chemin, &erreur)) << erreur;
    EXPECT_FALSE(lecture.fixerModele("m", 512, &erreur));
    EXPECT_FALSE(erreur.empty());
    // A newer schema, for reading and for writing; the file is left as it was.
    lecture.fermer();
    {
        Brut brut(chemin);
        // Leaving WAL mode moves all content into the main file, so comparing its bytes covers the
        // whole database. SQLite allows this change only when no other connection is open, which
        // is why the reader is closed first.
        ASSERT_TRUE(brut.exec("PRAGMA journal_mode=DELETE; INSERT INTO schema_migrations(version) VALUES(2)"));
    }
    const std::string avant = people::essai::lireOctets(chemin);
    EXPECT_FALSE(lecture.ouvrirLecture(chemin, &erreur));
    EXPECT_EQ(erreur, "index visuel d'une version plus récente (2)");
    EXPECT_FALSE(index.ouvrir(chemin, &erreur));
    EXPECT_EQ(erreur, "index visuel d'une version plus récente (2)");
    EXPECT_FALSE(index.ouvert());
    // A switch to WAL would alter the file header, so ouvrir has to check the version before it
    // changes the journal mode.
    EXPECT_EQ(people::essai::lireOctets(chemin), avant);
}

TEST_F(IndexVisuelTest, ReadersProceedBesideAnOpenWrite) {
    ASSERT_TRUE(index.fixerModele(empreinte(1), 512, &erreur));
    ASSERT_TRUE(index.enregistrer(1, "/p", empreinte(5), vecteur(1), "image", &erreur));
    IndexVisuel lecteur;
    ASSERT_TRUE(lecteur.ouvrirLecture(chemin, &erreur)) << erreur;
    Brut ecrivain(chemin);
    // BEGIN IMMEDIATE takes the write lock at once, and the deletions stay uncommitted while the
    // reader works.
    ASSERT_TRUE(ecrivain.exec("BEGIN IMMEDIATE; DELETE FROM photos; DELETE FROM vecteurs;"));
    EXPECT_EQ(lecteur.modele(), empreinte(1));
    EXPECT_EQ(lecteur.vecteursDesPhotos().size(), 1u);
    ASSERT_TRUE(ecrivain.exec("COMMIT"));
    // The reader sees the commit without being reopened. If it kept a read transaction open
    // between calls, it would still see the old photo.
    EXPECT_TRUE(lecteur.vecteursDesPhotos().empty());
}

TEST_F(IndexVisuelTest, DeletingRemovesTheFileAndItsCompanions) {
    ASSERT_TRUE(index.fixerModele(empreinte(1), 512, &erreur));
    EXPECT_TRUE(std::filesystem::exists(chemin + "-wal"));
    index.fermer();
    // SQLite normally removes these companions when the last connection closes, so they are put
    // back by hand to check that the deletion handles leftovers.
    people::essai::ecrireOctets(chemin + "-wal", "x");
    people::essai::ecrireOctets(chemin + "-shm", "x");
    ASSERT_TRUE(IndexVisuel::supprimerIndex(chemin, &erreur)) << erreur;
    for (const char* s : {"", "-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(chemin + s)) << s;
    // Deleting an index that is already gone counts as success.
    EXPECT_TRUE(IndexVisuel::supprimerIndex(chemin, &erreur));
    // A folder at the "-wal" name cannot be unlinked: the error names it.
    std::filesystem::create_directory(chemin + "-wal");
    // With a file inside, the folder also resists a call that can remove empty directories.
    people::essai::ecrireOctets(chemin + "-wal/x", "x");
    people::essai::ecrireOctets(chemin + "-shm", "x");
    EXPECT_FALSE(IndexVisuel::supprimerIndex(chemin, &erreur));
    // Searching backwards from position 0 is a prefix test; the reason after the parenthesis is
    // left free.
    EXPECT_EQ(erreur.rfind("suppression impossible : " + chemin + "-wal (", 0), 0u) << erreur;
    // The deletion stops at the first failure, so the -shm file after it is still there.
    EXPECT_TRUE(std::filesystem::exists(chemin + "-shm"));
}

}  // namespace
}  // namespace vantorel::visuel
