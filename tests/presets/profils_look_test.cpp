// The user's look profiles: the resolver's passes and limits, canonical ids,
// the labels of unlisted profiles, file stems, imports from XMP built here,
// and files that are replaced whole or not at all.

#include "presets/profils_look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "engine/compute/engine_options.h"
#include "engine/looks/look_profile.h"
#include "engine/looks/look_store.h"
#include "presets/look_resolver.h"
#include "presets/look_table.h"
#include "tests/presets/foreign_look_fixtures.h"
#include "tests/presets/look_test_support.h"

namespace vantorel {
namespace {

// French messages put this no-break space before a colon, so the expected texts need it too: with
// a plain space the comparisons fail.
const QString kNbsp = QStringLiteral("\u00a0");

// Builds a 6 x 2 x 1 table, twelve entries of three floats. The first float of entry i is i times
// decalage and the other two stay at 1, so a step of 1 runs from 0 to 11 and a step of 2 from 0 to
// 22. The tests use the step as the identity of a profile's content: the same step gives the same
// fingerprint, another step another one.
engine::dcp::TableHsv tableHsv(float decalage) {
    engine::dcp::TableHsv t;
    t.teintes = 6;
    t.saturations = 2;
    t.valeurs = 1;
    for (int i = 0; i < 6 * 2; ++i) t.donnees.insert(t.donnees.end(), {float(i) * decalage, 1.0f, 1.0f});
    return t;
}

// Goes through the engine's own writer, so the text has the form the resolver reads. Fields other
// than the name and the table keep their defaults.
std::string lookJson(const std::string& nom, float decalage) {
    engine::looks::ProfilLookDonnees d;
    d.nom = nom;
    d.table = tableHsv(decalage);
    return engine::looks::ecrireJson(d);
}

// The fingerprint appears twice: as the value of crs:LookTable and as the end of the crs:Table_
// attribute that carries the encoded table. The two must agree for the reference to lead to its
// table. An empty nom leaves crs:Name out altogether, which makes the importer find a name
// elsewhere.
std::string lookXmp(const std::string& nom, float decalage) {
    const std::string reference = presets::empreinteTableLook(tableHsv(decalage));
    return presets::looktest::xmpLookTest("crs:PresetType=\"Look\" " +
                                          (nom.empty() ? std::string() : "crs:Name=\"" + nom + "\" ") + "crs:LookTable=\"" +
                                          reference + "\" crs:Table_" + reference + "=\"" +
                                          presets::encoderTableLook(tableHsv(decalage)) + "\"");
}

// Gives a test its own home, profile folder and look store. SetUp redirects the data location
// before it asks for the profile folder, and poser and lire then work on real files below that
// home. Members are destroyed in reverse order, so the engine options go out of scope before the
// temporary home is deleted.
class ProfilsLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(maison_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(maison_.path() + QStringLiteral("/.local/share")));
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("profils"));
        // Starts from the options in force and changes just the store root, so the other settings
        // stay as the process has them.
        engine::EngineOptions o = engine::engineOptions();
        o.lookStoreRoot = (maison_.path() + QStringLiteral("/look-store")).toStdString();
        options_.emplace(o);
        dossier_ = dossierProfilsLook();
        // A failure here ends the test before mkpath or a later import can touch a profile folder
        // outside the temporary home.
        ASSERT_TRUE(dossier_.startsWith(maison_.path()));
        QDir().mkpath(dossier_);
    }

    // Writes a file and returns its absolute path, the form the resolver gives back as an id.
    // "a.json" lands in the profile folder, "/src/un.xmp" in src under the temporary home, and a
    // path already inside that home is used as it is. That last case is tested first because the
    // home's path starts with a slash too and would otherwise be prefixed twice.
    QString poser(const QString& nom, const QByteArray& contenu) const {
        // A name from the root is taken inside the temporary home.
        const QString chemin = nom.startsWith(maison_.path())      ? nom
                               : nom.startsWith(QLatin1Char('/')) ? maison_.path() + nom
                                                                  : dossier_ + QLatin1Char('/') + nom;
        // Creates the parent folders, so tests can name "/src/..." without preparing it.
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
        return QFileInfo(chemin).absoluteFilePath();
    }
    // Callers wrap literals in std::string or QByteArray, since a bare literal converts to both
    // and the call would be ambiguous.
    QString poser(const QString& nom, const std::string& contenu) const { return poser(nom, QByteArray::fromStdString(contenu)); }
    // A missing or unreadable file gives the same empty array as an empty one.
    static QByteArray lire(const QString& chemin) {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir maison_;
    // Optional because the options can be built only once SetUp has a valid temporary home to
    // point the store at.
    std::optional<engine::ScopedEngineOptions> options_;
    QString dossier_;
};

TEST_F(ProfilsLookTest, TheResolverPrefersKeyThenFingerprintThenNameInFileOrder) {
    EXPECT_EQ(resoudreProfilLook(QStringLiteral("Portrait"), QString()), QString()) << "empty folder";
    // a and b share a name, b and c share a table: a query that mixes one profile's name with
    // another's fingerprint shows which criterion wins.
    const QString a = poser(QStringLiteral("a.json"), lookJson("Portrait", 1));
    const QString b = poser(QStringLiteral("b.json"), lookJson("Portrait", 2));
    const QString c = poser(QStringLiteral("c.json"), lookJson("Paysage", 2));
    // 0.json and 1.json sort before the others: a copy of the built-in profile and a file that
    // does not parse. Neither may stop the search or be returned.
    poser(QStringLiteral("0.json"), std::string(engine::looks::jsonProfilArdeluneRgb()));
    poser(QStringLiteral("1.json"), std::string("{ pas un profil"));
    const QString empreinte2 = QString::fromStdString(presets::empreinteTableLook(tableHsv(2)));
    // The computed fingerprint is in upper case, so the toLower() query below relies on a
    // comparison that ignores case.
    ASSERT_EQ(empreinte2, empreinte2.toUpper());

    struct Cas {
        QString nom, empreinte, attendu;
    };
    // "Portrait" alone gives a, the first file of that name. With the fingerprint of step 2 it
    // gives b, and so does "Paysage", although c has both that name and that table: the
    // fingerprint pass looks at no name and b comes first. "0000" matches no table, so the name
    // decides and gives c. A path as key beats the name. Names are case-sensitive, and the
    // built-in name finds nothing even though 0.json carries it.
    const Cas cas[] = {
        {QStringLiteral("Portrait"), QString(), a},
        {QStringLiteral("Portrait"), empreinte2.toLower(), b},
        {QStringLiteral("Paysage"), empreinte2, b},
        {QStringLiteral("Paysage"), QStringLiteral("0000"), c},
        {QStringLiteral("Portrait"), c, c},
        {QStringLiteral("portrait"), QString(), QString()},
        {QString::fromLatin1(engine::looks::kNomArdeluneRgb), QString(), QString()},
    };
    // The second pass repeats the queries on files that have already been read; the answers must
    // not depend on that.
    for (int passe = 0; passe < 2; ++passe)
        for (const Cas& k : cas)
            EXPECT_EQ(resoudreProfilLook(k.nom, k.empreinte), k.attendu) << k.nom.toStdString() << " " << passe;

    // A changed file is read again.
    poser(QStringLiteral("a.json"), lookJson("Ailleurs", 1));
    // a.json no longer bears the name, so the search moves on to b, the next file that does.
    EXPECT_EQ(resoudreProfilLook(QStringLiteral("Portrait"), QString()), b);
    EXPECT_EQ(resoudreProfilLook(QStringLiteral("Ailleurs"), QString()), a);

    // Through the converters' entry point.
    installerResolveurProfilsLook();
    EXPECT_EQ(presets::idProfilLookPourNom("Paysage", ""), c.toStdString());
    // Puts back an empty resolver so that the installed one does not outlast this test.
    presets::definirResolveurProfilLook({});
}

// A folder large enough to be read on two threads: every file is parsed
// once, each resolved by its own name, and a changed one is read again.
TEST_F(ProfilsLookTest, AFolderOfManyProfilesIsReadWhole) {
    // 15 and 16 are neighbouring sizes and 41 does not split into equal halves, so a file dropped
    // or read twice at the seam between two readers would show as a wrong path.
    for (const int n : {15, 16, 41}) {
        SCOPED_TRACE(n);
        // Empties the folder between rounds, otherwise the 16 files of one round would still
        // include names from the 15 before.
        QDir(dossier_).removeRecursively();
        QDir().mkpath(dossier_);
        std::vector<QString> chemins;
        // Two-digit file names keep file order equal to index order. Name and table both vary with
        // i: for n = 15, p03.json holds "Profil 15-3" with a step of 4, so no two files can stand
        // in for one another.
        for (int i = 0; i < n; ++i)
            chemins.push_back(poser(QStringLiteral("p%1.json").arg(i, 2, 10, QLatin1Char('0')),
                                    lookJson("Profil " + std::to_string(n) + "-" + std::to_string(i), float(i + 1))));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(resoudreProfilLook(QStringLiteral("Profil %1-%2").arg(n).arg(i), QString()), chemins[size_t(i)])
                << i;
        // The step stays 1, as p00.json had before, so the name is the sole change to notice. The
        // neighbour is queried as well, to show that it survives the new read.
        poser(QStringLiteral("p00.json"), lookJson("Autre", 1));
        EXPECT_EQ(resoudreProfilLook(QStringLiteral("Autre"), QString()), chemins[0]);
        EXPECT_EQ(resoudreProfilLook(QStringLiteral("Profil %1-1").arg(n), QString()), chemins[1]);
    }
}

// Opening a FIFO to read normally waits for a writer, and none comes here. a.json sorts before
// b.json, so the scan meets the pipe before the profile it is looking for; the second pipe does
// the same for provenance records.
TEST_F(ProfilsLookTest, AFifoInTheFolderIsSkippedWithoutBlocking) {
    const QString a = poser(QStringLiteral("b.json"), lookJson("Portrait", 1));
    ASSERT_EQ(::mkfifo((dossier_ + QStringLiteral("/a.json")).toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo((dossier_ + QStringLiteral("/a.provenance-rgb.json")).toLocal8Bit().constData(), 0600), 0);
    // Runs the call on another thread so that a hang can be told apart from a slow answer. The 60
    // seconds are a limit for blocking, not a measure of speed.
    auto appel = std::async(std::launch::async, [] { return resoudreProfilLook(QStringLiteral("Portrait"), QString()); });
    ASSERT_EQ(appel.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the resolver blocked on a FIFO";
    EXPECT_EQ(appel.get(), a);
    // The label reads the file by its path instead of scanning the folder, so it needs its own
    // check against the pipe.
    auto libelle = std::async(std::launch::async, [this] { return libelleProfilLookHorsListe(dossier_ + QStringLiteral("/a.json")); });
    ASSERT_EQ(libelle.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(libelle.get().endsWith(QStringLiteral("fichier de profil illisible)")));
}

// Importing a FIFO, a link to a device or a file past the bound refuses it
// at once with its reason, and goes on with the others.
TEST_F(ProfilsLookTest, ImportingAFileThatIsNoRegularFileWithinTheBoundRefusesItAtOnce) {
    const QString source = maison_.path() + QStringLiteral("/sources");
    QDir().mkpath(source);
    const QString tube = source + QStringLiteral("/tube.xmp"), zero = source + QStringLiteral("/zero.xmp"),
                  geant = source + QStringLiteral("/geant.xmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    // A read through this link never reaches an end, so a bound based on the reported size alone
    // would not stop it.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    {
        QFile f(geant);
        // 17 << 20 is 17825792 bytes, one MiB past the 16 the message states. Resizing without
        // writing takes up next to no disk space.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(17) << 20));  // sparse
    }
    const QString bon = poser(QStringLiteral("/sources/Bon.xmp"), lookXmp("Bon", 1));
    QList<QString> erreurs;
    QString premier;
    // The good file comes last, so a count of 1 shows that three refusals did not end the loop.
    // Errors keep the order of the input, and premier is the first file imported, not the first
    // one given.
    EXPECT_EQ(importerProfilsLookXmp({tube, zero, geant, bon}, &erreurs, &premier), 1);
    EXPECT_EQ(erreurs, (QList<QString>{QStringLiteral("tube.xmp\u00a0: illisible"), QStringLiteral("zero.xmp\u00a0: illisible"),
                                       QStringLiteral("geant.xmp\u00a0: plus de 16 Mo, non lu")}));
    EXPECT_EQ(premier, dossier_ + QStringLiteral("/Bon.json"));
}

// An unreadable register counts as an empty one, so the next import starts a new list instead of
// failing. The write must also put a regular file where the odd one stood.
TEST_F(ProfilsLookTest, ARegisterThatIsNoRegularFileWithinItsBoundReadsAsEmptyAtOnceAndIsReplaced) {
    struct Cas {
        const char* nom;
        // Creates the odd file at the given path and returns 0 on success, as mkfifo and symlink
        // do.
        int (*faire)(const char* chemin);
        bool ecrire;  // never over a link to a device: a regression would replace the device
    };
    const Cas cas[] = {
        // No writer ever opens the pipe: a reader that waits on it never ends.
        {"FIFO", [](const char* c) { return ::mkfifo(c, 0600); }, true},
        {"link to /dev/zero", [](const char* c) { return ::symlink("/dev/zero", c); }, false},
        {"5 MB", [](const char* c) {
             // 5 << 20 is 5242880 bytes. The lambda gives 0 only if creating, resizing and closing
             // succeed.
             const int fd = ::creat(c, 0600);  // sparse
             return fd >= 0 && ::ftruncate(fd, off_t(5) << 20) == 0 && ::close(fd) == 0 ? 0 : -1;
         }, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString registre = fichierRegistreProfilsLook();
        // mkfifo and symlink fail on a name already taken, so what the previous case left has to
        // go first.
        QFile::remove(registre);
        ASSERT_EQ(c.faire(QFile::encodeName(registre).constData()), 0);
        EXPECT_TRUE(lireRegistreProfilsLook().isEmpty());
        if (!c.ecrire) continue;
        QString id;
        // In the last case Net.json already exists from the FIFO case with the same content; the
        // import reuses it and still counts 1.
        ASSERT_EQ(importerProfilsLookXmp({poser(QStringLiteral("/src/Net.xmp"), lookXmp("Net", 1))}, nullptr, &id), 1);
        EXPECT_TRUE(QFileInfo(registre).isFile());
        // Net stands alone: nothing is carried over from the unreadable register.
        EXPECT_EQ(lireRegistreProfilsLook(), (QList<QPair<QString, QString>>{{id, QStringLiteral("Net")}}));
    }
    QFile::remove(fichierRegistreProfilsLook());
}

TEST_F(ProfilsLookTest, ALinkAtTheRegistersNameIsReplacedNeverWrittenThrough) {
    const QString leurre = maison_.path() + QStringLiteral("/leurre.json");
    // The decoy is a valid register with one entry, so the test can tell reading through the link,
    // which is allowed, from writing through it.
    const QByteArray garde = R"({"version":1,"profils":[{"id":"ailleurs","nom":"Ailleurs"}]})";
    poser(leurre, garde);
    const QString registre = fichierRegistreProfilsLook();
    ASSERT_TRUE(QFile::link(leurre, registre));
    QString id;
    ASSERT_EQ(importerProfilsLookXmp({poser(QStringLiteral("/src/Net.xmp"), lookXmp("Net", 1))}, nullptr, &id), 1);
    EXPECT_EQ(lire(leurre), garde);
    EXPECT_FALSE(QFileInfo(registre).isSymLink());
    // The entry read through the link is kept and the new one added after it, now in a regular
    // file of the register's own name.
    EXPECT_EQ(lireRegistreProfilsLook(),
              (QList<QPair<QString, QString>>{{QStringLiteral("ailleurs"), QStringLiteral("Ailleurs")}, {id, QStringLiteral("Net")}}));
}

TEST_F(ProfilsLookTest, ProvenanceRecordsTakePartUpTo65536Bytes) {
    using namespace presets::lookfix;
    const TableRgbFix t = tableRgbFix();
    QString id;
    ASSERT_EQ(importerProfilsLookXmp({poser(QStringLiteral("/tmp-src/Vivid.xmp"), profilFix(t))}, nullptr, &id), 1);
    const QString fiche = dossier_ + QStringLiteral("/Vivid.provenance-rgb.json");
    ASSERT_TRUE(QFileInfo::exists(fiche));
    EXPECT_EQ(resoudreProfilLook(QStringLiteral("Vivid"), QString()), id);
    // No profile is called "autre", so the digest alone has to find the record.
    EXPECT_EQ(resoudreProfilLook(QStringLiteral("autre"), QString::fromStdString(t.MD5()).toUpper()), id)
        << "the record's digest matches ignoring case";
    EXPECT_EQ(libelleProfilLookHorsListe(id), QStringLiteral("Vivid (absent de vos profils, toujours appliqué)"));

    const QByteArray texte = lire(fiche);
    // Spaces after a JSON value change nothing in its meaning, so the two files differ by a single
    // byte of length: 65536 is taken and 65537 is not.
    for (const auto& [taille, pris] : {std::pair{65536, true}, std::pair{65537, false}}) {
        QByteArray rembourre = texte;
        rembourre.append(QByteArray(taille - texte.size(), ' '));
        poser(QStringLiteral("Vivid.provenance-rgb.json"), rembourre);
        EXPECT_EQ(resoudreProfilLook(QStringLiteral("Vivid"), QString()), pris ? id : QString()) << taille;
        // Without its record the id has no name to show, so the label no longer starts with "Vivid
        // ".
        EXPECT_EQ(libelleProfilLookHorsListe(id).startsWith(QStringLiteral("Vivid ")), pris) << taille;
    }
    // A record whose stored profile is gone takes no part.
    poser(QStringLiteral("Vivid.provenance-rgb.json"), texte);
    // The record stays in the profile folder while the profile it points to goes with the store.
    // The resolver then finds nothing, but the label still takes the name from the record and adds
    // that it is unavailable.
    ASSERT_TRUE(QDir(maison_.path() + QStringLiteral("/look-store")).removeRecursively());
    EXPECT_EQ(resoudreProfilLook(QStringLiteral("Vivid"), QString()), QString());
    EXPECT_TRUE(libelleProfilLookHorsListe(id).startsWith(QStringLiteral("Vivid (indisponible") + kNbsp + QStringLiteral(": ")));
}

TEST_F(ProfilsLookTest, CanonicalIdsAndLabels) {
    const QString copie = poser(QStringLiteral("copie.json"), std::string(engine::looks::jsonProfilArdeluneRgb()));
    const QString perso = poser(QStringLiteral("perso.json"), lookJson("Portrait doux", 1));
    // With no name inside, the label falls back on the file name less its last suffix, so the
    // inner dot of "sans.nom" stays.
    const QString sansNom = poser(QStringLiteral("sans.nom.json"), lookJson("", 1));
    const QString casse = poser(QStringLiteral("casse.json"), std::string("{"));
    const QString absent = dossier_ + QStringLiteral("/retire.json");
    const QString magasin = QStringLiteral("look-sha256:") + QString(64, QLatin1Char('a'));
    struct Cas {
        QString id, canonique;
    };
    // Only the copy of the built-in profile changes: its path becomes "ardelune-rgb", because the
    // content decides. A user's own profile keeps its path, and so does a file that no longer
    // exists, which leaves the stored id intact.
    for (const Cas& k : {Cas{QString(), QString()}, Cas{QStringLiteral("ardelune"), QStringLiteral("ardelune")},
                         Cas{QStringLiteral("ardelune-rgb"), QStringLiteral("ardelune-rgb")}, Cas{magasin, magasin},
                         Cas{copie, QStringLiteral("ardelune-rgb")}, Cas{perso, perso}, Cas{absent, absent}})
        EXPECT_EQ(idProfilLookCanonique(k.id), k.canonique) << k.id.toStdString();

    const QString indisponible = QStringLiteral(" (indisponible") + kNbsp + QStringLiteral(": ");
    EXPECT_EQ(libelleProfilLookHorsListe(perso), QStringLiteral("Portrait doux (absent de vos profils, toujours appliqué)"));
    EXPECT_EQ(libelleProfilLookHorsListe(sansNom), QStringLiteral("sans.nom (absent de vos profils, toujours appliqué)"));
    EXPECT_EQ(libelleProfilLookHorsListe(casse), QStringLiteral("casse") + indisponible + QStringLiteral("fichier de profil illisible)"));
    EXPECT_EQ(libelleProfilLookHorsListe(absent),
              QStringLiteral("retire") + indisponible + QStringLiteral("fichier retiré du dossier des profils)"));
    // The label shows the first eight of the 64 digits. The reason after the colon is not
    // compared.
    EXPECT_TRUE(libelleProfilLookHorsListe(magasin).startsWith(QStringLiteral("Profil RVB aaaaaaaa") + indisponible))
        << libelleProfilLookHorsListe(magasin).toStdString();
}

TEST_F(ProfilsLookTest, StemsAndNamesOfImportedLooks) {
    struct Cas {
        QString nom, souche;
    };
    // Characters are replaced one for one and runs are not merged: in "Portrait doux (2)" the
    // space and the bracket give "--" and the closing bracket a final "-". Accented letters and
    // the underscore stay, an empty name becomes "profil", and 100 letters are cut to 80. The
    // bullet is one character, hence one dash, though it takes three bytes in UTF-8.
    for (const Cas& k : {Cas{QStringLiteral("Portrait doux (2)"), QStringLiteral("Portrait-doux--2-")},
                         Cas{QStringLiteral("Été"), QStringLiteral("Été")}, Cas{QStringLiteral("a_b"), QStringLiteral("a_b")},
                         Cas{QStringLiteral("!?."), QStringLiteral("---")}, Cas{QString(), QStringLiteral("profil")},
                         Cas{QString(100, QLatin1Char('x')), QString(80, QLatin1Char('x'))},
                         Cas{QStringLiteral("•x"), QStringLiteral("-x")}})
        EXPECT_EQ(nomFichierProfilLook(k.nom), k.souche) << k.nom.toStdString();

    QList<QString> erreurs;
    QString premier = QStringLiteral("garde");
    EXPECT_EQ(importerProfilsLookXmp({}, &erreurs, &premier), 0);
    EXPECT_TRUE(erreurs.isEmpty());
    // The XMP has no crs:Name, so the name comes from the file name, "Mon look", while the stem on
    // disk becomes "Mon-look".
    const QString monLook = poser(QStringLiteral("/src/Mon look.xmp"), lookXmp("", 1));
    EXPECT_EQ(importerProfilsLookXmp({monLook}, &erreurs, &premier), 1);
    EXPECT_EQ(premier, QStringLiteral("garde")) << "a caller's id is kept";
    const QString cible = dossier_ + QStringLiteral("/Mon-look.json");
    engine::looks::ProfilLookDonnees relu;
    ASSERT_TRUE(engine::looks::lireJson(lire(cible).toStdString(), &relu, nullptr));
    EXPECT_EQ(relu.nom, "Mon look");
    EXPECT_EQ(lireRegistreProfilsLook(), (QList<QPair<QString, QString>>{{cible, QStringLiteral("Mon look")}}));
}

TEST_F(ProfilsLookTest, AnotherProfileOfTheSameStemTakesAFreeOne) {
    // Same name, different tables: both want the stem "Doux", but the second must not overwrite
    // the first.
    const QString un = poser(QStringLiteral("/src/un.xmp"), lookXmp("Doux", 1));
    const QString deux = poser(QStringLiteral("/src/deux.xmp"), lookXmp("Doux", 2));
    QString id1, id2, id3;
    ASSERT_EQ(importerProfilsLookXmp({un}, nullptr, &id1), 1);
    const QByteArray premier = lire(id1);
    ASSERT_EQ(importerProfilsLookXmp({deux}, nullptr, &id2), 1);
    EXPECT_EQ(id1, dossier_ + QStringLiteral("/Doux.json"));
    EXPECT_EQ(id2, dossier_ + QStringLiteral("/Doux-2.json"));
    EXPECT_EQ(lire(id1), premier) << "photos holding the first path keep their look";
    ASSERT_EQ(importerProfilsLookXmp({deux}, nullptr, &id3), 1);
    EXPECT_EQ(id3, id2) << "the same content again reuses its file";
    EXPECT_FALSE(QFileInfo::exists(dossier_ + QStringLiteral("/Doux-3.json")));
    // The third import adds no line, since its id is already registered.
    EXPECT_EQ(lireRegistreProfilsLook().size(), 2);
}

TEST_F(ProfilsLookTest, FilesAreReplacedWholeNeverRewrittenInPlace) {
    ASSERT_TRUE(inscrireProfilLookCharge(QStringLiteral("/a.json"), QStringLiteral("A")));
    const QByteArray registre = lire(fichierRegistreProfilsLook());
    // A second name of the old file sees what a write in place would do to it.
    const QString lien = maison_.path() + QStringLiteral("/registre-avant.json");
    // A hard link shares the file's data. Writing in place would change what lien reads, whereas
    // putting a new file under the old name leaves lien with the old bytes.
    ASSERT_EQ(::link(fichierRegistreProfilsLook().toLocal8Bit().constData(), lien.toLocal8Bit().constData()), 0);
    ASSERT_TRUE(inscrireProfilLookCharge(QStringLiteral("/a.json"), QStringLiteral("Autre nom")));
    EXPECT_EQ(lire(lien), registre) << "the old registry stays whole until the new one replaces it";
    EXPECT_NE(lire(fichierRegistreProfilsLook()), registre);
    // Hidden files are listed too, so a leftover temporary with a dotted name would show.
    EXPECT_EQ(QDir(QFileInfo(fichierRegistreProfilsLook()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("profils-charges.json")}))
        << "no temporary file is left";

    // A disk that fills up before the end of a small write, which reaches
    // the file only at the commit: the registry stays what it was.
    const QByteArray garde = lire(fichierRegistreProfilsLook());
    struct rlimit avant {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &avant), 0);
    // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error the code can report.
    const auto signalAvant = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit petit = avant;
    // The limit is the size of the present register. The new one has an entry more and is longer,
    // so its last bytes cannot be written.
    petit.rlim_cur = rlim_t(garde.size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &petit), 0);
    // The result is kept and checked after the limit is lifted, so that the test's own output is
    // not written under it.
    const bool inscrit = inscrireProfilLookCharge(QStringLiteral("/b.json"), QStringLiteral("Un nom bien plus long"));
    ::setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signalAvant);
    EXPECT_FALSE(inscrit);
    EXPECT_EQ(lire(fichierRegistreProfilsLook()), garde);

    // A folder that cannot be written: each file is one line and none is counted.
    ASSERT_TRUE(QDir(dossier_).removeRecursively());
    // A regular file now holds the folder's name, so nothing can be created below it, whatever the
    // user's rights. poser takes dossier_ as it stands because it lies inside the temporary home.
    poser(dossier_, QByteArray("un fichier à la place du dossier"));
    QList<QString> erreurs;
    QString premier;
    const QString source = poser(QStringLiteral("/src/long.xmp"), lookXmp("Long", 3));
    EXPECT_EQ(importerProfilsLookXmp({source}, &erreurs, &premier), 0);
    EXPECT_EQ(erreurs, QList<QString>{QStringLiteral("long.xmp") + kNbsp + QStringLiteral(": écriture impossible")});
    EXPECT_TRUE(premier.isEmpty());
}

TEST_F(ProfilsLookTest, ARegistryOfAnotherVersionIsReadAndRewrittenAsVersionOne) {
    // Of five entries two survive: one lacks an id, one has an empty id and one has a number for
    // an id. The foreign version number does not make the register unreadable.
    poser(fichierRegistreProfilsLook(),
          QByteArray(R"({"version":7,"profils":[{"id":"/x.json","nom":"X"},{"nom":"sans id"},{"id":""},{"id":3},)"
                     R"({"id":"look-sha256:ab","nom":"Y"}]})"));
    EXPECT_EQ(lireRegistreProfilsLook(),
              (QList<QPair<QString, QString>>{{QStringLiteral("/x.json"), QStringLiteral("X")},
                                              {QStringLiteral("look-sha256:ab"), QStringLiteral("Y")}}));
    ASSERT_TRUE(inscrireProfilLookCharge(QStringLiteral("/x.json"), QStringLiteral("X2")));
    const QByteArray apres = lire(fichierRegistreProfilsLook());
    EXPECT_TRUE(apres.contains("\"version\": 1")) << apres.toStdString();
    // Position 0 shows that a known id gets its new name where it stands and is not moved to the
    // end.
    EXPECT_EQ(lireRegistreProfilsLook().value(0), qMakePair(QStringLiteral("/x.json"), QStringLiteral("X2"))) << "renamed in place";
    // Entries skipped on reading are not written back, so the first save drops them for good.
    EXPECT_FALSE(apres.contains("sans id"));
}

}  // namespace
}  // namespace vantorel
