#pragma once
// Setting groups: the bits by which copy and paste, synchronisation, camera
// defaults, presets and the automatic editor name parts of a DevelopParams.

#include <array>
#include <cstdint>

#include "engine/model/develop_params.h"

namespace vantorel::engine {

// Bit values of the group mask (bits 0..11; all twelve: 4095).
enum GroupeReglages : unsigned {
    GroupeBalanceBlancs = 1u << 0,  // "wb"
    GroupeTons = 1u << 1,           // "tone", "renderCurve", "negative"
    GroupePresence = 1u << 2,       // "presence"
    GroupeCourbes = 1u << 3,        // "parametricCurve", "curves"
    GroupeCouleur = 1u << 4,        // "hsl", "colorGrading", "splitToning", "calibration",
                                    // "cameraProfile", "profilLook", "targetedColors", "matchLook"
    GroupeNoirBlanc = 1u << 5,      // "bw"
    GroupeEffets = 1u << 6,         // "grain", "vignette", "filmSim", "halation", "diffusion"
    GroupeGeometrie = 1u << 7,      // "geometry"
    GroupeDetail = 1u << 8,         // "detail", "captureSharpen", "demosaic"
    GroupeMasques = 1u << 9,        // "masks"
    GroupeOptique = 1u << 10,       // "lens", "defringe", "lcc"
    GroupeCorrecteur = 1u << 11,    // "heals"
};

inline constexpr unsigned kTousLesGroupes = 4095;
// Default of the paste mask ("developpement/groupesColler"): all but geometry.
inline constexpr unsigned kGroupesCollerParDefaut = 3967;

struct GroupeReglagesLibelle {
    unsigned bit;
    const char* libelle;
};

// The groups in the order the copy and paste dialogs list them.
inline constexpr std::array<GroupeReglagesLibelle, 12> kGroupesReglages{{
    {0, "Balance des blancs"},
    {1, "Tons"},
    {2, "Présence"},
    {3, "Courbes"},
    {4, "Couleur (HSL, grading, étalonnage)"},
    {5, "Noir et blanc"},
    {6, "Effets (grain, vignette)"},
    {7, "Géométrie (recadrage)"},
    {8, "Détail (netteté, bruit)"},
    {10, "Optique (Lensfun)"},
    {9, "Masques locaux"},
    {11, "Correcteur"},
}};

// Whether params equals a default record, its resource binding aside; a
// demosaicing method "auto" counts as the default.
bool isDefaultParams(const DevelopParams& params);

// Mask of the groups of params that differ from their defaults (bits 0..11).
// Builds twelve records: for dialogs and preset saving, not per-frame work.
unsigned modifiedGroups(const DevelopParams& params);

// Copies into *target every member of the groups set in mask. Bits above 11,
// and members no bit covers (rendering version, generative fills, AI effects,
// resource binding, targetedIsolation), are left alone. Null does nothing.
void mergeDevelopParams(DevelopParams* target, const DevelopParams& source, unsigned mask);

// mergeDevelopParams, except that white balance is copied only when not
// measured on the source photo, and then temperature and tint each only when
// the source changed it relative to reference.
void synchroniserReglages(DevelopParams* target, const DevelopParams& source,
                          const DevelopParams& reference, unsigned mask,
                          bool measuredWhiteBalance);

}  // namespace vantorel::engine
