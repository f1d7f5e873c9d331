#include "engine/model/tone_groups.h"

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/tone_groups_json.h"

namespace vantorel::engine {

bool isNeutral(const ParametricCurve& c) {
    return c.shadows == 0 && c.darks == 0 && c.lights == 0 && c.highlights == 0;
}

bool isIdentityCurve(const std::vector<CurvePoint>& pts) {
    if (pts.empty()) return true;
    return pts.size() == 2 && pts[0].x <= 0 && pts[0].y <= 0 && pts[1].x >= 255 && pts[1].y >= 255;
}

}  // namespace vantorel::engine

namespace vantorel::engine::jsonio {

namespace {

// One member of a group kept flat in the record; its default is the
// default record's value.
struct ToneGroupField {
    const char* key;
    double DevelopParams::*member;
};

constexpr ToneGroupField kToneWbFields[] = {
    {"temperature", &DevelopParams::temperature},
    {"tint", &DevelopParams::tint},
};
constexpr ToneGroupField kToneToneFields[] = {
    {"exposure", &DevelopParams::exposure},     {"contrast", &DevelopParams::contrast},
    {"highlights", &DevelopParams::highlights}, {"shadows", &DevelopParams::shadows},
    {"whites", &DevelopParams::whites},         {"blacks", &DevelopParams::blacks},
};
constexpr ToneGroupField kTonePresenceFields[] = {
    {"texture", &DevelopParams::texture},   {"clarity", &DevelopParams::clarity},
    {"dehaze", &DevelopParams::dehaze},     {"vibrance", &DevelopParams::vibrance},
    {"saturation", &DevelopParams::saturation},
};
constexpr ToneGroupField kToneCalibrationFields[] = {
    {"shadowTint", &DevelopParams::shadowTint},
    {"redHue", &DevelopParams::redHue},
    {"redSaturation", &DevelopParams::redSaturation},
    {"greenHue", &DevelopParams::greenHue},
    {"greenSaturation", &DevelopParams::greenSaturation},
    {"blueHue", &DevelopParams::blueHue},
    {"blueSaturation", &DevelopParams::blueSaturation},
};

template <typename T>
struct ToneMember {
    const char* key;
    double T::*member;
};

constexpr ToneMember<ParametricCurve> kToneParametricFields[] = {
    {"shadows", &ParametricCurve::shadows},         {"darks", &ParametricCurve::darks},
    {"lights", &ParametricCurve::lights},           {"highlights", &ParametricCurve::highlights},
    {"shadowSplit", &ParametricCurve::shadowSplit}, {"midtoneSplit", &ParametricCurve::midtoneSplit},
    {"highlightSplit", &ParametricCurve::highlightSplit},
};
constexpr ToneMember<SplitToning> kToneSplitFields[] = {
    {"highlightHue", &SplitToning::highlightHue},
    {"highlightSaturation", &SplitToning::highlightSaturation},
    {"shadowHue", &SplitToning::shadowHue},
    {"shadowSaturation", &SplitToning::shadowSaturation},
    {"balance", &SplitToning::balance},
};

struct ToneCurveList {
    const char* key;
    std::vector<CurvePoint> DevelopParams::*member;
};
constexpr ToneCurveList kToneCurveLists[] = {
    {"master", &DevelopParams::master},
    {"red", &DevelopParams::red},
    {"green", &DevelopParams::green},
    {"blue", &DevelopParams::blue},
};

struct ToneWheel {
    const char* key;
    ColorGradeWheel ColorGrading::*member;
};
constexpr ToneWheel kToneWheels[] = {
    {"shadows", &ColorGrading::shadows},
    {"midtones", &ColorGrading::midtones},
    {"highlights", &ColorGrading::highlights},
    {"global", &ColorGrading::global},
};

const DevelopParams& toneDefaults() {
    static const DevelopParams kDefaults;
    return kDefaults;
}

template <std::size_t N>
void toneWriteFlat(const DevelopParams& p, Json& root, const char* key, const ToneGroupField (&fields)[N]) {
    Json obj = Json::object();
    for (const auto& f : fields) putDouble(obj, f.key, p.*f.member, toneDefaults().*f.member);
    root[key] = std::move(obj);
}

template <std::size_t N>
void toneReadFlat(const Json& root, DevelopParams& r, const char* key, const ToneGroupField (&fields)[N]) {
    const Json* obj = group(root, key);
    if (!obj) return;
    for (const auto& f : fields) r.*f.member = readDouble(*obj, f.key, toneDefaults().*f.member);
}

template <typename T, std::size_t N>
Json toneWriteStruct(const T& value, const ToneMember<T> (&fields)[N]) {
    static const T kDefaults{};
    Json obj = Json::object();
    for (const auto& f : fields) putDouble(obj, f.key, value.*f.member, kDefaults.*f.member);
    return obj;
}

template <typename T, std::size_t N>
void toneReadStruct(const Json& root, const char* key, T& value, const ToneMember<T> (&fields)[N]) {
    const Json* obj = group(root, key);
    if (!obj) return;
    static const T kDefaults{};
    for (const auto& f : fields) value.*f.member = readDouble(*obj, f.key, kDefaults.*f.member);
}

// Band and wheel objects share the "hue", "sat", "lum" form.
template <typename T>
Json toneHueSatLum(const T& v) {
    Json obj = Json::object();
    putDouble(obj, "hue", v.hue, 0);
    putDouble(obj, "sat", v.sat, 0);
    putDouble(obj, "lum", v.lum, 0);
    return obj;
}

template <typename T>
T toneReadHueSatLum(const Json& obj) {
    T v;
    v.hue = readDouble(obj, "hue", 0);
    v.sat = readDouble(obj, "sat", 0);
    v.lum = readDouble(obj, "lum", 0);
    return v;
}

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
        if (el.is_array() && el.size() == 2 && el[0].is_number() && el[1].is_number())
            points.push_back({el[0].get<double>(), el[1].get<double>()});
    }
    return points;
}

void writeToneColourGroups(const DevelopParams& p, Json& root) {
    toneWriteFlat(p, root, "wb", kToneWbFields);
    toneWriteFlat(p, root, "tone", kToneToneFields);
    toneWriteFlat(p, root, "presence", kTonePresenceFields);
    root["parametricCurve"] = toneWriteStruct(p.parametricCurve, kToneParametricFields);

    Json curves = Json::object();
    for (const auto& c : kToneCurveLists) curves[c.key] = curvePointsValue(p.*c.member);
    root["curves"] = std::move(curves);

    Json hsl = Json::array();
    for (const auto& band : p.hsl) hsl.push_back(toneHueSatLum(band));
    root["hsl"] = std::move(hsl);

    Json grading = Json::object();
    for (const auto& w : kToneWheels) grading[w.key] = toneHueSatLum(p.colorGrading.*w.member);
    putDouble(grading, "blending", p.colorGrading.blending, 50);
    putDouble(grading, "balance", p.colorGrading.balance, 0);
    root["colorGrading"] = std::move(grading);

    root["splitToning"] = toneWriteStruct(p.splitToning, kToneSplitFields);
    toneWriteFlat(p, root, "calibration", kToneCalibrationFields);
}

void readToneColourGroups(const Json& root, DevelopParams& r) {
    toneReadFlat(root, r, "wb", kToneWbFields);
    toneReadFlat(root, r, "tone", kToneToneFields);
    toneReadFlat(root, r, "presence", kTonePresenceFields);
    toneReadStruct(root, "parametricCurve", r.parametricCurve, kToneParametricFields);

    if (const Json* curves = group(root, "curves")) {
        for (const auto& c : kToneCurveLists) {
            const auto it = curves->find(c.key);
            r.*c.member = it == curves->end() ? std::vector<CurvePoint>() : readCurvePoints(*it);
        }
    }

    if (const auto it = root.find("hsl"); it != root.end() && it->is_array()) {
        std::size_t i = 0;
        for (const auto& el : *it) {
            if (i == r.hsl.size()) break;
            if (el.is_object()) r.hsl[i] = toneReadHueSatLum<HslBand>(el);
            ++i;
        }
    }

    if (const Json* grading = group(root, "colorGrading")) {
        for (const auto& w : kToneWheels) {
            const auto it = grading->find(w.key);
            r.colorGrading.*w.member =
                it != grading->end() && it->is_object() ? toneReadHueSatLum<ColorGradeWheel>(*it) : ColorGradeWheel();
        }
        r.colorGrading.blending = readDouble(*grading, "blending", 50);
        r.colorGrading.balance = readDouble(*grading, "balance", 0);
    }

    toneReadStruct(root, "splitToning", r.splitToning, kToneSplitFields);
    toneReadFlat(root, r, "calibration", kToneCalibrationFields);
}

}  // namespace vantorel::engine::jsonio
