#include "engine/model/retouch_groups.h"

#include <cmath>
#include <limits>

#include "engine/model/base64.h"
#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/raster_mask_json.h"

namespace vantorel::engine {

namespace {

using jsonio::Json;

// side * side * 3 == bytes without overflow: side is 32-bit, so side * side
// fits in 64 bits, and the factor 3 is divided out of the byte count instead
// of multiplied in.
bool retouchPatchSizeMatches(uint32_t side, size_t bytes) {
    if (side == 0 || bytes % 3 != 0) return false;
    return uint64_t(side) * uint64_t(side) == uint64_t(bytes / 3);
}

// A number (floating truncated toward zero) or a boolean, clamped to the
// unsigned 32-bit range; WrongKind otherwise.
uint32_t retouchToUint32(const Json& v) {
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    if (v.is_boolean()) return v.get<bool>() ? 1u : 0u;
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        return u > kMax ? kMax : uint32_t(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i < 0) return 0;
        return i > int64_t(kMax) ? kMax : uint32_t(i);
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        if (!(d > 0)) return 0;
        return d >= double(kMax) ? kMax : uint32_t(d);
    }
    throw jsonio::WrongKind();
}

uint32_t retouchReadUint32(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? 0u : retouchToUint32(*it);
}

Json healToJson(const HealSpot& h) {
    Json o = Json::object();
    o["mode"] = h.mode == 0 ? "clone" : (h.mode == 2 ? "synth" : "heal");
    // The engine skips an entry holding a non-finite value; the text has no
    // form for one, so such an entry is written disabled (opacity 0) rather
    // than with defaults that would apply it.
    const bool finite = std::isfinite(h.cx) && std::isfinite(h.cy) && std::isfinite(h.radius) &&
                        std::isfinite(h.dx) && std::isfinite(h.dy) && std::isfinite(h.feather) &&
                        std::isfinite(h.opacity);
    jsonio::putDouble(o, "cx", h.cx, 0.5);
    jsonio::putDouble(o, "cy", h.cy, 0.5);
    jsonio::putDouble(o, "radius", h.radius, 0.05);
    jsonio::putDouble(o, "dx", h.dx, 0.08);
    jsonio::putDouble(o, "dy", h.dy, 0);
    jsonio::putDouble(o, "feather", h.feather, 0.5);
    jsonio::putDouble(o, "opacity", finite ? h.opacity : 0.0, 0);
    if (!h.stroke.empty()) {
        Json points = Json::array();
        for (const HealStrokePoint& p : h.stroke) {
            Json pt = Json::object();
            jsonio::putDouble(pt, "x", p.x, 0);
            jsonio::putDouble(pt, "y", p.y, 0);
            points.push_back(std::move(pt));
        }
        o["stroke"] = std::move(points);
    }
    if (h.seed != 0) o["seed"] = h.seed;
    if (h.render != 0) jsonio::putInt(o, "render", h.render);
    return o;
}

HealSpot healFromJson(const Json& o) {
    HealSpot h;
    const std::string mode = jsonio::readText(o, "mode", "heal");
    h.mode = mode == "clone" ? 0 : (mode == "synth" ? 2 : 1);
    h.cx = jsonio::readDouble(o, "cx", 0.5);
    h.cy = jsonio::readDouble(o, "cy", 0.5);
    h.radius = jsonio::readDouble(o, "radius", 0.05);
    h.dx = jsonio::readDouble(o, "dx", 0.08);
    h.dy = jsonio::readDouble(o, "dy", 0);
    h.feather = jsonio::readDouble(o, "feather", 0.5);
    h.opacity = jsonio::readDouble(o, "opacity", 100);
    const auto stroke = o.find("stroke");
    if (stroke != o.end() && stroke->is_array()) {
        h.stroke.reserve(stroke->size());
        for (const Json& e : *stroke) {
            if (!e.is_object()) throw jsonio::WrongKind();
            h.stroke.push_back({jsonio::readDouble(e, "x", 0), jsonio::readDouble(e, "y", 0)});
        }
    }
    h.seed = retouchReadUint32(o, "seed");
    // An entry without "render" predates the generations: 0, not the member default.
    h.render = jsonio::readInt(o, "render", 0);
    return h;
}

Json genFillToJson(const GenFillSettings& g) {
    Json o = Json::object();
    o["px"] = base64Encode(g.px.data(), g.px.size());
    o["side"] = g.side;
    // A non-finite window is unusable; written with ws 0 it stays unusable.
    const bool finite = std::isfinite(g.wx) && std::isfinite(g.wy) && std::isfinite(g.ws);
    jsonio::putDouble(o, "wx", g.wx, 0);
    jsonio::putDouble(o, "wy", g.wy, 0);
    jsonio::putDouble(o, "ws", finite ? g.ws : 0.0, 0);
    jsonio::putText(o, "model", g.model);
    // A grid whose weights do not match its sides encodes to the empty text,
    // which drops the layer on reading: the engine never pastes it either,
    // whereas leaving the key out would paste the whole patch.
    const ops::RasterMaskData& m = g.mask;
    if (m.width >= 1 && m.height >= 1 && !m.weights.empty()) o["mask"] = ops::encodeRasterMask(m);
    return o;
}

// False drops the layer silently; a member of the wrong kind throws WrongKind.
bool genFillFromJson(const Json& o, GenFillSettings* g) {
    g->side = retouchReadUint32(o, "side");
    g->wx = jsonio::readDouble(o, "wx", 0);
    g->wy = jsonio::readDouble(o, "wy", 0);
    g->ws = jsonio::readDouble(o, "ws", 0);
    g->model = jsonio::readText(o, "model", std::string());
    const auto px = o.find("px");
    if (px == o.end() || !px->is_string()) return false;
    if (!base64Decode(px->get_ref<const std::string&>(), &g->px.modifier())) return false;
    if (!retouchPatchSizeMatches(g->side, g->px.size())) return false;
    const auto mask = o.find("mask");
    if (mask != o.end()) {
        if (!mask->is_string()) return false;
        if (!jsonio::decodeRecordMask(mask->get_ref<const std::string&>(), &g->mask, 0)) return false;
    }
    return true;
}

}  // namespace

namespace ops {

bool genFillUtilisable(const GenFillSettings& f) {
    if (!retouchPatchSizeMatches(f.side, f.px.size())) return false;
    // Finite window only: the engine turns it into pixel positions.
    if (!std::isfinite(f.wx) || !std::isfinite(f.wy) || !std::isfinite(f.ws)) return false;
    if (!(f.ws > 0 && f.wx + f.ws > 0 && f.wy + f.ws > 0 && f.wx < 1 && f.wy < 1)) return false;
    const RasterMaskData& m = f.mask;
    if (m.width < 1 || m.height < 1 || m.weights.empty()) return true;
    return uint64_t(m.width) * uint64_t(m.height) == uint64_t(m.weights.size());
}

}  // namespace ops

namespace jsonio {

void writeRetouchGroups(const DevelopParams& p, Json& root) {
    if (!p.heals.empty()) {
        Json heals = Json::array();
        for (const HealSpot& h : p.heals) heals.push_back(healToJson(h));
        root["heals"] = std::move(heals);
    }
    if (!p.genFills.empty()) {
        Json fills = Json::array();
        for (const GenFillSettings& g : p.genFills) fills.push_back(genFillToJson(g));
        root["genFills"] = std::move(fills);
    }
}

void readRetouchGroups(const Json& root, DevelopParams& r) {
    const auto heals = root.find("heals");
    if (heals != root.end() && heals->is_array()) {
        r.heals.reserve(heals->size());
        for (const Json& e : *heals)
            if (e.is_object()) r.heals.push_back(healFromJson(e));
    }
    const auto fills = root.find("genFills");
    if (fills != root.end() && fills->is_array()) {
        for (const Json& e : *fills) {
            if (!e.is_object()) continue;
            GenFillSettings g;
            if (genFillFromJson(e, &g)) r.genFills.push_back(std::move(g));
        }
    }
}

}  // namespace jsonio

}  // namespace vantorel::engine
