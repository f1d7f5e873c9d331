#include "engine/render/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "catalog/resources/catalog_resources.h"
#include "engine/compute/colour.h"
#include "engine/compute/residency.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/effects/accent.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/tone_color/calibration.h"
#include "engine/ops/camera/camera_rendering_stages.h"
#include "engine/ops/camera/camera_rendering_validation.h"
#include "engine/ops/detail/capture_sharpen.h"
#include "engine/decode/carte_flou.h"
#include "engine/ops/tone_color/color_grading.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/detail/defringe.h"
#include "engine/ops/tone_color/dehaze.h"
#include "engine/ops/effects/depth_light.h"
#include "engine/ops/detail/detail.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/effects/film_sim.h"
#include "engine/ops/geometry/flat_field.h"
#include "engine/ops/retouch/gen_fill.h"
#include "engine/ops/geometry/geometry.h"
#include "engine/ops/effects/glow.h"
#include "engine/ops/effects/grain.h"
#include "engine/ops/retouch/heal.h"
#include "engine/ops/tone_color/hsl_mixer.h"
#include "engine/ops/effects/lens_blur.h"
#include "engine/ops/masks/local_masks.h"
#include "engine/ops/effects/match_look.h"
#include "engine/ops/tone_color/negative_film.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/ops/geometry/optics.h"
#include "engine/ops/effects/paysage.h"
#include "engine/ops/retouch/portrait.h"
#include "engine/ops/effects/post_crop_vignette.h"
#include "engine/ops/detail/relief.h"
#include "engine/ops/tone_color/targeted_color.h"
#include "engine/ops/detail/texture_clarity.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/ops/tone_color/white_balance.h"
#include "engine/compute/diag_export.h"
#include "engine/render/look_table.h"
#include "engine/color/output_primaries.h"
#include "engine/render/pipeline.h"
#include "engine/render/render_cache.h"
#include "engine/render/render_residency.h"
#include "engine/render/stages.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ARL_RENDU_AVX2 1
#else
#define ARL_RENDU_AVX2 0
#endif

namespace vantorel::engine {

namespace {

constexpr int kRenduTailleTable = 4096;

bool renduTimingActif() {
    static const bool on = [] {
        const char* v = std::getenv("ARL_TIMING");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return on;
}

bool renduAnnule(const bool volatile* cancel) { return cancel != nullptr && *cancel; }

RenderOutput renduRefus(std::string message) {
    RenderOutput out;
    out.error = std::move(message);
    return out;
}

int64_t renduMaintenantNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void renduVersFlottantLigne(const uint16_t* src, float* dst, std::size_t n) {
    const float k = std::bit_cast<float>(0x37800080u);  // 65537 * 2^-32, nearest float to 1/65535
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]) * k;
}

void renduAffichageScalaire(float* p, std::size_t n, const float* table) {
    for (std::size_t i = 0; i < n; ++i) {
        const float x = p[i];
        if (x != x) continue;  // NaN stays NaN
        const float c = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        const float h = c * 4095.0f;
        const int j = std::min(static_cast<int>(h), kRenduTailleTable - 2);
        const float f = h - static_cast<float>(j);
        p[i] = table[j] * (1.0f - f) + table[j + 1] * f;
    }
}

float renduQuantifierEchantillon(float x) {
    const float c = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;  // NaN gives 0
    return std::fma(c, 255.0f, 0.5f);
}

void renduQuantifierScalaire(const float* p, uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(static_cast<int>(renduQuantifierEchantillon(p[i])));
}

#if ARL_RENDU_AVX2
// Eight samples at a time with the very operations of the scalar loops, so
// both give the same bits; max_ps(x, 0) gives 0 for a NaN x.
__attribute__((target("avx2,fma"))) void renduAffichageAvx2(float* p, std::size_t n, const float* table) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(4095.0f);
    const __m256i last = _mm256_set1_epi32(kRenduTailleTable - 2);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_loadu_ps(p + i);
        const __m256 nan = _mm256_cmp_ps(x, x, _CMP_UNORD_Q);
        const __m256 h = _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(x, zero), one), scale);
        const __m256i j = _mm256_min_epi32(_mm256_cvttps_epi32(h), last);
        const __m256 f = _mm256_sub_ps(h, _mm256_cvtepi32_ps(j));
        const __m256 t0 = _mm256_i32gather_ps(table, j, 4);
        const __m256 t1 = _mm256_i32gather_ps(table + 1, j, 4);
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(t0, _mm256_sub_ps(one, f)), _mm256_mul_ps(t1, f));
        _mm256_storeu_ps(p + i, _mm256_blendv_ps(v, x, nan));
    }
    renduAffichageScalaire(p + i, n - i, table);
}

__attribute__((target("avx2,fma"))) void renduQuantifierAvx2(const float* p, uint8_t* out, std::size_t n) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 k255 = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 c = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(p + i), zero), one);
        const __m256i v = _mm256_cvttps_epi32(_mm256_fmadd_ps(c, k255, half));
        const __m128i w16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(w16, w16));
    }
    renduQuantifierScalaire(p + i, out + i, n - i);
}

bool renduAvx2() {
    static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return ok;
}
#endif

void renduAffichageLigne(float* p, std::size_t n, const float* table) {
#if ARL_RENDU_AVX2
    if (renduAvx2()) return renduAffichageAvx2(p, n, table);
#endif
    renduAffichageScalaire(p, n, table);
}

void renduQuantifierLigne(const float* p, uint8_t* out, std::size_t n) {
#if ARL_RENDU_AVX2
    if (renduAvx2()) return renduQuantifierAvx2(p, out, n);
#endif
    renduQuantifierScalaire(p, out, n);
}

// Stage 12: to the output primaries, then to the display encoding. Version
// 13 goes to linear sRGB with the camera rendering's gamut compression, and
// after the encoding gets its residual finishing and its output primaries.
void renduEtageVersAffichage(ImageF32& image, const DevelopParams& p, PrimairesSortie primaries) {
    const int rv = p.renderVersion;
    if (rv == 13)
        ops::versAffichageBoitier(image);
    else if (rv >= 2)
        rec2020VersCibleEcretageDoux(image, primaries);
    encoderAffichage(image);
    if (rv == 13) {
        ops::appliquerSoupconBoitier(image, p.cameraProfile, true, p.exposure);
        ops::convertirAffichageBoitier(image, primaries);
    }
}

// Stage 0: the photo's DCP camera profile; at version 13 the camera
// rendering's colour, which may crop the image to the camera's frame.
void renduEtageProfilAppareil(ImageF32& image, const DevelopParams& p) {
    const int rv = p.renderVersion;
    if (rv == 13) {
        ops::appliquerCouleurBoitier(image, p.cameraProfile);
        return;
    }
    if (rv < 2 || p.cameraProfile.dcp.empty()) return;
    const auto profil = dcp::acquire(p.cameraProfile.dcp);
    if (profil != nullptr)
        ops::applyCameraProfileDcp(image, p.cameraProfile, *profil, rv != 12 || p.renderCurveMode != 0);
}

// Stage 10: the base rendering of the render version, with an HSV-table look
// applied inside it, or after the base step when the version has none.
// Version 13 runs the camera tone, except under the sigmoid, then the table.
void renduEtageCourbeBase(ImageF32& image, const DevelopParams& p, const looks::PreparationRessources* prepared) {
    const int rv = p.renderVersion;
    const looks::ProfilLookDonnees* look = rv >= 2 && prepared != nullptr ? prepared->profil.get() : nullptr;
    const double intensite = std::clamp(p.profilLookIntensite / 100.0, 0.0, 2.0);
    const bool avecTable = look != nullptr && look->typeTable == 0 && intensite > 0 &&
                           look->table.valide();
    const looks::ContexteTableLook contexte{look, static_cast<float>(intensite)};
    const ops::RappelLook rappel = avecTable ? looks::rappelTableLook : nullptr;
    const bool standard = p.renderCurveMode == 0;
    if (rv == 5) {
        ops::applyBaseCurve(image);
    } else if (rv == 13) {
        if (p.renderCurveMode != 1) ops::appliquerTonBoitier(image, p.cameraProfile, p.exposure);
        if (avecTable) looks::appliquerTable(image, *look, intensite);
        return;
    } else if (rv == 12 && standard) {
        const auto profil = dcp::acquire(p.cameraProfile.dcp);
        if (profil != nullptr) {
            ops::ReglagesRenduAdobe reglages = ops::reglagesRenduAdobe(p.cameraProfile, *profil);
            reglages.rappelLook = rappel;
            reglages.donneesLook = &contexte;
            ops::applyRenduAdobeStandard(image, reglages);
        }
        return;
    } else if (rv >= 8 && standard) {
        ops::applyRenduBase(image, rv > 9 ? ops::CourbeRenduDaVinci : ops::CourbeRenduStandard, rappel, &contexte);
        return;
    }
    if (avecTable) looks::appliquerTable(image, *look, intensite);
}

// The depth map of the depth masks: the first usable one the render
// prepared, for lens blur, depth light, then atmosphere.
const ops::CarteFlou* renduCarteMasques(const looks::PreparationRessources* prepared) {
    if (prepared == nullptr) return nullptr;
    for (const auto* c : {&prepared->carteFlou, &prepared->carteLumiere, &prepared->carteAtmosphere})
        if (ops::carteFlouValide(c->get())) return c->get();
    return nullptr;
}

// The tone stage of a tile at version 7 with the whole image's knees: true
// when it ran here instead of in the dispatcher.
bool tonsImposes(int stage, ImageF32& image, const DevelopParams& p, const ContexteTuile* imposedTone) {
    if (stage != static_cast<int>(Etage::Tons) || imposedTone == nullptr || !imposedTone->valide ||
        p.renderVersion != 7)
        return false;
    ops::applyTone(image, {p.contrast, p.highlights, p.shadows, p.whites, p.blacks, true, true, true, true},
                   imposedTone->genoux);
    return true;
}

// The AI part of the detail stage, ahead of its classic part: neural denoise,
// deblur, then the deblur inside masks that carry one (at the mask's
// strength). Points `reglages` at a copy whose classic noise reduction is off
// after a successful denoise and whose neural switches are spent.
void detailNeuronal(ImageF32& image, const DevelopParams& effective, const bool volatile* cancel,
                    const ops::CarteFlou* carteMasques, DevelopParams& copie, const DevelopParams*& reglages) {
    const DetailSettings& d = effective.detail;
    const auto deflouMasques = [&] {
        ops::appliquerEffetsMasques(
            image, effective.masks, ops::EtageEffetMasque::Deflou,
            [&](ImageF32& im, const LocalMask::Effets& e) {
                DetailSettings masque = d;
                masque.neuralDeblur = true;
                masque.neuralDeblurStrength = e.deflou.force;
                ops::applyDeblurNeural(im, masque, cancel, nullptr);
            },
            cancel, carteMasques);
    };
    if (!d.neuralNoise && !d.neuralDeblur) {
        deflouMasques();
        return;
    }
    copie = effective;
    if (d.neuralNoise && ops::applyDenoiseNeural(image, d, cancel, nullptr)) {
        copie.detail.luminanceNoise = 0;
        copie.detail.colorNoise = 0;
        copie.detail.autoNoise = false;
        copie.detail.profiledNoise = false;
    }
    if (d.neuralDeblur) ops::applyDeblurNeural(image, d, cancel, nullptr);
    if (!renduAnnule(cancel)) deflouMasques();
    copie.detail.neuralNoise = false;
    copie.detail.neuralDeblur = false;
    reglages = &copie;
}

// Depth light, atmosphere and the per-mask atmospheres, with the maps the
// render prepared when it has them.
void renduEtageProfondeur(ImageF32& image, const DevelopParams& p, const bool volatile* cancel,
                          const looks::PreparationRessources* prepared) {
    const ops::CarteFlou* lumiere = prepared != nullptr ? prepared->carteLumiere.get() : nullptr;
    if (ops::carteFlouValide(lumiere))
        ops::appliquerLumiereProfondeurAvecCarte(image, p.lumiereProfondeur, *lumiere, cancel);
    else
        ops::appliquerLumiereProfondeur(image, p.lumiereProfondeur, cancel);
    if (renduAnnule(cancel)) return;
    const ops::CarteFlou* atmo = prepared != nullptr ? prepared->carteAtmosphere.get() : nullptr;
    if (ops::carteFlouValide(atmo))
        ops::appliquerAtmosphereAvecCarte(image, p.atmosphere, *atmo, cancel);
    else
        ops::appliquerAtmosphere(image, p.atmosphere, cancel);
    if (renduAnnule(cancel)) return;
    const ops::CarteFlou* carte = nullptr;
    if (prepared != nullptr)
        for (const auto* c : {&prepared->carteAtmosphere, &prepared->carteLumiere, &prepared->carteFlou})
            if (carte == nullptr && ops::carteFlouValide(c->get())) carte = c->get();
    ops::appliquerEffetsMasques(
        image, p.masks, ops::EtageEffetMasque::Atmosphere,
        [&](ImageF32& im, const LocalMask::Effets& e) {
            ops::appliquerAtmosphereMasque(im, e.atmosphere, p, carte, carte != nullptr, cancel);
        },
        cancel, renduCarteMasques(prepared));
}

}  // namespace

const float* tableAffichage() {
    static const std::array<float, kRenduTailleTable> table = [] {
        std::array<float, kRenduTailleTable> t{};
        for (int i = 0; i < kRenduTailleTable; ++i) {
            const float v = std::min(static_cast<float>(i) / 4095.0f, 1.0f);
            t[i] = couleur::encodeSrgbF(v);
        }
        return t;
    }();
    return table.data();
}

void linearToDisplay(ImageF32& image) {
    if (image.width <= 0) return;
    const float* table = tableAffichage();
    const std::size_t w3 = static_cast<std::size_t>(image.width) * 3;
    parallelForRows(image.height, [&](int y, int fin) {
        renduAffichageLigne(image.row(y), w3 * static_cast<std::size_t>(fin - y), table);
    });
}

void encoderAffichage(ImageF32& image) {
    ComputeResidency* residence = currentResidency();
    if (!(residence != nullptr && residence->holds(image) && computeShouldOffload(image.width, image.height, 12) &&
          residence->toDisplayStage({kRenduTailleTable, tableAffichage()})))
        linearToDisplay(image);
}

RenderOutput quantize(const ImageF32& image) {
    RenderOutput out;
    if (image.width <= 0 || image.height <= 0) return out;
    const std::size_t w3 = static_cast<std::size_t>(image.width) * 3;
    out.rgb.resize(w3 * static_cast<std::size_t>(image.height));
    out.width = image.width;
    out.height = image.height;
    parallelForRows(image.height, [&](int y, int fin) {
        renduQuantifierLigne(image.row(y), out.rgb.data() + w3 * static_cast<std::size_t>(y),
                             w3 * static_cast<std::size_t>(fin - y));
    });
    return out;
}

ImageF32 toFloat(const ImageBuffer& source, const DevelopParams& params) {
    const std::size_t w3 = static_cast<std::size_t>(std::max(source.width, 0)) * 3;
    if (source.pixels.size() < w3 * static_cast<std::size_t>(std::max(source.height, 0)))
        throw std::invalid_argument("toFloat: source plus courte que sa taille");
    ImageF32 image(source.width, source.height);
    if (image.empty()) return image;
    parallelForRows(image.height, [&](int y, int fin) {
        renduVersFlottantLigne(source.pixels.data() + w3 * static_cast<std::size_t>(y), image.row(y),
                               w3 * static_cast<std::size_t>(fin - y));
    });
    if (params.renderVersion >= 2 && source.colorState == ImageBuffer::LinearSRGB) srgbVersRec2020(image);
    return image;
}

bool applyStage(int stage, ImageF32& image, const DevelopParams& effective, const bool volatile* cancel, float iso,
                PrimairesSortie primaries, bool neural, const looks::PreparationRessources* prepared) {
    (void)neural;
    (void)prepared;
    if (stage < 0 || stage >= kNombreEtages) return true;
    // The stages whose operations are not in the engine yet leave the image
    // as it is, as their neutral settings do.
    const int rv = effective.renderVersion;
    switch (static_cast<Etage>(stage)) {
        case Etage::BalanceBlancs:
            if (rv < 2)
                ops::applyWhiteBalance(image, effective.temperature, effective.tint);
            else
                ops::applyWhiteBalanceCat16(image, effective.temperature, effective.tint);
            return true;
        case Etage::Exposition:
            ops::applyExposure(image, effective.exposure, rv > 2);
            return true;
        case Etage::CourbeRendu:
            // Mode 1 is the sigmoid; the shoulder belongs to versions 3 to 7
            // in standard mode, and to every version above 2 in an unknown mode.
            if (effective.renderCurveMode == 1)
                ops::applySigmoid(image, {effective.sigmoidContrast, effective.sigmoidSkew});
            else if (effective.renderCurveMode == 0 ? (rv >= 3 && rv <= 7) : rv > 2)
                ops::applyEpauleAffichage(image);
            return true;
        case Etage::Tons:
            ops::applyTone(image, {effective.contrast, effective.highlights, effective.shadows, effective.whites,
                                   effective.blacks, rv > 3, rv > 4, rv > 5, rv == 7});
            return true;
        case Etage::Courbes:
            applyCurves(image, effective);
            return true;
        case Etage::MelangeCouleur:
            if (effective.bwEnabled) {
                ops::applyBwMix(image, effective.bwMix);
            } else {
                ops::applyHslMixer(image, effective.hsl);
                if (!renduAnnule(cancel)) ops::applyVibranceSaturation(image, effective.vibrance, effective.saturation);
            }
            return true;
        case Etage::NetteteCapture:
            ops::applyCaptureSharpen(image, ops::captureSharpenOf(effective), rv > 1 ? kLumaRec2020 : kLumaRec709,
                                     rv > 2);
            return true;
        case Etage::Dehaze:
            // The depth and accent effects of this stage belong to the geometry
            // and mask operations.
            if (rv < 11 || rv == 12)
                ops::applyDehaze(image, effective.dehaze, rv > 1 ? kLumaRec2020 : kLumaRec709, rv > 2, rv > 3, rv > 8);
            else
                ops::applyDehazeLocal(image, effective.dehaze, true, 0.0f, 0);
            renduEtageProfondeur(image, effective, cancel, prepared);
            ops::appliquerAccentScene(image, effective.accent, effective.temperature, effective.tint, rv >= 2, cancel);
            return true;
        case Etage::Detail: {
            // The ISO mode raises the noise amounts to the ISO curve's floor.
            DevelopParams::Detail detail = effective.detail;
            if (iso > 0.0f && detail.autoNoise) {
                const ops::NoiseAmounts floor = ops::autoNoiseParamsForIso(iso);
                detail.luminanceNoise = std::max(detail.luminanceNoise, floor.luminance);
                detail.colorNoise = std::max(detail.colorNoise, floor.color);
            }
            ops::applyDetail(image, detail);
            return true;
        }
        case Etage::Defringe:
            ops::applyDefringe(image, effective.defringe);
            return true;
        case Etage::Calibration:
            ops::applyCalibration(image, ops::calibrationOf(effective));
            return true;
        case Etage::Grading:
            ops::applyColorGradingAndSplitToning(image, effective.colorGrading, effective.splitToning);
            return true;
        case Etage::TextureClarte:
            ops::applyTextureClarity(image, effective.texture, effective.clarity);
            return true;
        case Etage::Negatif:
            ops::applyNegativeFilm(image, effective.negative);
            return true;
        case Etage::ProfilAppareil:
            renduEtageProfilAppareil(image, effective);
            return true;
        case Etage::LccFlatfield:
            ops::applyLcc(image, effective.lcc);
            return true;
        case Etage::Optique:
            ops::applyOpticalCorrection(image, effective.lens, cancel);
            return true;
        case Etage::Correcteur:
            ops::applyHeal(image, effective.heals, cancel);
            return true;
        case Etage::CourbeBase:
            renduEtageCourbeBase(image, effective, prepared);
            return true;
        case Etage::ProfilLookRgb:
            if (prepared != nullptr && prepared->profil != nullptr && prepared->profil->typeTable == 1)
                return looks::appliquerRgbTable(image, prepared->profil->tableRgb, prepared->dose);
            return true;
        case Etage::VersAffichage:
            renduEtageVersAffichage(image, effective, primaries);
            return true;
        case Etage::Masques:
            ops::appliquerPortrait(image, effective.portrait, cancel);
            ops::appliquerRelief(image, effective.relief, effective.portrait.visage, cancel);
            ops::appliquerPaysage(image, effective.paysage, cancel);
            if (renduAnnule(cancel)) return true;
            ops::applyLocalMasks(image, effective.masks, cancel, renduCarteMasques(prepared));
            return true;
        case Etage::Geometrie:
            // Background and lens blur on the whole frame first, the blur with
            // the prepared map when there is one.
            ops::appliquerFond(image, effective.detourage, cancel);
            if (prepared != nullptr && ops::carteFlouValide(prepared->carteFlou.get()))
                ops::appliquerFlouObjectifAvecCarte(image, effective.flouObjectif, *prepared->carteFlou, cancel);
            else
                ops::appliquerFlouObjectif(image, effective.flouObjectif, cancel);
            // The picture may change size here.
            ops::applyGeometry(image, effective.geometry);
            return true;
        case Etage::RemplissageGeneratif:
            ops::applyGenFills(image, effective.genFills, cancel);
            return true;
        case Etage::Halation:
            ops::applyHalation(image, effective.halation);
            ops::appliquerEffetsMasques(
                image, effective.masks, ops::EtageEffetMasque::Halation,
                [](ImageF32& im, const LocalMask::Effets& e) {
                    ops::applyHalation(im, {e.halation.amount, e.halation.threshold});
                },
                cancel, renduCarteMasques(prepared));
            return true;
        case Etage::Diffusion:
            ops::applyDiffusion(image, effective.diffusion);
            ops::appliquerEffetsMasques(
                image, effective.masks, ops::EtageEffetMasque::Diffusion,
                [](ImageF32& im, const LocalMask::Effets& e) {
                    ops::applyDiffusion(im, {e.diffusion.amount, e.diffusion.threshold});
                },
                cancel, renduCarteMasques(prepared));
            return true;
        case Etage::Nombre:
            return true;
        case Etage::CouleurCiblee:
            ops::applyTargetedColor(image, effective.targetedColors, effective.targetedIsolation);
            ops::appliquerAccentAffichage(image, effective.accent, effective.exposure, effective.portrait.peau,
                                          effective.paysage.masqueCiel, cancel);
            return true;
        case Etage::AccordModele:
            ops::applyMatchLook(image, effective.matchLook);
            return true;
        case Etage::SimulationFilm: {
            if (effective.filmSim.clut.empty()) return true;
            // The table bound with the catalogue's resources, else the cached one.
            std::shared_ptr<const Clut3D> table = prepared != nullptr && prepared->ressources != nullptr
                                                      ? prepared->clut
                                                      : filmsim::acquire(effective.filmSim.clut);
            // Blended by the stored strength (its default 100 is the table alone).
            ops::applyFilmSim(image, effective.filmSim, table.get());
            return true;
        }
        case Etage::Grain: {
            // The masks' grain is laid out like the photo's: one pattern.
            const bool relative = rv > 3;
            const std::uint32_t seed =
                relative ? ops::kGrainSeedRelative : ops::grainSeedAbsolute(image.width, image.height);
            ops::applyGrain(image, effective.grain, seed, relative);
            ops::appliquerEffetsMasques(
                image, effective.masks, ops::EtageEffetMasque::Grain,
                [&](ImageF32& im, const LocalMask::Effets& e) {
                    const auto& g = e.grain;
                    ops::applyGrain(im, {g.amount, g.size, g.frequency, g.tonal, g.chroma}, seed, relative);
                },
                cancel, renduCarteMasques(prepared));
            return true;
        }
        case Etage::Vignette:
            ops::applyPostCropVignette(image, effective.vignette);
            return true;
    }
    return true;
}

bool runStages(ImageF32& image, const DevelopParams& params, int firstStage, const bool volatile* cancel,
               RenderCache* cache, const int* snapshotStages, int snapshotCount, PrimairesSortie primaries, float iso,
               int endStage, bool neural, const ContexteTuile* imposedTone, const looks::LookPrepare* prepared,
               std::string* error, const SectionGpu* section) {

    const bool timing = renduTimingActif();
    const bool diagnostics = diag::exportActif() && !diag::detail::photoCourante().empty();

    looks::LookPrepare local;
    const looks::LookPrepare* record = prepared;
    if (record == nullptr) {
        local = looks::preparerLook(params, looks::ProfilLookStore(looks::ProfilLookStore::racineParDefaut()),
                                    nullptr, {});
        record = &local;
    }
    const bool rgbTable = record->profil != nullptr && record->profil->typeTable == 1;
    if (!record->erreurCourante().empty() || (record->identiteImmuable && record->profil == nullptr) ||
        (rgbTable && primaries != PrimairesSortie::Srgb)) {
        if (error != nullptr) {
            *error = record->erreurCourante();
            if (error->empty())
                *error = record->profil == nullptr ? "Ressource Look immuable invalide"
                                                   : "Sortie RGB large gamut non qualifiée";
        }
        return false;
    }
    DevelopParams copie;
    const DevelopParams& effective =
        ops::paramsRenduEffectifs(record->profil != nullptr ? record->reglagesComposes : params, copie);
    if (effective.renderVersion == 13 && !ops::validerRenduBoitier(effective.cameraProfile, error)) return false;

    const int first = std::max(firstStage, 0);
    const int end = std::min(endStage, kNombreEtages);
    // The GPU residency of the middle stages: opened once, closed at the
    // masks stage or on any return.
    std::optional<ComputeResidency> residence;
    bool residenceOuverte = false;
    DevelopParams copieDetail;
    const auto attendre = [&] {
        if (!residence || !residence->active()) return;
        diag::ChronoEtape chrono("attente_gpu_vidange");
        residence->flush();
    };
    const int* finInstantanes = snapshotStages + (snapshotStages != nullptr ? std::max(snapshotCount, 0) : 0);
    for (int s = first; s < end; ++s) {
        if (!residenceOuverte && s >= kResidenceDebut && s <= kResidenceFin && !image.empty()) {
            residenceOuverte = true;
            if (section == nullptr || section->ouvrir) {
                residence.emplace(image.data.data(), image.width, image.height);
                if (section != nullptr && section->essai)
                    section->essai(residence->active(), image.width, image.height);
                else if (timing && residence->active())
                    std::fprintf(stderr,
                                 "[ARL_TIMING] residence_gpu ouverte (%dx%d), etages %s..%s, zero copie hote\n",
                                 image.width, image.height, nomEtage(s), nomEtage(kResidenceFin));
            }
        }
        if (residence && s > kResidenceFin) residence.reset();
        if (cache != nullptr && std::find(snapshotStages, finInstantanes, s) != finInstantanes) {
            attendre();
            enregistrerNoeud(*cache, s, image, params, iso);
        } else if (residence && residence->active() &&
                   residenceDoitAttendre(s, effective, neural, record->interieursActifs, *computeBackend())) {
            attendre();
        }
        const bool measured = timing || diagnostics;
        const int64_t t0 = measured ? renduMaintenantNs() : 0;
        const double cpu0 = diagnostics ? diag::detail::tempsCpuMs() : 0.0;
        const DevelopParams* reglages = &effective;
        if (neural && s == static_cast<int>(Etage::Detail))
            detailNeuronal(image, effective, cancel, renduCarteMasques(record), copieDetail, reglages);
        const bool ok = tonsImposes(s, image, *reglages, imposedTone) ||
                        applyStage(s, image, *reglages, cancel, iso, primaries, neural, record);
        if (measured) {
            const double ms = static_cast<double>(renduMaintenantNs() - t0) / 1e6;
            if (ms >= 0.05) {
                if (timing)
                    std::fprintf(stderr, "[ARL_TIMING] %-16s %8.1f ms (%dx%d)\n", nomEtage(s), ms, image.width,
                                 image.height);
                if (diagnostics)
                    diag::tracerExport("etage=moteur.%s ms=%.1f cpu_ms=%.0f taille=%dx%d", nomEtage(s), ms,
                                       diag::detail::tempsCpuMs() - cpu0, image.width, image.height);
            }
        }
        if (!ok) {
            if (error != nullptr) *error = "RGBTable refuse un pixel non fini";
            return false;
        }
        if (renduAnnule(cancel)) return false;
    }
    return true;
}

bool timingActif() { return renduTimingActif(); }

bool sourceRenduValide(const ImageBuffer& source, const DevelopParams& params) {
    const bool sizeOk = source.width >= 1 && source.height >= 1 && source.channels == 3 &&
                        source.pixels.size() ==
                            static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * 3;
    const bool stateOk = source.colorState == ImageBuffer::LinearSRGB ||
                         (source.colorState == ImageBuffer::LinearRec2020 && params.renderVersion >= 2);
    return sizeOk && stateOk;
}

bool contexteLookRendu(const DevelopParams& params, PrimairesSortie primaries, const looks::ContexteBancRgb* bench,
                       const looks::LookPrepare* prepared, looks::LookPrepare& local,
                       const looks::LookPrepare*& record, std::string& message) {
    record = prepared;
    if (record != nullptr) {
        const std::string& id = params.profilLookId;
        const bool contentId = id.size() >= 12 && id.rfind("look-sha256:", 0) == 0;
        if ((contentId && record->profil == nullptr) || !(record->reglagesSource == params)) {
            message = "Contexte Look préparé pour d'autres réglages";
            return false;
        }
    } else {
        local = looks::preparerLook(params, looks::ProfilLookStore(looks::ProfilLookStore::racineParDefaut()), bench,
                                    {});
        record = &local;
    }
    // Resources changed on disk since the preparation: say so rather than
    // the generic mismatch, whose check also compares the generation.
    if (record->ressources != nullptr && record->ressources == params.catalogResources &&
        record->ressources->generation() != uint64_t(record->generation)) {
        message = record->erreurCourante();
        return false;
    }
    if (!record->conformeAuxRessources(params, &message)) return false;
    message = record->erreurCourante();
    if (!message.empty()) return false;
    // Look data required but absent with no text: the content look was not read.
    if (record->identiteImmuable && record->profil == nullptr) {
        message = "Ressource Look immuable invalide";
        return false;
    }
    if (record->interieursActifs &&
        (bench == nullptr || !bench->verifierLook(params.profilLookId, params.catalogResources, nullptr))) {
        message = "Composition expérimentale réservée à une copie de banc vérifiée";
        return false;
    }
    if (record->profil != nullptr && record->profil->typeTable == 1 &&
        primaries != PrimairesSortie::Srgb) {
        message = "Sortie RGB large gamut non qualifiée";
        return false;
    }
    return true;
}

bool renderFloat(const ImageBuffer& source, const DevelopParams& params, const bool volatile* cancel, float iso,
                 PrimairesSortie primaries, bool neural, const looks::LookPrepare& look, const SectionGpu& section,
                 ImageF32& out, std::string* error) {
    out = ImageF32();
    if (!sourceRenduValide(source, params)) return false;
    {
        diag::ChronoEtape chrono("moteur.vers_flottant");
        out = toFloat(source, params);
    }
    if (renduAnnule(cancel)) return false;
    // What the camera-rendering stages throw is the render's failure.
    try {
        return runStages(out, params, 0, cancel, nullptr, nullptr, 0, primaries, iso, kNombreEtages, neural, nullptr,
                         &look, error, &section);
    } catch (const std::runtime_error& e) {
        if (error != nullptr) *error = e.what();
        return false;
    }
}

RenderOutput render(const ImageBuffer& source, const DevelopParams& params, const bool volatile* cancel, float iso,
                    PrimairesSortie primaries, bool neural, const looks::ContexteBancRgb* bench,
                    const looks::LookPrepare* prepared) {
    if (!sourceRenduValide(source, params)) return {};
    looks::LookPrepare local;
    const looks::LookPrepare* record = nullptr;
    std::string message;
    if (!contexteLookRendu(params, primaries, bench, prepared, local, record, message)) return renduRefus(message);

    ImageF32 image;
    message.clear();
    if (!renderFloat(source, params, cancel, iso, primaries, neural, *record, SectionGpu{}, image, &message))
        return renduRefus(message);
    RenderOutput out;
    {
        diag::ChronoEtape chrono("moteur.quantification_8bits");
        out = quantize(image);
    }
    return out;
}

}  // namespace vantorel::engine
