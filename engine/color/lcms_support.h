#pragma once
// Internal to color/ and decode/: owning handles over Little CMS objects and
// the linear RGB profiles the program builds.

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::lcms {

struct FermerProfil {
    void operator()(void* p) const {
        if (p != nullptr) cmsCloseProfile(p);
    }
};
struct DetruireTransformation {
    void operator()(void* t) const {
        if (t != nullptr) cmsDeleteTransform(t);
    }
};
using Profil = std::unique_ptr<void, FermerProfil>;
using Transformation = std::unique_ptr<void, DetruireTransformation>;

// A profile read from bytes already in memory; null when they are empty, not
// a profile, or when the header's class, colour space or connection space is
// none that Little CMS names.
Profil ouvrir(const std::vector<uint8_t>& octets);

// A matrix-shaper RGB profile with linear curves: primaries and white given
// as CIE xy chromaticities (Y = 1), colorants adapted to D50 by Little CMS.
Profil rgbLineaire(const double rouge[2], const double vert[2], const double bleu[2], const double blanc[2]);

// The profile's bytes; empty on failure.
std::vector<uint8_t> octets(cmsHPROFILE profil);

// The description tag in French for France, UTF-8, spaces trimmed; empty
// when there is none. Read into a buffer of 1,024 bytes.
std::string description(cmsHPROFILE profil);

}  // namespace vantorel::lcms
