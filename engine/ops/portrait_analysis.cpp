#include "engine/ops/portrait_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ai/face_regions.h"
#include "engine/ops/imperfections.h"
#include "engine/ops/raster_mask_poids.h"

namespace vantorel::engine::ops {

namespace {

bool analyseArretee(const volatile bool* cancel) { return cancel != nullptr && *cancel; }

void analyseProgres(std::atomic<int>* progress, int etape) {
    if (progress != nullptr) progress->store(etape, std::memory_order_seq_cst);
}

bool analysePlanCoherent(const ai::PlanF32& p, int channels) {
    return p.width > 0 && p.height > 0 && p.channels == channels &&
           p.data.size() == std::size_t(p.width) * std::size_t(p.height) * std::size_t(channels);
}

// a = max(a, b) per pixel in place, as ai::unirMasques gives it (the empty
// plane when the two do not fit), without a new plane of the image's size.
void analyseUnir(ai::PlanF32& a, const ai::PlanF32& b) {
    if (!analysePlanCoherent(a, 1) || !analysePlanCoherent(b, 1) || a.width != b.width || a.height != b.height) {
        a = {};
        return;
    }
    for (std::size_t i = 0; i < a.data.size(); ++i) a.data[i] = std::max(a.data[i], b.data[i]);
}

// The running union of one kind of mask over the faces: the first mask as it
// is, later ones by per-pixel maximum.
void analyseFusionner(ai::PlanF32& cumul, ai::PlanF32 masque, bool premier) {
    if (premier)
        cumul = std::move(masque);
    else
        analyseUnir(cumul, masque);
}

// The stored mask of a single-channel plane. With allowReduction, the first
// standard size whose soft band widens by at most 1.5 replaces the long side.
RasterMaskData masqueDepuisPlan(const ai::PlanF32& plane, bool allowReduction) {
    if (!analysePlanCoherent(plane, 1) ||
        std::none_of(plane.data.begin(), plane.data.end(), [](float v) { return v > 0.f; }))
        return {};
    const int W = plane.width, H = plane.height;
    int d = std::max(W, H);
    if (allowReduction && d > 256) {
        for (int s : {256, 384, 512, 768, 1024, 1536, 2048}) {
            if (s >= d) break;
            if (rasterMaskElargissementBande(plane.data.data(), W, H, s, 1.0f / 255.0f) <= 1.5) {
                d = s;
                break;
            }
        }
    }
    return rasterMaskPourDelimitation(plane.data.data(), W, H, d, 1.5);
}

float analyseDistance(const ai::Visage& v, int a, int b) {
    const float dx = v.points[std::size_t(3 * a)] - v.points[std::size_t(3 * b)];
    const float dy = v.points[std::size_t(3 * a + 1)] - v.points[std::size_t(3 * b + 1)];
    return std::hypot(dx, dy);
}

// Pixel rows and columns where a mask is positive, over all faces.
struct EtendueVisages {
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
    bool vide = true;

    void inclure(const ai::PlanF32& m) {
        for (int y = 0; y < m.height; ++y) {
            const float* ligne = m.data.data() + std::size_t(y) * std::size_t(m.width);
            for (int x = 0; x < m.width; ++x) {
                if (!(ligne[x] > 0.f)) continue;
                if (vide) {
                    minX = maxX = x;
                    minY = maxY = y;
                    vide = false;
                } else {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        }
    }
};

double analyseBorne01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

bool analyserPortrait(const ai::PlanF32& image, ai::DetecteurVisage& detector, ai::SegmenteurCheveux* segmenter,
                      PortraitSettings* out, InfosAnalysePortrait* infos, std::string* error,
                      const volatile bool* cancel, std::atomic<int>* progress) {
    if (infos != nullptr) *infos = {};
    analyseProgres(progress, 3);
    std::vector<ai::Visage> faces;
    std::string message;
    if (!detector.detecter(image, &faces, &message, 4)) {
        if (error != nullptr) *error = message;
        return false;
    }
    if (analyseArretee(cancel)) return false;
    if (faces.empty()) return true;

    ai::PlanF32 cheveux;
    if (segmenter != nullptr) {
        analyseProgres(progress, 4);
        ai::OptionsCheveux options;
        options.cheveuxLongs = false;
        options.recadrerTete = true;
        options.tailleRecadrage = 1.9f;
        options.decalageRecadrage = 0.2f;
        options.scoreMinimal = 0.5f;
        bool premier = true;
        for (const ai::Visage& face : faces) {
            if (analyseArretee(cancel)) return false;
            ai::MasqueCheveux resultat;
            std::string ignore;
            if (!segmenter->masqueCheveux(image, face, options, &resultat, &ignore)) continue;
            // A plane of another size would empty the union of every face's hair.
            const ai::PlanF32& m = resultat.masque;
            if (!analysePlanCoherent(m, 1) || m.width != image.width || m.height != image.height) continue;
            analyseFusionner(cheveux, std::move(resultat.masque), premier);
            premier = false;
        }
    }
    if (analyseArretee(cancel)) return false;
    const bool avecCheveux = analysePlanCoherent(cheveux, 1);
    return regionsPortrait(image, faces, avecCheveux ? &cheveux : nullptr, out, infos, cancel, progress);
}

bool regionsPortrait(const ai::PlanF32& image, const std::vector<ai::Visage>& faces, const ai::PlanF32* hair,
                     PortraitSettings* out, InfosAnalysePortrait* infos, const volatile bool* cancel,
                     std::atomic<int>* progress) {
    using ai::RegionVisage;
    if (out == nullptr || faces.empty() || !analysePlanCoherent(image, 3)) return false;
    analyseProgres(progress, 5);
    const int W = image.width, H = image.height;

    ai::PlanF32 visage, exclusions, yeux, iris, dents, cernes;
    bool bouche = false;
    float rougeur = 0, S = 0;
    EtendueVisages etendue;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (analyseArretee(cancel)) return false;
        const ai::Visage& f = faces[i];
        const bool premier = i == 0;

        ai::PlanF32 ovale = ai::masqueDeRegion(f, RegionVisage::OvaleVisage, W, H, 0.3f);
        etendue.inclure(ovale);
        analyseFusionner(visage, std::move(ovale), premier);

        const ai::PlanF32 oeilDroit = ai::masqueDeRegion(f, RegionVisage::OeilDroit, W, H, 0.3f);
        const ai::PlanF32 oeilGauche = ai::masqueDeRegion(f, RegionVisage::OeilGauche, W, H, 0.3f);
        ai::PlanF32 exclu = ai::masqueDeRegion(f, RegionVisage::SourcilDroit, W, H, 0.3f);
        analyseUnir(exclu, ai::masqueDeRegion(f, RegionVisage::SourcilGauche, W, H, 0.3f));
        analyseUnir(exclu, oeilDroit);
        analyseUnir(exclu, oeilGauche);
        analyseUnir(exclu, ai::masqueDeRegion(f, RegionVisage::Levres, W, H, 0.3f));
        std::vector<std::pair<float, float>> interieur;
        for (int n : ai::indicesInterieurDesLevres())
            interieur.emplace_back(f.points[std::size_t(3 * n)], f.points[std::size_t(3 * n + 1)]);
        analyseUnir(exclu, ai::rasteriserPolygone(interieur, W, H));
        analyseFusionner(exclusions, std::move(exclu), premier);

        if (premier) {
            yeux = oeilDroit;
            analyseUnir(yeux, oeilGauche);
        } else {
            analyseUnir(yeux, oeilDroit);
            analyseUnir(yeux, oeilGauche);
        }
        ai::PlanF32 irisFace = ai::masqueDeRegion(f, RegionVisage::IrisDroit, W, H, 0.3f);
        analyseUnir(irisFace, ai::masqueDeRegion(f, RegionVisage::IrisGauche, W, H, 0.3f));
        analyseFusionner(iris, std::move(irisFace), premier);
        analyseFusionner(dents, ai::masqueDents(f, W, H), premier);
        analyseFusionner(cernes, ai::masqueCernes(f, W, H), premier);

        bouche = bouche || ai::boucheOuverte(f);
        rougeur = std::max(rougeur, ai::rougeurIris(image, f));
        S = std::max(S, 1.3f * analyseDistance(f, 10, 152));
    }
    if (analyseArretee(cancel) || etendue.vide) return false;

    bool cheveuxRetires = false;
    if (hair != nullptr && analysePlanCoherent(*hair, 1) && hair->width == W && hair->height == H) {
        visage = ai::soustraireMasques(visage, *hair);
        cheveuxRetires = true;
    }
    const ai::PlanF32 peau = ai::soustraireMasques(visage, exclusions);
    const ai::PlanF32 blancs = ai::soustraireMasques(yeux, iris);

    std::vector<PortraitSettings::Tache> taches;
    if (!analyseArretee(cancel)) {
        analyseProgres(progress, 6);
        if (analysePlanCoherent(peau, 1)) taches = detecterImperfections(image.data, W, H, peau.data, S, cancel);
    }
    if (analyseArretee(cancel)) return false;
    analyseProgres(progress, 7);

    out->visages = int32_t(faces.size());
    out->boucheOuverte = bouche;
    const double A = 0.08 * double(S);
    out->boite = {analyseBorne01((etendue.minX - A) / W), analyseBorne01((etendue.minY - A) / H),
                  analyseBorne01((etendue.maxX + 1 + A) / W), analyseBorne01((etendue.maxY + 1 + A) / H)};
    out->echelle = double(S) / H;
    out->peau = masqueDepuisPlan(peau, cheveuxRetires);
    out->visage = masqueDepuisPlan(visage, cheveuxRetires);
    out->blancs = masqueDepuisPlan(blancs, false);
    out->masqueIris = masqueDepuisPlan(iris, false);
    out->masqueDents = bouche ? masqueDepuisPlan(dents, false) : RasterMaskData{};
    out->masqueCernes = masqueDepuisPlan(cernes, false);
    out->taches = std::move(taches);
    if (infos != nullptr) {
        infos->visages = int32_t(faces.size());
        infos->cheveuxRetires = cheveuxRetires;
        infos->boucheOuverte = bouche;
        infos->rougeurIris = rougeur;
        infos->taches = int32_t(out->taches.size());
    }
    return true;
}

}  // namespace vantorel::engine::ops
