/*
 * Checks how a photo book project is stored as a JSON file and read back. Saving writes a
 * normalised copy, creating the folder if needed, and opening fills a project only once the file
 * has been accepted. The reader is strict about the version and the file itself, but lenient
 * inside: a missing or wrong value takes its default instead of failing the load. Refusals and
 * failed saves must give an exact message and leave the caller's project or the earlier file as it
 * was. The tests work in temporary folders, and two raw helpers bypass the code under test to
 * plant or inspect bytes.
 */
#include "print/livre_fichier.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

namespace vantorel::print {
namespace {

// The file is closed when the function returns, so the next open sees the bytes. A partial write
// counts as a failure.
bool ecrireLivreBrut(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

// An unreadable file and an empty one both give an empty array, so callers compare with content
// they expect to be there.
QByteArray lireLivreBrut(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LivreFichiers, FolderAndFileNames) {
    // Only the last extension is replaced; the earlier dot belongs to the name.
    EXPECT_EQ(livresDirPourCatalogue("/data/Famille.2024.vtcat"), "/data/Famille.2024.livres");
    // Characters unfit for a file name become hyphens, outer spaces are trimmed, and accents,
    // inner spaces, underscores and hyphens are kept. A name with nothing left falls back to
    // "livre".
    const std::pair<QString, QString> noms[] = {
        {QStringLiteral("Vacances: été 2024"), QStringLiteral("Vacances- été 2024.json")},
        {"a/b", "a-b.json"},
        {"   ", "livre.json"},
        {"", "livre.json"},
        {"  Noël_2-3  ", QStringLiteral("Noël_2-3.json")},
    };
    for (const auto& [nom, fichier] : noms) EXPECT_EQ(livreFichierDuNom(nom), fichier) << nom.toStdString();
    EXPECT_EQ(livreCheminProjet("/data/x.livres", "a/b"), "/data/x.livres/a-b.json");
}

TEST(LivreFichiers, SaveThenOpenGivesTheNormalisedProject) {
    QTemporaryDir dir;
    LivreProjet p = livreNouveau(QStringLiteral("Été"), QStringLiteral("carre-21"), 4);
    // An odd page count, which normalising raises to 4. That makes the difference between the
    // caller's project and the stored one visible.
    p.pages.resize(3);
    p.photos = {{123456789012, 5000, QStringLiteral("/photos/é.jpg"), QStringLiteral("é.jpg")}};
    // The cell and the text below are given distinctive values, so that a field forgotten by the
    // writer or the reader shows up in the comparison.
    FreeCell c;
    c.rect = QRectF(1.5, -2.25, 100.125, 50);
    c.photo = 0;
    c.ajustement = Fit;
    c.caption = QStringLiteral("Une légende");
    p.pages[2].cellules = {c};
    LivreTexte t;
    t.role = Legende;
    t.texte = QStringLiteral("Deux\nlignes");
    t.taille_pt = 18.5;
    t.police = Systeme;
    t.align_h = 2;
    t.align_v = 2;
    t.couleur = QColor(18, 52, 86, 128);
    t.rect = QRectF(3, 4, 5, 6);
    p.pages[0].textes = {t};
    p.couverture_a_plat = false;
    p.traits_de_coupe = true;
    p.dpi = 600;
    // Neither level of this folder exists yet; the save has to create both.
    const QString chemin = livreCheminProjet(dir.filePath("cat.livres/sous"), p.nom);
    QString erreur;
    ASSERT_TRUE(livreEnregistrer(p, chemin, &erreur)) << erreur.toStdString();
    EXPECT_EQ(p.pages.size(), 3);  // the caller's project is untouched
    const QJsonObject o = QJsonDocument::fromJson(lireLivreBrut(chemin)).object();
    EXPECT_EQ(o.value("version").toInteger(), 1);
    EXPECT_EQ(o.value("pages").toArray().size(), 4);
    EXPECT_TRUE(lireLivreBrut(chemin).contains("\n    \""));  // indented

    LivreProjet lu;
    ASSERT_TRUE(livreOuvrir(chemin, &lu, &erreur));
    // The file holds the normalised project, so the expected value goes through the same function
    // before comparing.
    LivreProjet attendu = p;
    livreNormaliser(attendu);
    attendu.pages[0].textes[0].couleur = QColor(18, 52, 86);  // the alpha is not stored
    EXPECT_EQ(lu, attendu);
    EXPECT_EQ(lu.pages[0].textes[0].couleur.alpha(), 255);

    // Ids travel as doubles: past 2^53 the low bits are lost.
    p.photos[0].id = (qint64(1) << 53) + 1;
    ASSERT_TRUE(livreEnregistrer(p, chemin, &erreur));
    ASSERT_TRUE(livreOuvrir(chemin, &lu, &erreur));
    EXPECT_EQ(lu.photos[0].id, qint64(1) << 53);
}

TEST(LivreFichiers, ReadingDefaultsAndKinds) {
    QTemporaryDir dir;
    const QString chemin = dir.filePath("l.json");
    struct Cas {
        const char* nom;
        QByteArray json;
        // Runs on the project just read. An ASSERT that fails inside it leaves only this function,
        // which protects the indexing that follows it, and the loop goes on to the next case.
        std::function<void(const LivreProjet&)> verifier;
    };
    // Wrong values are replaced one by one. An element of the wrong type keeps its place as a
    // default text or a blank page, so later ones do not shift. Ids and fingerprints drop their
    // fraction towards zero (-3.7 gives -3), but a fractional or too large cell photo becomes -1,
    // no photo, since truncating 0.5 would point at photo 0. A dpi of 600.0 is taken, while 450,
    // 600.5 and the string "600" fall back to 300. Keywords are case-sensitive: "Adapter" is not
    // "adapter" and gives Fill.
    const Cas cas[] = {
        {"version seule", R"({"version": 1})",
         [](const LivreProjet& p) {
             EXPECT_EQ(p.nom, "Livre sans titre");
             EXPECT_EQ(p.format, "carre-20");
             EXPECT_EQ(p.pages.size(), 2);
             EXPECT_EQ(p.fond_perdu_mm, 3);
             EXPECT_EQ(p.marge_securite_mm, 5);
             EXPECT_EQ(p.epaisseur_feuille_mm, 0.12);
             EXPECT_TRUE(p.couverture_a_plat);
             EXPECT_TRUE(p.fond_perdu_compris);
             EXPECT_FALSE(p.traits_de_coupe);
             EXPECT_EQ(p.dpi, 300);
             EXPECT_TRUE(p.couverture.cellules.isEmpty());
         }},
        {"couleurs", R"({"version": 1, "pages": [{"textes": [{"couleur": "red"}, {"couleur": "rouge"}, 7]}, 3]})",
         [](const LivreProjet& p) {
             ASSERT_EQ(p.pages[0].textes.size(), 3);
             EXPECT_EQ(p.pages[0].textes[0].couleur, QColor(255, 0, 0));
             EXPECT_EQ(p.pages[0].textes[1].couleur, QColor(0, 0, 0));
             EXPECT_EQ(p.pages[0].textes[2], LivreTexte{});
             EXPECT_EQ(p.pages.size(), 2);
         }},
        {"dpi entier", R"({"version": 1, "dpi": 600.0})", [](const LivreProjet& p) { EXPECT_EQ(p.dpi, 600); }},
        {"dpi fractionnaire", R"({"version": 1, "dpi": 600.5})", [](const LivreProjet& p) { EXPECT_EQ(p.dpi, 300); }},
        {"dpi 450", R"({"version": 1, "dpi": 450})", [](const LivreProjet& p) { EXPECT_EQ(p.dpi, 300); }},
        {"dpi texte", R"({"version": 1, "dpi": "600"})", [](const LivreProjet& p) { EXPECT_EQ(p.dpi, 300); }},
        {"photo sans id",
         R"({"version": 1, "photos": [{"chemin": "/a.jpg", "empreinte": 12.9}, {"id": -3.7}, {"id": 1e30}]})",
         [](const LivreProjet& p) {
             ASSERT_EQ(p.photos.size(), 3);
             EXPECT_EQ(p.photos[0].id, 0);
             EXPECT_EQ(p.photos[0].empreinte, 12);
             EXPECT_EQ(p.photos[0].chemin, "/a.jpg");
             EXPECT_EQ(p.photos[1].id, -3);
             EXPECT_EQ(p.photos[2].id, 0);  // beyond 64 bits
         }},
        {"cellules",
         R"({"version": 1, "photos": [{}], "couverture": {"cellules": [{"x": 2, "ajustement": "Adapter", "photo": 0},
             {"ajustement": "adapter", "photo": 0.5}, {"photo": 4e12}]}})",
         [](const LivreProjet& p) {
             ASSERT_EQ(p.couverture.cellules.size(), 3);
             EXPECT_EQ(p.couverture.cellules[0].ajustement, Fill);
             EXPECT_EQ(p.couverture.cellules[0].photo, 0);
             EXPECT_EQ(p.couverture.cellules[0].rect, QRectF(2, 0, 0, 0));
             EXPECT_EQ(p.couverture.cellules[1].ajustement, Fit);
             EXPECT_EQ(p.couverture.cellules[1].photo, -1);
             EXPECT_EQ(p.couverture.cellules[2].photo, -1);
         }},
        {"mots-clés des textes",
         R"({"version": 1, "pages": [{"textes": [{"role": "titre", "police": "systeme", "align_h": "centre",
             "align_v": "bas"}, {"role": "Titre", "police": "Systeme", "align_h": "droite", "align_v": "milieu"}]}]})",
         [](const LivreProjet& p) {
             const LivreTexte& a = p.pages[0].textes[0];
             const LivreTexte& b = p.pages[0].textes[1];
             EXPECT_EQ(a.role, Titre);
             EXPECT_EQ(a.police, Systeme);
             EXPECT_EQ(a.align_h, 1);
             EXPECT_EQ(a.align_v, 2);
             EXPECT_EQ(b.role, Libre);
             EXPECT_EQ(b.police, Produit);
             EXPECT_EQ(b.align_h, 2);
             EXPECT_EQ(b.align_v, 1);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(ecrireLivreBrut(chemin, c.json));
        // A new project for each case, so nothing read earlier can hide a missing default.
        LivreProjet p;
        QString erreur;
        ASSERT_TRUE(livreOuvrir(chemin, &p, &erreur)) << erreur.toStdString();
        c.verifier(p);
    }
}

TEST(LivreFichiers, RefusalsLeaveTheProject) {
    QTemporaryDir dir;
    const QString chemin = dir.filePath("l.json");
    const QString illisible = QStringLiteral("Livre illisible\u00a0: ") + chemin;
    // A file that parses to an object but lacks the number 1 as version gets the version message;
    // the string "1" does not count. Anything that is not a complete JSON object is unreadable,
    // and that message carries the path.
    const std::pair<QByteArray, QString> cas[] = {
        {R"({"version": 2})", QStringLiteral("Version de livre inconnue.")},
        {R"({"nom": "x"})", QStringLiteral("Version de livre inconnue.")},
        {R"({"version": "1"})", QStringLiteral("Version de livre inconnue.")},
        {"[]", illisible},
        {"", illisible},
        {"{\"version\": 1", illisible},
    };
    // Six pages and its own name set it apart from a default project, so even a partial overwrite
    // would show.
    const LivreProjet avant = livreNouveau(QStringLiteral("garde"), QStringLiteral("carre-20"), 6);
    for (const auto& [json, message] : cas) {
        SCOPED_TRACE(json.toStdString());
        ASSERT_TRUE(ecrireLivreBrut(chemin, json));
        LivreProjet p = avant;
        QString erreur;
        EXPECT_FALSE(livreOuvrir(chemin, &p, &erreur));
        EXPECT_EQ(erreur, message);
        EXPECT_EQ(p, avant);
        // The error pointer is optional; the refusal must work without it.
        EXPECT_FALSE(livreOuvrir(chemin, &p, nullptr));
    }
    // Missing, a folder, a FIFO and an oversized file are all unreadable.
    LivreProjet p = avant;
    QString erreur;
    EXPECT_FALSE(livreOuvrir(dir.filePath("absent.json"), &p, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Livre illisible\u00a0: ") + dir.filePath("absent.json"));
    EXPECT_FALSE(livreOuvrir(dir.path(), &p, &erreur));
    const QString fifo = dir.filePath("fifo.json");
    // A plain blocking open of a FIFO waits for a writer, and none ever comes here. The reader has
    // to recognise it beforehand, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(livreOuvrir(fifo, &p, &erreur));
    QByteArray gros = R"({"version": 1, "nom": ")";
    // Valid JSON with the right version, so its size is the only ground for refusal: the name
    // alone fills the limit and the rest of the text goes past it.
    gros += QByteArray(kTailleMaxLivre, 'a') + "\"}";
    ASSERT_TRUE(ecrireLivreBrut(chemin, gros));
    EXPECT_FALSE(livreOuvrir(chemin, &p, &erreur));
    EXPECT_EQ(p, avant);
}

TEST(LivreFichiers, FailedSavesGiveTheirReason) {
    QTemporaryDir dir;
    const LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 2);
    // A file where the folder should be.
    ASSERT_TRUE(ecrireLivreBrut(dir.filePath("bloque"), "x"));
    QString erreur;
    EXPECT_FALSE(livreEnregistrer(p, dir.filePath("bloque/sous/l.json"), &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Dossier des livres impossible à créer\u00a0: ") + dir.filePath("bloque/sous"));
    // A folder at the file's place: the commit fails, the folder stays.
    const QString dossierCible = dir.filePath("cible.json");
    // The inner folder makes the target non-empty, so that its survival can be checked after the
    // failed save.
    ASSERT_TRUE(QDir().mkpath(dossierCible + "/dedans"));
    EXPECT_FALSE(livreEnregistrer(p, dossierCible, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Écriture du livre impossible (disque plein ou dossier protégé\u00a0?)\u00a0: ") +
                          dossierCible);
    EXPECT_TRUE(QFileInfo(dossierCible + "/dedans").isDir());
    // Hidden files are listed too, so a temporary file left behind by either failed save would
    // show up. The folder cible.json is not listed, since only files are asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bloque"});
}

TEST(LivreFichiers, ReadOnlyFolderKeepsTheEarlierFile) {
    QTemporaryDir dir;
    const LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 2);
    QString erreur;
    const QString protege = dir.filePath("protege");
    ASSERT_TRUE(QDir().mkpath(protege));
    const QString chemin = protege + "/l.json";
    ASSERT_TRUE(ecrireLivreBrut(chemin, "ancien"));
    // The folder can be entered and read, but no file can be created in it. The book's file itself
    // stays writable, so a save that overwrote it in place would succeed and lose the old content.
    ASSERT_TRUE(QFile::setPermissions(protege, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root is not held back by these permissions, so a trial file tells whether the folder is
    // really closed. If it can be created, the case proves nothing and is skipped after removing
    // it.
    if (QFile f(protege + "/essai"); f.open(QIODevice::WriteOnly)) {
        f.remove();
        GTEST_SKIP() << "the folder stays writable (running as root)";
    }
    EXPECT_FALSE(livreEnregistrer(p, chemin, &erreur));
    EXPECT_EQ(erreur,
              QStringLiteral("Écriture du livre impossible (disque plein ou dossier protégé\u00a0?)\u00a0: ") + chemin);
    EXPECT_EQ(lireLivreBrut(chemin), "ancien");
    // Write permission is needed again for the temporary folder to delete its contents when the
    // test ends.
    QFile::setPermissions(protege, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace vantorel::print
