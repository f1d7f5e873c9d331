// Positions read from XMP texts: never crashes; a position found has a
// finite latitude and longitude and, when present, a finite altitude.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "metadata/geotag.h"

// Looks for a position in the input and aborts if one is returned with a number that is not
// finite. The seeds give coordinates as attributes and as elements, the latter under another
// namespace prefix, in several notations: 48,51.396N is 48 + 51.396 / 60 = 48.8566 degrees, while
// 2,21,7.92W adds seconds.
ARL_FUZZ_SEEDS({
    arl_fuzz::seedTestdata("sidecars", {".xmp"});
    arl_fuzz::seed("gps_attributes",
                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                   "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"48,51.396N\" "
                   "exif:GPSLongitude=\"2,21,7.92W\" exif:GPSAltitude=\"120/1\" exif:GPSAltitudeRef=\"1\"/>"
                   "</rdf:RDF></x:xmpmeta>");
    arl_fuzz::seed("gps_elements",
                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                   "<rdf:Description xmlns:e=\"http://ns.adobe.com/exif/1.0/\"><e:GPSLatitude> 12,30S </e:GPSLatitude>"
                   "<e:GPSLongitude>100.5E</e:GPSLongitude><e:GPSAltitude>35/2</e:GPSAltitude></rdf:Description>"
                   "</rdf:RDF></x:xmpmeta>");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view covers the input without copying it and has no terminating zero, so the parser must
    // stop at its size.
    const auto p = vantorel::geo::parseGpsFromXmpText(std::string_view(reinterpret_cast<const char*>(data), size));
    // Finding no position is a valid result. The altitude is optional too, and is tested before it
    // is read.
    if (p && (!std::isfinite(p->latitude) || !std::isfinite(p->longitude) ||
              (p->altitude && !std::isfinite(*p->altitude))))
        std::abort();
    return 0;
}
