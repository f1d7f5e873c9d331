/*
 * Turns a sound file into a bounded, faded run of stereo float frames that the caller pulls
 * through lire. ouvrir must succeed first; it sets up the demuxer and decoder, while the resampler
 * is created later, from a decoded frame. When tampon_ is used up, lire calls remplir, which moves
 * packets to the decoder, frames to the resampler and converted samples into tampon_. Cutting and
 * fading happen in lire, on the output frame count. The Echeance given to ouvrir is kept by
 * pointer and shared with FFmpeg's I/O callback, so a stalled read ends with an error.
 */
#include "export/video/video_sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

namespace vantorel::video::detail {
namespace {

// Read from the steady clock, so a change of the system time neither shortens nor extends a
// deadline.
int64_t sonMaintenantNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int kSonBloc = 8192;  // output frames per conversion step

// FFmpeg polls this during blocking I/O; a nonzero result makes the pending operation give up with
// an error.
int sonInterrompre(void* opaque) { return static_cast<const Echeance*>(opaque)->depassee() ? 1 : 0; }

std::string sonLectureImpossible(const std::string& texte) { return "lecture impossible (" + texte + ")"; }

// Returns false in all cases, so a caller can set the reason and leave in one statement; a null
// raison drops the text.
bool sonFail(std::string* raison, std::string texte) {
    if (raison != nullptr) *raison = std::move(texte);
    return false;
}

}  // namespace

void Echeance::rafraichir() {
    finNs_.store(sonMaintenantNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(limite_).count());
}

bool Echeance::depassee() const { return sonMaintenantNs() >= finNs_.load(); }

void Echeance::installer(AVIOInterruptCB& cb) {
    cb.callback = &sonInterrompre;
    cb.opaque = this;
}

std::string texteErreurAv(int code) {
    char texte[AV_ERROR_MAX_STRING_SIZE] = {};
    // A negative result means FFmpeg has no text for this code, so the message falls back to the
    // bare number.
    if (av_strerror(code, texte, sizeof texte) < 0) return "erreur " + std::to_string(code);
    return texte;
}

std::string urlFichier(const std::string& chemin) {
    std::error_code ec;
    // The error_code overload does not throw; if the current directory cannot be read, the path is
    // used as given.
    const std::filesystem::path absolu = std::filesystem::absolute(chemin, ec);
    return "file:" + (ec ? chemin : absolu.string());
}

struct SourceSonore::Ffmpeg {
    AVFormatContext* format = nullptr;
    AVCodecContext* decodeur = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* paquet = nullptr;
    AVFrame* trame = nullptr;
    int flux = -1;
    // What the resampler was set up for; a stream that changes it mid-way gets a new one.
    int formatEntree = -1;
    int frequenceEntree = 0;
    AVChannelLayout dispositionEntree{};
    bool paquetsFinis = false;
    bool decodeurFini = false;
    bool trameEnCours = false;  // `trame` holds a decoded frame, converted up to `consommes`
    int consommes = 0;
    bool vidange = false;       // the resampler is being drained

    // Runs after a partly failed ouvrir too: each of these calls accepts a null pointer or an
    // empty layout, so whatever was not yet allocated is skipped.
    ~Ffmpeg() {
        swr_free(&swr);
        av_frame_free(&trame);
        av_packet_free(&paquet);
        avcodec_free_context(&decodeur);
        avformat_close_input(&format);
        av_channel_layout_uninit(&dispositionEntree);
    }
};

// Defaulted here and not in the header, because unique_ptr needs the complete Ffmpeg type to
// destroy it.
SourceSonore::SourceSonore() = default;
SourceSonore::~SourceSonore() = default;

bool SourceSonore::ouvrir(const std::string& chemin, double duree, Echeance& echeance, std::string* raison) {
    // Replacing av_ frees what an earlier call opened, and the counters below restart, so one
    // object can open several files in turn.
    av_ = std::make_unique<Ffmpeg>();
    echeance_ = &echeance;
    // NaN, infinite and negative durations become 0, which gives an empty soundtrack.
    duree_ = std::isfinite(duree) ? std::max(duree, 0.0) : 0.0;
    // A 10 s track starts fading at 9 s; a 0.4 s track starts at 0 and fades over its whole
    // length.
    debutFondu_ = std::max(duree_ - 1.0, 0.0);
    // 2.5 s gives 110250 frames. The 1e-6 keeps a product that rounding left just under a whole
    // number from losing its last frame.
    totales_ = int64_t(std::floor(duree_ * kFrequenceSon + 1e-6));
    lues_ = 0;
    tampon_.clear();
    position_ = 0;
    finSource_ = false;

    // A pipe or a device could block the reading thread for ever: regular files only.
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR(errno))));
    if (!S_ISREG(st.st_mode)) return sonFail(raison, sonLectureImpossible("pas un fichier ordinaire"));

    Ffmpeg& av = *av_;
    // Allocated by hand, not by avformat_open_input, so that the interrupt callback is already in
    // place while the file is opened and probed.
    av.format = avformat_alloc_context();
    if (av.format == nullptr) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR(ENOMEM))));
    echeance.installer(av.format->interrupt_callback);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kFormatsSon, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    echeance.rafraichir();
    // On failure this frees the context and sets av.format to null, so the destructor does not
    // free it again.
    int r = avformat_open_input(&av.format, urlFichier(chemin).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
    echeance.rafraichir();
    r = avformat_find_stream_info(av.format, nullptr);
    if (r < 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
    for (unsigned i = 0; i < av.format->nb_streams; ++i) {
        if (av.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            av.flux = int(i);
            break;
        }
    }
    if (av.flux < 0) {
        const std::string nom = std::filesystem::path(chemin).filename().string();
        return sonFail(raison, "le fichier " + nom + " n'a pas de piste sonore");
    }
    const AVCodecParameters* parametres = av.format->streams[av.flux]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parametres->codec_id);
    if (codec == nullptr) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR_DECODER_NOT_FOUND)));
    av.decodeur = avcodec_alloc_context3(codec);
    av.paquet = av_packet_alloc();
    av.trame = av_frame_alloc();
    if (av.decodeur == nullptr || av.paquet == nullptr || av.trame == nullptr)
        return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR(ENOMEM))));
    r = avcodec_parameters_to_context(av.decodeur, parametres);
    if (r >= 0) {
        av.decodeur->thread_count = 1;
        r = avcodec_open2(av.decodeur, codec, nullptr);
    }
    if (r < 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
    // Ignore the other tracks at the demuxer.
    for (unsigned i = 0; i < av.format->nb_streams; ++i)
        if (int(i) != av.flux) av.format->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

// Takes the output frame index from the start of the track. With a duration of 10 s, frame 407925
// is at 9.25 s and gets 0.75; with 0.4 s, frame 8820 is at 0.2 s and gets 0.5.
float SourceSonore::gain(int64_t trame) const {
    const double t = double(trame) / kFrequenceSon;
    if (t < debutFondu_) return 1.0f;
    const double longueur = duree_ - debutFondu_;
    if (longueur <= 0) return 0.0f;
    return float(std::clamp((duree_ - t) / longueur, 0.0, 1.0));
}

// One frame's layout, the default one for its channel count when unspecified.
static bool sonDisposition(const AVFrame* trame, AVChannelLayout& disposition) {
    if (trame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || trame->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&disposition, std::max(trame->ch_layout.nb_channels, 1));
        return true;
    }
    return av_channel_layout_copy(&disposition, &trame->ch_layout) >= 0;
}

// Needs a decoded frame in av.trame and a null av.swr, which remplir ensures. It also records the
// frame's format, rate and layout, against which memeFormat checks later frames.
bool SourceSonore::preparer(std::string* raison) {
    Ffmpeg& av = *av_;
    const AVFrame* trame = av.trame;
    // Beyond the rates of real recordings, the resampler's filter for the
    // ratio alone takes hundreds of megabytes.
    if (trame->sample_rate < 1 || trame->sample_rate > kFrequenceMaxSon)
        return sonFail(raison, "lecture impossible (fréquence d'échantillonnage non prise en charge : " +
                                   std::to_string(trame->sample_rate) + " Hz)");
    AVChannelLayout disposition{};
    if (!sonDisposition(trame, disposition)) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR(ENOMEM))));
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int r = swr_alloc_set_opts2(&av.swr, &stereo, AV_SAMPLE_FMT_FLT, kFrequenceSon, &disposition,
                                AVSampleFormat(trame->format), trame->sample_rate, 0, nullptr);
    if (r >= 0 && disposition.nb_channels == 1) {
        const double copie[2] = {1.0, 1.0};  // mono on both sides at full level
        // One input column, hence the stride of 1: the first value feeds the left side, the second
        // the right. It has to come before swr_init, which would otherwise build its own mix.
        r = swr_set_matrix(av.swr, copie, 1);
    }
    if (r >= 0) r = swr_init(av.swr);
    // Done even when r is negative, so that the layout has an owner and ~Ffmpeg can release it on
    // the failure path as well.
    av_channel_layout_uninit(&av.dispositionEntree);
    av.dispositionEntree = disposition;  // takes ownership
    av.formatEntree = trame->format;
    av.frequenceEntree = trame->sample_rate;
    if (r < 0) {
        swr_free(&av.swr);
        return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
    }
    return true;
}

// Both sides pass through sonDisposition, so a frame with an unspecified layout matches the
// default one recorded by preparer. A failed layout copy counts as a change of format.
bool SourceSonore::memeFormat() const {
    const Ffmpeg& av = *av_;
    AVChannelLayout disposition{};
    if (!sonDisposition(av.trame, disposition)) return false;
    const bool meme = av.trame->format == av.formatEntree && av.trame->sample_rate == av.frequenceEntree &&
                      av_channel_layout_compare(&disposition, &av.dispositionEntree) == 0;
    av_channel_layout_uninit(&disposition);
    return meme;
}

// Runs the resampler on `n` input frames at `entree` (null: drains it) into
// at most `place` output frames appended to tampon_. The number appended, or -1.
int SourceSonore::convertir(const uint8_t** entree, int n, int place, std::string* raison) {
    // Grows the buffer to the largest possible result, then trims it to what was made: room for
    // 8192 frames adds 16384 floats, and if 8000 frames come out, 16000 stay. A failure restores
    // the old size.
    const std::size_t avant = tampon_.size();
    tampon_.resize(avant + std::size_t(place) * kCanauxSon);
    uint8_t* dest = reinterpret_cast<uint8_t*>(tampon_.data() + avant);
    const int faits = swr_convert(av_->swr, &dest, place, entree, n);
    if (faits < 0) {
        tampon_.resize(avant);
        sonFail(raison, sonLectureImpossible(texteErreurAv(faits)));
        return -1;
    }
    tampon_.resize(avant + std::size_t(faits) * kCanauxSon);
    return faits;
}

// Returns true once at least one frame was added. False with an empty reason means the end, false
// with a reason means failure; lire relies on this difference. Each pass of the loop advances one
// stage, and each continue goes back through the deadline check.
bool SourceSonore::remplir(std::string* raison) {
    Ffmpeg& av = *av_;
    if (raison != nullptr) raison->clear();
    // Each step makes at most about kSonBloc output frames, whatever the
    // input's sample rate or frame size: memory stays bounded.
    for (;;) {
        if (echeance_->depassee()) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR_EXIT)));
        if (av.vidange) {
            // The end of the stream, or a format change: what the resampler still holds.
            const int faits = convertir(nullptr, 0, kSonBloc, raison);
            if (faits < 0) return false;
            if (faits > 0) return true;
            av.vidange = false;
            // After a format change the decoder is not finished and the new frame still waits in
            // av.trame, so the next pass finds no resampler and calls preparer for it.
            swr_free(&av.swr);
            if (av.decodeurFini) {
                finSource_ = true;
                return false;
            }
            continue;
        }
        if (av.trameEnCours) {
            if (av.swr == nullptr) {
                if (!preparer(raison)) return false;
            } else if (!memeFormat()) {
                // The waiting frame is left untouched: the old resampler's tail must come out
                // first to keep the sound in order.
                av.vidange = true;
                continue;
            }
            const int reste = av.trame->nb_samples - av.consommes;
            if (reste <= 0) {
                av_frame_unref(av.trame);
                av.trameEnCours = false;
                continue;
            }
            // Input frames that yield about kSonBloc output frames: 8916 at 48000 Hz, 1486 at 8000
            // Hz. The minimum of 1 keeps the loop advancing at rates under 6 Hz, where the
            // division gives 0. 64 bits are needed, since 8192 × 768000 exceeds an int.
            const int64_t parBloc = std::max<int64_t>(1, int64_t(kSonBloc) * av.frequenceEntree / kFrequenceSon);
            const int n = int(std::min<int64_t>(reste, parBloc));
            const AVSampleFormat format = AVSampleFormat(av.trame->format);
            const int octets = av_get_bytes_per_sample(format);
            const int canaux = av.trame->ch_layout.nb_channels;
            if (octets <= 0 || canaux <= 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR_INVALIDDATA)));
            const bool plan = av_sample_fmt_is_planar(format) != 0;
            // Planar formats have one pointer per channel, interleaved ones a single pointer. With
            // 1000 frames consumed in 16-bit stereo, the offset is 2000 bytes in each plane, or
            // 4000 bytes when interleaved.
            std::vector<const uint8_t*> entree(plan ? std::size_t(canaux) : 1);
            for (std::size_t c = 0; c < entree.size(); ++c)
                entree[c] = av.trame->extended_data[c] + std::size_t(av.consommes) * std::size_t(octets) * (plan ? 1 : std::size_t(canaux));
            // An upper bound that also counts samples the resampler still holds, so the output has
            // room for them.
            const int place = swr_get_out_samples(av.swr, n);
            if (place < 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(place)));
            const int faits = convertir(entree.data(), n, place, raison);
            if (faits < 0) return false;
            av.consommes += n;
            // Zero output is no error: the resampler may keep a short input for its filter, so the
            // loop feeds it more.
            if (faits > 0) return true;
            continue;
        }
        // The decoder is emptied before another packet is read, since one packet can hold several
        // frames; EAGAIN is the signal to go on to av_read_frame.
        int r = avcodec_receive_frame(av.decodeur, av.trame);
        if (r >= 0) {
            echeance_->rafraichir();
            av.trameEnCours = true;
            av.consommes = 0;
            continue;
        }
        if (r == AVERROR_EOF) {
            av.decodeurFini = true;
            if (av.swr != nullptr) {
                av.vidange = true;
                continue;
            }
            finSource_ = true;
            return false;
        }
        if (r == AVERROR_INVALIDDATA) continue;  // a damaged frame is skipped
        if (r != AVERROR(EAGAIN)) return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
        if (av.paquetsFinis) {
            // The decoder wants more after the end was announced: treat as the end.
            av.decodeurFini = true;
            av.vidange = av.swr != nullptr;
            if (!av.vidange) {
                finSource_ = true;
                return false;
            }
            continue;
        }
        r = av_read_frame(av.format, av.paquet);
        // Invalid data at the physical end of the file counts as the end, so a truncated file
        // keeps the sound decoded so far. The null packet below makes the decoder hand out its
        // last frames and then report AVERROR_EOF.
        if (r == AVERROR_EOF || (r == AVERROR_INVALIDDATA && avio_feof(av.format->pb))) {
            av.paquetsFinis = true;
            avcodec_send_packet(av.decodeur, nullptr);
            continue;
        }
        if (r < 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
        echeance_->rafraichir();
        if (av.paquet->stream_index == av.flux) {
            r = avcodec_send_packet(av.decodeur, av.paquet);
            // A packet the decoder finds damaged is dropped and reading goes on; other errors,
            // except EAGAIN, stop it.
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
                av_packet_unref(av.paquet);
                return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
            }
        }
        av_packet_unref(av.paquet);
    }
}

int SourceSonore::lire(float* dest, int trames, std::string* raison) {
    if (!av_ || av_->decodeur == nullptr) {
        sonFail(raison, sonLectureImpossible("aucun fichier ouvert"));
        return -1;
    }
    int produites = 0;
    while (produites < trames && lues_ < totales_) {
        // Counted in stereo frames, not floats, as position_ is.
        std::size_t dispo = tampon_.size() / kCanauxSon - position_;
        if (dispo == 0) {
            if (finSource_) break;
            tampon_.clear();
            position_ = 0;
            // A local string, so that failure and end can be told apart even when the caller
            // passes a null raison.
            std::string pourquoi;
            if (!remplir(&pourquoi)) {
                if (!pourquoi.empty()) {
                    if (raison != nullptr) *raison = pourquoi;
                    return -1;
                }
                finSource_ = true;
            }
            continue;
        }
        // The smallest of what is buffered, what is asked for and what the duration still allows.
        // With 110250 frames in total and enough sound, calls for 1024 return 107 full blocks,
        // then 682, then 0.
        const std::size_t k = std::min<std::size_t>(
            {dispo, std::size_t(trames - produites), std::size_t(totales_ - lues_)});
        const float* source = tampon_.data() + position_ * kCanauxSon;
        float* sortie = dest + std::size_t(produites) * kCanauxSon;
        for (std::size_t j = 0; j < k; ++j) {
            // Indexed from the start of the track, so the fade does not depend on how the caller
            // splits its reads.
            const float g = gain(lues_ + int64_t(j));
            // A damaged float file may hold NaN or infinities, which the encoder refuses.
            for (int c = 0; c < kCanauxSon; ++c) {
                const float v = source[2 * j + std::size_t(c)];
                sortie[2 * j + std::size_t(c)] = std::isfinite(v) ? v * g : 0.0f;
            }
        }
        produites += int(k);
        position_ += k;
        lues_ += int64_t(k);
    }
    return produites;
}

}  // namespace vantorel::video::detail
