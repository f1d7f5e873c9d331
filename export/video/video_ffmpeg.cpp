#include "export/video/video_ffmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "export/video_writer.h"
#include "export/video/video_sound.h"

namespace vantorel::video {

static_assert(detail::kDelaiAttenteDefaut == detail::kDelaiAttenteVideoDefaut);

namespace {

const QChar kVideoNbsp(0x00A0);

// " (FFmpeg's text)", appended to a message when FFmpeg gave an error.
QString videoPlateforme(int code) {
    return QStringLiteral(" (") + QString::fromStdString(detail::texteErreurAv(code)) + QLatin1Char(')');
}

QString videoSonImpossible(const std::string& raison) {
    return QStringLiteral("Piste sonore impossible%1: %2.")
        .arg(kVideoNbsp)
        .arg(raison.empty() ? QStringLiteral("raison inconnue") : QString::fromStdString(raison));
}

}  // namespace

struct EcrivainFfmpeg::Etat {
    AVFormatContext* sortie = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* fluxVideo = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* fluxAudio = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* image = nullptr;       // YUV 4:2:0 frame reused for every image
    AVFrame* trameAudio = nullptr;  // planar float frame reused for every block of sound
    AVPacket* paquet = nullptr;
    std::unique_ptr<detail::SourceSonore> son;
    std::vector<float> entrelace;  // one block of sound as read, L R L R ...
    int64_t echantillonsEnvoyes = 0;
    bool sonEpuise = false;
    bool sonFini = false;
    int largeur = 0;
    int hauteur = 0;
    int cadence = 0;
    QString chemin;
    // The temporary file beside `chemin` while a file is open, written
    // through its descriptor by the AVIO callbacks below.
    std::unique_ptr<detail::TemporaireVideo> temporaire;
    struct Sortie {
        int fd = -1;
        const AVIOInterruptCB* interruption = nullptr;
    } sortieFd;
    bool termine = false;
    bool ecritureDemarree = false;
    detail::Echeance echeance;

    // The write and seek callbacks of the output on its descriptor.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int ecrireAvio(void* opaque, const uint8_t* octets, int n) {
#else
    static int ecrireAvio(void* opaque, uint8_t* octets, int n) {
#endif
        const auto* s = static_cast<const Sortie*>(opaque);
        if (s->interruption != nullptr && s->interruption->callback != nullptr &&
            s->interruption->callback(s->interruption->opaque) != 0)
            return AVERROR_EXIT;
        int ecrit = 0;
        while (ecrit < n) {
            const ssize_t r = ::write(s->fd, octets + ecrit, std::size_t(n - ecrit));
            if (r < 0) {
                if (errno == EINTR) continue;
                return AVERROR(errno);
            }
            ecrit += int(r);
        }
        return n;
    }
    static int64_t chercherAvio(void* opaque, int64_t decalage, int depuis) {
        const auto* s = static_cast<const Sortie*>(opaque);
        if (depuis & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(s->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t r = ::lseek(s->fd, off_t(decalage), depuis & ~AVSEEK_FORCE);
        return r < 0 ? AVERROR(errno) : int64_t(r);
    }
    // Flushes and frees the output context; its error, or 0.
    int fermerAvio() {
        if (sortie == nullptr || sortie->pb == nullptr) return 0;
        avio_flush(sortie->pb);
        const int r = sortie->pb->error;
        av_freep(&sortie->pb->buffer);
        avio_context_free(&sortie->pb);
        return r;
    }

    void liberer() {
        sws_freeContext(sws);
        sws = nullptr;
        av_frame_free(&image);
        av_frame_free(&trameAudio);
        av_packet_free(&paquet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        son.reset();
        if (sortie != nullptr) {
            fermerAvio();
            avformat_free_context(sortie);
            sortie = nullptr;
        }
        fluxVideo = nullptr;
        fluxAudio = nullptr;
    }

    // Writes the packets that `codec` has ready; at the end of its stream
    // after a flush. 0 or FFmpeg's error.
    int vider(AVCodecContext* codec, AVStream* flux) {
        for (;;) {
            int r = avcodec_receive_packet(codec, paquet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
            if (r < 0) return r;
            av_packet_rescale_ts(paquet, codec->time_base, flux->time_base);
            paquet->stream_index = flux->index;
            r = av_interleaved_write_frame(sortie, paquet);  // orders the two streams by time
            if (r < 0) return r;
            echeance.rafraichir();
        }
    }

    // Sends one frame (null: the end of the stream) and writes what comes
    // out. An encoder that accepts nothing more and gives nothing back fails
    // once the time limit has passed.
    int pousser(AVCodecContext* codec, AVStream* flux, const AVFrame* trame) {
        echeance.rafraichir();
        for (;;) {
            const int r = avcodec_send_frame(codec, trame);
            if (r == AVERROR_EOF && trame == nullptr) break;
            if (r != AVERROR(EAGAIN)) {
                if (r < 0) return r;
                break;
            }
            const int v = vider(codec, flux);
            if (v < 0) return v;
            if (echeance.depassee()) return AVERROR_EXIT;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return vider(codec, flux);
    }
};

EcrivainFfmpeg::EcrivainFfmpeg(detail::ReserverTemporaireVideo reserver)
    : reserver_(reserver), delai_(detail::kDelaiAttenteDefaut) {}

EcrivainFfmpeg::~EcrivainFfmpeg() { abandonner(); }

bool EcrivainFfmpeg::estOuvert() const { return etat_ != nullptr && etat_->sortie != nullptr; }

void EcrivainFfmpeg::definirDelaiAttente(std::chrono::milliseconds delai) {
    delai_ = delai;
    if (etat_) etat_->echeance.definirLimite(delai);
}

bool EcrivainFfmpeg::echouer(QString* erreur, const QString& message, bool abandon) {
    if (abandon) abandonner();
    if (erreur != nullptr) *erreur = message;
    return false;
}

bool EcrivainFfmpeg::ouvrir(const QString& chemin, int largeur, int hauteur, int cadence, QString* erreur) {
    if (estOuvert())
        return echouer(erreur, QStringLiteral("Un fichier vidéo est déjà ouvert par cet écrivain."), false);
    const auto coteValide = [](int c) { return c >= 32 && c <= 8192 && c % 2 == 0; };
    if (!coteValide(largeur) || !coteValide(hauteur))
        return echouer(erreur,
                       QStringLiteral("Dimensions vidéo non prises en charge%1: %2 × %3 (des dimensions paires de 32 "
                                      "à 8192 px sont exigées).")
                           .arg(kVideoNbsp)
                           .arg(largeur)
                           .arg(hauteur),
                       false);
    if (cadence < 1 || cadence > 120)
        return echouer(erreur,
                       QStringLiteral("Cadence non prise en charge%1: %2 images/s (1 à 120).").arg(kVideoNbsp).arg(cadence),
                       false);
    if (!etat_) etat_ = std::make_unique<Etat>();
    Etat& e = *etat_;
    e.liberer();
    e.echeance.definirLimite(delai_);
    // A temporary file of its own beside `chemin`, written through its descriptor.
    QString raison;
    e.temporaire.reset();
    e.temporaire = reserver_(chemin, &raison);
    const auto echecCreation = [&](int code) {
        e.liberer();
        e.temporaire.reset();
        QString message = QStringLiteral("Impossible de créer le fichier vidéo.");
        if (code < 0) message += videoPlateforme(code);
        return echouer(erreur, message, false);
    };
    if (!e.temporaire) return echecCreation(AVERROR(errno != 0 ? errno : EIO));

    int r = avformat_alloc_output_context2(&e.sortie, nullptr, "mp4", nullptr);
    if (r < 0 || e.sortie == nullptr) return echecCreation(r < 0 ? r : AVERROR(ENOMEM));
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr) return echecCreation(AVERROR_ENCODER_NOT_FOUND);
    e.fluxVideo = avformat_new_stream(e.sortie, nullptr);
    e.video = avcodec_alloc_context3(h264);
    e.image = av_frame_alloc();
    e.paquet = av_packet_alloc();
    if (e.fluxVideo == nullptr || e.video == nullptr || e.image == nullptr || e.paquet == nullptr)
        return echecCreation(AVERROR(ENOMEM));

    AVCodecContext* c = e.video;
    c->width = largeur;
    c->height = hauteur;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, cadence};
    c->framerate = AVRational{cadence, 1};
    c->bit_rate = debitVideo(largeur, hauteur, cadence);
    c->gop_size = 2 * cadence;
    c->max_b_frames = 0;  // presentation order = decoding order
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->thread_count = std::max(0, reglages_.fils);  // 0: as many as the cores it may run on
    if (e.sortie->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "profile", "high", 0);
    if (!reglages_.preset.isEmpty()) av_dict_set(&options, "preset", reglages_.preset.toUtf8().constData(), 0);
    if (reglages_.anticipation >= 0) av_dict_set_int(&options, "rc-lookahead", reglages_.anticipation, 0);
    r = avcodec_open2(c, h264, &options);
    av_dict_free(&options);
    if (r < 0) return echecCreation(r);
    r = avcodec_parameters_from_context(e.fluxVideo->codecpar, c);
    if (r < 0) return echecCreation(r);
    e.fluxVideo->time_base = c->time_base;
    e.fluxVideo->avg_frame_rate = c->framerate;
    e.fluxVideo->r_frame_rate = c->framerate;

    // QImage's 32-bit formats are native-endian 0xAARRGGBB, FFmpeg's RGB32.
    e.sws = sws_getContext(largeur, hauteur, AV_PIX_FMT_RGB32, largeur, hauteur, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                           nullptr, nullptr, nullptr);
    if (e.sws == nullptr) return echecCreation(AVERROR(EINVAL));
    sws_setColorspaceDetails(e.sws, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    e.image->format = AV_PIX_FMT_YUV420P;
    e.image->width = largeur;
    e.image->height = hauteur;
    r = av_frame_get_buffer(e.image, 0);
    if (r < 0) return echecCreation(r);

    e.echeance.installer(e.sortie->interrupt_callback);
    e.sortieFd.fd = e.temporaire->descripteur();
    e.sortieFd.interruption = &e.sortie->interrupt_callback;
    constexpr int kTailleTampon = 1 << 16;
    auto* tampon = static_cast<unsigned char*>(av_malloc(kTailleTampon));
    if (tampon == nullptr) return echecCreation(AVERROR(ENOMEM));
    e.sortie->pb = avio_alloc_context(tampon, kTailleTampon, 1, &e.sortieFd, nullptr, &Etat::ecrireAvio,
                                      &Etat::chercherAvio);
    if (e.sortie->pb == nullptr) {
        av_free(tampon);
        return echecCreation(AVERROR(ENOMEM));
    }
    e.sortie->flags |= AVFMT_FLAG_CUSTOM_IO;

    e.largeur = largeur;
    e.hauteur = hauteur;
    e.cadence = cadence;
    e.chemin = chemin;
    e.termine = false;
    e.ecritureDemarree = false;
    e.echantillonsEnvoyes = 0;
    e.sonEpuise = false;
    e.sonFini = false;
    imagesEcrites_ = 0;
    return true;
}

bool EcrivainFfmpeg::demarrerSession(QString* erreur) {
    if (!estOuvert()) return echouer(erreur, QStringLiteral("Aucun fichier vidéo ouvert."), false);
    Etat& e = *etat_;
    if (e.ecritureDemarree) return true;
    e.echeance.rafraichir();
    const int r = avformat_write_header(e.sortie, nullptr);
    if (r < 0)
        return echouer(erreur, QStringLiteral("Impossible de démarrer l'écriture vidéo.") + videoPlateforme(r), true);
    e.ecritureDemarree = true;
    return true;
}

bool EcrivainFfmpeg::ajouterPisteAudio(const QString& fichierSon, double dureeSecondes, QString* erreur) {
    if (!estOuvert()) return echouer(erreur, QStringLiteral("Aucun fichier vidéo ouvert."), false);
    Etat& e = *etat_;
    if (e.ecritureDemarree)
        return echouer(erreur, QStringLiteral("La piste sonore doit être déclarée avant la première image écrite."),
                       false);
    if (fichierSon.isEmpty()) return echouer(erreur, QStringLiteral("Aucun fichier audio choisi."), false);
    e.echeance.rafraichir();
    const auto echecSon = [&](const std::string& raison) { return echouer(erreur, videoSonImpossible(raison), true); };

    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    if (aac == nullptr) return echecSon(detail::texteErreurAv(AVERROR_ENCODER_NOT_FOUND));
    e.fluxAudio = avformat_new_stream(e.sortie, nullptr);
    e.audio = avcodec_alloc_context3(aac);
    e.trameAudio = av_frame_alloc();
    if (e.fluxAudio == nullptr || e.audio == nullptr || e.trameAudio == nullptr)
        return echecSon(detail::texteErreurAv(AVERROR(ENOMEM)));
    AVCodecContext* a = e.audio;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = detail::kFrequenceSon;
    av_channel_layout_copy(&a->ch_layout, &stereo);
    a->bit_rate = 128000;
    a->time_base = AVRational{1, detail::kFrequenceSon};
    if (e.sortie->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(a, aac, nullptr);
    if (r >= 0) r = avcodec_parameters_from_context(e.fluxAudio->codecpar, a);
    if (r < 0) return echecSon(detail::texteErreurAv(r));
    e.fluxAudio->time_base = a->time_base;
    e.trameAudio->format = AV_SAMPLE_FMT_FLTP;
    e.trameAudio->sample_rate = detail::kFrequenceSon;
    e.trameAudio->nb_samples = a->frame_size > 0 ? a->frame_size : 1024;
    av_channel_layout_copy(&e.trameAudio->ch_layout, &stereo);
    r = av_frame_get_buffer(e.trameAudio, 0);
    if (r < 0) return echecSon(detail::texteErreurAv(r));
    e.entrelace.assign(std::size_t(e.trameAudio->nb_samples) * detail::kCanauxSon, 0.0f);

    e.son = std::make_unique<detail::SourceSonore>();
    std::string raison;
    if (!e.son->ouvrir(QFile::encodeName(fichierSon).toStdString(), dureeSecondes, e.echeance, &raison))
        return echecSon(raison);
    return demarrerSession(erreur);
}

bool EcrivainFfmpeg::envoyerSon(double jusqua, bool fin, QString* erreur) {
    Etat& e = *etat_;
    if (e.audio == nullptr || e.sonFini) return true;
    const int64_t cible = fin ? std::numeric_limits<int64_t>::max()
                              : int64_t(std::ceil(jusqua * detail::kFrequenceSon));
    const int bloc = int(e.entrelace.size() / detail::kCanauxSon);
    while (!e.sonEpuise && e.echantillonsEnvoyes < cible) {
        std::string raison;
        const int lus = e.son->lire(e.entrelace.data(), bloc, &raison);
        if (lus < 0) return echouer(erreur, videoSonImpossible(raison), true);
        if (lus == 0) {
            e.sonEpuise = true;
            break;
        }
        int r = av_frame_make_writable(e.trameAudio);
        if (r < 0) return echouer(erreur, videoSonImpossible(detail::texteErreurAv(r)), true);
        float* gauche = reinterpret_cast<float*>(e.trameAudio->data[0]);
        float* droite = reinterpret_cast<float*>(e.trameAudio->data[1]);
        for (int i = 0; i < lus; ++i) {
            gauche[i] = e.entrelace[std::size_t(2 * i)];
            droite[i] = e.entrelace[std::size_t(2 * i + 1)];
        }
        e.trameAudio->nb_samples = lus;
        e.trameAudio->pts = e.echantillonsEnvoyes;
        r = e.pousser(e.audio, e.fluxAudio, e.trameAudio);
        e.trameAudio->nb_samples = bloc;
        if (r < 0)
            return echouer(erreur,
                           videoSonImpossible("écriture des échantillons audio impossible (" +
                                              detail::texteErreurAv(r) + ")"),
                           true);
        e.echantillonsEnvoyes += lus;
        if (lus < bloc) e.sonEpuise = true;  // only the last block is short
    }
    if (fin) {
        const int r = e.pousser(e.audio, e.fluxAudio, nullptr);
        if (r < 0)
            return echouer(erreur,
                           videoSonImpossible("écriture des échantillons audio impossible (" +
                                              detail::texteErreurAv(r) + ")"),
                           true);
        e.sonFini = true;
    }
    return true;
}

bool EcrivainFfmpeg::ecrireImage(const QImage& image, QString* erreur) {
    if (!estOuvert()) return echouer(erreur, QStringLiteral("Aucun fichier vidéo ouvert."), false);
    if (!demarrerSession(erreur)) return false;
    Etat& e = *etat_;
    if (image.width() != e.largeur || image.height() != e.hauteur)
        return echouer(erreur,
                       QStringLiteral("Image de %1 × %2 reçue pour un cadre de %3 × %4.")
                           .arg(image.width())
                           .arg(image.height())
                           .arg(e.largeur)
                           .arg(e.hauteur),
                       false);
    e.echeance.rafraichir();
    const int numero = int(std::min<int64_t>(imagesEcrites_ + 1, std::numeric_limits<int>::max()));
    // RGB32 and ARGB32 hold their colour in the same bytes; alpha is not encoded.
    const QImage source = (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32);
    const auto echecPreparation = [&] {
        return echouer(erreur, QStringLiteral("Impossible de préparer l'image nº%1.").arg(numero), false);
    };
    if (source.isNull() || av_frame_make_writable(e.image) < 0) return echecPreparation();
    const uint8_t* lignes[1] = {source.constBits()};
    const int pas[1] = {int(source.bytesPerLine())};
    if (sws_scale(e.sws, lignes, pas, 0, e.hauteur, e.image->data, e.image->linesize) <= 0) return echecPreparation();
    return envoyerImage(numero, erreur);
}

bool EcrivainFfmpeg::repeterImage(QString* erreur) {
    if (!estOuvert()) return echouer(erreur, QStringLiteral("Aucun fichier vidéo ouvert."), false);
    if (imagesEcrites_ == 0) return echouer(erreur, QStringLiteral("Aucune image à répéter."), false);
    Etat& e = *etat_;
    e.echeance.rafraichir();
    const int numero = int(std::min<int64_t>(imagesEcrites_ + 1, std::numeric_limits<int>::max()));
    // The encoder copied the last frame in: its planes still hold it.
    if (av_frame_make_writable(e.image) < 0)
        return echouer(erreur, QStringLiteral("Impossible de préparer l'image nº%1.").arg(numero), false);
    return envoyerImage(numero, erreur);
}

void EcrivainFfmpeg::definirReglages(const ReglagesEncodage& reglages) { reglages_ = reglages; }

bool EcrivainFfmpeg::envoyerImage(int numero, QString* erreur) {
    Etat& e = *etat_;
    e.image->pts = imagesEcrites_;
    const int r = e.pousser(e.video, e.fluxVideo, e.image);
    if (r < 0)
        return echouer(erreur,
                       QStringLiteral("Impossible d'écrire l'image nº%1 dans la vidéo.").arg(numero) +
                           videoPlateforme(r),
                       true);
    ++imagesEcrites_;
    // The sound follows the pictures: what plays until the end of this frame.
    return envoyerSon(double(imagesEcrites_) / e.cadence, false, erreur);
}

bool EcrivainFfmpeg::finaliser(QString* erreur) {
    if (!estOuvert()) return echouer(erreur, QStringLiteral("Aucun fichier vidéo ouvert."), false);
    Etat& e = *etat_;
    if (!e.ecritureDemarree || imagesEcrites_ == 0)
        return echouer(erreur, QStringLiteral("Finalisation sans aucune image écrite."), true);
    e.echeance.rafraichir();
    if (!envoyerSon(0, true, erreur)) return false;
    const auto echec = [&](int code) {
        return echouer(erreur, QStringLiteral("La finalisation de la vidéo a échoué.") + videoPlateforme(code), true);
    };
    int r = e.pousser(e.video, e.fluxVideo, nullptr);
    if (r < 0) return echec(r);
    e.echeance.rafraichir();
    r = av_write_trailer(e.sortie);
    if (r < 0) return echec(r);
    if (e.sortie->pb->error < 0) return echec(e.sortie->pb->error);
    r = e.fermerAvio();
    if (r < 0) return echec(r);
    // On the disk, then under its name.
    QString raison;
    if (!e.temporaire->finaliser(&raison))
        return echouer(erreur, QStringLiteral("La finalisation de la vidéo a échoué (%1).").arg(raison), true);
    e.termine = true;
    abandonner();
    return true;
}

void EcrivainFfmpeg::abandonner() {
    if (!etat_) return;
    Etat& e = *etat_;
    e.liberer();
    e.temporaire.reset();  // removes an unfinished temporary file
}

InfosVideo lireInfosFfmpeg(const QString& chemin) {
    InfosVideo infos;
    const QFileInfo fichier(chemin);
    if (!fichier.exists()) {
        infos.erreur = QStringLiteral("Fichier vidéo introuvable%1: %2").arg(kVideoNbsp).arg(chemin);
        return infos;
    }
    const QString illisible = QStringLiteral("Vidéo illisible%1: %2").arg(kVideoNbsp).arg(chemin);
    if (!fichier.isFile()) {
        infos.erreur = illisible;
        return infos;
    }
    detail::Echeance echeance;
    AVFormatContext* format = avformat_alloc_context();
    if (format == nullptr) {
        infos.erreur = illisible;
        return infos;
    }
    echeance.installer(format->interrupt_callback);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", detail::kFormatsVideo, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&format, detail::urlFichier(QFile::encodeName(chemin).toStdString()).c_str(), nullptr,
                                &options);
    av_dict_free(&options);
    if (r < 0) {
        infos.erreur = illisible;
        return infos;
    }
    struct Fermeture {
        AVFormatContext*& f;
        ~Fermeture() { avformat_close_input(&f); }
    } fermeture{format};
    echeance.rafraichir();
    if (avformat_find_stream_info(format, nullptr) < 0 || format->duration == AV_NOPTS_VALUE) {
        infos.erreur = illisible;
        return infos;
    }
    infos.duree = double(format->duration) / AV_TIME_BASE;
    if (!(infos.duree > 0)) {
        infos.erreur = illisible;
        return infos;
    }

    int video = -1, audio = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (video < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = int(i);
        if (audio < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) audio = int(i);
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != video && int(i) != audio) format->streams[i]->discard = AVDISCARD_ALL;

    int64_t finVideo = 0;  // the video track's duration in its time base
    if (video >= 0) {
        const AVStream* s = format->streams[video];
        infos.largeur = std::max(0, s->codecpar->width);
        infos.hauteur = std::max(0, s->codecpar->height);
        const AVRational nominale = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate
                                                                                           : s->r_frame_rate;
        infos.cadence = nominale.num > 0 && nominale.den > 0 ? av_q2d(nominale) : 0.0;
        finVideo = s->duration != AV_NOPTS_VALUE && s->duration > 0
                       ? s->duration
                       : av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, s->time_base);
    }
    bool dureeAudioConnue = false;
    if (audio >= 0) {
        const AVStream* s = format->streams[audio];
        infos.audio = true;
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
            infos.dureeAudio = double(s->duration) * av_q2d(s->time_base);
            dureeAudioConnue = true;
        }
    }

    if (video >= 0 || (audio >= 0 && !dureeAudioConnue)) {
        AVPacket* paquet = av_packet_alloc();
        if (paquet != nullptr) {
            std::vector<int64_t> instants;
            int64_t debutAudio = std::numeric_limits<int64_t>::max(), finAudio = std::numeric_limits<int64_t>::min();
            while (av_read_frame(format, paquet) >= 0) {
                echeance.rafraichir();
                if (paquet->stream_index == video) {
                    if (paquet->pts != AV_NOPTS_VALUE && paquet->pts >= 0 && paquet->pts < finVideo)
                        instants.push_back(paquet->pts);
                } else if (paquet->stream_index == audio && paquet->pts != AV_NOPTS_VALUE) {
                    debutAudio = std::min(debutAudio, paquet->pts);
                    finAudio = std::max(finAudio, paquet->pts + std::max<int64_t>(paquet->duration, 0));
                }
                av_packet_unref(paquet);
            }
            av_packet_free(&paquet);
            if (video >= 0) {
                std::sort(instants.begin(), instants.end());
                infos.nombreImages = int64_t(std::unique(instants.begin(), instants.end()) - instants.begin());
            }
            if (audio >= 0 && !dureeAudioConnue && finAudio > debutAudio)
                infos.dureeAudio = double(finAudio - debutAudio) * av_q2d(format->streams[audio]->time_base);
        }
    }
    infos.ok = true;
    return infos;
}

}  // namespace vantorel::video

namespace {

std::unique_ptr<vantorel::video::detail::MoteurEcrivainVideo> creerEcrivainFfmpeg(
    vantorel::video::detail::ReserverTemporaireVideo reserver) {
    return std::make_unique<vantorel::video::EcrivainFfmpeg>(reserver);
}

const vantorel::video::detail::ModuleVideo kModuleVideoFfmpeg{vantorel::video::detail::kVersionModuleVideo,
                                                              &creerEcrivainFfmpeg, &vantorel::video::lireInfosFfmpeg};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vantorel::video::detail::ModuleVideo* arl_module_video() {
    return &kModuleVideoFfmpeg;
}
