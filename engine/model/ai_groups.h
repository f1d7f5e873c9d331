#pragma once
// AI-assisted effect groups of the develop record. Analysis planes are raster
// masks kept in the record; depth maps are files named by "carte" and checked
// against "empreinteCarte" (16 lowercase hexadecimal digits of the file's
// 64-bit FNV-1a; empty accepts any map). A mask is present when its width and
// height are above 0 and it holds a weight.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/raster_mask.h"

namespace vantorel::engine {

// Lens blur from a depth map. Rendered only when actif, carte is not empty
// and intensite is finite and above 0.
struct FlouObjectifSettings {
    bool actif = false;
    double plan = -1;          // depth kept sharp, 0 nearest..100 farthest; -1 = map median
    double pdc = 10;           // width of the sharp zone around the plane
    double intensite = 50;     // largest blur radius; 100 = 3 % of the long side
    double transition = 50;    // rise of the blur beyond the sharp zone, 0 abrupt..100 gradual
    std::string carte;         // depth-map file (bytes, may be any file name)
    std::string empreinteCarte;
    ops::RasterMaskData nette;  // painted to stay sharp
    ops::RasterMaskData floue;  // painted to be blurred

    bool operator==(const FlouObjectifSettings&) const = default;
};

// Portrait retouch. The nine sliders (lissage..yeuxRouges) are the user's,
// 0 = off; the rest is filled by the face analysis. Rendered only when
// visages >= 1 and a slider is not 0.
struct PortraitSettings {
    // A spot found by the analysis, healed when score > 1 - min(imperfections, 100) / 100.
    struct Tache {
        double cx = 0;     // centre, fraction of the width
        double cy = 0;     // centre, fraction of the height
        double rayon = 0;  // fraction of the width
        double dx = 0;     // healing source offset, fractions of the width
        double dy = 0;
        double score = 0;  // detection score

        bool operator==(const Tache&) const = default;
    };

    double lissage = 0;        // skin smoothing keeping the grain
    double brillance = 0;      // shine reduction
    double imperfections = 0;  // spot removal
    double eclairer = 0;       // face brightening, hair excluded
    double blancYeux = 0;      // eye-white whitening
    double iris = 0;           // iris contrast and colour
    double dents = 0;          // teeth whitening
    double cernes = 0;         // under-eye lightening
    double yeuxRouges = 0;     // red-eye correction
    int32_t visages = 0;       // faces found
    bool boucheOuverte = false;
    std::array<double, 4> boite{};  // face box left, top, right, bottom, fractions 0..1
    double echelle = 0;        // face size relative to the image height
    ops::RasterMaskData peau;
    ops::RasterMaskData visage;
    ops::RasterMaskData blancs;
    ops::RasterMaskData masqueIris;
    ops::RasterMaskData masqueDents;  // empty when the mouth is closed
    ops::RasterMaskData masqueCernes;
    std::vector<Tache> taches;

    bool operator==(const PortraitSettings&) const = default;
};

// Depth-based relighting: a placed light and a foreground/background
// exposure split. Rendered only when intensite > 0 or avant, arriere or
// chaleurAvant is not 0.
struct LumiereProfondeurSettings {
    double intensite = 0;          // strength of the placed light
    double sourceX = 0.5;          // light position, fraction of the width
    double sourceY = 0.5;          // fraction of the height
    double sourceProfondeur = 0.5; // depth of the light
    double douceurSource = 50;     // transition between lit zone and the rest
    double chaleurSource = 0;      // light colour, blue..yellow
    double porteeImage = 45;       // radius of the lit zone around the handle
    double porteeProfondeur = 30;  // reach in front of and behind the aimed plane
    ops::RasterMaskData zoneIncluse;  // where the light acts
    ops::RasterMaskData zoneExclue;   // what the light spares
    double avant = 0;              // foreground exposure, EV
    double arriere = 0;            // background exposure, EV
    double transition = 50;        // border depth, 0 nearest..100 farthest
    double fondu = 30;             // width of the foreground/background blend
    double chaleurAvant = 0;       // warms (>0) or cools the foreground
    std::string carte;
    std::string empreinteCarte;

    bool operator==(const LumiereProfondeurSettings&) const = default;
};

// Depth-based fog. Rendered only when densite > 0.
struct AtmosphereSettings {
    double densite = 0;      // fog thickness in the far planes
    double etendue = 86;     // reach from the horizon (with brume: height of the mist)
    double teinte = 210;     // hue, degrees
    double saturation = 16;
    bool brume = false;      // ground mist rising from the ground
    std::string carte;
    std::string empreinteCarte;

    bool operator==(const AtmosphereSettings&) const = default;
};

// Subject cut-out with background replacement.
struct DetourageSettings {
    ops::RasterMaskData sujet;  // the subject, with its detail patches and edge softening
    int32_t fond = 0;           // background: 0 original, 1 blurred, 2 solid colour
    double flou = 50;           // background blur when fond is 1 (0 = none)
    std::array<double, 3> couleur{1, 1, 1};  // solid background RGB, 0..1

    bool operator==(const DetourageSettings&) const = default;
};

// Sky and vegetation enhancement.
struct PaysageSettings {
    double ciel = 0;         // sky density
    double vegetation = 0;   // foliage vibrance
    double heureDoree = 0;   // golden-hour light on the light tones, needs no analysis
    bool analyse = false;    // the sky and vegetation analysis has run
    ops::RasterMaskData masqueCiel;
    ops::RasterMaskData masqueVegetation;

    bool operator==(const PaysageSettings&) const = default;
};

// Micro-contrast without halos around sharp edges.
struct ReliefSettings {
    double force = 0;
    bool epargnerVisages = false;  // leave the faces of the portrait analysis out

    bool operator==(const ReliefSettings&) const = default;
};

// One-slider enhancement.
struct AccentSettings {
    double intensite = 0;    // dose
    bool analyse = false;    // the photo has been analysed
    double exposition = 0;   // corrections found by the analysis
    double temperature = 0;
    double teinte = 0;

    bool operator==(const AccentSettings&) const = default;
};

}  // namespace vantorel::engine
