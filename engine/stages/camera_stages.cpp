#include "engine/stages/camera_stages.h"

#include "engine/decode/dcp_file.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/camera_rendering_stages.h"
#include "engine/ops/camera/dcp_profile.h"
#include "engine/ops/camera/fine_calibration.h"

namespace vantorel::engine::ops {

namespace {

// The profile applies its look table except under Adobe Standard with the
// standard tone mapper, whose base rendering applies it.
bool profilAvecTableLook(const DevelopParams& p, const TraitsVersion& t) {
    return !t.adobeStandard || p.renderCurveMode != 0;
}

}  // namespace

int versionRendue(const DevelopParams& params) {
    DevelopParams copie;
    return traitsVersion(paramsRenduEffectifs(params, copie).renderVersion).version;
}

constinit const DescripteurEtage kEtageProfilAppareil{
    .nom = "profil_appareil",
    .actif = [](const DevelopParams& p, const TraitsVersion& t) {
        return t.boitier || (t.rec2020 && !p.cameraProfile.dcp.empty());
    },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        const TraitsVersion ta = traitsVersion(versionRendue(a)), tb = traitsVersion(versionRendue(b));
        if (ta.version != tb.version) return true;
        // A camera rendering changed only in what its tone and finishing
        // read keeps this stage (the base rendering compares the rest).
        if (!(a.cameraProfile == b.cameraProfile) &&
            !(ta.boitier && renduBoitierDiffereSeulementEnAval(a.cameraProfile, b.cameraProfile)))
            return true;
        return profilAvecTableLook(a, ta) != profilAvecTableLook(b, tb);
    },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        if (e.traits.boitier) {
            appliquerCouleurBoitier(e.image, p.cameraProfile);
            return true;
        }
        if (!e.traits.rec2020 || p.cameraProfile.dcp.empty()) return true;
        const auto profil = dcp::acquire(p.cameraProfile.dcp);
        if (profil != nullptr)
            applyCameraProfileDcp(e.image, p.cameraProfile, *profil, profilAvecTableLook(p, e.traits));
        return true;
    },
};

}  // namespace vantorel::engine::ops
