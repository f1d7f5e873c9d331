#pragma once
// The AI steps on an export's output picture: the upscale by 2, 4 or 6 with
// the upscale models, and the denoise of the reduced picture (run there
// instead of inside the render, so a small export is denoised at its final
// size). Both turn the picture into a float plane for ai::restaurer and the
// result back into the picture. They run on the export worker of the photo;
// the cancel flag is passed down to the inference and only read.

#include <QImage>
#include <QString>

#include "ai/model_store.h"
#include "engine/model/develop_params.h"
#include "export/export_settings.h"
#include "engine/model/cancel_token.h"

namespace vantorel::exporter::detail {

// The upscaled picture may hold at most this many megapixels.
inline constexpr double kAgrandissementMaxMpx = 120.0;

// Enlarges the picture `facteur` times in each direction (2, 4 or 6) with
// the store's upscale models: x2 is one pass of the x2 model, x4 one pass of
// the x4 model when installed or else two x2 passes, x6 the x4 result scaled
// smoothly to x3 then one x2 pass. A factor below 2, or a null picture with
// a known factor, does nothing and succeeds. The result is Format_RGB888 (a 16-bit picture loses its depth).
// False, the picture unchanged and a French message in *message (when not
// null), for another factor, a result above 120 megapixels, missing models,
// a failed pass or a result of another size.
bool agrandirParApprentissage(QImage& image, int facteur, const ai::ModelStore& store, QString* message,
                              const CancelToken* cancel);

// One pass of the upscale model `modele` (1: x2, 2: x4) on the working
// picture, which it replaces with a Format_RGB888 picture of the model's
// output size and the same colour space. False with the model's message,
// the picture unchanged.
bool passeAgrandissement(QImage& travail, ai::ModelId modele, const ai::ModelStore& store, QString* message,
                         const CancelToken* cancel);

// Whether the AI denoise moves from the render to the output picture of a
// width x height source: asked for (ordreDebruitageIA 1), on at a strength
// above 0, no AI upscale, a reduced output (tailleCibleExport) and the
// denoise model installed.
bool secondOrdreSApplique(int width, int height, const ExportSettings& settings,
                          const engine::DevelopParams& params);

// Denoises the picture with the default store's denoise model at
// detail.neuralStrength percent: every sample a + s (d - a), s the strength
// over 100, a the sample, d the model's (a where d is not finite), clamped.
// The picture becomes Format_RGB888, or Format_RGBX64 when it had 64 bits
// per pixel or more, in its colour space. True when done or when there is
// nothing to do (off, strength 0, empty picture); false, the picture
// unchanged, with the model's message or "Le débruitage a changé les
// dimensions de l'image." in *message (when not null).
bool debruitageIaSurImageDeSortie(QImage& image, const engine::DevelopParams::Detail& detail, QString* message,
                                  const CancelToken* cancel);

}  // namespace vantorel::exporter::detail
