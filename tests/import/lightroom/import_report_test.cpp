/*
 * Checks an import report in its three forms: short localised messages, the French plain text, and
 * the JSON manifest, then the saving of the last two as a pair of files beside the catalogue.
 * Plain tests run with no translator and compare against the French source texts, while the
 * English fixture installs a translator for the length of one test and removes it afterwards. Most
 * expectations are literal text, so spacing, no-break spaces and heading underlines count. Fields
 * not set in a test keep their defaults, and several expected values rest on those.
 */
#include "import/lightroom/import_report.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
using testlr::DossierTest;
using testlr::lireOctets;

// Creates the Qt application object once and leaves it alive until the process ends. argc and argv
// are static because QCoreApplication keeps referring to them for as long as it lives.
void application() {
    static int argc = 1;
    static char nom[] = "vt_import_lightroom_tests";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// An English interface of a few texts of the report's context.
class Anglais : public QTranslator {
public:
    // Keyed by the UTF-8 bytes of the source text, so a key must match it exactly, no-break spaces
    // included.
    std::map<std::string, std::string> textes;
    // installTranslator returns false for a translator that reports itself empty, which would fail
    // the assertion in SetUp.
    bool isEmpty() const override { return false; }
    // A null QString means "no translation here", and Qt then falls back to the source text. That
    // is how texts missing from the table stay French. The plural number is ignored.
    QString translate(const char* contexte, const char* source, const char*, int) const override {
        if (std::string(contexte) != "LrImportReport") return {};
        const auto it = textes.find(source);
        return it == textes.end() ? QString() : QString::fromStdString(it->second);
    }
};

class InterfaceAnglaise : public testing::Test {
protected:
    void SetUp() override {
        application();
        // The keys carry a no-break space before the colon, while the messages under test use an
        // ordinary one. "profil " keeps its trailing space because it is a fragment matched at the
        // start of a longer text.
        anglais.textes = {
            {"Rapport d'import de catalogue Lightroom", "Lightroom catalog import report"},
            {"Lecture des photos\u00a0: %1", "Reading photos: %1"},
            {"Photo ignorée (%1)\u00a0: %2", "Photo skipped (%1): %2"},
            {"disque plein", "disk full"},
            {"profil ", "profile "},
            {"clé inconnue", "unknown key"},
        };
        ASSERT_TRUE(QCoreApplication::installTranslator(&anglais));
    }
    // Without the removal, later tests in the same process that expect French would see English.
    void TearDown() override { QCoreApplication::removeTranslator(&anglais); }
    Anglais anglais;
};

// The order is French singular, French plural, English singular, English plural; %1 takes the
// number.
const PluralForms kFormes{"%1 fichier", "%1 fichiers", "%1 file", "%1 files"};

// French uses the singular for 0 as well as for 1, so the plural starts at 2.
TEST(LrImportReport, CountPhraseInFrench) {
    const struct {
        int n;
        const char* attendu;
    } cas[] = {{0, "0 fichier"}, {1, "1 fichier"}, {2, "2 fichiers"}, {51, "51 fichiers"}};
    for (const auto& c : cas) EXPECT_EQ(countPhrase(kFormes, c.n).toStdString(), c.attendu) << c.n;
}

// English takes the plural for 0. The translator's table holds no entry for these forms, so they
// come from the PluralForms value itself.
TEST_F(InterfaceAnglaise, CountPhraseAndMessagesInEnglish) {
    const struct {
        int n;
        const char* attendu;
    } cas[] = {{0, "0 files"}, {1, "1 file"}, {2, "2 files"}};
    for (const auto& c : cas) EXPECT_EQ(countPhrase(kFormes, c.n).toStdString(), c.attendu) << c.n;

    // The second case has a file name with parentheses of its own: the name must end at the ")"
    // before the colon, giving "a (1).jpg", not at the first ")". The last two cases hold no known
    // text and come back unchanged.
    const struct {
        const char* message;
        const char* attendu;
    } messages[] = {
        {"Lecture des photos : disque plein", "Reading photos: disk full"},         // prefix, rest localised
        {"Photo ignorée (a (1).jpg) : disque plein", "Photo skipped (a (1).jpg): disk full"},
        {"Exposure2012 (clé inconnue)", "Exposure2012 (unknown key)"},           // segment in parentheses
        {"« X » : profil Adobe Standard", "« X » : profile Adobe Standard"},     // after " » : ", fragment
        {"« Rien à traduire »", "« Rien à traduire »"},
        {"texte inconnu", "texte inconnu"},
    };
    for (const auto& m : messages) EXPECT_EQ(localizeReportMessage(m.message).toStdString(), m.attendu) << m.message;
}

// In French the internal texts stay as they are; only the known prefixes
// take their typographic no-break space.
TEST(LrImportReport, FrenchMessages) {
    // The fourth case also has " : " but does not start with a known prefix, so its ordinary space
    // stays.
    const struct {
        const char* message;
        const char* attendu;
    } cas[] = {
        {"Lecture des photos : disque plein", "Lecture des photos\u00a0: disque plein"},
        {"Photo ignorée (a.jpg) : x (clé inconnue)", "Photo ignorée (a.jpg)\u00a0: x (clé inconnue)"},
        {"Exposure (clé inconnue)", "Exposure (clé inconnue)"},
        {"« Brute » : règles absentes du catalogue", "« Brute » : règles absentes du catalogue"},
    };
    for (const auto& c : cas) EXPECT_EQ(localizeReportMessage(c.message).toStdString(), c.attendu) << c.message;
}

TEST(LrImportReport, DefaultReportText) {
    // A default report has ok false and no error text, hence the "erreur inconnue" line.
    // Underlines are measured in letters, not bytes: "Réglages de développement" is 25 letters but
    // 27 bytes in UTF-8, and gets 25 dashes.
    const std::string attendu =
        "Rapport d'import de catalogue Lightroom\n"
        "=======================================\n"
        "\n"
        "Source\u00a0: /x/cat.lrcat\n"
        "Import interrompu\u00a0: erreur inconnue\n"
        "\n"
        "Repris dans le catalogue courant\n"
        "--------------------------------\n"
        "Photos référencées (nouvelles)\u00a0: 0\n"
        "Copies virtuelles (structure)\u00a0: 0\n"
        "Ensembles de collections\u00a0: 0\n"
        "Collections\u00a0: 0\n"
        "0 lien de collection\n"
        "0 chemin hiérarchique\n"
        "0 assignation de mot-clé\n"
        "Piles\u00a0: 0\n"
        "Notes\u00a0: 0 · Drapeaux\u00a0: 0 · Libellés couleur\u00a0: 0\n"
        "Photos avec IPTC (titre/légende/copyright/créateur)\u00a0: 0\n"
        "\n"
        "Réglages de développement\n"
        "-------------------------\n"
        "Photos et copies développées\u00a0: 0\n"
        "Modifications proposées\u00a0: 0 · Correspondances ambiguës\u00a0: 0 · Presets fanés conservés\u00a0: 0\n"
        "Instantanés repris\u00a0: 0\n"
        "Étapes d'historique reprises\u00a0: 0\n"
        "\n"
        "Collections intelligentes\n"
        "-------------------------\n"
        "Aucune.\n"
        "\n"
        "Fichiers introuvables sur le disque\n"
        "-----------------------------------\n"
        "Aucun\u00a0: tous les originaux ont été localisés.\n"
        "\n"
        "Non repris (volontairement)\n"
        "---------------------------\n";
    // With an empty second argument the catalogue version line is left out rather than printed
    // blank.
    EXPECT_EQ(LrImportReport{}.toText("/x/cat.lrcat", "", ""), attendu);
}

TEST(LrImportReport, ListsAreCutAtFifty) {
    // Tries both sides of the limit: 50 paths are listed in full, while 51 list /p/0 to /p/49 and
    // then count the one left over, in the singular.
    for (const int n : {50, 51}) {
        LrImportReport r;
        r.ok = true;
        for (int i = 0; i < n; ++i) r.missingOriginalPaths.push_back("/p/" + std::to_string(i));
        const std::string t = r.toText("s", "", "");
        EXPECT_NE(t.find(std::to_string(n) + " fichiers introuvables\nLes originaux introuvables sont référencés hors "
                                             "ligne.\n  - /p/0\n"),
                  std::string::npos);
        EXPECT_NE(t.find("  - /p/49\n"), std::string::npos);
        EXPECT_EQ(t.find("  - /p/50\n"), std::string::npos);
        EXPECT_EQ(t.find("1 autre fichier\n") != std::string::npos, n == 51) << n;
    }
    LrImportReport r;
    // Multiples of 3 below 120 number 40, so "alpha" gets 40 and "zeta" 80. The totals put alpha
    // first despite its smaller count. Entry 49 is the last one listed (49 % 3 is 1, so zeta),
    // which leaves 120 - 50 = 70 others.
    for (int i = 0; i < 120; ++i) r.skipped.push_back({i, 0, "f" + std::to_string(i), i % 3 ? "zeta" : "alpha"});
    const std::string t = r.toText("s", "", "");
    EXPECT_NE(t.find("Images écartées du catalogue Lightroom\n--------------------------------------\n"
                     "  alpha : 40\n  zeta : 80\n  - f0 (image 0) : alpha\n"),
              std::string::npos);
    EXPECT_NE(t.find("  - f49 (image 49) : zeta\n  … et 70 autres\n"), std::string::npos);
    EXPECT_EQ(t.find("(image 50)"), std::string::npos);
}

TEST(LrImportReport, ItemsVersionsAndOptionalBlocks) {
    LrImportReport r;
    r.ok = true;
    r.reportIncomplete = true;
    r.measured = true;
    // Durations are printed with one decimal, so 12.34 becomes 12.3.
    r.lockHeldMillis = 12.34;
    r.refusedOrFailed = 2;
    r.snapshotsRead = false;
    r.archive = "/a/arch.vtcat";
    r.total = 9;
    r.notVisited = 3;
    r.warnings = {"attention"};
    r.masksNotComputed = {"a.jpg : Sujet (modèle absent)"};
    LrImportItem item;
    item.label = "a.jpg (Copie 1)";
    item.status = "applied";
    item.error = "processus 2003";
    item.lookId = "look-1";
    item.amountRequested = 0.5;
    // Amounts are printed with up to six significant digits and no padding: 0.5 stays 0.5 and a
    // third becomes 0.333333.
    item.amountEffective = 1.0 / 3;
    item.faithful = {"Exposure2012", "Contrast2012"};
    item.ignored = {"GrainAmount (clé inconnue)"};
    r.photos.push_back(item);
    // push_back copied the first item, so changing it here makes a second, separate entry. A
    // status with no known label is printed as it stands, while the action "none" becomes
    // "Aucune".
    item.status = "étrange";
    item.action = "none";
    r.photos.push_back(item);
    const std::string t = r.toText("s", "12", "");
    // Each fragment is looked up on its own, so order is checked within a fragment but not between
    // fragments.
    for (const char* attendu : {
             "Source\u00a0: s\nVersion de catalogue Lightroom\u00a0: 12\nLe rapport n'a pas pu être entièrement "
             "enregistré.\n",
             "Durée de garde catalogue\u00a0: 12.3 ms · Archive\u00a0: 0.0 ms · Vérification des originaux\u00a0: 0.0 ms\n",
             "2 refus ou erreurs\n",
             "Instantanés non repris (table absente ou non reconnue dans ce catalogue)\n",
             "  a.jpg (Copie 1)\n    État\u00a0: Appliqué · Action\u00a0: \n    Non repris\u00a0: processus 2003\n"
             "    Look\u00a0: look-1 · Recette\u00a0:  · Quantité demandée\u00a0: 0.5 · Effective\u00a0: 0.333333\n"
             "    fidèle (2)\u00a0: Exposure2012, Contrast2012\n    ignoré (1)\u00a0: GrainAmount (clé inconnue)\n",
             "    État\u00a0: étrange · Action\u00a0: Aucune\n",
             "Masques Sujet, Ciel et profondeur\n---------------------------------\nCalculés par les modèles de "
             "Ardelune\u00a0: 0 · Non calculés\u00a0: 1\n  a.jpg : Sujet (modèle absent)\n",
             "Archive de récupération (catalogue d'avant l'import)\n",
             "\n/a/arch.vtcat\n",
             "Avertissements\n--------------\n  - attention\nPhotos prévues\u00a0: 9 · Non parcourues\u00a0: 3\n"}) {
        EXPECT_NE(t.find(attendu), std::string::npos) << attendu << "\n---\n" << t;
    }
    EXPECT_EQ(t.find("Version Camera Raw"), std::string::npos);
    EXPECT_EQ(t.find("Import interrompu"), std::string::npos);
}

TEST(LrImportReport, ManifestIsSortedAndSurvivesBadBytes) {
    LrImportReport r;
    const auto vide = nlohmann::json::parse(manifestJson(r, "/c/cat.vtcat", "/s.lrcat"));
    // Empty lists must appear as [] rather than null or a missing key.
    EXPECT_EQ(vide["photos"], nlohmann::json::array());
    EXPECT_EQ(vide["skipped"], nlohmann::json::array());
    EXPECT_EQ(vide["masks"], (nlohmann::json{{"computed", nlohmann::json::array()},
                                             {"notComputed", nlohmann::json::array()}}));
    EXPECT_EQ(vide["target"], "/c/cat.vtcat");
    EXPECT_EQ(vide["ok"], false);

    LrImportItem item;
    // Neither byte is valid UTF-8. nlohmann's default dump throws on such input; here each bad
    // byte must become U+FFFD, the bytes EF BF BD.
    item.label = std::string("mauvais \xff\xfe nom");
    r.photos.push_back(item);
    // The fields are image, master, label and reason. The label ends in a lead byte without its
    // continuation, which becomes one U+FFFD.
    r.skipped.push_back({7, 3, "x\xc3", "chemin vide"});
    r.warnings = {"é"};
    std::string texte;
    ASSERT_NO_THROW(texte = manifestJson(r, "/c/cat.vtcat", "/s\x80.lrcat"));
    const auto j = nlohmann::json::parse(texte);
    EXPECT_EQ(j["photos"][0]["label"], "mauvais \xef\xbf\xbd\xef\xbf\xbd nom");
    EXPECT_EQ(j["photos"][0]["look"]["id"], "");
    EXPECT_EQ(j["photos"][0]["targetId"], -1);
    // Whole objects are compared, so an added or missing key fails too.
    EXPECT_EQ(j["skipped"][0], (nlohmann::json{{"image", 7}, {"label", "x\xef\xbf\xbd"}, {"master", 3},
                                               {"reason", "chemin vide"}}));
    EXPECT_EQ(j["source"], "/s\xef\xbf\xbd.lrcat");
    // Non-ASCII stays as it is, keys in byte order, indent of two.
    EXPECT_NE(texte.find("\"warnings\": [\n    \"é\"\n  ]\n}"), std::string::npos);
    EXPECT_LT(texte.find("\"applied\""), texte.find("\"archive\""));
    EXPECT_LT(texte.find("\"timings\""), texte.find("\"total\""));
}

TEST(LrImportReport, PersistWritesBothFilesOnce) {
    DossierTest d;
    LrImportReport r;
    r.ok = true;
    r.warnings = {"avant"};
    // No catalogue exists at this path; it serves to choose the folder the two files go into.
    ASSERT_TRUE(persistImportReport(r, d / "cat.vtcat", "/src/é.lrcat"));
    ASSERT_FALSE(r.reportIncomplete);
    const fs::path json = r.manifestPath, txt = r.textReportPath;
    EXPECT_EQ(json.parent_path(), d.chemin());
    EXPECT_EQ(json.stem(), txt.stem());
    const std::string stem = json.stem().string();
    ASSERT_EQ(stem.rfind("Rapport Lightroom ", 0), 0u);
    // The prefix is 18 characters long and the rest of the stem must be a number; stoll throws if
    // no digits follow.
    EXPECT_GT(std::stoll(stem.substr(18)), 1'600'000'000'000'000LL);
    EXPECT_EQ(json.extension(), ".json");
    EXPECT_EQ(txt.extension(), ".txt");
    for (const fs::path& p : {json, txt}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // The mask drops the file type bits, leaving read and write for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
    }
    const std::string manifeste = lireOctets(json);
    EXPECT_EQ(manifeste.back(), '}');
    EXPECT_EQ(nlohmann::json::parse(manifeste)["source"], "/src/é.lrcat");
    // The saved text equals a fresh rendering because a successful save leaves reportIncomplete
    // false and adds no warning; either would change the text.
    EXPECT_EQ(lireOctets(txt), r.toText("/src/é.lrcat", "", ""));
    EXPECT_EQ(r.warnings, std::vector<std::string>{"avant"});
}

// The manifest is written first, and its failure stops the text report from being tried. The
// earlier warning is kept, the new one is appended after it, and the missing folder is not
// created.
TEST(LrImportReport, PersistIntoAMissingFolder) {
    DossierTest d;
    LrImportReport r;
    r.warnings = {"avant"};
    EXPECT_FALSE(persistImportReport(r, d / "absent/cat.vtcat", "s"));
    EXPECT_TRUE(r.reportIncomplete);
    EXPECT_TRUE(r.textReportPath.empty());
    EXPECT_FALSE(fs::exists(r.manifestPath));
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings.back(),
              "Le manifeste JSON n'a pas pu être enregistré. Aucun rapport texte dépendant n'a été tenté.");
    EXPECT_TRUE(fs::is_empty(d.chemin()));
    // The text of a report whose save failed says so.
    EXPECT_NE(r.toText("s", "", "").find("Le rapport n'a pas pu être entièrement enregistré.\n"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::lrcat
