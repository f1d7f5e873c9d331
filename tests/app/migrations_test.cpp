/*
 * Exercises the start-up migrations on throwaway folders: taking over settings from a former
 * store, finding and copying a former data folder, and renaming a folder of camera profiles. The
 * tests build a tree, call the migration, then check its return value together with the disk and,
 * where there is one, the marker kept in the settings. That marker is set once the work is
 * complete, stays unset after a refusal, and makes later calls return 0. MigrationsDonnees gives
 * the copy tests a ready tree in which exactly three files are due to be copied.
 */
#include "app/migrations.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace vantorel {
namespace {

using namespace demarrage;

// Creates the missing parent folders first, so a test can name a deep path directly. ASSERT_TRUE
// leaves only this helper: the failure is recorded and the calling test carries on.
void migrationsEcrireFichier(const QString& chemin, const QByteArray& contenu) {
    QDir().mkpath(QFileInfo(chemin).path());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu);
}

// The "<absent>" text keeps a file that cannot be opened apart from an empty one when the result
// is compared.
QByteArray migrationsLire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

TEST(Migrations, FormerSettingsOnlyIntoAnEmptyStoreAndOnce) {
    struct Case {
        const char* nom;
        QStringList clesCourantes;
        // Number of former keys taken over: 2 stands for interface/langue and rendu/gpu. The
        // marker written to the same store is not counted.
        int copies;
        bool recu;  // the former keys are in the current store afterwards
    };
    const Case cases[] = {
        {"empty store", {}, 2, true},
        {"store with any key", {"fenetre/geometrie"}, 0, false},
        {"marker already set", {kMarqueurDomaine}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dir;
        QSettings ancien(dir.filePath("ancien.ini"), QSettings::IniFormat);
        ancien.setValue("interface/langue", "fr");
        ancien.setValue("rendu/gpu", false);
        QSettings courant(dir.filePath("courant.ini"), QSettings::IniFormat);
        // The value true matters when the key is kMarqueurDomaine: the store then starts with its
        // marker already set.
        for (const QString& k : c.clesCourantes) courant.setValue(k, true);
        EXPECT_EQ(reprendreReglagesAncienDomaine(ancien, courant), c.copies);
        // Expected in all three cases: a store that had keys of its own is marked too, though
        // nothing was copied into it.
        EXPECT_TRUE(courant.value(kMarqueurDomaine).toBool());
        EXPECT_EQ(courant.contains("interface/langue"), c.recu);
        if (c.recu) {
            EXPECT_EQ(courant.value("interface/langue").toString(), "fr");
            EXPECT_FALSE(courant.value("rendu/gpu").toBool());
        }
        // A second start takes nothing more.
        ancien.setValue("nouvelle", 1);
        EXPECT_EQ(reprendreReglagesAncienDomaine(ancien, courant), 0);
        EXPECT_FALSE(courant.contains("nouvelle"));
        // Written to disk, not only in memory.
        EXPECT_TRUE(QSettings(dir.filePath("courant.ini"), QSettings::IniFormat).value(kMarqueurDomaine).toBool());
    }
}

TEST(Migrations, FormerDataFolderMustBeTheOnlyOne) {
    struct Case {
        const char* nom;
        QStringList dossiers;  // under the search base, each holding "Ardelune Studio" unless noted
        QStringList liens;     // organisation folders that are symbolic links
        const char* trouve;    // organisation folder of the result, "" for none
        bool ambigu;
    };
    const Case cases[] = {
        {"none", {}, {}, "", false},
        {"one source", {"Ancienne"}, {}, "Ancienne", false},
        {"two sources", {"Ancienne", "Autre"}, {}, "", true},
        {"linked organisation folder does not count", {"Ancienne"}, {"Lien"}, "Ancienne", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dir;
        // The current folder sits under the same search base and also ends in "Ardelune Studio",
        // so the search has to leave it out; counted as a source, it would turn "one source" into
        // an ambiguity.
        const QString courant = dir.filePath("Ardelune/Ardelune Studio");
        QDir().mkpath(courant);
        QDir().mkpath(dir.filePath("Vide"));  // an organisation folder without the application
        // A regular file bearing the application's name: a matching name alone does not make a
        // source.
        migrationsEcrireFichier(dir.filePath("Fichier/Ardelune Studio"), "pas un dossier");
        for (const QString& d : c.dossiers) QDir().mkpath(dir.filePath(d + "/Ardelune Studio"));
        // Links to a hidden organisation folder (hidden ones are not searched).
        QDir().mkpath(dir.filePath(".cible/Ardelune Studio"));
        for (const QString& l : c.liens) ASSERT_TRUE(QFile::link(dir.filePath(".cible"), dir.filePath(l)));
        // An application folder that is itself a link does not count either.
        QDir().mkpath(dir.filePath("AvecLien"));
        ASSERT_TRUE(QFile::link(dir.filePath(".cible/Ardelune Studio"), dir.filePath("AvecLien/Ardelune Studio")));

        // Stale text on purpose: the cases without ambiguity expect the call to empty it.
        QString ambiguite = "ancien texte";
        const QString source = trouverAncienDossierDonnees(courant, &ambiguite);
        const QString attendu = *c.trouve ? dir.filePath(QString(c.trouve) + "/Ardelune Studio") : QString();
        EXPECT_EQ(source, attendu);
        if (c.ambigu) {
            const QString a = dir.filePath("Ancienne/Ardelune Studio"), b = dir.filePath("Autre/Ardelune Studio");
            // Either order of the two paths is accepted, so the test does not depend on how the
            // folders are listed.
            EXPECT_TRUE(ambiguite == a + " ; " + b || ambiguite == b + " ; " + a) << ambiguite.toStdString();
        } else {
            EXPECT_TRUE(ambiguite.isEmpty()) << ambiguite.toStdString();
        }
    }
    // The root has no organisation folder above it, so there is nowhere to search and the result
    // is empty.
    QString ambiguite;
    EXPECT_TRUE(trouverAncienDossierDonnees("/", &ambiguite).isEmpty());
}

// A former data folder with a hidden file, a nested file, a file the target
// already holds, and links that must neither be copied nor followed.
struct MigrationsDonnees {
    // Declared first because the three members below build their paths from it. Destruction runs
    // the other way, so reglages is gone before the temporary folder is removed.
    QTemporaryDir dir;
    QString source = dir.filePath("Ancienne/Ardelune Studio");
    QString cible = dir.filePath("Ardelune/Ardelune Studio");
    QSettings reglages{dir.filePath("reglages.ini"), QSettings::IniFormat};

    // Of the source's four regular files, catalogue.vtcat, .cache/etat and presets/a/b.json are
    // missing from the target, hence the 3 that the tests expect. garde.txt exists on both sides
    // with a different text and length, which makes an overwrite visible. The two links lead
    // outside the source, so following them would bring the "dehors" content into the target.
    MigrationsDonnees() {
        migrationsEcrireFichier(source + "/catalogue.vtcat", "catalogue");
        migrationsEcrireFichier(source + "/.cache/etat", "cache");
        migrationsEcrireFichier(source + "/presets/a/b.json", "preset");
        migrationsEcrireFichier(source + "/garde.txt", "nouvelle version plus longue");
        migrationsEcrireFichier(cible + "/garde.txt", "vieux");
        migrationsEcrireFichier(dir.filePath("dehors/secret"), "dehors");
        QFile::link(dir.filePath("dehors"), source + "/lien-dossier");
        QFile::link(dir.filePath("dehors/secret"), source + "/lien-fichier");
    }
};

TEST(Migrations, DataFolderCopiesWhatIsMissingOnce) {
    MigrationsDonnees m;
    // A plainly created file has no execute bit, so finding it on the copy shows that the
    // permissions were carried over.
    QFile::setPermissions(m.source + "/catalogue.vtcat",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup);
    QString erreur = "ancien";
    EXPECT_EQ(reprendreDossierDonnees(m.source, m.cible, m.reglages, &erreur), 3);
    EXPECT_TRUE(erreur.isEmpty());
    EXPECT_EQ(migrationsLire(m.cible + "/catalogue.vtcat"), "catalogue");
    EXPECT_EQ(migrationsLire(m.cible + "/.cache/etat"), "cache");
    EXPECT_EQ(migrationsLire(m.cible + "/presets/a/b.json"), "preset");
    EXPECT_EQ(migrationsLire(m.cible + "/garde.txt"), "vieux");  // never overwritten
    EXPECT_FALSE(QFileInfo::exists(m.cible + "/lien-dossier"));
    // exists() follows a link and is false for a dangling one, so isSymLink() is needed to rule
    // out a copied link as well.
    EXPECT_FALSE(QFileInfo(m.cible + "/lien-fichier").exists() || QFileInfo(m.cible + "/lien-fichier").isSymLink());
    EXPECT_EQ(QFileInfo(m.cible + "/catalogue.vtcat").permissions() & QFile::ExeOwner, QFile::ExeOwner);
    EXPECT_TRUE(m.reglages.value(kMarqueurDonnees).toBool());

    // Removing one copied file gives the second call something it could copy; its 0 then comes
    // from the marker, not from a complete target.
    QFile::remove(m.cible + "/catalogue.vtcat");
    EXPECT_EQ(reprendreDossierDonnees(m.source, m.cible, m.reglages, &erreur), 0);  // the marker holds
    EXPECT_FALSE(QFileInfo::exists(m.cible + "/catalogue.vtcat"));
}

TEST(Migrations, LinkInsideTheTargetStopsTheCopyAndTheNextStartFinishesIt) {
    MigrationsDonnees m;
    QDir().mkpath(m.cible);
    // The target's own presets leads outside, so writing presets/a/b.json by its path would create
    // dehors/a/b.json. The copy has to stop there and name the link.
    ASSERT_TRUE(QFile::link(m.dir.filePath("dehors"), m.cible + "/presets"));
    QString erreur;
    EXPECT_EQ(reprendreDossierDonnees(m.source, m.cible, m.reglages, &erreur), -1);
    EXPECT_EQ(erreur, m.cible + "/presets");
    EXPECT_FALSE(QFileInfo::exists(m.dir.filePath("dehors/a/b.json")));
    // With no marker, the next call takes up the copy again.
    EXPECT_FALSE(m.reglages.contains(kMarqueurDonnees));

    // Removes the link itself; the folder it points to stays.
    QFile::remove(m.cible + "/presets");
    // How many files were copied before the stop depends on the order of the walk, so they are
    // counted. With catalogue.vtcat there and .cache/etat not, premier is 1 and the second call
    // must copy 3 - 1 = 2 files.
    const int premier = int(QFileInfo::exists(m.cible + "/catalogue.vtcat")) + int(QFileInfo::exists(m.cible + "/.cache/etat"));
    EXPECT_EQ(reprendreDossierDonnees(m.source, m.cible, m.reglages, &erreur), 3 - premier);
    EXPECT_EQ(migrationsLire(m.cible + "/presets/a/b.json"), "preset");
    EXPECT_TRUE(m.reglages.value(kMarqueurDonnees).toBool());
}

TEST(Migrations, DataFolderRefusals) {
    struct Case {
        const char* nom;
        QString source, cible;
        int resultat;
        // Whether the marker is set afterwards. A refusal or an empty source leaves it unset, so
        // that a later start can try again.
        bool marque;
        QString erreur;
    };
    QTemporaryDir dir;
    const QString src = dir.filePath("Ancienne/Ardelune Studio");
    migrationsEcrireFichier(src + "/f", "x");
    migrationsEcrireFichier(dir.filePath("fichier"), "x");
    QDir().mkpath(dir.filePath("ailleurs"));
    QFile::link(dir.filePath("ailleurs"), dir.filePath("cible-lien"));
    // Leads back to the source itself, whereas cible-lien leads to another folder. As a target,
    // the first counts as work already done and the second is refused, so the same folder has to
    // be recognised before a link is turned down.
    QFile::link(src, dir.filePath("meme"));
    const Case cases[] = {
        {"empty source: looked for again next time", "", dir.filePath("t1"), 0, false, ""},
        {"source is not a folder", dir.filePath("fichier"), dir.filePath("t2"), -1, false, dir.filePath("fichier")},
        {"missing source", dir.filePath("absente"), dir.filePath("t3"), -1, false, dir.filePath("absente")},
        {"target inside the source", src, src + "/sous", -1, false, src + "/sous"},
        {"target is a link", src, dir.filePath("cible-lien"), -1, false, dir.filePath("cible-lien")},
        {"same folder through a link", src, dir.filePath("meme"), 0, true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        // One settings file per case, r-0.ini to r-5.ini, so that no case starts with the marker
        // of another.
        QSettings reglages(dir.filePath(QString("r-%1.ini").arg(n++)), QSettings::IniFormat);
        QString erreur;
        EXPECT_EQ(reprendreDossierDonnees(c.source, c.cible, reglages, &erreur), c.resultat);
        EXPECT_EQ(erreur, c.erreur);
        EXPECT_EQ(reglages.value(kMarqueurDonnees).toBool(), c.marque);
    }
    // The refused target is not even created, and nothing was written through cible-lien.
    EXPECT_FALSE(QFileInfo::exists(src + "/sous"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("ailleurs/f")));
}

TEST(Migrations, SafeCopyLeavesNothingOnFailure) {
    QTemporaryDir dir;
    EXPECT_FALSE(copierFichierSur(dir.filePath("absent"), dir.filePath("dest")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("dest")));
    // 3 * 1048576 + 17 = 3145745 bytes: an uneven size, so a copy working in blocks of a round
    // size has to deal with a short last one.
    QByteArray gros(3 * 1048576 + 17, 'a');
    // Marks one byte in 4099 with the low seven bits of its position, 3 at 4099 and 6 at 8198, so
    // that a lost or displaced block shows in the comparison.
    for (int i = 0; i < gros.size(); i += 4099) gros[i] = char(i & 0x7f);
    migrationsEcrireFichier(dir.filePath("gros"), gros);
    EXPECT_TRUE(copierFichierSur(dir.filePath("gros"), dir.filePath("copie")));
    EXPECT_EQ(migrationsLire(dir.filePath("copie")), gros);
    // The parent folders of this destination do not exist, and the copy fails rather than create
    // them.
    EXPECT_FALSE(copierFichierSur(dir.filePath("gros"), dir.filePath("pas/de/dossier")));
    // The two are gros and copie. Hidden entries are listed as well, so a temporary file with a
    // dotted name would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left behind
}

TEST(Migrations, APipeOrADeviceInTheFormerFolderIsPassedOverAtOnce) {
    MigrationsDonnees m;
    // No writer ever opens the pipe: a copy that waits on it never ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m.source + "/tube").constData(), 0600), 0);
    QString erreur;
    // The same 3 as without the pipe: skipping it is not an error and does not hold back the
    // marker.
    EXPECT_EQ(reprendreDossierDonnees(m.source, m.cible, m.reglages, &erreur), 3);
    EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m.cible + "/tube"));
    EXPECT_TRUE(m.reglages.value(kMarqueurDonnees).toBool());
    // Named to the copy itself, either is refused and leaves nothing (a device
    // that ends at once, so that a regression fills no disk).
    for (const QString& source : {m.source + "/tube", QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(source.toStdString());
        EXPECT_FALSE(copierFichierSur(source, m.dir.filePath("copie")));
        EXPECT_FALSE(QFileInfo::exists(m.dir.filePath("copie")));
    }
}

TEST(Migrations, CameraProfileFolderRename) {
    struct Case {
        const char* nom;
        bool ancien, nouveau, ancienLien;
        bool renomme;
    };
    const Case cases[] = {
        {"only the former name", true, false, false, true},
        {"both names", true, true, false, false},
        {"former name is a link", false, false, true, false},
        {"neither", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dir;
        const QString profils = dir.filePath("CameraProfiles");
        if (c.ancien) migrationsEcrireFichier(profils + "/RawTherapee/a.dcp", "a");
        if (c.nouveau) QDir().mkpath(profils + "/Camera Profiles");
        if (c.ancienLien) {
            QDir().mkpath(dir.filePath("ailleurs"));
            QDir().mkpath(profils);
            // The link leads to an existing folder, so the refusal is due to the link and not to a
            // missing destination.
            QFile::link(dir.filePath("ailleurs"), profils + "/RawTherapee");
        }
        EXPECT_EQ(renommerDossierProfilsBoitier(profils), c.renomme);
        if (c.renomme) {
            EXPECT_EQ(migrationsLire(profils + "/Camera Profiles/a.dcp"), "a");
            // The former name is gone: the folder was moved, not copied.
            EXPECT_FALSE(QFileInfo::exists(profils + "/RawTherapee"));
            EXPECT_FALSE(renommerDossierProfilsBoitier(profils));  // done once
        }
    }
}

}  // namespace
}  // namespace vantorel
