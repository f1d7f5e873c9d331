#pragma once
// A brush stroke turned into dabs: pointer positions become dabs laid at an
// even spacing along a path smoothed through the midpoints of successive
// positions, whatever the speed and number of pointer events. Pure
// functions on plain values; positions are normalised mask coordinates and
// distances are in image widths (vertical steps scaled by the aspect).

#include <vector>

#include "engine/model/local_mask.h"

namespace vantorel {

using BrushDab = engine::LocalMask::BrushDab;

struct TraitPinceau {
    struct Point {
        double x = 0;
        double y = 0;
    };
    bool enCours = false;
    BrushDab dabModele;        // copied for every new dab (x, y replaced)
    double espacement = 0.01;  // distance between dabs, at least 0.0001
    double rapportAspect = 1;  // height over width of the target
    Point dernierPoint;        // last pointer position
    Point dernierMilieu;       // where the next curve piece starts
    Point dernierDab;          // last dab placed (not clamped)
};

// Starts a stroke at (x, y) and places its first dab.
void debuterTraitPinceau(TraitPinceau& trait, std::vector<BrushDab>& dabs, const BrushDab& modele, double x, double y,
                         double espacement, double aspect);
// Extends the running stroke to a new pointer position.
void prolongerTraitPinceau(TraitPinceau& trait, std::vector<BrushDab>& dabs, double x, double y);
// Finishes the stroke at its last pointer position.
void terminerTraitPinceau(TraitPinceau& trait, std::vector<BrushDab>& dabs);
// Appends dabs on the straight line from the last dab to (x, y), at most 256.
void appendBrushDabsInterpoles(std::vector<BrushDab>& dabs, const BrushDab& modele, double x, double y,
                               double espacement);
// Places dabs along the quadratic piece p0 -> p2 with control point p1.
void poserDabsCourbe(TraitPinceau& trait, std::vector<BrushDab>& dabs, TraitPinceau::Point p0, TraitPinceau::Point p1,
                     TraitPinceau::Point p2);

}  // namespace vantorel
