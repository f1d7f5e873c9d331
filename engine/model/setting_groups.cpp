/*
 * Copies, compares and detects develop settings by group, where each bit of a mask from 0 to 11
 * selects one group. A merge has two halves: structured members go through a switch per bit, and
 * table rows go through copierChamps with the same mask. Detection and synchronisation are both
 * built on that merge, so a member missing from both halves is neither copied nor reported as
 * modified.
 */
#include "engine/model/setting_groups.h"

#include "engine/model/setting_fields.h"

namespace vantorel::engine {

namespace {

// The structured members of each group; its table rows (setting_fields.h)
// are copied by copierChamps.
void copierGroupe(unsigned bit, DevelopParams& t, const DevelopParams& s) {
    switch (bit) {
    case 1:
        t.renderCurveMode = s.renderCurveMode;
        t.negative = s.negative;
        break;
    case 3:
        t.master = s.master;
        t.red = s.red;
        t.green = s.green;
        t.blue = s.blue;
        break;
    case 4:
        t.hsl = s.hsl;
        t.cameraProfile = s.cameraProfile;
        t.profilLookId = s.profilLookId;
        t.targetedColors = s.targetedColors;
        t.matchLook = s.matchLook;
        break;
    case 5:
        t.bwEnabled = s.bwEnabled;
        t.bwMix = s.bwMix;
        break;
    case 6:
        t.filmSim.clut = s.filmSim.clut;
        break;
    case 7:
        t.geometry = s.geometry;
        break;
    case 8:
        t.detail = s.detail;
        t.demosaic = s.demosaic;
        break;
    case 9:
        t.masks = s.masks;
        break;
    case 10:
        t.lens = s.lens;
        t.lcc = s.lcc;
        break;
    case 11:
        t.heals = s.heals;
        break;
    // Bits 0 and 2 land here: those groups have no structured member, so copierChamps alone
    // carries them.
    default:
        break;
    }
}

}  // namespace

bool isDefaultParams(const DevelopParams& params) {
    DevelopParams d;
    // Taking over the resource binding makes those four members compare equal, so they cannot
    // affect the result.
    d.catalogResources = params.catalogResources;
    d.hasCatalogResources = params.hasCatalogResources;
    d.resourcesPhotoId = params.resourcesPhotoId;
    d.resourcesOriginalPath = params.resourcesOriginalPath;
    if (params.demosaic == "auto") d.demosaic = "auto";
    return params == d;
}

void mergeDevelopParams(DevelopParams* target, const DevelopParams& source, unsigned mask) {
    if (!target || target == &source) return;
    for (unsigned bit = 0; bit < 12; ++bit)
        if (mask & (1u << bit)) copierGroupe(bit, *target, source);
    // The mask is cut to bits 0..11, matching the range of the loop above.
    copierChamps(*target, source, mask & kTousLesGroupes);
}

unsigned modifiedGroups(const DevelopParams& params) {
    unsigned result = 0;
    for (unsigned bit = 0; bit < 12; ++bit) {
        DevelopParams d;
        // Merging one group into a fresh record isolates it: if only geometry differs, just bit 7
        // survives the test and the result is 128.
        mergeDevelopParams(&d, params, 1u << bit);
        if (!isDefaultParams(d)) result |= 1u << bit;
    }
    return result;
}

void synchroniserReglages(DevelopParams* target, const DevelopParams& source,
                          const DevelopParams& reference, unsigned mask,
                          bool measuredWhiteBalance) {
    if (!target) return;
    // White balance is held back for the per-value test below; mask 3 merges only bit 1 here.
    mergeDevelopParams(target, source, mask & ~unsigned(GroupeBalanceBlancs));
    if ((mask & GroupeBalanceBlancs) && !measuredWhiteBalance) {
        // With source and reference both at 5000, a target at 6200 keeps its 6200.
        if (source.temperature != reference.temperature) target->temperature = source.temperature;
        if (source.tint != reference.tint) target->tint = source.tint;
    }
}

}  // namespace vantorel::engine
