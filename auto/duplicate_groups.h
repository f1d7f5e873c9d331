#pragma once
// Near-duplicate groups of hashed photos: two photos whose difference hashes
// differ by at most a number of bits, and whose capture times or exposures
// agree, fall in one group; groups are the connected components of those
// pairs. Pure functions of their arguments: any thread.

#include "catalog/stack_records.h"

#include <QMetaType>

#include <cstdint>
#include <vector>

namespace vantorel {

// One group of near-duplicates: at least two photo ids, ascending. Copyable
// and known to Qt's meta-types, so a list travels through queued signals.
struct DuplicateGroup {
    std::vector<std::int64_t> photoIds;
    bool operator==(const DuplicateGroup&) const = default;
};

// Whether two photos whose hashes match may be grouped: capture times (ISO
// 8601, Qt::ISODate) both valid and at most maxSeconds apart; else aperture,
// shutter and ISO each within 2 % of the larger plus 0.0001 (two photos
// without any exposure value agree); else only when neither has a capture
// time. A time present but unreadable never passes the last test.
bool exifGuardAllows(const PhashEntry& a, const PhashEntry& b, int maxSeconds);

// The groups of entries linked, directly or through a chain, by pairs whose
// Hamming distance is at most maxHamming (clamped to 0..64) and that
// exifGuardAllows passes. Each group's ids ascending, the groups by their
// first id; single entries are left out. Ids must be unique.
//
// The result is that of the scan of every pair; below 16 bits the pairs are
// found through a multi-index (maxHamming + 1 disjoint bit chunks: two hashes
// within maxHamming bits agree on a whole chunk at least), so 100,000 photos
// are grouped in a fraction of a second.
std::vector<DuplicateGroup> groupDuplicates(const std::vector<PhashEntry>& entries, int maxHamming, int maxSeconds);

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::DuplicateGroup)
Q_DECLARE_METATYPE(std::vector<vantorel::DuplicateGroup>)
