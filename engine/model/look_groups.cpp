#include "engine/model/look_groups.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/look_groups_json.h"

namespace vantorel::engine::jsonio {

namespace {

template <typename T>
struct LookMember {
    const char* key;
    double T::*member;
};

constexpr LookMember<Grain> kLookGrainAlways[] = {
    {"amount", &Grain::amount},
    {"size", &Grain::size},
    {"frequency", &Grain::frequency},
};
constexpr LookMember<Grain> kLookGrainIfSet[] = {
    {"tonal", &Grain::tonal},
    {"chroma", &Grain::chroma},
};
constexpr LookMember<PostCropVignette> kLookVignetteFields[] = {
    {"amount", &PostCropVignette::amount},
    {"midpoint", &PostCropVignette::midpoint},
    {"feather", &PostCropVignette::feather},
    {"roundness", &PostCropVignette::roundness},
    {"highlightContrast", &PostCropVignette::highlightContrast},
};
constexpr LookMember<Halation> kLookHalationFields[] = {
    {"amount", &Halation::amount},
    {"threshold", &Halation::threshold},
};
constexpr LookMember<Diffusion> kLookDiffusionFields[] = {
    {"amount", &Diffusion::amount},
    {"threshold", &Diffusion::threshold},
};

template <typename T, std::size_t N>
void lookPutMembers(Json& obj, const T& value, const LookMember<T> (&fields)[N]) {
    static const T kDefaults{};
    for (const auto& f : fields) putDouble(obj, f.key, value.*f.member, kDefaults.*f.member);
}

template <typename T, std::size_t N>
void lookReadMembers(const Json& obj, T& value, const LookMember<T> (&fields)[N]) {
    static const T kDefaults{};
    for (const auto& f : fields) value.*f.member = readDouble(obj, f.key, kDefaults.*f.member);
}

template <std::size_t N>
Json lookNumbers(const std::array<double, N>& values, double fallback) {
    Json arr = Json::array();
    for (double v : values) arr.push_back(doubleValue(v, fallback));
    return arr;
}

// Taken only as an array of exactly N elements; each number replaces the entry
// of its index, any other element leaves it.
template <std::size_t N>
void lookReadNumbers(const Json& obj, const char* key, std::array<double, N>& out) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_array() || it->size() != N) return;
    for (std::size_t i = 0; i < N; ++i)
        if ((*it)[i].is_number()) out[i] = (*it)[i].get<double>();
}

// A finite number clamped to lo..hi; anything else leaves value.
void lookReadClamped(const Json& obj, const char* key, double lo, double hi, double& value) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return;
    const double v = it->get<double>();
    if (std::isfinite(v)) value = std::clamp(v, lo, hi);
}

Json lookCameraProfile(const CameraProfile& c) {
    Json obj = Json::object();
    putText(obj, "dcp", c.dcp);
    obj["camToSrgb"] = lookNumbers(c.camToSrgb, 0.0);
    obj["wbMul"] = lookNumbers(c.wbMul, 1.0);
    // A text that is not JSON cannot be embedded; leaving it out keeps the rest
    // of the record readable.
    Json rendering;
    if (!c.boitierTramevoile.empty() && renderingValueOf(c.boitierTramevoile, &rendering))
        obj["boitierTramevoile"] = std::move(rendering);
    if (c.baselineExposure != 0) putDouble(obj, "baselineExposure", c.baselineExposure, 0);
    if (c.compensationBlanc != 0) putDouble(obj, "compensationBlanc", c.compensationBlanc, 0);
    return obj;
}

void lookReadCameraProfile(const Json& obj, CameraProfile& c) {
    c.dcp = readText(obj, "dcp", std::string());
    if (const auto it = obj.find("boitierTramevoile"); it != obj.end()) {
        if (!renderingTextOf(*it, &c.boitierTramevoile))
            throw std::length_error("camera-rendering value nested too deep");
    }
    lookReadNumbers(obj, "camToSrgb", c.camToSrgb);
    lookReadNumbers(obj, "wbMul", c.wbMul);
    lookReadClamped(obj, "baselineExposure", -4, 4, c.baselineExposure);
    lookReadClamped(obj, "compensationBlanc", -2, 0, c.compensationBlanc);
}

}  // namespace

bool renderingTextOf(const Json& value, std::string* text) {
    if (!jsonProfondeurAuPlus(value)) return false;
    *text = value.dump();
    return true;
}

bool renderingValueOf(const std::string& text, Json* value) {
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !jsonProfondeurAuPlus(parsed)) return false;
    *value = std::move(parsed);
    return true;
}

void writeLookGroups(const DevelopParams& p, Json& root) {
    const CameraProfile& camera = p.cameraProfile;
    if (!camera.boitierTramevoile.empty() || !camera.dcp.empty())
        root["cameraProfile"] = lookCameraProfile(camera);

    if (!p.profilLookId.empty()) {
        Json look = Json::object();
        putText(look, "id", p.profilLookId);
        putDouble(look, "intensite", p.profilLookIntensite, 100);
        root["profilLook"] = std::move(look);
    }

    Json bw = Json::object();
    putBool(bw, "enabled", p.bwEnabled);
    bw["mix"] = lookNumbers(p.bwMix, 0.0);
    root["bw"] = std::move(bw);

    Json grain = Json::object();
    lookPutMembers(grain, p.grain, kLookGrainAlways);
    for (const auto& f : kLookGrainIfSet)
        if (p.grain.*f.member != 0) putDouble(grain, f.key, p.grain.*f.member, 0);
    root["grain"] = std::move(grain);

    if (p.filmSim != FilmSimulation()) {
        Json film = Json::object();
        putText(film, "clut", p.filmSim.clut);
        putDouble(film, "strength", p.filmSim.strength, 100);
        root["filmSim"] = std::move(film);
    }
    if (p.halation != Halation()) {
        Json halation = Json::object();
        lookPutMembers(halation, p.halation, kLookHalationFields);
        root["halation"] = std::move(halation);
    }
    if (p.diffusion != Diffusion()) {
        Json diffusion = Json::object();
        lookPutMembers(diffusion, p.diffusion, kLookDiffusionFields);
        root["diffusion"] = std::move(diffusion);
    }

    Json vignette = Json::object();
    lookPutMembers(vignette, p.vignette, kLookVignetteFields);
    root["vignette"] = std::move(vignette);
}

void readLookGroups(const Json& root, DevelopParams& r) {
    if (const Json* camera = group(root, "cameraProfile")) lookReadCameraProfile(*camera, r.cameraProfile);

    if (const Json* look = group(root, "profilLook")) {
        r.profilLookId = readTextLenient(*look, "id", std::string());
        lookReadClamped(*look, "intensite", 0, 200, r.profilLookIntensite);
    }

    if (const Json* bw = group(root, "bw")) {
        r.bwEnabled = readBool(*bw, "enabled", false);
        lookReadNumbers(*bw, "mix", r.bwMix);
    }

    if (const Json* grain = group(root, "grain")) {
        lookReadMembers(*grain, r.grain, kLookGrainAlways);
        lookReadMembers(*grain, r.grain, kLookGrainIfSet);
    }
    if (const Json* film = group(root, "filmSim")) {
        r.filmSim.clut = readText(*film, "clut", std::string());
        r.filmSim.strength = readDouble(*film, "strength", 100);
    }
    if (const Json* halation = group(root, "halation")) lookReadMembers(*halation, r.halation, kLookHalationFields);
    if (const Json* diffusion = group(root, "diffusion")) lookReadMembers(*diffusion, r.diffusion, kLookDiffusionFields);
    if (const Json* vignette = group(root, "vignette")) lookReadMembers(*vignette, r.vignette, kLookVignetteFields);
}

}  // namespace vantorel::engine::jsonio
