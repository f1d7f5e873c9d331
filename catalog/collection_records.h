#pragma once
// Rows of the two trees with which the user organises photos: collections
// (manual collections, smart collections and sets, in one tree) and keywords.
// Reachable as Catalog::CollectionRecord and Catalog::KeywordRecord.

#include <cstdint>
#include <string>

namespace vantorel {

// What a collection row holds (the `kind` column).
enum CollectionKind : int {
    kCollectionManual = 0,  // a hand-made list of photos (collection_photos rows)
    kCollectionSmart = 1,   // rulesJson selects the photos; no stored members
    kCollectionSet = 2,     // groups the collections beneath it; no stored members
};

// One row of Catalog::listCollections.
struct CollectionRecord {
    std::int64_t id = -1;        // -1 until read
    std::int64_t parentId = -1;  // -1 at the top level
    std::string name;            // UTF-8
    int kind = kCollectionManual;
    std::string rulesJson;       // smart-collection rule text; empty for the other kinds
    std::int64_t photoCount = 0; // stored members that still exist (0 for smart collections and sets)
    std::int64_t coverPhotoId = -1;  // -1 when the collection has no eligible member
};

// One row of Catalog::keywordTree.
struct KeywordRecord {
    std::int64_t id = -1;        // -1 until read
    std::int64_t parentId = -1;  // -1 at the top level
    std::string name;            // UTF-8, compared exactly
};

}  // namespace vantorel
