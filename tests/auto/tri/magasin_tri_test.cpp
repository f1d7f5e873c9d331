/*
 * Runs MagasinTri against a real SQLite file in a temporary directory: opening and refusing files,
 * storing analyses, and keeping photo pairs. A typical test opens the store on the fixture's path,
 * writes through its methods and reads the result back through them. Where those methods cannot
 * produce or show a state, a second raw connection to the same file plants rows, reads the stored
 * text or holds a lock, while the store stays open. The store has to be opened before use: closed
 * or refused, it answers false or empty. Sample analyses come from the shared test support, so the
 * expected numbers here must follow that helper.
 */
#include "auto/tri/magasin_tri.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "tests/auto/tri/tri_test_support.h"
#include "tests/support/attente_sqlite_comptee.h"


namespace vantorel::tri {
namespace {

// The SQL of VersionTwoRowIsIgnoredThenReplaced spells this value out again, and the two must stay
// identical for its row to have the same key.
const std::string kEmpreinteA(64, 'a');
const std::string kEmpreinteB(64, 'b');

AnalysePhoto exemple(qint64 id, const std::string& empreinte) { return essais::analyseStockable(id, empreinte); }

// A statement on the file through a connection of its own.
void sql(const QString& chemin, const char* texte) {
    // ASSERT_EQ needs a void function and, on failure, leaves only this helper, so the calling
    // test carries on after it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chemin.toUtf8().constData(), &db), SQLITE_OK);
    char* erreur = nullptr;
    // SQLite sets erreur only on failure, and sqlite3_free accepts the null left by a success.
    // This connection has no busy time-out, so a lock held elsewhere would fail the statement at
    // once.
    EXPECT_EQ(sqlite3_exec(db, texte, nullptr, nullptr, &erreur), SQLITE_OK) << (erreur ? erreur : "");
    sqlite3_free(erreur);
    sqlite3_close(db);
}

class MagasinTriTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees another's file. Stores local
    // to a test body are destroyed before this directory is removed.
    QTemporaryDir dossier;
    QString chemin() const { return dossier.filePath(QStringLiteral("t.vtcat.tri.sqlite")); }
};

TEST_F(MagasinTriTest, PathBesideTheCatalogue) {
    EXPECT_EQ(MagasinTri::cheminPourCatalogue(QStringLiteral("/Photos/Catalogue.vtcat")),
              QStringLiteral("/Photos/Catalogue.vtcat.tri.sqlite"));
}

TEST_F(MagasinTriTest, SchemaAsTheShellShowsIt) {
    MagasinTri m;
    QString erreur;
    ASSERT_TRUE(m.ouvrir(chemin(), &erreur)) << erreur.toStdString();
    EXPECT_EQ(m.chemin(), chemin());
    m.fermer();
    // Opening an existing file must not add a second version row; the shell output below expects a
    // single 1.
    ASSERT_TRUE(m.ouvrir(chemin(), &erreur));
    m.fermer();
    // The skip comes after the open and reopen checks, so those still count on a machine without
    // the shell.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "sqlite3 shell absent";
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {chemin(), QStringLiteral(".schema"), QStringLiteral("SELECT version FROM schema_migrations;"),
                                            QStringLiteral("PRAGMA journal_mode;")});
    ASSERT_TRUE(shell.waitForFinished(30000));
    const QString sortie = QString::fromUtf8(shell.readAllStandardOutput());
    // SQLite keeps the text of a CREATE statement, so even a change of spacing in the store's SQL
    // fails here. WAL mode is recorded in the file, which is why a fresh shell connection reports
    // it.
    EXPECT_EQ(sortie,
              QStringLiteral("CREATE TABLE schema_migrations(version INTEGER PRIMARY KEY);\n"
                             "CREATE TABLE analyses( photo_id INTEGER NOT NULL, empreinte TEXT NOT NULL, version "
                             "INTEGER NOT NULL, largeur INTEGER, hauteur INTEGER, nettete_centre REAL, yeux_evalues "
                             "INTEGER NOT NULL, visages TEXT NOT NULL, source TEXT, analyse_le TEXT, PRIMARY "
                             "KEY(photo_id, empreinte));\n"
                             "CREATE TABLE gardees( photo_id INTEGER NOT NULL, empreinte TEXT NOT NULL, garde_le "
                             "TEXT, PRIMARY KEY(photo_id, empreinte));\n"
                             "1\nwal\n"));
}

TEST_F(MagasinTriTest, NewerSchemaIsRefusedAndLeftClosed) {
    {
        MagasinTri m;
        ASSERT_TRUE(m.ouvrir(chemin()));
    }
    // Row 2 joins the existing row 1, so the store must notice the newer version although its own
    // is still listed.
    sql(chemin(), "INSERT INTO schema_migrations(version) VALUES(2);");
    MagasinTri m;
    QString erreur;
    EXPECT_FALSE(m.ouvrir(chemin(), &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Fichier du tri assisté écrit par une version plus récente de l'application"));
    EXPECT_FALSE(m.estOuvert());
    EXPECT_TRUE(m.chemin().isEmpty());
    EXPECT_FALSE(m.enregistrer(exemple(1, kEmpreinteA)));
    EXPECT_FALSE(m.analyse(1, kEmpreinteA).has_value());
}

TEST_F(MagasinTriTest, UnreadableFilesAreRefused) {
    MagasinTri m;
    QString erreur;
    // SQLite can create a missing file but not a missing directory, so this open fails.
    EXPECT_FALSE(m.ouvrir(dossier.filePath(QStringLiteral("absent/t.tri.sqlite")), &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Fichier du tri assisté illisible ("))) << erreur.toStdString();
    QFile texte(dossier.filePath(QStringLiteral("texte.tri.sqlite")));
    ASSERT_TRUE(texte.open(QIODevice::WriteOnly));
    // SQLite reads the header lazily: opening such a file can succeed, and the error then appears
    // at the first statement that touches it.
    texte.write(QByteArray(4096, 'x'));
    texte.close();
    // Cleared so that the text found below can only come from the second attempt.
    erreur.clear();
    EXPECT_FALSE(m.ouvrir(texte.fileName(), &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(m.estOuvert());
}

TEST_F(MagasinTriTest, AnalysisRoundTripAndFacesJson) {
    MagasinTri m;
    ASSERT_TRUE(m.ouvrir(chemin()));
    AnalysePhoto invalide = exemple(1, kEmpreinteA);
    // The rest of the record is storable, so the refusal rests on this flag alone.
    invalide.valide = false;
    EXPECT_FALSE(m.enregistrer(invalide));
    EXPECT_FALSE(m.analyse(1, kEmpreinteA).has_value());

    ASSERT_TRUE(m.enregistrer(exemple(7, kEmpreinteA)));
    const std::optional<AnalysePhoto> lue = m.analyse(7, kEmpreinteA);
    ASSERT_TRUE(lue.has_value());
    EXPECT_TRUE(lue->valide);
    EXPECT_EQ(lue->photoId, 7);
    EXPECT_EQ(lue->empreinte, kEmpreinteA);
    EXPECT_EQ(lue->largeur, 1024);
    EXPECT_EQ(lue->hauteur, 683);
    // The sample's decimals, such as 42.5 and 0.375, are exact in binary, which lets these checks
    // use plain equality after a trip through SQL and JSON.
    EXPECT_EQ(lue->netteteCentre, 42.5);
    EXPECT_TRUE(lue->yeuxEvalues);
    EXPECT_EQ(lue->source, QStringLiteral("décodeur partagé"));
    ASSERT_EQ(lue->visages.size(), 1u);
    const MesureVisage& v = lue->visages[0];
    EXPECT_EQ(v.x, 0.25);
    EXPECT_EQ(v.h, 0.375);
    EXPECT_EQ(v.score, 0.875f);
    EXPECT_EQ(v.nettete, 17.25);
    EXPECT_EQ(v.droit.ouverture, 0.25f);
    // The JSON holds just two numbers for an eye, so ferme has to be worked out again on reading:
    // an opening of 0.25 comes back open, 0.0625 closed.
    EXPECT_FALSE(v.droit.ferme);
    EXPECT_TRUE(v.gauche.ferme);

    // The stored text: compact JSON with exactly these keys; the time in UTC.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chemin().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT visages, analyse_le, version FROM analyses WHERE photo_id=7;", -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The column text belongs to the statement and goes away with sqlite3_finalize; QByteArray and
    // QString take copies first.
    const QByteArray json(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const QString le = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    EXPECT_EQ(sqlite3_column_int(st, 2), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_FALSE(json.contains(' '));
    const QJsonObject visage = QJsonDocument::fromJson(json).array().at(0).toObject();
    QStringList cles = visage.keys();
    cles.sort();
    EXPECT_EQ(cles, (QStringList{"droit", "gauche", "h", "nettete", "score", "w", "x", "y"}));
    EXPECT_EQ(visage.value("droit").toObject().keys(), (QStringList{"i", "r"}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")).match(le).hasMatch())
        << le.toStdString();
}

TEST_F(MagasinTriTest, UnmeasuredEyeReadsBackOpen) {
    // An eye that could not be measured is written as r = 0, i = 0.
    MagasinTri m;
    ASSERT_TRUE(m.ouvrir(chemin()));
    AnalysePhoto a = exemple(3, kEmpreinteA);
    a.visages[0].droit = MesureOeil{};
    // This eye is fully shut but was measured, as its second value of 0.1 shows. An opening of 0
    // therefore cannot decide alone: 0 with 0 reads open, 0 with 0.1 reads closed.
    a.visages[0].gauche = {0.0f, 0.1f, true};
    ASSERT_TRUE(m.enregistrer(a));
    const std::optional<AnalysePhoto> lue = m.analyse(3, kEmpreinteA);
    ASSERT_TRUE(lue.has_value());
    EXPECT_FALSE(lue->visages[0].droit.ferme);
    EXPECT_TRUE(lue->visages[0].gauche.ferme);
}

TEST_F(MagasinTriTest, VersionTwoRowIsIgnoredThenReplaced) {
    MagasinTri m;
    ASSERT_TRUE(m.ouvrir(chemin()));
    // Same photo and fingerprint as the save below, but version 2. The version is outside the
    // primary key, so reading must filter on it and saving must overwrite the row.
    sql(chemin(),
        "INSERT INTO analyses VALUES(5, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', 2, 10, 10, 3.0, "
        "0, '[]', 'x', '2026-01-01T00:00:00Z');");
    EXPECT_FALSE(m.analyse(5, kEmpreinteA).has_value());
    ASSERT_TRUE(m.enregistrer(exemple(5, kEmpreinteA)));
    ASSERT_TRUE(m.analyse(5, kEmpreinteA).has_value());
    EXPECT_EQ(m.analyse(5, kEmpreinteA)->largeur, 1024);
    // The sql helper returns no rows, so the result goes into a table for the query below. A count
    // of 1 with version 1 shows the old row was replaced.
    sql(chemin(), "CREATE TABLE compte AS SELECT COUNT(*) AS n, MAX(version) AS v FROM analyses WHERE photo_id=5;");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(chemin().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT n, v FROM compte;", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    EXPECT_EQ(sqlite3_column_int(st, 1), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(MagasinTriTest, DamagedFacesReadAsNoFaces) {
    MagasinTri m;
    ASSERT_TRUE(m.ouvrir(chemin()));
    // Broken JSON and NULL columns do not reject the row: numbers read as 0, text and faces as
    // empty, and the analysis stays valid.
    sql(chemin(), "INSERT INTO analyses VALUES(9, 'f', 1, NULL, NULL, NULL, 1, '{pas du json', NULL, NULL);");
    // This is valid JSON with wrong contents: a bare number, then an object whose x is text. Both
    // still produce a face, with a missing nettete read as -1 and an unusable x as 0.
    sql(chemin(), "INSERT INTO analyses VALUES(10, 'f', 1, 5, 6, 7, 0, '[1, {\"x\": \"a\"}]', 's', NULL);");
    const std::optional<AnalysePhoto> a = m.analyse(9, "f");
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(a->valide);
    EXPECT_TRUE(a->visages.empty());
    EXPECT_EQ(a->largeur, 0);
    EXPECT_EQ(a->netteteCentre, 0.0);
    EXPECT_TRUE(a->source.isEmpty());
    const std::optional<AnalysePhoto> b = m.analyse(10, "f");
    ASSERT_TRUE(b.has_value());
    ASSERT_EQ(b->visages.size(), 2u);
    EXPECT_EQ(b->visages[0].nettete, -1.0);
    EXPECT_EQ(b->visages[1].x, 0.0);
    EXPECT_FALSE(b->visages[1].droit.ferme);
}

TEST_F(MagasinTriTest, KeptPairsFollowTheFileContent) {
    MagasinTri m;
    ASSERT_TRUE(m.ouvrir(chemin()));
    EXPECT_TRUE(m.gardees().empty());
    ASSERT_TRUE(m.garder(4, kEmpreinteA));
    // Keeping the same pair twice succeeds and leaves one entry in the set compared below.
    ASSERT_TRUE(m.garder(4, kEmpreinteA));
    ASSERT_TRUE(m.garder(2, kEmpreinteB));
    EXPECT_TRUE(m.estGardee(4, kEmpreinteA));
    EXPECT_FALSE(m.estGardee(4, kEmpreinteB));  // the file changed
    EXPECT_FALSE(m.analyse(4, kEmpreinteB).has_value());
    const std::set<PaireGardee> attendu = {{2, kEmpreinteB}, {4, kEmpreinteA}};
    EXPECT_EQ(m.gardees(), attendu);
    m.fermer();
    // After closing, gardees gives an empty set, the same answer as a store with nothing kept.
    EXPECT_FALSE(m.garder(1, kEmpreinteA));
    EXPECT_TRUE(m.gardees().empty());
}

TEST_F(MagasinTriTest, ClosedStoreGivesNothing) {
    MagasinTri m;
    QString erreur;
    EXPECT_FALSE(m.exec("SELECT 1;", &erreur));
    // With no open database to supply a message, the caller gets this general text.
    EXPECT_EQ(erreur, QStringLiteral("erreur SQLite"));
    EXPECT_FALSE(m.analyse(1, kEmpreinteA).has_value());
    EXPECT_FALSE(m.enregistrer(exemple(1, kEmpreinteA)));
}

TEST_F(MagasinTriTest, BusyPastTheTimeoutReturnsFalse) {
    // SQLite's busy time-out counted rather than slept.
    testsupport::AttenteSqliteComptee attente;
    MagasinTri m;
    ASSERT_TRUE(m.ouvrir(chemin()));
    sqlite3* verrou = nullptr;
    ASSERT_EQ(sqlite3_open(chemin().toUtf8().constData(), &verrou), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without needing a write, so the store's save
    // has to wait and then give up.
    ASSERT_EQ(sqlite3_exec(verrou, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(m.enregistrer(exemple(1, kEmpreinteA)));
    sqlite3_exec(verrou, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(verrou);
    // The same save now succeeds on the same object, so the earlier failure left the store usable.
    EXPECT_TRUE(m.enregistrer(exemple(1, kEmpreinteA)));
}

}  // namespace
}  // namespace vantorel::tri
