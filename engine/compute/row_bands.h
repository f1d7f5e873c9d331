#pragma once
// Short-lived std::thread bands for the pixel loops of decoding and colour
// conversion: rows are cut into contiguous bands, one thread each, joined
// before returning. Internal to decode/ and color/.

#include <cstdint>
#include <functional>

namespace vantorel::detail {

// Processors this process may run on (its CPU affinity), at least 1.
int filsMateriel();

// Runs body(first, last) over [0, rows). With T = min(max(hardware, 1),
// maxThreads): on the calling thread as one range when work < threshold,
// hardware < 2 or rows < T; otherwise bands of ceil(rows / T) rows on T
// threads. The first exception of a band is rethrown after every join.
void executerEnBandes(int rows, int64_t work, int64_t threshold, int maxThreads,
                      int hardware, const std::function<void(int, int)>& body);

}  // namespace vantorel::detail
