/*
 * Takes the image through the base rendering with the photo's look, then the look's RGB table,
 * then the display encoding, as three stage descriptors that rework one image in place. A prepared
 * look reaches at most one of the first two stages: table type 0 is applied by the first, type 1
 * by the second. The traits of the render version choose the branch inside each stage, and the
 * boitier branch spans both ends, its tone coming first and its finishing around the encoding.
 */
#include "engine/render/frame_stages.h"

#include <algorithm>
#include <cstddef>

#include "engine/color/output_primaries.h"
#include "engine/compute/residency.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/dcp_file.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/camera/camera_rendering_stages.h"
#include "engine/render/look_context.h"
#include "engine/render/look_table.h"
#include "engine/render/pipeline.h"

namespace vantorel::engine {

using ops::DescripteurEtage;
using ops::EntreeEtage;
using ops::TraitsVersion;

constinit const DescripteurEtage kEtageCourbeBase{
    .nom = "courbe_base",
    .actif = [](const DevelopParams& p, const TraitsVersion& t) {
        // A look alone keeps the stage on: with renduBase and curve mode 2 no base rendering runs,
        // yet the table still has to be applied.
        return t.courbeDeBase || (p.renderCurveMode == 0 && t.renduBase) || (t.boitier && p.renderCurveMode != 1) ||
               !p.profilLookId.empty();
    },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return !(a.cameraProfile == b.cameraProfile); },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        const TraitsVersion& t = e.traits;
        const looks::PreparationRessources* prepared = e.ressources.look;
        const looks::ProfilLookDonnees* look = t.rec2020 && prepared != nullptr ? prepared->profil.get() : nullptr;
        // A percentage held to 0..2: 150 gives 1.5, 250 gives 2.0, and 0 or less turns the table
        // off below.
        const double intensite = std::clamp(p.profilLookIntensite / 100.0, 0.0, 2.0);
        const bool avecTable = look != nullptr && look->typeTable == 0 && intensite > 0 && look->table.valide();
        // Lives on this stack frame and is handed on by address, so it has to outlast the
        // rendering calls below.
        const looks::ContexteTableLook contexte{look, static_cast<float>(intensite)};
        const ops::RappelLook rappel = avecTable ? looks::rappelTableLook : nullptr;
        const bool standard = p.renderCurveMode == 0;
        if (t.courbeDeBase) {
            ops::applyBaseCurve(e.image);
        } else if (t.boitier) {
            if (p.renderCurveMode != 1 && avecTable) {
                // The look table takes each row as soon as its tone is done.
                const looks::LignesTableLook lignes(*look, intensite);
                ops::appliquerTonBoitier(e.image, p.cameraProfile, p.exposure, looks::LignesTableLook::suite,
                                         &lignes);
                return true;
            }
            // Curve mode 1 skips the tone but not the table; the branch returns here so that the
            // table is not applied a second time at the end.
            if (p.renderCurveMode != 1) ops::appliquerTonBoitier(e.image, p.cameraProfile, p.exposure);
            if (avecTable) looks::appliquerTable(e.image, *look, intensite);
            return true;
        } else if (t.adobeStandard && standard) {
            const auto profil = dcp::acquire(p.cameraProfile.dcp);
            // With no profile acquired the image passes through unchanged, look table included,
            // since the table is only applied from inside this rendering.
            if (profil != nullptr) {
                ops::ReglagesRenduAdobe reglages = ops::reglagesRenduAdobe(p.cameraProfile, *profil);
                reglages.rappelLook = rappel;
                reglages.donneesLook = &contexte;
                ops::applyRenduAdobeStandard(e.image, reglages);
            }
            return true;
        } else if (t.renduBase && standard) {
            // The table runs inside the rendering through the callback, which is null when there
            // is no table to apply.
            ops::applyRenduBase(e.image, t.renduBaseDaVinci ? ops::CourbeRenduDaVinci : ops::CourbeRenduStandard,
                                rappel, &contexte);
            return true;
        }
        // Reached after the plain base curve, or when no base rendering applied; the branches that
        // took the callback have already returned.
        if (avecTable) looks::appliquerTable(e.image, *look, intensite);
        return true;
    },
};

constinit const DescripteurEtage kEtageProfilLookRgb{
    .nom = "profil_look_rgb",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return !p.profilLookId.empty(); },
    .differe = ops::etageNeLitRien,
    .executer = [](const EntreeEtage& e) {
        const looks::PreparationRessources* prepared = e.ressources.look;
        // Table and dose both come from the prepared resources; without them, or with another
        // table type, the image is left as it is.
        if (prepared != nullptr && prepared->profil != nullptr && prepared->profil->typeTable == 1)
            return looks::appliquerRgbTable(e.image, prepared->profil->tableRgb, prepared->dose);
        return true;
    },
};

constinit const DescripteurEtage kEtageVersAffichage{
    .nom = "vers_affichage",
    .actif = ops::etageToujoursActif,
    .differe = ops::etageNeLitRien,
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        // The row loop works through row pointers in memory, so an image for which residenceTient
        // holds takes the whole-image steps below instead.
        if (e.traits.boitier && !residenceTient(e.image)) {
            // The whole display end row by row, each row once through memory.
            const ops::FinitionBoitier finition(p.cameraProfile, p.exposure, e.primaries);
            const std::size_t w = static_cast<std::size_t>(e.image.width);
            parallelForRows(e.image.height, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y) {
                    float* ligne = e.image.row(y);
                    finition.avantEncodage(ligne, w);
                    // The encoder counts samples while the finishing counts pixels: a row of 4000
                    // pixels is 12000 samples.
                    encoderAffichageLigne(ligne, 3 * w);
                    finition.apresEncodage(ligne, w);
                }
            });
            return true;
        }
        // With neither trait set no conversion is made and the encoding is the only step.
        if (e.traits.boitier)
            ops::versAffichageBoitier(e.image);
        else if (e.traits.rec2020)
            rec2020VersCibleEcretageDoux(e.image, e.primaries);
        encoderAffichage(e.image);
        // These two steps work on encoded values, so they must follow the encoding, with the
        // output primaries last.
        if (e.traits.boitier) {
            ops::appliquerSoupconBoitier(e.image, p.cameraProfile, true, p.exposure);
            ops::convertirAffichageBoitier(e.image, e.primaries);
        }
        return true;
    },
    // A GPU backend takes the display encoding alone.
    .gpuPrend = [](const ops::ContexteResidence& c) { return !c.traits.rec2020; },
};

}  // namespace vantorel::engine
