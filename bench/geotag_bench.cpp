// GPX geotagging: a 100,000-point track parsed from memory and from its file,
// against Python's ElementTree parsing the same file (/usr/bin/python3,
// time inside the interpreter, start-up excluded), and 1,000,000 capture
// times placed on it.
//
//   taskset -c 0,1 build/bench/arl_bench_metadata geotag

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "metadata/geotag.h"

namespace banc_geotag {

namespace {

namespace fs = std::filesystem;
using namespace vantorel::geo;

// Measures reading a GPS track and placing capture times on it. trackBytes builds the GPX text
// once in memory, and trackFile writes that same text to a file once, so the in-memory parse, the
// file parse and the Python peer all read identical content. The correlation benchmark parses the
// track a single time before its loop and then looks up prepared time texts. Setup failures and
// short parses are reported as skipped runs.
constexpr int kPoints = 100000;
constexpr int kCaptures = 1000000;
constexpr std::int64_t kStart = 1717228800;  // 2024-06-01T08:00:00Z

std::string isoText(std::int64_t t) {
    const std::int64_t day = t / 86400, s = t % 86400;
    // June 2024 only: the track spans about 28 hours.
    char buf[32];
    // Day 19875 since the epoch is 1 June 2024, so kStart, with 28,800 seconds left in its day,
    // prints as 2024-06-01T08:00:00Z. The day number is right only for times within that month.
    std::snprintf(buf, sizeof buf, "2024-06-%02lldT%02lld:%02lld:%02lldZ", (long long)(day - 19875 + 1),
                  (long long)(s / 3600), (long long)(s / 60 % 60), (long long)(s % 60));
    return buf;
}

// One point a second, as a logger writes them, with elevation.
const std::string& trackBytes() {
    static const std::string bytes = [] {
        std::string s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>bench</name><trkseg>\n";
        for (int i = 0; i < kPoints; ++i) {
            char line[200];
            // A line is about 100 characters, well within the buffer. Latitude climbs from 45.8 to
            // 46.79999, while elevation rises from 1000 to 1249.5 and starts again every 500
            // points.
            std::snprintf(line, sizeof line,
                          "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time></trkpt>\n",
                          45.8 + i * 1e-5, 6.8 + i * 7e-6, 1000 + (i % 500) * 0.5, isoText(kStart + i).c_str());
            s += line;
        }
        s += "</trkseg></trk>\n</gpx>\n";
        return s;
    }();
    return bytes;
}

// Never destroyed, so that the removal at exit still finds it.
const std::string& trackFile() {
    static const std::string* path = [] {
        std::error_code ec;
        // /dev/shm is held in memory on Linux, which keeps disk speed out of the file benchmarks.
        // The overload with ec reports a missing folder as false instead of throwing.
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps two runs at the same time from sharing a file.
        auto* p = new std::string((base / ("arl-bench-gpx-" + std::to_string(::getpid()) + ".gpx")).string());
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before the path is returned.
        std::ofstream(*p, std::ios::binary) << trackBytes();
        // By the time the handler runs, path is initialized, so trackFile() just returns it.
        // atexit takes a plain function pointer, so the lambda can't capture p.
        std::atexit([] { std::remove(trackFile().c_str()); });
        return p;
    }();
    return *path;
}

void BM_ParseGpx(benchmark::State& state) {
    const std::string& bytes = trackBytes();
    for (auto _ : state) {
        std::string error;
        const auto track = parseGpx(bytes, &error);
        // The point count is checked as well, so a parse that stops early doesn't pass for a fast
        // one.
        if (!track || track->points.size() != std::size_t(kPoints)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(track);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_ParseGpx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseGpxFile(benchmark::State& state) {
    const std::string& path = trackFile();
    for (auto _ : state) {
        std::string error;
        const auto track = parseGpxFile(path, &error);
        if (!track || track->points.size() != std::size_t(kPoints)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(track);
    }
}
BENCHMARK(BM_ParseGpxFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// xml.etree.ElementTree.parse of the same file, timed inside Python.
void BM_PythonElementTreeParse(benchmark::State& state) {
    if (::access("/usr/bin/python3", X_OK) != 0) return state.SkipWithError("/usr/bin/python3 missing");
    // The shell keeps the line break inside the double quotes, so Python receives two lines of
    // code; the path that follows them becomes sys.argv[1].
    const std::string command =
        "/usr/bin/python3 -c \"import sys,time,xml.etree.ElementTree as ET\n"
        "t=time.perf_counter(); ET.parse(sys.argv[1]); print(time.perf_counter()-t)\" " + trackFile();
    for (auto _ : state) {
        FILE* p = ::popen(command.c_str(), "r");
        double seconds = -1;
        // -1 marks failure, whether the pipe didn't open or the output held no number; a measured
        // duration can't be negative.
        if (p == nullptr || std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
        // Closed even when no number was read, since pclose also waits for the child to end.
        if (p) ::pclose(p);
        if (seconds < 0) return state.SkipWithError("python failed");
        // Hands over Python's own measurement; the process start and the import are outside it.
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_PythonElementTreeParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000,000 capture times (camera texts without a zone) over the track,
// some outside it.
void BM_Correlate1M(benchmark::State& state) {
    std::string error;
    const auto track = parseGpx(trackBytes(), &error);
    if (!track) return state.SkipWithError("parse failed");
    std::vector<std::string> captures;
    captures.reserve(kCaptures);
    for (int i = 0; i < kCaptures; ++i) {
        // The remainder binds before the additions: i = 6 gives 606, so 6 seconds after the start.
        // Offsets run from -600 to 100,599 while the track ends at 99,999, so both ends have times
        // outside it. 101 shares no factor with 101,200, so each second is visited once before
        // repeats begin, in jumps rather than in sorted order.
        std::string t = isoText(kStart - 600 + std::int64_t(i) * 101 % (kPoints + 1200));
        // Drops the final Z, leaving a text without a zone.
        t.pop_back();
        captures.push_back(std::move(t));
    }
    int matched = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter shows the matches of one pass and not their sum.
        matched = 0;
        for (const std::string& c : captures) matched += correlate(*track, c, 0, 300).has_value() ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["placed"] = matched;
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCaptures);
}
BENCHMARK(BM_Correlate1M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_geotag
