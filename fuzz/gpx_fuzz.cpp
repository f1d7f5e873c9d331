// GPX documents and time texts: never crashes; a track holds only points
// with finite positions, sorted by time, each time being its text's; an
// error comes with the reader's message. The input is also read as a time
// text, whose value stays within the range its fields allow.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "metadata/geotag.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("gpx", {".gpx"});
    arl_fuzz::seed("times", "<gpx><trk><trkseg><trkpt lat=\"1e2\" lon=\"-0.5\"><ele>nan</ele>"
                            "<time>2024-02-30t23:59:60.5-0930</time></trkpt><wpt lat=\"inf\" lon=\"1\">"
                            "<time>2024-06-01 12:00:00+02:</time></wpt></trkseg></trk></gpx>");
    arl_fuzz::seed("time_text", "2024-06-01T14:00:00+02:00");
    arl_fuzz::seed("entities", "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"1\">]>"
                               "<gpx><wpt lat=\"&a;\" lon=\"2\"><time>2024-06-01T12:00:00Z</time></wpt></gpx>");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::geo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto t = iso8601ToEpoch(bytes)) {
        // Years 0000 to 9999, zones of at most 99:99.
        if (*t < -62167219200LL - 400000 || *t > 253402300800LL + 400000) std::abort();
    }

    std::string error;
    const auto track = parseGpx(bytes, &error);
    if (!track) {
        if (error.rfind("GPX illisible : ", 0) != 0) std::abort();
        return 0;
    }
    const GpxPoint* previous = nullptr;
    for (const GpxPoint& p : track->points) {
        if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || !std::isfinite(p.ele)) std::abort();
        if (!p.hasEle && p.ele != 0) std::abort();
        const auto t = iso8601ToEpoch(p.timeText);
        if (!t || *t != p.time) std::abort();
        if (previous && previous->time > p.time) std::abort();
        previous = &p;
    }
    if (!track->points.empty()) {
        const auto m = correlate(*track, track->points.front().timeText, 0, 0);
        if (!m || m->time != track->points.front().time) std::abort();
    }
    return 0;
}
