/*
 * Runs the classics installer on throwaway store folders and checks both the returned
 * BilanClassics and what is left on disk. The pack is read from the Qt resource tree
 * :/presets-classics, and a register named .classics-livres inside the store remembers what was
 * already offered. Most checks turn on that register: a later call finds the names there and
 * copies nothing, a preset the user already had is added to it, and one that cannot be read stops
 * the delivery. Each test makes its own QTemporaryDir, so the tests share no state.
 */
#include "presets/classics_installer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "engine/model/develop_json.h"
#include "presets/preset_store.h"

namespace vantorel::classics_test {
namespace {

using namespace vantorel::classics;

// A file that cannot be opened gives empty bytes, the same as an empty file, so a missing register
// shows up as a failed content check.
QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ClassicsInstaller, EachPackFileParsesDiffersFromTheDefaultsAndCarriesItsGroup) {
    int n = 0;
    QDirIterator it(QStringLiteral(":/presets-classics"), {QStringLiteral("*.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    // Both sides of the later comparison come from toJson, so equal parameters give equal text and
    // a preset that changes nothing is caught.
    const std::string defauts = engine::toJson(engine::DevelopParams());
    while (it.hasNext()) {
        const QString chemin = it.next();
        SCOPED_TRACE(chemin.toStdString());
        const QJsonObject o = QJsonDocument::fromJson(lire(chemin)).object();
        const QString nom = o.value(QStringLiteral("name")).toString();
        const QString groupe = o.value(QStringLiteral("group")).toString();
        // Folder and file name must repeat the JSON: Jour/Naturel lumineux.json has to hold the
        // name "Naturel lumineux" and the group "Jour".
        EXPECT_EQ(QFileInfo(chemin).completeBaseName(), nom);
        EXPECT_EQ(QFileInfo(chemin).dir().dirName(), groupe);
        engine::DevelopParams p;
        std::string erreur;
        ASSERT_TRUE(engine::fromJson(QJsonDocument(o.value(QStringLiteral("params")).toObject()).toJson().toStdString(),
                                     &p, &erreur))
            << erreur;
        EXPECT_NE(engine::toJson(p), defauts);
        // The names say what they do: black and white, grain.
        EXPECT_EQ(p.bwEnabled, groupe == QStringLiteral("Noir et blanc"));
        if (nom.endsWith(QStringLiteral("(grain)"))) {
            EXPECT_GT(p.grain.amount, 0);
        }
        ++n;
    }
    // Without the count, an empty resource tree would pass, as the loop would check nothing.
    // Adding a preset to the pack means changing this 31 and the totals in the tests below.
    EXPECT_EQ(n, 31);
}

TEST(ClassicsInstaller, DeliversOnceRegistersSortedAndNeverBringsBackADeletedClassic) {
    QTemporaryDir dossier;
    // Only the parent folder exists at this point; the installer has to create the store itself.
    const QString magasin = dossier.filePath(QStringLiteral("presets"));
    const auto debut = std::chrono::steady_clock::now();
    const BilanClassics premier = installer(magasin);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
    // The duration goes into the test report and is not asserted, so a slow machine cannot fail
    // the test.
    RecordProperty("premiere_installation_ms", std::to_string(ms));
    EXPECT_EQ(premier.embarques, 31);
    EXPECT_EQ(premier.copies, 31);
    EXPECT_TRUE(premier.erreur.isEmpty()) << premier.erreur.toStdString();
    EXPECT_EQ(ligneBilan(premier), QStringLiteral("Classics livres : 31 embarques, 31 copies, 0 deja presents, 0 deja proposes\n"));
    const QString registre = QString::fromUtf8(lire(magasin + QStringLiteral("/.classics-livres")));
    QStringList lignes = registre.split(QLatin1Char('\n'));
    // The register ends with a newline, so split leaves an empty last item ("a\nb\n" gives "a",
    // "b" and ""). It is taken off before the lines are counted.
    ASSERT_EQ(lignes.takeLast(), QString());
    EXPECT_EQ(lignes.size(), 31);
    QStringList triees = lignes;
    std::sort(triees.begin(), triees.end());
    EXPECT_EQ(lignes, triees);
    EXPECT_TRUE(lignes.contains(QStringLiteral("Jour/Naturel lumineux")));
    EXPECT_EQ(presets::PresetStore(magasin.toStdString()).loadAll().size(), 31u);

    // Second start: nothing written, nothing to say.
    const BilanClassics second = installer(magasin);
    EXPECT_EQ(second.dejaProposes, 31);
    EXPECT_EQ(second.copies, 0);
    EXPECT_TRUE(ligneBilan(second).isEmpty());
    // A classic the user deleted stays deleted.
    ASSERT_TRUE(QFile::remove(magasin + QStringLiteral("/Nuit/Nuit bleue.json")));
    // The register still lists Nuit/Nuit bleue, and that entry, not the file's absence, decides.
    EXPECT_EQ(installer(magasin).copies, 0);
    EXPECT_FALSE(QFileInfo::exists(magasin + QStringLiteral("/Nuit/Nuit bleue.json")));
}

TEST(ClassicsInstaller, AStoredPresetOfTheSameGroupAndNameIsKeptAndRegistered) {
    QTemporaryDir dossier;
    const QString magasin = dossier.filePath(QStringLiteral("presets"));
    presets::LightroomPreset mien;
    mien.name = "Nuit bleue";
    mien.group = "Nuit";
    // This value marks the user's own preset; reading it back at the end shows that the pack did
    // not overwrite it.
    mien.params.exposure = 2.0;
    ASSERT_TRUE(presets::PresetStore(magasin.toStdString()).save(mien));
    const BilanClassics b = installer(magasin);
    // One kept and 30 copied add up to the 31 of the pack.
    EXPECT_EQ(b.dejaPresents, 1);
    EXPECT_EQ(b.copies, 30);
    bool trouve = false;
    for (const auto& p : presets::PresetStore(magasin.toStdString()).loadAll())
        if (p.name == "Nuit bleue") {
            trouve = true;
            EXPECT_EQ(p.params.exposure, 2.0);
        }
    EXPECT_TRUE(trouve);
    EXPECT_TRUE(QString::fromUtf8(lire(magasin + QStringLiteral("/.classics-livres"))).contains(QStringLiteral("Nuit/Nuit bleue\n")));
}

TEST(ClassicsInstaller, AFailedWriteIsReportedAndTriedAgain) {
    QTemporaryDir dossier;
    // The store folder is a file: nothing can be written under it.
    const QString magasin = dossier.filePath(QStringLiteral("presets"));
    QFile bloque(magasin);
    ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
    bloque.close();
    const BilanClassics b = installer(magasin);
    EXPECT_EQ(b.copies, 0);
    EXPECT_FALSE(b.erreur.isEmpty());
    EXPECT_TRUE(ligneBilan(b).contains(QStringLiteral(" ; erreur : ")));
    ASSERT_TRUE(QFile::remove(magasin));
    // The blocked run could not record anything as offered, so the whole pack is still due once
    // the obstacle is gone.
    EXPECT_EQ(installer(magasin).copies, 31);
}

TEST(ClassicsInstaller, ARegisterThatIsNoRegularFileWithinItsBoundStopsTheDeliveryAtOnce) {
    struct Cas {
        const char* nom;
        // Puts the obstacle at the register's path and returns false when that fails, so a broken
        // setup is not mistaken for an installer result.
        std::function<bool(const QString&)> faire;
        const char* raison;
    };
    const Cas cas[] = {
        // No writer ever opens the pipe: a reader that waits on it never ends.
        {"FIFO", [](const QString& r) { return ::mkfifo(QFile::encodeName(r).constData(), 0600) == 0; },
         "pas un fichier ordinaire"},
        {"link to /dev/zero", [](const QString& r) { return QFile::link(QStringLiteral("/dev/zero"), r); },
         "pas un fichier ordinaire"},
        {"2 MB", [](const QString& r) {
             QFile f(r);
             return f.open(QIODevice::WriteOnly) && f.resize(qint64(2) << 20);
         },
         "fichier trop grand"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir dossier;
        const QString magasin = dossier.filePath(QStringLiteral("presets"));
        ASSERT_TRUE(QDir().mkpath(magasin));
        const QString registre = magasin + QStringLiteral("/.classics-livres");
        ASSERT_TRUE(c.faire(registre));
        const BilanClassics b = installer(magasin);
        EXPECT_EQ(b.copies, 0);
        // The two-argument arg() fills both places in one pass, so a path that contains "%2" would
        // not be expanded again.
        EXPECT_EQ(b.erreur, QStringLiteral("registre illisible\u00a0: %1 (%2)").arg(registre, QLatin1String(c.raison)));
        EXPECT_TRUE(ligneBilan(b).contains(QStringLiteral(" ; erreur : registre illisible")));
        // Without a readable register the installer cannot tell which classics were deleted, so it
        // must not copy any.
        EXPECT_TRUE(presets::PresetStore(magasin.toStdString()).loadAll().empty());
    }
}

TEST(ClassicsInstaller, ALinkAtTheRegistersNameIsReplacedNeverWrittenThrough) {
    QTemporaryDir dossier;
    const QString magasin = dossier.filePath(QStringLiteral("presets"));
    ASSERT_TRUE(QDir().mkpath(magasin));
    const QString leurre = dossier.filePath(QStringLiteral("leurre"));
    {
        // The inner block closes the file, so its 16 bytes are on disk before the installer reads
        // them.
        QFile f(leurre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("Nuit/Nuit bleue\n") == 16);
    }
    const QString registre = magasin + QStringLiteral("/.classics-livres");
    ASSERT_TRUE(QFile::link(leurre, registre));
    const BilanClassics b = installer(magasin);
    // The link is followed for reading: its one line counts as already offered, which leaves 31 -
    // 1 = 30 to copy.
    EXPECT_EQ(b.copies, 30);
    EXPECT_TRUE(b.erreur.isEmpty()) << b.erreur.toStdString();
    EXPECT_EQ(lire(leurre), QByteArray("Nuit/Nuit bleue\n"));
    EXPECT_FALSE(QFileInfo(registre).isSymLink());
    // The new regular file holds the line read through the link plus the 30 delivered ones.
    EXPECT_EQ(QString::fromUtf8(lire(registre)).count(QLatin1Char('\n')), 31);
}

}  // namespace
}  // namespace vantorel::classics_test
