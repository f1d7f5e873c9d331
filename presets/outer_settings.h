#pragma once
// Checks of the settings that stand around a look nested in the photo
// description of a Lightroom cloud XMP: only attributes, the four plain tone
// curves, the look, the preset metadata, neutral point colours and a preset
// record that restates outer settings may stand there. Pure check over the
// tree; any thread.

#include "presets/xmp_tree.h"

namespace vantorel::presets {

struct DrapeauxReglagesExterieurs {
    bool pointColorsNeutre = false;    // a neutral crs:PointColors stood there
    bool colorVarianceNeutre = false;  // a neutral crs:ColorVariance stood there
    bool presetCoherent = false;       // a crs:Preset restating outer settings stood there
    bool operator==(const DrapeauxReglagesExterieurs&) const = default;
};

// Checks the photo description (an rdf:Description node). Refusals throw
// RefusXmp with "Propriété Lightroom extérieure non prise en charge : "
// (no-break space before the colon) followed by PointColors, ColorVariance,
// Preset or the local name of a refused Camera Raw element; "Courbe
// extérieure Lightroom dupliquée"; "Structure de courbe extérieure Lightroom
// invalide"; "Élément XML dupliqué" (two rdf:Seq in one outer curve). The
// numbers of the outer curves are not read here.
DrapeauxReglagesExterieurs verifierReglagesExterieurs(const NoeudXmp& description);

}  // namespace vantorel::presets
