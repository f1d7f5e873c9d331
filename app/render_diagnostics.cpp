/*
 * Produces two kinds of diagnostic line. The lens report applies the optical correction to a small
 * uniform image and records which parts of it were used. The output check renders each set of
 * primaries at both depths, measures their gap sample by sample and stops at the first set that is
 * invalid or too far apart. Both serialise through one helper and flush after every line.
 */
#include "app/render_diagnostics.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

#include "engine/compute/image_f32.h"
#include "engine/ops/geometry/optics.h"
#include "engine/render/render.h"

namespace vantorel::demarrage {

namespace {

void diagnosticsEcrireLigne(std::ostream& flux, const std::string& texte) {
    flux << texte << '\n';
    flux.flush();
}

// Messages are written in the local 8-bit encoding.
void diagnosticsEcrireMessage(std::ostream& flux, const QString& texte) {
    const QByteArray octets = texte.toLocal8Bit();
    flux.write(octets.constData(), octets.size());
    flux << '\n';
    flux.flush();
}

// With the default error handler, dump throws on invalid UTF-8; replacing the bytes keeps an odd
// camera or lens name from ending the render.
std::string diagnosticsCompact(const nlohmann::json& document) {
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string rapportObjectifJson(const engine::DevelopParams& params, const std::string& diagnosticEmbarquee) {
    engine::ImageF32 carte(96, 64);
    std::fill(carte.data.begin(), carte.data.end(), 0.18f);
    // The image only has to exist for the correction to run; what matters is the returned summary,
    // whose fields become the booleans below.
    const engine::ops::BilanCorrectionOptique bilan = engine::ops::applyOpticalCorrection(carte, params.lens, nullptr);
    const engine::LensCorrection& l = params.lens;
    nlohmann::json rapport = nlohmann::json::object();
    // Insertion order does not matter, as nlohmann::json keeps object keys sorted.
    rapport["maker"] = l.cameraMaker;
    rapport["model"] = l.cameraModel;
    rapport["lens"] = l.lensModel;
    rapport["focal"] = l.focalLen;
    rapport["aperture"] = l.aperture;
    rapport["embarquee"] = l.embarquee.source;
    rapport["diagEmbarquee"] = diagnosticEmbarquee;
    rapport["base"] = bilan.base != 0;
    rapport["boitierLensfun"] = bilan.boitierLensfun != 0;
    rapport["objectifLensfun"] = bilan.objectifLensfun != 0;
    rapport["embarqueeUtilisee"] = bilan.embarqueeUtilisee != 0;
    rapport["vignetage"] = bilan.vignetage != 0;
    rapport["geometrie"] = bilan.geometrie != 0;
    return diagnosticsCompact(rapport);
}

void imprimerRapportObjectif(const engine::DevelopParams& params, const std::string& diagnosticEmbarquee,
                             std::ostream& err) {
    diagnosticsEcrireLigne(err, "objectif-json " + rapportObjectifJson(params, diagnosticEmbarquee));
}

bool comparerSorties(const exporter::HighDepthOutput& rendu16, const engine::RenderOutput& rendu8, int primaires,
                     EcartSorties* ecart) {
    const auto valide = [](const std::string& erreur, int32_t l, int32_t h, std::size_t n) {
        // Widening before the product avoids 32-bit overflow on large images. Requiring both sides
        // to be at least 1 also keeps the mean below from dividing by zero.
        return erreur.empty() && l >= 1 && h >= 1 && n == std::size_t(l) * std::size_t(h) * 3;
    };
    if (!valide(rendu16.error, rendu16.width, rendu16.height, rendu16.samples.size()) ||
        !valide(rendu8.error, rendu8.width, rendu8.height, rendu8.rgb.size()) || rendu16.width != rendu8.width ||
        rendu16.height != rendu8.height)
        return false;
    int maximum = 0;
    unsigned long long somme = 0;
    const std::size_t n = rendu8.rgb.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Rounds to the nearest 8-bit level, 257 being 65535 / 255: 128 gives 0, 129 gives 1 and
        // 65535 gives 255.
        const int reduit = (int(rendu16.samples[i]) + 128) / 257;
        const int d = std::abs(reduit - int(rendu8.rgb[i]));
        maximum = std::max(maximum, d);
        somme += unsigned(d);
    }
    // A null ecart is accepted when only validity matters; on a false return it is left untouched.
    if (ecart != nullptr) {
        ecart->primaires = primaires;
        ecart->largeur = rendu8.width;
        ecart->hauteur = rendu8.height;
        ecart->ecartMax = maximum;
        ecart->ecartMoyen = double(somme) / double(n);
    }
    return true;
}

std::string sortiesJson(const std::vector<EcartSorties>& ecarts) {
    nlohmann::json tableau = nlohmann::json::array();
    for (const EcartSorties& e : ecarts)
        tableau.push_back({{"primaires", e.primaires},
                           {"largeur", e.largeur},
                           {"hauteur", e.hauteur},
                           {"ecart_max_8bits", e.ecartMax},
                           {"ecart_moyen_8bits", e.ecartMoyen}});
    return diagnosticsCompact(tableau);
}

bool verifierSortiesCouleurs(const ImageBuffer& image, const engine::DevelopParams& params, float iso, bool ia,
                             const exporter::HighDepthOutput& premier, std::ostream& err) {
    std::vector<EcartSorties> ecarts;
    for (const engine::PrimairesSortie primaires :
         {engine::PrimairesSortie::Srgb, engine::PrimairesSortie::DisplayP3, engine::PrimairesSortie::AdobeRgb,
          engine::PrimairesSortie::ProPhoto}) {
        exporter::HighDepthOutput autre;
        // The sRGB pass reuses premier and saves a 16-bit render. premier must therefore come from
        // the same image, settings, iso and ia, or the comparison means nothing.
        if (primaires != engine::PrimairesSortie::Srgb)
            autre = exporter::renderHighDepth(image, params, nullptr, iso, primaires, ia, nullptr, nullptr);
        const exporter::HighDepthOutput& rendu16 = primaires == engine::PrimairesSortie::Srgb ? premier : autre;
        const engine::RenderOutput rendu8 = engine::render(image, params, nullptr, iso, primaires, ia, nullptr, nullptr);
        EcartSorties ecart;
        // Invalid renders end the check with the message alone; the entries gathered so far are
        // not printed.
        if (!comparerSorties(rendu16, rendu8, int(primaires), &ecart)) {
            diagnosticsEcrireMessage(err, QStringLiteral("Contrôle des sorties\u00a0: rendu invalide ou dimensions différentes"));
            return false;
        }
        // Added before the test so that the failing entry appears in the printed array. A largest
        // gap of 1 passes, 2 stops the check and the remaining primaries are not rendered.
        ecarts.push_back(ecart);
        if (ecart.ecartMax > 1) {
            diagnosticsEcrireLigne(err, "verification-sorties " + sortiesJson(ecarts));
            diagnosticsEcrireMessage(err, QStringLiteral("Contrôle des sorties\u00a0: écart supérieur à un niveau 8 bits"));
            return false;
        }
    }
    diagnosticsEcrireLigne(err, "verification-sorties " + sortiesJson(ecarts));
    return true;
}

}  // namespace vantorel::demarrage
