/*
 * Renders a source image through the engine in floating point and can quantise the result to
 * 16-bit samples. Both float overloads pass their own source check and engine call to one shared
 * routine, which builds the context, checks the depth maps, sets up the GPU section, renders, then
 * checks the resources again. Failures travel in the result's error text, and an empty image may
 * also come back without any text. The detail functions give access to single stages: conversion
 * to float, curves, display encoding and quantisation.
 */
#include "export/high_depth.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalog/resources/resource_files.h"
#include "engine/compute/engine_options.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/decode/carte_flou.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/compute/diag_export.h"
#include "engine/render/pipeline.h"
#include "engine/render/quantification16.h"

namespace vantorel::exporter {

namespace {

HighDepthOutput profondeurRefus(std::string message) {
    HighDepthOutput out;
    out.error = std::move(message);
    return out;
}

bool profondeurSansSection() { return engine::engineOptions().export16WithoutSection; }

// Each depth map the effective settings use must be in a context that holds
// catalogue resources: the render would otherwise go on without it.
bool profondeurCartesPresentes(const engine::looks::LookPrepare& look, const engine::DevelopParams& params) {
    // Without catalogue resources there is nothing to compare the settings with, so the check
    // passes.
    if (look.ressources == nullptr) return true;
    engine::DevelopParams copie;
    // The settings tested must be those the render uses: the look's composed ones when it has a
    // profile, otherwise the caller's. The copy is declared first so that it outlives the
    // reference, which may point into it.
    const engine::DevelopParams& e =
        engine::ops::paramsRenduEffectifs(look.profil != nullptr ? look.reglagesComposes : params, copie);
    const std::pair<const std::string*, const engine::ops::CarteFlou*> cartes[] = {
        {&e.flouObjectif.carte, look.carteFlou.get()},
        {&e.lumiereProfondeur.carte, look.carteLumiere.get()},
        {&e.atmosphere.carte, look.carteAtmosphere.get()},
    };
    for (const auto& [cle, carte] : cartes)
        if (!cle->empty() && !engine::ops::carteFlouValide(carte)) return false;
    return true;
}

// The engine's 16-bit quantisation of a row into 4-sample pixels, the
// fourth 65535, through a row of 3-sample words.
void profondeurLigne16Rgbx(const float* __restrict src, uint16_t* __restrict dst, std::size_t pixels,
                           std::vector<uint16_t>& rangee) {
    // The caller passes the same vector for each row of its range, so only the first resize has to
    // allocate.
    rangee.resize(3 * pixels);
    engine::quantifierLigne16(src, rangee.data(), 3 * pixels);
    const uint16_t* q = rangee.data();
    for (std::size_t i = 0; i < pixels; ++i) {
        // Three samples in, four out: pixel 1 is read from words 3 to 5, written to words 4 to 6,
        // and word 7 gets 65535.
        dst[4 * i] = q[3 * i];
        dst[4 * i + 1] = q[3 * i + 1];
        dst[4 * i + 2] = q[3 * i + 2];
        dst[4 * i + 3] = 65535;
    }
}

}  // namespace

namespace detail {

engine::ImageF32 versFlottant(const ImageBuffer& source) {
    // Negative sizes are raised to 0 before the cast, which would otherwise make them huge. A
    // buffer longer than width x height x 3 is accepted, a shorter one gives an empty image.
    const std::size_t n = std::size_t(std::max(source.width, 0)) * std::size_t(std::max(source.height, 0)) * 3;
    if (source.width < 1 || source.height < 1 || source.pixels.size() < n) return {};
    // The engine's conversion; render version 1 keeps the source's primaries.
    engine::DevelopParams brut;
    brut.renderVersion = 1;
    return engine::toFloat(source, brut);
}

void versAffichage(engine::ImageF32& image) { engine::encoderAffichage(image); }

void appliquerCourbes(engine::ImageF32& image, const engine::DevelopParams& params) {
    engine::applyCurves(image, params);
}

HighDepthOutput quantifier16(const engine::ImageF32& image) {
    HighDepthOutput out;
    if (image.width <= 0 || image.height <= 0 || image.empty()) return out;
    const std::size_t w3 = std::size_t(image.width) * 3;
    {
        // Not cleared: the quantisation writes every sample.
        const engine::image_detail::SansZeros sansZeros;
        // The enclosing braces limit the no-clearing mode to this one allocation.
        out.samples.resize(w3 * std::size_t(image.height));
    }
    out.width = image.width;
    out.height = image.height;
    const auto lignes = [&](int y0, int y1) {
        // One call converts the whole range, which relies on the image's rows following each other
        // without padding. At width 100, rows 2 to 4 are 900 samples starting at sample 600.
        engine::quantifierLigne16(image.row(y0), out.samples.data() + w3 * std::size_t(y0),
                                  w3 * std::size_t(y1 - y0));
    };
    if (image.height == 1)
        lignes(0, 1);
    else
        engine::parallelForRows(image.height, lignes);
    return out;
}

// The stride `pas` counts 16-bit words, not bytes, and must be at least 4 x width or rows would
// overwrite each other: 400 or more for a width of 100. The caller owns `dst` and must have room
// for every row. An empty image leaves it untouched.
void quantifier16Rgbx(const engine::ImageF32& image, uint16_t* dst, std::size_t pas) {
    if (image.width <= 0 || image.height <= 0 || image.empty()) return;
    const std::size_t w = std::size_t(image.width);
    const auto lignes = [&](int y0, int y1) {
        // One scratch row per call, so that ranges running in parallel do not share it.
        std::vector<uint16_t> rangee;
        for (int y = y0; y < y1; ++y) profondeurLigne16Rgbx(image.row(y), dst + pas * std::size_t(y), w, rangee);
    };
    if (image.height == 1)
        lignes(0, 1);
    else
        engine::parallelForRows(image.height, lignes);
}

}  // namespace detail

namespace {

// The 16-bit render's checks and section around `rendre`, the engine's
// render of the source or of its base, called with the checked context and
// the section; `valide` is the source's check.
template <typename Valide, typename Rendre>
HighDepthFloat profondeurRendu(const engine::DevelopParams& params, engine::PrimairesSortie primaries,
                               const engine::looks::ContexteBancRgb* bench,
                               const engine::looks::LookPrepare* prepared, const Valide& valide,
                               const Rendre& rendre) {
    HighDepthFloat out;
    engine::ContexteRendu contexte;
    std::string message;
    if (!engine::contexteLookRendu(params, primaries, bench, prepared, contexte, message)) {
        out.error = std::move(message);
        return out;
    }
    // Dereferenced below without a null test: a context built successfully must carry a look.
    const engine::looks::LookPrepare* look = contexte.look;
    if (!profondeurCartesPresentes(*look, params)) {
        out.error = resources::diagnostic("Carte restaurée absente de la préparation haute profondeur");
        return out;
    }
    // A refused source returns neither image nor error text, so callers must test the image as
    // well as the error.
    if (!valide()) return out;

    engine::SectionGpu section;
    section.ouvrir = !profondeurSansSection();
    // The callback is set only while timing is active; otherwise the section keeps its default.
    if (engine::timingActif())
        section.essai = [](bool ouverte, int w, int h) {
            std::fprintf(stderr,
                         "[ARL_TIMING] residence_gpu %s (%dx%d), export 16 bits, etages exposition..texture_clarte\n",
                         ouverte ? "ouverte" : "refusee", w, h);
        };
    // Drops any text left by the context step, so that a failure below reports only what the
    // render wrote.
    message.clear();
    if (!rendre(contexte, section, out.image, message)) {
        // Whatever the render had already stored is released: a result with an error carries no
        // pixels.
        out.image = engine::ImageF32();
        out.error = std::move(message);
        return out;
    }
    // The resources may have changed while the stages ran.
    if (!look->estUtilisable()) {
        // The render succeeded, but its pixels may come from resources that are no longer valid,
        // so they are dropped and the look's current error is reported instead.
        out.image = engine::ImageF32();
        out.error = look->erreurCourante();
    }
    return out;
}

}  // namespace

HighDepthFloat renderHighDepthFloat(const ImageBuffer& source, const engine::DevelopParams& params,
                                    const CancelToken* cancel, float iso, engine::PrimairesSortie primaries,
                                    bool neural, const engine::looks::ContexteBancRgb* bench,
                                    const engine::looks::LookPrepare* prepared) {
    // The lambdas capture by reference, which holds because both are called before profondeurRendu
    // returns.
    return profondeurRendu(
        params, primaries, bench, prepared, [&] { return engine::sourceRenduValide(source, params); },
        [&](const engine::ContexteRendu& contexte, const engine::SectionGpu& section, engine::ImageF32& image,
            std::string& message) {
            return engine::renderFloat(source, contexte, cancel, iso, primaries, neural, section, image, &message);
        });
}

HighDepthFloat renderHighDepthFloat(engine::ImageF32&& base, ImageBuffer::ColorState state,
                                    const engine::DevelopParams& params, const CancelToken* cancel, float iso,
                                    engine::PrimairesSortie primaries, bool neural,
                                    const engine::looks::ContexteBancRgb* bench,
                                    const engine::looks::LookPrepare* prepared) {
    engine::ImageF32 tenue = std::move(base);  // released on every return
    return profondeurRendu(
        params, primaries, bench, prepared, [&] { return engine::baseRenduValide(tenue, state, params); },
        [&](const engine::ContexteRendu& contexte, const engine::SectionGpu& section, engine::ImageF32& image,
            std::string& message) {
            // Gives up the base for good. This works because the validity check has already read
            // it and profondeurRendu calls this lambda at most once.
            return engine::renderFloat(std::move(tenue), state, contexte, cancel, iso, primaries, neural, section,
                                       image, &message);
        });
}

HighDepthOutput renderHighDepth(const ImageBuffer& source, const engine::DevelopParams& params,
                                const CancelToken* cancel, float iso, engine::PrimairesSortie primaries,
                                bool neural, const engine::looks::ContexteBancRgb* bench,
                                const engine::looks::LookPrepare* prepared) {
    HighDepthFloat rendu = renderHighDepthFloat(source, params, cancel, iso, primaries, neural, bench, prepared);
    // Tested before the empty image, since a failed render has both and its message would
    // otherwise be lost.
    if (!rendu.error.empty()) return profondeurRefus(std::move(rendu.error));
    if (rendu.image.empty()) return {};
    // Started after the render, so the measurement leaves the render's own time out.
    diag::ChronoEtape chrono("moteur.quantification_16bits");
    return detail::quantifier16(rendu.image);
}

}  // namespace vantorel::exporter
