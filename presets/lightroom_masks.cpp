/*
 * Translates Lightroom local corrections into LocalMask objects, with lists of what was taken
 * over, approximated or left out. lrmTraduire walks the containers in a fixed order and gives each
 * correction to lrmCorrection, which reads and orients its components, scales the sliders and
 * decides whether the mask is kept. Components that need a computed weight plane become rasters
 * listed in aCalculer by mask and component index; planDePlageProfondeur builds a depth plane, and
 * rangerPlanIA stores a finished plane at those indices. The only mutable global is the atomic
 * pointer to the reading function.
 */
#include "presets/lightroom_masks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "engine/model/strict_number.h"
#include "engine/ops/masks/raster_mask_poids.h"

namespace vantorel::lrcat {

namespace {

using LrmComposante = engine::LocalMask::Component;
using LrmType = engine::LocalMask::Type;
using LrmOp = engine::LocalMask::ComponentOp;

// The "C" locale's isspace, whatever the user's locale.
bool lrmBlanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Returns a copy, so the result may outlive the viewed text; a text of blanks alone gives an empty
// string.
std::string lrmRogne(std::string_view s) {
    std::size_t debut = 0, fin = s.size();
    while (debut < fin && lrmBlanc(s[debut])) ++debut;
    while (fin > debut && lrmBlanc(s[fin - 1])) --fin;
    return std::string(s.substr(debut, fin - debut));
}

double lrmClamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// A number as the correction texts store it: trimmed, one leading "+"
// dropped, the rest a finite decimal in the "C" locale; absent otherwise.
std::optional<double> lrmNombreTexte(std::string_view texte) {
    std::string t = lrmRogne(texte);
    if (t.empty()) return std::nullopt;
    std::string_view v(t);
    if (v.front() == '+') v.remove_prefix(1);
    double x = 0;
    if (!presets::lireNombreStrict(v.data(), v.size(), x)) return std::nullopt;
    return x;
}

// A missing field and an unreadable one are both absent here, so the default of lrmNombreOu covers
// the two cases alike.
std::optional<double> lrmNombre(const NoeudCrs& n, const std::string& cle) {
    const NoeudCrs* c = n.champ(cle);
    if (c == nullptr) return std::nullopt;
    return lrmNombreTexte(c->texte);
}

double lrmNombreOu(const NoeudCrs& n, const std::string& cle, double defaut) {
    return lrmNombre(n, cle).value_or(defaut);
}

// Three states: a missing or blank field is absent, "true" in any case or "1" is true, and any
// other text is false. The radial reading depends on telling absent from false.
std::optional<bool> lrmBooleen(const NoeudCrs& n, const std::string& cle) {
    std::string t = lrmRogne(n.valeur(cle));
    if (t.empty()) return std::nullopt;
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return t == "true" || t == "1";
}

// The words of a text as numbers, the first `sautes` skipped unread; empty
// when any other word is not a finite number.
std::vector<double> lrmListeNombres(std::string_view texte, std::size_t sautes) {
    std::vector<double> r;
    std::size_t i = 0, mot = 0;
    while (i < texte.size()) {
        while (i < texte.size() && lrmBlanc(texte[i])) ++i;
        const std::size_t debut = i;
        while (i < texte.size() && !lrmBlanc(texte[i])) ++i;
        if (i == debut) break;
        // With one word skipped, "d 0.4 0.6" gives 0.4 and 0.6; the skipped word need not be a
        // number.
        if (mot++ < sautes) continue;
        double x = 0;
        if (!presets::lireNombreStrict(texte.data() + debut, i - debut, x)) return {};
        r.push_back(x);
    }
    return r;
}

// The local sliders: key, target (null: no equivalent), scale.
enum class LrmCible { Aucune, Exposition, Contraste, HautesLumieres, Ombres, Nettete, Temperature, Saturation };
struct LrmCurseurLocal {
    std::string_view cle;
    LrmCible cible;
    double echelle;
};
// Row order matters: reglagesLocaux keeps the first readable key for each target, so the "2012"
// names must stand before the older names of the same slider. The scale converts the stored
// fraction to the mask's unit: an exposure of 0.25 becomes 1, a contrast of 0.3 becomes 30.
constexpr std::array<LrmCurseurLocal, 22> kCurseursLocaux{{
    {"LocalExposure2012", LrmCible::Exposition, 4},
    {"LocalContrast2012", LrmCible::Contraste, 100},
    {"LocalHighlights2012", LrmCible::HautesLumieres, 100},
    {"LocalShadows2012", LrmCible::Ombres, 100},
    {"LocalWhites2012", LrmCible::Aucune, 100},
    {"LocalBlacks2012", LrmCible::Aucune, 100},
    {"LocalClarity2012", LrmCible::Nettete, 100},
    {"LocalTexture", LrmCible::Aucune, 100},
    {"LocalDehaze", LrmCible::Aucune, 100},
    {"LocalTemperature", LrmCible::Temperature, 100},
    {"LocalTint", LrmCible::Aucune, 100},
    {"LocalSaturation", LrmCible::Saturation, 100},
    {"LocalHue", LrmCible::Aucune, 100},
    {"LocalSharpness", LrmCible::Aucune, 100},
    {"LocalLuminanceNoise", LrmCible::Aucune, 100},
    {"LocalMoire", LrmCible::Aucune, 100},
    {"LocalDefringe", LrmCible::Aucune, 100},
    {"LocalToningSaturation", LrmCible::Aucune, 100},
    {"LocalToningHue", LrmCible::Aucune, 1},
    {"LocalExposure", LrmCible::Exposition, 4},
    {"LocalContrast", LrmCible::Contraste, 100},
    {"LocalClarity", LrmCible::Nettete, 100},
}};

// The pointer leads into the caller's object and is null for a key without a target. With no
// default case, compilers can warn when a new target is not handled.
double* lrmCible(engine::LocalMask::Adjust& a, LrmCible c) {
    switch (c) {
        case LrmCible::Exposition: return &a.exposure;
        case LrmCible::Contraste: return &a.contrast;
        case LrmCible::HautesLumieres: return &a.highlights;
        case LrmCible::Ombres: return &a.shadows;
        case LrmCible::Nettete: return &a.clarity;
        case LrmCible::Temperature: return &a.temperature;
        case LrmCible::Saturation: return &a.saturation;
        case LrmCible::Aucune: break;
    }
    return nullptr;
}

const LrmCurseurLocal* lrmCurseur(std::string_view cle) {
    for (const LrmCurseurLocal& c : kCurseursLocaux)
        if (c.cle == cle) return &c;
    return nullptr;
}

// The seven sliders limited as the mask stores them.
void lrmLimiterCurseurs(engine::LocalMask::Adjust& a) {
    a.exposure = std::clamp(a.exposure, -4.0, 4.0);
    for (double* v : {&a.contrast, &a.highlights, &a.shadows, &a.saturation, &a.temperature, &a.clarity})
        *v = std::clamp(*v, -100.0, 100.0);
}

// Adds each line once, in order of first addition.
class LrmListe {
public:
    // Keeps a reference, so the vector must outlive this object and stay in place.
    explicit LrmListe(std::vector<std::string>& lignes) : lignes_(lignes) {}
    void ajouter(std::string ligne) {
        // The set takes its own copy first, which is why the line can then be moved into the
        // vector.
        if (vues_.insert(ligne).second) lignes_.push_back(std::move(ligne));
    }

private:
    std::vector<std::string>& lignes_;
    std::unordered_set<std::string> vues_;
};

// One component while its correction is read.
struct ComposanteLightroom {
    // An empty raison is what marks the component as taken; libelle and note then form its report
    // line. The fields from genre on matter only when aCalculer is set, and the range bounds are
    // read from the file only for genre 3.
    LrmComposante composante;
    std::string libelle;
    std::string note;    // how it was taken over
    std::string raison;  // why it was not (empty: taken)
    bool approxime = false;
    bool aCalculer = false;
    int genre = 0;
    double bas = 0, haut = 1, fondu = 0;
};

// What the reading of a component needs of its correction and photo.
struct LrmCadre {
    std::string_view conteneur;
    bool parPhoto = false;
    double rapport = 0;  // ratio of the displayed image, 0 or less when unknown
    // The ratio used in calculations: the known one, or 3:2 when rapport is unknown. Keeping both
    // lets the radial reading report that the ratio was assumed.
    double travail = 1.5;
};

void lrmRadial(const NoeudCrs& n, const LrmCadre& cadre, ComposanteLightroom& c) {
    LrmComposante& k = c.composante;
    k.type = LrmType::Radial;
    const double gauche = lrmNombreOu(n, "Left", 0.25), droite = lrmNombreOu(n, "Right", 0.75);
    const double haut = lrmNombreOu(n, "Top", 0.25), bas = lrmNombreOu(n, "Bottom", 0.75);
    // Edges at 0.2 and 0.6 give a centre of 0.4 and a radius of 0.2. Reversed edges give the same
    // radius, and the floor of 0.001 keeps a flat ellipse from having a zero radius.
    k.cx = (gauche + droite) / 2;
    k.cy = (haut + bas) / 2;
    k.rx = std::max(std::fabs(droite - gauche) / 2, 0.001);
    k.ry = std::max(std::fabs(bas - haut) / 2, 0.001);

    const bool groupe = cadre.conteneur == "MaskGroupBasedCorrections";
    const std::optional<double> version = lrmNombre(n, "Version");
    const bool versionNouvelle = version && *version >= 2;
    double f = lrmNombreOu(n, "Feather", 50);
    // In the group container, a component below version 2 or without a version counts half its
    // feather: 50 is stored as 0.25 instead of 0.5.
    if (groupe && !versionNouvelle) f /= 2;
    k.feather = std::clamp(f, 0.0, 100.0) / 100;

    const std::optional<bool> retourne = lrmBooleen(n, "Flipped");
    // Which side is selected depends on the container. In a group, a component of version 2 or
    // later selects the inside unless Flipped is present and false, and an older one always
    // selects the inside. In the other containers the inside is selected only when Flipped is
    // present and true.
    bool dedans = true;
    if (groupe && versionNouvelle) dedans = !(retourne && !*retourne);
    else if (!groupe) dedans = retourne && *retourne;
    // Toggled, not set: MaskInverted has already been read into this flag, and two inversions must
    // cancel out.
    if (!dedans) k.invert = !k.invert;
    c.note = "dégradé radial";

    // An ellipse looks the same after half a turn, so the angle is reduced to 0 up to 180. fmod
    // keeps the sign, hence the correction: -30 becomes 150.
    double g = std::fmod(lrmNombreOu(n, "Angle", 0), 180.0);
    if (g < 0) g += 180;
    const double a = cadre.travail;
    // The radii are fractions of the width and the height, so a circle has ry = rx x ratio: at
    // 1.5, radii of 0.2 and 0.3 make a circle, and its angle can be ignored.
    if (std::fabs(k.ry - k.rx * a) <= 0.001 * std::max(k.rx * a, k.ry)) return;  // a circle on the image
    if (std::fabs(g - 90) < 0.5) {
        const double rx = k.rx, ry = k.ry;
        // A quarter turn exchanges the lengths on the image, not the fractions. At ratio 1.5,
        // radii of 0.3 and 0.15 become 0.1 and 0.45. Both old values are saved first because each
        // new one needs the other.
        k.rx = std::max(ry / a, 0.001);
        k.ry = std::max(rx * a, 0.001);
        if (cadre.rapport <= 0) {
            c.approxime = true;
            c.note = "dégradé radial, quart de tour calculé sur un rapport 3:2 supposé";
        }
    } else if (g > 0.5 && g < 179.5) {
        // Other angles keep the unrotated axes and are reported as approximate; within half a
        // degree of 0 or 180 the ellipse counts as unrotated.
        c.approxime = true;
        c.note = "dégradé radial, rotation de l'ellipse non reprise";
    }
}

void lrmPinceau(const NoeudCrs& n, ComposanteLightroom& c) {
    LrmComposante& k = c.composante;
    k.type = LrmType::Brush;
    engine::LocalMask::BrushDab forme;
    // The settings shared by all dabs of the stroke are prepared once, and each dab is a copy with
    // its own position. Hardness runs opposite to CenterWeight: 0.2 gives 0.8.
    forme.radius = std::clamp(lrmNombreOu(n, "Radius", 0.03), 0.001, 1.0);
    forme.hardness = 1 - lrmClamp01(lrmNombreOu(n, "CenterWeight", 0.5));
    forme.flow = lrmClamp01(lrmNombreOu(n, "Flow", 1));
    const std::optional<double> valeur = lrmNombre(n, "MaskValue");
    // A value of zero or less makes an eraser at full density. Above zero it is the density,
    // limited to 1, and a missing value counts as 1.
    if (valeur && *valeur <= 0) {
        forme.density = 1;
        forme.erase = true;
    } else {
        forme.density = std::min(std::fabs(valeur.value_or(1)), 1.0);
        forme.erase = false;
    }
    const auto toucher = [&](const std::string& texte) {
        const std::vector<double> v = lrmListeNombres(texte, 1);
        // A dab without two readable coordinates is dropped alone; the stroke is refused only if
        // no dab remains. Numbers after the first two are not used.
        if (v.size() < 2) return;
        engine::LocalMask::BrushDab d = forme;
        d.x = v[0];
        d.y = v[1];
        k.dabs.push_back(d);
    };
    if (const NoeudCrs* touches = n.champ("Dabs")) {
        // The field may hold a single dab as plain text or a list of them.
        if (touches->elements.empty()) toucher(touches->texte);
        for (const NoeudCrs& t : touches->elements) toucher(t.texte);
    }
    if (k.dabs.empty()) {
        c.raison = "pinceau sans touche";
        return;
    }
    c.approxime = true;
    c.note = "pinceau, rayon des touches lu en fraction de largeur";
}

void lrmSelectionIA(const NoeudCrs& n, const LrmCadre& cadre, ComposanteLightroom& c) {
    const std::string sorte = lrmRogne(n.valeur("MaskSubType"));
    if (sorte != "1" && sorte != "2") {
        c.libelle = "Mask/Image " + (sorte.empty() ? std::string("?") : sorte);
        c.raison = "masque IA de Lightroom sans équivalent, non deviné";
        return;
    }
    const bool sujet = sorte == "1";
    c.libelle = sujet ? "Mask/Image 1 (Sujet)" : "Mask/Image 2 (Ciel)";
    // The label is set before this refusal, so the ignored line still names the kind of selection.
    if (!cadre.parPhoto) {
        c.raison = "calculé photo par photo, absent d'un preset";
        return;
    }
    // No weights exist yet. The raster holds the component's place until rangerPlanIA stores a
    // plane, and genre tells which one to compute: 1 for the subject, 2 for the sky.
    c.composante.type = LrmType::Raster;
    c.approxime = true;
    c.note = sujet ? "Sujet recalculé par le modèle de Ardelune" : "Ciel recalculé par le modèle de Ardelune";
    c.aCalculer = true;
    c.genre = sujet ? 1 : 2;
}

// Four numbers of a range field ("0 0 1 1" when its text is empty).
std::vector<double> lrmPlage(const NoeudCrs& r, const std::string& cle) {
    std::string texte = r.valeur(cle);
    if (texte.empty()) texte = "0 0 1 1";
    std::vector<double> q = lrmListeNombres(texte, 0);
    // Any other count of numbers is treated as unreadable, which the callers recognise by the
    // empty list.
    if (q.size() != 4) q.clear();
    return q;
}

void lrmPlageMasque(const NoeudCrs& n, const LrmCadre& cadre, ComposanteLightroom& c) {
    const NoeudCrs* champ = n.champ("CorrectionRangeMask");
    // The range may be nested in its own field or written directly on the component.
    const NoeudCrs& r = champ ? *champ : n;
    const std::string sorte = lrmRogne(r.valeur("Type"));
    LrmComposante& k = c.composante;
    if (sorte == "2") {
        c.libelle = "Mask/RangeMask 2 (luminance)";
        const std::vector<double> q = lrmPlage(r, "LumRange");
        if (q.empty()) {
            c.raison = "plage illisible";
            return;
        }
        k.type = LrmType::Luminance;
        // The four numbers are outer low, inner low, inner high and outer high limits. "0.1 0.3
        // 0.7 0.9" gives a range from 0.3 to 0.7 with slopes of 0.2 on both sides.
        k.lumMin = lrmClamp01(q[1]);
        k.lumMax = q[2] >= 1 ? 1 : lrmClamp01(q[2]);
        const double s1 = std::max(lrmClamp01(q[1]) - lrmClamp01(q[0]), 0.0);
        const double s2 = std::max(lrmClamp01(q[3]) - lrmClamp01(q[2]), 0.0);
        // The mask has a single feather for both edges. A range open at white uses the lower
        // slope, one open at black uses the upper slope, and otherwise the mean is taken: slopes
        // of 0.2 and 0.4 give 0.3 and are reported as approximate.
        const double doux = q[2] >= 1 ? s1 : k.lumMin <= 0 ? s2 : (s1 + s2) / 2;
        k.lumFeather = std::clamp(doux, 0.0, 0.5);
        c.note = "plage de luminance";
        if (q[2] < 1 && k.lumMin > 0 && std::fabs(s1 - s2) >= 0.000001) {
            c.approxime = true;
            c.note = "plage de luminance, adoucissement égal des deux côtés";
        }
    } else if (sorte == "3") {
        c.libelle = "Mask/RangeMask 3 (profondeur)";
        if (!cadre.parPhoto) {
            c.raison = "calculé photo par photo, absent d'un preset";
            return;
        }
        const std::vector<double> q = lrmPlage(r, "DepthRange");
        if (q.empty()) {
            c.raison = "plage illisible";
            return;
        }
        k.type = LrmType::Raster;
        c.aCalculer = true;
        c.genre = 3;
        c.bas = lrmClamp01(q[1]);
        // The lower bound must be set first, since it limits this one; a reversed range thus
        // shrinks to a single depth.
        c.haut = std::clamp(q[2], c.bas, 1.0);
        // One width serves both edges, the larger of the two: "0.1 0.3 0.7 0.8" gives 0.2.
        // Reversed limits give 0.
        c.fondu = lrmClamp01(std::max(q[1] - q[0], q[3] - q[2]));
        c.approxime = true;
        c.note = "plage de profondeur, carte estimée par Ardelune";
    } else {
        c.libelle = "Mask/RangeMask " + (sorte.empty() ? std::string("?") : sorte);
        c.raison = sorte == "1" ? "plage de couleur non reprise" : "plage inconnue, non devinée";
    }
}

ComposanteLightroom lrmLireComposante(const NoeudCrs& n, const LrmCadre& cadre) {
    ComposanteLightroom c;
    const std::string quoi = lrmRogne(n.valeur("What"));
    c.libelle = quoi.empty() ? "composante" : quoi;
    const std::optional<double> mode = lrmNombre(n, "MaskBlendMode");
    // Truncated so that "1.0" selects like "1"; a missing mode or any value other than 1 and 2
    // adds.
    const double entier = mode ? std::trunc(*mode) : 0;
    c.composante.op = entier == 1 ? LrmOp::Sub : entier == 2 ? LrmOp::Inter : LrmOp::Add;
    c.composante.invert = lrmBooleen(n, "MaskInverted").value_or(false);
    if (quoi == "Mask/Gradient") {
        LrmComposante& k = c.composante;
        k.type = LrmType::Linear;
        // The first point is the Zero end and the second the Full end. With no fields, the
        // gradient runs straight from y = 1 to y = 0 at mid-width.
        k.x1 = lrmNombreOu(n, "ZeroX", 0.5);
        k.y1 = lrmNombreOu(n, "ZeroY", 1);
        k.x2 = lrmNombreOu(n, "FullX", 0.5);
        k.y2 = lrmNombreOu(n, "FullY", 0);
        c.note = "dégradé linéaire";
    } else if (quoi == "Mask/CircularGradient") {
        lrmRadial(n, cadre, c);
    } else if (quoi == "Mask/Paint") {
        lrmPinceau(n, c);
    } else if (quoi == "Mask/Image") {
        lrmSelectionIA(n, cadre, c);
    } else if (quoi == "Mask/RangeMask") {
        lrmPlageMasque(n, cadre, c);
    } else {
        c.raison = "composante inconnue, non devinée";
    }
    return c;
}

// Moves the component's geometry from the stored axes to the displayed ones. Raster and luminance
// components have no coordinates here and pass through unchanged.
void lrmOrienter(LrmComposante& k, int o) {
    if (o < 2 || o > 8) return;
    switch (k.type) {
        case LrmType::Linear:
            orienterPoint(o, &k.x1, &k.y1);
            orienterPoint(o, &k.x2, &k.y2);
            break;
        case LrmType::Radial:
            orienterPoint(o, &k.cx, &k.cy);
            // Orientations 5 to 8 exchange width and height, so the radii, being fractions of
            // them, change places too.
            if (o >= 5) std::swap(k.rx, k.ry);
            break;
        case LrmType::Brush:
            for (auto& d : k.dabs) orienterPoint(o, &d.x, &d.y);
            break;
        default: break;
    }
}

bool lrmReglagesNeutres(const engine::LocalMask::Adjust& a) { return a == engine::LocalMask::Adjust{}; }

// The lists hold references into r, so r must be declared first and the whole object must not be
// copied or moved, or the copy's lists would still write to the first one.
struct LrmTraduction {
    MasquesLightroom r;
    LrmListe repris{r.repris}, approximes{r.approximes}, ignores{r.ignores};
};

void lrmCorrection(const NoeudCrs& correction, const LrmCadre& cadre, int o, int numero, LrmTraduction& t) {
    const std::string nom = lrmRogne(correction.valeur("CorrectionName"));
    // The number counts every correction read, including those later refused, so report lines keep
    // the position of the correction in reading order.
    std::string l = "Masque " + std::to_string(numero);
    if (!nom.empty()) l += " « " + nom + " »";
    if (const std::optional<bool> active = lrmBooleen(correction, "CorrectionActive"); active && !*active) {
        t.ignores.ajouter(l + " : Correction (correction éteinte dans Lightroom)");
        return;
    }
    std::vector<ComposanteLightroom> prises;
    bool manqueRetrait = false;
    if (const NoeudCrs* masques = correction.champ("CorrectionMasks")) {
        for (const NoeudCrs& n : masques->elements) {
            ComposanteLightroom c = lrmLireComposante(n, cadre);
            if (c.raison.empty()) {
                lrmOrienter(c.composante, o);
                prises.push_back(std::move(c));
                continue;
            }
            t.ignores.ajouter(l + " : " + c.libelle + " (" + c.raison + ")");
            const std::optional<double> mode = lrmNombre(n, "MaskBlendMode");
            const double entier = mode ? std::trunc(*mode) : 0;
            // A missing component that adds only makes the mask smaller, but a missing one that
            // subtracts or intersects would let it cover areas that were excluded. The whole
            // correction is then refused.
            if (entier == 1 || entier == 2) manqueRetrait = true;
        }
    }
    if (manqueRetrait) {
        t.ignores.ajouter(l + " : Correction (non reprise : une composante qui retire ou intersecte manque)");
        return;
    }
    // Without a component that adds there is nothing to subtract from or intersect with. This also
    // refuses an empty list, so at least one component exists further down.
    if (std::none_of(prises.begin(), prises.end(),
                     [](const ComposanteLightroom& c) { return c.composante.op == LrmOp::Add; })) {
        t.ignores.ajouter(l + " : Correction (aucune composante reprise)");
        return;
    }
    std::vector<std::string> sansEquivalent;
    engine::LocalMask masque;
    masque.adjust = reglagesLocaux(correction, &sansEquivalent);
    for (const std::string& cle : sansEquivalent) t.ignores.ajouter(l + " : " + cle + " (curseur local sans équivalent)");
    // Up to 1 the amount becomes the opacity: 0.6 gives 60. Beyond it the sliders carry the
    // excess: 1.5 turns a contrast of 40 into 60, and an exposure of 3 into 4.5, which is then
    // limited to 4.
    const double quantite = std::clamp(lrmNombreOu(correction, "CorrectionAmount", 1), 0.0, 2.0);
    engine::LocalMask::Adjust& a = masque.adjust;
    if (quantite <= 1) {
        masque.opacity = quantite * 100;
    } else {
        masque.opacity = 100;
        for (double* v : {&a.exposure, &a.contrast, &a.highlights, &a.shadows, &a.saturation, &a.temperature, &a.clarity})
            *v *= quantite;
        lrmLimiterCurseurs(a);
        t.approximes.ajouter(l + " : CorrectionAmount (quantité au-delà de 100 % portée sur les curseurs)");
    }
    // Lines for accepted components are written only after this test, so a correction dropped here
    // never lists them as taken over.
    if (lrmReglagesNeutres(a)) {
        t.ignores.ajouter(l + " : Correction (aucun curseur local repris)");
        return;
    }
    if (a.temperature != 0)
        t.approximes.ajouter(l + " : LocalTemperature (température locale à l'échelle de Ardelune)");
    masque.name = nom;
    for (ComposanteLightroom& c : prises) {
        std::string ligne = l + " : " + c.libelle + " (" + c.note + ")";
        if (c.approxime) t.approximes.ajouter(std::move(ligne));
        else t.repris.ajouter(std::move(ligne));
        if (c.composante.type == LrmType::Brush) {
            // Brushes with the same operation and inversion share one component, their dabs
            // appended in reading order: strokes of 10 and 5 dabs make one of 15. Each still has
            // its own report line, written above.
            const auto meme = std::find_if(masque.components.begin(), masque.components.end(), [&](const LrmComposante& k) {
                return k.type == LrmType::Brush && k.op == c.composante.op && k.invert == c.composante.invert;
            });
            if (meme != masque.components.end()) {
                meme->dabs.insert(meme->dabs.end(), c.composante.dabs.begin(), c.composante.dabs.end());
                continue;
            }
        }
        // Both sizes are the indices that this mask and this component are about to get, so the
        // entry must be recorded before either is pushed. Merged brushes add no component and do
        // not shift the count.
        if (c.aCalculer)
            t.r.aCalculer.push_back({t.r.masques.size(), masque.components.size(), c.genre, c.bas, c.haut, c.fondu});
        masque.components.push_back(std::move(c.composante));
    }
    // The mask's own type repeats that of its first component, which the checks above guarantee to
    // exist.
    masque.type = masque.components.front().type;
    t.r.masques.push_back(std::move(masque));
}

// The translation of the corrections (the one lireMasquesLightroom runs
// unless a test installed another).
MasquesLightroom lrmTraduire(const ConteneursMasques& conteneurs, double aspect, bool parPhoto, int orientation) {
    const int o = orientation >= 1 && orientation <= 8 ? orientation : 1;
    double r = aspect;
    // Components are read in the stored axes and oriented afterwards. Orientations 5 to 8 exchange
    // the axes, so the radial calculation needs the inverse ratio: 0.8 becomes 1.25.
    if (o >= 5 && r > 0) r = 1 / r;
    LrmCadre cadre;
    cadre.parPhoto = parPhoto;
    cadre.rapport = r;
    cadre.travail = r > 0 ? r : 1.5;
    LrmTraduction t;
    int numero = 0;
    static constexpr std::array<std::string_view, 4> kOrdre{"MaskGroupBasedCorrections", "GradientBasedCorrections",
                                                            "CircularGradientBasedCorrections", "PaintBasedCorrections"};
    for (std::string_view cle : kOrdre) {
        cadre.conteneur = cle;
        // The containers are searched again for each key, so masks and their numbers follow the
        // fixed order above and not the order of the input.
        for (const auto& [k, arbre] : conteneurs) {
            if (k != cle) continue;
            for (const NoeudCrs& correction : arbre.elements) lrmCorrection(correction, cadre, o, ++numero, t);
        }
    }
    // A member is not moved implicitly on return; without std::move the vectors would be copied.
    return std::move(t.r);
}

// The byte of a weight, as the raster builder rounds it (0 up to 0 and for
// NaN, 255 from 1, else v x 255 rounded half away from zero), without a
// branch on the weight: x - int(x) is exact below 256.
std::uint8_t lrmOctet(double v) {
    // NaN fails the first comparison and gives 0. A weight of 0.5 gives 127.5 and so the byte 128.
    const double c = v > 0 ? (v < 1 ? v : 1) : 0;
    const double x = c * 255;
    const int k = int(x);
    return std::uint8_t(k + (x - k >= 0.5 ? 1 : 0));
}

// The weight of each depth in a range: 1 from bas to haut, smoothstep edges
// fondu wide; NaN weighs 0.
class LrmPlage {
public:
    LrmPlage(double bas, double haut, double fondu)
        : bas_(bas), haut_(haut), fondu_(fondu), debut_(bas - fondu),
          // Where fondu is too small to move a limit in floating point, that
          // edge is a step.
          marcheBasse_(bas - fondu == bas), marcheHaute_(haut + fondu == haut) {}

    // Input and output must not overlap, as __restrict promises the compiler.
    void ligne(const float* __restrict v, float* __restrict p, std::size_t n) const {
        if (fondu_ <= 0) {
            // A range without feather includes both limits; NaN fails the comparisons and weighs
            // 0.
            for (std::size_t i = 0; i < n; ++i) p[i] = bas_ <= v[i] && v[i] <= haut_ ? 1.0f : 0.0f;
            return;
        }
        std::size_t i = 0;
        if (!marcheBasse_ && !marcheHaute_) {
            // Two lanes at a time, selects for the limits: no branch on the depth.
            typedef double LrmD2 __attribute__((vector_size(16)));
            const LrmD2 zero = {0, 0}, un = {1, 1};
            for (; i + 2 <= n; i += 2) {
                const LrmD2 x = {double(v[i]), double(v[i + 1])};
                // The same formulas as in poids, which handles an odd last value and ranges with a
                // step edge; a change to one must be made in the other.
                LrmD2 tb = (x - debut_) / fondu_;
                LrmD2 th = (x - haut_) / fondu_;
                // NaN fails this comparison and selects 0, which makes the whole weight 0, as
                // poids returns for it.
                tb = tb > zero ? tb : zero;
                tb = tb < un ? tb : un;
                th = th > zero ? th : zero;
                th = th < un ? th : un;
                const LrmD2 w = tb * tb * (3 - 2 * tb) * (1 - th * th * (3 - 2 * th));
                p[i] = float(w[0]);
                p[i + 1] = float(w[1]);
            }
        }
        for (; i < n; ++i) p[i] = poids(v[i]);
    }

    float poids(double x) const {
        if (x != x) return 0;
        // The weight is the rising edge times the complement of the falling one. For a range of
        // 0.3 to 0.7 with a feather of 0.2, a depth of 0.2 is halfway up the lower slope: tb is
        // 0.5, the smoothstep gives 0.5, and the weight is 0.5.
        double tb = marcheBasse_ ? (x < bas_ ? 0 : 1) : (x - debut_) / fondu_;
        double th = marcheHaute_ ? (x < haut_ ? 0 : 1) : (x - haut_) / fondu_;
        tb = tb > 0 ? (tb < 1 ? tb : 1) : 0;
        th = th > 0 ? (th < 1 ? th : 1) : 0;
        return float(tb * tb * (3 - 2 * tb) * (1 - th * th * (3 - 2 * th)));
    }

private:
    double bas_, haut_, fondu_, debut_;
    bool marcheBasse_, marcheHaute_;
};

// Null selects the built-in translation. Constant initialisation makes the pointer usable even
// while other static objects are being constructed.
constinit std::atomic<LectureMasquesLightroom> gLrmLecture{nullptr};

}  // namespace

engine::LocalMask::Adjust reglagesLocaux(const NoeudCrs& correction, std::vector<std::string>* ignores) {
    engine::LocalMask::Adjust a;
    // Indexed by LrmCible, so its size must grow with that enumeration.
    std::array<bool, 8> remplie{};
    for (const LrmCurseurLocal& c : kCurseursLocaux) {
        double* cible = lrmCible(a, c.cible);
        if (cible == nullptr || remplie[std::size_t(c.cible)]) continue;
        const std::optional<double> v = lrmNombre(correction, std::string(c.cle));
        // An unreadable value leaves the target open, so an older key for the same slider can
        // still fill it.
        if (!v) continue;
        *cible = *v * c.echelle;
        remplie[std::size_t(c.cible)] = true;
    }
    lrmLimiterCurseurs(a);
    if (ignores == nullptr) return a;
    for (const auto& [cle, valeur] : correction.champs) {
        // The second pass reports, in the order of the fields, the "Local" values that have no
        // target. They are appended to the caller's list, which is not cleared.
        if (cle.rfind("Local", 0) != 0 || !valeur.estFeuille()) continue;
        const LrmCurseurLocal* c = lrmCurseur(cle);
        if (c != nullptr && c->cible != LrmCible::Aucune) continue;
        const std::optional<double> v = lrmNombreTexte(valeur.texte);
        // A slider at its neutral value changes nothing and is not reported; this key is neutral
        // at 100, the others at 0.
        const double neutre = cle == "LocalCurveRefineSaturation" ? 100 : 0;
        if (v && *v != neutre) ignores->push_back(cle);
    }
    return a;
}

bool estCurseurLocalRepris(const std::string& cle) {
    const LrmCurseurLocal* c = lrmCurseur(cle);
    return c != nullptr && c->cible != LrmCible::Aucune;
}

void orienterPoint(int orientation, double* x, double* y) {
    if (x == nullptr || y == nullptr) return;
    // Both coordinates are read before either is written, since several cases exchange them.
    // Orientation 6 takes (0.2, 0.3) to (0.7, 0.2).
    const double a = *x, b = *y;
    switch (orientation) {
        case 2: *x = 1 - a; break;
        case 3: *x = 1 - a; *y = 1 - b; break;
        case 4: *y = 1 - b; break;
        case 5: *x = b; *y = a; break;
        case 6: *x = 1 - b; *y = a; break;
        case 7: *x = 1 - b; *y = 1 - a; break;
        case 8: *x = b; *y = 1 - a; break;
        default: break;
    }
}

engine::ops::RasterMaskData planDePlageProfondeur(const float* profondeur, int largeur, int hauteur, double bas,
                                                   double haut, double fondu) {
    if (profondeur == nullptr || largeur < 1 || hauteur < 1) return {};
    const LrmPlage plage(bas, haut, fondu);
    constexpr int kCoteMax = 1024;
    // The size the raster builder reduces to (its rule).
    const int cote = std::max(largeur, hauteur);
    int lo = largeur, ho = hauteur;
    // The longer side is brought down to 1024 and the other follows: 4000 x 3000 becomes 1024 x
    // 768.
    if (kCoteMax < cote) {
        const double f = double(kCoteMax) / cote;
        lo = std::min(kCoteMax, std::max(1, int(std::lround(f * largeur))));
        ho = std::min(kCoteMax, std::max(1, int(std::lround(f * hauteur))));
    }
    // True only when both sides divide evenly: 2048 x 1536 gives 1024 x 768 with cells of 2 x 2,
    // while 4000 is no multiple of 1024 and takes the general path with a full plane of weights.
    const bool entier = (lo < largeur || ho < hauteur) && largeur % lo == 0 && hauteur % ho == 0;
    if (!entier) {
        std::vector<float> poids(std::size_t(largeur) * std::size_t(hauteur));
        plage.ligne(profondeur, poids.data(), poids.size());
        return engine::ops::rasterMaskFromWeights(poids.data(), largeur, hauteur, kCoteMax);
    }
    // A whole reduction factor: each cell is the mean of kx x ky weights,
    // summed in the builder's order (row after row, left to right), so the
    // bytes are the builder's; one row of weights at a time instead of the
    // whole plane.
    const int kx = largeur / lo, ky = hauteur / ho;
    engine::ops::RasterMaskData m;
    m.width = lo;
    m.height = ho;
    m.weights.resize(std::size_t(lo) * std::size_t(ho));
    std::vector<float> ligne(static_cast<std::size_t>(largeur));
    std::vector<double> sommes(static_cast<std::size_t>(lo));
    const double aire = double(kx) * double(ky);
    for (int io = 0; io < ho; ++io) {
        std::fill(sommes.begin(), sommes.end(), 0.0);
        for (int i = 0; i < ky; ++i) {
            plage.ligne(profondeur + (std::size_t(io) * ky + i) * largeur, ligne.data(), ligne.size());
            const float* l = ligne.data();
            double* __restrict s = sommes.data();
            if (kx == 2) {
                // The additions run left to right as in the general loop; floating-point sums
                // depend on their order, and grouping the two values first could change a byte.
                for (int jo = 0; jo < lo; ++jo) s[jo] = s[jo] + double(l[2 * jo]) + double(l[2 * jo + 1]);
            } else {
                for (int jo = 0; jo < lo; ++jo)
                    for (int j = 0; j < kx; ++j) s[jo] += double(l[std::size_t(jo) * kx + j]);
            }
        }
        std::uint8_t* sortie = m.weights.data() + std::size_t(io) * lo;
        for (int jo = 0; jo < lo; ++jo) sortie[jo] = lrmOctet(sommes[std::size_t(jo)] / aire);
    }
    return m;
}

bool rangerPlanIA(engine::DevelopParams* reglages, std::size_t decalage, const MasqueIAACalculer& entree,
                  engine::ops::RasterMaskData plan) {
    if (reglages == nullptr || plan.width < 1 || plan.height < 1) return false;
    // The weights must fill the declared size exactly, or later reads by width and height would
    // leave the buffer.
    if (plan.weights.size() != std::size_t(plan.width) * std::size_t(plan.height)) return false;
    // The entry counts masks from the first translated one, and decalage is the index where those
    // begin in the settings. The next test also catches an unsigned sum that wrapped around.
    const std::size_t i = decalage + entree.masque;
    if (i < decalage || i >= reglages->masks.size()) return false;
    auto& composantes = reglages->masks[i].components;
    if (entree.composante >= composantes.size()) return false;
    LrmComposante& k = composantes[entree.composante];
    if (k.type != LrmType::Raster) return false;
    // A raster that already has weights is kept and the call returns false, so a plane is never
    // replaced.
    if (k.raster.width > 0 && k.raster.height > 0 && !k.raster.weights.empty()) return false;
    k.raster = std::move(plan);
    return true;
}

MasquesLightroom lireMasquesLightroom(const ConteneursMasques& conteneurs, double aspect, bool parPhoto,
                                      int orientation) {
    // Loaded once, so the test and the call use the same pointer even if another thread installs a
    // new one in between.
    const LectureMasquesLightroom lecture = gLrmLecture.load(std::memory_order_acquire);
    return (lecture ? lecture : &lrmTraduire)(conteneurs, aspect, parPhoto, orientation);
}

LectureMasquesLightroom installerLectureMasquesLightroom(LectureMasquesLightroom lecture) {
    // Returns the previous pointer so the caller can put it back; installing null restores the
    // built-in translation.
    return gLrmLecture.exchange(lecture, std::memory_order_acq_rel);
}

}  // namespace vantorel::lrcat
