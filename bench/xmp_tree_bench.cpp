// The bounded XMP element tree:
// - Read1MiB: lireDocumentXmp of a 1 MiB Camera Raw XMP (39,000 elements:
//   tone curves in rdf:Seq, items indented by one space), and in the same
//   run Python's xml.etree.ElementTree.fromstring of the same bytes
//   (/usr/bin/python3, best of 20; counters python_ms, best_ms, ratio (our
//   mean over Python's best), ratio_best (best over best) and page_faults
//   per read);
// - Read8MiB: a document at the 8 MiB limit (40,000 elements, long items);
// - ProjectPhotoDescription: projeterXmp of IMG_5910.xmp's photo description;
// - Refuse*: the hostile documents (billion laughs, 100,000 nested
//   elements, 50,001 elements, 8 MiB + 1 byte), each refused.
//
//   Read1MiBTokens: QXmlStreamReader's token loop alone over the same text.
//
//   taskset -c 0 build/bench/arl_bench_presets xmp_tree

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "presets/xmp_tree.h"

namespace banc_xmp_tree {

namespace {

namespace fs = std::filesystem;
using vantorel::presets::NoeudXmp;

const char* const kEnteteXmpBench =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
    "crs:Version=\"15.4\" crs:ProcessVersion=\"11.0\" crs:Exposure2012=\"+0.50\" crs:Contrast2012=\"+12\">\n";
const char* const kPiedXmpBench = "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n";

// Curves of 16 points until the text reaches taille bytes; items of
// remplissage extra characters.
std::string documentXmpBench(std::size_t taille, std::size_t remplissage, std::size_t* elements) {
    std::string s = kEnteteXmpBench;
    std::size_t n = 3;
    const std::string pied = kPiedXmpBench;
    const std::string extra(remplissage, '0');
    for (int c = 0;; ++c) {
        std::string courbe = "<crs:ToneCurvePV2012>\n<rdf:Seq>\n";
        for (int i = 0; i < 16; ++i)
            courbe += " <rdf:li>" + std::to_string((i * 17 + c) % 256) + ", " + std::to_string(i * 16) + extra +
                      "</rdf:li>\n";
        courbe += "</rdf:Seq>\n</crs:ToneCurvePV2012>\n";
        if (s.size() + courbe.size() + pied.size() > taille) break;
        s += courbe;
        n += 18;
    }
    s += pied;
    if (elements) *elements = n;
    return s;
}

constexpr const char* kPythonXmpBench = R"PY(
import sys, time
import xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read()
best = 1e9
for _ in range(20):
    t = time.perf_counter()
    ET.fromstring(data)
    best = min(best, time.perf_counter() - t)
print(best * 1e3)
)PY";

// Milliseconds of Python's best parse of the bytes; -1 when it cannot run.
double pythonXmpBench(const std::string& octets) {
    char script[] = "/tmp/arl-bench-xmp-py-XXXXXX";
    char donnees[] = "/tmp/arl-bench-xmp-doc-XXXXXX";
    const int fs1 = ::mkstemp(script), fd = ::mkstemp(donnees);
    if (fs1 < 0 || fd < 0) return -1;
    const bool ok = ::write(fs1, kPythonXmpBench, std::char_traits<char>::length(kPythonXmpBench)) >= 0 &&
                    ::write(fd, octets.data(), octets.size()) == ssize_t(octets.size());
    ::close(fs1);
    ::close(fd);
    double ms = -1;
    if (ok) {
        const std::string commande = "/usr/bin/python3 '" + std::string(script) + "' '" + donnees + "'";
        if (FILE* f = ::popen(commande.c_str(), "r")) {
            if (std::fscanf(f, "%lf", &ms) != 1) ms = -1;
            ::pclose(f);
        }
    }
    ::unlink(script);
    ::unlink(donnees);
    return ms;
}

const std::string& document1MiBBench(std::size_t* elements) {
    static std::size_t n = 0;
    static const std::string doc = documentXmpBench(std::size_t(1) << 20, 0, &n);
    if (elements) *elements = n;
    return doc;
}

void Read1MiB(benchmark::State& state) {
    std::size_t elements = 0;
    const std::string& doc = document1MiBBench(&elements);
    double ms = 0, meilleur = 1e9;
    rusage avant{}, apres{};
    ::getrusage(RUSAGE_SELF, &avant);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vantorel::presets::lireDocumentXmp(doc));
        const double une = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ms += une;
        meilleur = std::min(meilleur, une);
    }
    ::getrusage(RUSAGE_SELF, &apres);
    state.counters["page_faults"] = double(apres.ru_minflt - avant.ru_minflt) / double(state.iterations());
    const double python = pythonXmpBench(doc);
    state.counters["elements"] = double(elements);
    state.counters["bytes"] = double(doc.size());
    state.counters["python_ms"] = python;
    // Python's figure is its best run: ratio_best compares like with like,
    // ratio takes our mean.
    state.counters["best_ms"] = meilleur;
    state.counters["ratio"] = python > 0 ? ms / double(state.iterations()) / python : 0;
    state.counters["ratio_best"] = python > 0 ? meilleur / python : 0;
}
BENCHMARK(Read1MiB)->Unit(benchmark::kMillisecond);

// QXmlStreamReader's own token loop over the same text: the floor.
void Read1MiBTokens(benchmark::State& state) {
    const std::string& doc = document1MiBBench(nullptr);
    for (auto _ : state) {
        const QString texte = QString::fromUtf8(doc.data(), qsizetype(doc.size()));
        QXmlStreamReader lecteur(texte);
        while (!lecteur.atEnd()) lecteur.readNext();
        benchmark::DoNotOptimize(lecteur.hasError());
    }
}
BENCHMARK(Read1MiBTokens)->Unit(benchmark::kMillisecond);

void Read8MiB(benchmark::State& state) {
    std::size_t elements = 0;
    const std::string doc = documentXmpBench(vantorel::presets::kTailleMaxXmp, 180, &elements);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::lireDocumentXmp(doc));
    state.counters["elements"] = double(elements);
    state.counters["bytes"] = double(doc.size());
}
BENCHMARK(Read8MiB)->Unit(benchmark::kMillisecond);

void ProjectPhotoDescription(benchmark::State& state) {
    std::ifstream f(fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp", std::ios::binary);
    const std::string xmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (xmp.empty()) return state.SkipWithError("testdata absent");
    const NoeudXmp racine = vantorel::presets::lireDocumentXmp(xmp);
    const NoeudXmp& description = racine.enfants.at(0).enfants.at(0);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::projeterXmp(description, true));
}
BENCHMARK(ProjectPhotoDescription)->Unit(benchmark::kMicrosecond);

void refuserXmpBench(benchmark::State& state, const std::string& doc) {
    for (auto _ : state) {
        try {
            vantorel::presets::lireDocumentXmp(doc);
            state.SkipWithError("read");
        } catch (const vantorel::presets::RefusXmp& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}

void RefuseBillionLaughs(benchmark::State& state) {
    std::string s = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i) {
        s += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) s += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        s += "\">";
    }
    refuserXmpBench(state, s + "]><lolz>&lol9;</lolz>");
}
BENCHMARK(RefuseBillionLaughs)->Unit(benchmark::kMicrosecond);

void RefuseNested100k(benchmark::State& state) {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "<a>";
    for (int i = 0; i < 100000; ++i) s += "</a>";
    refuserXmpBench(state, s);
}
BENCHMARK(RefuseNested100k)->Unit(benchmark::kMicrosecond);

void RefuseElements50001(benchmark::State& state) {
    std::string s = "<r>";
    for (int i = 0; i < 50000; ++i) s += "<b/>";
    refuserXmpBench(state, s + "</r>");
}
BENCHMARK(RefuseElements50001)->Unit(benchmark::kMillisecond);

void RefuseOversize(benchmark::State& state) {
    refuserXmpBench(state, std::string(vantorel::presets::kTailleMaxXmp + 1, ' '));
}
BENCHMARK(RefuseOversize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_xmp_tree
