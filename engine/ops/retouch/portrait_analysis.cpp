#include "engine/ops/retouch/portrait_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>

#include "ai/face_regions.h"
#include "engine/ops/retouch/imperfections.h"
#include "engine/ops/masks/raster_mask_poids.h"

namespace vantorel::engine::ops {

namespace {

bool analyseArretee(const CancelToken* cancel) { return cancelRequested(cancel); }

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

float analyseDistance(const ai::Visage& v, int a, int b) {
    const float dx = v.points[std::size_t(3 * a)] - v.points[std::size_t(3 * b)];
    const float dy = v.points[std::size_t(3 * a + 1)] - v.points[std::size_t(3 * b + 1)];
    return std::hypot(dx, dy);
}

// The running union of one kind of mask over the faces: the first mask as it
// is, later ones by per-pixel maximum.
void analyseFusionner(ai::PlanF32& cumul, ai::PlanF32 masque, bool premier) {
    if (premier)
        cumul = std::move(masque);
    else
        analyseUnir(cumul, masque);
}

ai::PlanF32 analysePlanNul(int W, int H) { return {W, H, 1, std::vector<float>(std::size_t(W) * std::size_t(H), 0.f)}; }

// A frame of the image, top-left pixel (x0, y0).
struct CadreVisage {
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// The frame a region can reach: the bounding box of the mesh points of the
// given lists, widened by `marge` pixels (what the region adds to its points,
// plus the anti-aliasing), cut to the image. Non-finite points are left out:
// a polygon holding one draws nothing.
CadreVisage cadreRegion(const ai::Visage& f, std::initializer_list<const std::vector<int>*> listes, double marge,
                        int W, int H) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const std::vector<int>* liste : listes)
        for (int n : *liste) {
            const double x = f.points[std::size_t(3 * n)], y = f.points[std::size_t(3 * n + 1)];
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (!(x1 >= x0) || !(y1 >= y0)) return {};
    if (!std::isfinite(marge)) marge = 0;
    marge += 2;
    CadreVisage c;
    c.x0 = int(std::clamp(std::floor(x0 - marge), 0.0, double(W)));
    c.y0 = int(std::clamp(std::floor(y0 - marge), 0.0, double(H)));
    c.w = int(std::clamp(std::ceil(x1 + marge), 0.0, double(W))) - c.x0;
    c.h = int(std::clamp(std::ceil(y1 + marge), 0.0, double(H))) - c.y0;
    return c;
}

// The face in the frame's pixels (an exact shift by whole pixels).
ai::Visage visageDansCadre(const ai::Visage& f, const CadreVisage& c) {
    ai::Visage g = f;
    for (int n = 0; n < ai::kPointsMaillage; ++n) {
        g.points[std::size_t(3 * n)] -= float(c.x0);
        g.points[std::size_t(3 * n + 1)] -= float(c.y0);
    }
    return g;
}

ai::PlanF32 analyseImageCadre(const ai::PlanF32& image, const CadreVisage& c) {
    ai::PlanF32 r{c.w, c.h, 3, {}};
    r.data.reserve(std::size_t(c.w) * std::size_t(c.h) * 3);
    for (int y = 0; y < c.h; ++y) {
        const auto debut = image.data.begin() + std::ptrdiff_t((std::size_t(c.y0 + y) * image.width + c.x0) * 3);
        r.data.insert(r.data.end(), debut, debut + std::ptrdiff_t(c.w) * 3);
    }
    return r;
}

// Merges a frame-sized mask into an image-sized union (per-pixel maximum).
void analyseReporter(ai::PlanF32& cumul, const ai::PlanF32& m, const CadreVisage& c) {
    if (!analysePlanCoherent(m, 1) || m.width != c.w || m.height != c.h) return;
    for (int y = 0; y < c.h; ++y) {
        float* dst = cumul.data.data() + std::size_t(c.y0 + y) * std::size_t(cumul.width) + c.x0;
        const float* src = m.data.data() + std::size_t(y) * std::size_t(c.w);
        for (int x = 0; x < c.w; ++x) dst[x] = std::max(dst[x], src[x]);
    }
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

// Pixel rows and columns where a mask is positive, over all faces.
struct EtendueVisages {
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
    bool vide = true;

    // A mask of a frame whose top-left pixel is (c.x0, c.y0) in the image.
    void inclure(const ai::PlanF32& m, const CadreVisage& c) {
        for (int y = 0; y < m.height; ++y) {
            const float* ligne = m.data.data() + std::size_t(y) * std::size_t(m.width);
            for (int x = 0; x < m.width; ++x) {
                if (!(ligne[x] > 0.f)) continue;
                const int X = c.x0 + x, Y = c.y0 + y;
                if (vide) {
                    minX = maxX = X;
                    minY = maxY = Y;
                    vide = false;
                } else {
                    minX = std::min(minX, X), maxX = std::max(maxX, X);
                    minY = std::min(minY, Y), maxY = std::max(maxY, Y);
                }
            }
        }
    }
};

double analyseBorne01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

bool analyserPortrait(const ai::PlanF32& image, ai::DetecteurVisage& detector, ai::SegmenteurCheveux* segmenter,
                      PortraitSettings* out, InfosAnalysePortrait* infos, std::string* error,
                      const CancelToken* cancel, std::atomic<int>* progress) {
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
                     PortraitSettings* out, InfosAnalysePortrait* infos, const CancelToken* cancel,
                     std::atomic<int>* progress) {
    using ai::RegionVisage;
    if (out == nullptr || faces.empty() || !analysePlanCoherent(image, 3)) return false;
    analyseProgres(progress, 5);
    const int W = image.width, H = image.height;

    // Each region is drawn in a frame around its points and merged into
    // image-sized unions (all zero at first, so the first face counts as it
    // is): the same masks as drawn at the image's size, for a fraction of the
    // memory traffic.
    ai::PlanF32 visage = analysePlanNul(W, H), exclusions = visage, yeux = visage, iris = visage, dents = visage,
                cernes = visage;
    bool bouche = false;
    float rougeur = 0, S = 0;
    EtendueVisages etendue;
    const std::vector<int>& ovale = ai::indicesDeRegion(RegionVisage::OvaleVisage);
    const std::vector<int>& oeilDroit = ai::indicesDeRegion(RegionVisage::OeilDroit);
    const std::vector<int>& oeilGauche = ai::indicesDeRegion(RegionVisage::OeilGauche);
    const std::vector<int>& levres = ai::indicesDeRegion(RegionVisage::Levres);
    const std::vector<int>& interieur = ai::indicesInterieurDesLevres();
    for (const ai::Visage& f : faces) {
        if (analyseArretee(cancel)) return false;
        const float longueur = analyseDistance(f, 10, 152);
        bouche = bouche || ai::boucheOuverte(f);
        S = std::max(S, 1.3f * longueur);
        // Draws into a frame and hands the frame-sized mask on.
        auto dessiner = [&](std::initializer_list<const std::vector<int>*> listes, double marge, auto trace,
                            auto recevoir) {
            const CadreVisage c = cadreRegion(f, listes, marge, W, H);
            if (c.w < 1 || c.h < 1) return;  // outside the image: a zero mask
            const ai::PlanF32 m = trace(visageDansCadre(f, c), c);
            recevoir(m, c);
        };
        auto region = [](RegionVisage r) {
            return [r](const ai::Visage& g, const CadreVisage& c) { return ai::masqueDeRegion(g, r, c.w, c.h, 0.3f); };
        };
        auto dans = [](ai::PlanF32& cumul) {
            return [&cumul](const ai::PlanF32& m, const CadreVisage& c) { analyseReporter(cumul, m, c); };
        };

        // The forehead points move by at most 0.3 of chin-to-forehead.
        dessiner({&ovale}, 0.3 * double(longueur), region(RegionVisage::OvaleVisage),
                 [&](const ai::PlanF32& m, const CadreVisage& c) {
                     etendue.inclure(m, c);
                     analyseReporter(visage, m, c);
                 });
        dessiner({&ai::indicesDeRegion(RegionVisage::SourcilDroit)}, 0, region(RegionVisage::SourcilDroit),
                 dans(exclusions));
        dessiner({&ai::indicesDeRegion(RegionVisage::SourcilGauche)}, 0, region(RegionVisage::SourcilGauche),
                 dans(exclusions));
        for (RegionVisage r : {RegionVisage::OeilDroit, RegionVisage::OeilGauche})
            dessiner({&ai::indicesDeRegion(r)}, 0, region(r), [&](const ai::PlanF32& m, const CadreVisage& c) {
                analyseReporter(exclusions, m, c);
                analyseReporter(yeux, m, c);
            });
        dessiner({&levres}, 0, region(RegionVisage::Levres), dans(exclusions));
        auto levresInterieures = [&](const ai::Visage& g, const CadreVisage& c) {
            std::vector<std::pair<float, float>> p;
            for (int n : interieur) p.emplace_back(g.points[std::size_t(3 * n)], g.points[std::size_t(3 * n + 1)]);
            return ai::rasteriserPolygone(p, c.w, c.h);
        };
        dessiner({&interieur}, 0, levresInterieures, dans(exclusions));
        // An iris is cut to its eye.
        dessiner({&oeilDroit}, 0, region(RegionVisage::IrisDroit), dans(iris));
        dessiner({&oeilGauche}, 0, region(RegionVisage::IrisGauche), dans(iris));
        dessiner({&interieur}, 0, [](const ai::Visage& g, const CadreVisage& c) { return ai::masqueDents(g, c.w, c.h); },
                 dans(dents));
        // The crescents reach 9 % of the face height (at least 1) below the lids.
        dessiner({&oeilDroit, &oeilGauche}, 0.1 * std::max(double(longueur), 1.0),
                 [](const ai::Visage& g, const CadreVisage& c) { return ai::masqueCernes(g, c.w, c.h); },
                 dans(cernes));
        const CadreVisage c = cadreRegion(f, {&oeilDroit, &oeilGauche}, 0, W, H);
        if (c.w > 0 && c.h > 0)
            rougeur = std::max(rougeur, ai::rougeurIris(analyseImageCadre(image, c), visageDansCadre(f, c)));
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
