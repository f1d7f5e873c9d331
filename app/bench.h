#pragma once
// The engine benchmark (--bench): one RAW file decoded, rendered through the
// real engine in the situations the develop view meets, previewed, exported
// and thumbnailed, one timing per line on standard output ("name: value", in
// milliseconds unless the name says otherwise; comments start with "# ").
// Everything it writes to disk lives in temporary folders removed before it
// returns. Interface thread; it starts one competing render thread of its own.

#include <QString>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/render/render_cache.h"

namespace vantorel::exporter {
struct ExportSettings;
}

namespace vantorel::demarrage {

// One export as the benchmark sees it.
struct ResultatExportBanc {
    bool ok = false;
    std::string cheminSortie;  // the written file
    std::string erreur;        // French message when !ok
};

// Exports one photo record (its develop JSON) under the settings into their
// destination folder; no cancel flag, no progress callback.
using ExportateurBanc = std::function<ResultatExportBanc(const PhotoRecord&, const exporter::ExportSettings&)>;

// The program's exporter: exporter::exportPhoto.
ExportateurBanc exportateurDuProgramme();

// Decodes a RAW file (RawDecoder::decode's contract).
using DecodeurBanc =
    std::function<std::optional<ImageBuffer>(const std::string& chemin, const DecodeOptions&, std::string* erreur)>;

// What runBench works with; the defaults are the program's own.
struct ServicesBanc {
    DecodeurBanc decoder;      // empty: RawDecoder::decode
    ExportateurBanc exporter;  // empty: exportateurDuProgramme()
};

// Exit code: 0 done, 1 half-size decode failed (or the engine failed), 2 no
// usable file or an invalid ARL_BENCH_VERSION. An empty path takes the first
// "*.arw" or "*.ARW" of "test-assets/local" (by name) in the working folder.
int runBench(const QString& chemin);
int runBench(const QString& chemin, const ServicesBanc& services, std::ostream& out, std::ostream& err);

// The three settings records of the benchmark at render version `version`.
engine::DevelopParams reglagesBase(int version);
engine::DevelopParams reglagesCharges(int version);
engine::DevelopParams reglagesRepresentatifs(int version);

// Adds 1 to the highlights, a result above 100 becoming -100.
void avancerHautesLumieres(engine::DevelopParams& reglages);

// The 95th-percentile feedback latency (ms) of 40 renders started at
// debuts[i] and ended at fins[i] (steady-clock nanoseconds): input events
// every 8 ms from debuts[0] while before debuts[39], each answered by the
// first render starting at or after it; 0 when there is no event.
double p95Retour(const long long (&debuts)[40], const long long (&fins)[40]);

// Simulated slider feedback: 40 renders through `cache` (source key 1), each
// after avancerHautesLumieres on `reglages`; returns p95Retour of them.
double latenceRetourP95(engine::DevelopParams& reglages, const ImageBuffer& image, engine::RenderCache& cache);

}  // namespace vantorel::demarrage
