/*
 * Checks the --bench mode at three levels. Some tests start the program in private folders and
 * read its exit code, error text and measure names; they cover refused inputs, the priority
 * between modes and a complete run on a small raw file. Another calls runBench in this process
 * with its decoder and exporter replaced, so that failures can be forced and the arguments
 * recorded. The last feeds made-up render times to the percentile function and steps the
 * highlights slider. kBenchToutes is the shared reference: the order of its names counts, since
 * whole lists are compared.
 */
#include "app/bench.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <sstream>
#include <vector>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "export/export_settings.h"
#include "tests/app/bench_support.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

// Every measure of a run whose full-size decode and exports succeed, in order.
const std::vector<std::string> kBenchToutes = {
    "version_rendu", "decodage_demi_taille", "decodage_pleine_taille", "megapixels_pleine", "rendu_pipeline_demi",
    "rendu_pipeline_demi_chaud", "rendu_pipeline_quart", "rendu_apercu_drag", "fps_drag_estime",
    "rendu_apercu_drag_charge", "fps_drag_charge_estime", "rendu_apercu_drag_cache", "fps_drag_cache_estime",
    "rendu_apercu_drag_cache_hautes", "rendu_tuile_zoom_charge", "fps_tuile_zoom_estime", "generation_pyramide",
    "lecture_niveau_cache", "ouverture_loupe_depuis_cache", "export_jpeg_pleine_resolution",
    "rendu_pipeline_pleine_representatif", "export_jpeg_representatif", "generation_vignette",
    "latence_retour_drag_p95", "latence_retour_drag_p95_sous_charge", "latence_affinage_relache",
    "latence_retour_zoom100_p95", "rendu_pipeline_pleine_chaud", "latence_affinage_zoom100_relache"};

// Works on a copy, so kBenchToutes stays intact, and erase_if keeps the remaining names in their
// order, which the comparison with the output needs.
std::vector<std::string> benchTestSans(std::vector<std::string> noms, const std::vector<std::string>& retires) {
    std::erase_if(noms, [&](const std::string& n) { return std::find(retires.begin(), retires.end(), n) != retires.end(); });
    return noms;
}

// 768 x 512 is 393,216 pixels, hence the 0.39 megapixels expected below, and half of each side
// gives the 384x256 preview base.
const std::filesystem::path kBenchTestPetitRaw = "raw/Kodak_DC50_DC0008L.KDC";  // 768 x 512 at full size

// The working folder is separate from home and tmp because the program looks for test-assets/local
// relative to it. All three exist once the constructor returns, so a test can launch the program
// or write a photo at once.
struct BenchTestDossiers {
    TempFolder racine;
    testbanc::Dossiers d;
    BenchTestDossiers() {
        d = {racine.path() / "home", racine.path() / "tmp", racine.path() / "travail"};
        for (const auto& p : {d.home, d.tmp, d.cwd}) std::filesystem::create_directories(p);
    }
};

TEST(Bench, ProgramRefusesUnusableInputs) {
    BenchTestDossiers dossiers;
    const testbanc::Dossiers& d = dossiers.d;
    const std::string aucun = "--bench : aucun ARW (argument, ou test-assets/local)\n";
    struct Case {
        QStringList args;
        QStringList env;
        bool fichierLocal;
        int code;
        std::string finErr;
    };
    // Code 2 is a refusal before anything is written to standard output; code 1 is a failure once
    // measuring has begun. The second case has a usable local folder and still expects a refusal:
    // a named file that is absent is not replaced by a local one. The values 0 and 8 sit just
    // outside the accepted range of 1 to 7.
    const Case cases[] = {
        {{"--bench"}, {}, false, 2, aucun},
        {{"--bench", "absent.arw"}, {}, true, 2, aucun},
        {{"--bench"}, {"ARL_BENCH_VERSION=0"}, true, 2, "--bench : ARL_BENCH_VERSION doit valoir 1 a 7 (lu « 0 »)\n"},
        {{"--bench"}, {"ARL_BENCH_VERSION=8"}, true, 2, "--bench : ARL_BENCH_VERSION doit valoir 1 a 7 (lu « 8 »)\n"},
        {{"--bench"}, {"ARL_BENCH_VERSION=abc"}, true, 2, "--bench : ARL_BENCH_VERSION doit valoir 1 a 7 (lu « abc »)\n"},
        // A file that is no photo: the half-size decode fails after its line.
        {{"--bench"}, {}, true, 1, "decodage demi-taille echoue\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + " " + c.env.join(' ').toStdString());
        // The cases share one working folder. Without this, a file written for one case would
        // still be there for a later case that expects none.
        std::filesystem::remove_all(d.cwd / "test-assets");
        if (c.fichierLocal) testbanc::ecrire(d.cwd / "test-assets/local/x.arw", "pas une photo");
        const testbanc::Execution r = testbanc::lancer(c.args, d, c.env);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Stops the test before the subtraction below: with a shorter error text the unsigned
        // difference would wrap round and substr would throw.
        ASSERT_GE(r.err.size(), c.finErr.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.finErr.size()), c.finErr);
        if (c.code == 2) EXPECT_EQ(r.out, "");
        if (c.code == 1) {
            // Only the text before the half-size line is compared, since that line holds a timing.
            // The version is 6 because lancer removes ARL_BENCH_VERSION from the environment and
            // this case does not set it.
            EXPECT_EQ(r.out.substr(0, r.out.find("decodage_demi_taille: ")),
                      "# Ardelune --bench : x.arw\n# valeurs en millisecondes, une mesure par ligne\nversion_rendu: 6\n");
            EXPECT_EQ(testbanc::nomsDesMesures(r.out), (std::vector<std::string>{"version_rendu", "decodage_demi_taille"}));
        }
        EXPECT_TRUE(testbanc::vide(d.tmp));
    }
}

// The first mode present runs: self-test, profile import, render, engine,
// catalogue, then A/B bench.
TEST(Bench, ProgramRunsTheFirstModeOnTheCommandLine) {
    BenchTestDossiers dossiers;
    struct Case {
        QStringList args;
        int code;
        std::string debutOut;  // empty: nothing of a benchmark on standard output
        std::string err;
    };
    // The order of the arguments does not decide. In the second case --ab-presets stands first,
    // yet the error is that of --bench; in the last, --render wins over a --bench-catalog placed
    // before it. No photo is put in the local folder, so --bench ends at once with code 2.
    const Case cases[] = {
        {{"--bench-catalog", "3", "--ab-presets", "absent"}, 0, "# Ardelune --bench-catalog : N = 3 photos\n", ""},
        {{"--ab-presets", "absent", "--bench"}, 2, "", "--bench : aucun ARW (argument, ou test-assets/local)\n"},
        {{"--selftest", "absent.dng", "--bench"}, 1, "Ardelune Studio autotest\n", "ECHEC du decodage"},
        // The render comes before the benchmarks.
        {{"--bench-catalog", "3", "--render", "x.dng"}, 1, "", "--render exige --out <png16>.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const testbanc::Execution r = testbanc::lancer(c.args, dossiers.d);
        EXPECT_EQ(r.code, c.code) << r.err;
        // An empty prefix would match any output, so these cases need the opposite check: no
        // benchmark heading anywhere.
        if (c.debutOut.empty())
            EXPECT_EQ(r.out.find("# Ardelune"), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out.rfind(c.debutOut, 0), 0u) << r.out;
        // An empty expected text is found in any string, so the catalogue case checks nothing
        // here.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // The benchmarks run with the user's own settings store (the self-test
        // and the render with the isolated one).
        if (!c.args.contains("--selftest") && !c.args.contains("--render"))
            EXPECT_EQ(r.err.find("reglages isoles"), std::string::npos) << r.err;
    }
}

TEST(Bench, ProgramMeasuresTheFirstArwOfTheLocalFolder) {
    ARL_REQUIRE_TESTDATA();
    BenchTestDossiers dossiers;
    const testbanc::Dossiers& d = dossiers.d;
    // b.ARW would fail to decode: a.arw comes first by name.
    testbanc::ecrire(d.cwd / "test-assets/local/b.ARW", "pas une photo");
    // The copy is still a KDC file under an .arw name: the folder search goes by extension, in
    // either case, and the decode has to cope with the content.
    testbanc::copier(testdecode::testdata() / kBenchTestPetitRaw, d.cwd / "test-assets/local/a.arw");
    const testbanc::Execution r = testbanc::lancer({"--bench"}, d, {"ARL_BENCH_VERSION="});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("# Ardelune --bench : a.arw\n# valeurs en millisecondes, une mesure par ligne\n"
                          "version_rendu: 6\n",
                          0),
              0u)
        << r.out;
    // Every line, the two exports through the program's exporter.
    EXPECT_EQ(testbanc::nomsDesMesures(r.out), kBenchToutes);
    // An omitted measure leaves a message with this word on the error stream, as the forced export
    // failure shows further down.
    EXPECT_EQ(r.err.find(" omis"), std::string::npos) << r.err;

    // Number formats; the 768 x 512 image is smaller than the tile: clamped at 0, 0.
    const struct {
        const char* nom;
        const char* motif;
    } formats[] = {
        {"decodage_demi_taille", R"(\d+\.\d)"},
        {"megapixels_pleine", R"(0\.39)"},
        {"rendu_apercu_drag", R"(\d+\.\d  \(base 384x256\))"},
        {"fps_drag_estime", R"(\d+)"},
        {"rendu_tuile_zoom_charge", R"(\d+\.\d  \(tuile 768x512\))"},
        {"latence_affinage_zoom100_relache", R"(\d+\.\d)"},
    };
    // The pattern is anchored at both ends, so an extra suffix or a second decimal fails as surely
    // as a missing one.
    for (const auto& f : formats) {
        SCOPED_TRACE(f.nom);
        const std::string ligne = testbanc::ligneDe(r.out, f.nom);
        EXPECT_TRUE(QRegularExpression(QString("^%1: %2$").arg(f.nom, f.motif)).match(QString::fromStdString(ligne)).hasMatch())
            << ligne;
    }
    // The refinement lines add the view's delays to their renders.
    EXPECT_GE(std::stod(testbanc::ligneDe(r.out, "latence_affinage_relache").substr(26)), 80.0);
    // The offsets skip the name and its ": ", 34 and 29 characters here, and must change with the
    // names. The 0.11 absorbs rounding: two numbers shown to one decimal can each be off by 0.05,
    // so 0.10 together.
    EXPECT_GE(std::stod(testbanc::ligneDe(r.out, "latence_affinage_zoom100_relache").substr(34)),
              280.0 + std::stod(testbanc::ligneDe(r.out, "rendu_pipeline_pleine_chaud").substr(29)) - 0.11);
    EXPECT_TRUE(testbanc::vide(d.tmp));
}

TEST(Bench, FailedFullDecodeAndFailedExportLeaveTheirLinesOut) {
    ARL_REQUIRE_TESTDATA();
    const std::string raw = (testdecode::testdata() / kBenchTestPetitRaw).string();
    qputenv("ARL_BENCH_VERSION", "3");
    demarrage::ServicesBanc services;
    std::vector<DecodeOptions> decodages;
    services.decoder = [&](const std::string& chemin, const DecodeOptions& o, std::string* e) -> std::optional<ImageBuffer> {
        // Recorded before the refusal below, so the full-size request is counted even though it
        // gets no image.
        decodages.push_back(o);
        if (!o.halfSize) return std::nullopt;
        return RawDecoder::decode(chemin, o, e);
    };
    struct Appel {
        PhotoRecord photo;
        exporter::ExportSettings reglages;
        bool dossierPresent;
    };
    std::vector<Appel> appels;
    services.exporter = [&](const PhotoRecord& p, const exporter::ExportSettings& s) {
        // The folder is looked up during the call because runBench has removed it by the time the
        // checks run.
        appels.push_back({p, s, QFileInfo(s.destinationDir).isDir()});
        demarrage::ResultatExportBanc r;
        // The call is already in the list, so the first export sees a size of 1 and fails, and the
        // second sees 2 and succeeds.
        r.ok = appels.size() == 2;
        if (!r.ok) r.erreur = "disque plein";
        return r;
    };
    std::ostringstream out, err;
    const int code = demarrage::runBench(QString::fromStdString(raw), services, out, err);
    // Unset before the first check, since a failing ASSERT leaves the test early and the variable
    // would then reach later tests of this process.
    qunsetenv("ARL_BENCH_VERSION");
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_NE(out.str().find("version_rendu: 3\n"), std::string::npos);

    // Without the full-size image its seven lines go; the failed export gives
    // its message instead of a plausible time.
    EXPECT_EQ(testbanc::nomsDesMesures(out.str()),
              benchTestSans(kBenchToutes, {"megapixels_pleine", "rendu_tuile_zoom_charge", "fps_tuile_zoom_estime",
                                           "rendu_pipeline_pleine_representatif", "latence_retour_zoom100_p95",
                                           "rendu_pipeline_pleine_chaud", "latence_affinage_zoom100_relache",
                                           "export_jpeg_pleine_resolution"}));
    // The whole text is compared: the failed export is reported, while the failed full-size decode
    // adds no message, and neither changes the exit code of 0.
    EXPECT_EQ(err.str(), "--bench : export_jpeg_pleine_resolution omis, export en echec : disque plein\n");

    // Decoded as a develop with the default demosaic: the own Bayer road at full size.
    ASSERT_EQ(decodages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(decodages[i].halfSize, i == 0);
        EXPECT_EQ(decodages[i].demosaic, DecodeOptions::Menon);
        EXPECT_TRUE(decodages[i].useCameraWb);
        EXPECT_EQ(decodages[i].primaries, DecodeOptions::SRGB);
        EXPECT_TRUE(decodages[i].highlightRecovery);
        EXPECT_FALSE(decodages[i].lateralCa);
    }

    ASSERT_EQ(appels.size(), 2u);
    // The first export uses the base settings and the second the representative ones, both for
    // version 3 as set above.
    const std::string jsons[] = {engine::toJson(demarrage::reglagesBase(3)),
                                 engine::toJson(demarrage::reglagesRepresentatifs(3))};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Appel& a = appels[i];
        EXPECT_EQ(a.photo.id, -1);
        EXPECT_EQ(a.photo.file_path, raw);
        EXPECT_EQ(a.photo.file_name, "Kodak_DC50_DC0008L.KDC");
        EXPECT_EQ(a.photo.develop_params, jsons[i]);
        EXPECT_EQ(a.reglages.metadata, 0);
        EXPECT_EQ(a.reglages.format, exporter::ExportSettings::Jpeg);
        EXPECT_EQ(a.reglages.quality, 90);
        EXPECT_EQ(a.reglages.depth, 8);
        EXPECT_EQ(a.reglages.resizeMode, 0);
        EXPECT_EQ(a.reglages.resolutionPpp, 300);
        EXPECT_TRUE(a.dossierPresent);
        EXPECT_EQ(a.reglages.destinationDir, appels[0].reglages.destinationDir);
    }
    EXPECT_FALSE(QFileInfo::exists(appels[0].reglages.destinationDir));  // removed on return
}

TEST(Bench, FeedbackLatencyPercentile) {
    constexpr long long ms = 1'000'000;
    struct Case {
        const char* nom;
        std::vector<int> lents;  // renders taking 100 ms instead of 2
        long long ecartDebuts;   // between render starts
        double attendu;
    };
    // Times are in nanoseconds and results in milliseconds. Events come every 8 ms, and each waits
    // for the end of the first render starting at or after it. With 39 latencies, one slow render
    // leaves 38 values of 2, so the 38th is 2; two slow ones leave 37, so the 38th is 100. In the
    // third case 40 of the 49 values are 8 or less, so the 47th is 10. Equal starts span no time
    // and give 0.
    const Case cases[] = {
        // One event per render start: 39 events, the 38th smallest latency.
        {"un rendu lent", {30}, 8 * ms, 2.0},
        {"deux rendus lents", {10, 30}, 8 * ms, 100.0},
        // Starts 10 ms apart: events at 0, 8, 16, 24, 32 ms wait 2, 4, 6, 8,
        // 10 ms in turn; 49 events, the 47th smallest.
        {"evenements entre deux rendus", {}, 10 * ms, 10.0},
        {"aucun evenement", {}, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        long long debuts[40], fins[40];
        for (int i = 0; i < 40; ++i) {
            // The clock starts at 1,000 ms and not at zero, so a result that forgot to subtract
            // the event time would show.
            debuts[i] = 1'000 * ms + i * c.ecartDebuts;
            const bool lent = std::find(c.lents.begin(), c.lents.end(), i) != c.lents.end();
            fins[i] = debuts[i] + (lent ? 100 : 2) * ms;
        }
        EXPECT_DOUBLE_EQ(demarrage::p95Retour(debuts, fins), c.attendu);
    }

    engine::DevelopParams p;
    p.highlights = 98;
    std::vector<double> suite;
    // Four steps from 98 cross the upper end: after 100 the value jumps to -100 itself, then
    // climbs again by 1.
    for (int i = 0; i < 4; ++i) {
        demarrage::avancerHautesLumieres(p);
        suite.push_back(p.highlights);
    }
    EXPECT_EQ(suite, (std::vector<double>{99, 100, -100, -99}));
}

}  // namespace
}  // namespace vantorel
