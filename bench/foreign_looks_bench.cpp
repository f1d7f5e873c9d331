// Foreign looks:
// - ExtractNestedLook: extraireLookRgbImbrique of a 300 KB cloud photo XMP
//   (a full set of photo settings, curves, neutral point colours and one
//   RGB look whose table has random deltas), and in the same run Python's
//   work on the same bytes: xml.etree.ElementTree.fromstring of the
//   document, zlib inflate of the table stream, MD5 and SHA-256 of the block
//   (/usr/bin/python3, best of 20). Counters bytes, best_ms, python_ms,
//   ratio (our mean over Python's best), ratio_best (best over best);
// - ConvertStandaloneProfile: convertirProfilRgbCameraRaw of a standalone
//   profile carrying the same table;
// - VerifyProvenance: verifierProvenanceRgb of its provenance record;
// - LocaliseDiagnostic, LocaliseWholeText: localiserDiagnosticRgb of a
//   shaped and of a whole diagnostic with the program's English catalogue
//   loaded from its resources.
//
//   taskset -c 0 build/bench/arl_bench_presets foreign_looks

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTranslator>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "engine/looks/look_store.h"
#include "presets/base85.h"
#include "presets/nested_rgb_look.h"
#include "presets/rgb_diagnostics.h"
#include "presets/rgb_profile.h"
#include "presets/rgb_provenance.h"
#include "tests/presets/foreign_look_fixtures.h"

namespace banc_foreign_looks {

namespace {

using namespace vantorel::presets;
using namespace vantorel::presets::lookfix;

// A table of random 16-bit deltas: as large as real creative tables.
const TableRgbFix& tableLookBench() {
    static const TableRgbFix t = [] {
        std::mt19937 g(52);
        const std::string bloc = blocRgbTest([&g](int, int, int, int) { return uint16_t(g()); });
        return TableRgbFix{texteTableTest(bloc), md5Test(bloc), sha256Test(bloc)};
    }();
    return t;
}

// The photo settings a cloud XMP carries besides the look.
std::string reglagesPhotoBench() {
    std::string s;
    const char* const cles[] = {"Contrast2012", "Highlights2012", "Shadows2012", "Whites2012", "Blacks2012",
                                "Texture", "Clarity2012", "Dehaze", "Vibrance", "Saturation"};
    int i = 0;
    for (const char* c : cles) s += std::string(" crs:") + c + "=\"" + std::to_string((i++ * 7) % 40 - 20) + "\"";
    for (const char* p : {"HueAdjustment", "SaturationAdjustment", "LuminanceAdjustment"})
        for (const char* c : {"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"})
            s += std::string(" crs:") + p + c + "=\"" + std::to_string((i++ * 5) % 30 - 15) + "\"";
    s += " crs:ParametricShadows=\"0\" crs:ParametricDarks=\"0\" crs:ParametricLights=\"0\" "
         "crs:ParametricHighlights=\"0\" crs:ParametricShadowSplit=\"25\" crs:ParametricMidtoneSplit=\"50\" "
         "crs:ParametricHighlightSplit=\"75\" crs:Sharpness=\"40\" crs:SharpenRadius=\"+1.0\" "
         "crs:SharpenDetail=\"25\" crs:SharpenEdgeMasking=\"0\" crs:LuminanceSmoothing=\"0\" "
         "crs:ColorNoiseReduction=\"25\" crs:WhiteBalance=\"As Shot\" crs:HasCrop=\"False\"";
    return s;
}

std::string courbesPhotoBench(int pointsParCourbe) {
    std::string s;
    for (const char* nom : {"ToneCurvePV2012", "ToneCurvePV2012Red", "ToneCurvePV2012Green", "ToneCurvePV2012Blue"}) {
        std::string li;
        for (int k = 0; k < pointsParCourbe; ++k) {
            const int x = k * 255 / (pointsParCourbe - 1);
            li += "\n   <rdf:li>" + std::to_string(x) + ", " + std::to_string(std::min(255, x + (k % 3))) + "</rdf:li>";
        }
        s += courbeFix(nom, li) + "\n";
    }
    return s;
}

// About 300 KB: the table's text, the settings around it, and the
// whitespace padding XMP writers leave in a packet for later edits.
const std::string& photoLookBench() {
    static const std::string xmp = [] {
        const TableRgbFix& t = tableLookBench();
        std::string doc = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n" +
                          photoFix(ressourceFix(t) + reglagesPhotoBench(),
                                   lookRgbFix(t) + "\n" + courbesPhotoBench(16) + pointColorsNeutresFix()) +
                          "\n";
        const std::string ligne(99, ' ');
        while (doc.size() < 300000) doc += ligne + "\n";
        return doc + "<?xpacket end=\"w\"?>";
    }();
    return xmp;
}

constexpr const char* kPythonLookBench = R"PY(
import sys, time, zlib, hashlib
import xml.etree.ElementTree as ET
doc = open(sys.argv[1], 'rb').read()
flux = open(sys.argv[2], 'rb').read()
best = 1e9
for _ in range(20):
    t = time.perf_counter()
    ET.fromstring(doc)
    bloc = zlib.decompress(flux)[:196652]
    hashlib.md5(bloc).hexdigest()
    hashlib.sha256(bloc).hexdigest()
    best = min(best, time.perf_counter() - t)
print(best * 1e3)
)PY";

bool ecrireTemporaireBench(char* modele, const std::string& octets) {
    const int fd = ::mkstemp(modele);
    if (fd < 0) return false;
    const bool ok = ::write(fd, octets.data(), octets.size()) == ssize_t(octets.size());
    ::close(fd);
    return ok;
}

// Python's best time for the same document and table stream; -1 when it
// cannot run.
double pythonLookBench(const std::string& doc, const std::string& flux) {
    char script[] = "/tmp/arl-bench-look-py-XXXXXX";
    char document[] = "/tmp/arl-bench-look-doc-XXXXXX";
    char table[] = "/tmp/arl-bench-look-flux-XXXXXX";
    double ms = -1;
    if (ecrireTemporaireBench(script, kPythonLookBench) && ecrireTemporaireBench(document, doc) &&
        ecrireTemporaireBench(table, flux)) {
        const std::string commande =
            "/usr/bin/python3 '" + std::string(script) + "' '" + document + "' '" + table + "'";
        if (FILE* f = ::popen(commande.c_str(), "r")) {
            if (std::fscanf(f, "%lf", &ms) != 1) ms = -1;
            ::pclose(f);
        }
    }
    ::unlink(script);
    ::unlink(document);
    ::unlink(table);
    return ms;
}

void ExtractNestedLook(benchmark::State& state) {
    const std::string& xmp = photoLookBench();
    double total = 0, meilleur = 1e9;
    for (auto _ : state) {
        LookRgbExtrait r;
        std::string erreur;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = extraireLookRgbImbrique(xmp, &r, &erreur);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!ok || !r.qualifie) return state.SkipWithError(erreur.c_str());
        total += ms;
        meilleur = std::min(meilleur, ms);
        benchmark::DoNotOptimize(r);
    }
    std::vector<uint8_t> flux;
    lireBase85Strict(tableLookBench().texte, flux, nullptr);
    const double python = pythonLookBench(xmp, std::string(flux.begin() + 4, flux.end()));
    state.counters["bytes"] = double(xmp.size());
    state.counters["best_ms"] = meilleur;
    state.counters["python_ms"] = python;
    state.counters["ratio"] = python > 0 ? total / double(state.iterations()) / python : 0;
    state.counters["ratio_best"] = python > 0 ? meilleur / python : 0;
}
BENCHMARK(ExtractNestedLook)->Unit(benchmark::kMillisecond);

const std::string& profilBench() {
    static const std::string xmp = profilFix(tableLookBench(), "crs:Sharpness=\"40\"");
    return xmp;
}

void ConvertStandaloneProfile(benchmark::State& state) {
    const std::string& xmp = profilBench();
    for (auto _ : state) {
        ProfilRgbAutonome p;
        std::string erreur;
        if (!convertirProfilRgbCameraRaw(xmp, &p, &erreur)) return state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(p);
    }
    state.counters["bytes"] = double(xmp.size());
}
BENCHMARK(ConvertStandaloneProfile)->Unit(benchmark::kMillisecond);

void VerifyProvenance(benchmark::State& state) {
    ProfilRgbAutonome p;
    if (!convertirProfilRgbCameraRaw(profilBench(), &p, nullptr)) return state.SkipWithError("conversion");
    const std::string fiche = ecrireProvenanceRgb(p, vantorel::engine::looks::ProfilLookStore::identifiant(p));
    const vantorel::engine::looks::ProfilLookDonnees& stocke = p;
    for (auto _ : state) {
        std::string id, erreur;
        if (!verifierProvenanceRgb(fiche, stocke, &id, &erreur)) return state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(VerifyProvenance)->Unit(benchmark::kMicrosecond);

// The program's English catalogue, from the widgets library's resources.
bool catalogueAnglaisBench() {
    static int argc = 1;
    static char nom[] = "arl_bench_foreign_looks";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    static QTranslator* traducteur = new QTranslator;
    static const bool charge = traducteur->load(QStringLiteral(":/i18n/ardelune_en.qm")) &&
                               QCoreApplication::installTranslator(traducteur);
    (void)app;
    return charge;
}

void localiserBench(benchmark::State& state, const std::string& diagnostic) {
    if (!catalogueAnglaisBench()) return state.SkipWithError("English catalogue not loaded");
    if (localiserDiagnosticRgb(diagnostic) == diagnostic) return state.SkipWithError("not translated");
    for (auto _ : state) benchmark::DoNotOptimize(localiserDiagnosticRgb(diagnostic));
}

void LocaliseDiagnostic(benchmark::State& state) {
    localiserBench(state, "Propriété Lightroom extérieure non prise en charge\u00a0: PointColors");
}
BENCHMARK(LocaliseDiagnostic)->Unit(benchmark::kMicrosecond);

void LocaliseWholeText(benchmark::State& state) {
    localiserBench(state, "Fiche de provenance RGB différente du profil stocké");
}
BENCHMARK(LocaliseWholeText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_foreign_looks
