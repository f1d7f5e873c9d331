#pragma once
// The develop settings Lightroom kept for one photo (a Lua settings table of
// a Classic catalogue, or a Camera Raw XMP packet) as develop settings of the
// program, with what was taken over faithfully, approximately or not at all:
// Lua becomes XMP, Lightroom's orientation is reconciled with the file's,
// the Camera Raw converter maps the keys and the local masks, a creative
// profile that one of the program's looks reproduces is replaced by it, a
// black-and-white profile switches black and white on, and the orientation
// correction turns the geometry. Pure functions; any thread.

#include <string>
#include <vector>

#include "engine/model/develop_params.h"
#include "presets/masque_ia_a_calculer.h"
#include "presets/photo_context.h"

namespace vantorel::lrcat {

// One of the program's looks standing for a Lightroom creative profile.
struct LookArdelune {
    std::string name;   // the Lightroom profile name it stands for
    std::string label;  // display name of its preset, shown in the report
    engine::DevelopParams params;
};

struct DevelopTranslation {
    bool ok = false;
    std::string error;              // why there is no translation; empty otherwise
    engine::DevelopParams params;   // the defaults when nothing was translated
    std::vector<std::string> mapped;        // taken over faithfully, one line each
    std::vector<std::string> approximated;  // taken over approximately
    std::vector<std::string> ignored;       // left out
    // Local AI masks to compute on the photo (translateDevelopSettings only).
    std::vector<MasqueIAACalculer> masquesIA;
};

// Lightroom's horizontal mirror of a photo carried onto the geometry: the
// flag toggles, the crop and guides are mirrored left to right, and the
// rotations, keystone, offset and upright matrix follow across the axis.
void miroirGeometrieLightroom(engine::GeometrySettings& g);

// A Lua settings text. orientation: the EXIF code Lightroom shows the photo
// with, 0 or less when it gives none; context and looks may be null. ok false
// with the parser's message for an unreadable text, and with the converter's
// message when a table holding settings cannot be converted (the entries left
// out are then in ignored). A table with nothing in it translates into the
// default settings.
DevelopTranslation translateDevelopSettings(const std::string& luaText, const presets::PhotoContext* context,
                                            const std::vector<LookArdelune>* looks, int orientation);

// A Camera Raw XMP packet (a sidecar, an embedded packet). ok false with
// "aucun réglage Lightroom dans le XMP", "Lightroom n'y a enregistré aucun
// réglage (HasSettings)", "réglages déjà appliqués aux pixels par Lightroom
// (fichier exporté)", the converter's message (else "XMP Camera Raw
// illisible"), or "aucun réglage Lightroom traduisible" with the converter's
// lists. The AI masks are not kept.
DevelopTranslation translateCameraRawXmp(const std::string& xmp, const presets::PhotoContext* context,
                                         const std::vector<LookArdelune>* looks);

}  // namespace vantorel::lrcat
