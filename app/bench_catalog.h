#pragma once
// The catalogue benchmark (--bench-catalog N): a fresh catalogue in a
// temporary folder filled with N synthetic photos, then the insertion, a
// batch of metadata changes, reopening, the library queries, a smart
// collection and a keyword batch timed, one line each on standard output.
// The folder is removed before it returns; no user catalogue or setting is
// touched. Interface thread.

#include <cstdint>
#include <ostream>

#include "catalog/photo_record.h"

namespace vantorel::demarrage {

inline constexpr long long kBenchCataloguePhotosParDefaut = 100000;

// Photo i of the benchmark: "/synthetique/<i/1000>/IMG_<i, 6 digits>.ARW"
// with its size, capture time, camera, lens and exposure derived from i.
PhotoRecord photoSynthetique(long long i);

// Exit code: 0 done, 1 failure. A count below 1 means 100000.
int runBenchCatalog(long long n);
int runBenchCatalog(long long n, std::ostream& out, std::ostream& err);

}  // namespace vantorel::demarrage
