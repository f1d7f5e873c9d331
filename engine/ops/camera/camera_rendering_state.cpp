/*
 * Turns a profile's camera-rendering text into an immutable state, or throws before anything is
 * cached. A request goes through charger, which holds one mutex while it looks up the full text
 * and, on a miss, has preparer parse and check it. Dense tables are kept apart from the states,
 * keyed by their own section's text, so two texts that differ elsewhere can share them. The cache
 * owns states strongly and tables weakly, so a table lives as long as some state uses it.
 */
#include "engine/ops/camera/camera_rendering_state.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/model/json_bounds.h"
#include "engine/ops/camera/camera_profile_fit.h"

namespace vantorel::engine::ops {

namespace crstate_detail {

using json = nlohmann::json;

constexpr std::size_t kEtatsMax = 128;
constexpr std::size_t kTexteMax = 4194304;

[[noreturn]] void refuser(const char* message) { throw std::runtime_error(message); }

// A value the text's own fixed-size reads refuse: raised as the JSON
// library's type error, like the reads of the calibration sections.
[[noreturn]] void refuserForme(const char* quoi) {
    throw json::type_error::create(302, std::string("type must be ") + quoi, nullptr);
}

// Integers convert to double; a boolean, string or null is refused, not coerced.
double nombreExact(const json& v) {
    if (!v.is_number()) refuserForme("number");
    return v.get<double>();
}

// "matrix" and "entree": exactly three rows of three numbers.
std::array<double, 9> lireMatrice(const json& m) {
    // Exact sizes keep the index r * 3 + c within 0..8: row 1, column 2 lands in slot 5.
    if (!m.is_array() || m.size() != 3) refuserForme("an array of 3 rows");
    std::array<double, 9> out{};
    for (std::size_t r = 0; r < 3; ++r) {
        const json& ligne = m.at(r);
        if (!ligne.is_array() || ligne.size() != 3) refuserForme("an array of 3 numbers");
        for (std::size_t c = 0; c < 3; ++c) out[r * 3 + c] = nombreExact(ligne.at(c));
    }
    return out;
}

// Optional number with its default; a present value must be a number.
double nombreOuDefaut(const json& j, const char* cle, double defaut) {
    // Only an absent key takes the default; a key present with null reaches nombreExact and
    // throws.
    const auto it = j.find(cle);
    return it == j.end() ? defaut : nombreExact(*it);
}

// False for an absent or non-string model, so the negated flags in preparer turn true there: with
// a calibration section and no model, calibrationFlag and notIlce7rm3 are both set.
bool modeleEst(const json& j, const char* modele) {
    const auto it = j.find("model");
    return it != j.end() && it->is_string() && it->get_ref<const std::string&>() == modele;
}

bool dans(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Shared dense tables by their section's compact text (and build flags), so
// a text that differs only in other keys reuses them. Entries live while a
// state holds their table; expired ones are dropped on the next insertion.
class GrillesPartagees {
public:
    template <typename Construire>
    std::shared_ptr<const GrilleBoitier> obtenir(const std::string& cle, Construire&& construire) {
        // An entry may outlive its table; lock() then gives null and the table is rebuilt under
        // the same key.
        if (const auto it = grilles_.find(cle); it != grilles_.end())
            if (auto g = it->second.lock()) return g;
        // Built before the map is touched, so a builder that throws leaves the entries as they
        // were.
        auto g = std::make_shared<const GrilleBoitier>(construire());
        std::erase_if(grilles_, [](const auto& e) { return e.second.expired(); });
        grilles_[cle] = g;
        return g;
    }

private:
    std::map<std::string, std::weak_ptr<const GrilleBoitier>> grilles_;
};

struct Entree {
    std::shared_ptr<const Etat> etat;
    bool compact = false;  // the text is its own compact serialisation
};

struct Cache {
    // Guards etats and both table maps, which have no lock of their own.
    std::mutex verrou;
    std::map<std::string, Entree> etats;  // byte order of the full text
    GrillesPartagees calibrations;
    GrillesPartagees corrections;
    // Atomic because preparationsEtatBoitier reads it without taking the mutex.
    std::atomic<std::uint64_t> preparations{0};
};

Cache& cache() {
    static Cache c;
    return c;
}

// Everything after the cache lookup, in the order of the checks; throws.
Entree preparer(const std::string& texte, Cache& c) {
    // Tested before parsing, so an oversized text costs no parse; exactly 4194304 bytes still
    // passes.
    if (texte.size() > kTexteMax) refuser("Préparation boîtier trop grande");
    const json j = json::parse(texte);
    // Serialising and comparing JSON values recurses: keep the depth bounded.
    if (!jsonProfondeurAuPlus(j)) refuser("Préparation boîtier trop imbriquée");
    const auto version = j.find("version");
    // 13 and 13.0 both pass, the string "13" does not. A root that is not an object also ends
    // here, since find then returns end().
    if (version == j.end() || !version->is_number() || version->get<double>() != 13.0)
        refuser("Version boîtier inconnue");

    auto etat = std::make_shared<Etat>();
    Etat& e = *etat;
    e.matrix = lireMatrice(j.at("matrix"));
    // Set before the curve is read, so factors the text does not give stay neutral.
    e.tone.chroma.fill(1.0);
    lireCourbeBoitier(j.at("tone"), e.tone);
    if (const auto hs = j.find("hue_sat"); hs != j.end() && !hs->is_null()) lireTableTeinte(*hs, e.hueSat);
    e.entree = lireMatrice(j.at("entree"));

    if (const auto cal = j.find("calibrationExports"); cal != j.end()) {
        const std::optional<Matrice3> inverse = mat3::inverse(e.matrix, kDeterminantMinBoitier);
        if (!inverse) refuser("Matrice calibration singulière");
        e.matrixInverse = *inverse;
        const bool garderDominante = !modeleEst(j, "ILCE-7CM2");
        // The flag changes the table built from the same section, so it is part of the key: an
        // ILCE-7CM2 text looks up "0" plus the dump, other models "1" plus the dump.
        e.calibration = c.calibrations.obtenir(std::string(garderDominante ? "1" : "0") + cal->dump(),
                                               [&] { return preparerCalibrationExports(*cal, true, garderDominante); });
        e.calibrationFlag = garderDominante;
        e.notIlce7rm3 = !modeleEst(j, "ILCE-7RM3");
    }

    if (const auto cadre = j.find("crop"); cadre != j.end()) {
        if (!cadre->is_array() || cadre->size() != 4) refuserForme("an array of 4 numbers");
        for (std::size_t i = 0; i < 4; ++i) e.crop[i] = nombreExact(cadre->at(i));
    }
    for (double v : e.crop)
        if (!dans(v, 0.0, 1.0)) refuser("Cadre boîtier invalide");
    // Strict comparison: left 0.2 with right 0.2 is refused, so the frame has a positive width and
    // height as fractions.
    if (!(e.crop[0] < e.crop[2]) || !(e.crop[1] < e.crop[3])) refuser("Cadre boîtier vide");

    for (const auto* m : {&e.matrix, &e.entree})
        for (double v : *m)
            if (!dans(v, -100.0, 100.0)) refuser("Matrice boîtier invalide");

    e.contraste = nombreOuDefaut(j, "contraste", kContrasteDeBase);
    e.vibrance = nombreOuDefaut(j, "vibrance", kVibranceDeBase);
    e.saturation = nombreOuDefaut(j, "saturation", 0.0);
    for (double v : {e.contraste, e.vibrance, e.saturation})
        if (!dans(v, -100.0, 100.0)) refuser("Soupçon hors limites");

    e.hautesLumieres = nombreOuDefaut(j, "hautesLumieres", 0.0);
    e.blancs = nombreOuDefaut(j, "blancs", 0.0);
    for (double v : {e.hautesLumieres, e.blancs})
        if (!dans(v, -100.0, 100.0)) refuser("Hautes lumières boîtier hors limites");
    e.isIlce7cr = modeleEst(j, "ILCE-7CR");

    e.gains = {nombreOuDefaut(j, "gainRouge", 1.0), nombreOuDefaut(j, "gainVert", 1.0), nombreOuDefaut(j, "gainBleu", 1.0)};
    for (double v : e.gains)
        if (!dans(v, 0.5, 2.0)) refuser("Gain par canal hors limites");

    // A shared value that the two separate keys override one by one: 0.1 with equilibreRouges 0.4
    // gives reds 0.4 and greens 0.1. It is held to 0.25 even when both overrides are present,
    // while they may reach 0.5.
    const double equilibre = nombreOuDefaut(j, "equilibreRougeVert", 0.0);
    if (!dans(equilibre, 0.0, 0.25)) refuser("Équilibre rouge-vert hors limites");
    e.equilibreRouges = nombreOuDefaut(j, "equilibreRouges", equilibre);
    e.equilibreVerts = nombreOuDefaut(j, "equilibreVerts", equilibre);
    if (!dans(e.equilibreRouges, 0.0, 0.5) || !dans(e.equilibreVerts, 0.0, 0.5))
        refuser("Dosage séparé rouge/vert hors limites");

    if (const auto cor = j.find("correctionResiduelleExports"); cor != j.end()) {
        const auto modele = j.find("model");
        // With no model in the text, the section's own model must be null; a section lacking that
        // key throws from at().
        if (cor->at("model") != (modele == j.end() ? json() : *modele)) refuser("Boîtier correction résiduelle différent");
        e.correction = c.corrections.obtenir(cor->dump(), [&] { return preparerChampResiduelExports(*cor); });
    }

    c.preparations.fetch_add(1, std::memory_order_relaxed);
    // dump() sorts keys and drops white space, so a text with spaces or another key order renders
    // alike but is not marked compact.
    return {std::move(etat), j.dump() == texte};
}

Entree charger(const std::string& texte) {
    if (texte.empty()) refuser("Rendu v13 sans préparation boîtier");
    Cache& c = cache();
    // Held through the preparation too, so a second thread asking for the same text waits and then
    // finds it. The mutex is not recursive: nothing called from preparer may come back to charger.
    const std::lock_guard verrou(c.verrou);
    if (const auto it = c.etats.find(texte); it != c.etats.end()) return it->second;
    Entree entree = preparer(texte, c);
    // Eviction follows a successful preparation, so a refused text pushes nothing out. Callers
    // still holding the dropped state keep it alive through their shared_ptr.
    if (c.etats.size() >= kEtatsMax) c.etats.erase(c.etats.begin());
    c.etats.emplace(texte, entree);
    return entree;
}

}  // namespace crstate_detail

std::shared_ptr<const Etat> etatRenduBoitier(const CameraProfile& profile) {
    return crstate_detail::charger(profile.boitierTramevoile).etat;
}

std::shared_ptr<const Etat> chargerEtatBoitier(const CameraProfile& profile) { return etatRenduBoitier(profile); }

namespace detail {

bool etatBoitierCompact(const CameraProfile& profile) { return crstate_detail::charger(profile.boitierTramevoile).compact; }

std::uint64_t preparationsEtatBoitier() {
    return crstate_detail::cache().preparations.load(std::memory_order_relaxed);
}

void viderEtatsBoitier() {
    auto& c = crstate_detail::cache();
    const std::lock_guard verrou(c.verrou);
    // The preparation count is not reset, and tables held by states still in use elsewhere can be
    // found again.
    c.etats.clear();
}

}  // namespace detail

}  // namespace vantorel::engine::ops
