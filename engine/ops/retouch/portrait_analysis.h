#pragma once
// Portrait analysis: faces found on an analysed image (a rendered preview)
// become the stored analysis of the portrait group (faces, open mouth, work
// box, face scale, six face-region masks, blemishes), which the portrait
// retouching reads at render time without any model.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/face_models.h"
#include "ai/image_tools.h"
#include "engine/model/ai_groups.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// What an analysis found, for the caller; zeroed at the start of each call.
struct InfosAnalysePortrait {
    int32_t visages = 0;
    bool cheveuxRetires = false;  // the hair was taken out of the face
    bool boucheOuverte = false;
    float rougeurIris = 0;        // largest iris redness of the faces, 0..1
    int32_t taches = 0;           // blemishes stored
};

// Detects at most four faces on the RGB plane (values 0..1), segments their
// hair when a segmenter is given, then builds the regions with
// regionsPortrait. Only the analysis fields of *out change, never the
// amounts. True with *out untouched when no face is found; false with the
// detector's message in *error when it cannot run; false, nothing changed,
// when cancelled. A failed hair segmentation only leaves the hair in the
// face. segmenter, infos, error, cancel and progress may be null; progress
// goes 3 (start), 4 (hair), 5 (regions), 6 (blemishes), 7 (writing). One
// worker thread; the cancel flag is only read.
bool analyserPortrait(const ai::PlanF32& image, ai::DetecteurVisage& detector, ai::SegmenteurCheveux* segmenter,
                      PortraitSettings* out, InfosAnalysePortrait* infos, std::string* error,
                      const CancelToken* cancel, std::atomic<int>* progress);

// Builds the face, skin, eye-white, iris, teeth and under-eye masks of the
// faces at the image's size, the work box over their ovals (widened by 0.08
// of the face size), the face scale (largest 1.3 |P10 - P152| / image
// height) and the blemishes of the skin, and writes them into *out. hair,
// when a single-channel plane of the image's size, is taken out of the face
// and skin. False, nothing changed, for a null out, no face, an image that
// is not RGB, faces wholly outside the image or cancellation.
bool regionsPortrait(const ai::PlanF32& image, const std::vector<ai::Visage>& faces, const ai::PlanF32* hair,
                     PortraitSettings* out, InfosAnalysePortrait* infos, const CancelToken* cancel,
                     std::atomic<int>* progress);

}  // namespace vantorel::engine::ops
