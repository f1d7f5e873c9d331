/*
 * Turns a Lua settings table or a Camera Raw packet into develop parameters and a three-list
 * report. Both entry points follow one chain: the orientation is reconciled on a working copy of
 * the photo context, the converter reads that copy, its result replaces the parameters, a matching
 * look and then black and white are laid over them, and the geometry is corrected last. The order
 * matters, because the converter must see the reconciled orientation and its result overwrites
 * whatever the parameters held. DtRapport is shared by the steps after the conversion, so a line
 * is reported once per list.
 */
#include "import/lightroom/develop_translation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"
#include "engine/model/geometry_turn.h"
#include "import/lightroom/lua_to_xmp.h"
#include "presets/xmp_preset.h"
#include "presets/xmp_text.h"

namespace vantorel::lrcat {

namespace {

using Json = nlohmann::json;

// Mirror bit and quarter turns of the EXIF orientations 1..8.
constexpr std::array<int, 9> kDtMiroir{0, 0, 1, 0, 1, 1, 0, 1, 0};
// Slot 0 lets an EXIF code index the table directly: code 6 reads one turn, code 8 three, and code
// 7 three turns with the mirror bit set.
constexpr std::array<int, 9> kDtTours{0, 0, 0, 2, 2, 1, 1, 3, 3};

// The codes whose mirror bit is 0. Anything outside 1..8 is false too, so a true result also
// permits the table lookups.
bool dtRotationPure(int o) { return o == 1 || o == 3 || o == 6 || o == 8; }

// The value of KEY="..." in the text, else of <KEY>...<; empty when neither.
std::string dtValeur(std::string_view texte, std::string_view cle) {
    // The attribute form wins over the element form, and the first occurrence in the text wins
    // over later ones, so callers narrow the text when a key may appear in several places.
    const std::string attribut = std::string(cle) + "=\"";
    if (const std::size_t p = texte.find(attribut); p != std::string_view::npos) {
        const std::size_t debut = p + attribut.size();
        const std::size_t fin = texte.find('"', debut);
        // A value with no closing quote runs to the end of the text.
        return std::string(texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
    }
    const std::string balise = "<" + std::string(cle) + ">";
    if (const std::size_t p = texte.find(balise); p != std::string_view::npos) {
        const std::size_t debut = p + balise.size();
        const std::size_t fin = texte.find('<', debut);
        return std::string(texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
    }
    return {};
}

// A decimal in the "C" locale, whatever the user's locale; absent when the
// text is not entirely one.
std::optional<double> dtNombre(std::string texte) {
    double v = 0;
    if (!presets::lireNombreRogne(texte, &v)) return std::nullopt;
    return v;
}

// The three report lists, each line kept once.
class DtRapport {
public:
    // Lines already in the lists seed the sets, so both start in agreement. While this object
    // lives, additions and removals should go through it, or the sets no longer match the lists.
    explicit DtRapport(DevelopTranslation& t) : t_(t) {
        for (auto* l : {&t.mapped, &t.approximated, &t.ignored})
            for (const std::string& s : *l) vus(*l).insert(s);
    }
    void ajouter(std::vector<std::string>& liste, std::string ligne) {
        // insert reports whether the line is new, so a repeat is dropped and the order of first
        // arrival is kept.
        if (vus(liste).insert(ligne).second) liste.push_back(std::move(ligne));
    }
    void retirer(std::vector<std::string>& liste, const std::string& ligne) {
        liste.erase(std::remove(liste.begin(), liste.end(), ligne), liste.end());
        // The set forgets the line as well; otherwise ajouter would refuse it later.
        vus(liste).erase(ligne);
    }

private:
    // The set is chosen by the address of the list, not its content: the argument must be one of
    // t_'s own vectors, since a copy would fall through to ignored_.
    std::unordered_set<std::string>& vus(const std::vector<std::string>& l) {
        return &l == &t_.mapped ? mapped_ : &l == &t_.approximated ? approx_ : ignored_;
    }
    DevelopTranslation& t_;
    std::unordered_set<std::string> mapped_, approx_, ignored_;
};

// What the orientation reconciliation found: a note and how to correct the
// geometry after the conversion.
struct DtOrientation {
    std::string note;
    bool approximee = false;
    // dtReconcilier sets delta or transformation, not both: delta for two pure rotations,
    // transformation as soon as a mirror is involved.
    int delta = -1;  // quarter turns to add, -1 for none
    bool transformation = false;
    bool miroir = false;
    int tours = 0;
};

// L Lightroom's code, F the context's; the working context is told what the
// converter must see.
DtOrientation dtReconcilier(int l, presets::PhotoContext* contexte, const std::string& libelle) {
    DtOrientation r;
    // Without a code or a context there is nothing to compare; the empty note and the defaults
    // make dtCorriger do nothing.
    if (l <= 0 || contexte == nullptr) return r;
    const int f = contexte->orientation;
    if (l == f) {
        r.note = libelle + " (celle du fichier)";
    } else if (dtRotationPure(l) && dtRotationPure(f)) {
        // Adding 4 before the second modulo keeps the result in 0..3: Lightroom 1 over file 6
        // gives 0 - 1 = -1, then 3.
        r.delta = ((kDtTours[std::size_t(l)] - kDtTours[std::size_t(f)]) % 4 + 4) % 4;
        // The converter is to see Lightroom's orientation; dtCorriger adds the difference to the
        // geometry afterwards.
        contexte->orientation = l;
        // The masks are stored in the file's orientation.
        if (contexte->maskOrientation <= 0) contexte->maskOrientation = f;
        r.note = libelle + " (rotation de Lightroom reprise)";
    } else if (l > 8 || f < 1 || f > 8) {
        // Codes outside 1..8 have to stop here, before they index the tables in the last branch.
        r.note = libelle + " (orientation inconnue, non reprise)";
        r.approximee = true;
    } else {
        const int mf = kDtMiroir[std::size_t(f)], tf = kDtTours[std::size_t(f)];
        // This inverts the file's orientation. A mirrored one is its own inverse, while a pure
        // rotation inverts to the remaining turns: file code 6 has one turn, so ti is 3.
        const int mi = mf, ti = mf == 1 ? tf : (4 - tf) % 4;
        r.transformation = true;
        r.miroir = (kDtMiroir[std::size_t(l)] ^ mi) != 0;
        // Lightroom's orientation is composed with that inverse. A mirror reverses the sense of
        // the turns, hence the subtraction: Lightroom 5 over file 2 gives mi 1 and ti 0, so miroir
        // is false and tours is (0 - 1) & 3 = 3.
        r.tours = mi == 0 ? (ti + kDtTours[std::size_t(l)]) & 3 : (ti - kDtTours[std::size_t(l)]) & 3;
        r.note = libelle + " (miroir de Lightroom repris)";
    }
    return r;
}


void dtCorriger(const DtOrientation& o, DevelopTranslation& t, DtRapport& rapport) {
    engine::GeometrySettings& g = t.params.geometry;
    // The mask wraps the sum: 3 turns plus a delta of 2 give 1.
    if (o.delta >= 0) g.quarterTurns = (g.quarterTurns + o.delta) & 3;
    if (o.transformation) {
        // Turns come before the mirror, as dtReconcilier computed them; the two do not commute.
        if (o.tours != 0) tournerGeometrieQuartDeTour(&g, o.tours);
        if (o.miroir) miroirGeometrieLightroom(g);
    }
    if (!o.note.empty()) rapport.ajouter(o.approximee ? t.approximated : t.mapped, o.note);
}

// The look's values over target, where Lightroom left target at the
// default (a value that Lightroom set wins over the look).
void dtSuperposer(Json& cible, const Json& look, const Json& defauts) {
    for (auto it = look.begin(); it != look.end(); ++it) {
        const std::string& k = it.key();
        // A key without a default is compared with null, so a non-null value already in the target
        // wins and an absent one is filled.
        const Json d = defauts.is_object() && defauts.contains(k) ? defauts[k] : Json();
        if (*it == d) continue;
        // Objects are merged field by field, so one field changed in Lightroom does not shut out
        // the look's other fields. With a default of 0 and a look at 0.5, a target at 0 becomes
        // 0.5 and a target at 1 stays 1.
        if (it->is_object() && d.is_object() && cible.contains(k) && cible[k].is_object()) {
            dtSuperposer(cible[k], *it, d);
        } else if (cible.contains(k) && cible[k] != d) {
            continue;
        } else {
            cible[k] = *it;
        }
    }
}

// The look profile part of the packet: from "<crs:Look>" to "</crs:Look>".
std::string_view dtPartieLook(std::string_view paquet) {
    // The result is a view into the packet and must not outlive it. Narrowing to this part keeps
    // crs:Name, crs:Amount and crs:Saturation from being read off the packet's own settings.
    const std::size_t debut = paquet.find("<crs:Look>");
    if (debut == std::string_view::npos) return {};
    const std::size_t fin = paquet.find("</crs:Look>", debut);
    if (fin == std::string_view::npos) return {};
    return paquet.substr(debut, fin - debut);
}

// Replaces a creative profile by the look of exactly the same name. The merge runs on JSON copies,
// and t changes only once the merged document has been read back, so an early return leaves both
// parameters and report as they were.
void dtEtapeLook(std::string_view paquet, const std::vector<LookArdelune>* looks, DevelopTranslation& t,
                 DtRapport& rapport) {
    if (looks == nullptr || looks->empty() || !t.params.profilLookId.empty()) return;
    const std::string_view partie = dtPartieLook(paquet);
    const std::string nom = dtValeur(partie, "crs:Name");
    const std::string quantite = dtValeur(partie, "crs:Amount");
    const std::optional<double> q = quantite.empty() ? std::nullopt : dtNombre(quantite);
    // An amount of 0.5 is partial and one of 1 is not; an absent or unreadable amount counts as
    // full.
    const bool partiel = q && *q < 0.99;
    if (nom.empty()) return;
    const auto choisi =
        std::find_if(looks->begin(), looks->end(), [&](const LookArdelune& l) { return l.name == nom; });
    if (choisi == looks->end()) return;

    const Json def = Json::parse(engine::toJson(engine::DevelopParams{}));
    const Json lookj = Json::parse(engine::toJson(choisi->params));
    Json cur = Json::parse(engine::toJson(t.params));
    if (auto courbes = cur.find("curves"); courbes != cur.end() && courbes->is_object()) {
        // A straight curve written out as two points becomes an empty list, so that it does not
        // count as a curve set by the photo when compared with an empty one.
        const Json identite = Json::array({Json::array({0, 0}), Json::array({255, 255})});
        for (auto it = courbes->begin(); it != courbes->end(); ++it)
            if (*it == identite) *it = Json::array();
    }
    bool applique = false;
    // Only the groups named here can come from the look; whatever else its parameters hold is left
    // out.
    for (const char* groupe : {"bw", "calibration", "colorGrading", "curves", "filmSim", "grain", "halation", "hsl",
                               "parametricCurve", "presence", "profilLook", "splitToning", "tone"}) {
        const Json d = def.contains(groupe) ? def[groupe] : Json();
        if (!lookj.contains(groupe) || lookj[groupe] == d) continue;
        applique = true;
        const Json& l = lookj[groupe];
        // The photo left this group at the default, so the look's values are laid over a fresh
        // copy of the defaults.
        if (!cur.contains(groupe) || cur[groupe] == d) {
            Json v = d;
            if (d.is_object() && l.is_object()) dtSuperposer(v, l, d);
            else v = l;
            cur[groupe] = std::move(v);
        } else if (l.is_object()) {
            // The photo changed this group: its own non-default fields win and the look fills the
            // others. A look value that is not an object is dropped here.
            if (cur[groupe].is_object()) {
                dtSuperposer(cur[groupe], l, d);
            } else if (d.is_object()) {
                Json v = d;
                dtSuperposer(v, l, d);
                cur[groupe] = std::move(v);
            }
        }
    }
    if (!applique || partiel) return;
    engine::DevelopParams relu;
    if (!engine::fromJson(cur.dump(), &relu, nullptr)) return;
    t.params = std::move(relu);
    // retirer compares whole lines, so this wording must stay identical to the line the converter
    // reports; otherwise the profile would be listed both as not applied and as rendered.
    rapport.retirer(t.approximated, "Look/Name (profil " + nom + " non appliqué)");
    rapport.ajouter(t.mapped, "Look/Name (profil " + nom + " rendu par le preset « " + choisi->label + " »)");
}

void dtNoirEtBlanc(std::string_view paquet, DevelopTranslation& t, DtRapport& rapport) {
    // This is the fallback after dtEtapeLook: a profile look already set, or black and white
    // already on, needs nothing more.
    if (!t.params.profilLookId.empty() || t.params.bwEnabled) return;
    const std::string_view partie = dtPartieLook(paquet);
    if (partie.empty()) return;
    const std::string gris = dtValeur(partie, "crs:ConvertToGrayscale");
    bool noirEtBlanc = gris == "1" || gris == "True" || gris == "true";
    if (!noirEtBlanc) {
        const std::string saturation = dtValeur(partie, "crs:Saturation");
        const std::optional<double> s = saturation.empty() ? std::nullopt : dtNombre(saturation);
        // A profile that removes all saturation counts as black and white even without the
        // grayscale flag.
        noirEtBlanc = s && *s <= -100;
    }
    if (!noirEtBlanc) return;
    const std::string quantite = dtValeur(partie, "crs:Amount");
    const std::optional<double> q = quantite.empty() ? std::nullopt : dtNombre(quantite);
    // Black and white is a switch, so the amount is rounded: 0.4 stays in colour, 0.5 or no amount
    // at all switches it on.
    if (q && *q < 0.5) return;
    t.params.bwEnabled = true;
    rapport.ajouter(t.approximated, "Look/Parameters (profil " + dtValeur(partie, "crs:Name") +
                                        " rendu en noir et blanc, table du profil non appliquée)");
}

void dtReprendre(presets::LightroomPreset&& p, DevelopTranslation& t, DtRapport& rapport) {
    // The parameters are replaced wholesale, so this must run before the look, black-and-white and
    // geometry steps.
    t.params = std::move(p.params);
    for (std::string& l : p.report.mapped) rapport.ajouter(t.mapped, std::move(l));
    for (std::string& l : p.report.approximated) rapport.ajouter(t.approximated, std::move(l));
    for (std::string& l : p.report.ignored) rapport.ajouter(t.ignored, std::move(l));
}

// The frame of a packet holding nothing.
const std::string& dtPaquetVide() {
    // Built on the first call and kept; translateDevelopSettings compares packets with it to
    // recognise a table that produced no settings.
    static const std::string vide = [] {
        LuaValue t;
        t.kind = LuaKind::Table;
        return luaTableToXmp(t, nullptr);
    }();
    return vide;
}

}  // namespace

void miroirGeometrieLightroom(engine::GeometrySettings& g) {
    g.flipH = !g.flipH;
    // The old left edge is saved because the next line overwrites it: a crop from 0.1 to 0.7
    // becomes 0.3 to 0.9, and left stays below right.
    const double gauche = g.cropLeft;
    g.cropLeft = 1 - g.cropRight;
    g.cropRight = 1 - gauche;
    g.angleDeg = -g.angleDeg;
    g.perspHorz = -g.perspHorz;
    g.rotation = -g.rotation;
    g.decalageX = -g.decalageX;
    // Changing x to -x on both sides of a 3x3 matrix negates the entries that mix x with another
    // coordinate, which are 1, 2, 3 and 6; the others keep their sign.
    for (std::size_t i : {1u, 2u, 3u, 6u}) g.uprightH[i] = -g.uprightH[i];
    for (auto& guide : g.guides) {
        guide.x1 = 1 - guide.x1;
        guide.x2 = 1 - guide.x2;
    }
}

DevelopTranslation translateDevelopSettings(const std::string& luaText, const presets::PhotoContext* context,
                                            const std::vector<LookArdelune>* looks, int orientation) {
    DevelopTranslation t;
    LuaValue table;
    if (!parseLua(luaText, &table, &t.error)) return t;
    std::vector<std::string> notes;
    const std::string paquet = luaTableToXmp(table, &notes);

    std::optional<presets::PhotoContext> travail;
    // The caller's context is const and stays untouched; dtReconcilier may change the orientation
    // fields of this copy.
    if (context) travail = *context;
    const DtOrientation o = dtReconcilier(orientation, travail ? &*travail : nullptr, "Orientation");

    DtRapport rapport(t);
    std::string erreur;
    std::optional<presets::LightroomPreset> p = presets::parseLightroomXmp(paquet, &erreur, travail ? &*travail : nullptr);
    if (p) {
        t.masquesIA = std::move(p->masquesIAACalculer);
        dtReprendre(std::move(*p), t, rapport);
        for (std::string& n : notes) rapport.ajouter(t.ignored, std::move(n));
        dtEtapeLook(paquet, looks, t, rapport);
        dtNoirEtBlanc(paquet, t, rapport);
    } else {
        // The notes must be in ignored before the test below: a table whose entries were all left
        // out can give the empty frame, and then the notes alone show that it held something.
        for (std::string& n : notes) rapport.ajouter(t.ignored, std::move(n));
        // A table that held settings is not translated into the defaults.
        if (paquet != dtPaquetVide() || !t.ignored.empty()) {
            t.error = erreur.empty() ? "XMP Camera Raw illisible" : erreur;
            return t;
        }
    }
    dtCorriger(o, t, rapport);
    t.ok = true;
    return t;
}

DevelopTranslation translateCameraRawXmp(const std::string& xmp, const presets::PhotoContext* context,
                                         const std::vector<LookArdelune>* looks) {
    DevelopTranslation t;
    // The text searched for is 19 characters long, so a shorter packet cannot contain it.
    if (xmp.size() < 19 || xmp.find("camera-raw-settings") == std::string::npos) {
        t.error = "aucun réglage Lightroom dans le XMP";
        return t;
    }
    const std::string reglages = dtValeur(xmp, "crs:HasSettings");
    // A packet without this attribute gives an empty string and goes on.
    if (reglages == "False" || reglages == "false" || reglages == "0") {
        t.error = "Lightroom n'y a enregistré aucun réglage (HasSettings)";
        return t;
    }
    const std::string applique = dtValeur(xmp, "crs:AlreadyApplied");
    if (applique == "True" || applique == "true" || applique == "1") {
        t.error = "réglages déjà appliqués aux pixels par Lightroom (fichier exporté)";
        return t;
    }
    std::optional<presets::PhotoContext> travail;
    if (context) travail = *context;
    const std::optional<double> code = dtNombre(dtValeur(xmp, "tiff:Orientation"));
    const int l = code && *code == double(int(*code)) && *code >= -1e9 && *code <= 1e9 ? int(*code) : 0;
    const DtOrientation o = dtReconcilier(l, travail ? &*travail : nullptr, "tiff:Orientation");

    std::string erreur;
    std::optional<presets::LightroomPreset> p = presets::parseLightroomXmp(xmp, &erreur, travail ? &*travail : nullptr);
    if (!p) {
        t.error = erreur.empty() ? "XMP Camera Raw illisible" : erreur;
        return t;
    }
    DtRapport rapport(t);
    // A packet from which nothing was taken over is refused rather than returned as default
    // settings; the ignored lines are handed over so that the caller can still show them.
    if (p->report.mapped.empty() && p->report.approximated.empty()) {
        t.error = "aucun réglage Lightroom traduisible";
        t.ignored = std::move(p->report.ignored);
        return t;
    }
    dtReprendre(std::move(*p), t, rapport);
    dtEtapeLook(xmp, looks, t, rapport);
    dtNoirEtBlanc(xmp, t, rapport);
    dtCorriger(o, t, rapport);
    t.ok = true;
    return t;
}

}  // namespace vantorel::lrcat
