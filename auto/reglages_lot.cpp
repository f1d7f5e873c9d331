#include "auto/reglages_lot.h"

#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"

#include <cmath>
#include <string_view>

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

size_t reglagesLotBlancs(std::string_view t, size_t i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
    return i;
}

// Index just past the string opening at i (a quote), npos when unclosed.
size_t reglagesLotApresTexte(std::string_view t, size_t i) {
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

// Index just past the JSON value starting at i, npos when it does not end.
size_t reglagesLotApresValeur(std::string_view t, size_t i) {
    if (i >= t.size()) return std::string_view::npos;
    if (t[i] == '"') return reglagesLotApresTexte(t, i);
    if (t[i] != '{' && t[i] != '[') {
        while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
        return i;
    }
    int profondeur = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            i = reglagesLotApresTexte(t, i);
            if (i == std::string_view::npos) return i;
            continue;
        }
        if (c == '{' || c == '[') ++profondeur;
        if ((c == '}' || c == ']') && --profondeur == 0) return i + 1;
        ++i;
    }
    return std::string_view::npos;
}

// The heal list of a settings text, read by the develop reader itself but
// without the rest of the text: the menu counts thousands of photos. Answers
// -1 when the text must be read whole (keys written with escapes, or a shape
// this scan does not follow), else the number of legacy spots (0 for an
// unreadable list or a text whose version is not 1).
int reglagesLotRetouchesSeules(const std::string& json) {
    const std::string_view t(json);
    if (t.find("\\u") != std::string_view::npos) return -1;
    if (t.find("heals") == std::string_view::npos) return 0;
    size_t i = reglagesLotBlancs(t, 0);
    if (i >= t.size() || t[i] != '{') return 0;
    std::string_view version, retouches;
    i = reglagesLotBlancs(t, i + 1);
    while (i < t.size() && t[i] != '}') {
        if (t[i] != '"') return -1;
        const size_t finCle = reglagesLotApresTexte(t, i);
        if (finCle == std::string_view::npos) return 0;
        const std::string_view cle = t.substr(i + 1, finCle - i - 2);
        i = reglagesLotBlancs(t, finCle);
        if (i >= t.size() || t[i] != ':') return -1;
        const size_t debut = reglagesLotBlancs(t, i + 1);
        const size_t fin = reglagesLotApresValeur(t, debut);
        if (fin == std::string_view::npos) return 0;
        if (cle == "v") version = t.substr(debut, fin - debut);
        if (cle == "heals") retouches = t.substr(debut, fin - debut);
        i = reglagesLotBlancs(t, fin);
        if (i < t.size() && t[i] == ',') i = reglagesLotBlancs(t, i + 1);
    }
    while (!version.empty() && (version.back() == ' ' || version.back() == '\n')) version.remove_suffix(1);
    if (version != "1" || retouches.empty()) return retouches.empty() && version == "1" ? 0 : -1;
    engine::DevelopParams p;
    std::string seul = "{\"v\":1,\"heals\":";
    seul.append(retouches);
    seul += '}';
    if (!engine::fromJson(seul, &p, nullptr)) return 0;
    int n = 0;
    for (const auto& h : p.heals) n += h.render < 2;
    return n;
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
    if (reglagesLotVides(json)) return 0;
    const int rapide = reglagesLotRetouchesSeules(json);
    if (rapide >= 0) return rapide;
    engine::DevelopParams p;
    if (!engine::fromJson(json, &p, nullptr)) return 0;
    int n = 0;
    for (const auto& h : p.heals) n += h.render < 2;
    return n;
}

int moderniserRetouches(const std::string& json, std::string* sortie) {
    if (reglagesLotVides(json) || reglagesLotRetouchesSeules(json) == 0) return 0;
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
