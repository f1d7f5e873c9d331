/*
 * Loads looks by id, keeps the parsed result in a process-wide map, and blends a look's settings
 * into the user's develop settings. An id is either a store id with a known prefix, one of two
 * built-in names, or a file path; the latter two go through the mutex-guarded map.
 * reglagesEffectifs is the full path: it acquires the look, then composer adds it at the requested
 * strength. Looks are handed out as shared pointers to const data, so a caller's look survives the
 * replacement of its map entry.
 */
#include "engine/looks/look_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/looks/look_store.h"
#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "engine/ops/camera/dcp_profile.h"
#include "engine/ops/tone_color/curve_tables.h"

namespace vantorel::engine::looks {

namespace {

constexpr std::size_t kTailleMaxFichierLook = 2097152;

struct EntreeCacheLook {
    // Null when the last load failed; the failure is cached like a success.
    std::shared_ptr<const ProfilLookDonnees> look;
    // Modification time and size seen at load; both stay 0 for built-in looks, whose lookup
    // ignores them.
    int64_t mtimeNs = 0;
    int64_t taille = 0;
};

struct CacheLooks {
    std::mutex mutex;
    std::map<std::string, EntreeCacheLook> entrees;
};

CacheLooks& cacheLooks() {
    static CacheLooks c;
    return c;
}

// Reads a look file: a regular file of at most 2 MiB, opened without
// blocking so that a FIFO or a device never stalls the cache lock.
bool lireFichierLook(const std::string& chemin, std::string& octets) {
    return lireFichierRegulier(chemin, kTailleMaxFichierLook, octets) == LectureFichier::ok;
}

// Exact comparison with no tolerance. The sizes are checked first, so the loop can index both
// tables; a NaN sample makes the tables differ.
bool memeTableHsvLook(const dcp::TableHsv& a, const dcp::TableHsv& b) {
    if (a.teintes != b.teintes || a.saturations != b.saturations || a.valeurs != b.valeurs ||
        a.encodageSrgb != b.encodageSrgb || a.donnees.size() != b.donnees.size())
        return false;
    for (std::size_t i = 0; i < a.donnees.size(); ++i)
        if (!(a.donnees[i] == b.donnees[i])) return false;
    return true;
}

// The cheap tests and the table come first, so the settings are serialised only when the tables
// already match. Comparing their JSON covers whatever toJson writes without listing fields here.
bool copieDeLook(const ProfilLookDonnees& look, const ProfilLookDonnees* integre) {
    return integre != nullptr && look.typeTable == 0 && look.table.valide() &&
           memeTableHsvLook(look.table, integre->table) && toJson(look.reglages) == toJson(integre->reglages);
}

// Under the cache lock.
std::shared_ptr<const ProfilLookDonnees> integreSousVerrou(CacheLooks& c, const std::string& id) {
    const auto it = c.entrees.find(id);
    if (it != c.entrees.end()) return it->second.look;
    ProfilLookDonnees d;
    std::shared_ptr<const ProfilLookDonnees> p;
    if (lireJson(id == kIdArdeluneRgb ? jsonProfilArdeluneRgb() : jsonProfilArdelune(), &d, nullptr))
        p = std::make_shared<const ProfilLookDonnees>(std::move(d));
    // Stored even when parsing failed, so the built-in JSON is parsed at most once per id.
    c.entrees[id] = EntreeCacheLook{p, 0, 0};
    return p;
}

// Hues count too: a wheel with a hue but no saturation is not neutral. Blending must sit at 50 and
// balance at 0.
bool grilleNeutreLook(const ColorGrading& g) {
    for (const ColorGradeWheel* w : {&g.shadows, &g.midtones, &g.highlights, &g.global})
        if (w->hue != 0 || w->sat != 0 || w->lum != 0) return false;
    return g.blending == 50 && g.balance == 0;
}

double ajouterLook(double r, double a, double l, double lo, double hi) { return std::clamp(r + a * l, lo, hi); }

// Replaces r by the look curve followed by the user's curve, sampled at 33 even points. With a =
// 0.5 and a look curve taking 0.5 to 0.7, y becomes 0.6, and the user's curve is then read at 0.6.
// An identity look curve returns early, which keeps the user's own points.
void composerCourbeLook(std::vector<CurvePoint>& r, const std::vector<CurvePoint>& l, double a) {
    if (!(a > 0) || isIdentity(l)) return;
    const CurveLut lutL = buildCurveLut(l);
    const bool propre = !isIdentity(r);
    const CurveLut lutR = propre ? buildCurveLut(r) : CurveLut{};
    std::vector<CurvePoint> out;
    out.reserve(33);
    for (int i = 0; i <= 32; ++i) {
        const double x = i / 32.0;
        // a can reach 2, which extrapolates beyond the look curve, hence the clamp before the next
        // lookup.
        double y = std::clamp(x + a * (sampleLut(lutL, float(x)) - x), 0.0, 1.0);
        if (propre) y = sampleLut(lutR, float(y));
        out.push_back(CurvePoint{255.0 * x, 255.0 * std::clamp(y, 0.0, 1.0)});
    }
    r = std::move(out);
}

}  // namespace

std::shared_ptr<const ProfilLookDonnees> acquire(const std::string& id) {
    if (id.empty()) return nullptr;
    // Prefix test. Store looks are loaded on each call, before the lock is taken and without
    // entering the map.
    if (id.rfind(kPrefixeIdLook, 0) == 0)
        return ProfilLookStore(ProfilLookStore::racineParDefaut()).charger(id, nullptr);
    CacheLooks& c = cacheLooks();
    std::lock_guard<std::mutex> verrou(c.mutex);
    if (id == kIdArdelune || id == kIdArdeluneRgb) return integreSousVerrou(c, id);
    struct stat st {};
    if (::stat(id.c_str(), &st) != 0) return nullptr;
    // Whole nanoseconds, so two writes within the same second can still be told apart.
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const auto it = c.entrees.find(id);
    if (it != c.entrees.end() && it->second.mtimeNs == mtime && it->second.taille == int64_t(st.st_size))
        return it->second.look;
    std::shared_ptr<const ProfilLookDonnees> p;
    std::string octets;
    ProfilLookDonnees d;
    if (lireFichierLook(id, octets) && lireJson(octets, &d, nullptr)) {
        // The mutex is already held and is not recursive, so this must be the helper and not
        // another call to acquire.
        const auto integre = integreSousVerrou(c, kIdArdeluneRgb);
        if (copieDeLook(d, integre.get()))
            p = integre;
        else
            p = std::make_shared<const ProfilLookDonnees>(std::move(d));
    }
    // p is null if reading or parsing failed; the file is tried again only once its time or size
    // changes.
    c.entrees[id] = EntreeCacheLook{p, mtime, int64_t(st.st_size)};
    return p;
}

bool estCopieDuProfilArdeluneRgb(const ProfilLookDonnees& look) {
    CacheLooks& c = cacheLooks();
    std::lock_guard<std::mutex> verrou(c.mutex);
    return copieDeLook(look, integreSousVerrou(c, kIdArdeluneRgb).get());
}

// Parses the reference on every call and touches neither the map nor the lock.
bool estCopieDuProfilArdeluneRgbHistorique(const ProfilLookDonnees& look) {
    ProfilLookDonnees h;
    if (!lireJson(jsonProfilArdeluneRgbHistorique(), &h, nullptr)) return false;
    return copieDeLook(look, &h);
}

DevelopParams composer(const DevelopParams& params, const ProfilLookDonnees& look, double quantite) {
    if (look.typeTable == 1 && look.recette != kRecetteRgbReglages) return params;
    // NaN counts as 0, which returns the settings unchanged; 2 is double strength.
    const double a = std::isnan(quantite) ? 0.0 : std::clamp(quantite, 0.0, 2.0);
    DevelopParams r = params;
    if (a <= 0) return r;
    const DevelopParams& l = look.reglages;
    // Adds the scaled look value, then clamps: contrast 80 with a look of 30 at a = 1 gives 100,
    // not 110.
    const auto add = [a](double& v, double lv) { v = ajouterLook(v, a, lv, -100, 100); };
    add(r.contrast, l.contrast);
    add(r.highlights, l.highlights);
    add(r.shadows, l.shadows);
    add(r.whites, l.whites);
    add(r.blacks, l.blacks);
    add(r.texture, l.texture);
    add(r.clarity, l.clarity);
    add(r.dehaze, l.dehaze);
    add(r.vibrance, l.vibrance);
    add(r.saturation, l.saturation);
    for (int b = 0; b < 8; ++b) {
        add(r.hsl[b].hue, l.hsl[b].hue);
        add(r.hsl[b].sat, l.hsl[b].sat);
        add(r.hsl[b].lum, l.hsl[b].lum);
    }
    if (!grilleNeutreLook(l.colorGrading)) {
        // Read before the loop, which changes these wheels; blending and balance are taken from
        // the look only if the user had no grading.
        const bool neutre = grilleNeutreLook(r.colorGrading);
        ColorGradeWheel* rw[4] = {&r.colorGrading.shadows, &r.colorGrading.midtones, &r.colorGrading.highlights,
                                  &r.colorGrading.global};
        const ColorGradeWheel* lw[4] = {&l.colorGrading.shadows, &l.colorGrading.midtones,
                                        &l.colorGrading.highlights, &l.colorGrading.global};
        for (int k = 0; k < 4; ++k) {
            if (lw[k]->sat > 0) {
                // The user's hue wins as soon as that wheel has saturation. The test must precede
                // the sum below, which makes the saturation non-zero.
                if (rw[k]->sat == 0) rw[k]->hue = lw[k]->hue;
                rw[k]->sat = ajouterLook(rw[k]->sat, a, lw[k]->sat, 0, 100);
            }
            rw[k]->lum = ajouterLook(rw[k]->lum, a, lw[k]->lum, -100, 100);
        }
        if (neutre) {
            r.colorGrading.blending = l.colorGrading.blending;
            r.colorGrading.balance = l.colorGrading.balance;
        }
    }
    const SplitToning& ls = l.splitToning;
    if (ls.highlightHue != 0 || ls.highlightSaturation != 0 || ls.shadowHue != 0 || ls.shadowSaturation != 0 ||
        ls.balance != 0) {
        SplitToning& rs = r.splitToning;
        // As with the wheels, hues are chosen while the saturations are still the user's.
        if (rs.highlightSaturation == 0) rs.highlightHue = ls.highlightHue;
        if (rs.shadowSaturation == 0) rs.shadowHue = ls.shadowHue;
        rs.highlightSaturation = ajouterLook(rs.highlightSaturation, a, ls.highlightSaturation, 0, 100);
        rs.shadowSaturation = ajouterLook(rs.shadowSaturation, a, ls.shadowSaturation, 0, 100);
    }
    const ParametricCurve& lp = l.parametricCurve;
    if (lp.shadows != 0 || lp.darks != 0 || lp.lights != 0 || lp.highlights != 0) {
        ParametricCurve& rp = r.parametricCurve;
        // The look's splits apply only when the user's four amounts are zero, so an existing curve
        // keeps its regions; this must be tested before the additions.
        if (rp.shadows == 0 && rp.darks == 0 && rp.lights == 0 && rp.highlights == 0) {
            rp.shadowSplit = lp.shadowSplit;
            rp.midtoneSplit = lp.midtoneSplit;
            rp.highlightSplit = lp.highlightSplit;
        }
        add(rp.shadows, lp.shadows);
        add(rp.darks, lp.darks);
        add(rp.lights, lp.lights);
        add(rp.highlights, lp.highlights);
    }
    composerCourbeLook(r.master, l.master, a);
    composerCourbeLook(r.red, l.red, a);
    composerCourbeLook(r.green, l.green, a);
    composerCourbeLook(r.blue, l.blue, a);
    return r;
}

DevelopParams reglagesEffectifs(const DevelopParams& params) {
    // Written as a negation so that a NaN intensity also returns the settings untouched.
    if (params.profilLookId.empty() || !(params.profilLookIntensite > 0)) return params;
    const auto look = acquire(params.profilLookId);
    if (look == nullptr) return params;
    // Intensity is a percentage: 150 gives 1.5, and anything above 200 is held at 2 by composer.
    return composer(params, *look, params.profilLookIntensite / 100);
}

// intensite is passed on as given; composer's clamp does not apply here.
void appliquerTablePixelProPhoto(const ProfilLookDonnees& look, float intensite, float* pixel) {
    dcp::appliquerTableHsv(look.table, intensite, pixel);
}

}  // namespace vantorel::engine::looks
