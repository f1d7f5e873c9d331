// Foreign preset conversion on the real files of ../shared/testdata:
// - XmpSidecar: parseLightroomXmp of the Lightroom sidecar IMG_5910.xmp with
//   a photo context, one thread and eight (no look resolver installed;
//   compare items_per_second), and, in the same run, Python's
//   xml.etree.ElementTree parsing the same file and walking every attribute
//   (counters us_per_file, python_us_per_file, ratio);
// - LrTemplate: parseLightroomLrtemplate of "Ossington 2.lrtemplate" and the
//   XMP conversion of the packet it builds, alternated (counter ratio);
//   TemplatePacket its Lua reading and packet alone, XmpOfTemplatePacket the
//   packet's conversion alone;
// - CaptureOneStyle: parseCaptureOneStyle of "Kodak Portra 400.costyle".
//
//   taskset -c 0 build/bench/arl_bench_presets foreign_presets --benchmark_filter='/threads:1$|LrTemplate|Packet|CaptureOne'
//   taskset -c 0-7 build/bench/arl_bench_presets foreign_presets --benchmark_filter=XmpSidecar

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "presets/capture_one_style.h"
#include "presets/lrtemplate_preset.h"
#include "presets/xmp_preset.h"

namespace banc_foreign_presets {

namespace {

namespace fs = std::filesystem;
using vantorel::presets::PhotoContext;

std::string foreignBenchLire(const std::string& relatif) {
    std::ifstream f(fs::path(ARL_BENCH_TESTDATA) / relatif, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The Python peer: the best of five runs of 200 parses, microseconds a file.
constexpr const char* kForeignPython = R"PY(
import sys, time
import xml.etree.ElementTree as ET
data = open(sys.argv[1], 'rb').read()
def une():
    n = 0
    for el in ET.fromstring(data).iter():
        for k, v in el.attrib.items():
            n += 1
    return n
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    for _ in range(200):
        une()
    best = min(best, (time.perf_counter() - t) / 200)
print(best * 1e6)
)PY";

double foreignBenchPython(const fs::path& fichier) {
    char modele[] = "/tmp/arl-bench-etree-XXXXXX";
    const int fd = ::mkstemp(modele);
    if (fd < 0) return -1;
    if (::write(fd, kForeignPython, std::char_traits<char>::length(kForeignPython)) < 0) return -1;
    ::close(fd);
    const std::string commande = "/usr/bin/python3 '" + std::string(modele) + "' '" + fichier.string() + "'";
    double us = -1;
    if (FILE* f = ::popen(commande.c_str(), "r")) {
        if (std::fscanf(f, "%lf", &us) != 1) us = -1;
        ::pclose(f);
    }
    ::unlink(modele);
    return us;
}

PhotoContext foreignBenchPhoto() {
    PhotoContext c;
    c.anchor = {5200, false, true};
    c.hasTint = true;
    c.tint = 4;
    c.orientation = 1;
    c.make = "Canon";
    c.model = "Canon EOS 600D";
    c.lens = "EF-S15-85mm f/3.5-5.6 IS USM";
    c.aspectRatio = 1394.0 / 930;
    c.forPhoto = true;
    return c;
}

void XmpSidecar(benchmark::State& state) {
    static const std::string xmp = foreignBenchLire("sidecars/IMG_5910.xmp");
    if (xmp.empty()) return state.SkipWithError("testdata absent");
    const PhotoContext photo = foreignBenchPhoto();
    for (auto _ : state) {
        auto p = vantorel::presets::parseLightroomXmp(xmp, nullptr, &photo);
        if (!p) state.SkipWithError("not converted");
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0 && state.threads() == 1) {
        const double python = foreignBenchPython(fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp");
        state.counters["python_us_per_file"] = python;
    }
}
BENCHMARK(XmpSidecar)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The template and the XMP conversion of its packet, alternated in one loop
// so that both meet the same caches: counters lrtemplate_us, packet_xmp_us
// and their ratio.
void LrTemplate(benchmark::State& state) {
    const std::string texte = foreignBenchLire("presets/lrtemplate/Ossington 2.lrtemplate");
    const auto paquet = vantorel::presets::paquetXmpLrtemplate(texte);
    if (!paquet) return state.SkipWithError("testdata absent");
    double modele = 0, xmp = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vantorel::presets::parseLightroomXmp(*paquet));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vantorel::presets::parseLightroomLrtemplate(texte));
        const auto t2 = std::chrono::steady_clock::now();
        xmp += std::chrono::duration<double, std::micro>(t1 - t0).count();
        modele += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["lrtemplate_us"] = modele / n;
    state.counters["packet_xmp_us"] = xmp / n;
    state.counters["ratio"] = modele / xmp;
}
BENCHMARK(LrTemplate)->Unit(benchmark::kMicrosecond);

void TemplatePacket(benchmark::State& state) {
    const std::string texte = foreignBenchLire("presets/lrtemplate/Ossington 2.lrtemplate");
    if (texte.empty()) return state.SkipWithError("testdata absent");
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::paquetXmpLrtemplate(texte));
}
BENCHMARK(TemplatePacket)->Unit(benchmark::kMicrosecond);

void XmpOfTemplatePacket(benchmark::State& state) {
    const auto paquet =
        vantorel::presets::paquetXmpLrtemplate(foreignBenchLire("presets/lrtemplate/Ossington 2.lrtemplate"));
    if (!paquet) return state.SkipWithError("testdata absent");
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::parseLightroomXmp(*paquet));
}
BENCHMARK(XmpOfTemplatePacket)->Unit(benchmark::kMicrosecond);

void CaptureOneStyle(benchmark::State& state) {
    const std::string texte = foreignBenchLire("presets/costyle/Kodak Portra 400.costyle");
    if (texte.empty()) return state.SkipWithError("testdata absent");
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::parseCaptureOneStyle(texte));
}
BENCHMARK(CaptureOneStyle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_foreign_presets
