/*
 * Checks how LrcatZipCopie picks a Lightroom catalogue out of a zip backup, extracts it under a
 * root folder and deletes it again. The fixture lays files out under src, packs them with the
 * system's zip command and passes the archive to extraire with a root that does not exist yet.
 * Results are judged by the returned copy, the exact error text and what remains on disk under
 * that root. Copies are shared: the extracted files last until effacer is called or the last owner
 * lets go.
 */
#include "import/lrcat_zip_copie.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ai/zip_lecture.h"
#include "tests/import/import_test_support.h"
#include "tests/support/octets_fichier.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

const fs::path kCatalogue = fs::path(ARL_TESTDATA_DIR) / "catalogs" / "lrcat5_test_catalog_1.lrcat";

std::string lire(const fs::path& p) { return ::vantorel::testsupport::octetsDuFichier(p); }

// Archives made with Debian's zip from files laid out in a folder.
class ZipLightroom : public testing::Test {
protected:
    void SetUp() override {
        arl_import::application();
        // The archives are built by an external command, so without it the tests are skipped, not
        // failed.
        if (std::system("command -v zip > /dev/null 2>&1") != 0) GTEST_SKIP() << "zip absent";
        if (!fs::exists(kCatalogue)) GTEST_SKIP() << "catalogue absent";
        ASSERT_TRUE(dossier.isValid());
        // A path and nothing more: the folder is not created here, which lets a test tell a
        // refusal made before any folder from a clean-up made afterwards.
        racine = dossier.filePath(QStringLiteral("racine"));
    }
    // Sources live under src, apart from the archives and the extraction root, so neither gets
    // packed by accident.
    fs::path chemin(const std::string& relatif) const { return fs::path(dossier.path().toStdString()) / "src" / relatif; }
    void poser(const std::string& relatif, const std::string& octets) const {
        fs::create_directories(chemin(relatif).parent_path());
        std::ofstream(chemin(relatif), std::ios::binary) << octets;
    }
    // The zip of the entries, named as given, run from the source folder.
    QString zipper(const std::string& nom, const std::vector<std::string>& entrees) const {
        const fs::path zip = fs::path(dossier.path().toStdString()) / nom;
        // Changing folder first makes zip store the entry names exactly as given, relative to src.
        // Paths are wrapped in single quotes for the shell, so spaces and accents pass but a name
        // must not contain a quote itself. zip adds to an archive that already exists, so give
        // each archive of a test its own name.
        std::string commande = "cd '" + chemin("").string() + "' && zip -q -X -r '" + zip.string() + "'";
        for (const auto& e : entrees) commande += " '" + e + "'";
        EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
        return QString::fromStdString(zip.string());
    }
    // A root that was never created counts as empty too.
    bool racineVide() const { return !QDir(racine).exists() || QDir(racine).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot); }
    QTemporaryDir dossier;
    QString racine;
};

TEST(ZipLightroomNoms, BackupsAndCatalogueEntries) {
    EXPECT_TRUE(estSauvegardeZip(QStringLiteral("/b/Backup.ZIP")));
    EXPECT_TRUE(estSauvegardeZip(QStringLiteral("x.zip")));
    EXPECT_FALSE(estSauvegardeZip(QStringLiteral("backup.zip.part")));
    const struct {
        const char* nom;
        bool catalogue;
    } cas[] = {{"Catalogue-13.lrcat", true},  {"a/Cat.LRCAT", true},         {"__MACOSX/._Catalogue-13.lrcat", false},
               {"d/._Cat.lrcat", false},      {"x.lrcat/", false},          {".lrcat", false},
               {"a/.lrcat", false},           {"sub/.hidden.lrcat", true},  {"Cat.lrcat-wal", false},
               {"", false}};
    // The last part of the path decides, whatever its case. It needs something before the
    // extension, so ".lrcat" fails while "sub/.hidden.lrcat" passes; a name starting with "._" is
    // macOS metadata, and a trailing slash marks a folder.
    for (const auto& c : cas) EXPECT_EQ(LrcatZipCopie::estEntreeLrcat(c.nom), c.catalogue) << c.nom;
    const struct {
        const char* nom;
        bool sur;
    } noms[] = {{"a/b.lrcat", true}, {"../evil.lrcat", false}, {"a/../b", false}, {"/abs", false},
                {"\\abs", false},    {"C:/x.lrcat", false},    {"", false},        {"a..b/..c", true}};
    // Two dots are refused as a whole path component, not as characters: "a/../b" fails,
    // "a..b/..c" passes. Absolute paths fail with either slash, and so does a drive letter.
    for (const auto& n : noms) EXPECT_EQ(zip::nomDEntreeSur(n.nom), n.sur) << n.nom;
}

TEST_F(ZipLightroom, ExtractsTheOneCatalogueAndRemovesItWithTheLastOwner) {
    const std::string octets = lire(kCatalogue);
    poser("Sauvegardes é/Catalogue-13.lrcat", octets);
    // A metadata twin that ends in .lrcat as well. If it were counted, the archive would seem to
    // hold two catalogues and be refused.
    poser("__MACOSX/Sauvegardes é/._Catalogue-13.lrcat", "fourche");
    poser("Sauvegardes é/vide.txt", "");
    const QString zip = zipper("Sauvegarde é.zip", {"Sauvegardes é", "__MACOSX"});
    QString erreur;
    auto copie = LrcatZipCopie::extraire(zip, &erreur, racine);
    ASSERT_TRUE(copie) << erreur.toStdString();
    EXPECT_EQ(copie->cheminSauvegarde, zip);
    EXPECT_EQ(QFileInfo(copie->fichierCatalogue).fileName(), QStringLiteral("Catalogue-13.lrcat"));
    EXPECT_EQ(QFileInfo(copie->fichierCatalogue).absolutePath(), copie->dossier);
    EXPECT_TRUE(QFileInfo(copie->dossier).fileName().startsWith(QStringLiteral("extraction-")));
    EXPECT_EQ(QFileInfo(copie->dossier).absolutePath(), QFileInfo(racine).absoluteFilePath());
    // Compared byte for byte, so a truncated or altered extraction cannot pass.
    EXPECT_EQ(lire(copie->fichierCatalogue.toStdString()), octets);
    // The paths are copied out because the object holding them is gone by the time they are
    // checked.
    const QString fichier = copie->fichierCatalogue, dossierCopie = copie->dossier;
    // With two owners, the first reset must leave the file in place and the second must remove
    // both the file and its folder.
    auto autre = copie;
    copie.reset();
    EXPECT_TRUE(QFileInfo::exists(fichier));
    autre.reset();
    EXPECT_FALSE(QFileInfo::exists(fichier));
    EXPECT_FALSE(QFileInfo::exists(dossierCopie));
}

TEST_F(ZipLightroom, HiddenNameAndFilesLeftBeside) {
    poser("sub/.hidden.lrcat", "catalogue");
    const QString zip = zipper("cache.zip", {"sub/.hidden.lrcat"});
    QString erreur;
    auto copie = LrcatZipCopie::extraire(zip, &erreur, racine);
    ASSERT_TRUE(copie) << erreur.toStdString();
    // A hidden name is replaced by Catalogue.lrcat, while an ordinary name is kept, as the
    // previous test shows.
    EXPECT_EQ(QFileInfo(copie->fichierCatalogue).fileName(), QStringLiteral("Catalogue.lrcat"));
    const QString dossierCopie = copie->dossier;
    // A file the copy did not create. effacer removes its own catalogue, but the folder stays
    // because it is not empty.
    std::ofstream((dossierCopie + QStringLiteral("/reste")).toStdString()) << "x";
    copie->effacer();
    EXPECT_TRUE(copie->dossier.isEmpty());
    EXPECT_TRUE(copie->fichierCatalogue.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dossierCopie + QStringLiteral("/reste")));  // not emptied by force
    EXPECT_FALSE(QFileInfo::exists(dossierCopie + QStringLiteral("/Catalogue.lrcat")));
    // A second call finds both paths already cleared and has nothing left to do.
    copie->effacer();
}

TEST_F(ZipLightroom, RefusalsLeaveNothingBehind) {
    poser("a/Cat.lrcat", "un");
    poser("b/Cat.lrcat", "deux");
    poser("zero.lrcat", "");
    // On this file system "C:" is an ordinary folder name, which is how an entry that looks like a
    // drive path gets into the archive.
    poser("C:/x.lrcat", "c");
    poser("notes.txt", "texte");
    poser("faux.zip", "ceci n'est pas une archive");
    fs::create_directories(chemin("sous"));
    // Resolves to the folder above src, so that zip finds a real file behind the "../" entry.
    poser("../evil.lrcat", "mal");
    const QString deux = zipper("deux.zip", {"a/Cat.lrcat", "b/Cat.lrcat"});
    // The first entry is a valid catalogue: one forbidden path is enough to refuse the whole
    // archive.
    const QString evil = zipper("evil.zip", {"a/Cat.lrcat", "../evil.lrcat"});
    const QString lecteur = zipper("lecteur.zip", {"C:/x.lrcat"});
    const QString zero = zipper("zero.zip", {"zero.lrcat"});
    const QString aucun = zipper("aucun.zip", {"notes.txt"});
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here; a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(chemin("tube.zip").c_str(), 0600), 0);  // refused at once, never waited on
    // The link leads to a device that can be read without end, so what counts is the kind of file
    // behind the name. It gets the same message as a missing file.
    ASSERT_EQ(::symlink("/dev/zero", chemin("zero-lien.zip").c_str()), 0);
    const struct {
        QString zip;
        std::string message;
    } cas[] = {
        {deux, "Cette archive contient 2 catalogues Lightroom (.lrcat)\u00a0: impossible de savoir lequel importer. "
               "Décompressez-la et choisissez le catalogue voulu."},
        {evil, "Cette archive contient un chemin non autorisé («\u00a0../evil.lrcat\u00a0») et a été refusée."},
        {lecteur, "Cette archive contient un chemin non autorisé («\u00a0C:/x.lrcat\u00a0») et a été refusée."},
        {zero, "Le catalogue contenu dans cette archive a une taille invalide."},
        {aucun, "Cette archive ne contient aucun catalogue Lightroom (.lrcat). Choisissez une sauvegarde du dossier "
                "Backups de Lightroom."},
        {QString::fromStdString(chemin("faux.zip").string()),
         "Cette sauvegarde zip est illisible\u00a0: ce fichier n'est pas une archive valide."},
        {QString::fromStdString(chemin("absente.zip").string()), "Impossible d'ouvrir cette sauvegarde zip."},
        {QString::fromStdString(chemin("tube.zip").string()), "Impossible d'ouvrir cette sauvegarde zip."},
        {QString::fromStdString(chemin("zero-lien.zip").string()), "Impossible d'ouvrir cette sauvegarde zip."},
    };
    for (const auto& c : cas) {
        QString erreur;
        EXPECT_FALSE(LrcatZipCopie::extraire(c.zip, &erreur, racine)) << c.message;
        EXPECT_EQ(erreur.toStdString(), c.message);
        EXPECT_FALSE(QDir(racine).exists()) << c.message;  // refused before any folder
    }
}

TEST_F(ZipLightroom, CorruptContentIsRemoved) {
    std::string octets(200000, '\0');
    // The bytes repeat every 251 positions (0, 138, 25, ...), so zip can compress them and the
    // archive holds a deflate stream instead of stored bytes.
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = char((i * 7919) % 251);
    poser("Cat.lrcat", octets);
    const QString zip = zipper("corrompue.zip", {"Cat.lrcat"});
    // Bytes flipped in the middle of the deflate stream.
    std::string archive = lire(zip.toStdString());
    // A third of the way in lies past the local header and before the central directory at the
    // end. The archive therefore still opens and lists its entry, and the fault appears during
    // extraction.
    for (std::size_t i = archive.size() / 3; i < archive.size() / 3 + 64; ++i) archive[i] = char(~archive[i]);
    std::ofstream(zip.toStdString(), std::ios::binary | std::ios::trunc) << archive;
    QString erreur;
    EXPECT_FALSE(LrcatZipCopie::extraire(zip, &erreur, racine));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Le catalogue n'a pas pu être extrait de l'archive\u00a0: contenu "
                                                 "corrompu dans « Cat.lrcat »")))
        << erreur.toStdString();
    // Unlike the refusals above, this failure comes after the folder was made, so the root itself
    // may remain but nothing in it.
    EXPECT_TRUE(racineVide());
}

TEST_F(ZipLightroom, FreeSpaceMustHoldTwiceTheCatalogueAndAMargin) {
    const std::string octets = lire(kCatalogue);
    poser("Cat.lrcat", octets);
    const QString zip = zipper("place.zip", {"Cat.lrcat"});
    // For a catalogue of 1,000,000 bytes this gives 2,000,000 + 536,870,912 = 538,870,912 bytes,
    // which the message shows as 513 Mo because the division drops the remainder.
    const std::int64_t requis = 2 * std::int64_t(octets.size()) + 536870912;
    const struct {
        std::int64_t libre;  // negative: the volume cannot be queried
        bool extrait;
    } cas[] = {{requis - 1, false}, {0, false}, {requis, true}, {-1, true}};
    // The limit is inclusive: exactly requis is enough, one byte less is not. Zero is a real
    // answer and refuses, whereas a negative one lets the extraction go ahead.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.libre);
        QString vu;
        QString erreur;
        // Replaces the query of the volume, so the result does not depend on the disk the test
        // runs on. It also notes which folder was asked about.
        auto copie = LrcatZipCopie::extraire(zip, &erreur, racine, [&](const QString& dossier) {
            vu = dossier;
            return c.libre;
        });
        EXPECT_TRUE(vu.startsWith(racine + QStringLiteral("/extraction-"))) << "asked of the extraction's own folder";
        // copie dies at the end of each turn and takes its folder with it, so no case sees the
        // files of the one before.
        EXPECT_EQ(bool(copie), c.extrait);
        if (!c.extrait) {
            EXPECT_EQ(erreur, QStringLiteral("Espace disque insuffisant pour décompresser ce catalogue (%1 Mo "
                                             "nécessaires).")
                                  .arg(requis / 1048576));
            EXPECT_TRUE(racineVide()) << "no extraction folder remains";
        } else {
            ASSERT_TRUE(copie) << erreur.toStdString();
            EXPECT_EQ(lire(copie->fichierCatalogue.toStdString()), octets);
        }
    }
}

}  // namespace
}  // namespace vantorel
