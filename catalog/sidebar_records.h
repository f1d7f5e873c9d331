#pragma once
// Rows read for the library's side panels: the figures of the sources panel
// in one pass, and keyword paths counted over a set of photos. Reachable as
// Catalog::SourceCounts and Catalog::KeywordPathCount.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantorel {

// One counting pass over the whole library (Catalog::sourceCounts).
struct SourceCounts {
    std::int64_t rejected = 0;       // photos flagged -1
    std::int64_t importedSince = 0;  // not rejected, import time not empty and not before the bound
    // Not rejected photos by the first seven characters of their capture time,
    // for capture times of at least seven characters whose fifth is "-";
    // ascending byte order, counts above 0.
    std::vector<std::pair<std::string, std::int64_t>> capturePrefixes;
    // Photos whose newest develop-history step (highest step id) was created
    // at or after the bound, ascending.
    std::vector<std::int64_t> editedSince;
};

// A keyword path and the number of times it was found over the photos asked.
struct KeywordPathCount {
    std::string path;  // level names from the top joined by "/"
    std::int64_t photos = 0;
};

}  // namespace vantorel
