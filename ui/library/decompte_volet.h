#pragma once
// The figures of one counting pass of the sources panel: rejected photos,
// recent imports, recently edited photos and the capture calendar, for one
// date bound. Computed from the catalogue on any thread; a plain value that
// crosses to the interface thread by copy.

#include <QByteArray>
#include <QSet>

#include <map>

namespace vantorel {

class Catalog;

struct DecompteVolet {
    qint64 generation = 0;   // the count request that produced it
    QByteArray borne;        // "yyyy-MM-ddTHH:mm:ss" UTC, 30 days before the request
    qint64 rejetees = 0;     // flag -1
    qint64 imports = 0;      // not rejected, imported at or after the bound
    QSet<qint64> retouches;  // newest develop step at or after the bound
    std::map<int, std::map<int, qint64>> calendrier;  // year -> month 1..12 -> not-rejected photos
    bool calcule = false;    // true in every record a pass produced
};

// One pass over `catalog` for `borne` (null catalogue: the empty record),
// `generation` 0 and `calcule` true. A capture time counts in a month when it
// has at least seven characters, its fifth is "-", its year (leading digits of
// the first four) is at least 1 and its month (leading digits of the two after
// the dash) is 1 to 12. Any thread; the catalogue locks its own reads.
DecompteVolet calculerDecompteVolet(Catalog* catalog, const QByteArray& borne);

} // namespace vantorel
