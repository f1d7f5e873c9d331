#pragma once
// The MP4 export of a slideshow: each kept view's photo rendered and framed
// once, one frame per time step with cross-fades, the optional soundtrack,
// then the finished file read back and checked before it replaces anything
// at the destination. One call on one thread; it works on its own copies.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "catalog/photo_record.h"
#include "diaporama/diaporama_projet.h"
#include "engine/model/cancel_token.h"
#include "export/video_writer.h"

namespace vantorel::diaporama {

struct DiaporamaResultatVideo {
    bool ok = false;
    QString message;        // why it failed; empty on success
    QString avertissement;  // the skipped views, empty when none
    double dureeAttendue = 0;  // frames / rate, seconds
    double dureeRelue = 0;     // read back from the file
    int imagesEcrites = 0;
    int imagesAttendues = 0;
    QStringList sautees;    // names of the skipped views
    QStringList controles;  // the four read-back lines, on success
};

// (photo, long edge in pixels, error output, cancellation) → the developed
// photo, null on failure. Called on the exporting thread.
using SourceImages = std::function<QImage(const PhotoRecord&, int, QString*, const CancelToken*)>;
// (frames written, frames to write, "Image %1 sur %2"), after each frame.
using ProgressionExport = std::function<void(int, int, const QString&)>;
// Reads a written file back; video::lireInfosVideo unless replaced.
using LecteurVideo = std::function<video::InfosVideo(const QString&)>;

// The encoder's settings of the export: x264's "veryfast" preset (a slideshow
// is mostly still frames, which it codes as well as the slower ones at the
// same bit rate), at most four threads on the cores the process may use and
// the preset's ten frames of lookahead, so that the frames in flight stay
// few at 4K.
video::ReglagesEncodage diaporamaReglagesEncodage();

// Writes the video to `destination`. The file is made under a name of its
// own beside it and moved over the destination only once it is complete and
// its duration and size are checked: a failure or a cancellation leaves
// whatever was at the destination. An empty `source` renders through the
// print render (print::renderDevelopedFullRes); `annulation` is read before
// each frame and handed to each render.
DiaporamaResultatVideo diaporamaExporter(const QString& destination, const DiaporamaProjet& projet,
                                         const QList<PhotoRecord>& photos, const ProgressionExport& progression,
                                         const CancelToken* annulation, const SourceImages& source,
                                         const LecteurVideo& lecteur = {});

}  // namespace vantorel::diaporama
