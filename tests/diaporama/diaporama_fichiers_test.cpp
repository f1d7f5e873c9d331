/*
 * Tests how slideshow projects are named, read from JSON and saved. A file that cannot be used or
 * has another version is refused with a message, while a field of the wrong type takes its default
 * and a size or duration out of range is brought to its limit. Saving writes a normalised copy,
 * creates missing folders and, when it fails, leaves what stood at the destination. The tests that
 * use files work in a temporary folder of their own.
 */
#include "diaporama/diaporama_fichiers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::diaporama {
namespace {

const QChar kNbspFichiers(0x00A0);

class DiaporamaFichiers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dossier_.isValid()); }
    QString chemin(const QString& nom) const { return dossier_.filePath(nom); }
    QString ecrire(const QByteArray& texte) const {
        const QString c = chemin(QStringLiteral("projet.json"));
        QFile f(c);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texte);
        return c;
    }
    QTemporaryDir dossier_;
};

TEST(DiaporamaNoms, FileNamesKeepLettersDigitsSpacesAndDashes) {
    struct Cas {
        QString nom, fichier;
    } cas[] = {
        {QStringLiteral("  Vacances: été 2024/1 "), QStringLiteral("Vacances- été 2024-1.json")},
        {QStringLiteral("..."), QStringLiteral("---.json")},
        {QString(), QStringLiteral("diaporama.json")},
        {QStringLiteral("   "), QStringLiteral("diaporama.json")},
        {QStringLiteral("a\U0001F600b"), QStringLiteral("a--b.json")},
        {QStringLiteral("../x\\y"), QStringLiteral("---x-y.json")},
        {QStringLiteral("Ñoño_2-3"), QStringLiteral("Ñoño_2-3.json")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        // Outer spaces go, and other characters outside the kept set become dashes, one per UTF-16
        // unit: the emoji takes two units, hence "a--b". A name with nothing left becomes
        // "diaporama".
        EXPECT_EQ(diaporamaFichierDuNom(c.nom), c.fichier);
    }
    EXPECT_EQ(diaporamasDirPourCatalogue(QStringLiteral("/Photos/Famille.vtcat")), QStringLiteral("/Photos/Famille.diaporamas"));
    // The name is cleaned here as well, so a slash in it cannot lead into another folder.
    EXPECT_EQ(diaporamaCheminProjet(QStringLiteral("/d"), QStringLiteral("a/b")), QStringLiteral("/d/a-b.json"));
}

TEST_F(DiaporamaFichiers, MinimalFileOpensWithTheDefaults) {
    DiaporamaProjet p;
    QString erreur;
    ASSERT_TRUE(diaporamaOuvrir(ecrire(R"({"version": 1})"), &p, &erreur)) << erreur.toStdString();
    EXPECT_EQ(p.nom, QStringLiteral("Diaporama"));
    EXPECT_EQ(p.largeur, 1920);
    EXPECT_EQ(p.hauteur, 1080);
    EXPECT_EQ(p.cadence, 30);
    EXPECT_EQ(p.transition_s, 0.5);
    EXPECT_TRUE(p.audio.isEmpty());
    EXPECT_TRUE(p.entrees.isEmpty());
}

TEST_F(DiaporamaFichiers, UnknownVersionsAreRefusedAndTheTargetKept) {
    // The version must be the number 1 itself: 1.5 is not cut down to 1, the text "1" is not
    // converted, and a missing version is not assumed.
    for (const char* texte : {R"({"version": 2})", R"({"version": "1"})", R"({"nom": "x"})", R"({"version": 1.5})"}) {
        SCOPED_TRACE(texte);
        DiaporamaProjet p;
        p.nom = QStringLiteral("avant");
        QString erreur;
        EXPECT_FALSE(diaporamaOuvrir(ecrire(texte), &p, &erreur));
        EXPECT_EQ(erreur, QStringLiteral("Version de diaporama inconnue."));
        EXPECT_EQ(p.nom, QStringLiteral("avant"));
    }
}

TEST_F(DiaporamaFichiers, WrongTypesTakeTheirDefaults) {
    DiaporamaProjet p;
    ASSERT_TRUE(diaporamaOuvrir(ecrire(R"({"version": 1, "largeur": 1919.5, "hauteur": 7, "cadence": "25",
        "transition_s": 1, "audio": 3, "entrees": [{"nom": "a.jpg", "empreinte": 12.9}, {"duree_s": 0.1}, 5,
        {"id": 1e300, "duree_s": 8}]})"),
                                &p, nullptr));
    EXPECT_EQ(p.largeur, 1920);
    // 7 is a number but too small, so it is raised to the limit of 32 instead of taking the
    // default of 1080. The cadence "25" is text, so it does take its default.
    EXPECT_EQ(p.hauteur, 32);
    EXPECT_EQ(p.cadence, 30);
    EXPECT_TRUE(p.audio.isEmpty());
    // The bare 5 is not an object, yet it still yields a default entry, so the entries after it
    // keep their positions.
    ASSERT_EQ(p.entrees.size(), 4);
    EXPECT_EQ(p.entrees[0].id, -1);
    EXPECT_EQ(p.entrees[0].empreinte, 12);
    EXPECT_EQ(p.entrees[0].duree_s, 4);
    EXPECT_EQ(p.entrees[1].duree_s, 1);
    EXPECT_EQ(p.entrees[2], DiaporamaEntree{});
    // 1e300 fits no integer type, so the id becomes -1, as if it were missing; the duration beside
    // it is still read.
    EXPECT_EQ(p.entrees[3].id, -1);
    EXPECT_EQ(p.entrees[3].duree_s, 8);
}

TEST_F(DiaporamaFichiers, UnreadableFilesSayWhichFile) {
    const QString absent = chemin(QStringLiteral("absent.json"));
    const QString fifo = chemin(QStringLiteral("tube.json"));
    // Opening a FIFO to read blocks until a writer comes, so this path must be refused without
    // such an open, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dossier = chemin(QStringLiteral("dossier.json"));
    ASSERT_TRUE(QDir().mkpath(dossier));
    for (const QString& c : {absent, fifo, dossier, ecrire("[1, 2]"), ecrire(""), ecrire("{\"version\": 1")}) {
        SCOPED_TRACE(c.toStdString());
        DiaporamaProjet p;
        QString erreur;
        EXPECT_FALSE(diaporamaOuvrir(c, &p, &erreur));
        EXPECT_EQ(erreur, QStringLiteral("Diaporama illisible%1: %2").arg(kNbspFichiers, c));
    }
}

TEST_F(DiaporamaFichiers, WritingStoresANormalCopyAndReadsBackEqual) {
    DiaporamaProjet p;
    p.nom = QStringLiteral("Été");
    p.transition_s = 7;
    p.audio = QStringLiteral("/m/t.wav");
    p.entrees = {{42, 1234567, QStringLiteral("/p/a.jpg"), QStringLiteral("a.jpg"), 5.5},
                 {-1, 9, QStringLiteral("/p/b.jpg"), QStringLiteral("b.jpg"), 2}};
    // Neither folder exists yet; saving has to create both.
    const QString c = chemin(QStringLiteral("sous/dossier/Été.json"));
    QString erreur;
    ASSERT_TRUE(diaporamaEnregistrer(p, c, &erreur)) << erreur.toStdString();
    // The file gets 3, the longest transition, while the caller's project keeps its 7: the limits
    // are applied to a copy.
    EXPECT_EQ(p.transition_s, 7);
    QFile f(c);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(o.value(QStringLiteral("transition_s")).toDouble(), 3);
    EXPECT_EQ(o.value(QStringLiteral("version")).toInt(), 1);

    DiaporamaProjet normal = p;
    diaporamaNormaliser(normal);
    DiaporamaProjet relu;
    ASSERT_TRUE(diaporamaOuvrir(c, &relu, &erreur)) << erreur.toStdString();
    EXPECT_EQ(relu, normal);
}

TEST_F(DiaporamaFichiers, AFolderThatCannotBeMadeIsNamedAndTheOldFileKept) {
    // A plain file stands where a folder is needed, so the path below it cannot be created. The
    // message names the folder, not the project file.
    const QString bloque = chemin(QStringLiteral("fichier"));
    { QFile f(bloque); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    QString erreur;
    EXPECT_FALSE(diaporamaEnregistrer(DiaporamaProjet{}, bloque + QStringLiteral("/sous/p.json"), &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Dossier des diaporamas impossible à créer%1: %2").arg(kNbspFichiers, bloque + QStringLiteral("/sous")));

    const QString dossierCible = chemin(QStringLiteral("cible.json"));
    ASSERT_TRUE(QDir().mkpath(dossierCible));
    EXPECT_FALSE(diaporamaEnregistrer(DiaporamaProjet{}, dossierCible, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Écriture du diaporama impossible (disque plein ou dossier protégé ?)%1: %2").arg(kNbspFichiers, dossierCible));
    EXPECT_TRUE(QFileInfo(dossierCible).isDir());

    // Folder permissions do not hold root back, so the refusal expected below would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const QString protege = chemin(QStringLiteral("protege"));
    ASSERT_TRUE(QDir().mkpath(protege));
    const QString c = protege + QStringLiteral("/p.json");
    DiaporamaProjet ancien;
    ancien.nom = QStringLiteral("Ancien");
    ASSERT_TRUE(diaporamaEnregistrer(ancien, c, nullptr));
    // Without write permission on the folder no file can be created or renamed in it. p.json
    // itself stays writable, so a save that wrote straight into it would succeed and fail this
    // test.
    ASSERT_EQ(::chmod(QFile::encodeName(protege).constData(), 0500), 0);
    DiaporamaProjet nouveau;
    nouveau.nom = QStringLiteral("Nouveau");
    EXPECT_FALSE(diaporamaEnregistrer(nouveau, c, &erreur));
    ::chmod(QFile::encodeName(protege).constData(), 0700);
    // The permissions are restored before the checks, so the temporary folder can be removed
    // whatever they find.
    EXPECT_EQ(erreur, QStringLiteral("Écriture du diaporama impossible (disque plein ou dossier protégé ?)%1: %2").arg(kNbspFichiers, c));
    DiaporamaProjet relu;
    ASSERT_TRUE(diaporamaOuvrir(c, &relu, nullptr));
    EXPECT_EQ(relu.nom, QStringLiteral("Ancien"));
}

}  // namespace
}  // namespace vantorel::diaporama
