#pragma once
// The two diagnostics of the headless render, each one line of compact JSON
// on the error stream: the lens report ("objectif-json ...") and the output
// check ("verification-sorties ...") that compares the 16- and 8-bit renders
// in each output primaries. They read only what they are handed; the
// calling thread renders.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/compute/render_types.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "export/high_depth.h"

namespace vantorel::demarrage {

// The lens report of completed settings: 13 members in ascending key order,
// invalid UTF-8 replaced by U+FFFD. The correction is applied to a 96 x 64
// grey card (0.18) to learn what it would do; the card is discarded.
std::string rapportObjectifJson(const engine::DevelopParams& params, const std::string& diagnosticEmbarquee);

// "objectif-json <report>\n" on `err`. Never fails.
void imprimerRapportObjectif(const engine::DevelopParams& params, const std::string& diagnosticEmbarquee,
                             std::ostream& err);

// One output primaries compared.
struct EcartSorties {
    int primaires = 0;
    int largeur = 0;
    int hauteur = 0;
    int ecartMax = 0;       // largest difference, in 8-bit levels
    double ecartMoyen = 0;  // mean difference over width x height x 3 samples
};

// False when either render carries an error, is smaller than 1 x 1, holds
// other than width x height x 3 samples or differs in size from the other.
// Each 16-bit sample v is reduced as (v + 128) / 257 before comparing.
bool comparerSorties(const exporter::HighDepthOutput& rendu16, const engine::RenderOutput& rendu8,
                     int primaires, EcartSorties* ecart);

// The compact JSON array of the entries, keys in ascending order.
std::string sortiesJson(const std::vector<EcartSorties>& ecarts);

// The output check: sRGB from `premier`, then Display P3, Adobe RGB and
// ProPhoto rendered at 16 bits; each against the 8-bit render of the same
// primaries. Prints "verification-sorties <array>" (after the fourth
// entry, or with the failing one last) and on failure one message. True
// when every entry differs by at most one level.
bool verifierSortiesCouleurs(const ImageBuffer& image, const engine::DevelopParams& params, float iso, bool ia,
                             const exporter::HighDepthOutput& premier, std::ostream& err);

}  // namespace vantorel::demarrage
