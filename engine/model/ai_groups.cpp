/*
 * Converts eight groups of develop settings to and from JSON, one object per group under the root.
 * Each group has a writer and a reader that mirror each other: plain fields go through shared
 * field tables, while masks, arrays, flags and texts are handled by hand. A writer leaves its
 * group out when the settings it tests are neutral, and a reader that finds no group returns
 * without touching the settings. The caller should therefore read into freshly defaulted
 * parameters. Two readers also translate keys of older documents into the current fields.
 */
#include "engine/model/ai_groups.h"

#include <algorithm>
#include <cmath>

#include "engine/model/develop_params.h"
#include "engine/model/json_fields.h"
#include "engine/model/raster_mask_json.h"
#include "engine/model/setting_fields.h"

namespace vantorel::engine {

namespace {

using jsonio::Json;

// NaN is unequal to every number, so it does not count as neutral and still reaches putDouble,
// which gets the neutral value as its last argument.
void aiPutIfNot(Json& o, const char* key, double v, double neutral) {
    if (v != neutral) jsonio::putDouble(o, key, v, neutral);
}

void aiPutTextIfAny(Json& o, const char* key, const std::string& s) {
    if (!s.empty()) jsonio::putText(o, key, s);
}

// A mask counts as set as soon as any compared part differs from a default-constructed one.
bool aiMaskSet(const ops::RasterMaskData& m) { return !(m == ops::RasterMaskData{}); }

// An array of exactly N elements read strictly as doubles; any other value
// leaves dst unchanged.
template <size_t N>
void aiReadFixedArray(const Json& g, const char* key, std::array<double, N>& dst) {
    const auto it = g.find(key);
    // The size must match exactly, so a shorter or longer array is ignored as a whole rather than
    // read in part.
    if (it == g.end() || !it->is_array() || it->size() != N) return;
    for (size_t i = 0; i < N; ++i) dst[i] = jsonio::toDouble((*it)[i]);
}

template <size_t N>
Json aiArrayValue(const std::array<double, N>& a, double fallback) {
    // Always emits one element per value, even for values that need the fallback; the matching
    // reader rejects an array of any other length.
    Json arr = Json::array();
    for (double v : a) arr.push_back(jsonio::doubleValue(v, fallback));
    return arr;
}

void aiWriteFlouObjectif(const FlouObjectifSettings& f, Json& root) {
    // Compares the whole struct, so a single changed value, even with actif off, is enough to keep
    // the group.
    if (f == FlouObjectifSettings{}) return;
    Json o = Json::object();
    jsonio::putBool(o, "actif", f.actif);
    jsonio::putDouble(o, "plan", f.plan, -1);
    jsonio::putDouble(o, "pdc", f.pdc, 10);
    // A non-finite strength never renders; 0 keeps it so.
    jsonio::putDouble(o, "intensite", f.intensite, 0);
    jsonio::putDouble(o, "transition", f.transition, 50);
    aiPutTextIfAny(o, "carte", f.carte);
    aiPutTextIfAny(o, "empreinteCarte", f.empreinteCarte);
    jsonio::writeRasterMask(o, "nette", f.nette);
    jsonio::writeRasterMask(o, "floue", f.floue);
    root["flouObjectif"] = std::move(o);
}

void aiReadFlouObjectif(const Json& root, FlouObjectifSettings& f) {
    const Json* g = jsonio::group(root, "flouObjectif");
    if (!g) return;
    f.actif = jsonio::readBool(*g, "actif", false);
    f.plan = jsonio::readDouble(*g, "plan", -1);
    f.pdc = jsonio::readDouble(*g, "pdc", 10);
    // A missing strength reads as 50, while the writer passes 0 for a non-finite one. The two
    // defaults differ on purpose of meaning: absent is the ordinary setting, non-finite must stay
    // without effect.
    f.intensite = jsonio::readDouble(*g, "intensite", 50);
    f.transition = jsonio::readDouble(*g, "transition", 50);
    f.carte = jsonio::readText(*g, "carte", std::string());
    f.empreinteCarte = jsonio::readText(*g, "empreinteCarte", std::string());
    jsonio::readRasterMask(*g, "nette", f.nette);
    jsonio::readRasterMask(*g, "floue", f.floue);
}

// Ties a JSON key to a member of PortraitSettings. Writer and reader loop over the same table, so
// a mask added there is covered in both directions, and renaming a key makes existing documents
// lose that mask.
struct AiPortraitMask {
    const char* key;
    ops::RasterMaskData PortraitSettings::*member;
};
constexpr AiPortraitMask kPortraitMasks[] = {
    {"peau", &PortraitSettings::peau},
    {"visage", &PortraitSettings::visage},
    {"blancs", &PortraitSettings::blancs},
    {"masqueIris", &PortraitSettings::masqueIris},
    {"masqueDents", &PortraitSettings::masqueDents},
    {"masqueCernes", &PortraitSettings::masqueCernes},
};

// Takes the whole DevelopParams because the field table works on that type, though only the
// portrait part is tested and written.
void aiWritePortrait(const DevelopParams& r, Json& root) {
    const PortraitSettings& p = r.portrait;
    if (p == PortraitSettings{}) return;
    Json o = Json::object();
    jsonio::writeFields(o, r, kChampsPortrait);
    if (p.visages != 0) jsonio::putInt(o, "visages", p.visages);
    if (p.boucheOuverte) jsonio::putBool(o, "boucheOuverte", true);
    // One non-zero value is enough to write all of the box; an absent key therefore stands for a
    // box of zeros.
    if (std::any_of(p.boite.begin(), p.boite.end(), [](double v) { return v != 0; }))
        o["boite"] = aiArrayValue(p.boite, 0);
    aiPutIfNot(o, "echelle", p.echelle, 0);
    for (const AiPortraitMask& m : kPortraitMasks) jsonio::writeRasterMask(o, m.key, p.*m.member);
    if (!p.taches.empty()) {
        Json taches = Json::array();
        // Each spot is stored as six bare numbers without keys. The reader takes them by position,
        // so this order must not change on one side only.
        for (const PortraitSettings::Tache& t : p.taches)
            taches.push_back(aiArrayValue(std::array<double, 6>{t.cx, t.cy, t.rayon, t.dx, t.dy, t.score}, 0));
        o["taches"] = std::move(taches);
    }
    root["portrait"] = std::move(o);
}

void aiReadPortrait(const Json& root, DevelopParams& r) {
    PortraitSettings& p = r.portrait;
    const Json* g = jsonio::group(root, "portrait");
    if (!g) return;
    jsonio::readFields(*g, r, kChampsPortrait);
    p.visages = jsonio::readInt(*g, "visages", 0);
    p.boucheOuverte = jsonio::readBool(*g, "boucheOuverte", false);
    aiReadFixedArray(*g, "boite", p.boite);
    p.echelle = jsonio::readDouble(*g, "echelle", 0);
    for (const AiPortraitMask& m : kPortraitMasks) jsonio::readRasterMask(*g, m.key, p.*m.member);
    const auto taches = g->find("taches");
    if (taches != g->end() && taches->is_array()) {
        for (const Json& e : *taches) {
            // A malformed spot is skipped by itself and the others are kept.
            if (!e.is_array() || e.size() != 6) continue;
            // Spots are appended, so the result equals the stored list only if taches was empty
            // before the read.
            p.taches.push_back({jsonio::toDouble(e[0]), jsonio::toDouble(e[1]), jsonio::toDouble(e[2]),
                                jsonio::toDouble(e[3]), jsonio::toDouble(e[4]), jsonio::toDouble(e[5])});
        }
    }
}

// The field table covers the numeric settings; the two zones and the map texts lie outside it and
// are written separately.
void aiWriteLumiereProfondeur(const DevelopParams& p, Json& root) {
    const LumiereProfondeurSettings& l = p.lumiereProfondeur;
    if (l == LumiereProfondeurSettings{}) return;
    Json o = Json::object();
    jsonio::writeFields(o, p, kChampsLumiereProfondeur);
    jsonio::writeRasterMask(o, "zoneIncluse", l.zoneIncluse);
    jsonio::writeRasterMask(o, "zoneExclue", l.zoneExclue);
    aiPutTextIfAny(o, "carte", l.carte);
    aiPutTextIfAny(o, "empreinteCarte", l.empreinteCarte);
    root["lumiereProfondeur"] = std::move(o);
}

void aiReadLumiereProfondeur(const Json& root, DevelopParams& p) {
    LumiereProfondeurSettings& l = p.lumiereProfondeur;
    const Json* g = jsonio::group(root, "lumiereProfondeur");
    if (!g) return;
    jsonio::readFields(*g, p, kChampsLumiereProfondeur);
    // "douceur" and "chaleur" are the older names of "fondu" and "chaleurAvant".
    if (!g->contains("fondu")) l.fondu = jsonio::readDouble(*g, "douceur", 30);
    // The older key is consulted only when the current one is absent, so a document holding both
    // follows the current one. These fallbacks come after readFields so that their value is the
    // one that remains.
    if (!g->contains("chaleurAvant")) l.chaleurAvant = jsonio::readDouble(*g, "chaleur", 0);
    jsonio::readRasterMask(*g, "zoneIncluse", l.zoneIncluse);
    jsonio::readRasterMask(*g, "zoneExclue", l.zoneExclue);
    l.carte = jsonio::readText(*g, "carte", std::string());
    l.empreinteCarte = jsonio::readText(*g, "empreinteCarte", std::string());
}

void aiWriteAtmosphere(const DevelopParams& p, Json& root) {
    const AtmosphereSettings& a = p.atmosphere;
    if (a == AtmosphereSettings{}) return;
    Json o = Json::object();
    jsonio::writeFields(o, p, kChampsAtmosphere);
    jsonio::putBool(o, "brume", a.brume);
    aiPutTextIfAny(o, "carte", a.carte);
    aiPutTextIfAny(o, "empreinteCarte", a.empreinteCarte);
    root["atmosphere"] = std::move(o);
}

void aiReadAtmosphere(const Json& root, DevelopParams& p) {
    AtmosphereSettings& a = p.atmosphere;
    const Json* g = jsonio::group(root, "atmosphere");
    if (!g) return;
    jsonio::readFields(*g, p, kChampsAtmosphere);
    // The current key wins if both are present.
    if (!g->contains("etendue") && g->contains("portee")) {
        // Older reach p (0 near .. 100 far) mapped onto the extent scale.
        const double portee = jsonio::readDouble(*g, "portee", 20);
        // Reach 0 gives extent 100 and reach 100 gives 0; reach 20 gives 100 * 0.8^(2/3), about
        // 86. Capping at 100 keeps the base of the power from going negative, which would yield
        // NaN, and a negative reach is treated as 0.
        a.etendue = portee < 0 ? 100 : 100 * std::pow(1 - std::min(portee, 100.0) / 100, 2.0 / 3.0);
    }
    // Both current keys must be absent: if either is there, the document already uses the newer
    // form and the old colour is ignored.
    if (!g->contains("teinte") && !g->contains("saturation") && g->contains("couleur")) {
        // Older signed colour c: warm above 0, cool below, its size the saturation.
        double c = jsonio::readDouble(*g, "couleur", -20);
        // Limits the colour to -1..1. A value of -20 becomes -0.2, which selects hue 210 and gives
        // a saturation of 0.1 / 1.05 * 100 / 0.6, about 15.9; 100 gives hue 30 and about 66.7.
        c = c < -100 ? -1 : std::min(c, 100.0) / 100;
        const double m = std::fabs(c);
        a.teinte = c >= 0 ? 30 : 210;
        a.saturation = m * 0.5 / (m * 0.25 + 1) * 100 / 0.6;
    }
    a.brume = jsonio::readBool(*g, "brume", false);
    a.carte = jsonio::readText(*g, "carte", std::string());
    a.empreinteCarte = jsonio::readText(*g, "empreinteCarte", std::string());
}

// The neutral background colour: the writer omits the key when the colour equals it.
constexpr std::array<double, 3> kDetourageWhite{1, 1, 1};

void aiWriteDetourage(const DevelopParams& p, Json& root) {
    const DetourageSettings& d = p.detourage;
    // The group is written if any one of four parts is set: the subject mask, the background mode,
    // a field of the table or the colour. A new setting outside the table must be added to this
    // test, or it is lost when it is the only change.
    if (!aiMaskSet(d.sujet) && d.fond == 0 && !champsModifies(kChampsDetourage, p) && d.couleur == kDetourageWhite)
        return;
    Json o = Json::object();
    jsonio::writeRasterMask(o, "sujet", d.sujet);
    jsonio::writeRasterCompanions(o, d.sujet);
    if (d.fond != 0) jsonio::putInt(o, "fond", d.fond);
    jsonio::writeFields(o, p, kChampsDetourage);
    if (d.couleur != kDetourageWhite) o["couleur"] = aiArrayValue(d.couleur, 1);
    root["detourage"] = std::move(o);
}

void aiReadDetourage(const Json& root, DevelopParams& p) {
    DetourageSettings& d = p.detourage;
    const Json* g = jsonio::group(root, "detourage");
    if (!g) return;
    // The mask and its companions share one sujet and are read in the order they were written.
    jsonio::readRasterMask(*g, "sujet", d.sujet);
    jsonio::readRasterCompanions(*g, d.sujet);
    const int fond = jsonio::readInt(*g, "fond", 0);
    // Only modes 1 and 2 are kept; any other number, such as 3, falls back to 0.
    d.fond = fond == 1 || fond == 2 ? fond : 0;
    jsonio::readFields(*g, p, kChampsDetourage);
    // A missing colour, or one without exactly three elements, leaves the current value in place.
    aiReadFixedArray(*g, "couleur", d.couleur);
}

void aiWritePaysage(const DevelopParams& r, Json& root) {
    const PaysageSettings& p = r.paysage;
    // The analysis flag or either mask alone is enough to keep the group, even when no field of
    // the table is active.
    if (!champsActifs(kChampsPaysage, r) && !p.analyse && !aiMaskSet(p.masqueCiel) && !aiMaskSet(p.masqueVegetation))
        return;
    Json o = Json::object();
    jsonio::writeFields(o, r, kChampsPaysage);
    if (p.analyse) jsonio::putBool(o, "analyse", true);
    jsonio::writeRasterMask(o, "masqueCiel", p.masqueCiel);
    jsonio::writeRasterMask(o, "masqueVegetation", p.masqueVegetation);
    root["paysage"] = std::move(o);
}

void aiReadPaysage(const Json& root, DevelopParams& r) {
    PaysageSettings& p = r.paysage;
    const Json* g = jsonio::group(root, "paysage");
    if (!g) return;
    jsonio::readFields(*g, r, kChampsPaysage);
    p.analyse = jsonio::readBool(*g, "analyse", false);
    jsonio::readRasterMask(*g, "masqueCiel", p.masqueCiel);
    jsonio::readRasterMask(*g, "masqueVegetation", p.masqueVegetation);
}

void aiWriteRelief(const DevelopParams& p, Json& root) {
    // The face-sparing flag lies outside the field table, hence its separate test; without it, a
    // group with only that flag set would not be saved.
    if (!champsActifs(kChampsRelief, p) && !p.relief.epargnerVisages) return;
    Json o = Json::object();
    jsonio::writeFields(o, p, kChampsRelief);
    if (p.relief.epargnerVisages) jsonio::putBool(o, "epargnerVisages", true);
    root["relief"] = std::move(o);
}

void aiReadRelief(const Json& root, DevelopParams& r) {
    const Json* g = jsonio::group(root, "relief");
    if (!g) return;
    jsonio::readFields(*g, r, kChampsRelief);
    // The flag is written only when true, so a missing key has to read as false.
    r.relief.epargnerVisages = jsonio::readBool(*g, "epargnerVisages", false);
}

void aiWriteAccent(const DevelopParams& p, Json& root) {
    const AccentSettings& a = p.accent;
    // Exposure, temperature and tint are not part of the field table and are tested one by one.
    // Another value of that kind needs an entry here, in the writes below and in aiReadAccent.
    if (!champsActifs(kChampsAccent, p) && a.exposition == 0 && a.temperature == 0 && a.teinte == 0 && !a.analyse)
        return;
    Json o = Json::object();
    jsonio::writeFields(o, p, kChampsAccent);
    if (a.analyse) jsonio::putBool(o, "analyse", true);
    aiPutIfNot(o, "exposition", a.exposition, 0);
    aiPutIfNot(o, "temperature", a.temperature, 0);
    aiPutIfNot(o, "teinte", a.teinte, 0);
    root["accent"] = std::move(o);
}

void aiReadAccent(const Json& root, DevelopParams& p) {
    AccentSettings& a = p.accent;
    const Json* g = jsonio::group(root, "accent");
    if (!g) return;
    jsonio::readFields(*g, p, kChampsAccent);
    a.analyse = jsonio::readBool(*g, "analyse", false);
    // The default of 0 matches the value the writer leaves out, so an omitted key restores what
    // was saved.
    a.exposition = jsonio::readDouble(*g, "exposition", 0);
    a.temperature = jsonio::readDouble(*g, "temperature", 0);
    a.teinte = jsonio::readDouble(*g, "teinte", 0);
}

}  // namespace

namespace jsonio {

// Each call adds at most one key to root, which should be a JSON object. The keys are all
// different, so no group overwrites another.
void writeAiGroups(const DevelopParams& p, Json& root) {
    aiWriteFlouObjectif(p.flouObjectif, root);
    aiWritePortrait(p, root);
    aiWriteLumiereProfondeur(p, root);
    aiWriteAtmosphere(p, root);
    aiWriteDetourage(p, root);
    aiWritePaysage(p, root);
    aiWriteRelief(p, root);
    aiWriteAccent(p, root);
}

// Each reader looks only at its own key, so a missing group does not affect the others. A new
// group needs a call both here and in writeAiGroups.
void readAiGroups(const Json& root, DevelopParams& r) {
    aiReadFlouObjectif(root, r.flouObjectif);
    aiReadPortrait(root, r);
    aiReadLumiereProfondeur(root, r);
    aiReadAtmosphere(root, r);
    aiReadDetourage(root, r);
    aiReadPaysage(root, r);
    aiReadRelief(root, r);
    aiReadAccent(root, r);
}

}  // namespace jsonio

}  // namespace vantorel::engine
