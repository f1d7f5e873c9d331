// Look tables in base 85:
// - RgbContent: decoderContenuTableRgb of a real-sized RGB table (random
//   deltas: about 197 KB of zlib stream, 246,000 base-85 digits);
//   RgbReference: zlib's inflate plus MD5 and SHA-256 of the same block, the
//   floor of any decoder; RgbRatio alternates both in one loop (counters
//   decoder_ms, reference_ms, ratio);
// - HsvDecode: decoderTableLook of a smooth 90 x 30 x 30 table (like a real
//   look's); HsvFingerprint: empreinteTableLook of it; HsvInflateFloor and
//   HsvMd5Floor: zlib's uncompress of its stream and MD5 of its block alone,
//   the floors of those two; HsvEncode for scale.
//
//   taskset -c 0 build/bench/arl_bench_presets look_tables

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/looks/look_profile.h"
#include "presets/base85.h"
#include "presets/look_table.h"
#include "presets/rgb_look_table.h"

namespace banc_look_tables {

namespace {

using vantorel::engine::dcp::TableHsv;
using vantorel::engine::looks::TableRgb3D;

void lookBenchU32(std::string& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o += char(uint8_t(v >> (8 * i)));
}

struct ContenuRgbBench {
    std::string bloc;     // 196,652 bytes
    std::string flux;     // zlib stream
    std::string contenu;  // length word and stream in base 85
};

const ContenuRgbBench& contenuRgbBench() {
    static const ContenuRgbBench c = [] {
        ContenuRgbBench r;
        std::mt19937 g(2024);
        lookBenchU32(r.bloc, 1);
        lookBenchU32(r.bloc, 1);
        lookBenchU32(r.bloc, 3);
        lookBenchU32(r.bloc, 32);
        for (int i = 0; i < 32 * 32 * 32 * 3; ++i) {
            const uint16_t d = uint16_t(g());
            r.bloc += char(uint8_t(d));
            r.bloc += char(uint8_t(d >> 8));
        }
        for (int i = 0; i < 3; ++i) lookBenchU32(r.bloc, i == 1 ? 1 : 0);  // sRGB primaries, sRGB curve, gamut 0
        const double montants[2] = {0.0, 1.0};
        for (const double m : montants) {
            uint64_t b;
            std::memcpy(&b, &m, 8);
            for (int i = 0; i < 8; ++i) r.bloc += char(uint8_t(b >> (8 * i)));
        }
        uLongf taille = compressBound(uLong(r.bloc.size()));
        r.flux.resize(taille);
        compress(reinterpret_cast<Bytef*>(r.flux.data()), &taille, reinterpret_cast<const Bytef*>(r.bloc.data()),
                 uLong(r.bloc.size()));
        r.flux.resize(taille);
        std::string s;
        lookBenchU32(s, uint32_t(r.bloc.size()));
        s += r.flux;
        vantorel::presets::ajouterBase85(r.contenu, reinterpret_cast<const uint8_t*>(s.data()), s.size());
        return r;
    }();
    return c;
}

// Inflate and both digests of the block: what any decoder must at least do.
void referenceRgbBench(const ContenuRgbBench& c, std::string& bloc) {
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(c.flux.data()));
    zs.avail_in = uInt(c.flux.size());
    zs.next_out = reinterpret_cast<Bytef*>(bloc.data());
    zs.avail_out = uInt(bloc.size());
    inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    benchmark::DoNotOptimize(vantorel::engine::looks::md5Hex(reinterpret_cast<const uint8_t*>(bloc.data()), bloc.size()));
    benchmark::DoNotOptimize(vantorel::engine::looks::sha256LookBytes(bloc));
}

void RgbContent(benchmark::State& state) {
    const ContenuRgbBench& c = contenuRgbBench();
    std::string erreur;
    for (auto _ : state) {
        TableRgb3D t;
        if (!vantorel::presets::decoderContenuTableRgb(c.contenu, &t, &erreur)) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(t);
    }
    state.counters["digits"] = double(c.contenu.size());
    state.counters["stream_bytes"] = double(c.flux.size());
}
BENCHMARK(RgbContent)->Unit(benchmark::kMillisecond);

void RgbReference(benchmark::State& state) {
    const ContenuRgbBench& c = contenuRgbBench();
    std::string bloc(c.bloc.size(), '\0');
    for (auto _ : state) referenceRgbBench(c, bloc);
}
BENCHMARK(RgbReference)->Unit(benchmark::kMillisecond);

void RgbRatio(benchmark::State& state) {
    const ContenuRgbBench& c = contenuRgbBench();
    std::string bloc(c.bloc.size(), '\0');
    double decodeur = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TableRgb3D t;
        benchmark::DoNotOptimize(vantorel::presets::decoderContenuTableRgb(c.contenu, &t, nullptr));
        const auto t1 = std::chrono::steady_clock::now();
        referenceRgbBench(c, bloc);
        const auto t2 = std::chrono::steady_clock::now();
        decodeur += std::chrono::duration<double, std::milli>(t1 - t0).count();
        reference += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["decoder_ms"] = decodeur / n;
    state.counters["reference_ms"] = reference / n;
    state.counters["ratio"] = decodeur / reference;
}
BENCHMARK(RgbRatio)->Unit(benchmark::kMillisecond);

// A smooth table, as looks hold: hue shift, saturation and value scales
// varying slowly over the grid.
TableHsv construireTableHsvBench() {
    TableHsv r;
    r.teintes = 90;
    r.saturations = 30;
    r.valeurs = 30;
    r.encodageSrgb = true;
    r.donnees.reserve(90 * 30 * 30 * 3);
    for (int v = 0; v < 30; ++v)
        for (int h = 0; h < 90; ++h)
            for (int s = 0; s < 30; ++s) {
                const double a = h * 4.0 * M_PI / 180.0;
                r.donnees.push_back(float(6.0 * std::sin(a) * s / 29.0));
                r.donnees.push_back(float(1.0 + 0.1 * std::cos(a) * (1.0 - v / 29.0)));
                r.donnees.push_back(float(1.0 - 0.05 * std::sin(2 * a) * s / 29.0));
            }
    return r;
}

// A plain function rather than a lambda, which GCC would first try to run at compile time.
const TableHsv& tableHsvBench() {
    static const TableHsv t = construireTableHsvBench();
    return t;
}

void HsvDecode(benchmark::State& state) {
    const std::string texte = vantorel::presets::encoderTableLook(tableHsvBench());
    std::string erreur;
    for (auto _ : state) {
        TableHsv t;
        if (!vantorel::presets::decoderTableLook(texte, &t, &erreur)) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(t);
    }
    state.counters["characters"] = double(texte.size());
}
BENCHMARK(HsvDecode)->Unit(benchmark::kMillisecond);

void HsvFingerprint(benchmark::State& state) {
    const TableHsv& t = tableHsvBench();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::empreinteTableLook(t));
}
BENCHMARK(HsvFingerprint)->Unit(benchmark::kMillisecond);

// The floors of the two above: zlib's uncompress of the same stream, MD5 of
// the same block.
void HsvInflateFloor(benchmark::State& state) {
    const std::string texte = vantorel::presets::encoderTableLook(tableHsvBench());
    const std::vector<uint8_t> flux = vantorel::presets::lireBase85Souple(texte);
    const std::size_t taille = vantorel::presets::serialiserTableLook(tableHsvBench()).size();
    std::vector<uint8_t> bloc(taille);
    for (auto _ : state) {
        uLongf sortie = uLongf(taille);
        uncompress(bloc.data(), &sortie, flux.data() + 4, uLong(flux.size() - 4));
        benchmark::DoNotOptimize(bloc.data());
    }
}
BENCHMARK(HsvInflateFloor)->Unit(benchmark::kMillisecond);

void HsvMd5Floor(benchmark::State& state) {
    const std::vector<uint8_t> bloc = vantorel::presets::serialiserTableLook(tableHsvBench());
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::engine::looks::md5Hex(bloc.data(), bloc.size()));
    state.counters["block_bytes"] = double(bloc.size());
}
BENCHMARK(HsvMd5Floor)->Unit(benchmark::kMillisecond);

void HsvEncode(benchmark::State& state) {
    const TableHsv& t = tableHsvBench();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::encoderTableLook(t));
}
BENCHMARK(HsvEncode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_look_tables
