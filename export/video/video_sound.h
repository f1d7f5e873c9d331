#pragma once
// Internal to the video writer: the time limit on FFmpeg's waits and the
// soundtrack reader (any sound file decoded to 44.1 kHz stereo float, cut at
// the video's duration and faded out over its last second). No Qt, no shared
// state; one object per thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVIOInterruptCB;

namespace vantorel::video::detail {

inline constexpr int kFrequenceSon = 44100;
inline constexpr int kCanauxSon = 2;
inline constexpr int kFrequenceMaxSon = 768000;  // highest input sample rate read
inline constexpr std::chrono::milliseconds kDelaiAttenteDefaut{60000};

// A wait that makes no progress for `limite` ends: FFmpeg's I/O asks
// `rappel()` between transfers, the encoder loops ask `depassee()`. Each
// sign of progress calls `rafraichir()`.
class Echeance {
public:
    explicit Echeance(std::chrono::milliseconds limite = kDelaiAttenteDefaut) : limite_(limite) { rafraichir(); }
    void definirLimite(std::chrono::milliseconds limite) {
        limite_ = limite;
        rafraichir();
    }
    std::chrono::milliseconds limite() const { return limite_; }
    void rafraichir();
    bool depassee() const;
    // Fills FFmpeg's interrupt callback with this object (which must outlive its use).
    void installer(AVIOInterruptCB& cb);

private:
    std::chrono::milliseconds limite_;
    std::atomic<int64_t> finNs_{0};
};

// FFmpeg's text for an error code (av_strerror).
std::string texteErreurAv(int code);

// Demuxers that the readers accept: containers of one file, never playlists
// or lists that would make FFmpeg open other files or addresses.
inline constexpr const char* kFormatsSon = "wav,w64,aiff,caf,mp3,aac,flac,ogg,mov,mp4,m4a,3gp,3g2,mj2";
inline constexpr const char* kFormatsVideo = "mov,mp4,m4a,3gp,3g2,mj2";
// "file:" and the absolute path, so that no part of the name reads as a protocol.
std::string urlFichier(const std::string& chemin);

// The soundtrack of a video: the first audio track of a regular file,
// decoded, resampled by libswresample to interleaved float at 44.1 kHz in
// stereo (mono is copied to both sides, non-finite samples become 0), cut
// after ⌊duree × 44100⌋ frames and faded linearly from 1 to 0 over
// [max(duree − 1, 0), duree).
class SourceSonore {
public:
    SourceSonore();
    ~SourceSonore();
    SourceSonore(const SourceSonore&) = delete;
    SourceSonore& operator=(const SourceSonore&) = delete;

    // False with a French reason: "le fichier <nom> n'a pas de piste sonore"
    // or "lecture impossible (<FFmpeg text>)". `echeance` must outlive the object.
    bool ouvrir(const std::string& chemin, double duree, Echeance& echeance, std::string* raison);
    // Up to `trames` stereo frames into `dest` (L R L R ...). Fewer only at
    // the end; 0 at the end; -1 when reading fails (reason set).
    int lire(float* dest, int trames, std::string* raison);

    int64_t tramesTotales() const { return totales_; }
    int64_t tramesLues() const { return lues_; }

private:
    struct Ffmpeg;
    bool remplir(std::string* raison);  // decodes more into tampon_; false at the end or on failure
    bool preparer(std::string* raison);  // a resampler for the current frame's format
    bool memeFormat() const;
    int convertir(const uint8_t** entree, int n, int place, std::string* raison);
    float gain(int64_t trame) const;

    std::unique_ptr<Ffmpeg> av_;
    Echeance* echeance_ = nullptr;
    double duree_ = 0;
    double debutFondu_ = 0;
    int64_t totales_ = 0;
    int64_t lues_ = 0;
    std::vector<float> tampon_;
    std::size_t position_ = 0;  // frames of tampon_ already given
    bool finSource_ = false;
};

}  // namespace vantorel::video::detail
