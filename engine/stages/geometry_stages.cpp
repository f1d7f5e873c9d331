/*
 * Three descriptors apply flat-field correction, lens correction, and the steps that end in the
 * final framing. Each comparison takes whole settings groups, so a new field in a group counts as
 * soon as the group's equality covers it. The last stage chains background, blur and geometry in
 * one executer, so a change to one of them reruns all three.
 */
#include "engine/stages/geometry_stages.h"

#include "engine/decode/carte_flou.h"
#include "engine/ops/effects/lens_blur.h"
#include "engine/ops/geometry/flat_field.h"
#include "engine/ops/geometry/geometry.h"
#include "engine/ops/geometry/optics.h"

namespace vantorel::engine::ops {

constinit const DescripteurEtage kEtageLccFlatfield{
    .nom = "lcc_flatfield",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return p.lcc.enabled; },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return !(a.lcc == b.lcc); },
    .executer = [](const EntreeEtage& e) {
        applyLcc(e.image, e.reglages.lcc);
        return true;
    },
};

constinit const DescripteurEtage kEtageOptique{
    .nom = "optique",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return !(a.lens == b.lens); },
    .executer = [](const EntreeEtage& e) {
        applyOpticalCorrection(e.image, e.reglages.lens, e.cancel);
        return true;
    },
};

constinit const DescripteurEtage kEtageGeometrie{
    .nom = "geometrie",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        return !(a.detourage == b.detourage) || !(a.flouObjectif == b.flouObjectif) || !(a.geometry == b.geometry);
    },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        appliquerFond(e.image, p.detourage, e.cancel);
        const CarteFlou* carte = e.ressources.flou;
        // The prepared map is dereferenced only after passing the validity test; otherwise the
        // variant without a map does the blur.
        if (carteFlouValide(carte))
            appliquerFlouObjectifAvecCarte(e.image, p.flouObjectif, *carte, e.cancel);
        else
            appliquerFlouObjectif(e.image, p.flouObjectif, e.cancel);
        // Geometry comes last because it may resize the picture, after which a map prepared for
        // the whole frame would no longer line up.
        applyGeometry(e.image, p.geometry);
        return true;
    },
};

}  // namespace vantorel::engine::ops
