/*
 * Converts the tone, curve and colour groups of a develop record to and from JSON, and tells
 * whether a curve has any effect. Writer and reader walk the same field tables and the same list
 * of point curves, so an entry added there reaches both directions. The reader works on a record
 * that already holds values, so what the text leaves out matters: some absences keep the old value
 * and others reset it.
 */
#include "engine/model/tone_groups.h"

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/setting_fields.h"
#include "engine/model/tone_groups_json.h"

namespace vantorel::engine {

bool isNeutral(const ParametricCurve& c) {
    return c.shadows == 0 && c.darks == 0 && c.lights == 0 && c.highlights == 0;
}

// Only the empty and two-point forms are recognised. (-3, 0), (260, 255) passes, but (0, 0), (128,
// 128), (255, 255) does not, although it lies on the diagonal.
bool isIdentityCurve(const std::vector<CurvePoint>& pts) {
    if (pts.empty()) return true;
    return pts.size() == 2 && pts[0].x <= 0 && pts[0].y <= 0 && pts[1].x >= 255 && pts[1].y >= 255;
}

}  // namespace vantorel::engine

namespace vantorel::engine::jsonio {

namespace {

struct ToneCurveList {
    const char* key;
    std::vector<CurvePoint> DevelopParams::*member;
};
// Pairing each key with a pointer to member lets one loop body serve the four lists in both
// directions. Renaming a key makes text saved under the old one read back as an empty curve.
constexpr ToneCurveList kToneCurveLists[] = {
    {"master", &DevelopParams::master},
    {"red", &DevelopParams::red},
    {"green", &DevelopParams::green},
    {"blue", &DevelopParams::blue},
};

}  // namespace

Json curvePointsValue(const std::vector<CurvePoint>& points) {
    Json arr = Json::array();
    for (const auto& pt : points) arr.push_back(Json::array({doubleValue(pt.x, 0), doubleValue(pt.y, 0)}));
    return arr;
}

std::vector<CurvePoint> readCurvePoints(const Json& value) {
    std::vector<CurvePoint> points;
    if (!value.is_array()) return points;
    points.reserve(value.size());
    for (const auto& el : value) {
        // Tested before get<double>(), so a malformed element such as [1, 2, 3] is dropped and the
        // points after it are still read.
        if (el.is_array() && el.size() == 2 && el[0].is_number() && el[1].is_number())
            points.push_back({el[0].get<double>(), el[1].get<double>()});
    }
    return points;
}

void writeToneColourGroups(const DevelopParams& p, Json& root) {
    writeFieldGroup(root, p, "wb", kChampsBalanceBlancs);
    writeFieldGroup(root, p, "tone", kChampsTons);
    writeFieldGroup(root, p, "presence", kChampsPresence);
    writeFieldGroup(root, p, "parametricCurve", kChampsCourbeParametrique);

    Json curves = Json::object();
    for (const auto& c : kToneCurveLists) curves[c.key] = curvePointsValue(p.*c.member);
    root["curves"] = std::move(curves);

    // The eight bands, each of the "hue", "sat", "lum" form.
    Json hsl = Json::array();
    for (const HslBand& band : p.hsl) {
        Json obj = Json::object();
        putDouble(obj, "hue", band.hue, 0);
        putDouble(obj, "sat", band.sat, 0);
        putDouble(obj, "lum", band.lum, 0);
        hsl.push_back(std::move(obj));
    }
    root["hsl"] = std::move(hsl);

    writeFieldGroup(root, p, "colorGrading", kChampsEtalonnageCouleur);
    writeFieldGroup(root, p, "splitToning", kChampsVirage);
    writeFieldGroup(root, p, "calibration", kChampsCalibration);
}

void readToneColourGroups(const Json& root, DevelopParams& r) {
    readFieldGroup(root, r, "wb", kChampsBalanceBlancs);
    readFieldGroup(root, r, "tone", kChampsTons);
    readFieldGroup(root, r, "presence", kChampsPresence);
    readFieldGroup(root, r, "parametricCurve", kChampsCourbeParametrique);

    if (const Json* curves = group(root, "curves")) {
        for (const auto& c : kToneCurveLists) {
            const auto it = curves->find(c.key);
            // A key missing from a curves object that is present empties its list; when group()
            // gives null, the four lists keep what r held.
            r.*c.member = it == curves->end() ? std::vector<CurvePoint>() : readCurvePoints(*it);
        }
    }

    if (const auto it = root.find("hsl"); it != root.end() && it->is_array()) {
        std::size_t i = 0;
        for (const auto& el : *it) {
            if (i == r.hsl.size()) break;
            if (el.is_object()) {
                HslBand& band = r.hsl[i];
                band.hue = readDouble(el, "hue", 0);
                band.sat = readDouble(el, "sat", 0);
                band.lum = readDouble(el, "lum", 0);
            }
            // Advances past a non-object entry too, so position decides the band: in [{...}, null,
            // {...}] the third entry fills band 2 and band 1 keeps its value.
            ++i;
        }
    }

    readFieldGroup(root, r, "colorGrading", kChampsEtalonnageCouleur);
    readFieldGroup(root, r, "splitToning", kChampsVirage);
    readFieldGroup(root, r, "calibration", kChampsCalibration);
}

}  // namespace vantorel::engine::jsonio
