#include "engine/render/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>

#include "catalog/resources/catalog_resources.h"
#include "engine/color/output_primaries.h"
#include "engine/compute/diag_export.h"
#include "engine/compute/engine_options.h"
#include "engine/compute/colour.h"
#include "engine/compute/compute_backend.h"
#include "engine/compute/residency.h"
#include "engine/compute/lecture_table16.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/camera_rendering_validation.h"
#include "engine/render/passes_lignes.h"
#include "engine/render/pipeline.h"
#include "engine/render/quantification16.h"
#include "engine/render/render_cache.h"
#include "engine/render/render_residency.h"
#include "engine/render/stages.h"


namespace vantorel::engine {

namespace {

constexpr int kRenduTailleTable = 4096;

bool renduTimingActif() { return engineOptions().timing; }

bool renduAnnule(const CancelToken* cancel) { return cancelRequested(cancel); }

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

constexpr uint32_t kRenduUnSur65535 = 0x37800080u;  // 65537 * 2^-32, nearest float to 1/65535

void renduVersFlottantScalaire(const uint16_t* src, float* dst, std::size_t n) {
    const float k = std::bit_cast<float>(kRenduUnSur65535);
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]) * k;
}

// Eight samples at a time: exact conversions, then the same product.
ARL_SIMD_AVX2 void renduVersFlottantAvx2(const uint16_t* src, float* dst, std::size_t n) {
    using simd::F8;
    const float k = std::bit_cast<float>(kRenduUnSur65535);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        simd::W8 w;
        std::memcpy(&w, src + i, sizeof w);
        const F8 v = __builtin_convertvector(__builtin_convertvector(w, simd::I8), F8) * k;
        std::memcpy(dst + i, &v, sizeof v);
    }
    renduVersFlottantScalaire(src + i, dst + i, n - i);
}

void renduVersFlottantLigne(const uint16_t* src, float* dst, std::size_t n) {
    if (simd::niveau() >= simd::Niveau::avx2) return renduVersFlottantAvx2(src, dst, n);
    renduVersFlottantScalaire(src, dst, n);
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

// Eight samples at a time with the very operations of the scalar loops, so
// both give the same bits; a NaN x gives 0 to the clamp and stays.
ARL_SIMD_AVX2 void renduAffichageAvx2(float* p, std::size_t n, const float* table) {
    using simd::F8;
    using simd::I8;
    const F8 zero = F8{}, one = zero + 1.0f;
    const I8 last = I8{} + (kRenduTailleTable - 2);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 x;
        std::memcpy(&x, p + i, sizeof x);
        const F8 h = simd::minAvx2(simd::maxAvx2(x, zero), one) * 4095.0f;
        const I8 j = simd::minAvx2(__builtin_convertvector(h, I8), last);
        const F8 f = h - __builtin_convertvector(j, F8);
        F8 t0, t1;
        simd::rassemblerPaires(table, j, t0, t1);
        const F8 v = t0 * (one - f) + t1 * f;
        const F8 r = simd::choixSigne(x != x, x, v);
        std::memcpy(p + i, &r, sizeof r);
    }
    renduAffichageScalaire(p + i, n - i, table);
}

ARL_SIMD_AVX2_FMA void renduQuantifierAvx2(const float* p, uint8_t* out, std::size_t n) {
    using simd::F8;
    const F8 zero = F8{}, one = zero + 1.0f;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 x;
        std::memcpy(&x, p + i, sizeof x);
        const F8 c = simd::minAvx2(simd::maxAvx2(x, zero), one);
        simd::octetsAvx2(__builtin_convertvector(simd::fmaAvx2(c, zero + 255.0f, zero + 0.5f), simd::I8), out + i);
    }
    renduQuantifierScalaire(p + i, out + i, n - i);
}

void renduQuantifier16Scalaire(const float* p, uint16_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const float x = p[i];
        const float c = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;  // NaN gives 0
        out[i] = static_cast<uint16_t>(static_cast<int>(c * 65535.0f + 0.5f));
    }
}

// Eight samples to integers with the scalar loop's operations (the multiply
// and the add rounded apart, never fused); a NaN gives 0 to the clamp.
ARL_SIMD_AVX2_INLINE simd::I8 renduEntiers16Avx2(const float* q) {
    using simd::F8;
    const F8 zero = F8{}, one = zero + 1.0f;
    F8 x;
    std::memcpy(&x, q, sizeof x);
    const F8 c = simd::minAvx2(simd::maxAvx2(x, zero), one);
    return __builtin_convertvector(c * 65535.0f + 0.5f, simd::I8);
}

// Sixteen samples at a time: the same bits as the scalar loop (integers of
// 0..65535 narrow to 16 bits as they are).
ARL_SIMD_AVX2 void renduQuantifier16Avx2(const float* p, uint16_t* out, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const simd::W8 w = __builtin_convertvector(renduEntiers16Avx2(p + i), simd::W8);
        std::memcpy(out + i, &w, sizeof w);
    }
    renduQuantifier16Scalaire(p + i, out + i, n - i);
}

void renduAffichageLigne(float* p, std::size_t n, const float* table) {
    if (simd::niveau() >= simd::Niveau::avx2) return renduAffichageAvx2(p, n, table);
    renduAffichageScalaire(p, n, table);
}

void renduQuantifierLigne(const float* p, uint8_t* out, std::size_t n) {
    if (simd::niveau() >= simd::Niveau::avx2) return renduQuantifierAvx2(p, out, n);
    renduQuantifierScalaire(p, out, n);
}

// The timing lines and the export diagnostics of each stage; reads no
// clock when neither is on.
class ObservateurEtages {
public:
    ObservateurEtages() = default;
    ObservateurEtages(bool timing, bool diagnostics) : timing_(timing), diagnostics_(diagnostics) {}

    void avant() {
        if (!timing_ && !diagnostics_) return;
        t0_ = renduMaintenantNs();
        cpu0_ = diagnostics_ ? diag::detail::tempsCpuMs() : 0.0;
    }
    void apres(int stage, const ImageF32& image) const { apres(nomEtage(stage), image); }
    // After stages run together: their names joined by "+".
    void apres(const char* nom, const ImageF32& image) const {
        if (!timing_ && !diagnostics_) return;
        const double ms = static_cast<double>(renduMaintenantNs() - t0_) / 1e6;
        if (ms < 0.05) return;
        if (timing_)
            std::fprintf(stderr, "[ARL_TIMING] %-16s %8.1f ms (%dx%d)\n", nom, ms, image.width, image.height);
        if (diagnostics_)
            diag::tracerExport("etage=moteur.%s ms=%.1f cpu_ms=%.0f taille=%dx%d", nom, ms,
                               diag::detail::tempsCpuMs() - cpu0_, image.width, image.height);
    }
    bool actif() const { return timing_ || diagnostics_; }

private:
    bool timing_ = false;
    bool diagnostics_ = false;
    int64_t t0_ = 0;
    double cpu0_ = 0.0;
};

// How one run goes through the stages: which ones, the stages the GPU
// residency may span, in front of which the cache records the image, and
// who watches.
struct PlanEtages {
    int debut = 0;
    int fin = kNombreEtages;  // stages [debut, fin)
    // The residency opens in front of the first stage of the run in
    // [residenceDebut, residenceFin] and closes after residenceFin; an empty
    // range (section->ouvrir false) opens none.
    int residenceDebut = 0;
    int residenceFin = -1;
    const SectionGpu* section = nullptr;
    RenderCache* cache = nullptr;
    std::bitset<kNombreEtages> instantanes;
    ObservateurEtages observateur;
};

PlanEtages planEtages(int firstStage, int endStage, RenderCache* cache, const int* snapshotStages, int snapshotCount,
                      const SectionGpu* section) {
    PlanEtages plan;
    plan.debut = std::max(firstStage, 0);
    plan.fin = std::min(endStage, kNombreEtages);
    if (section == nullptr || section->ouvrir) {
        plan.residenceDebut = residenceDebut();
        plan.residenceFin = residenceFin();
    }
    plan.section = section;
    plan.cache = cache;
    if (cache != nullptr && snapshotStages != nullptr)
        for (int i = 0; i < snapshotCount; ++i)
            if (snapshotStages[i] >= 0 && snapshotStages[i] < kNombreEtages) plan.instantanes.set(snapshotStages[i]);
    plan.observateur = ObservateurEtages(renduTimingActif(),
                                         diag::exportActif() && !diag::detail::photoCourante().empty());
    return plan;
}

// What the stages read of a prepared look: its maps, its film table, the
// record itself for the render frame's stages.
ops::RessourcesEtages ressourcesEtages(const looks::PreparationRessources* prepared) {
    ops::RessourcesEtages r;
    if (prepared == nullptr) return r;
    r.flou = prepared->carteFlou.get();
    r.lumiere = prepared->carteLumiere.get();
    r.atmosphere = prepared->carteAtmosphere.get();
    r.liees = prepared->ressources != nullptr;
    r.clut = prepared->clut.get();
    r.look = prepared;
    return r;
}

// The look checks of a render, in the order that decides which refusal is
// reported. `complet` before a render starts: the resources unchanged since
// the preparation and matching params, then the preparation's error, look
// data missing for a content id, an experimental composition outside a
// verified bench copy, an RGB table with wide-gamut output. Otherwise (a
// record prepared or checked before the stages run) the three checks that
// need neither params nor the bench. Leaves message empty when it passes.
bool verifierLook(const looks::LookPrepare& record, const DevelopParams& params, PrimairesSortie primaries,
                  const looks::ContexteBancRgb* bench, bool complet, std::string& message) {
    message.clear();
    if (complet) {
        // Resources changed on disk since the preparation: say so rather than
        // the generic mismatch, whose check also compares the generation.
        if (record.ressources != nullptr && record.ressources == params.catalogResources &&
            record.ressources->generation() != uint64_t(record.generation)) {
            message = record.erreurCourante();
            return false;
        }
        if (!record.conformeAuxRessources(params, &message)) return false;
        message.clear();
    }
    message = record.erreurCourante();
    if (!message.empty()) return false;
    // Look data required but absent with no text: the content look was not read.
    if (record.identiteImmuable && record.profil == nullptr) {
        message = "Ressource Look immuable invalide";
        return false;
    }
    if (complet && record.interieursActifs &&
        (bench == nullptr || !bench->verifierLook(params.profilLookId, params.catalogResources, nullptr))) {
        message = "Composition expérimentale réservée à une copie de banc vérifiée";
        return false;
    }
    if (record.profil != nullptr && record.profil->typeTable == 1 && primaries != PrimairesSortie::Srgb) {
        message = "Sortie RGB large gamut non qualifiée";
        return false;
    }
    return true;
}

// The effective settings of a checked look: the look's composed settings
// (params without a look profile), at version 9 where the Adobe Standard
// rendering is unavailable.
void deriverContexte(const DevelopParams& params, const looks::LookPrepare& record, ContexteRendu& contexte) {
    contexte.params = &params;
    contexte.look = &record;
    contexte.effective =
        &ops::paramsRenduEffectifs(record.profil != nullptr ? record.reglagesComposes : params, contexte.copie);
    contexte.traits = ops::traitsVersion(contexte.effective->renderVersion);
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

void encoderAffichageLigne(float* p, std::size_t n) { renduAffichageLigne(p, n, tableAffichage()); }

void quantifierLigne16(const float* src, uint16_t* dst, std::size_t n) {
    if (simd::niveau() >= simd::Niveau::avx2) return renduQuantifier16Avx2(src, dst, n);
    renduQuantifier16Scalaire(src, dst, n);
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
    // A kept block when one fits (the stages' freed planes), else a fresh
    // one in the place of kept ones, its pages populated on the row pool;
    // not cleared: every byte is written below.
    {
        const image_detail::SansZeros sansZeros;
        out.rgb.resize(w3 * static_cast<std::size_t>(image.height));
    }
    out.width = image.width;
    out.height = image.height;
    parallelForRows(image.height, [&](int y, int fin) {
        renduQuantifierLigne(image.row(y), out.rgb.data() + w3 * static_cast<std::size_t>(y),
                             w3 * static_cast<std::size_t>(fin - y));
    });
    return out;
}

void quantifierLigne8(const float* p, uint8_t* out, std::size_t n) { renduQuantifierLigne(p, out, n); }

namespace {

// toFloat, then the row passes given on each band's rows while they are in
// cache. With a table (65536 entries, no change of primaries), each sample
// v becomes table[v] instead.
ImageF32 versFlottantPuis(const ImageBuffer& source, const DevelopParams& params,
                          const std::vector<PasseLigne>& passes, const float* table = nullptr) {
    const std::size_t w3 = static_cast<std::size_t>(std::max(source.width, 0)) * 3;
    if (source.pixels.size() < w3 * static_cast<std::size_t>(std::max(source.height, 0)))
        throw std::invalid_argument("toFloat: source plus courte que sa taille");
    ImageF32 image = ImageF32::sansZeros(source.width, source.height);
    if (image.empty()) return image;
    // The change of primaries of finishFloatBase on each band as it is converted.
    const bool primaires = ops::traitsVersion(params.renderVersion).rec2020 && source.colorState == ImageBuffer::LinearSRGB;
    const std::size_t w = static_cast<std::size_t>(image.width);
    parallelForRows(image.height, [&](int y, int fin) {
        const std::size_t n = w3 * static_cast<std::size_t>(fin - y);
        if (table != nullptr) {
            lireParTable16(source.pixels.data() + w3 * static_cast<std::size_t>(y), image.row(y), n, table);
        } else {
            renduVersFlottantLigne(source.pixels.data() + w3 * static_cast<std::size_t>(y), image.row(y), n);
            if (primaires) srgbVersRec2020Ligne(image.row(y), n / 3);
        }
        for (int k = y; k < fin && !passes.empty(); ++k)
            for (const PasseLigne& passe : passes) passe(image.row(k), k, w);
    });
    return image;
}

}  // namespace

ImageF32 toFloat(const ImageBuffer& source, const DevelopParams& params) { return versFlottantPuis(source, params, {}); }

void toFloatRow(const uint16_t* src, float* dst, std::size_t n) { renduVersFlottantLigne(src, dst, n); }

void finishFloatBase(ImageF32& base, ImageBuffer::ColorState state, const DevelopParams& params) {
    if (!base.empty() && ops::traitsVersion(params.renderVersion).rec2020 && state == ImageBuffer::LinearSRGB)
        srgbVersRec2020(base);
}

bool baseRenduValide(const ImageF32& base, ImageBuffer::ColorState state, const DevelopParams& params) {
    const bool sizeOk = base.width >= 1 && base.height >= 1 &&
                        base.data.size() ==
                            static_cast<std::size_t>(base.width) * static_cast<std::size_t>(base.height) * 3;
    const bool stateOk = state == ImageBuffer::LinearSRGB ||
                         (state == ImageBuffer::LinearRec2020 && ops::traitsVersion(params.renderVersion).rec2020);
    return sizeOk && stateOk;
}

bool applyStage(int stage, ImageF32& image, const DevelopParams& effective, const CancelToken* cancel, float iso,
                PrimairesSortie primaries, bool neural, const looks::PreparationRessources* prepared) {
    if (stage < 0 || stage >= kNombreEtages) return true;
    const ops::TraitsVersion traits = ops::traitsVersion(effective.renderVersion);
    const ops::RessourcesEtages ressources = ressourcesEtages(prepared);
    return descripteurEtage(stage).executer(
        {image, effective, traits, cancel, iso, primaries, neural, ressources, nullptr, nullptr});
}

namespace {

// The pointwise stages from s on, taken through each row of the image at
// once when at least two of them change it: the run stops in front of a
// stage that needs the whole image or that the cache records the image in
// front of. Returns the stage after the run (s when none ran), -1 on a
// cancellation. Tries the residency first when the run covers its stages,
// as the stage loop would have in front of the first of them.
// `nom` joined onto `noms` by "+".
void joindreNom(std::string& noms, const char* nom) {
    if (!noms.empty()) noms += '+';
    noms += nom;
}

// The row passes of the stages from `debut` on, appended to `passes`, as
// far as they go: in front of a stage that needs the whole image, or past
// debut in front of a stage that the cache records the image in front of.
// Gives the stage after the run; `changent` counts the stages that change
// the image, their names joined by "+" onto `nom`.
int collecterLignes(const ImageF32& image, const PlanEtages& plan, int debut, const ContexteRendu& contexte,
                    const PlanRendu& run, std::vector<PasseLigne>& passes, std::string& nom, int& changent) {
    int fin = debut;
    for (int t = debut; t < plan.fin; ++t) {
        if (t > debut && plan.cache != nullptr && plan.instantanes.test(static_cast<std::size_t>(t))) break;
        const FormeEtage forme =
            formeEtage(t, contexte, run.primaries, run.iso, run.neural, image.width, image.height, passes);
        if (forme == FormeEtage::Image) break;
        fin = t + 1;
        if (forme != FormeEtage::Lignes) continue;
        ++changent;
        joindreNom(nom, nomEtage(t));
    }
    return fin;
}

template <class Essai>
int runEnLignes(ImageF32& image, PlanEtages& plan, int s, const ContexteRendu& contexte, const PlanRendu& run,
                const Essai& essayerResidence, bool residenceEssayee) {
    if (image.empty()) return s;
    std::vector<PasseLigne> passes;
    std::string nom;  // the names of the stages that change the image, joined by "+"
    int changent = 0;
    const int fin = collecterLignes(image, plan, s, contexte, run, passes, nom, changent);
    if (changent < 2) return s;
    if (!residenceEssayee && fin > plan.residenceDebut && s <= plan.residenceFin)
        essayerResidence(std::max(s, plan.residenceDebut));
    plan.observateur.avant();
    const std::size_t w = static_cast<std::size_t>(image.width);
    try {
        const ScopedRowCancel sondage(run.cancel);
        parallelForRows(image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                float* ligne = image.row(y);
                for (const PasseLigne& passe : passes) passe(ligne, y, w);
            }
        });
    } catch (const RowsCancelled&) {
        return -1;
    }
    plan.observateur.apres(nom.c_str(), image);
    return fin;
}

}  // namespace

bool runStages(ImageF32& image, const PlanRendu& run, std::string* error) {
    const ContexteRendu& contexte = run.contexte;
    const DevelopParams& params = *contexte.params;
    const DevelopParams& effective = *contexte.effective;
    const ops::TraitsVersion& traits = contexte.traits;
    const looks::LookPrepare* record = contexte.look;
    const CancelToken* cancel = run.cancel;
    const float iso = run.iso;
    const bool neural = run.neural;
    if (traits.boitier && !ops::validerRenduBoitier(effective.cameraProfile, error)) return false;

    PlanEtages plan = planEtages(run.firstStage, run.endStage, run.cache, run.snapshotStages, run.snapshotCount,
                                 run.section);
    const ops::RessourcesEtages ressources = ressourcesEtages(record);
    const ContexteTuile* imposedTone = run.imposedTone;
    const ops::ToneV7Genoux* genoux = imposedTone != nullptr && imposedTone->valide ? &imposedTone->genoux : nullptr;
    // The GPU residency: opened once, closed after its last stage or on any
    // return.
    std::optional<ComputeResidency> residence;
    bool residenceEssayee = false;
    const auto attendre = [&] {
        if (!residence || !residence->active()) return;
        diag::ChronoEtape chrono("attente_gpu_vidange");
        residence->flush();
    };
    const auto essayerResidence = [&](int s) {
        residenceEssayee = true;
        residence.emplace(image.data.data(), image.width, image.height);
        if (plan.section != nullptr && plan.section->essai)
            plan.section->essai(residence->active(), image.width, image.height);
        else if (renduTimingActif() && residence->active())
            std::fprintf(stderr, "[ARL_TIMING] residence_gpu ouverte (%dx%d), etages %s..%s, zero copie hote\n",
                         image.width, image.height, nomEtage(s), nomEtage(plan.residenceFin));
    };
    // Runs of pointwise stages go through each row at once on the CPU backend.
    const compute::Backend* backend = computeBackend();
    const bool fusion = backend == nullptr || backend->kind() == 0;
    for (int s = plan.debut; s < plan.fin; ++s) {
        if (!residenceEssayee && s >= plan.residenceDebut && s <= plan.residenceFin && !image.empty())
            essayerResidence(s);
        if (residence && s > plan.residenceFin) residence.reset();
        if (plan.cache != nullptr && plan.instantanes.test(static_cast<std::size_t>(s))) {
            attendre();
            enregistrerNoeud(*plan.cache, s, image, params, iso);
        } else if (residence && residence->active() &&
                   residenceDoitAttendre(s, {effective, traits, neural, record->interieursActifs,
                                             *computeBackend()})) {
            attendre();
        }
        if (fusion && !(residence && residence->active())) {
            const int fin = runEnLignes(image, plan, s, contexte, run, essayerResidence, residenceEssayee);
            if (fin < 0) return false;
            if (fin > s) {
                if (renduAnnule(cancel)) return false;
                s = fin - 1;
                continue;
            }
        }
        // The row passes of the stages after s on the last pass of s, when
        // it takes them: each row goes through memory once less.
        SuiteLignes suite;
        int finSuite = s + 1;
        std::string nom = nomEtage(s);
        const ops::DescripteurEtage& descripteur = descripteurEtage(s);
        if (fusion && !(residence && residence->active()) && !image.empty() && descripteur.prendSuite != nullptr &&
            s + 1 < plan.fin && !(plan.cache != nullptr && plan.instantanes.test(static_cast<std::size_t>(s + 1))) &&
            descripteur.prendSuite(effective, traits) && descripteur.actif(effective, traits)) {
            std::vector<PasseLigne> passes;
            std::string noms;
            int changent = 0;
            const int fin = collecterLignes(image, plan, s + 1, contexte, run, passes, noms, changent);
            if (changent > 0) {
                if (!residenceEssayee && fin > plan.residenceDebut && s + 1 <= plan.residenceFin)
                    essayerResidence(std::max(s + 1, plan.residenceDebut));
                suite = [passes = std::move(passes)](float* ligne, int y, std::size_t w) {
                    for (const PasseLigne& passe : passes) passe(ligne, y, w);
                };
                finSuite = fin;
                nom += '+';
                nom += noms;
            }
        }
        const ops::EntreeEtage entreeEtage{image,         effective, traits,     cancel, iso,
                                           run.primaries, neural,    ressources, genoux, suite ? &suite : nullptr};
        plan.observateur.avant();
        bool ok = false;
        try {
            // A raised token stops the stage within a piece of its passes.
            const ScopedRowCancel sondage(cancel);
            ok = descripteur.executer(entreeEtage);
        } catch (const RowsCancelled&) {
            return false;
        }
        plan.observateur.apres(nom.c_str(), image);
        s = finSuite - 1;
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
    const bool rec2020 = ops::traitsVersion(params.renderVersion).rec2020;
    const bool stateOk = source.colorState == ImageBuffer::LinearSRGB ||
                         (source.colorState == ImageBuffer::LinearRec2020 && rec2020);
    return sizeOk && stateOk;
}

bool contexteLookRendu(const DevelopParams& params, PrimairesSortie primaries, const looks::ContexteBancRgb* bench,
                       const looks::LookPrepare* prepared, ContexteRendu& contexte, std::string& message) {
    const looks::LookPrepare* record = prepared;
    if (record != nullptr) {
        const std::string& id = params.profilLookId;
        const bool contentId = id.size() >= 12 && id.rfind("look-sha256:", 0) == 0;
        if ((contentId && record->profil == nullptr) || !(record->reglagesSource == params)) {
            message = "Contexte Look préparé pour d'autres réglages";
            return false;
        }
    } else {
        contexte.local = looks::preparerLook(
            params, looks::ProfilLookStore(looks::ProfilLookStore::racineParDefaut()), bench, {});
        record = &contexte.local;
    }
    if (!verifierLook(*record, params, primaries, bench, true, message)) return false;
    deriverContexte(params, *record, contexte);
    return true;
}

bool contexteEtages(const DevelopParams& params, PrimairesSortie primaries, const looks::LookPrepare* prepared,
                    ContexteRendu& contexte, std::string* error) {
    const looks::LookPrepare* record = prepared;
    if (record == nullptr) {
        contexte.local = looks::preparerLook(
            params, looks::ProfilLookStore(looks::ProfilLookStore::racineParDefaut()), nullptr, {});
        record = &contexte.local;
    }
    std::string refus;
    if (!verifierLook(*record, params, primaries, nullptr, false, refus)) {
        if (error != nullptr) *error = std::move(refus);
        return false;
    }
    deriverContexte(params, *record, contexte);
    return true;
}

namespace {

// The row passes of the stages from `debut` on, appended, as far as they go
// (in front of the first stage that needs the whole image); gives the stage
// after them; the names of those that change the image joined onto `noms`.
int lignesDepuis(int debut, const ContexteRendu& contexte, PrimairesSortie primaries, float iso, bool neural,
                 int width, int height, std::vector<PasseLigne>& passes, std::string& noms) {
    int fin = debut;
    for (int t = debut; t < kNombreEtages; ++t) {
        const FormeEtage forme = formeEtage(t, contexte, primaries, iso, neural, width, height, passes);
        if (forme == FormeEtage::Image) break;
        fin = t + 1;
        if (forme == FormeEtage::Lignes) joindreNom(noms, nomEtage(t));
    }
    return fin;
}

// The row passes of the stages from the first on, appended to `passes`, as
// far as they go (in front of the first stage that needs the whole image);
// gives the stage after them, 0 when none changes the image. A render whose
// every stage has a row form keeps them to the stage loop (0, passes
// cleared).
int lignesDeTete(const ContexteRendu& contexte, PrimairesSortie primaries, float iso, bool neural, int width,
                 int height, std::vector<PasseLigne>& passes) {
    std::string noms;
    const int fin = lignesDepuis(0, contexte, primaries, iso, neural, width, height, passes, noms);
    if (fin == kNombreEtages) passes.clear();
    return passes.empty() ? 0 : fin;
}

// The conversion through a table of a source sample's 65536 values when the
// dehaze stage comes right after head stages that work on each sample
// alone, as its stretch alone: those stages and dehaze's channel step folded
// into the table (the veil measured on the source through it), dehaze's mix
// as the first row pass, then the row passes up to the first stage that
// needs the whole image.
struct TeteParTable {
    std::shared_ptr<const ops::DehazeParTable> dehaze;  // null: no table
    std::vector<PasseLigne> passes;
    int fin = 0;       // the stages done with the conversion: [0, fin)
    std::string noms;  // the names of those that change the image, joined by "+"
};

// The values of a 16-bit sample: the dehaze table's entries.
constexpr std::size_t kTeteValeurs = 65536;
static_assert(kTeteValeurs == ops::kDehazeValeursTable);

// Below this many samples the table costs more than it saves.
constexpr std::size_t kTeteTableEchantillonsMin = std::size_t(1) << 20;

// The head of a render through a table where it applies (the CPU backend,
// no change of primaries, a large source, dehaze's stretch next, not every
// stage of the render a row form); else `dehaze` null. Measures the veil.
// Throws as the stages' preparations. (A table of the per-sample stages
// alone costs about what those stages save.)
TeteParTable teteParTable(const ImageBuffer& source, const ContexteRendu& contexte, PrimairesSortie primaries,
                          float iso, bool neural) {
    TeteParTable tete;
    const DevelopParams& p = *contexte.effective;
    const ops::TraitsVersion& t = contexte.traits;
    const int w = source.width, h = source.height;
    if (t.rec2020 && source.colorState == ImageBuffer::LinearSRGB) return tete;  // primaries change first
    if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3 < kTeteTableEchantillonsMin) return tete;
    std::vector<std::function<void(float*, std::size_t)>> fonctions;
    int s = 0;
    for (; s < kNombreEtages; ++s) {
        const std::size_t avant = fonctions.size();
        if (!formeEchantillons(s, contexte, primaries, iso, neural, w, h, fonctions)) break;
        if (fonctions.size() > avant) joindreNom(tete.noms, nomEtage(s));
    }
    if (s == kNombreEtages || static_cast<Etage>(s) != Etage::Dehaze) return tete;
    // Each value through the conversion, then through the stages.
    std::vector<uint16_t> valeurs(kTeteValeurs);
    for (std::size_t v = 0; v < valeurs.size(); ++v) valeurs[v] = static_cast<uint16_t>(v);
    std::vector<float> table(valeurs.size());
    renduVersFlottantScalaire(valeurs.data(), table.data(), table.size());
    for (const auto& f : fonctions) f(table.data(), table.size());
    const ops::SourceParTable vue{source.pixels.data(), w, h, table.data()};
    std::shared_ptr<const ops::DehazeParTable> dehaze = ops::dehazeParTable(p, t, vue);
    if (dehaze == nullptr) return TeteParTable{};
    tete.passes.push_back([dehaze](float* ligne, int, std::size_t n) { dehaze->melanger(ligne, n); });
    joindreNom(tete.noms, nomEtage(s));
    const int fin = lignesDepuis(s + 1, contexte, primaries, iso, neural, w, h, tete.passes, tete.noms);
    // A render whose every stage has a row form keeps them to the stage loop.
    if (fin == kNombreEtages) return TeteParTable{};
    tete.dehaze = std::move(dehaze);
    tete.fin = fin;
    return tete;
}

// The stages of a render on its float base, once converted, from stage
// `debut` on.
bool renduEtagesBase(ImageF32& out, const ContexteRendu& contexte, const CancelToken* cancel, float iso,
                     PrimairesSortie primaries, bool neural, const SectionGpu& section, std::string* error,
                     int debut = 0) {
    if (renduAnnule(cancel)) return false;
    // What the camera-rendering stages throw is the render's failure.
    try {
        return runStages(out, {.contexte = contexte, .firstStage = debut, .cancel = cancel, .iso = iso,
                               .primaries = primaries, .neural = neural, .section = &section},
                         error);
    } catch (const std::runtime_error& e) {
        if (error != nullptr) *error = e.what();
        return false;
    }
}

}  // namespace

bool renderFloat(const ImageBuffer& source, const ContexteRendu& contexte, const CancelToken* cancel, float iso,
                 PrimairesSortie primaries, bool neural, const SectionGpu& section, ImageF32& out,
                 std::string* error) {
    out = ImageF32();
    const DevelopParams& params = *contexte.params;
    if (!sourceRenduValide(source, params)) return false;
    // A render stopped before it starts converts nothing: the conversion of
    // a large base is as long as a stage.
    if (renduAnnule(cancel)) return false;
    // On the CPU backend, the row passes of the first stages go with the
    // conversion: the base then passes through memory once less.
    std::vector<PasseLigne> tete;
    TeteParTable parTable;
    int debut = 0;
    const compute::Backend* backend = computeBackend();
    const bool cpu = backend == nullptr || backend->kind() == 0;
    try {
        diag::ChronoEtape chrono("moteur.vers_flottant");
        const ScopedRowCancel sondage(cancel);
        if (cpu) {
            // A preparation that throws is left to the stage loop, which reports it.
            try {
                parTable = teteParTable(source, contexte, primaries, iso, neural);
                if (parTable.dehaze == nullptr)
                    debut = lignesDeTete(contexte, primaries, iso, neural, source.width, source.height, tete);
            } catch (const RowsCancelled&) {
                throw;
            } catch (const std::runtime_error&) {
                parTable = TeteParTable{};
                tete.clear();
                debut = 0;
            }
        }
        if (parTable.dehaze != nullptr) {
            // The timing line of a head that took a whole-image stage in.
            ObservateurEtages montre(renduTimingActif(), false);
            montre.avant();
            out = versFlottantPuis(source, params, parTable.passes, parTable.dehaze->canal());
            montre.apres(("vers_flottant+" + parTable.noms).c_str(), out);
            debut = parTable.fin;
        } else {
            out = versFlottantPuis(source, params, tete);
        }
    } catch (const RowsCancelled&) {
        out = ImageF32();
        return false;
    }
    return renduEtagesBase(out, contexte, cancel, iso, primaries, neural, section, error, debut);
}

bool renderFloat(ImageF32&& base, ImageBuffer::ColorState state, const ContexteRendu& contexte,
                 const CancelToken* cancel, float iso, PrimairesSortie primaries, bool neural,
                 const SectionGpu& section, ImageF32& out, std::string* error) {
    out = ImageF32();
    const DevelopParams& params = *contexte.params;
    ImageF32 image = std::move(base);
    if (!baseRenduValide(image, state, params)) return false;
    if (renduAnnule(cancel)) return false;
    out = std::move(image);
    try {
        diag::ChronoEtape chrono("moteur.vers_flottant");
        const ScopedRowCancel sondage(cancel);
        finishFloatBase(out, state, params);
    } catch (const RowsCancelled&) {
        out = ImageF32();
        return false;
    }
    return renduEtagesBase(out, contexte, cancel, iso, primaries, neural, section, error);
}

RenderOutput render(const ImageBuffer& source, const DevelopParams& params, const CancelToken* cancel, float iso,
                    PrimairesSortie primaries, bool neural, const looks::ContexteBancRgb* bench,
                    const looks::LookPrepare* prepared) {
    if (!sourceRenduValide(source, params)) return {};
    ContexteRendu contexte;
    std::string message;
    if (!contexteLookRendu(params, primaries, bench, prepared, contexte, message)) return renduRefus(message);

    ImageF32 image;
    message.clear();
    if (!renderFloat(source, contexte, cancel, iso, primaries, neural, SectionGpu{}, image, &message))
        return renduRefus(message);
    RenderOutput out;
    {
        diag::ChronoEtape chrono("moteur.quantification_8bits");
        out = quantize(image);
    }
    return out;
}

RenderOutput render(ImageF32&& base, ImageBuffer::ColorState state, const DevelopParams& params,
                    const CancelToken* cancel, float iso, PrimairesSortie primaries, bool neural,
                    const looks::ContexteBancRgb* bench, const looks::LookPrepare* prepared) {
    ImageF32 tenue = std::move(base);  // released on every return
    if (!baseRenduValide(tenue, state, params)) return {};
    ContexteRendu contexte;
    std::string message;
    if (!contexteLookRendu(params, primaries, bench, prepared, contexte, message)) return renduRefus(message);

    ImageF32 image;
    message.clear();
    if (!renderFloat(std::move(tenue), state, contexte, cancel, iso, primaries, neural, SectionGpu{}, image,
                     &message))
        return renduRefus(message);
    RenderOutput out;
    {
        diag::ChronoEtape chrono("moteur.quantification_8bits");
        out = quantize(image);
    }
    return out;
}

}  // namespace vantorel::engine
