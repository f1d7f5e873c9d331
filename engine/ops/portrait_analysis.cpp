/*
 * Finds the faces in an image and derives the masks, box, scale and spot list that the portrait
 * retouching reads. analyserPortrait runs the detector and the optional hair segmenter, then hands
 * over to regionsPortrait, which draws each face's regions in a small frame, merges them into
 * image-sized unions and obtains skin and eye whites by subtraction. The settings are written only
 * after the last cancellation test, so a failed or stopped run leaves them as they were. Progress
 * is reported as steps 3 to 7.
 */
#include "engine/ops/portrait_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "ai/face_regions.h"
#include "engine/ops/imperfections.h"
#include "engine/ops/raster_mask_poids.h"

namespace vantorel::engine::ops {

namespace {

bool analyseArretee(const volatile bool* cancel) { return cancel != nullptr && *cancel; }

void analyseProgres(std::atomic<int>* progress, int etape) {
    if (progress != nullptr) progress->store(etape, std::memory_order_seq_cst);
}

// The other helpers rely on this test before indexing a plane: positive size, the expected channel
// count and exactly that many samples. Each factor is widened first, so the product does not
// overflow int.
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

// Each mesh point takes three consecutive values in points; the distance uses the first two and
// ignores the third.
float analyseDistance(const ai::Visage& v, int a, int b) {
    const float dx = v.points[std::size_t(3 * a)] - v.points[std::size_t(3 * b)];
    const float dy = v.points[std::size_t(3 * a + 1)] - v.points[std::size_t(3 * b + 1)];
    return std::hypot(dx, dy);
}

// The running union of one kind of mask over the faces: the first mask as it
// is, later ones by per-pixel maximum.
void analyseFusionner(ai::PlanF32& cumul, ai::PlanF32 masque, bool premier) {
    // The first mask has to be moved in, because analyseUnir would find the still empty cumul
    // incoherent and leave it empty.
    if (premier)
        cumul = std::move(masque);
    else
        analyseUnir(cumul, masque);
}

ai::PlanF32 analysePlanNul(int W, int H) { return {W, H, 1, std::vector<float>(std::size_t(W) * std::size_t(H), 0.f)}; }

// The part of the image a face's regions can reach: its mesh points widened
// by the forehead extension (0.3 of chin-to-forehead), the under-eye depth
// (under 0.1 of the face height) and the anti-aliasing, cut to the image.
struct CadreVisage {
    int x0 = 0, y0 = 0, w = 0, h = 0;
};

// Returns a frame with a zero size when no point is finite or when the widened box lies wholly
// outside the image; the caller skips such a face.
CadreVisage cadreVisage(const ai::Visage& f, int W, int H) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (int n = 0; n < ai::kPointsMaillage; ++n) {
        const double x = f.points[std::size_t(3 * n)], y = f.points[std::size_t(3 * n + 1)];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;  // such polygons draw nothing
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // Without a finite point the bounds keep their starting infinities, x1 below x0.
    if (!(x1 >= x0) || !(y1 >= y0)) return {};
    const double longueur = analyseDistance(f, 10, 152);
    // A distance of 200 pixels gives a margin of 60 + 20 + 2 = 82.
    double marge = 0.3 * longueur + 0.1 * std::max(longueur, 1.0) + 2;
    // Points 10 or 152 may be non-finite even though others set the bounds; a small fixed margin
    // then stands in.
    if (!std::isfinite(marge)) marge = 2;
    CadreVisage c;
    // The clamp runs on doubles before the conversion, since converting an out-of-range value to
    // int is undefined.
    c.x0 = int(std::clamp(std::floor(x0 - marge), 0.0, double(W)));
    c.y0 = int(std::clamp(std::floor(y0 - marge), 0.0, double(H)));
    c.w = int(std::clamp(std::ceil(x1 + marge), 0.0, double(W))) - c.x0;
    c.h = int(std::clamp(std::ceil(y1 + marge), 0.0, double(H))) - c.y0;
    return c;
}

// The face in the frame's pixels (an exact shift by whole pixels).
ai::Visage visageDansCadre(const ai::Visage& f, const CadreVisage& c) {
    // The caller's face stays unchanged; only x and y are shifted, and the third value of each
    // point is copied as it is.
    ai::Visage g = f;
    for (int n = 0; n < ai::kPointsMaillage; ++n) {
        g.points[std::size_t(3 * n)] -= float(c.x0);
        g.points[std::size_t(3 * n + 1)] -= float(c.y0);
    }
    return g;
}

// Copies the frame's rows out of a three-channel image. The frame must lie inside the image, which
// the clamping in cadreVisage ensures.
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
    // A mask that does not match its frame is ignored, so one failed region leaves the union as it
    // was. cumul must have the image's size, because the rows are addressed without further
    // checks.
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
    // A plane with nothing positive becomes a default mask with no data, which the retouching
    // treats as absent.
    if (!analysePlanCoherent(plane, 1) ||
        std::none_of(plane.data.begin(), plane.data.end(), [](float v) { return v > 0.f; }))
        return {};
    const int W = plane.width, H = plane.height;
    int d = std::max(W, H);
    if (allowReduction && d > 256) {
        // Sizes are tried from the smallest up and the first acceptable one wins. A long side of
        // 400 tries 256 and 384, then stops at 512; if neither fits, it stays 400.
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
    // Bounds are inclusive, hence the + 1 on the far edges when the box is computed. They mean
    // nothing while vide is true.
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

// Returns false with a message when detection fails, false without one when cancelled, and true
// with out untouched when the image holds no face. infos, if given, is reset first in each case.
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
            // Hair is optional: a face whose segmentation fails is passed over, and its message is
            // dropped.
            if (!segmenter->masqueCheveux(image, face, options, &resultat, &ignore)) continue;
            // A plane of another size would empty the union of every face's hair.
            const ai::PlanF32& m = resultat.masque;
            if (!analysePlanCoherent(m, 1) || m.width != image.width || m.height != image.height) continue;
            // m refers to the plane moved away here, so it must not be read after this line.
            analyseFusionner(cheveux, std::move(resultat.masque), premier);
            premier = false;
        }
    }
    if (analyseArretee(cancel)) return false;
    // cheveux is still empty when there was no segmenter or no face gave a usable mask;
    // regionsPortrait then gets null and cuts no hair.
    const bool avecCheveux = analysePlanCoherent(cheveux, 1);
    return regionsPortrait(image, faces, avecCheveux ? &cheveux : nullptr, out, infos, cancel, progress);
}

// Returns false for a null out, an empty face list, an image that is not a coherent three-channel
// plane, a cancellation, or faces that leave no pixel in the image. out is unchanged in all these
// cases.
bool regionsPortrait(const ai::PlanF32& image, const std::vector<ai::Visage>& faces, const ai::PlanF32* hair,
                     PortraitSettings* out, InfosAnalysePortrait* infos, const volatile bool* cancel,
                     std::atomic<int>* progress) {
    using ai::RegionVisage;
    if (out == nullptr || faces.empty() || !analysePlanCoherent(image, 3)) return false;
    analyseProgres(progress, 5);
    const int W = image.width, H = image.height;

    // Each face's regions are drawn in a frame around it and merged into
    // image-sized unions (all zero at first, so the first face counts as it is).
    ai::PlanF32 visage = analysePlanNul(W, H), exclusions = visage, yeux = visage, iris = visage, dents = visage,
                cernes = visage;
    bool bouche = false;
    float rougeur = 0, S = 0;
    EtendueVisages etendue;
    for (const ai::Visage& face : faces) {
        if (analyseArretee(cancel)) return false;
        bouche = bouche || ai::boucheOuverte(face);
        // The largest face sets the scale: 1.3 times the distance between points 10 and 152, so
        // 200 pixels give S = 260. A NaN distance leaves S as it was, given the order of the
        // arguments.
        S = std::max(S, 1.3f * analyseDistance(face, 10, 152));
        const CadreVisage c = cadreVisage(face, W, H);
        if (c.w < 1 || c.h < 1) continue;  // wholly outside: every mask would be zero
        const ai::Visage f = visageDansCadre(face, c);
        const int w = c.w, h = c.h;

        const ai::PlanF32 ovale = ai::masqueDeRegion(f, RegionVisage::OvaleVisage, w, h, 0.3f);
        // Only the face oval extends the box; the other regions do not enlarge it.
        etendue.inclure(ovale, c);
        analyseReporter(visage, ovale, c);

        const ai::PlanF32 oeilDroit = ai::masqueDeRegion(f, RegionVisage::OeilDroit, w, h, 0.3f);
        const ai::PlanF32 oeilGauche = ai::masqueDeRegion(f, RegionVisage::OeilGauche, w, h, 0.3f);
        // Collects what must not count as skin: brows, eyes, lips and the inside of the mouth. It
        // is merged in the frame first, then added to the image-sized union once.
        ai::PlanF32 exclu = ai::masqueDeRegion(f, RegionVisage::SourcilDroit, w, h, 0.3f);
        analyseUnir(exclu, ai::masqueDeRegion(f, RegionVisage::SourcilGauche, w, h, 0.3f));
        analyseUnir(exclu, oeilDroit);
        analyseUnir(exclu, oeilGauche);
        analyseUnir(exclu, ai::masqueDeRegion(f, RegionVisage::Levres, w, h, 0.3f));
        std::vector<std::pair<float, float>> interieur;
        for (int n : ai::indicesInterieurDesLevres())
            interieur.emplace_back(f.points[std::size_t(3 * n)], f.points[std::size_t(3 * n + 1)]);
        // Fills the area inside the inner lip outline, so that an open mouth is left out of the
        // skin as well.
        analyseUnir(exclu, ai::rasteriserPolygone(interieur, w, h));
        analyseReporter(exclusions, exclu, c);

        analyseReporter(yeux, oeilDroit, c);
        analyseReporter(yeux, oeilGauche, c);
        analyseReporter(iris, ai::masqueDeRegion(f, RegionVisage::IrisDroit, w, h, 0.3f), c);
        analyseReporter(iris, ai::masqueDeRegion(f, RegionVisage::IrisGauche, w, h, 0.3f), c);
        analyseReporter(dents, ai::masqueDents(f, w, h), c);
        analyseReporter(cernes, ai::masqueCernes(f, w, h), c);
        // The image crop and the shifted face share the frame's coordinates, so both must come
        // from the same c. The highest value over the faces is reported.
        rougeur = std::max(rougeur, ai::rougeurIris(analyseImageCadre(image, c), f));
    }
    // Without a single positive oval pixel there is no extent to build a box from.
    if (analyseArretee(cancel) || etendue.vide) return false;

    bool cheveuxRetires = false;
    // A hair plane of another size is ignored and not treated as an error; cheveuxRetires then
    // stays false.
    if (hair != nullptr && analysePlanCoherent(*hair, 1) && hair->width == W && hair->height == H) {
        // Hair is taken out of the face before the skin is derived from it, so both masks lose it.
        visage = ai::soustraireMasques(visage, *hair);
        cheveuxRetires = true;
    }
    const ai::PlanF32 peau = ai::soustraireMasques(visage, exclusions);
    const ai::PlanF32 blancs = ai::soustraireMasques(yeux, iris);

    std::vector<PortraitSettings::Tache> taches;
    if (!analyseArretee(cancel)) {
        analyseProgres(progress, 6);
        // If the skin plane is not coherent, the spot list stays empty and the rest of the result
        // is still produced.
        if (analysePlanCoherent(peau, 1)) taches = detecterImperfections(image.data, W, H, peau.data, S, cancel);
    }
    // The last cancellation test: from here on every field is written, so out never mixes two
    // analyses.
    if (analyseArretee(cancel)) return false;
    analyseProgres(progress, 7);

    out->visages = int32_t(faces.size());
    out->boucheOuverte = bouche;
    const double A = 0.08 * double(S);
    // The box is widened by 8 percent of S on each side and normalised to the image. With S = 260,
    // minX = 100 and W = 1000 the left edge is (100 - 20.8) / 1000 = 0.0792.
    out->boite = {analyseBorne01((etendue.minX - A) / W), analyseBorne01((etendue.minY - A) / H),
                  analyseBorne01((etendue.maxX + 1 + A) / W), analyseBorne01((etendue.maxY + 1 + A) / H)};
    // The fraction of the image height that rayonsPortrait multiplies by the height again, so the
    // radii follow the face at another resolution.
    out->echelle = double(S) / H;
    // Only the two masks that hair was cut from may be stored at a reduced size, and only when the
    // cut took place.
    out->peau = masqueDepuisPlan(peau, cheveuxRetires);
    out->visage = masqueDepuisPlan(visage, cheveuxRetires);
    out->blancs = masqueDepuisPlan(blancs, false);
    out->masqueIris = masqueDepuisPlan(iris, false);
    // Teeth are drawn for each face but stored only if at least one mouth is open.
    out->masqueDents = bouche ? masqueDepuisPlan(dents, false) : RasterMaskData{};
    out->masqueCernes = masqueDepuisPlan(cernes, false);
    out->taches = std::move(taches);
    if (infos != nullptr) {
        infos->visages = int32_t(faces.size());
        infos->cheveuxRetires = cheveuxRetires;
        infos->boucheOuverte = bouche;
        infos->rougeurIris = rougeur;
        // The count is read from out because the local list has just been moved from.
        infos->taches = int32_t(out->taches.size());
    }
    return true;
}

}  // namespace vantorel::engine::ops
