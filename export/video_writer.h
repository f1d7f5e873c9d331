#pragma once
// MP4 video writer (H.264 video, optional AAC soundtrack) fed one image at
// a time, and the reading back of a video's main facts. Built on FFmpeg, in
// the video module that the first writer or reader opens (video_module.h):
// libx264 at profile High, no B-frames, a key frame at least every two
// seconds, at the speed, threads and lookahead of ReglagesEncodage (x264's
// defaults unless set); the native AAC encoder at 44.1 kHz stereo, 128 kb/s.

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

class QImage;

namespace vantorel::video {

namespace detail {
class MoteurEcrivainVideo;
}

// Average video bit rate: width × height × rate × 0.12 bit/s, within
// 2,000,000 ... 60,000,000, truncated.
inline int64_t debitVideo(int largeur, int hauteur, int cadence) {
    // 0.12 bit per pixel and frame, in integers: a double 0.12 would truncate 7,464,960 to 7,464,959.
    const int64_t debit = int64_t(largeur) * int64_t(hauteur) * int64_t(cadence) * 12 / 100;
    return std::clamp<int64_t>(debit, 2000000, 60000000);
}

// How hard the H.264 encoder works; the stream's format stays the same
// (profile, bit rate, key frames, no reordering).
struct ReglagesEncodage {
    QString preset = QStringLiteral("medium");  // x264's speed preset
    int fils = 0;             // encoder threads; 0 = as many as the cores it may run on
    int anticipation = -1;    // frames of rate-control lookahead; -1 = the preset's
};

// Writes one MP4 file at a time. Calling order: ouvrir, optionally
// ajouterPisteAudio, ecrireImage once per frame, finaliser; abandonner at
// any time. The file is written as "<path>.part" and renamed over the path
// only by a successful finaliser, so an existing file at the path stays
// until the new one is complete. Every operation returns false on failure
// with a French message in `*erreur` when it is not null. One thread at a
// time; several writers may run at once.
class EcrivainVideo {
public:
    EcrivainVideo();
    ~EcrivainVideo();  // abandonner()
    EcrivainVideo(const EcrivainVideo&) = delete;
    EcrivainVideo& operator=(const EcrivainVideo&) = delete;

    bool estOuvert() const;

    // Sides even, 32 ... 8192 px; 1 ... 120 frames per second. Refusals
    // touch no file. Without the video module: false, with the reason.
    bool ouvrir(const QString& chemin, int largeur, int hauteur, int cadence, QString* erreur = nullptr);

    // Declares the soundtrack, before the first frame: the first audio track
    // of `fichierSon` cut at `dureeSecondes` (the video's duration) and faded
    // out over its last second. The sound is read and encoded as the frames
    // arrive, interleaved with them.
    bool ajouterPisteAudio(const QString& fichierSon, double dureeSecondes, QString* erreur = nullptr);

    // Appends the next frame (frame n shows at n / rate seconds); it must
    // have the size given to ouvrir. Any QImage format.
    bool ecrireImage(const QImage& image, QString* erreur = nullptr);

    // Appends the last frame written once more, without converting it again.
    // "Aucune image à répéter." before the first frame.
    bool repeterImage(QString* erreur = nullptr);

    // The encoder's settings for the next ouvrir (the defaults until set).
    void definirReglages(const ReglagesEncodage& reglages);

    // Ends the streams and moves the finished file over the path.
    bool finaliser(QString* erreur = nullptr);

    // Releases the encoders and removes the unfinished ".part" file; any
    // number of times.
    void abandonner();

    // Writes the file's header once per file; ajouterPisteAudio and the
    // first ecrireImage call it.
    bool demarrerSession(QString* erreur = nullptr);

    // How long one wait on the encoders or the file system may go without
    // progress before the operation fails (60 s unless changed).
    void definirDelaiAttente(std::chrono::milliseconds delai);

    int64_t imagesEcrites() const;

private:
    std::unique_ptr<detail::MoteurEcrivainVideo> moteur_;  // the module's, made by the first ouvrir
    std::chrono::milliseconds delai_;
    ReglagesEncodage reglages_;
};

// Facts of a video file.
struct InfosVideo {
    bool ok = false;
    QString erreur;          // when not ok
    double duree = 0;        // seconds
    int largeur = 0;         // first video track, 0 without one
    int hauteur = 0;
    double cadence = 0;      // nominal frames per second of the first video track
    int64_t nombreImages = -1;  // distinct presentation times in the first video track; -1 when unread
    bool audio = false;      // the file has a sound track
    double dureeAudio = 0;   // seconds of the first sound track
};

// Reads an MP4 or QuickTime file (no other container). Any thread. Without
// the video module: not ok, with the reason.
InfosVideo lireInfosVideo(const QString& chemin);

}  // namespace vantorel::video
