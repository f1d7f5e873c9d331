#pragma once
// The library's query: one value record by which every view asks the
// catalogue for photos, and its translation into a smart-collection rule text
// (see catalog/smart_rules.h), which the photo queries compile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// Bounds of a numeric criterion; an absent bound is open. As soon as one bound
// is present, photos whose value is 0 or less (not recorded) no longer match.
struct ValueRange {
    std::optional<double> min;
    std::optional<double> max;

    bool hasBound() const { return min.has_value() || max.has_value(); }
    bool operator==(const ValueRange&) const = default;
};

// The defaults list every photo of the catalogue by capture date. A plain
// copyable value; any thread.
struct PhotoFilter {
    std::int32_t minRating = 0;       // lowest star rating, always applied
    std::int32_t flagCriterion = 0;   // 0 none, 1 picked, 2 rejected, 3 not rejected
    std::int32_t rejectedView = 0;    // 0 all, 1 rejected hidden, 2 rejected only
    std::string colorLabel;           // exact colour label; empty = no criterion
    std::string searchText;           // search expression (catalog/text_search.h)
    std::string cameraContains;       // text the camera model contains (ASCII case ignored)
    std::int64_t collectionId = -1;   // source collection; negative = none
    std::string folderPrefix;         // source folder: dir_path begins with these bytes
    std::string fileKind;             // "raw", "jpeg", "png" or "tiff"; other = no criterion
    bool hideJpegTwins = false;       // hide JPEG/HEIC photos that have a RAW twin
    bool collapseStacks = false;      // a collapsed stack shows one representative
    std::vector<std::string> cameraModels;  // camera model equals one of these
    std::vector<std::string> lenses;        // lens is one of these
    std::vector<std::string> extensions;    // ext is one of these
    std::vector<std::string> keywordPaths;  // a keyword at or below one of these paths
    std::vector<std::string> folders;       // in one of these folders or below
    std::vector<std::int64_t> albumIds;     // in one of these collections or below
    std::vector<std::string> orientations;  // "portrait", "landscape", "square"
    std::int32_t edited = 0;          // 0 none, 1 with develop history, 2 without
    ValueRange focalLenRange;
    ValueRange apertureRange;
    ValueRange shutterRange;
    ValueRange isoRange;
    std::string capturedFrom;         // first capture day "AAAA-MM-JJ", inclusive
    std::string capturedTo;           // last capture day, inclusive
    std::vector<std::int64_t> personIds;  // people: not evaluable, any id matches nothing
    bool restrictToIds = false;       // only the photos of photoIds
    std::vector<std::int64_t> photoIds;
    std::int32_t sortKey = 0;         // 0 capture date, 1 file name, 2 rating, 3 import date
    bool sortDescending = false;

    // Same criteria and order: both list the same rows.
    bool operator==(const PhotoFilter&) const = default;
};

// A filter translated into rules.
struct CriteriaRules {
    std::string rulesJson;                    // compact rule text of one "all" group
    std::int32_t criteriaCount = 0;           // criteria set (source folder excepted)
    std::vector<std::string> untranslatable;  // one message per criterion or scope without rule form
};

// The filter's criteria as one group {"match":"all","rules":[...]}, one rule
// per set criterion in a fixed order, the source folder last as a
// "startsWith" rule. Reads nothing else; any thread.
CriteriaRules reglesDesCriteres(const PhotoFilter& filter);

// What was read of a filter's source collection ("SELECT kind, rules_json FROM
// collections WHERE id = ?"): found is false for a missing row or a failed read.
struct SourceCollectionRow {
    bool found = false;
    std::int32_t kind = 0;
    std::string rules_json;
};

// The rule text of a smart collection selecting what the filter shows inside
// its source collection: the criteria behind a scope rule for `source` (only
// consulted when filter.collectionId is not negative). Never fails: a missing
// or unreadable source and rules that do not compile are reported in
// untranslatable (criteria, then scope, then compile entry). Catalog's
// smartRulesForFilter reads the row and calls this.
CriteriaRules reglesAvecPortee(const PhotoFilter& filter, const SourceCollectionRow& source);

}  // namespace vantorel
