// The screen review run as the program runs it: --snapshot with
// ARL_REVUE_ECRANS, offscreen, over isolated settings.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/support/chemin_construction.h"
#include "tests/support/jpegs_reduits.h"

namespace vantorel {
namespace revue_ecrans_test {

namespace fs = std::filesystem;
using testdecode::TempFolder;

// The no-break space that the inventory's French text puts before a colon. The extended tour's
// expected lines are built with it, because they are compared whole and a plain space would never
// match "## 3" followed by the real heading's ending.
const QString kNbsp = QStringLiteral("\u00a0");

// What one finished run left behind. The code stays -1 unless the program exited by itself, so a
// crash cannot be mistaken for the 0 or the 2 the tests expect.
struct Execution {
    int code = -1;
    QString err;
};

QString texte(const fs::path& p) { return QString::fromStdString(p.string()); }

// Offscreen, HOME and the temporary folder inside `dir`, none of the
// caller's own settings, hooks or review switches.
QProcessEnvironment environnement(const TempFolder& dir, const QStringList& extra) {
    // Starts from the caller's environment so that the program still finds its libraries, then
    // overrides and removes. The order matters: `extra` comes last and can set again any name
    // removed here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", texte(dir.path()));
    env.insert("HOME", texte(dir.path()));
    // A socket path that leads nowhere, so the run does not reach the session bus of the person
    // running the tests.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/arl-bus");
    // The XDG folders take precedence over HOME when Qt looks for the settings. Left in place,
    // they would send the program outside `dir`, and the tests that plant a file under .config
    // would be watching the wrong one.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "ARL_PREFS_ISOLEES",
                          "ARL_PREUVE_REGLAGES", "ARL_LANGUE", "ARL_FENETRE_FERMER", "ARL_REVUE_ECRANS",
                          "ARL_REVUE_PLANCHE", "ARL_REVUE_L7", "ARL_REVUE_COPIES", "ARL_REVUE_SECTIONS",
                          "ARL_REVUE_PARCOURS_MASQUES", "ARL_REVUE_DELAI_PRET"})
        env.remove(v);
    // The settling pauses shortened: each screen still waits until it shows.
    env.insert("ARL_REVUE_POSE", "0");
    // Cut at the first '=' only, so a value may hold others: "A=b=c" sets A to "b=c". An entry
    // here replaces the value set above, as when a test raises ARL_REVUE_POSE from 0 to 500.
    for (const QString& e : extra) env.insert(e.section('=', 0, 0), e.section('=', 1));
    return env;
}

// Returns without waiting for the tour, so that a test can act on the output folder while the
// program runs and collect the result later with finir().
void demarrer(QProcess& p, const TempFolder& dir, const fs::path& catalogue, const QStringList& extra) {
    p.setProcessEnvironment(environnement(dir, extra));
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), {"--snapshot", "--catalog", texte(catalogue)});
}

// Waits up to five minutes, then collects the result. A crash is reported as -1 whatever exit code
// the system gave. Reading standard error empties it, so call this once per process.
Execution finir(QProcess& p) {
    p.waitForFinished(300000);
    Execution r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Execution lancer(const TempFolder& dir, const fs::path& catalogue, const QStringList& extra) {
    QProcess p;
    demarrer(p, dir, catalogue, extra);
    return finir(p);
}

// A catalogue of copies of the first `n` test JPEGs, made in `dossier`.
fs::path catalogueDe(const fs::path& dossier, int n) {
    // `n` must not exceed 3, the number of names below. The catalogue is put beside "sources",
    // inside `dossier`, which lets the extended tour name `dossier` as its copies folder. Failures
    // are recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
    const fs::path sources = dossier / "sources";
    fs::create_directories(sources);
    const char* noms[] = {"Canon_EOS5D-MIII__K6A7944.JPG", "Olympus_C-5050_PB180005.JPG",
                          "Pentax_xist_DL_IMGP6675.JPG"};
    // Camera files at a long side of 1024: the screens show them as the
    // full-size ones.
    for (int i = 0; i < n; ++i) {
        const QString reduit = testsupport::jpegReduit(texte(testdecode::testdata() / "jpeg" / noms[i]));
        EXPECT_FALSE(reduit.isEmpty()) << noms[i];
        // The reduced picture goes back under the camera file's own name. copy_file refuses an
        // existing target, so `dossier` has to be a fresh one for each call.
        fs::copy_file(fs::path(reduit.toStdString()), sources / noms[i]);
        // The copy carries the reduced file's permissions; this gives it those of the original
        // test file.
        fs::permissions(sources / noms[i], fs::status(testdecode::testdata() / "jpeg" / noms[i]).permissions());
    }
    const fs::path catalogue = dossier / "demo.vtcat";
    QProcess p;
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_DEMO_BINARY), {texte(catalogue), texte(sources)});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return catalogue;
}

// The inventory's lines without their newlines, or an empty list when the file cannot be opened.
// The last newline is checked, then cut, since splitting "a\nb\n" as it stands would add an empty
// third line.
QStringList lignesInventaire(const fs::path& dossier) {
    QFile f(texte(dossier / "INVENTAIRE.md"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString t = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(t.endsWith('\n'));
    t.chop(1);
    return t.split('\n');
}

// Sorted by name, so the result can be compared directly with a written list. A folder that does
// not exist gives an empty list.
QStringList pngs(const fs::path& dossier) {
    return QDir(texte(dossier)).entryList({"*.png"}, QDir::Files, QDir::Name);
}

// Every "## N. titre" heading numbered from 1, followed by its picture link
// to a decodable PNG; the identifiers in order.
QStringList identifiantsNumerotes(const fs::path& dossier, const QStringList& lignes) {
    // The full stop after the number is required. A heading such as "## 3", no-break space, ":
    // preuve absente" therefore does not match, and neither takes a number nor breaks the count.
    static const QRegularExpression titre(QStringLiteral("^## (\\d+)\\. (.+)$"));
    // Captures the link's text, the file's number on at least two digits, and the identifier,
    // which may itself contain hyphens.
    static const QRegularExpression lien(QStringLiteral("^!\\[(.+)\\]\\((\\d{2,})-(.+)\\.png\\)$"));
    QStringList ids;
    int attendu = 1;
    for (int i = 0; i < lignes.size(); ++i) {
        const QRegularExpressionMatch m = titre.match(lignes[i]);
        if (!m.hasMatch()) continue;
        EXPECT_EQ(m.captured(1).toInt(), attendu) << lignes[i].toStdString();
        // A heading at line i needs an empty line at i + 1 and its link at i + 2. EXPECT does not
        // stop the function, hence the break below before lignes[i + 2] is read.
        EXPECT_TRUE(i + 2 < lignes.size() && lignes[i + 1].isEmpty());
        if (i + 2 >= lignes.size()) break;
        const QRegularExpressionMatch l = lien.match(lignes[i + 2]);
        EXPECT_TRUE(l.hasMatch()) << lignes[i + 2].toStdString();
        // For the first picture, "## 1. Bibliothèque, mosaïque" goes with "![Bibliothèque,
        // mosaïque](01-bibliotheque-mosaique.png)": same title, "01" read as 1, and the identifier
        // "bibliotheque-mosaique" returned without its number.
        EXPECT_EQ(l.captured(1), m.captured(2));
        EXPECT_EQ(l.captured(2).toInt(), attendu);
        const QString fichier = l.captured(2) + '-' + l.captured(3) + ".png";
        QImage image(texte(dossier) + '/' + fichier);
        EXPECT_FALSE(image.isNull()) << fichier.toStdString();
        EXPECT_GE(image.width(), 2);
        ids << l.captured(3);
        ++attendu;
    }
    return ids;
}

// The group of an identifier, in the default tour's order.
int rangDuGroupe(const QString& id) {
    // A key ending in '-' matches as a prefix, any other must be the whole identifier:
    // "reglages-1" gives 6 through "reglages-", "export" gives 5, but "export-x" would give -1. A
    // new step of the default tour needs its entry here, or the order check reports it as unknown.
    static const QList<QPair<QString, int>> kGroupes = {
        {"bibliotheque-mosaique", 0}, {"bibliotheque-grille", 1}, {"menu-", 2},      {"panneau-auto-", 3},
        {"importer", 4},              {"export", 5},              {"reglages-", 6},  {"palette", 7},
        {"premier-lancement", 8},     {"retouche-", 9},           {"recadrage", 10}, {"masques", 11},
        {"presets", 12}};
    for (const auto& [prefixe, rang] : kGroupes)
        if (id == prefixe || (prefixe.endsWith('-') && id.startsWith(prefixe))) return rang;
    return -1;
}

// Binary mode and stream buffer iterators keep each byte, spaces and newlines included. A file
// that cannot be opened reads as an empty string.
std::string lireOctets(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(RevueEcrans, StartChecksRefuseWithTheirLine) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const fs::path catalogue = catalogueDe(dir.path() / "copies", 1);
    const fs::path cache = dir.path() / "sortie-cachee";
    fs::create_directories(cache);
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the program starts.
    std::ofstream(cache / ".hidden") << "x";
    // "copies-bis" begins with "copies": a check comparing the paths as mere text prefixes would
    // take this catalogue for one inside the copies folder.
    fs::create_directories(dir.path() / "copies-bis");
    fs::copy_file(catalogue, dir.path() / "copies-bis" / "demo.vtcat");
    const QString sortie = QStringLiteral("ARL_REVUE_ECRANS : dossier de sortie absent, non vide ou inaccessible\n");
    const QString l7 = QStringLiteral("ARL_REVUE_L7 : catalogue hors du dossier de copies ou préférences non isolées\n");
    struct Cas {
        const char* nom;
        fs::path catalogue;
        QStringList env;
        QString ligne;
    };
    // The first two cases are refused for the output folder, the last two for the extended tour's
    // conditions. Those two name output folders that do not exist yet, which the default tour
    // accepts, so the refusal comes from the catalogue's place.
    const Cas cas[] = {
        {"a folder holding only a hidden file", catalogue, {"ARL_REVUE_ECRANS=" + texte(cache)}, sortie},
        {"a blank folder text", catalogue, {"ARL_REVUE_ECRANS=  "}, sortie},
        {"extended tour without a copies folder", catalogue,
         {"ARL_REVUE_ECRANS=" + texte(dir.path() / "r1"), "ARL_REVUE_L7=1"}, l7},
        {"catalogue in a sibling folder sharing the prefix", dir.path() / "copies-bis" / "demo.vtcat",
         {"ARL_REVUE_ECRANS=" + texte(dir.path() / "r2"), "ARL_REVUE_L7=1",
          "ARL_REVUE_COPIES=" + texte(dir.path() / "copies")},
         l7},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const Execution r = lancer(dir, c.catalogue, c.env);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.ligne)) << r.err.toStdString();
    }
    // The refused folder still holds its hidden file and nothing else. QDir::Hidden is needed for
    // that file to be listed at all.
    EXPECT_EQ(QDir(texte(cache)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{".hidden"});
    EXPECT_TRUE(pngs(dir.path() / "r2").isEmpty());
}

// The one full default tour: a missing output folder made, the inventory's
// header and every picture in the tour's order, the user's settings untouched.
TEST(RevueEcrans, DefaultTourOnThreePhotos) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const fs::path catalogue = catalogueDe(dir.path() / "bib", 3);
    // Where the program finds its settings once HOME is `dir` and XDG_CONFIG_HOME is gone. The
    // file must be written before the run, and its date read after the write.
    const fs::path reglages = dir.path() / ".config/Ardelune/Ardelune Studio.conf";
    fs::create_directories(reglages.parent_path());
    std::ofstream(reglages) << "[fenetre]\ninfosOuvertes=false\n[bibliotheque]\ntriCle=0\n";
    const auto dateReglages = fs::last_write_time(reglages);
    const fs::path sortie = dir.path() / "absent" / "sous" / "r";
    const Execution r = lancer(dir, catalogue, {"ARL_REVUE_ECRANS=" + texte(sortie), "ARL_LANGUE=fr"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lignes = lignesInventaire(sortie);
    ASSERT_GE(lignes.size(), 3);
    EXPECT_EQ(lignes[0], "# Inventaire des écrans de la V1");
    EXPECT_EQ(lignes[1], "");
    EXPECT_EQ(lignes[2], "Application compilée, langue fr, catalogue de vérification.");
    const QStringList ids = identifiantsNumerotes(sortie, lignes);
    // Each numbered heading has already been checked against its file, so equal counts mean that
    // no picture lies in the folder without a heading.
    EXPECT_EQ(ids.size(), pngs(sortie).size());
    ASSERT_GE(ids.size(), 6);
    EXPECT_EQ(ids[0], "bibliotheque-mosaique");
    EXPECT_EQ(ids[1], "bibliotheque-grille");
    int rang = -1;
    // Ranks may repeat, as with several menus at rank 2, but may not go down. The highest rank
    // seen is kept: after ranks 2, 6 and 5, the 5 is reported and the next one is still measured
    // against 6.
    for (const QString& id : ids) {
        const int r2 = rangDuGroupe(id);
        EXPECT_GE(r2, 0) << id.toStdString() << " is no step of the default tour";
        EXPECT_GE(r2, rang) << id.toStdString() << " out of order";
        rang = std::max(rang, r2);
    }
    // The order check alone would pass if a whole group were missing, so one identifier is asked
    // for from these groups.
    for (const char* attendu : {"menu-fichier", "importer", "export", "reglages-1", "palette", "premier-lancement",
                                "retouche-standard-fenetre", "recadrage", "masques", "presets"})
        EXPECT_TRUE(ids.contains(attendu)) << attendu;
    EXPECT_TRUE(lignes.contains("## 1. Bibliothèque, mosaïque"));
    EXPECT_TRUE(lignes.contains("![Bibliothèque, mosaïque](01-bibliotheque-mosaique.png)"));
    EXPECT_TRUE(lignes.contains("## 3. Menu « Fichier »")) << "the first menu of the bar";
    EXPECT_EQ(lireOctets(reglages), "[fenetre]\ninfosOuvertes=false\n[bibliotheque]\ntriCle=0\n");
    // The date catches a rewrite with the same bytes, which the comparison above cannot see.
    EXPECT_EQ(fs::last_write_time(reglages), dateReglages);
    // The inventory is kept beside the test program for the run's record.
    const fs::path garde = fs::current_path() / "artefacts" / "revue-ecrans";
    // The error_code overloads report instead of throwing. The copy sets `ec` anew, so the check
    // below speaks for the copy, which also fails if its folder could not be made.
    std::error_code ec;
    fs::create_directories(garde, ec);
    fs::copy_file(sortie / "INVENTAIRE.md", garde / "INVENTAIRE.md", fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << ec.message();
}

// The local masks stored for the catalogue's photos.
int masquesStockes(const fs::path& catalogue) {
    // Read straight from the catalogue, outside the program's run. Returns -1 when it does not
    // open, after recording the failure.
    std::string erreur;
    std::unique_ptr<Catalog> c = Catalog::open(catalogue.string(), &erreur);
    EXPECT_TRUE(c) << erreur;
    if (!c) return -1;
    int n = 0;
    for (const PhotoRecord& p : c->listPhotos(PhotoFilter{})) {
        // Parameters that are empty or not valid JSON give an empty object, and a missing "masks"
        // gives an empty array; both count as 0.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(p.develop_params.str())).object();
        n += int(o.value("masks").toArray().size());
    }
    return n;
}

// The extended tour on one photo: the right-click for one photo, the refusals
// for three photos and for the HDR dialogs, the enlargement dialog pictured;
// the demonstration mask made and taken back, the user's settings untouched.
TEST(RevueEcrans, ExtendedTourOnOnePhoto) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const fs::path catalogue = catalogueDe(dir.path() / "copies", 1);
    const int masquesAvant = masquesStockes(catalogue);
    const fs::path reglages = dir.path() / ".config/Ardelune/Ardelune Studio.conf";
    fs::create_directories(reglages.parent_path());
    std::ofstream(reglages) << "[export]\nformat=0\n";
    const fs::path sortie = dir.path() / "r";
    // ARL_REVUE_COPIES names the folder that holds the catalogue; without it the extended tour is
    // refused with code 2.
    const Execution r = lancer(dir, catalogue,
                               {"ARL_REVUE_ECRANS=" + texte(sortie), "ARL_REVUE_L7=1", "ARL_REVUE_PARCOURS_MASQUES=1",
                                "ARL_REVUE_COPIES=" + texte(dir.path() / "copies")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(lireOctets(reglages), "[export]\nformat=0\n");
    EXPECT_EQ(masquesStockes(catalogue), masquesAvant);
    const QStringList lignes = lignesInventaire(sortie);
    const QStringList ids = identifiantsNumerotes(sortie, lignes);
    EXPECT_TRUE(ids.contains("l7-clic-droit-1"));
    EXPECT_FALSE(ids.contains("l7-clic-droit-3"));
    const QString absente = kNbsp + ": preuve absente";
    // Matches a whole line and gives -1 when there is none. Asking for at least 1 also keeps
    // lignes[trois - 1] within the list.
    const qsizetype trois = lignes.indexOf("## 3" + absente);
    ASSERT_GE(trois, 1);
    EXPECT_EQ(lignes[trois - 1], "");
    EXPECT_EQ(lignes[trois + 1], "Corpus" + kNbsp + ": au moins 3 photos requises.");
    const qsizetype hdr = lignes.indexOf("## Dialogues HDR et mise au point" + absente);
    ASSERT_GE(hdr, 1);
    EXPECT_EQ(lignes[hdr + 1], "Corpus" + kNbsp + ": au moins deux photos requises.");
    EXPECT_TRUE(ids.contains("l7-export-agrandissement"));
    EXPECT_FALSE(lignes.contains("## Export, agrandissement IA" + absente));
    EXPECT_TRUE(ids.contains("l7-impression"));
    EXPECT_TRUE(ids.contains("l7-masque-radial-selectionne"));
    EXPECT_TRUE(ids.contains("l7-masque-reglages-deplies")) << "the mask's settings shown with their sections open";
    EXPECT_TRUE(ids.contains("masques"));
    // Shown only once the mask list has been read.
    EXPECT_TRUE(ids.contains("l7-masques-maskPlageBtn"));
}

// An empty library: both grid pictures, the export dialog for 0 photos, no
// develop view.
TEST(RevueEcrans, EmptyLibraryStillPicturesTheScreens) {
    // Needs no test data, since no photo is used: the catalogue path given to the program names a
    // file the test does not create.
    TempFolder dir;
    const fs::path sortie = dir.path() / "r";
    const Execution r =
        lancer(dir, dir.path() / "vide.vtcat", {"ARL_REVUE_ECRANS=" + texte(sortie), "ARL_REVUE_DELAI_PRET=0"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList ids = identifiantsNumerotes(sortie, lignesInventaire(sortie));
    ASSERT_GE(ids.size(), 3);
    EXPECT_EQ(ids[0], "bibliotheque-mosaique");
    EXPECT_EQ(ids[1], "bibliotheque-grille");
    EXPECT_TRUE(ids.contains("export"));
    EXPECT_EQ(ids.constLast(), "premier-lancement") << "no develop view without a first photo";
}

// A picture that cannot be written mid-tour: the pictures before it stay,
// no inventory, exit code 2.
TEST(RevueEcrans, RefusedPictureStopsTheRecordingAndTheInventory) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const fs::path catalogue = catalogueDe(dir.path() / "bib", 1);
    const fs::path sortie = dir.path() / "r";
    QProcess p;
    // Half a second left before the square grid's picture.
    demarrer(p, dir, catalogue,
             {"ARL_REVUE_ECRANS=" + texte(sortie), "ARL_REVUE_DELAI_PRET=0", "ARL_REVUE_POSE=500"});
    // The second picture's name taken while the tour waits for the square grid.
    const QDeadlineTimer fin(120000);
    // Ends when the first picture appears, the two minutes run out or the program stops.
    // waitForFinished(20) serves as the pause and also lets QProcess notice the exit, which a
    // plain sleep would not.
    while (!fs::exists(sortie / "01-bibliotheque-mosaique.png") && !fin.hasExpired() &&
           p.state() != QProcess::NotRunning)
        p.waitForFinished(20);
    ASSERT_TRUE(fs::exists(sortie / "01-bibliotheque-mosaique.png"));
    std::ofstream(sortie / "02-bibliotheque-grille.png") << "pris";
    const Execution r = finir(p);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ARL_REVUE_ECRANS : écriture PNG refusée, arrêt des écritures\n")))
        << r.err.toStdString();
    // The second name is the file planted above, not a picture from the tour; its content, checked
    // next, shows it was not overwritten. A third name would mean that recording went on after the
    // refusal.
    EXPECT_EQ(pngs(sortie), (QStringList{"01-bibliotheque-mosaique.png", "02-bibliotheque-grille.png"}));
    EXPECT_EQ(lireOctets(sortie / "02-bibliotheque-grille.png"), "pris");
    EXPECT_FALSE(fs::exists(sortie / "INVENTAIRE.md"));
}

// The board: its five names, nothing numbered, no Markdown.
TEST(RevueEcrans, BoardWritesItsFivePictures) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const fs::path catalogue = catalogueDe(dir.path() / "bib", 3);
    const fs::path sortie = dir.path() / "planche";
    const Execution r = lancer(dir, catalogue, {"ARL_REVUE_ECRANS=" + texte(sortie), "ARL_REVUE_PLANCHE=1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Lists every kind of entry, hidden ones too, so an inventory or a leftover working file would
    // make the comparison fail.
    EXPECT_EQ(QDir(texte(sortie)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"bibliotheque.png", "developpement.png", "export.png", "import.png", "reglages.png"}));
    for (const QString& nom : pngs(sortie)) EXPECT_FALSE(QImage(texte(sortie) + '/' + nom).isNull()) << nom.toStdString();
}

}  // namespace revue_ecrans_test
}  // namespace vantorel
