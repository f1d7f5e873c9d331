/*
 * Combines develop records as JSON trees. The three entry points share one path: arithArbre turns
 * each record into a tree, a recursive function walks the trees in step with the tree of the
 * defaults, and arithRelire reads the result into a fresh record. A key absent from a tree is read
 * as holding its default where one exists, and null stands for no value at all. arithLier then
 * puts back the catalogue binding, which the trees do not carry.
 */
#include "presets/preset_arithmetic.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"

namespace vantorel::presets {

namespace {

using Json = nlohmann::json;

const Json& arithNull() {
    static const Json n;
    return n;
}

Json arithArbre(const engine::DevelopParams& p) {
    // Text that does not parse gives a discarded value instead of an exception; the entry points
    // test for it before walking the trees.
    return Json::parse(engine::toJson(p), nullptr, /*allow_exceptions=*/false);
}

// The defaults tree, made once: the default record does not change.
const Json& arithDefauts() {
    static const Json d = arithArbre(engine::DevelopParams());
    return d;
}

const Json& arithMembre(const Json& objet, const std::string& cle) {
    if (!objet.is_object()) return arithNull();
    const auto it = objet.find(cle);
    return it == objet.end() ? arithNull() : *it;
}

bool arithContient(const Json& objet, const std::string& cle) {
    return objet.is_object() && objet.find(cle) != objet.end();
}

// A key that x holds with a null value counts as present, so the default does not replace it. The
// result refers into x or d, which must outlive its use.
const Json& arithValeurOuDefaut(const Json& x, const std::string& cle, const Json& d) {
    if (arithContient(x, cle)) return x.find(cle).value();
    if (arithContient(d, cle)) return d.find(cle).value();
    return arithNull();
}

// Element i of d when d is an array of the given length, else null.
const Json& arithElement(const Json& d, std::size_t taille, std::size_t i) {
    return d.is_array() && d.size() == taille ? d[i] : arithNull();
}

double arithArrondi2(double b) { return std::round(100 * b) / 100; }

// Current value a against reference b, allowing for rounding of b to a whole
// number or two decimals.
bool arithPresqueEgal(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        // Only the reference is rounded, so the order of the arguments matters: 12 matches a
        // reference of 12.4, but 12.4 does not match a reference of 12.
        return x == y || std::fabs(x - std::round(y)) < 1e-9 || std::fabs(x - arithArrondi2(y)) < 1e-9;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!arithPresqueEgal(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = b.begin(); it != b.end(); ++it) {
            const auto ja = a.find(it.key());
            if (ja == a.end() || !arithPresqueEgal(*ja, it.value())) return false;
        }
        return true;
    }
    return a == b;
}

Json arithRetirer(const Json& c, const Json& b, const Json& a, const Json& d) {
    // Lists of objects are undone element by element only when all three have the same length,
    // since the index alone pairs the elements. Other lists are compared and restored whole at the
    // end.
    if (c.is_array() && b.is_array() && a.is_array() && !c.empty() && c.size() == b.size() &&
        c.size() == a.size() && c[0].is_object()) {
        Json r = Json::array();
        for (std::size_t i = 0; i < c.size(); ++i)
            r.push_back(arithRetirer(c[i], b[i], a[i], arithElement(d, c.size(), i)));
        return r;
    }
    if (c.is_object() && b.is_object() && a.is_object()) {
        // Every key of c is decided below, so the copy of c starts empty.
        Json r = Json::object();
        const auto traiter = [&](const std::string& cle) {
            // A key missing from one side takes its default, so a value that b leaves out can go
            // back to the default. With no default either, the result may be null, and the key is
            // then dropped.
            Json v = arithRetirer(arithValeurOuDefaut(c, cle, d), arithValeurOuDefaut(b, cle, d),
                                  arithValeurOuDefaut(a, cle, d), arithMembre(d, cle));
            if (!v.is_null()) r[cle] = std::move(v);
        };
        for (auto it = c.begin(); it != c.end(); ++it) traiter(it.key());
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!arithContient(c, it.key())) traiter(it.key());
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!arithContient(c, it.key()) && !arithContient(b, it.key())) traiter(it.key());
        return r;
    }
    // An exact test decides whether the preset changed the value, a tolerant one whether it is
    // still there. With before 0 and after 12.346, a current 12.35 goes back to 0, while a current
    // 20 stays.
    if (b == a || !arithPresqueEgal(c, a)) return c;
    return b;
}

Json arithDoser(const Json& b, const Json& f, const Json& d, double t) {
    if (f.is_string()) return t > 0 ? f : b;
    // Moving 10.0 towards 20.0 at 0.25 gives 12.5. Two integers match neither this test nor the
    // next and reach the switch at the end.
    if (b.is_number_float() && f.is_number())
        return Json(b.get<double>() + t * (f.get<double>() - b.get<double>()));
    if (b.is_number_integer() && f.is_number_float())
        return Json(b.get<double>() + t * (f.get<double>() - b.get<double>()));
    if (b.is_array() && f.is_array() && b.size() == f.size()) {
        Json r = Json::array();
        for (std::size_t i = 0; i < b.size(); ++i) r.push_back(arithDoser(b[i], f[i], arithElement(d, b.size(), i), t));
        return r;
    }
    if (b.is_object() && f.is_object()) {
        // Every key of f is decided below, so the copy of f starts empty.
        Json r = Json::object();
        for (auto it = f.begin(); it != f.end(); ++it) {
            const Json& dk = arithMembre(d, it.key());
            const Json& bk = arithContient(b, it.key()) ? b.find(it.key()).value() : dk;
            // Neither b nor the defaults have a value to start from, so f's value appears whole
            // from the halfway point.
            if (bk.is_null()) {
                if (t >= 0.5) r[it.key()] = it.value();
                continue;
            }
            Json v = arithDoser(bk, it.value(), dk, t);
            if (!v.is_null()) r[it.key()] = std::move(v);
        }
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (arithContient(f, it.key())) continue;
            const Json& dk = arithMembre(d, it.key());
            // A key that f leaves out moves towards its default: 8.0 with a default of 0.0 gives
            // 6.0 at 0.25.
            if (!dk.is_null()) r[it.key()] = arithDoser(it.value(), dk, dk, t);
            else if (t < 0.5) r[it.key()] = it.value();
        }
        return r;
    }
    return t >= 0.5 ? f : b;
}

void arithSuperposer(Json& t, const Json& p, const Json& d) {
    if (p.is_object()) {
        if (!t.is_object()) {
            if (p != d) t = p;
            return;
        }
        for (auto it = p.begin(); it != p.end(); ++it) {
            const std::string& cle = it.key();
            if (arithContient(d, cle)) {
                const Json& dk = d.find(cle).value();
                const auto jt = t.find(cle);
                if (jt == t.end()) {
                    // A key missing from t already means the default, so only a different value
                    // needs writing.
                    if (it.value() != dk) t[cle] = it.value();
                } else {
                    arithSuperposer(*jt, it.value(), dk);
                }
            } else {
                t[cle] = it.value();
            }
        }
        return;
    }
    // Each element is compared with its own default here, so a preset that sets one element leaves
    // base's others alone.
    if (p.is_array() && d.is_array() && t.is_array() && !p.empty() && p.size() == d.size() &&
        p.size() == t.size() && p[0].is_object()) {
        for (std::size_t i = 0; i < p.size(); ++i) arithSuperposer(t[i], p[i], d[i]);
        return;
    }
    // A value equal to the default counts as not set: with a default of 0, a preset's 0 leaves a
    // base value of 30 in place.
    if (p != d) t = p;
}

// The combined tree read back into a default record; false when refused.
bool arithRelire(const Json& arbre, engine::DevelopParams* out) {
    engine::DevelopParams r;
    // Bytes that are not valid UTF-8 are replaced, where the default handler would throw. out is
    // written only after a successful read.
    if (!engine::fromJson(arbre.dump(-1, ' ', false, Json::error_handler_t::replace), &r, nullptr)) return false;
    *out = std::move(r);
    return true;
}

void arithLier(engine::DevelopParams& resultat, const engine::DevelopParams& photo) {
    if (photo.hasCatalogResources)
        engine::lierRessourcesCatalogue(&resultat, photo.catalogResources, photo.resourcesPhotoId,
                                        photo.resourcesOriginalPath);
}

}  // namespace

engine::DevelopParams retirerPreset(const engine::DevelopParams& current, const engine::DevelopParams& before,
                                    const engine::DevelopParams& after) {
    try {
        const Json& d = arithDefauts();
        const Json c = arithArbre(current), b = arithArbre(before), a = arithArbre(after);
        if (d.is_discarded() || c.is_discarded() || b.is_discarded() || a.is_discarded()) return current;
        engine::DevelopParams r;
        if (!arithRelire(arithRetirer(c, b, a, d), &r)) return current;
        r.targetedIsolation = current.targetedIsolation;
        arithLier(r, current);
        return r;
    } catch (...) {
        return current;
    }
}

engine::DevelopParams doserPreset(const engine::DevelopParams& base, const engine::DevelopParams& full,
                                  double strength) {
    try {
        // NaN counts as none.
        const double t = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
        // The two ends return a record as it is, without the round trip through JSON, so
        // arithDoser sees t strictly between 0 and 1.
        if (t == 0) return base;
        if (t == 1) return full;
        const Json& d = arithDefauts();
        const Json b = arithArbre(base), f = arithArbre(full);
        if (d.is_discarded() || b.is_discarded() || f.is_discarded()) return full;
        engine::DevelopParams r;
        if (!arithRelire(arithDoser(b, f, d, t), &r)) return full;
        arithLier(r, base);
        return r;
    } catch (...) {
        return full;
    }
}

engine::DevelopParams superposerPreset(const engine::DevelopParams& base, const engine::DevelopParams& preset) {
    try {
        const Json& d = arithDefauts();
        Json t = arithArbre(base);
        const Json p = arithArbre(preset);
        if (d.is_discarded() || t.is_discarded() || p.is_discarded()) return preset;
        arithSuperposer(t, p, d);
        engine::DevelopParams r;
        if (!arithRelire(t, &r)) return preset;
        arithLier(r, base);
        return r;
    } catch (...) {
        return preset;
    }
}

}  // namespace vantorel::presets
