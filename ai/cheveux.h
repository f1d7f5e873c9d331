#pragma once
// The hair around one face through the point-and-box selector: prompts placed
// from the face mesh, a whole-image pass and a pass on a square crop of the
// head, merged by maximum.

#include <memory>
#include <string>
#include <vector>

#include "ai/face_models.h"
#include "ai/segmenteur.h"

namespace vantorel::ai {

// Clicks in image pixels: three included above the forehead (centre, then
// towards the person's left and right), with `cheveuxLongs` two included
// beside the temples, then five excluded on the face (mesh points 9, 1, 152,
// 50, 280).
std::vector<PointDeSelection> amorcesCheveux(const Visage& visage, bool cheveuxLongs);

// The hair plane of the RGB image around the face into *sortie (reset
// first; the image's size, one channel, 0..1). `encodage`, when not null, is
// the selector's encoding of this image and gives the whole-image pass; with
// options.recadrerTete the head crop is encoded and segmented too, and its
// mask is kept where it scores at least options.scoreMinimal. False with the
// selector's or a French message in *erreur (when not null); times and
// scores measured so far stay in *sortie. Only reads the selector and the
// encoding; the caller's thread.
bool masqueCheveux(Segmenteur& segmenteur, const PlanF32& image, const Visage& visage, const ImageEncodee* encodage,
                   const OptionsCheveux& options, MasqueCheveux* sortie, std::string* erreur);

// The program's hair segmenter over a shared selector, with the head crop
// pass only (no encoding of the whole image is handed in).
class SegmenteurCheveuxSam final : public SegmenteurCheveux {
public:
    explicit SegmenteurCheveuxSam(std::shared_ptr<Segmenteur> segmenteur);
    bool masqueCheveux(const PlanF32& rgb, const Visage& visage, const OptionsCheveux& options,
                       MasqueCheveux* sortie, std::string* erreur) override;

private:
    std::shared_ptr<Segmenteur> segmenteur_;
};

}  // namespace vantorel::ai
