#pragma once
// The identity of a face: five landmarks of its mesh, the similarity that
// maps them onto the 112 x 112 template, the aligned crop, and the encoder
// that turns an aligned face into a unit vector of 128 floats, close for two
// photos of one person. The encoder's runtime form is the tool factory's.

#include <array>
#include <string>
#include <vector>

#include "ai/face_models.h"
#include "ai/image_tools.h"

namespace vantorel::ai {

inline constexpr int kCoteVisageAligne = 112;
inline constexpr int kTailleVecteurIdentite = 128;

// The template's five points in pixels of the aligned crop: the eye on the
// image's left, the other eye, the nose tip, the mouth corner on the left,
// the other corner (x0, y0, ..., x4, y4).
const std::array<float, 10>& gabaritIdentite();

// Mesh points 468 and 473 (iris centres), 1 (nose tip), 61 and 291 (outer
// mouth corners) of the face, in image pixels.
std::array<float, 10> cinqPointsDuVisage(const Visage& visage);

// The least-squares similarity (no reflection) from the five points to the
// template, as (m00, m01, m02, m10, m11, m12) mapping image to crop pixels.
// False, `matrice` untouched, when the points are degenerate.
bool similariteVersGabarit(const std::array<float, 10>& points, double* matrice);

// The 112 x 112 x 3 aligned face, crop pixel (j, i) sampled bilinearly at the
// inverse mapping of (j, i), black outside the image; an empty plane when the
// image is not a consistent 3-channel plane or the points are degenerate.
PlanF32 alignerVisage(const PlanF32& image, const std::array<float, 10>& points);

// Embeds faces. Implementations keep only their session: calls may overlap.
class EncodeurIdentite {
public:
    virtual ~EncodeurIdentite() = default;
    // The unit identity vector of an aligned 112 x 112 RGB face (values
    // 0..1). False with a French message in *erreur (when not null);
    // *vecteur is emptied first.
    virtual bool encoder(const PlanF32& visage, std::vector<float>* vecteur, std::string* erreur) = 0;
    // Aligns the face of `image` on `points` and embeds it; false with the
    // alignment message, *vecteur untouched, when it cannot be aligned.
    bool encoder(const PlanF32& image, const std::array<float, 10>& points, std::vector<float>* vecteur,
                 std::string* erreur);
};

}  // namespace vantorel::ai
