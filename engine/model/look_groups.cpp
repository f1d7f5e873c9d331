/*
 * Converts the profile, look and creative-effect groups of DevelopParams to and from the JSON of
 * the develop record. The write and read functions go through the same groups in the same order:
 * texts and fixed-size number arrays are handled by hand, the remaining members through the
 * kChamps field tables. The camera rendering is held as text but embedded as a real JSON value, so
 * it passes through a depth-checked conversion in both directions.
 */
#include "engine/model/look_groups.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/look_groups_json.h"
#include "engine/model/setting_fields.h"

namespace vantorel::engine::jsonio {

namespace {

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
    // For example, [0.9, null, 1.2] read into {1, 1, 1} gives {0.9, 1, 1.2}, while a two-element
    // array changes nothing.
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_array() || it->size() != N) return;
    for (std::size_t i = 0; i < N; ++i)
        if ((*it)[i].is_number()) out[i] = (*it)[i].get<double>();
}

Json lookCameraProfile(const CameraProfile& c) {
    Json obj = Json::object();
    putText(obj, "dcp", c.dcp);
    // The fallbacks equal the member defaults: 0 for the matrix, 1 for the multipliers.
    obj["camToSrgb"] = lookNumbers(c.camToSrgb, 0.0);
    obj["wbMul"] = lookNumbers(c.wbMul, 1.0);
    // A text that is not JSON cannot be embedded; leaving it out keeps the rest
    // of the record readable.
    Json rendering;
    if (!c.boitierTramevoile.empty() && renderingValueOf(c.boitierTramevoile, &rendering))
        obj["boitierTramevoile"] = std::move(rendering);
    return obj;
}

void lookReadCameraProfile(const Json& obj, CameraProfile& c) {
    c.dcp = readText(obj, "dcp", std::string());
    if (const auto it = obj.find("boitierTramevoile"); it != obj.end()) {
        // The text keeps its value when the key is absent. A value nested too deep ends the whole
        // read with an exception, after dcp has already been assigned.
        if (!renderingTextOf(*it, &c.boitierTramevoile))
            throw std::length_error("camera-rendering value nested too deep");
    }
    lookReadNumbers(obj, "camToSrgb", c.camToSrgb);
    lookReadNumbers(obj, "wbMul", c.wbMul);
}

}  // namespace

bool renderingTextOf(const Json& value, std::string* text) {
    // Must come before dump(), which recurses once per nesting level.
    if (!jsonProfondeurAuPlus(value)) return false;
    *text = value.dump();
    return true;
}

bool renderingValueOf(const std::string& text, Json* value) {
    // With exceptions off, a syntax error comes back as a discarded value; parsing into a local
    // leaves the caller's value untouched on failure.
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !jsonProfondeurAuPlus(parsed)) return false;
    *value = std::move(parsed);
    return true;
}

void writeLookGroups(const DevelopParams& p, Json& root) {
    const CameraProfile& camera = p.cameraProfile;
    // A matrix or multipliers alone do not bring the group into the record; one of the two texts
    // must be set.
    if (!camera.boitierTramevoile.empty() || !camera.dcp.empty()) {
        Json obj = lookCameraProfile(camera);
        writeFields(obj, p, kChampsProfilAppareil);
        root["cameraProfile"] = std::move(obj);
    }

    if (!p.profilLookId.empty()) {
        Json look = Json::object();
        putText(look, "id", p.profilLookId);
        writeFields(look, p, kChampsProfilLook);
        root["profilLook"] = std::move(look);
    }

    // Written even when disabled, so the mix outlives switching it off.
    Json bw = Json::object();
    putBool(bw, "enabled", p.bwEnabled);
    bw["mix"] = lookNumbers(p.bwMix, 0.0);
    root["bw"] = std::move(bw);

    writeFieldGroup(root, p, "grain", kChampsGrain);

    // Any difference from the defaults counts: a strength of 80 with an empty clut is still
    // written.
    if (p.filmSim != FilmSimulation()) {
        Json film = Json::object();
        putText(film, "clut", p.filmSim.clut);
        writeFields(film, p, kChampsSimulationFilm);
        root["filmSim"] = std::move(film);
    }
    if (champsModifies(kChampsHalation, p)) writeFieldGroup(root, p, "halation", kChampsHalation);
    if (champsModifies(kChampsDiffusion, p)) writeFieldGroup(root, p, "diffusion", kChampsDiffusion);
    writeFieldGroup(root, p, "vignette", kChampsVignette);
}

void readLookGroups(const Json& root, DevelopParams& r) {
    // Without this group the camera members of r stay as the caller passed them; the same holds
    // for profilLook, bw and filmSim below.
    if (const Json* camera = group(root, "cameraProfile")) {
        lookReadCameraProfile(*camera, r.cameraProfile);
        readFields(*camera, r, kChampsProfilAppareil);
    }

    if (const Json* look = group(root, "profilLook")) {
        r.profilLookId = readTextLenient(*look, "id", std::string());
        readFields(*look, r, kChampsProfilLook);
    }

    if (const Json* bw = group(root, "bw")) {
        r.bwEnabled = readBool(*bw, "enabled", false);
        lookReadNumbers(*bw, "mix", r.bwMix);
    }

    readFieldGroup(root, r, "grain", kChampsGrain);
    if (const Json* film = group(root, "filmSim")) {
        r.filmSim.clut = readText(*film, "clut", std::string());
        readFields(*film, r, kChampsSimulationFilm);
    }
    readFieldGroup(root, r, "halation", kChampsHalation);
    readFieldGroup(root, r, "diffusion", kChampsDiffusion);
    readFieldGroup(root, r, "vignette", kChampsVignette);
}

}  // namespace vantorel::engine::jsonio
