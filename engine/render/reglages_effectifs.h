#pragma once
// The settings a photo renders with when its stored settings are blank: one
// rule for the develop view, its before state, previews, thumbnails and
// exports, so that what is shown is what is written.

#include <string>

#include "engine/model/develop_params.h"

namespace vantorel {

class Catalog;
struct PhotoRecord;

// True for stored settings that hold no edit: an empty text, "{}", or a JSON
// object that is empty once its key "profilLook" is removed. Text that does
// not parse as a JSON object is not blank. Any thread.
bool reglagesDeveloppementVierges(const std::string& json);

// Render version given to new photos: 10 or 9 when ARL_RENDU_DEFAUT is
// exactly "10" or "9", else 13 (the engine options, read at start-up). Any
// thread.
int versionRenduPourNouveauxImports();

struct ReglagesEffectifs {
    engine::DevelopParams params;
    bool defautBoitierApplique = false;  // a catalogue camera default was merged
    std::string avertissement;           // why the camera rendering was refused, when it was
};

// Effective settings of `photo` when it has no stored settings, starting from
// `preset` when given (else the defaults):
// - a RAW file (RawDecoder::isRawFile) takes the new-photo render version,
//   capture sharpening (100 up to ISO 250, else 50, radius 1) and colour
//   noise 25 where the settings leave them at 0; at version 13 its camera
//   rendering is prepared from the file (kept per file, size and date), and a
//   refused preparation renders at version 9;
// - a rendered image takes the render version only with a preset (9 where it
//   is 13: no sensor data to prepare from), and never the RAW defaults or the
//   look: unedited, it renders as the file is;
// - with a catalogue and a camera model, the best camera default's groups are
//   merged over them;
// - no look is added: a RAW renders as its camera rendering gives it.
// Writes nothing. Any thread; the first call for a RAW reads the file.
ReglagesEffectifs reglagesEffectifsVierges(const PhotoRecord& photo, Catalog* catalogue,
                                           const engine::DevelopParams* preset = nullptr);

// The settings to render `photo` with: its stored settings when they are not
// blank, else reglagesEffectifsVierges without a catalogue. False with the
// parser's message when the stored text does not read. Any thread.
bool reglagesPourRendu(const PhotoRecord& photo, engine::DevelopParams* out, std::string* error);

}  // namespace vantorel
