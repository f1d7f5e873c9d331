/*
 * Checks the mode that renders one RAW photo with a preset into a 16-bit PNG without a window.
 * renduTestModes calls it in the test process and captures both streams; renduTestProgramme starts
 * the program with a home of its own, for what depends on the preset store, the environment or
 * failing writes. The other helpers write the input files, and kRenduRapport describes the report
 * of a successful run. Failures are checked for their exit code, their message and an output path
 * left as it was. Further tests cover the comparison of 8-bit and 16-bit outputs and the lens
 * report.
 */
#include "app/render_headless.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "app/render_diagnostics.h"
#include "engine/compute/engine_options.h"
#include "engine/model/develop_json.h"
#include "merge/dng_ecriture.h"
#include "presets/preset_store.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

struct RenduRun {
    // 0 on success, otherwise the code of the refusal; renduTestProgramme puts -1 here when the
    // program did not end normally.
    int code;
    std::string out, err;
};

std::string renduTestColorchart() { return (testdecode::testdata() / "raw/colorchart.dng").string(); }

// Missing folders on the way are created. The stream is a temporary that closes at the end of its
// statement, so the text is in the file when the helper returns.
void renduTestEcrire(const std::string& chemin, const std::string& texte) {
    std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
    std::ofstream(chemin, std::ios::binary) << texte;
}

// A file that cannot be opened reads as an empty text.
std::string renduTestLire(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A preset file holding these settings.
std::string renduTestPreset(const TempFolder& dir, const std::string& nom, const engine::DevelopParams& p) {
    const std::string chemin = dir.file(nom);
    // toJson gives a complete JSON object, pasted unquoted as the value of "params", the member
    // without which the preset is refused.
    renduTestEcrire(chemin, "{\"name\":\"essai\",\"params\":" + engine::toJson(p) + "}");
    return chemin;
}

engine::DevelopParams renduTestReglages(int version, bool objectif = false) {
    engine::DevelopParams p;
    p.renderVersion = version;
    p.lens.enabled = objectif;
    return p;
}

RenduRun renduTestModes(const std::string& photo, const std::string& preset, const std::string& png, bool full = false,
                        demarrage::OptionsProgramme options = {}) {
    // String streams take the place of the standard ones, so a test can compare the text to the
    // character.
    std::ostringstream out, err;
    const int code = demarrage::runRenderHeadless(QString::fromStdString(photo), QString::fromStdString(preset),
                                                  QString::fromStdString(png), full, false, out, err, options);
    return {code, out.str(), err.str()};
}

// A 16-bit linear DNG written by the program's own writer: a grey ramp
// without lens tables.
std::string renduTestDngLineaire(const TempFolder& dir) {
    const int w = 96, h = 64;
    // Three interleaved samples per pixel. The values filled in below rise with x and c and are
    // the same on each row: from 2000 up to 2000 + 95 * 300 + 2 * 500 = 31500, which fits in 16
    // bits.
    std::vector<uint16_t> px(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) px[(std::size_t(y) * w + x) * 3 + c] = uint16_t(2000 + x * 300 + c * 500);
    merge::DngLineaire im;
    im.largeur = w;
    im.hauteur = h;
    // Points into px, which therefore has to stay alive and keep its size until the file is
    // written.
    im.pixels16 = px.data();
    // These are the usual coefficients from XYZ to linear sRGB. That is the direction a DNG colour
    // matrix takes, from XYZ to the camera's own space, here that of sRGB.
    const double srgbVersXyz[3][3] = {{3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) im.matrice[i][j] = srgbVersXyz[i][j];
    im.modeleUnique = "Ardelune Fixture";
    merge::DngExif exif;
    // These values come back in the lens report test: maker, model, focal length 35, aperture 4.0
    // and ISO 200.
    exif.marque = "Ardelune";
    exif.modele = "Fixture";
    exif.avecMetadonnees = true;
    exif.iso = 200;
    exif.focale = 35;
    exif.ouverture = 4;
    const std::string chemin = dir.file("lineaire.dng");
    std::string erreur;
    EXPECT_TRUE(merge::ecrireDngLineaire(chemin, im, exif, &erreur)) << erreur;
    return chemin;
}

// Captures, in order: photo, preset, its source, PNG, width, height, size wording, ISO and AI
// state. The two durations vary from run to run and are matched without being captured. Used with
// regex_match, it has to cover the whole output, so one extra line is a failure; "." does not
// match a line break, which keeps the paths on their own lines.
const std::regex kRenduRapport(
    "RAW : (.*)\npreset : (.*) \\((fichier|magasin)\\)\nPNG : (.*)\ndimensions : (\\d+)x(\\d+)  \\((demi-taille|pleine "
    "trame), ISO (\\d+), IA (désactivée|autorisée)\\)\ndécodage \\d+ ms, rendu 16 bits \\d+ ms\nRENDU OK\n");

TEST(RenderHeadless, EveryRefusalEndsWithItsOneLineAndCode) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string bon = renduTestPreset(dir, "bon.json", renduTestReglages(9));
    // Four unusable presets: valid JSON that is not an object, an object without "params", a text
    // cut short, and settings of an unknown version.
    renduTestEcrire(dir.file("tableau.json"), "[]");
    renduTestEcrire(dir.file("sans.json"), "{\"name\":\"x\"}");
    renduTestEcrire(dir.file("casse.json"), "{\"params\":");
    renduTestEcrire(dir.file("refuse.json"), "{\"params\":{\"v\":7}}");
    // The messages put a no-break space before the colon; as a constant of its own it stays
    // visible in the expected texts.
    const std::string nbsp = "\u00a0";
    const std::string raw = renduTestColorchart();
    const std::string texte = (testdecode::testdata() / "raw/SOURCE.md").string();
    const std::string png = dir.file("o.png");
    struct Case {
        std::string photo, preset, out;
        int code;
        std::string err;
    };
    // The rows also fix the order of the checks. The first one lacks both output and preset and is
    // told about the output; a bad preset is reported even when the photo is missing. Code 1 goes
    // with the output path and the photo, 2 with the preset, and 3 with a RAW file whose sensor
    // data cannot be opened. An array parses without error, hence the "no error occurred" inside
    // its message.
    const Case cases[] = {
        {raw, "", "", 1, "--render exige --out <png16>.\n"},
        {raw, "", png, 2, "--render exige --preset <nom|fichier.json>.\n"},
        {raw, dir.file("tableau.json"), png, 2,
         "Preset illisible" + nbsp + ": " + dir.file("tableau.json") + " n'est pas un JSON valide (no error occurred)\n"},
        {raw, dir.file("casse.json"), png, 2,
         "Preset illisible" + nbsp + ": " + dir.file("casse.json") + " n'est pas un JSON valide (unterminated object)\n"},
        {raw, dir.file("sans.json"), png, 2,
         "Preset illisible" + nbsp + ": " + dir.file("sans.json") + " ne porte pas d'objet « params ».\n"},
        {raw, dir.file("refuse.json"), png, 2,
         "Preset illisible" + nbsp + ": réglages refusés dans " + dir.file("refuse.json") +
             " (version de parametres inconnue : 7)\n"},
        {raw, dir.file("absent.json"), png, 2,
         "Preset illisible" + nbsp + ": " + dir.file("absent.json") + " (fichier absent)\n"},
        {raw, dir.file("absent.xmp"), png, 2,
         "Sidecar illisible" + nbsp + ": " + dir.file("absent.xmp") + " (fichier absent)\n"},
        // The preset is checked before the photo.
        {dir.file("absente.dng"), dir.file("tableau.json"), png, 2,
         "Preset illisible" + nbsp + ": " + dir.file("tableau.json") + " n'est pas un JSON valide (no error occurred)\n"},
        {dir.file("absente.dng"), bon, png, 1, "Fichier introuvable" + nbsp + ": " + dir.file("absente.dng") + "\n"},
        {texte, bon, png, 1, "Ce mode ne rend que des fichiers RAW" + nbsp + ": " + texte + "\n"},
        {(testdecode::testdata() / "raw/truncated/filetype_Leica-M10_first100000.dng").string(),
         renduTestPreset(dir, "v13.json", renduTestReglages(13)), png, 3, "Ouverture capteur : Input/output error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset + " " + c.photo);
        const RenduRun r = renduTestModes(c.photo, c.preset, c.out);
        EXPECT_EQ(r.code, c.code);
        // Matches absent.json and absent.xmp only; the missing photo is called absente.dng and
        // appears in another field.
        if (c.preset.find("absent.") != std::string::npos) {
            // The file layer's own wording of the reason.
            const std::string debut = c.err.substr(0, c.err.find(" (fichier absent)"));
            // rfind from position 0 can only match at the start, so this compares the message up
            // to the opening bracket and leaves the reason free. The newline count then makes sure
            // that it is still a single line.
            EXPECT_EQ(r.err.rfind(debut + " (", 0), 0u) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        } else {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out, "");
        // Checked after every row, since they share the same output path.
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST(RenderHeadless, RendersTheSixLinesAndASixteenBitPng) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string png = dir.file("o.png");
    struct Case {
        std::string preset;
        bool full;
        std::string source, taille;
        int largeur, hauteur;
    };
    // Although given by its path, a sidecar is reported under "magasin" and not "fichier", as the
    // third row expects.
    const std::string sidecar = (testdecode::testdata() / "presets/xmp/peva3_Exposure +0.30.xmp").string();
    // The half size, 867x578, is exactly half of the full frame, 1734x1156. The upper-case P.JSON
    // shows that the extension is recognised whatever its case.
    const Case cases[] = {
        {renduTestPreset(dir, "p.json", renduTestReglages(9)), false, "fichier", "demi-taille", 867, 578},
        {renduTestPreset(dir, "P.JSON", renduTestReglages(13)), true, "fichier", "pleine trame", 1734, 1156},
        {sidecar, false, "magasin", "demi-taille", 867, 578},
    };
    // All the rows write to the same PNG, so the second and third also replace an existing
    // picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const RenduRun r = renduTestModes(renduTestColorchart(), c.preset, png, c.full);
        ASSERT_EQ(r.code, 0) << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.out, m, kRenduRapport)) << r.out;
        EXPECT_EQ(m[1], renduTestColorchart());
        EXPECT_EQ(m[2], c.preset);
        EXPECT_EQ(m[3], c.source);
        EXPECT_EQ(m[4], png);
        EXPECT_EQ(std::stoi(m[5]), c.largeur);
        EXPECT_EQ(std::stoi(m[6]), c.hauteur);
        EXPECT_EQ(m[7], c.taille);
        QImageReader lu(QString::fromStdString(png));
        // Asked before read(), so this is the format the file announces: four channels of 16 bits,
        // 64 bits per pixel.
        EXPECT_EQ(lu.imageFormat(), QImage::Format_RGBX64);
        const QImage image = lu.read();
        EXPECT_EQ(image.width(), c.largeur);
        EXPECT_EQ(image.depth(), 64);
        // The temporary name used beside the output must be gone after a success.
        EXPECT_FALSE(std::filesystem::exists(png + ".arl-tmp"));
        // The 16-bit samples are the render's: not a widened 8-bit picture.
        bool fin = false;
        // An 8-bit value v widened to 16 bits becomes v * 257, so one sample that is not a
        // multiple of 257 proves finer data. One row in seven is looked at, and the loops stop at
        // the first such sample.
        for (int y = 0; y < image.height() && !fin; y += 7) {
            const auto* ligne = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            // Four samples per pixel in this format. The unused fourth is 65535 = 255 * 257 when
            // opaque, so it cannot pass the test by itself.
            for (int x = 0; x < image.width() * 4 && !fin; ++x) fin = ligne[x] % 257 != 0;
        }
        EXPECT_TRUE(fin);
    }
}

TEST(RenderHeadless, TheOutputCheckGivesFourEntriesKeysInOrder) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    demarrage::OptionsProgramme options;
    // Set directly in the options here; the last test of the file asks for the same check through
    // the environment.
    options.verifierSortiesCouleurs = true;
    const RenduRun r = renduTestModes(renduTestColorchart(), renduTestPreset(dir, "p.json", renduTestReglages(13)),
                                      dir.file("o.png"), false, options);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string prefixe = "verification-sorties ";
    const std::size_t debut = r.err.find(prefixe);
    ASSERT_NE(debut, std::string::npos) << r.err;
    // Takes the rest of that line only, from the end of the prefix to the line break, as other
    // messages may share the error stream.
    const std::string json = r.err.substr(debut + prefixe.size(), r.err.find('\n', debut) - debut - prefixe.size());
    const QJsonArray tableau = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
    ASSERT_EQ(tableau.size(), 4) << json;
    for (int i = 0; i < 4; ++i) {
        const QJsonObject e = tableau[i].toObject();
        // QJsonObject gives its keys sorted whatever the text says, so this proves which members
        // exist but not their order in the text; the check after the loop looks at the text
        // itself.
        EXPECT_EQ(e.keys(), (QStringList{"ecart_max_8bits", "ecart_moyen_8bits", "hauteur", "largeur", "primaires"}));
        EXPECT_EQ(e.value("primaires").toInt(), i);
        EXPECT_EQ(e.value("largeur").toInt(), 867);
        // The 16-bit output, brought back to 8 bits, may differ from the 8-bit one by a single
        // level at most.
        EXPECT_LE(e.value("ecart_max_8bits").toInt(), 1);
    }
    // The compact text keeps the same order as the parsed object.
    EXPECT_EQ(json.rfind("[{\"ecart_max_8bits\":", 0), 0u) << json;
}

TEST(RenderHeadless, OneLevelApartPassesAndTwoFail) {
    struct Case {
        std::vector<uint16_t> seize;
        std::vector<uint8_t> huit;
        int largeur16, largeur8;
        std::string erreur;
        bool valide;
        int ecartMax;
        double ecartMoyen;
    };
    // A 16-bit sample is brought to 8 bits by dividing by 257 and rounding: 385 / 257 = 1.498
    // gives 1, 127 / 257 = 0.494 gives 0, and 514 gives 2. In the second row the gaps are 1, 1 and
    // 0, so the maximum is 1 and the mean 2/3. The last three rows cannot be compared: an output
    // carrying an error, widths that differ, and two samples where one pixel needs three.
    const Case cases[] = {
        {{0, 257, 65535}, {0, 1, 255}, 1, 1, "", true, 0, 0.0},
        {{0, 385, 65535}, {1, 2, 255}, 1, 1, "", true, 1, 2.0 / 3},  // 385 reduces to 1
        {{0, 127, 65535}, {1, 0, 255}, 1, 1, "", true, 1, 1.0 / 3},
        {{514, 0, 0}, {0, 0, 0}, 1, 1, "", true, 2, 2.0 / 3},
        {{0, 0, 0}, {0, 0, 0}, 1, 1, "refus", false, 0, 0},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0}, 2, 1, "", false, 0, 0},
        {{0, 0}, {0, 0, 0}, 1, 1, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        exporter::HighDepthOutput a;
        a.width = c.largeur16;
        a.height = 1;
        a.samples.assign(c.seize.begin(), c.seize.end());
        a.error = c.erreur;
        engine::RenderOutput b;
        b.width = c.largeur8;
        b.height = 1;
        b.rgb.assign(c.huit.begin(), c.huit.end());
        demarrage::EcartSorties e;
        // The result says whether the two outputs could be compared, not whether they are close:
        // the row with a gap of 2 returns true as well. The 2 passed here is an index that comes
        // back in primaires.
        ASSERT_EQ(demarrage::comparerSorties(a, b, 2, &e), c.valide);
        if (!c.valide) continue;
        EXPECT_EQ(e.ecartMax, c.ecartMax);
        EXPECT_DOUBLE_EQ(e.ecartMoyen, c.ecartMoyen);
        EXPECT_EQ(e.primaires, 2);
    }
    // Width 3 and height 2 differ so that swapping them would show. The members come out in
    // alphabetical order, not in that of the structure.
    demarrage::EcartSorties e{1, 3, 2, 1, 0.5};
    EXPECT_EQ(demarrage::sortiesJson({e}),
              "[{\"ecart_max_8bits\":1,\"ecart_moyen_8bits\":0.5,\"hauteur\":2,\"largeur\":3,\"primaires\":1}]");
}

TEST(RenderHeadless, TheLensReportOfARawWithoutTables) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string dng = renduTestDngLineaire(dir);
    const RenduRun r =
        renduTestModes(dng, renduTestPreset(dir, "p.json", renduTestReglages(9, true)), dir.file("o.png"));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string prefixe = "objectif-json ";
    // The report is the very first thing on the error stream, unlike the output check, which is
    // searched for further in.
    ASSERT_EQ(r.err.rfind(prefixe, 0), 0u) << r.err;
    const std::string json = r.err.substr(prefixe.size(), r.err.find('\n') - prefixe.size());
    // Compared as text because parsing would lose the difference between 4.0 and 4.
    EXPECT_EQ(json.rfind("{\"aperture\":4.0,", 0), 0u) << json;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    EXPECT_EQ(o.size(), 13);
    // Keys come back sorted, so the first and last bound the set of thirteen names.
    EXPECT_EQ(o.keys().first(), "aperture");
    EXPECT_EQ(o.keys().last(), "vignetage");
    EXPECT_EQ(o.value("maker").toString(), "Ardelune");
    EXPECT_EQ(o.value("model").toString(), "Fixture");
    // Maker, model and focal length come from the Exif data that renduTestDngLineaire wrote, which
    // shows that the report describes the photo and not the preset.
    EXPECT_EQ(o.value("focal").toDouble(), 35.0);
    EXPECT_EQ(o.value("embarquee").toInt(), 0);
    EXPECT_FALSE(o.value("embarqueeUtilisee").toBool());
    // With no tables in the file nothing is applied, yet the report still has to say why.
    EXPECT_FALSE(o.value("diagEmbarquee").toString().isEmpty());
    EXPECT_NE(r.out.find("ISO 200, IA désactivée"), std::string::npos) << r.out;

    // Invalid UTF-8 in a name becomes U+FFFD; the document stays one line.
    engine::DevelopParams p = renduTestReglages(9, true);
    // The byte 0xff cannot occur in valid UTF-8. The report is built directly here, without a
    // render.
    p.lens.lensModel = "a\xff";
    const std::string rapport = demarrage::rapportObjectifJson(p, "diag");
    EXPECT_NE(rapport.find("\"lens\":\"a\xef\xbf\xbd\""), std::string::npos) << rapport;
}

TEST(RenderHeadless, AStoreLookThatFailsToRenderGetsItsNote) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    // Starts from the options in force and changes only the root of the look store, to a folder
    // that was not created. portee lives until the end of the test, so it covers the render call.
    engine::EngineOptions o = engine::engineOptions();
    o.lookStoreRoot = dir.file("magasin-vide");
    const engine::ScopedEngineOptions portee(o);
    engine::DevelopParams p = renduTestReglages(9);
    // A well-formed identifier, 64 hexadecimal digits, that this store cannot resolve: the preset
    // is accepted and the failure comes from the render, hence code 1 and not 2.
    p.profilLookId = "look-sha256:" + std::string(64, 'a');
    const RenduRun r = renduTestModes(renduTestColorchart(), renduTestPreset(dir, "p.json", p), dir.file("o.png"));
    EXPECT_EQ(r.code, 1);
    // The message keeps the first twelve digits of the identifier and replaces the others with an
    // ellipsis.
    const std::string note = " (Look RVB look-sha256:aaaaaaaaaaaa…\u00a0: --render le cherche dans le magasin par défaut";
    EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
    // The note is added to the error's own line and does not start a second one.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.png")));
}

// The program itself, in its own home; `avant` runs it through a wrapper.
RenduRun renduTestProgramme(const TempFolder& dir, const QStringList& args, const QStringList& avant = {}) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Values inherited from the caller's session are dropped. The XDG ones would otherwise take
    // precedence over HOME and lead the program to the user's own settings, data and cache.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ARL_PREFS_ISOLEES",
                          "ARL_LOOK_STORE_ROOT", "ARL_VERIFIER_SORTIES_COULEURS", "ARL_SANS_SOUPCON"})
        e.remove(QString::fromLatin1(v));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", QString::fromStdString(dir.path().string()));
    e.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    const std::filesystem::path execution = dir.path() / "execution";
    std::filesystem::create_directories(execution);
    // A runtime folder is expected to be open to its owner only.
    std::filesystem::permissions(execution, std::filesystem::perms::owner_all);
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(execution.string()));
    QProcess p;
    p.setProcessEnvironment(e);
    // The command line is the wrapper if there is one, then the program, then its arguments.
    // takeFirst() removes the executable from the list, and start() receives that same list by
    // reference, so what it reads is only the remainder.
    QStringList tout = avant;
    tout << vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY) << args;
    p.start(tout.takeFirst(), tout);
    p.waitForFinished(300000);
    // A crash becomes -1, which cannot be confused with an exit code expected by a test.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

std::string renduTestDerniereLigne(const std::string& err) {
    // fin is the position of the last character, normally the final line break; the search starts
    // one before it to find the break that precedes the last line. For "a\nb\n", fin is 3, the
    // search from 2 finds 1, and the result is "b\n", break included. A single line finds nothing
    // and comes back whole, and an empty text stays empty.
    const std::size_t fin = err.empty() ? 0 : err.size() - 1;
    const std::size_t debut = err.rfind('\n', fin == 0 ? 0 : fin - 1);
    return err.substr(debut == std::string::npos ? 0 : debut + 1);
}

TEST(RenderHeadless, TheProgramFindsStoreNamesExactFirstThenCanonical) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    // Where the program looks for its presets once HOME is the test's folder and XDG_DATA_HOME is
    // unset.
    const std::filesystem::path magasin = dir.path() / ".local/share/Ardelune/Ardelune Studio/presets";
    const QString raw = QString::fromStdString(renduTestColorchart());
    const QString png = QString::fromStdString(dir.file("o.png"));
    // The store has not been created yet; that is worded like an empty one, with 0 presets.
    RenduRun r = renduTestProgramme(dir, {"--render", raw, "--preset", "Absent", "--out", png});
    EXPECT_EQ(r.code, 2);
    // The count is worded in the interface's language.
    const std::string attendu =
        "Preset introuvable\u00a0: « Absent » n'est pas dans le magasin (" + magasin.string() + "), qui porte 0 preset";
    // Only the last line is compared, since the program may print other messages before it.
    EXPECT_EQ(renduTestDerniereLigne(r.err).rfind(attendu, 0), 0u) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("qui porte 0 presets?\\.\n$"))) << r.err;

    const presets::PresetStore store(magasin);
    presets::LightroomPreset preset;
    preset.name = "Doux";
    preset.params = renduTestReglages(9);
    ASSERT_TRUE(store.save(preset));
    // An unreadable file beside the good preset. It does not prevent "Doux" from being found
    // below.
    renduTestEcrire((magasin / "casse.json").string(), "{");
    r = renduTestProgramme(dir, {"--render", raw, "--preset", "Doux", "--out", png});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("preset : Doux (magasin)\n"), std::string::npos) << r.out;
    r = renduTestProgramme(dir, {"--render", raw, "--preset", "Vif", "--out", png});
    EXPECT_EQ(r.code, 2);
    // The broken file is left out of the count, which stays at 1, and a second message mentions
    // it. It appears only when the name was not found, as an explanation.
    EXPECT_NE(r.err.find("qui porte 1 preset.\nMagasin partiellement illisible\u00a0: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(RenderHeadless, AFailedWriteLeavesNothingAtTheOutput) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const QString raw = QString::fromStdString(renduTestColorchart());
    const QString preset = QString::fromStdString(renduTestPreset(dir, "p.json", renduTestReglages(9)));
    // A full disk: a file size limit, its signal ignored so writes fail instead.
    const std::string png = dir.file("plein/o.png");
    // An older picture at the output path: a failed write has to leave it untouched, so the new
    // one cannot be written straight over it.
    renduTestEcrire(png, "ancien");
    // The "sh" after the script fills $0, and "$@" is then the program with its arguments. exec
    // keeps both the limit and the ignored signal, so a write that goes past the limit returns an
    // error to the program instead of ending it.
    RenduRun r = renduTestProgramme(dir, {"--render", raw, "--preset", preset, "--out", QString::fromStdString(png)},
                                    {"/bin/sh", "-c", "ulimit -f 256; trap '' XFSZ; exec \"$@\"", "sh"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(renduTestDerniereLigne(r.err), "Échec de l'écriture PNG\u00a0: " + png + "\n") << r.err;
    EXPECT_EQ(renduTestLire(png), "ancien");
    // The partial file under the temporary name is removed as well, and the check below shows that
    // no report was printed for a render that was not saved.
    EXPECT_FALSE(std::filesystem::exists(png + ".arl-tmp"));
    EXPECT_EQ(r.out, "");

    // A folder without write permission (the administrator's override dropped).
    const std::filesystem::path seule = dir.path() / "lecture";
    std::filesystem::create_directories(seule);
    // Reading and entering are allowed but creating a file is not, so the write fails as soon as
    // it starts.
    std::filesystem::permissions(seule, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // An ordinary user is stopped by the permission bits and needs no wrapper. For the
    // administrator the two capabilities are taken from both the bounding and the inheritable set,
    // because a program started as root can regain them from either.
    const QStringList sansPassePartout =
        ::geteuid() == 0 ? QStringList{"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search",
                                        "--inh-caps=-dac_override,-dac_read_search"}
                         : QStringList{};
    const std::string dedans = (seule / "o.png").string();
    r = renduTestProgramme(dir, {"--render", raw, "--preset", preset, "--out", QString::fromStdString(dedans)},
                           sansPassePartout);
    // Write permission comes back as soon as the program has ended: without it an ordinary user
    // could not delete anything left in the folder.
    std::filesystem::permissions(seule, std::filesystem::perms::owner_all);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(renduTestDerniereLigne(r.err), "Échec de l'écriture PNG\u00a0: " + dedans + "\n") << r.err;
    // Covers both the picture and any temporary file beside it.
    EXPECT_TRUE(std::filesystem::is_empty(seule));
}

TEST(RenderHeadless, TheProgramRunsTheRenderWithTheOutputCheck) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const QString preset = QString::fromStdString(renduTestPreset(dir, "p.json", renduTestReglages(13)));
    const QString png = QString::fromStdString(dir.file("o.png"));
    // env sets the variables after renduTestProgramme has removed them from the environment, so
    // they do reach the program. ARL_SANS_SOUPCON is present but empty.
    RenduRun r = renduTestProgramme(
        dir, {"--render", QString::fromStdString(renduTestColorchart()), "--preset", preset, "--out", png},
        {"/usr/bin/env", "ARL_VERIFIER_SORTIES_COULEURS=1", "ARL_SANS_SOUPCON="});
    EXPECT_EQ(r.code, 0) << r.err;
    // The leading line break makes sure that the marker begins a line of its own, after at least
    // one other.
    EXPECT_NE(r.err.find("\nv13 : "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nverification-sorties [{"), std::string::npos) << r.err;
    // The output check speaks on the error stream only; the report on the standard output keeps
    // its usual form.
    EXPECT_TRUE(std::regex_match(r.out, kRenduRapport)) << r.out;
    // The same command without --out gets from the program the code and the line that the first
    // test expects from the direct call.
    r = renduTestProgramme(dir, {"--render", QString::fromStdString(renduTestColorchart()), "--preset", preset});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(renduTestDerniereLigne(r.err), "--render exige --out <png16>.\n");
}

}  // namespace
}  // namespace vantorel
