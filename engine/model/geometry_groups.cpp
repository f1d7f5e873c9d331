/*
 * Writes and reads the geometry, targeted colour, look matching, lcc and negative groups of the
 * develop JSON. Each group has a writer and a reader that must agree on keys and defaults, because
 * members or whole groups at their default may be left out and the reader then supplies the value.
 * Plain numbers listed in the shared field tables go through writeFields and readFields, which
 * take the whole record, and the code here handles the rest. Readers expect a freshly constructed
 * record: lists are appended to, and absent keys leave several members as they were.
 */
#include "engine/model/geometry_groups.h"

#include <algorithm>

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/json_number_arrays.h"
#include "engine/model/setting_fields.h"

namespace vantorel::engine::jsonio {

namespace {

// Applied on reading only, to the entries that are accepted.
constexpr std::size_t kGeomMaxGuides = 4;

// The switches, upright matrix and guides beside the table's numbers
// (setting_fields.h).
Json geomGroupJson(const DevelopParams& p) {
    const GeometrySettings& g = p.geometry;
    const GeometrySettings def;
    Json o = Json::object();
    writeFields(o, p, kChampsGeometrie);
    putBool(o, "flipH", g.flipH);
    putBool(o, "flipV", g.flipV);
    // Omitted at 0, which is also the reader's fallback; the same holds for upright. Changing one
    // side alone would alter records already saved.
    if (g.quarterTurns != 0) putInt(o, "quarterTurns", g.quarterTurns);
    if (g.upright != 0) putInt(o, "upright", g.upright);
    // Compared as a whole: one changed coefficient writes the full matrix, and an untouched one
    // writes no key.
    if (g.uprightH != def.uprightH) o["uprightH"] = numberArray(g.uprightH, def.uprightH);
    if (!g.guides.empty()) {
        Json list = Json::array();
        for (const GeometrySettings::Guide& gd : g.guides)
            list.push_back(numberArray(std::array<double, 4>{gd.x1, gd.y1, gd.x2, gd.y2},
                                       std::array<double, 4>{}));
        o["guides"] = std::move(list);
    }
    // Written only when true, so an absent key has to keep meaning false: the default in
    // GeometrySettings cannot change without altering what saved records mean.
    if (g.limiterCadre) putBool(o, "limiterCadre", true);
    return o;
}

void geomGroupRead(const Json& o, DevelopParams& r) {
    GeometrySettings& g = r.geometry;
    const GeometrySettings def;
    readFields(o, r, kChampsGeometrie);
    g.flipH = readBool(o, "flipH", def.flipH);
    g.flipV = readBool(o, "flipV", def.flipV);
    // Two lowest bits: -1 is three quarter turns, 5 is one.
    g.quarterTurns = readInt(o, "quarterTurns", 0) & 3;
    // Out-of-range values go to the nearest end: 9 becomes 5 and -2 becomes 0.
    g.upright = std::clamp(readInt(o, "upright", 0), 0, 5);
    // A matrix holding a non-finite number would make every pixel NaN.
    if (const Json* h = findMember(o, "uprightH")) takeNumberArray(*h, &g.uprightH, true);
    if (const Json* list = findMember(o, "guides"); list && list->is_array()) {
        for (const Json& e : *list) {
            // The test counts guides kept, not entries seen. In a list of five where the second is
            // refused, the other four are all taken; a fifth valid one would be ignored.
            if (g.guides.size() >= kGeomMaxGuides) break;
            // Filled afresh for each entry, so numbers from a refused entry cannot leak into the
            // next guide.
            std::array<double, 4> pts{};
            if (takeNumberArray(e, &pts)) g.guides.push_back({pts[0], pts[1], pts[2], pts[3]});
        }
    }
    g.limiterCadre = readBool(o, "limiterCadre", def.limiterCadre);
}

// Writes the selection and shift numbers whatever their value, and the later members only when
// they differ from zero, false or empty. The defaults passed along are what a non-finite number is
// replaced with.
Json geomTargetedJson(const TargetedColor& t) {
    const TargetedColor def;
    Json o = Json::object();
    putDouble(o, "refR", t.refR, def.refR);
    putDouble(o, "refG", t.refG, def.refG);
    putDouble(o, "refB", t.refB, def.refB);
    putDouble(o, "hueRange", t.hueRange, def.hueRange);
    putDouble(o, "satRange", t.satRange, def.satRange);
    putDouble(o, "lumRange", t.lumRange, def.lumRange);
    putDouble(o, "softness", t.softness, def.softness);
    putDouble(o, "variance", t.variance, def.variance);
    putDouble(o, "hueShift", t.hueShift, def.hueShift);
    putDouble(o, "satShift", t.satShift, def.satShift);
    putDouble(o, "lumShift", t.lumShift, def.lumShift);
    if (t.skin) putBool(o, "skin", true);
    // Skipping a zero works only while the default is 0 too. If def.uniHue became 5, a stored 0
    // would be left out and come back as 5.
    if (t.uniHue != 0) putDouble(o, "uniHue", t.uniHue, def.uniHue);
    if (t.uniChroma != 0) putDouble(o, "uniChroma", t.uniChroma, def.uniChroma);
    if (t.uniLum != 0) putDouble(o, "uniLum", t.uniLum, def.uniLum);
    if (!t.name.empty()) putText(o, "name", t.name);
    return o;
}

// Builds a separate value from one list entry, taking the default for each absent key. The keys
// have to match geomTargetedJson letter for letter, since a mismatch would simply read as an
// absent key.
TargetedColor geomTargetedRead(const Json& o) {
    const TargetedColor def;
    TargetedColor t;
    t.refR = readDouble(o, "refR", def.refR);
    t.refG = readDouble(o, "refG", def.refG);
    t.refB = readDouble(o, "refB", def.refB);
    t.hueRange = readDouble(o, "hueRange", def.hueRange);
    t.satRange = readDouble(o, "satRange", def.satRange);
    t.lumRange = readDouble(o, "lumRange", def.lumRange);
    t.softness = readDouble(o, "softness", def.softness);
    t.variance = readDouble(o, "variance", def.variance);
    t.hueShift = readDouble(o, "hueShift", def.hueShift);
    t.satShift = readDouble(o, "satShift", def.satShift);
    t.lumShift = readDouble(o, "lumShift", def.lumShift);
    t.skin = readBool(o, "skin", def.skin);
    t.uniHue = readDouble(o, "uniHue", def.uniHue);
    t.uniChroma = readDouble(o, "uniChroma", def.uniChroma);
    t.uniLum = readDouble(o, "uniLum", def.uniLum);
    t.name = readText(o, "name", def.name);
    return t;
}

Json geomMatchLookJson(const DevelopParams& p) {
    const MatchLook& m = p.matchLook;
    const MatchLook def;
    Json o = Json::object();
    putBool(o, "enabled", m.enabled);
    // Takes p rather than m because the field table addresses members from the record. The
    // "enabled" switch and the arrays are outside that table and are written by hand.
    writeFields(o, p, kChampsAccordModele);
    o["srcMean"] = numberArray(m.srcMean, def.srcMean);
    o["srcStd"] = numberArray(m.srcStd, def.srcStd);
    o["refMean"] = numberArray(m.refMean, def.refMean);
    o["refStd"] = numberArray(m.refStd, def.refStd);
    if (!m.refName.empty()) putText(o, "refName", m.refName);
    return o;
}

// Fills r.matchLook in place, as readFields works on the whole record. An absent array keeps what
// r already holds, which is the default in a new record.
void geomMatchLookRead(const Json& o, DevelopParams& r) {
    MatchLook& m = r.matchLook;
    const MatchLook def;
    m.enabled = readBool(o, "enabled", def.enabled);
    readFields(o, r, kChampsAccordModele);
    if (const Json* v = findMember(o, "srcMean")) takeNumbersEach(*v, &m.srcMean);
    if (const Json* v = findMember(o, "srcStd")) takeNumbersEach(*v, &m.srcStd);
    if (const Json* v = findMember(o, "refMean")) takeNumbersEach(*v, &m.refMean);
    if (const Json* v = findMember(o, "refStd")) takeNumbersEach(*v, &m.refStd);
    m.refName = readText(o, "refName", def.refName);
}

Json geomLccJson(const LccCorrection& l) {
    const LccCorrection def;
    Json o = Json::object();
    putBool(o, "enabled", l.enabled);
    o["coefR"] = numberArray(l.coefR, def.coefR);
    o["coefG"] = numberArray(l.coefG, def.coefG);
    o["coefB"] = numberArray(l.coefB, def.coefB);
    if (!l.refName.empty()) putText(o, "refName", l.refName);
    return o;
}

// Returns a complete value that replaces r.lcc, unlike the match and negative readers: no field
// table is involved, so the record is not needed.
LccCorrection geomLccRead(const Json& o) {
    const LccCorrection def;
    LccCorrection l;
    l.enabled = readBool(o, "enabled", def.enabled);
    if (const Json* v = findMember(o, "coefR")) takeNumbersEach(*v, &l.coefR);
    if (const Json* v = findMember(o, "coefG")) takeNumbersEach(*v, &l.coefG);
    if (const Json* v = findMember(o, "coefB")) takeNumbersEach(*v, &l.coefB);
    l.refName = readText(o, "refName", def.refName);
    return l;
}

Json geomNegativeJson(const DevelopParams& p) {
    const NegativeConversion& n = p.negative;
    const NegativeConversion def;
    Json o = Json::object();
    // The mode is stored as a word: 1 is "couleur", 2 is "nb" and other values become "off". A
    // record holding 7 would therefore read back as 0.
    putText(o, "mode", n.mode == 1 ? "couleur" : n.mode == 2 ? "nb" : "off");
    putDouble(o, "baseR", n.baseR, def.baseR);
    putDouble(o, "baseG", n.baseG, def.baseG);
    putDouble(o, "baseB", n.baseB, def.baseB);
    putText(o, "filmType", n.filmType);
    writeFields(o, p, kChampsNegatif);
    return o;
}

void geomNegativeRead(const Json& o, DevelopParams& r) {
    NegativeConversion& n = r.negative;
    const NegativeConversion def;
    const std::string mode = readText(o, "mode", "off");
    // The same words as in geomNegativeJson, compared exactly; an unknown word gives 0, as "off"
    // does, rather than an error.
    n.mode = mode == "couleur" ? 1 : mode == "nb" ? 2 : 0;
    n.baseR = readDouble(o, "baseR", def.baseR);
    n.baseG = readDouble(o, "baseG", def.baseG);
    n.baseB = readDouble(o, "baseB", def.baseB);
    n.filmType = readText(o, "filmType", def.filmType);
    readFields(o, r, kChampsNegatif);
}

}  // namespace

// The geometry object is written even for an untouched record, while the other groups appear only
// when they carry something. Targeted colours keep their list order.
void writeGeometryGroups(const DevelopParams& p, Json& root) {
    root["geometry"] = geomGroupJson(p);
    if (!p.targetedColors.empty()) {
        Json list = Json::array();
        for (const TargetedColor& t : p.targetedColors) list.push_back(geomTargetedJson(t));
        root["targetedColors"] = std::move(list);
    }
    // These three are left out while every member holds its default.
    if (p.matchLook != MatchLook()) root["matchLook"] = geomMatchLookJson(p);
    // One changed member is enough to write the group. A NaN counts as a change because it
    // compares unequal to everything, so such a group is written with the default in its place.
    if (p.lcc != LccCorrection()) root["lcc"] = geomLccJson(p.lcc);
    if (p.negative != NegativeConversion()) root["negative"] = geomNegativeJson(p);
}

void readGeometryGroups(const Json& root, DevelopParams& r) {
    if (const Json* g = group(root, "geometry")) geomGroupRead(*g, r);
    // A value that is not an array is ignored, and entries that are not objects are skipped: two
    // objects with a number between them give two colours.
    if (const Json* list = findMember(root, "targetedColors"); list && list->is_array()) {
        for (const Json& e : *list)
            if (e.is_object()) r.targetedColors.push_back(geomTargetedRead(e));
    }
    if (const Json* g = group(root, "matchLook")) geomMatchLookRead(*g, r);
    // A missing group leaves the record's defaults, matching the writer, which omits a group equal
    // to its default.
    if (const Json* g = group(root, "lcc")) r.lcc = geomLccRead(*g);
    if (const Json* g = group(root, "negative")) geomNegativeRead(*g, r);
}

}  // namespace vantorel::engine::jsonio
