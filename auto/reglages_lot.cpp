#include "auto/reglages_lot.h"

#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"

#include <cmath>

namespace vantorel {

namespace {

bool reglagesLotVides(const std::string& json) { return json.empty() || json == "{}"; }

// Reads a photo's text: "" and "{}" are the defaults.
bool reglagesLotLire(const std::string& json, engine::DevelopParams* p) {
    *p = engine::DevelopParams();
    return reglagesLotVides(json) || engine::fromJson(json, p, nullptr);
}

// One quarter turn clockwise of everything in the geometry but the stored
// turn count, in normalised coordinates (x right, y down): (x, y) -> (1 - y, x).
void reglagesLotQuartHoraire(engine::GeometrySettings& g) {
    const double l = g.cropLeft, t = g.cropTop, r = g.cropRight, b = g.cropBottom;
    g.cropLeft = 1 - b;
    g.cropTop = l;
    g.cropRight = 1 - t;
    g.cropBottom = r;
    const double pv = g.perspVert;
    g.perspVert = g.perspHorz;
    g.perspHorz = -pv;
    g.aspect = -g.aspect;
    const double dx = g.decalageX;
    g.decalageX = g.decalageY;
    g.decalageY = -dx;
    const std::array<double, 9> h = g.uprightH;
    g.uprightH = {h[4], -h[3], -h[5], -h[1], h[0], h[2], -h[7], h[6], h[8]};
    for (auto& guide : g.guides) {
        const auto a = guide;
        guide = {1 - a.y1, a.x1, 1 - a.y2, a.x2};
    }
}

// A text without the key holds no heal spot. Keys may be written with
// escapes, so a text holding one is read whole.
bool reglagesLotSansRetouches(const std::string& json) {
    return json.find("\"heals\"") == std::string::npos && json.find("\\u") == std::string::npos;
}

}  // namespace

int tournerReglagesQuartDeTour(const std::string& json, int sens, std::string* sortie) {
    engine::DevelopParams p;
    if (!reglagesLotLire(json, &p)) return 2;
    engine::GeometrySettings& g = p.geometry;
    const int direction = g.flipH == g.flipV ? sens : -sens;
    const int avant = g.quarterTurns;
    const int apres = ((avant + direction) % 4 + 4) % 4;
    if (apres == avant) return 1;
    const int pas = ((sens % 4) + 4) % 4;
    for (int i = 0; i < pas; ++i) reglagesLotQuartHoraire(g);
    g.quarterTurns = apres;
    if (sortie != nullptr) *sortie = engine::toJson(p);
    return 0;
}

int compterRetouchesHeritees(const std::string& json) {
    if (reglagesLotVides(json) || reglagesLotSansRetouches(json)) return 0;
    engine::DevelopParams p;
    if (!engine::fromJson(json, &p, nullptr)) return 0;
    int n = 0;
    for (const auto& h : p.heals) n += h.render < 2;
    return n;
}

int moderniserRetouches(const std::string& json, std::string* sortie) {
    if (reglagesLotVides(json) || reglagesLotSansRetouches(json)) return 0;
    engine::DevelopParams p;
    if (!engine::fromJson(json, &p, nullptr)) return 0;
    int n = 0;
    for (auto& h : p.heals) {
        if (h.render <= 1) {
            h.render = 2;
            ++n;
        }
    }
    if (n > 0 && sortie != nullptr) *sortie = engine::toJson(p);
    return n;
}

lot::Calcul calculRenduVersion9(const std::string& json) {
    engine::DevelopParams p;
    if (!reglagesLotLire(json, &p)) return {2, {}, 0};
    if (p.renderVersion >= 9) return {1, {}, 0};
    if (p.renderVersion < 8 && std::fabs(p.exposure - 0.3) <= 1e-9) p.exposure = 0;
    p.renderVersion = 9;
    return {0, engine::toJson(p), 0};
}

lot::Calcul calculCollage(const engine::DevelopParams& source, unsigned masque, const std::string& json) {
    engine::DevelopParams p;
    if (!reglagesLotLire(json, &p)) return {2, {}, 0};
    engine::mergeDevelopParams(&p, source, masque);
    return {0, engine::toJson(p), 0};
}

}  // namespace vantorel
