/*
 * Decodes the first audio track of an ordinary file into interleaved stereo floats at
 * kFrequenceSon, cut at a given duration and faded out linearly over its last second. ouvrir must
 * succeed before lire, which pulls on demand: it copies from tampon_ and, once that is used up,
 * has remplir feed packets to the decoder until convertir appends resampled sound. Positions are
 * counted in frames, one sample per channel, not in floats. An Echeance restarted at signs of
 * progress bounds the waiting, both inside FFmpeg's I/O and in remplir's own loop.
 */
#include "export/video_sound.h"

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

int64_t sonMaintenantNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int sonInterrompre(void* opaque) { return static_cast<const Echeance*>(opaque)->depassee() ? 1 : 0; }

std::string sonLectureImpossible(const std::string& texte) { return "lecture impossible (" + texte + ")"; }

bool sonFail(std::string* raison, std::string texte) {
    if (raison != nullptr) *raison = std::move(texte);
    return false;
}

}  // namespace

// Restarts the whole allowance from now, so the limit applies to a stretch without progress and
// not to the total reading time.
void Echeance::rafraichir() {
    finNs_.store(sonMaintenantNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(limite_).count());
}

bool Echeance::depassee() const { return sonMaintenantNs() >= finNs_.load(); }

// Stores a bare pointer to this object: it must stay alive and at the same address as long as the
// context can call back.
void Echeance::installer(AVIOInterruptCB& cb) {
    cb.callback = &sonInterrompre;
    cb.opaque = this;
}

std::string texteErreurAv(int code) {
    char texte[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, texte, sizeof texte) < 0) return "erreur " + std::to_string(code);
    return texte;
}

// The explicit scheme keeps a colon in a file name from being taken for a protocol prefix. If the
// absolute path can't be worked out, the path is used as given.
std::string urlFichier(const std::string& chemin) {
    std::error_code ec;
    const std::filesystem::path absolu = std::filesystem::absolute(chemin, ec);
    return "file:" + (ec ? chemin : absolu.string());
}

// Owns the FFmpeg objects of one opened source. ouvrir can return at any point without cleaning
// up, because the destructor's release calls accept pointers that are still null.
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

    ~Ffmpeg() {
        swr_free(&swr);
        av_frame_free(&trame);
        av_packet_free(&paquet);
        avcodec_free_context(&decodeur);
        avformat_close_input(&format);
        av_channel_layout_uninit(&dispositionEntree);
    }
};

SourceSonore::SourceSonore() = default;
SourceSonore::~SourceSonore() = default;

bool SourceSonore::ouvrir(const std::string& chemin, double duree, Echeance& echeance, std::string* raison) {
    av_ = std::make_unique<Ffmpeg>();
    // Kept as a pointer and used again by remplir, so the deadline must outlive the reading.
    echeance_ = &echeance;
    // NaN, infinite and negative durations become 0, which makes totales_ 0 and lire return no
    // frames.
    duree_ = std::isfinite(duree) ? std::max(duree, 0.0) : 0.0;
    debutFondu_ = std::max(duree_ - 1.0, 0.0);
    // The small addition absorbs rounding: a product that should be 4410 but comes out as
    // 4409.9999999 still counts 4410 frames.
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
    av.format = avformat_alloc_context();
    if (av.format == nullptr) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR(ENOMEM))));
    echeance.installer(av.format->interrupt_callback);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kFormatsSon, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    echeance.rafraichir();
    // On failure this call frees the context and nulls av.format. Options it didn't use stay in
    // the dictionary, which is freed in both cases.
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

// Full level up to debutFondu_, then a straight line to 0 at duree_. With a duration of 10 s the
// fade starts at 9 s and 9.25 s gets 0.75; with 0.4 s it starts at once, from full level.
float SourceSonore::gain(int64_t trame) const {
    const double t = double(trame) / kFrequenceSon;
    if (t < debutFondu_) return 1.0f;
    const double longueur = duree_ - debutFondu_;
    if (longueur <= 0) return 0.0f;
    return float(std::clamp((duree_ - t) / longueur, 0.0, 1.0));
}

// Appends one decoded frame (an AVFrame behind the void pointer) to tampon_, resampled. The
// resampler is kept between frames, since it can hold samples back, and is replaced only when the
// input's format, rate or layout changes.
bool SourceSonore::convertir(const void* trameBrute, std::string* raison) {
    const AVFrame* trame = static_cast<const AVFrame*>(trameBrute);
    Ffmpeg& av = *av_;
    AVChannelLayout disposition{};
    if (trame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || trame->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&disposition, std::max(trame->ch_layout.nb_channels, 1));
    } else if (av_channel_layout_copy(&disposition, &trame->ch_layout) < 0) {
        return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR(ENOMEM))));
    }
    std::vector<float>& sortie = tampon_;
    const auto ajouter = [&](const uint8_t** entree, int n, std::string* r) {
        // An upper bound, not the exact count: the buffer grows by it, then is cut to what was
        // produced. With a bound of 1100 frames and 1024 produced, it grows by 2200 floats and
        // keeps 2048.
        const int place = swr_get_out_samples(av.swr, n);
        if (place < 0) return sonFail(r, sonLectureImpossible(texteErreurAv(place)));
        const std::size_t avant = sortie.size();
        sortie.resize(avant + std::size_t(place) * kCanauxSon);
        uint8_t* dest = reinterpret_cast<uint8_t*>(sortie.data() + avant);
        const int faits = swr_convert(av.swr, &dest, place, entree, n);
        if (faits < 0) {
            sortie.resize(avant);
            return sonFail(r, sonLectureImpossible(texteErreurAv(faits)));
        }
        sortie.resize(avant + std::size_t(faits) * kCanauxSon);
        return true;
    };
    const bool change = av.swr == nullptr || trame->format != av.formatEntree ||
                        trame->sample_rate != av.frequenceEntree ||
                        av_channel_layout_compare(&disposition, &av.dispositionEntree) != 0;
    if (change) {
        // Drains what the old resampler still holds before it is freed; otherwise those last
        // samples would be lost at the change.
        if (av.swr != nullptr && !ajouter(nullptr, 0, raison)) {
            av_channel_layout_uninit(&disposition);
            return false;
        }
        swr_free(&av.swr);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        int r = swr_alloc_set_opts2(&av.swr, &stereo, AV_SAMPLE_FMT_FLT, kFrequenceSon, &disposition,
                                    AVSampleFormat(trame->format), trame->sample_rate, 0, nullptr);
        // The matrix has one row per output side and one column for the single input, hence the
        // stride of 1; it has to be set before swr_init.
        if (r >= 0 && disposition.nb_channels == 1) {
            const double copie[2] = {1.0, 1.0};  // mono on both sides at full level
            r = swr_set_matrix(av.swr, copie, 1);
        }
        if (r >= 0) r = swr_init(av.swr);
        av_channel_layout_uninit(&av.dispositionEntree);
        av.dispositionEntree = disposition;  // takes ownership
        av.formatEntree = trame->format;
        av.frequenceEntree = trame->sample_rate;
        if (r < 0) {
            swr_free(&av.swr);
            return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
        }
    } else {
        av_channel_layout_uninit(&disposition);
    }
    return ajouter(const_cast<const uint8_t**>(trame->extended_data), trame->nb_samples, raison);
}

// Adds sound to tampon_ until unread frames are available, then returns true. False with an empty
// raison means the end of the source, false with text a failure; lire relies on that difference,
// hence the clearing on entry.
bool SourceSonore::remplir(std::string* raison) {
    Ffmpeg& av = *av_;
    if (raison != nullptr) raison->clear();
    for (;;) {
        // The interrupt callback only acts during I/O; this test covers time spent in decoding.
        if (echeance_->depassee()) return sonFail(raison, sonLectureImpossible(texteErreurAv(AVERROR_EXIT)));
        int r = avcodec_receive_frame(av.decodeur, av.trame);
        if (r >= 0) {
            echeance_->rafraichir();
            const bool ok = convertir(av.trame, raison);
            av_frame_unref(av.trame);
            if (!ok) return false;
            if (tampon_.size() > position_ * kCanauxSon) return true;
            continue;
        }
        if (r == AVERROR_EOF) {
            finSource_ = true;
            // The decoder is empty, but the resampler can still hold the tail of the sound, drawn
            // out here with a null input.
            if (av.swr != nullptr) {
                const int place = swr_get_out_samples(av.swr, 0);
                if (place > 0) {
                    const std::size_t avant = tampon_.size();
                    tampon_.resize(avant + std::size_t(place) * kCanauxSon);
                    uint8_t* dest = reinterpret_cast<uint8_t*>(tampon_.data() + avant);
                    const int faits = swr_convert(av.swr, &dest, place, nullptr, 0);
                    tampon_.resize(avant + std::size_t(std::max(faits, 0)) * kCanauxSon);
                }
            }
            return tampon_.size() > position_ * kCanauxSon;
        }
        if (r == AVERROR_INVALIDDATA) continue;  // a damaged frame is skipped
        if (r != AVERROR(EAGAIN)) return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
        if (av.paquetsFinis) {
            // The decoder wants more after the end was announced: treat as the end.
            finSource_ = true;
            return false;
        }
        r = av_read_frame(av.format, av.paquet);
        // Invalid data at the physical end of the file, such as a truncated last packet, ends the
        // sound like a normal end.
        if (r == AVERROR_EOF || (r == AVERROR_INVALIDDATA && avio_feof(av.format->pb))) {
            av.paquetsFinis = true;
            // The null packet starts draining: the decoder hands out its delayed frames, then
            // AVERROR_EOF.
            avcodec_send_packet(av.decodeur, nullptr);
            continue;
        }
        if (r < 0) return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
        echeance_->rafraichir();
        if (av.paquet->stream_index == av.flux) {
            r = avcodec_send_packet(av.decodeur, av.paquet);
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
                av_packet_unref(av.paquet);
                return sonFail(raison, sonLectureImpossible(texteErreurAv(r)));
            }
        }
        av_packet_unref(av.paquet);
    }
}

// Writes up to trames frames into dest, which needs room for trames * kCanauxSon floats. Returns
// fewer than asked only when the duration or the source ends, and -1 on failure even if part of
// dest was already filled.
int SourceSonore::lire(float* dest, int trames, std::string* raison) {
    if (!av_ || av_->decodeur == nullptr) {
        sonFail(raison, sonLectureImpossible("aucun fichier ouvert"));
        return -1;
    }
    int produites = 0;
    while (produites < trames && lues_ < totales_) {
        std::size_t dispo = tampon_.size() / kCanauxSon - position_;
        if (dispo == 0) {
            // Tested only once the buffer is empty, because remplir can set finSource_ while
            // leaving a last batch to read.
            if (finSource_) break;
            tampon_.clear();
            position_ = 0;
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
        const std::size_t k = std::min<std::size_t>(
            {dispo, std::size_t(trames - produites), std::size_t(totales_ - lues_)});
        const float* source = tampon_.data() + position_ * kCanauxSon;
        float* sortie = dest + std::size_t(produites) * kCanauxSon;
        for (std::size_t j = 0; j < k; ++j) {
            // Computed from the position in the whole sound, so the fade runs on unbroken across
            // batches and calls.
            const float g = gain(lues_ + int64_t(j));
            sortie[2 * j] = source[2 * j] * g;
            sortie[2 * j + 1] = source[2 * j + 1] * g;
        }
        produites += int(k);
        position_ += k;
        lues_ += int64_t(k);
    }
    return produites;
}

}  // namespace vantorel::video::detail
