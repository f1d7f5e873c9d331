/*
 * Turns the Camera Raw keys that depend on each other, or on the photo, into develop settings.
 * appliquerReglagesSpeciaux wraps the raw texts in a LecteurSpeciales and hands it to one function
 * per subject. These functions share the parameters they write and the report that collects
 * mapped, approximated and ignored keys. The photo context may be null, as for a preset; each
 * function that uses it then has its own fallback. The module switches come last, so a reset made
 * there is not overwritten by an earlier subject.
 */
#include "presets/special_settings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/ops/camera/wb_anchors.h"
#include "presets/c_numbers.h"
#include "presets/camera_raw_tables.h"
#include "presets/xmp_preset.h"

namespace vantorel::presets {

namespace {

// Holds a reference, not a copy: the map must outlive the reader and stay unchanged while the
// functions below use it.
struct LecteurSpeciales {
    const ValeursSpeciales& valeurs;

    bool present(const std::string& cle) const { return valeurs.find(cle) != valeurs.end(); }
    std::optional<double> valeur(const std::string& cle) const { return lireValeurSpeciale(valeurs, cle); }
    // Present with a value other than 0 (either sign of zero counts as 0).
    bool allume(const std::string& cle) const {
        const auto v = valeur(cle);
        return v && *v != 0;
    }
    std::string brut(const std::string& cle) const {
        const auto it = valeurs.find(cle);
        return it == valeurs.end() ? std::string() : it->second;
    }
};

// Settles the render version first, then the keys of the old process. The version is changed only
// for a photo, but the ProcessVersion value decides how the old keys are reported in both cases.
void speciauxProcessus(const LecteurSpeciales& s, const PhotoContext* contexte, engine::DevelopParams& p,
                       RapportSansDoublons& r) {
    if (s.present("ProcessVersion")) {
        if (contexte) {
            p.renderVersion = 9;
            r.approximated("ProcessVersion (processus " + s.brut("ProcessVersion") + " rendu en version 9 de Ardelune)");
        } else {
            r.ignored("ProcessVersion (un preset ne change pas la version de rendu)");
        }
    }
    const auto version = s.valeur("ProcessVersion");
    // The bound sits just under 6.7, so a text "6.7" passes whatever its rounding as a double,
    // while "5.7" does not. A missing version counts as the old process, and the old keys are then
    // reported as ignored.
    const bool processus2012 = version && *version >= 6.699999999;
    for (std::string_view cleVue : kClesAncienProcessus) {
        const std::string cle(cleVue);
        if (!s.present(cle)) continue;
        if (processus2012) r.mapped(cle + " (ancien processus, sans effet en processus 2012)");
        else r.ignored(cle + " (réglage de l'ancien processus non repris)");
    }
}

// Tries the cases from the most specific to the least and stops at the first that fits: as shot,
// incremental, custom without a readable camera balance, known kelvins, then a bare name. Only the
// kelvins case writes temperature and tint; the others leave p as it is and just report.
void speciauxBalance(const LecteurSpeciales& s, const ClesRencontrees& cles, const PhotoContext* contexte,
                     engine::DevelopParams& p, RapportSansDoublons& r) {
    const std::string w = s.brut("WhiteBalance");
    const auto t = s.valeur("Temperature");
    const auto n = s.valeur("Tint");
    // Looked up among all keys met, not in the special values, because this function needs only
    // their presence: an incremental key overrides the absolute Temperature and Tint.
    const bool incremental = cles.count("IncrementalTemperature") || cles.count("IncrementalTint");
    const PreReglageBalance* pre = trouverPreReglageBalance(w);

    if (w == "As Shot") {
        r.mapped("WhiteBalance");
        if (t) r.mapped("Temperature (balance telle que prise, aucun décalage)");
        if (n) r.mapped("Tint (balance telle que prise, aucun décalage)");
        return;
    }
    if (incremental) {
        if (!w.empty()) r.mapped("WhiteBalance");
        if (t) r.ignored("Temperature (remplacée par IncrementalTemperature)");
        if (n) r.ignored("Tint (remplacée par IncrementalTint)");
        return;
    }
    // For a proprietary RAW, absolute kelvins mean something only relative to the camera balance.
    // With a missing or estimated anchor the shift would be arbitrary, so the as-shot balance is
    // kept.
    if (w == "Custom" && contexte && t && contexte->proprietaryRaw &&
        (!contexte->anchor.valid || contexte->anchor.estimated)) {
        r.approximated("WhiteBalance (personnalisée sans balance boîtier lisible : balance telle que prise conservée)");
        r.ignored("Temperature (relative au boîtier, RAW absent ou illisible)");
        if (n) r.ignored("Tint (relative au boîtier, RAW absent ou illisible)");
        return;
    }
    if (t || pre) {
        // An explicit Temperature wins over the named preset. When t is empty, pre cannot be null
        // here, because the enclosing test let one of the two through.
        const double kelvins = t ? *t : pre->kelvins;
        std::optional<double> teinte = n;
        // A tint taken from the preset is applied below but gets no Tint entry in the report,
        // since the source had no such key.
        if (!teinte && pre) teinte = pre->teinte;

        engine::wb::TemperatureAnchor ancre;
        std::string note;
        // A note stays empty only for a measured anchor. Any text in it turns the Temperature
        // entry from mapped into approximated.
        if (contexte && contexte->anchor.valid) {
            ancre = contexte->anchor;
            if (ancre.estimated) note = "ancre estimée sur l'image, pas de RAW";
        } else {
            ancre.kelvins = 5500;
            ancre.estimated = true;
            ancre.valid = true;
            note = contexte ? "RAW illisible, ancre supposée 5500 K" : "preset sans photo, ancre supposée 5500 K";
        }
        p.temperature = engine::wb::sliderForKelvins(ancre, kelvins);
        // A slider at either end, 250 within a tiny rounding margin, is reported as out of range
        // even when the anchor was measured.
        if (std::fabs(p.temperature) >= 249.999999999) {
            if (!note.empty()) note += ", ";
            note += "hors course, borné";
        }
        if (t) {
            if (!note.empty()) r.approximated("Temperature (" + note + ")");
            else r.mapped("Temperature");
        }
        if (teinte) {
            const bool mesuree = contexte && contexte->hasTint;
            const double teinteBoitier = mesuree ? contexte->tint : 0;
            // The tint is the difference from the camera's own, rescaled. Tint 20 with a camera
            // tint of 5 gives 15 * 2.08 = 31.2; Tint 60 with no camera tint gives 124.8, held at
            // 100.
            p.tint = std::clamp((*teinte - teinteBoitier) * 2.08, -100.0, 100.0);
            if (n)
                r.approximated(mesuree ? "Tint (teinte boîtier mesurée, échelle convertie)"
                                       : "Tint (teinte boîtier supposée neutre)");
        }
        if (w == "Custom") r.mapped("WhiteBalance");
        else if (w == "Auto") r.approximated("WhiteBalance (Auto\u00A0: valeurs calculées par Lightroom reprises)");
        else if (pre && !t) r.approximated("WhiteBalance (préréglage " + w + "\u00A0: valeurs types d'Adobe)");
        else if (!w.empty()) r.mapped("WhiteBalance");
        return;
    }
    // Reached with neither kelvins nor a known preset. A tint alone is not applied, because it has
    // no temperature to go with.
    if (!w.empty()) r.approximated("WhiteBalance (" + w + " sans valeurs\u00A0: balance boîtier conservée)");
    if (n) r.ignored("Tint (sans température associée)");
}

// Detail must be set before masking is read, since masking scales whatever detail p holds by then.
// Detail 40 with masking 25 gives 0.75 * 40 = 30, and masking 100 gives 0. Without SharpenDetail,
// the value already in p is scaled.
void speciauxNettete(const LecteurSpeciales& s, engine::DevelopParams& p, RapportSansDoublons& r) {
    if (const auto detail = s.valeur("SharpenDetail")) {
        p.detail.sharpenDetail = *detail;
        r.approximated("SharpenDetail");
    }
    if (const auto masque = s.valeur("SharpenEdgeMasking")) {
        if (*masque != 0) {
            p.detail.sharpenDetail = std::clamp((1 - *masque / 100) * p.detail.sharpenDetail, 0.0, 100.0);
            r.approximated("SharpenEdgeMasking (rendu par le seuil de détail)");
        } else {
            r.mapped("SharpenEdgeMasking (valeur neutre)");
        }
    }
}

// When neither the profile nor the lateral correction is on, p.lens stays untouched and the keys
// are only reported.
void speciauxObjectif(const LecteurSpeciales& s, const PhotoContext* contexte, engine::DevelopParams& p,
                      RapportSansDoublons& r) {
    const bool profil = s.allume("LensProfileEnable");
    const bool ca = s.allume("AutoLateralCA");
    if (profil || ca) {
        // A missing scale counts as full strength, so only an explicit value of 0 or less turns
        // the correction off.
        const auto echelleActive = [&](const std::string& cle) {
            const auto v = s.valeur(cle);
            return !v || *v > 0;
        };
        p.lens.enabled = true;
        p.lens.distortion = profil && echelleActive("LensProfileDistortionScale");
        p.lens.vignetting = profil && echelleActive("LensProfileVignettingScale");
        // An explicit AutoLateralCA decides alone, even when it is off beside an active profile.
        // Only when the key is absent does the correction follow the profile.
        p.lens.chromaticAberration = s.present("AutoLateralCA") ? ca : profil;
        if (contexte) {
            p.lens.cameraMaker = contexte->make;
            p.lens.cameraModel = contexte->model;
            p.lens.lensModel = contexte->lens;
            p.lens.focalLen = contexte->focalLength;
            p.lens.aperture = contexte->aperture;
        }
    }
    if (s.present("LensProfileEnable")) {
        if (profil) r.approximated("LensProfileEnable (profil Lensfun au lieu du profil Adobe)");
        else r.mapped("LensProfileEnable");
    }
    if (s.present("AutoLateralCA")) {
        if (ca) r.approximated("AutoLateralCA (correction Lensfun)");
        else r.mapped("AutoLateralCA");
    }
    // The corrections are on or off, so a scale of 50 is applied in full and reported as
    // approximated. With 0, 100 or an inactive profile nothing is lost and the key is mapped.
    for (const char* cle : {"LensProfileDistortionScale", "LensProfileVignettingScale"}) {
        const auto v = s.valeur(cle);
        if (!v) continue;
        if (profil && *v != 0 && *v != 100) r.approximated(std::string(cle) + " (échelle partielle rendue en tout ou rien)");
        else r.mapped(cle);
    }
}

// The settings hold one amount and one hue, so purple wins whenever it is above 0. Purple 6 gives
// an amount of 30 at hue 300; amounts from 20 up reach 100.
void speciauxFranges(const LecteurSpeciales& s, engine::DevelopParams& p, RapportSansDoublons& r) {
    const double pourpre = s.valeur("DefringePurpleAmount").value_or(0);
    const double vert = s.valeur("DefringeGreenAmount").value_or(0);
    if (pourpre > 0) {
        p.defringe.amount = std::min(5 * pourpre, 100.0);
        p.defringe.hueDeg = 300;
    } else if (vert > 0) {
        p.defringe.amount = std::min(5 * vert, 100.0);
        p.defringe.hueDeg = 120;
    }
    for (const std::string cle : {"DefringePurpleAmount", "DefringeGreenAmount"}) {
        const auto v = s.valeur(cle);
        if (!v) continue;
        if (*v == 0) r.mapped(cle + " (valeur neutre)");
        else if (pourpre > 0 && vert > 0 && cle == "DefringeGreenAmount")
            r.ignored("DefringeGreenAmount (une seule teinte de franges, le pourpre l'emporte)");
        else r.approximated(cle + " (échelle 0..20 portée sur 0..100)");
    }
}

void speciauxRecadrage(const LecteurSpeciales& s, const PhotoContext* contexte, engine::DevelopParams& p,
                       RapportSansDoublons& r) {
    static const std::array<std::string, 4> kBords{"CropLeft", "CropTop", "CropRight", "CropBottom"};
    const auto avecCadre = s.valeur("HasCrop");
    const auto angle = s.valeur("CropAngle");
    std::array<std::optional<double>, 4> bords;
    bool unBord = false;
    for (std::size_t i = 0; i < 4; ++i) {
        bords[i] = s.valeur(kBords[i]);
        unBord = unBord || bords[i].has_value();
    }
    if (avecCadre) r.mapped("HasCrop");
    // An explicit 0 overrides the edges and the angle, which are reported but not applied. A
    // missing HasCrop does not disable the crop.
    if (avecCadre && *avecCadre == 0) {
        for (std::size_t i = 0; i < 4; ++i)
            if (bords[i]) r.mapped(kBords[i] + " (recadrage désactivé)");
        if (angle) r.mapped("CropAngle (recadrage désactivé)");
        return;
    }
    if (!unBord && !angle) return;

    const int o = contexte ? contexte->orientation : 1;
    // Missing edges default to the full frame, so an angle given alone writes the crop 0, 0, 1, 1
    // along with the rotation.
    const double L = bords[0].value_or(0), T = bords[1].value_or(0);
    const double R = bords[2].value_or(1), B = bords[3].value_or(1);
    std::array<double, 4> c;  // left, top, right, bottom
    // Carries the rectangle from the stored image to the upright one, following the EXIF
    // orientation. For orientation 6, left 0.1, top 0.2, right 0.6 and bottom 0.9 become 0.1, 0.1,
    // 0.8 and 0.6. Values 5 to 8 also swap the axes.
    switch (o) {
        case 2: c = {1 - R, T, 1 - L, B}; break;
        case 3: c = {1 - R, 1 - B, 1 - L, 1 - T}; break;
        case 4: c = {L, 1 - B, R, 1 - T}; break;
        case 5: c = {T, L, B, R}; break;
        case 6: c = {1 - B, L, 1 - T, R}; break;
        case 7: c = {1 - B, 1 - R, 1 - T, 1 - L}; break;
        case 8: c = {T, 1 - R, B, 1 - L}; break;
        default: c = {L, T, R, B}; break;
    }
    for (double& v : c) v = std::clamp(v, 0.0, 1.0);
    // Tested after clamping, so two edges beyond the same border also count as empty. The negated
    // form makes a NaN edge empty too. The crop already in p is then kept, though the angle below
    // still applies.
    const bool vide = !(c[0] < c[2] && c[1] < c[3]);
    if (!vide) {
        p.geometry.cropLeft = c[0];
        p.geometry.cropTop = c[1];
        p.geometry.cropRight = c[2];
        p.geometry.cropBottom = c[3];
    }
    if (angle) {
        // Orientations 2, 4, 5 and 7 contain a mirror, which reverses the direction of rotation.
        // The report shows the angle as it was read, before the sign change and the limit of 45
        // degrees.
        const double a = (o == 2 || o == 4 || o == 5 || o == 7) ? -*angle : *angle;
        p.geometry.angleDeg = std::clamp(a, -45.0, 45.0);
        if (*angle != 0) r.approximated("CropAngle (" + formaterNombreC("%g", *angle) + "°, redressement)");
        else r.mapped("CropAngle");
    }
    std::string note;
    if (vide) note = "rectangle vide, non repris";
    else if (angle && *angle != 0) note = "cadre après rotation calculé autrement que Lightroom";
    else if (!contexte) note = "orientation de la photo inconnue";
    for (std::size_t i = 0; i < 4; ++i) {
        if (!bords[i]) continue;
        if (vide) r.ignored(kBords[i] + " (rectangle vide, non repris)");
        else if (note.empty()) r.mapped(kBords[i]);
        else r.approximated(kBords[i] + " (" + note + ")");
    }
}

// A switched-off module is neutralised only if its table entry has a reset function; otherwise it
// is just reported. An active module changes nothing in p.
void speciauxModules(const LecteurSpeciales& s, engine::DevelopParams& p, RapportSansDoublons& r) {
    for (const InterrupteurModule& m : kInterrupteursModules) {
        const std::string cle(m.cle);
        const auto v = s.valeur(cle);
        if (!v) continue;
        if (*v != 0) {
            r.mapped(cle + " (module actif)");
        } else if (m.reinitialiser) {
            m.reinitialiser(p);
            r.mapped(cle + " (module éteint\u00A0: réglages neutralisés)");
        } else {
            r.mapped(cle + " (module éteint, non repris)");
        }
    }
}

}  // namespace

std::optional<double> lireValeurSpeciale(const ValeursSpeciales& speciales, const std::string& cle) {
    const auto it = speciales.find(cle);
    if (it == speciales.end()) return std::nullopt;
    const std::string& v = it->second;
    // The words are handled before the number reader, so boolean and numeric switches compare
    // alike: HasCrop "False" and "0" both disable the crop. Other spellings such as "TRUE" go to
    // the number reader.
    if (v == "True" || v == "true") return 1.0;
    if (v == "False" || v == "false") return 0.0;
    return lireNombreSouple(v);
}

void appliquerReglagesSpeciaux(const ValeursSpeciales& speciales, const ClesRencontrees& cles,
                               const PhotoContext* contexte, engine::DevelopParams& params,
                               RapportSansDoublons& rapport) {
    const LecteurSpeciales s{speciales};
    speciauxProcessus(s, contexte, params, rapport);
    speciauxBalance(s, cles, contexte, params, rapport);
    speciauxNettete(s, params, rapport);
    speciauxObjectif(s, contexte, params, rapport);
    speciauxFranges(s, params, rapport);
    speciauxRecadrage(s, contexte, params, rapport);
    speciauxModules(s, params, rapport);
}

}  // namespace vantorel::presets
