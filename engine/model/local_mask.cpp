/*
 * Turns the local masks of the develop record into JSON and back. Writing starts from the mask
 * list and builds one object per mask, with nested objects for its dabs, components, adjustments,
 * depth and effects; reading follows the same tree into freshly constructed masks. Shape members
 * go through small tables shared by both directions, so that key, member and default stay paired.
 * Elsewhere the defaults are spelled out in the writer and again in the reader: many members are
 * left out of the text at their default, so the two numbers must stay equal.
 */
#include "engine/model/local_mask.h"

#include <array>
#include <cmath>
#include <string_view>

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/raster_mask_json.h"
#include "engine/model/tone_groups_json.h"

namespace vantorel::engine {

namespace {

// The position of a name is the numeric value of its Type, since both conversions cast between
// index and enum. Reordering the list would change the meaning of saved texts.
constexpr std::array<const char*, 7> kLocalMaskTypeNames = {"linear",    "radial", "brush", "luminance",
                                                            "color",     "raster", "depth"};

// Out-of-range stored values act as the first name of their list.
LocalMask::Type localMaskTypeNormale(LocalMask::Type t) {
    const auto v = static_cast<int32_t>(t);
    return v >= 0 && v < int32_t(kLocalMaskTypeNames.size()) ? t : LocalMask::Type::Linear;
}

}  // namespace

const char* localMaskTypeText(LocalMask::Type type) {
    return kLocalMaskTypeNames[size_t(localMaskTypeNormale(type))];
}

LocalMask::Type localMaskTypeFromText(const std::string& text) {
    // Starts at 1 because index 0, like an unknown text, ends in the Linear return below.
    for (size_t i = 1; i < kLocalMaskTypeNames.size(); ++i)
        if (text == kLocalMaskTypeNames[i]) return static_cast<LocalMask::Type>(i);
    return LocalMask::Type::Linear;
}

const char* localMaskOpText(LocalMask::ComponentOp op) {
    switch (op) {
        case LocalMask::ComponentOp::Sub: return "sub";
        case LocalMask::ComponentOp::Inter: return "inter";
        // Also takes an operation value outside the enum, so the writer has a valid name for it.
        default: return "add";
    }
}

LocalMask::ComponentOp localMaskOpFromText(const std::string& text) {
    if (text == "sub") return LocalMask::ComponentOp::Sub;
    if (text == "inter") return LocalMask::ComponentOp::Inter;
    return LocalMask::ComponentOp::Add;
}

}  // namespace vantorel::engine

namespace vantorel::engine::jsonio {

namespace {

// A value the text would carry: the writer leaves out members at their
// default, and a non-finite value has no text form (it reads back as the
// default).
bool localMaskDiffere(double v, double def) { return std::isfinite(v) && v != def; }

// Adds key only when the value differs from its default.
void localMaskPutSauf(Json& obj, const char* key, double v, double def) {
    if (localMaskDiffere(v, def)) putDouble(obj, key, v, def);
}

// A sub-object read only when it is an object holding at least one key.
const Json* localMaskObjetNonVide(const Json& parent, const char* key) {
    const auto it = parent.find(key);
    // An empty object is treated like an absent one: the caller gets null and leaves the target
    // fields as they are.
    return it != parent.end() && it->is_object() && !it->empty() ? &*it : nullptr;
}

const Json* localMaskTableau(const Json& parent, const char* key) {
    const auto it = parent.find(key);
    return it != parent.end() && it->is_array() ? &*it : nullptr;
}

// ---- The shape members shared by masks and components, by member pointer.
template <typename T>
struct LocalMaskChamp {
    const char* key;
    // A pointer to member of T, so one table template serves both LocalMask and its Component,
    // which use the same member names.
    double T::*member;
    // Used in both directions: the value read when the key is absent, and the value written in
    // place of a non-finite number.
    double def;
};

template <typename T>
constexpr std::array<LocalMaskChamp<T>, 4> localMaskLineaire() {
    // Without these keys the line runs from (0, 0) to (0, 1); y2 is the only one whose default is
    // not 0.
    return {{{"x1", &T::x1, 0}, {"y1", &T::y1, 0}, {"x2", &T::x2, 0}, {"y2", &T::y2, 1}}};
}
template <typename T>
constexpr std::array<LocalMaskChamp<T>, 5> localMaskRadial() {
    return {{{"cx", &T::cx, 0.5}, {"cy", &T::cy, 0.5}, {"rx", &T::rx, 0.3}, {"ry", &T::ry, 0.3},
             {"feather", &T::feather, 0.5}}};
}
template <typename T>
constexpr std::array<LocalMaskChamp<T>, 3> localMaskLuminance() {
    return {{{"lumMin", &T::lumMin, 0}, {"lumMax", &T::lumMax, 1}, {"lumFeather", &T::lumFeather, 0.1}}};
}
template <typename T>
constexpr std::array<LocalMaskChamp<T>, 3> localMaskCouleur() {
    return {{{"hueDeg", &T::hueDeg, 0}, {"hueRange", &T::hueRange, 30}, {"satMin", &T::satMin, 0.1}}};
}

template <typename T, size_t N>
void localMaskEcrire(Json& obj, const T& v, const std::array<LocalMaskChamp<T>, N>& champs) {
    // Writes each key of the table even at its default, unlike localMaskPutSauf.
    for (const auto& c : champs) putDouble(obj, c.key, v.*c.member, c.def);
}

template <typename T, size_t N>
void localMaskLire(const Json& obj, T& v, const std::array<LocalMaskChamp<T>, N>& champs) {
    // Assigns each member, so a value already in v is replaced by the default when its key is
    // absent.
    for (const auto& c : champs) v.*c.member = readDouble(obj, c.key, c.def);
}

template <typename T>
void localMaskLireFormes(const Json& obj, T& v) {
    // The four families are read whatever the type is; a family missing from the text just gets
    // its defaults.
    localMaskLire(obj, v, localMaskLineaire<T>());
    localMaskLire(obj, v, localMaskRadial<T>());
    localMaskLire(obj, v, localMaskLuminance<T>());
    localMaskLire(obj, v, localMaskCouleur<T>());
}

// ---- Dabs

Json localMaskDabsJson(const std::vector<LocalMask::BrushDab>& dabs) {
    Json arr = Json::array();
    for (const LocalMask::BrushDab& d : dabs) {
        Json o = Json::object();
        putDouble(o, "x", d.x, 0);
        putDouble(o, "y", d.y, 0);
        putDouble(o, "radius", d.radius, 0.05);
        putDouble(o, "hardness", d.hardness, 0.5);
        // Flow and density appear only when they differ from 1, so a plain dab carries four keys.
        // The reader's fallbacks must stay at 1 for the omitted ones to come back unchanged.
        localMaskPutSauf(o, "flow", d.flow, 1);
        localMaskPutSauf(o, "density", d.density, 1);
        if (d.erase) o["erase"] = true;
        arr.push_back(std::move(o));
    }
    return arr;
}

std::vector<LocalMask::BrushDab> localMaskLireDabs(const Json& obj) {
    std::vector<LocalMask::BrushDab> dabs;
    const Json* arr = localMaskTableau(obj, "dabs");
    if (!arr) return dabs;
    dabs.reserve(arr->size());
    for (const Json& e : *arr) {
        // An element that is not an object is skipped, while a member of the wrong kind inside an
        // object throws and refuses the text.
        if (!e.is_object()) continue;
        LocalMask::BrushDab d;
        d.x = readDouble(e, "x", 0);
        d.y = readDouble(e, "y", 0);
        d.radius = readDouble(e, "radius", 0.05);
        d.hardness = readDouble(e, "hardness", 0.5);
        d.flow = readDouble(e, "flow", 1);
        d.density = readDouble(e, "density", 1);
        d.erase = readBool(e, "erase", false);
        dabs.push_back(d);
    }
    return dabs;
}

// ---- Components

Json localMaskComponentJson(const LocalMask::Component& c) {
    Json o = Json::object();
    // The normalised type picks both the name and the switch case, so the text cannot name one
    // shape and carry the members of another.
    const LocalMask::Type type = localMaskTypeNormale(c.type);
    o["type"] = localMaskTypeText(type);
    o["op"] = localMaskOpText(c.op);
    if (c.invert) o["invert"] = true;
    // A component carries only the shape members of its own type. A radial one with x1 = 0.4 loses
    // that value and reads back with x1 = 0; a whole mask keeps all four families.
    switch (type) {
        case LocalMask::Type::Linear: localMaskEcrire(o, c, localMaskLineaire<LocalMask::Component>()); break;
        case LocalMask::Type::Radial: localMaskEcrire(o, c, localMaskRadial<LocalMask::Component>()); break;
        case LocalMask::Type::Brush: o["dabs"] = localMaskDabsJson(c.dabs); break;
        case LocalMask::Type::Luminance: localMaskEcrire(o, c, localMaskLuminance<LocalMask::Component>()); break;
        case LocalMask::Type::Color: localMaskEcrire(o, c, localMaskCouleur<LocalMask::Component>()); break;
        case LocalMask::Type::Raster:
        case LocalMask::Type::Depth: break;
    }
    // Outside the switch, so the raster writers are called for each type, just as the reader calls
    // their counterparts for each type.
    writeRasterMask(o, "raster", c.raster);
    writeRasterCompanions(o, c.raster);
    return o;
}

LocalMask::Component localMaskLireComponent(const Json& o) {
    LocalMask::Component c;
    // An absent or unknown type text gives Linear; a type that is not a string throws.
    c.type = localMaskTypeFromText(readText(o, "type", "linear"));
    c.op = localMaskOpFromText(readText(o, "op", "add"));
    c.invert = readBool(o, "invert", false);
    localMaskLireFormes(o, c);
    c.dabs = localMaskLireDabs(o);
    readRasterMask(o, "raster", c.raster);
    readRasterCompanions(o, c.raster);
    return c;
}

// ---- Depth, adjustments, effects

Json localMaskDepthJson(const LocalMask::Depth& d) {
    Json o = Json::object();
    // The map is written even when empty, unlike mapHash, so a depth object has at least one key
    // and is not taken for an absent one on reading.
    putText(o, "map", d.map);
    if (!d.mapHash.empty()) putText(o, "mapHash", d.mapHash);
    putDouble(o, "min", d.min, 0);
    putDouble(o, "max", d.max, 0.5);
    putDouble(o, "feather", d.feather, 0.1);
    // A zero, negative or non-finite radius means no volume. Its x and y are then dropped too, and
    // a new mask keeps its initial ones on reading.
    if (std::isfinite(d.volume.radius) && d.volume.radius > 0) {
        Json v = Json::object();
        putDouble(v, "x", d.volume.x, 0.5);
        putDouble(v, "y", d.volume.y, 0.5);
        putDouble(v, "radius", d.volume.radius, 0);
        o["volume"] = std::move(v);
    }
    return o;
}

void localMaskLireDepth(const Json& mask, LocalMask::Depth& d) {
    // Read whatever the mask type, although the writer adds this object only for Depth masks.
    const Json* o = localMaskObjetNonVide(mask, "depth");
    if (!o) return;
    d.map = readText(*o, "map", "");
    d.mapHash = readText(*o, "mapHash", "");
    d.min = readDouble(*o, "min", 0);
    d.max = readDouble(*o, "max", 0.5);
    d.feather = readDouble(*o, "feather", 0.1);
    if (const Json* v = localMaskObjetNonVide(*o, "volume")) {
        d.volume.x = readDouble(*v, "x", 0.5);
        d.volume.y = readDouble(*v, "y", 0.5);
        d.volume.radius = readDouble(*v, "radius", 0);
    }
}

Json localMaskAdjustJson(const LocalMask::Adjust& a) {
    Json o = Json::object();
    putDouble(o, "exposure", a.exposure, 0);
    putDouble(o, "contrast", a.contrast, 0);
    putDouble(o, "highlights", a.highlights, 0);
    putDouble(o, "shadows", a.shadows, 0);
    putDouble(o, "saturation", a.saturation, 0);
    putDouble(o, "temperature", a.temperature, 0);
    putDouble(o, "clarity", a.clarity, 0);
    // An empty curve has no key at all, and the reader then leaves the curve of the new mask
    // untouched.
    if (!a.curve.empty()) o["curve"] = curvePointsValue(a.curve);
    localMaskPutSauf(o, "tcHue", a.tcHue, 0);
    // The neutral range is 30, not 0: a stored 0 is written, and only 30 is left out.
    localMaskPutSauf(o, "tcRange", a.tcRange, 30);
    localMaskPutSauf(o, "tcHueShift", a.tcHueShift, 0);
    localMaskPutSauf(o, "tcSatShift", a.tcSatShift, 0);
    localMaskPutSauf(o, "tcLumShift", a.tcLumShift, 0);
    return o;
}

void localMaskLireAdjust(const Json& mask, LocalMask::Adjust& a) {
    const auto it = mask.find("adjust");
    // An empty object is accepted here, unlike in the depth and effect readers, and sets the
    // numeric adjustments to the defaults below.
    if (it == mask.end() || !it->is_object()) return;
    const Json& o = *it;
    a.exposure = readDouble(o, "exposure", 0);
    a.contrast = readDouble(o, "contrast", 0);
    a.highlights = readDouble(o, "highlights", 0);
    a.shadows = readDouble(o, "shadows", 0);
    a.saturation = readDouble(o, "saturation", 0);
    a.temperature = readDouble(o, "temperature", 0);
    a.clarity = readDouble(o, "clarity", 0);
    if (const auto c = o.find("curve"); c != o.end()) a.curve = readCurvePoints(*c);
    a.tcHue = readDouble(o, "tcHue", 0);
    a.tcRange = readDouble(o, "tcRange", 30);
    a.tcHueShift = readDouble(o, "tcHueShift", 0);
    a.tcSatShift = readDouble(o, "tcSatShift", 0);
    a.tcLumShift = readDouble(o, "tcLumShift", 0);
}

// Null when every effect is at its default.
Json localMaskEffetsJson(const LocalMask::Effets& e) {
    Json o = Json::object();
    const auto& g = e.grain;
    // One differing member is enough to write the group, and its three main members then go
    // together: size 40 alone gives amount 0, size 40, frequency 50. Tonal and chroma still appear
    // only when they are not 0.
    if (localMaskDiffere(g.amount, 0) || localMaskDiffere(g.size, 25) || localMaskDiffere(g.frequency, 50) ||
        localMaskDiffere(g.tonal, 0) || localMaskDiffere(g.chroma, 0)) {
        Json j = Json::object();
        putDouble(j, "amount", g.amount, 0);
        putDouble(j, "size", g.size, 25);
        putDouble(j, "frequency", g.frequency, 50);
        localMaskPutSauf(j, "tonal", g.tonal, 0);
        localMaskPutSauf(j, "chroma", g.chroma, 0);
        o["grain"] = std::move(j);
    }
    // Halation and diffusion share this rule and differ only in key and default threshold. With
    // amount 0 and threshold 35 halation is still written, so a threshold set in advance is kept.
    const auto paire = [&o](const char* key, double amount, double threshold, double defThreshold) {
        if (!localMaskDiffere(amount, 0) && !localMaskDiffere(threshold, defThreshold)) return;
        Json j = Json::object();
        putDouble(j, "amount", amount, 0);
        putDouble(j, "threshold", threshold, defThreshold);
        o[key] = std::move(j);
    };
    paire("halation", e.halation.amount, e.halation.threshold, 20);
    paire("diffusion", e.diffusion.amount, e.diffusion.threshold, 30);
    const auto& a = e.atmosphere;
    // Filled first and attached only if a key was added, so the omission rule of each member
    // decides whether the group exists. The deflou group below works the same way.
    Json atm = Json::object();
    localMaskPutSauf(atm, "densite", a.densite, 0);
    localMaskPutSauf(atm, "etendue", a.etendue, 86);
    localMaskPutSauf(atm, "teinte", a.teinte, 210);
    localMaskPutSauf(atm, "saturation", a.saturation, 16);
    if (a.brume) atm["brume"] = true;
    if (!atm.empty()) o["atmosphere"] = std::move(atm);
    Json deflou = Json::object();
    if (e.deflou.actif) deflou["actif"] = true;
    localMaskPutSauf(deflou, "force", e.deflou.force, 100);
    if (!deflou.empty()) o["deflou"] = std::move(deflou);
    // A null value rather than an empty object tells localMaskJson to leave out the effets key.
    return o.empty() ? Json() : o;
}

void localMaskLireEffets(const Json& mask, LocalMask::Effets& e) {
    const auto it = mask.find("effets");
    if (it == mask.end() || !it->is_object()) return;
    const Json& o = *it;
    // Each effect is read on its own: a missing or empty group leaves that effect as the new mask
    // was constructed and does not disturb the others.
    if (const Json* g = localMaskObjetNonVide(o, "grain")) {
        e.grain.amount = readDouble(*g, "amount", 0);
        e.grain.size = readDouble(*g, "size", 25);
        e.grain.frequency = readDouble(*g, "frequency", 50);
        e.grain.tonal = readDouble(*g, "tonal", 0);
        e.grain.chroma = readDouble(*g, "chroma", 0);
    }
    if (const Json* h = localMaskObjetNonVide(o, "halation")) {
        // These fallbacks matter when a group holds only some of its keys: {"amount": 10} reads
        // with threshold 20, the same default the writer compares against.
        e.halation.amount = readDouble(*h, "amount", 0);
        e.halation.threshold = readDouble(*h, "threshold", 20);
    }
    if (const Json* d = localMaskObjetNonVide(o, "diffusion")) {
        e.diffusion.amount = readDouble(*d, "amount", 0);
        e.diffusion.threshold = readDouble(*d, "threshold", 30);
    }
    if (const Json* a = localMaskObjetNonVide(o, "atmosphere")) {
        e.atmosphere.densite = readDouble(*a, "densite", 0);
        // The writer leaves out each atmosphere member at its default, so 86, 210 and 16 here must
        // match its numbers. Otherwise an untouched setting would change over a save and a load.
        e.atmosphere.etendue = readDouble(*a, "etendue", 86);
        e.atmosphere.teinte = readDouble(*a, "teinte", 210);
        e.atmosphere.saturation = readDouble(*a, "saturation", 16);
        e.atmosphere.brume = readBool(*a, "brume", false);
    }
    if (const Json* d = localMaskObjetNonVide(o, "deflou")) {
        e.deflou.actif = readBool(*d, "actif", false);
        e.deflou.force = readDouble(*d, "force", 100);
    }
}

// ---- One mask

Json localMaskJson(const LocalMask& m) {
    Json o = Json::object();
    const LocalMask::Type type = localMaskTypeNormale(m.type);
    o["type"] = localMaskTypeText(type);
    // Written in both states, whereas visible further down appears only when false; a text without
    // it therefore reads as a visible mask.
    o["inverted"] = m.inverted;
    putDouble(o, "opacity", m.opacity, 100);
    // All four shape families are written whatever the type, so a mask switched from radial to
    // linear still has its radial values after a save.
    localMaskEcrire(o, m, localMaskLineaire<LocalMask>());
    localMaskEcrire(o, m, localMaskRadial<LocalMask>());
    localMaskEcrire(o, m, localMaskLuminance<LocalMask>());
    localMaskEcrire(o, m, localMaskCouleur<LocalMask>());
    putDouble(o, "rangeLumMin", m.rangeLumMin, 0);
    putDouble(o, "rangeLumMax", m.rangeLumMax, 1);
    o["dabs"] = localMaskDabsJson(m.dabs);
    o["adjust"] = localMaskAdjustJson(m.adjust);
    if (!m.name.empty()) putText(o, "name", m.name);
    if (!m.visible) o["visible"] = false;
    // A mask without components gets no key, while dabs above is written even as an empty array.
    if (!m.components.empty()) {
        Json arr = Json::array();
        for (const LocalMask::Component& c : m.components) arr.push_back(localMaskComponentJson(c));
        o["components"] = std::move(arr);
    }
    localMaskPutSauf(o, "featherRadius", m.featherRadius, 0);
    localMaskPutSauf(o, "edgeAmount", m.edgeAmount, 0);
    writeRasterMask(o, "raster", m.raster);
    writeRasterCompanions(o, m.raster);
    // Depth settings held by a mask of another type are not saved and read back as the defaults.
    if (type == LocalMask::Type::Depth) o["depth"] = localMaskDepthJson(m.depth);
    // Tested for null and then moved; the variable lives only within this statement.
    if (Json effets = localMaskEffetsJson(m.effets); !effets.is_null()) o["effets"] = std::move(effets);
    return o;
}

LocalMask localMaskLire(const Json& o) {
    // Starts from a new mask, which matters because the depth, effect and curve readers leave
    // members untouched when their object or key is absent.
    LocalMask m;
    m.type = localMaskTypeFromText(readText(o, "type", "linear"));
    m.inverted = readBool(o, "inverted", false);
    m.opacity = readDouble(o, "opacity", 100);
    m.name = readText(o, "name", "");
    m.visible = readBool(o, "visible", true);
    localMaskLireFormes(o, m);
    m.rangeLumMin = readDouble(o, "rangeLumMin", 0);
    m.rangeLumMax = readDouble(o, "rangeLumMax", 1);
    m.dabs = localMaskLireDabs(o);
    localMaskLireAdjust(o, m.adjust);
    localMaskLireDepth(o, m.depth);
    localMaskLireEffets(o, m.effets);
    if (const Json* arr = localMaskTableau(o, "components")) {
        m.components.reserve(arr->size());
        // Elements of another kind are dropped and the rest keep their order, so later components
        // move up one place.
        for (const Json& e : *arr)
            if (e.is_object()) m.components.push_back(localMaskLireComponent(e));
    }
    m.featherRadius = readDouble(o, "featherRadius", 0);
    m.edgeAmount = readDouble(o, "edgeAmount", 0);
    readRasterMask(o, "raster", m.raster);
    readRasterCompanions(o, m.raster);
    return m;
}

}  // namespace

void writeLocalMasks(const DevelopParams& p, Json& root) {
    Json arr = Json::array();
    for (const LocalMask& m : p.masks) arr.push_back(localMaskJson(m));
    // The key is written even without masks, as an empty array.
    root["masks"] = std::move(arr);
}

void readLocalMasks(const Json& root, DevelopParams& r) {
    const Json* arr = localMaskTableau(root, "masks");
    // An absent key or a value that is not an array leaves r.masks as it was.
    if (!arr) return;
    r.masks.reserve(arr->size());
    // Masks are appended, not replaced, so r.masks should be empty on entry or the old ones stay
    // in front. If a mask throws WrongKind, those read before it are already in r, so the caller
    // must discard r.
    for (const Json& e : *arr)
        if (e.is_object()) r.masks.push_back(localMaskLire(e));
}

}  // namespace vantorel::engine::jsonio
