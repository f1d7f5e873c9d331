#pragma once
// A listing that takes over the records of an earlier one: Catalog::listPhotos
// reads every column of every matching row; listPhotosAfter reads the rows
// the catalogue's connection changed (updated, inserted, deleted) since the
// earlier listing in full, and for the others copies the earlier record,
// with the stack size, the has_jpeg mark and the order worked out afresh.
// The result is the one listPhotos would give.

#include <cstdint>
#include <vector>

#include "catalog/photo_record.h"

namespace vantorel {

class Catalog;
struct PhotoFilter;

// Where a listing stands in its catalogue's changes. The zero mark stands
// nowhere: a listing after it reads every row.
struct ListingMark {
    std::uint64_t epoch = 0;    // one catalogue's content, 0: none
    std::uint64_t changes = 0;  // changes of its photos rows counted before the listing
};

// listPhotos(filter), reusing the records of `previous` (a listing of this
// catalogue, unmodified, whose mark is previousMark) for the photos left
// unchanged since. `mark` (when not null) receives the new listing's mark,
// zero when a later listing cannot rely on it (a listing inside a
// transaction, or read while a write held the catalogue). Any thread, as
// listPhotos; `previous` must not change during the call.
std::vector<PhotoRecord> listPhotosAfter(const Catalog& catalog, const PhotoFilter& filter,
                                         const std::vector<PhotoRecord>& previous, const ListingMark& previousMark,
                                         ListingMark* mark);

}  // namespace vantorel
