#include "catalog/photo_filter.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "catalog/smart_rules.h"
#include "catalog/text_search.h"

namespace vantorel {
namespace {

// std::map objects: keys come out in alphabetical order, as rule texts are stored.
using FilterJson = nlohmann::json;

FilterJson filterRule(const char* field, const char* op, FilterJson value) {
    FilterJson r = FilterJson::object();
    r["field"] = field;
    r["op"] = op;
    r["value"] = std::move(value);
    return r;
}

FilterJson filterBound(const std::optional<double>& b) { return b ? FilterJson(*b) : FilterJson(); }

FilterJson filterText(const std::string& s) { return s.empty() ? FilterJson() : FilterJson(s); }

// Texts coming from photo metadata may hold bytes that are not UTF-8; JSON
// cannot carry them, so they are written as U+FFFD instead of failing the dump.
std::string filterDump(const FilterJson& j) {
    return j.dump(-1, ' ', false, FilterJson::error_handler_t::replace);
}

struct FilterCriteria {
    FilterJson rules = FilterJson::array();
    std::int32_t count = 0;
    std::vector<std::string> untranslatable;

    void add(FilterJson rule) {
        rules.push_back(std::move(rule));
        ++count;
    }
};

FilterCriteria filterCriteria(const PhotoFilter& f) {
    FilterCriteria c;
    if (f.minRating > 0) c.add(filterRule("rating", ">=", f.minRating));
    switch (f.flagCriterion) {
    case 3: c.add(filterRule("flag", "!=", -1)); break;
    case 2: c.add(filterRule("flag", "=", -1)); break;
    case 1: c.add(filterRule("flag", "=", 1)); break;
    default: break;
    }
    if (f.restrictToIds) {
        // An empty allowed list must match nothing, not everything.
        c.add(filterRule("photoId", "in", f.photoIds.empty() ? FilterJson::array({-1}) : FilterJson(f.photoIds)));
    }
    if (!f.colorLabel.empty()) c.add(filterRule("colorLabel", "=", f.colorLabel));
    if (f.fileKind == "raw" || f.fileKind == "jpeg" || f.fileKind == "png" || f.fileKind == "tiff") {
        c.add(filterRule("fileKind", "=", f.fileKind));
    }
    if (compileRechercheTexte(f.searchText).sql != "1=1") c.add(filterRule("search", "matches", f.searchText));
    if (!f.cameraContains.empty()) c.add(filterRule("cameraModel", "contains", f.cameraContains));
    if (!f.cameraModels.empty()) c.add(filterRule("cameraModel", "in", f.cameraModels));
    if (!f.lenses.empty()) c.add(filterRule("lens", "in", f.lenses));
    if (!f.extensions.empty()) c.add(filterRule("ext", "in", f.extensions));
    if (!f.keywordPaths.empty()) c.add(filterRule("keywordPath", "in", f.keywordPaths));
    if (!f.folders.empty()) c.add(filterRule("folder", "in", f.folders));
    if (!f.albumIds.empty()) c.add(filterRule("album", "in", f.albumIds));
    if (!f.orientations.empty()) c.add(filterRule("orientation", "in", f.orientations));
    if (f.edited != 0) c.add(filterRule("edited", "=", f.edited == 1));
    const std::pair<const char*, const ValueRange*> ranges[] = {
        {"focalLen", &f.focalLenRange},
        {"aperture", &f.apertureRange},
        {"shutter", &f.shutterRange},
        {"iso", &f.isoRange},
    };
    for (const auto& [field, range] : ranges) {
        if (range->hasBound()) {
            c.add(filterRule(field, "range", FilterJson::array({filterBound(range->min), filterBound(range->max)})));
        }
    }
    if (!f.capturedFrom.empty() || !f.capturedTo.empty()) {
        c.add(filterRule("capturedAt", "range",
                         FilterJson::array({filterText(f.capturedFrom), filterText(f.capturedTo)})));
    }
    if (!f.personIds.empty()) {
        ++c.count;
        c.untranslatable.push_back("personnes (la reconnaissance des personnes n'est pas encore livrée)");
    }
    if (!f.folderPrefix.empty()) c.rules.push_back(filterRule("folder", "startsWith", f.folderPrefix));
    return c;
}

FilterJson filterGroup(FilterJson rules) {
    FilterJson g = FilterJson::object();
    g["match"] = "all";
    g["rules"] = std::move(rules);
    return g;
}

}  // namespace

CriteriaRules reglesDesCriteres(const PhotoFilter& filter) {
    FilterCriteria c = filterCriteria(filter);
    CriteriaRules out;
    out.rulesJson = filterDump(filterGroup(std::move(c.rules)));
    out.criteriaCount = c.count;
    out.untranslatable = std::move(c.untranslatable);
    return out;
}

CriteriaRules reglesAvecPortee(const PhotoFilter& filter, const SourceCollectionRow& source) {
    FilterCriteria c = filterCriteria(filter);
    CriteriaRules out;
    out.criteriaCount = c.count;
    out.untranslatable = std::move(c.untranslatable);

    if (filter.collectionId >= 0) {
        FilterJson scope;
        if (source.found && (source.kind == 0 || source.kind == 2)) {
            // "album" also takes the collections below, for a hand-made one too.
            scope = filterRule("album", "=", filter.collectionId);
        } else if (source.found && source.kind == 1) {
            FilterJson stored = FilterJson::parse(source.rules_json, nullptr, false);
            if (!stored.is_discarded() && stored.is_object() && compileSmartRules(source.rules_json)) {
                // Only an object with "rules" reads back as a nested group; an
                // empty stored group "{}" would otherwise become a field-less rule.
                if (!stored.contains("rules")) stored["rules"] = FilterJson::array();
                scope = std::move(stored);
            } else {
                out.untranslatable.push_back("portée : les règles de l'album intelligent courant sont illisibles");
            }
        } else {
            out.untranslatable.push_back("portée : l'album courant n'existe plus");
        }
        if (!scope.is_null()) c.rules.insert(c.rules.begin(), std::move(scope));
    }

    out.rulesJson = filterDump(filterGroup(std::move(c.rules)));
    std::string error;
    if (!compileSmartRules(out.rulesJson, &error)) out.untranslatable.push_back("règles : " + error);
    return out;
}

}  // namespace vantorel
