/*
 * Turns a StyleProfile into JSON text and rebuilds one from such text. Both directions use the
 * same key names, so a field added to the writer needs its counterpart in the reader. Writing
 * replaces non-finite numbers before they reach the JSON tree. Reading goes through a small typed
 * reader that throws a private exception on unexpected data, which profileFromJson turns into a
 * message. The version is checked before the other fields are read, and limits are applied once
 * reading has succeeded. Nothing is shared between calls.
 */
#include "auto/style_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace vantorel::autoedit {

namespace {

using Json = nlohmann::json;

// This message covers text that does not parse or whose root is not an object; kMessageStructure
// covers a readable object holding a value of the wrong shape.
constexpr const char* kMessageJsonInvalide = "Profil de style illisible (JSON invalide).";
constexpr const char* kMessageStructure = "Profil de style illisible (structure inattendue).";

// The JSON library writes NaN and infinity as null, so a finite substitute is chosen beforehand;
// on reading, the same helper lets the field's current value stand in.
double fini(double v, double defaut) { return std::isfinite(v) ? v : defaut; }

// A non-finite element becomes 0, which is also the starting value of the array fields in a
// default profile, so the position of the other eleven is preserved.
Json tableau(const Tableau12& t) {
    Json a = Json::array();
    for (double v : t) a.push_back(fini(v, 0.0));
    return a;
}

// Thrown inside the reader on a wrong type or a short array.
struct Inattendu {};

// Reads the keys of one object onto their defaults, in the table's order.
class Lecteur {
public:
    // Keeps a reference to the object, not a copy: the parsed document must outlive the reader and
    // stay unmodified while it is used.
    explicit Lecteur(const Json& objet) : o_(objet) {}

    // An integer, or a number with an integral value; out of int's range
    // it is held at the nearest end.
    void entier(const char* cle, int& champ) const {
        const Json* v = valeur(cle);
        if (v == nullptr) return;
        constexpr int64_t bas = std::numeric_limits<int>::min(), haut = std::numeric_limits<int>::max();
        // The unsigned case has to come first, because the library's is_number_integer is also
        // true for unsigned values. Read as int64_t, a value above its maximum would turn negative
        // and end at the wrong limit; here 3000000000 becomes 2147483647.
        if (v->is_number_unsigned()) {
            champ = int(std::min<uint64_t>(v->get<uint64_t>(), uint64_t(haut)));
        } else if (v->is_number_integer()) {
            champ = int(std::clamp<int64_t>(v->get<int64_t>(), bas, haut));
        } else if (v->is_number_float()) {
            const double d = v->get<double>();
            // 2.0 is accepted as 2, while 2.5 is refused instead of being rounded silently.
            if (!std::isfinite(d) || d != std::trunc(d)) throw Inattendu{};
            // The clamp precedes the cast because converting a double outside int's range is
            // undefined behaviour.
            champ = int(std::clamp(d, double(bas), double(haut)));
        } else {
            throw Inattendu{};
        }
    }
    void reel(const char* cle, double& champ) const {
        const Json* v = valeur(cle);
        if (v == nullptr) return;
        if (!v->is_number()) throw Inattendu{};
        // The field's present value is the fallback, so the caller must have initialised it.
        champ = fini(v->get<double>(), champ);
    }
    void booleen(const char* cle, bool& champ) const {
        const Json* v = valeur(cle);
        if (v == nullptr) return;
        if (!v->is_boolean()) throw Inattendu{};
        champ = v->get<bool>();
    }
    void texte(const char* cle, std::string& champ) const {
        const Json* v = valeur(cle);
        if (v == nullptr) return;
        if (!v->is_string()) throw Inattendu{};
        champ = v->get<std::string>();
    }
    void douze(const char* cle, Tableau12& champ) const {
        const Json* v = valeur(cle);
        if (v != nullptr) lireDouze(*v, champ);
    }
    void matrice(const char* cle, std::array<Tableau12, 12>& champ) const {
        const Json* v = valeur(cle);
        if (v == nullptr) return;
        if (!v->is_array() || v->size() < 12) throw Inattendu{};
        // Rows are read into a zeroed local matrix and assigned together, so a bad row leaves the
        // field as it was. A null cell therefore reads as 0, but a null row is not an array and
        // throws, unlike a null for the whole key. Rows past the twelfth are ignored.
        std::array<Tableau12, 12> lu{};
        for (std::size_t i = 0; i < 12; ++i) lireDouze((*v)[i], lu[i]);
        champ = lu;
    }

private:
    // Null reads as absent: a value that could not be written keeps its default.
    const Json* valeur(const char* cle) const {
        const auto it = o_.find(cle);
        // The returned pointer refers into the document, so it shares the document's lifetime.
        return it == o_.end() || it->is_null() ? nullptr : &*it;
    }
    static void lireDouze(const Json& v, Tableau12& champ) {
        if (!v.is_array() || v.size() < 12) throw Inattendu{};
        // Working on a copy gives two guarantees: a null element keeps the value already in that
        // position, and a throw halfway leaves the destination unchanged.
        Tableau12 lu = champ;
        for (std::size_t i = 0; i < 12; ++i) {
            const Json& x = v[i];
            if (x.is_null()) continue;
            if (!x.is_number()) throw Inattendu{};
            lu[i] = fini(x.get<double>(), lu[i]);
        }
        champ = lu;
    }

    const Json& o_;
};

}  // namespace

std::string toJson(const StyleProfile& p) {
    // Default records supply the substitutes for non-finite numbers, so a changed default in the
    // header is followed here without another edit.
    const StyleProfile d;
    const ReglagesBase db;
    const ReglagesBase& b = p.reglagesBase;
    Json base = Json::object();
    base["ciblesManuelles"] = b.ciblesManuelles;
    base["cibleV50"] = fini(b.cibleV50, db.cibleV50);
    base["cibleV95"] = fini(b.cibleV95, db.cibleV95);
    base["cibleV5"] = fini(b.cibleV5, db.cibleV5);
    base["prereglageNom"] = b.prereglageNom;
    base["prereglageParams"] = b.prereglageParams;

    Json o = Json::object();
    o["v"] = p.v;
    o["photos"] = p.photos;
    o["photosDistinctes"] = p.photosDistinctes;
    // Leaving the key out loses nothing, since an absent count reads back as its default of 0.
    if (p.refsRetouchees > 0) o["refsRetouchees"] = p.refsRetouchees;
    if (p.refsRendues > 0) o["refsRendues"] = p.refsRendues;
    o["palier"] = p.palier;
    o["apprisLe"] = p.apprisLe;
    o["cibleP50Log"] = fini(p.cibleP50Log, d.cibleP50Log);
    o["cibleV5"] = fini(p.cibleV5, d.cibleV5);
    o["cibleV95"] = fini(p.cibleV95, d.cibleV95);
    o["wbTempPoids"] = fini(p.wbTempPoids, d.wbTempPoids);
    o["wbTempBiais"] = fini(p.wbTempBiais, d.wbTempBiais);
    o["wbTeintePoids"] = fini(p.wbTeintePoids, d.wbTeintePoids);
    o["wbTeinteBiais"] = fini(p.wbTeinteBiais, d.wbTeinteBiais);
    o["medianes"] = tableau(p.medianes);
    o["bornesBasses"] = tableau(p.bornesBasses);
    o["bornesHautes"] = tableau(p.bornesHautes);
    o["grainQuantite"] = fini(p.grainQuantite, d.grainQuantite);
    o["grainTaille"] = fini(p.grainTaille, d.grainTaille);
    o["grainFrequence"] = fini(p.grainFrequence, d.grainFrequence);
    o["simulationFilm"] = p.simulationFilm;
    o["simulationForce"] = fini(p.simulationForce, d.simulationForce);
    o["featMoyennes"] = tableau(p.featMoyennes);
    o["featEcarts"] = tableau(p.featEcarts);
    o["sortiesMoyennes"] = tableau(p.sortiesMoyennes);
    Json coefficients = Json::array();
    // One inner array per output, with the features as its columns; the reader's matrice relies on
    // this same orientation.
    for (const Tableau12& ligne : p.coefficients) coefficients.push_back(tableau(ligne));
    o["coefficients"] = std::move(coefficients);
    o["poidsRegression"] = fini(p.poidsRegression, d.poidsRegression);
    o["fidelite"] = fini(p.fidelite, d.fidelite);
    o["usine"] = p.usine;
    o["baseSeule"] = p.baseSeule;
    o["reglagesBase"] = std::move(base);
    // Invalid UTF-8 in a text is replaced rather than refused.
    return o.dump(2, ' ', false, Json::error_handler_t::replace);
}

bool profileFromJson(const std::string& json, StyleProfile* out, std::string* error) {
    if (out == nullptr) return false;
    // Returns false itself, so a failing path can set the message and leave in one statement.
    const auto echec = [error](const std::string& message) {
        if (error != nullptr) *error = message;
        return false;
    };
    // Exceptions are switched off for parsing: malformed text yields a discarded value, tested on
    // the next line.
    const Json o = Json::parse(json, nullptr, false);
    if (o.is_discarded() || !o.is_object()) return echec(kMessageJsonInvalide);

    // Reading starts from a fresh default profile, so an absent key gets the default and not
    // whatever *out held before the call.
    StyleProfile p;
    try {
        const Lecteur l(o);
        // Starting at -1 makes a missing or null "v" fail the version test, where the default of 1
        // would let it pass. A "v" of the wrong type throws and gets the structure message
        // instead.
        int version = -1;
        l.entier("v", version);
        if (version != 1)
            return echec("Version de profil de style inconnue (" + std::to_string(version) +
                         ")\u00a0: profil non chargé.");
        p.v = 1;
        l.entier("photos", p.photos);
        l.entier("photosDistinctes", p.photosDistinctes);
        l.entier("refsRetouchees", p.refsRetouchees);
        l.entier("refsRendues", p.refsRendues);
        l.entier("palier", p.palier);
        l.texte("apprisLe", p.apprisLe);
        l.reel("cibleP50Log", p.cibleP50Log);
        l.reel("cibleV5", p.cibleV5);
        l.reel("cibleV95", p.cibleV95);
        l.reel("wbTempPoids", p.wbTempPoids);
        l.reel("wbTempBiais", p.wbTempBiais);
        l.reel("wbTeintePoids", p.wbTeintePoids);
        l.reel("wbTeinteBiais", p.wbTeinteBiais);
        l.douze("medianes", p.medianes);
        l.douze("bornesBasses", p.bornesBasses);
        l.douze("bornesHautes", p.bornesHautes);
        l.reel("grainQuantite", p.grainQuantite);
        l.reel("grainTaille", p.grainTaille);
        l.reel("grainFrequence", p.grainFrequence);
        l.texte("simulationFilm", p.simulationFilm);
        l.reel("simulationForce", p.simulationForce);
        l.douze("featMoyennes", p.featMoyennes);
        l.douze("featEcarts", p.featEcarts);
        l.douze("sortiesMoyennes", p.sortiesMoyennes);
        l.matrice("coefficients", p.coefficients);
        l.reel("poidsRegression", p.poidsRegression);
        l.reel("fidelite", p.fidelite);
        l.booleen("usine", p.usine);
        l.booleen("baseSeule", p.baseSeule);
        // An absent or non-object "reglagesBase" leaves the base settings at their defaults
        // without an error. Inside a real object, a wrong type still rejects the whole profile.
        const auto base = o.find("reglagesBase");
        if (base != o.end() && base->is_object()) {
            const Lecteur lb(*base);
            ReglagesBase& b = p.reglagesBase;
            lb.booleen("ciblesManuelles", b.ciblesManuelles);
            lb.reel("cibleV50", b.cibleV50);
            lb.reel("cibleV95", b.cibleV95);
            lb.reel("cibleV5", b.cibleV5);
            lb.texte("prereglageNom", b.prereglageNom);
            lb.texte("prereglageParams", b.prereglageParams);
        }
    } catch (const Inattendu&) {
        return echec(kMessageStructure);
    } catch (const Json::exception&) {
        return echec(kMessageStructure);
    }
    // Limits are applied after reading, so out-of-range numbers are corrected and do not cause a
    // refusal: a palier of 7 becomes 2, a fidelity of 130 becomes 100.
    p.photosDistinctes = std::max(p.photosDistinctes, 0);
    p.refsRetouchees = std::max(p.refsRetouchees, 0);
    p.refsRendues = std::max(p.refsRendues, 0);
    p.palier = std::clamp(p.palier, 0, 2);
    p.fidelite = std::clamp(p.fidelite, 0.0, 100.0);
    // The lower limit of 0.005 also matters to baseProfile, which takes the log2 of this target.
    p.reglagesBase.cibleV50 = std::clamp(p.reglagesBase.cibleV50, 0.005, 0.95);
    p.reglagesBase.cibleV95 = std::clamp(p.reglagesBase.cibleV95, 0.05, 1.0);
    p.reglagesBase.cibleV5 = std::clamp(p.reglagesBase.cibleV5, 0.0, 0.5);
    *out = std::move(p);
    return true;
}

}  // namespace vantorel::autoedit
