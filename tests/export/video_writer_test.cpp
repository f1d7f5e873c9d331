/*
 * Checks the video writer and its soundtrack reader on real files in temporary directories.
 * Helpers make the input: WAV files sample by sample, moving pictures, and an earlier video whose
 * bytes are kept for comparison. The writer's tests follow its order of calls (open, declare the
 * sound, write frames, finalise) and, after a failure, look at whether it is still open, whether
 * its temporary file remains and whether the target has changed. Finished videos are read back
 * with lireInfosVideo, libavformat, and ffprobe and ffmpeg where found. The sound tests pull
 * samples in blocks straight from detail::SourceSonore.
 */
#include "export/video_writer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <functional>
#include <future>

#include "export/video/video_sound.h"
#include "tests/export/export_test_support.h"

namespace vantorel::video {
namespace {

using namespace vantorel::testexport;
using namespace std::chrono_literals;

// A 16-bit PCM WAV file; f(frame, channel) in -1 ... 1.
void vidTWav(const QString& chemin, int frequence, int canaux, double secondes,
             const std::function<double(int64_t, int)>& f) {
    const int64_t trames = int64_t(std::llround(secondes * frequence));
    QByteArray o;
    // Both helpers append the low byte first, the byte order of WAV: 48000 (0xBB80) goes out as 80
    // BB.
    const auto u16 = [&](uint32_t v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); };
    const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t donnees = uint32_t(trames * canaux * 2);
    o += "RIFF";
    // The RIFF size leaves out its own 8 bytes of tag and length, so the 44-byte header counts for
    // 36.
    u32(36 + donnees);
    o += "WAVEfmt ";
    u32(16), u16(1), u16(uint32_t(canaux)), u32(uint32_t(frequence)), u32(uint32_t(frequence * canaux * 2));
    u16(uint32_t(canaux * 2)), u16(16);
    o += "data";
    u32(donnees);
    // Samples are interleaved, channel by channel within a frame. Clamping first keeps the int16_t
    // cast in range: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives 16383.5, rounded to 16384.
    for (int64_t i = 0; i < trames; ++i)
        for (int c = 0; c < canaux; ++c) u16(uint32_t(uint16_t(int16_t(std::lround(std::clamp(f(i, c), -1.0, 1.0) * 32767)))));
    ecrireOctets(chemin, o);
}

// A 440 Hz tone at half level.
double vidTLa(int64_t i, int) { return 0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0); }

// Frame n of a moving scene: gradients and a travelling square.
QImage vidTImage(int w, int h, int n, QImage::Format format = QImage::Format_RGB32) {
    QImage im(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.setPixel(x, y, qRgb((x * 4 + n * 3) & 255, (y * 5) & 255, (x + y + n) & 255));
    QPainter p(&im);
    // The square moves 2 px a frame and wraps before its 8 px would cross the right edge: at width
    // 32 the modulus is 24, so frame 12 starts again at 0. The max keeps the modulus above zero
    // for widths of 8 or less.
    p.fillRect((n * 2) % std::max(1, w - 8), h / 3, 8, 8, Qt::white);
    return im;
}

class VideoFichiers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_ERROR); }
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // directory.
    void SetUp() override { ASSERT_TRUE(dossier_.isValid()); }
    QString chemin(const char* nom) const { return dossier_.filePath(QString::fromUtf8(nom)); }
    static bool existe(const QString& c) { return QFileInfo::exists(c); }
    // The temporary file of `c` ("<name>.<16 hex>.arl-tmp") is there.
    static bool temporaireDe(const QString& c) {
        // The target's full name opens the pattern, so the temporary file of another video in the
        // same directory does not match: for film.mp4 the filter is film.mp4.*.arl-tmp.
        const QFileInfo i(c);
        return !i.dir().entryList({i.fileName() + QStringLiteral(".*.arl-tmp")}, QDir::AllEntries | QDir::Hidden).isEmpty();
    }
    // A finished video of `images` frames, optionally with sound.
    static void ecrire(const QString& c, int w, int h, int cadence, int images, const QString& son = {},
                       double dureeSon = 0) {
        // ASSERT macros need a function that returns void. A fatal failure ends this function but
        // not its caller, which has to wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        EcrivainVideo e;
        QString erreur;
        ASSERT_TRUE(e.ouvrir(c, w, h, cadence, &erreur)) << erreur.toStdString();
        if (!son.isEmpty()) ASSERT_TRUE(e.ajouterPisteAudio(son, dureeSon, &erreur)) << erreur.toStdString();
        for (int n = 0; n < images; ++n) ASSERT_TRUE(e.ecrireImage(vidTImage(w, h, n), &erreur)) << erreur.toStdString();
        ASSERT_TRUE(e.finaliser(&erreur)) << erreur.toStdString();
        EXPECT_FALSE(e.estOuvert());
    }
    // An earlier video at `c`, its bytes returned.
    QByteArray ancienne(const QString& c) const {
        ecrire(c, 32, 32, 5, 3);
        return lireOctets(c);
    }
    QTemporaryDir dossier_;
};

TEST(VideoDebit, AverageBitRate) {
    // The expected figures fit 0.12 bit per pixel, held between 2 and 60 Mbit/s: 1920 × 1080 × 30
    // × 0.12 = 7464960. At 64 × 64 and 1 image/s the product is about 491, raised to 2000000; at
    // 8192 × 8192 and 60 images/s it is about 483 million, cut to 60000000.
    EXPECT_EQ(debitVideo(1920, 1080, 30), 7464960);
    EXPECT_EQ(debitVideo(64, 64, 1), 2000000);
    EXPECT_EQ(debitVideo(8192, 8192, 60), 60000000);
    EXPECT_EQ(debitVideo(3840, 2160, 25), 24883200);
}

TEST_F(VideoFichiers, RefusedSizesAndRatesTouchNoFile) {
    const QString c = chemin("refus.mp4");
    const QByteArray avant = ancienne(c);
    const QChar nbsp(0x00A0);
    struct Cas {
        int w, h, cadence;
        QString message;
    };
    // Each arg() call fills the lowest-numbered placeholder left, so %1 takes the no-break space
    // before the width and height follow.
    const auto dims = [&](int w, int h) {
        return QStringLiteral("Dimensions vidéo non prises en charge%1: %2 × %3 (des dimensions paires de 32 à 8192 px sont exigées).")
            .arg(nbsp).arg(w).arg(h);
    };
    const auto cadence = [&](int r) { return QStringLiteral("Cadence non prise en charge%1: %2 images/s (1 à 120).").arg(nbsp).arg(r); };
    // 31 is both odd and too small, 8194 is even but too wide, 1081 is an odd height within the
    // range, and 30 is even but too narrow. The rates 0 and 121 sit just outside 1 ... 120.
    const Cas cas[] = {{31, 32, 30, dims(31, 32)},    {8194, 64, 30, dims(8194, 64)}, {64, 1081, 30, dims(64, 1081)},
                       {30, 32, 30, dims(30, 32)},    {64, 64, 0, cadence(0)},        {64, 64, 121, cadence(121)}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.message.toStdString());
        EcrivainVideo e;
        QString erreur;
        EXPECT_FALSE(e.ouvrir(c, k.w, k.h, k.cadence, &erreur));
        EXPECT_EQ(erreur, k.message);
        EXPECT_FALSE(e.estOuvert());
        EXPECT_EQ(lireOctets(c), avant);
        EXPECT_FALSE(temporaireDe(c));
    }
    // The limits themselves are accepted; an abandoned file leaves the old one.
    for (const auto& [w, h, r] : {std::tuple{32, 32, 1}, std::tuple{32, 32, 120}, std::tuple{8192, 8192, 1}}) {
        EcrivainVideo e;
        QString erreur;
        EXPECT_TRUE(e.ouvrir(c, w, h, r, &erreur)) << w << " " << r << " " << erreur.toStdString();
        EXPECT_TRUE(e.estOuvert());
        // Abandoning closes the writer and removes its temporary file; the target has not been
        // touched up to that point.
        e.abandonner();
        EXPECT_FALSE(e.estOuvert());
        EXPECT_EQ(lireOctets(c), avant);
        EXPECT_FALSE(temporaireDe(c));
    }
}

TEST_F(VideoFichiers, CallsOutOfOrderAreRefusedAndLeaveTheFileOpen) {
    const QString c = chemin("ordre.mp4");
    EcrivainVideo e;
    QString erreur;
    EXPECT_FALSE(e.ecrireImage(vidTImage(64, 48, 0), &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Aucun fichier vidéo ouvert."));
    EXPECT_FALSE(e.ajouterPisteAudio(QStringLiteral("x.wav"), 1, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Aucun fichier vidéo ouvert."));
    EXPECT_FALSE(e.finaliser(&erreur));
    EXPECT_EQ(erreur, QStringLiteral("Aucun fichier vidéo ouvert."));
    e.abandonner();  // nothing open: nothing happens
    EXPECT_FALSE(e.ouvrir(chemin("absent/x.mp4"), 64, 48, 10, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Impossible de créer le fichier vidéo. (No such file or directory)"));
    EXPECT_FALSE(e.estOuvert());

    ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur));
    // The second call is refused without disturbing the first file, which goes on to take frames
    // and be finalised below.
    EXPECT_FALSE(e.ouvrir(c, 64, 48, 10, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Un fichier vidéo est déjà ouvert par cet écrivain."));
    // An empty path is refused and the file stays open, whereas a sound file that turns out
    // unusable closes the writer (see FailuresKeepThePreviousVideo).
    EXPECT_FALSE(e.ajouterPisteAudio(QString(), 1, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Aucun fichier audio choisi."));
    EXPECT_TRUE(e.estOuvert());
    EXPECT_FALSE(e.ecrireImage(vidTImage(48, 64, 0), &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Image de 48 × 64 reçue pour un cadre de 64 × 48."));
    EXPECT_TRUE(e.estOuvert());
    // Any QImage format goes in.
    ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, 0, QImage::Format_RGB888), &erreur)) << erreur.toStdString();
    ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, 1, QImage::Format_ARGB32_Premultiplied), &erreur));
    // x.wav does not exist, yet the message is about the order of calls: that check comes before
    // the file is looked at.
    EXPECT_FALSE(e.ajouterPisteAudio(QStringLiteral("x.wav"), 1, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("La piste sonore doit être déclarée avant la première image écrite."));
    ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, 2), &erreur));
    ASSERT_TRUE(e.finaliser(&erreur)) << erreur.toStdString();
    const InfosVideo infos = lireInfosVideo(c);
    EXPECT_TRUE(infos.ok);
    // The three accepted frames are counted; the refused 48 × 64 image and the refused sound
    // tracks left nothing in the file.
    EXPECT_EQ(infos.nombreImages, 3);
    EXPECT_FALSE(infos.audio);
    // The same writer opens the next file.
    ASSERT_TRUE(e.ouvrir(chemin("suivante.mp4"), 64, 48, 10, &erreur)) << erreur.toStdString();
}

TEST_F(VideoFichiers, SeventyFiveFramesWithAFadedSoundtrack) {
    const QString son = chemin("la.wav");
    vidTWav(son, 44100, 2, 10.0, vidTLa);
    const QString c = chemin("diaporama.mp4");
    ASSERT_NO_FATAL_FAILURE(ecrire(c, 96, 64, 25, 75, son, 3.0));
    EXPECT_FALSE(temporaireDe(c));

    const InfosVideo infos = lireInfosVideo(c);
    ASSERT_TRUE(infos.ok) << infos.erreur.toStdString();
    EXPECT_EQ(infos.largeur, 96);
    EXPECT_EQ(infos.hauteur, 64);
    EXPECT_DOUBLE_EQ(infos.cadence, 25.0);
    EXPECT_EQ(infos.nombreImages, 75);
    // The tolerance is below the 0.04 s of one frame, so a missing or extra frame would show.
    EXPECT_NEAR(infos.duree, 3.0, 0.03);
    EXPECT_TRUE(infos.audio);
    EXPECT_GT(infos.dureeAudio, 2.9);
    EXPECT_LE(infos.dureeAudio, 3.0 + 1e-6);

    // The sound is interleaved with the pictures in the file, not written ahead of them.
    AVFormatContext* f = nullptr;
    ASSERT_GE(avformat_open_input(&f, QFile::encodeName(c).constData(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(f, nullptr), 0);
    struct Paquet {
        int64_t position;
        bool video;
        double temps;
    };
    std::vector<Paquet> paquets;
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(f, p) >= 0) {
        const AVStream* s = f->streams[p->stream_index];
        paquets.push_back({p->pos, s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO, double(p->pts) * av_q2d(s->time_base)});
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&f);
    // The demuxer need not hand out packets in the order of their bytes, so the layout of the file
    // is restored by position.
    std::sort(paquets.begin(), paquets.end(), [](const Paquet& a, const Paquet& b) { return a.position < b.position; });
    double video = -1, audio = -1, ecart = 0;
    // Walks the file keeping the latest time reached by each stream; the max is needed because pts
    // can step back where frames are reordered. Until both streams have appeared, the gap is the
    // time reached by the one present: 3 s of sound ahead of the first picture would give nearly
    // 3, well above the 1.5 allowed.
    for (const Paquet& q : paquets) {
        (q.video ? video : audio) = std::max(q.video ? video : audio, q.temps);
        if (video >= 0 && audio >= 0) ecart = std::max(ecart, std::abs(video - audio));
        else ecart = std::max(ecart, std::max(video, audio));  // one stream far ahead of the other's start
    }
    EXPECT_LT(ecart, 1.5) << "packets of one stream run ahead of the other in the file";

    const QString ffprobe = outil("ffprobe"), ffmpeg = outil("ffmpeg");
    if (ffprobe.isEmpty() || ffmpeg.isEmpty()) {
        std::cout << "ffprobe/ffmpeg absents : vérification externe sautée\n";
        return;
    }
    // -count_frames decodes the stream, so nb_read_frames counts pictures that really decode and
    // not a figure from the header.
    const Sortie s = lancer(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                      QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=codec_type,codec_name,profile,nb_read_frames,duration,sample_rate,channels"),
                                      QStringLiteral("-of"), QStringLiteral("json"), c});
    ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
    QJsonObject v, a;
    for (const QJsonValue& x : QJsonDocument::fromJson(s.sortie).object().value(QStringLiteral("streams")).toArray()) {
        const QJsonObject o = x.toObject();
        (o.value(QStringLiteral("codec_type")).toString() == QStringLiteral("video") ? v : a) = o;
    }
    EXPECT_EQ(v.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264")) << s.sortie.toStdString();
    EXPECT_EQ(v.value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
    EXPECT_EQ(v.value(QStringLiteral("nb_read_frames")).toString(), QStringLiteral("75"));
    EXPECT_NEAR(v.value(QStringLiteral("duration")).toString().toDouble(), 3.0, 1e-3);
    EXPECT_EQ(a.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(a.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
    EXPECT_EQ(a.value(QStringLiteral("channels")).toInt(), 2);
    EXPECT_LE(a.value(QStringLiteral("duration")).toString().toDouble(), 3.0 + 1e-3);

    // Loudness as ffmpeg decodes it: full in the first second, fading out from 2 s.
    const Sortie pcm = lancer(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), c, QStringLiteral("-map"),
                                       QStringLiteral("0:a:0"), QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                                       QStringLiteral("44100"), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    ASSERT_EQ(pcm.code, 0) << pcm.erreurs.toStdString();
    const float* e = reinterpret_cast<const float*>(pcm.sortie.constData());
    const std::size_t n = std::size_t(pcm.sortie.size()) / 8;
    // Root mean square over both channels between two times in seconds. The end is held to the
    // decoded length, and -1 marks a window without samples.
    const auto rms = [&](double t0, double t1) {
        double somme = 0;
        std::size_t k = 0;
        for (std::size_t i = std::size_t(t0 * 44100); i < std::min(n, std::size_t(t1 * 44100)); ++i, ++k)
            somme += double(e[2 * i]) * e[2 * i] + double(e[2 * i + 1]) * e[2 * i + 1];
        return k > 0 ? std::sqrt(somme / double(2 * k)) : -1.0;
    };
    const double debut = rms(0.1, 1.0);
    EXPECT_NEAR(debut, 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_NEAR(rms(2.0, 2.5) / debut, 0.764, 0.06);  // gain 1 → 0.5: √((1 + 0.5 + 0.25) / 3)
    // The gain falls from 0.2 to 0 here, an RMS of 0.2 / √3, about 0.115 of the first second's
    // level.
    EXPECT_LT(rms(2.8, 3.0), 0.2 * debut);
}

// Declared sound is read as the frames arrive, not all at once before them:
// what the file holds past the first seconds is read only when the video
// gets there (here it is silenced in place after the first frame).
TEST_F(VideoFichiers, SoundIsReadAsTheFramesArrive) {
    const QString son = chemin("long.wav");
    vidTWav(son, 44100, 2, 60.0, vidTLa);
    const QString c = chemin("lent.mp4");
    EcrivainVideo e;
    QString erreur;
    ASSERT_TRUE(e.ouvrir(c, 64, 48, 1, &erreur));
    ASSERT_TRUE(e.ajouterPisteAudio(son, 10.0, &erreur)) << erreur.toStdString();
    ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, 0), &erreur));
    {
        // Opened without O_TRUNC, so the header and the first five seconds stay.
        const int fd = ::open(QFile::encodeName(son).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::vector<char> zeros(std::size_t(44100) * 4 * 55, 0);
        // Offset 44 + 44100 × 4 × 5 = 882044 is where second 5 begins, and 55 s of zeros (9702000
        // bytes) reach exactly the end, so the size does not change. Writing in place keeps it the
        // same file for a reader that already has it open.
        ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), 44 + off_t(44100) * 4 * 5), ssize_t(zeros.size()));
        ::close(fd);
    }
    // Nine more frames at 1 image/s bring the video to 10 s, so the soundtrack has to go past the
    // silenced point at 5 s.
    for (int n = 1; n < 10; ++n) ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, n), &erreur));
    ASSERT_TRUE(e.finaliser(&erreur)) << erreur.toStdString();

    detail::Echeance echeance;
    detail::SourceSonore lecture;
    std::string raison;
    // A duration of 100 s puts this reader's own fade at 99 s, so the levels measured are those
    // stored in the video.
    ASSERT_TRUE(lecture.ouvrir(QFile::encodeName(c).toStdString(), 100.0, echeance, &raison)) << raison;
    std::vector<float> pcm(std::size_t(2) * 44100 * 10);
    const int lus = lecture.lire(pcm.data(), 44100 * 10, &raison);
    ASSERT_GT(lus, 44100 * 9);
    const auto rms = [&](int t0, int t1) {
        double somme = 0;
        for (std::size_t i = std::size_t(t0) * 44100 * 2; i < std::size_t(t1) * 44100 * 2; ++i) somme += double(pcm[i]) * pcm[i];
        return std::sqrt(somme / (double(t1 - t0) * 44100 * 2));
    };
    EXPECT_GT(rms(1, 3), 0.3);
    // Starting at 6 s leaves a second of room after the splice. Sound read in full before the
    // frames would measure about 0.35 here.
    EXPECT_LT(rms(6, 9), 0.01);
}

TEST_F(VideoFichiers, FailuresKeepThePreviousVideo) {
    const QString c = chemin("film.mp4");
    const QByteArray avant = ancienne(c);
    const QChar nbsp(0x00A0);
    QString erreur;

    // A sound file without a sound track.
    const QString muette = chemin("muette.mp4");
    ASSERT_NO_FATAL_FAILURE(ecrire(muette, 32, 32, 5, 2));
    {
        EcrivainVideo e;
        ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur));
        EXPECT_TRUE(temporaireDe(c));
        // A declared sound that cannot be used ends the whole export: the writer closes itself and
        // removes its temporary file, with no call to abandonner().
        EXPECT_FALSE(e.ajouterPisteAudio(muette, 2, &erreur));
        EXPECT_EQ(erreur, QStringLiteral("Piste sonore impossible%1: le fichier muette.mp4 n'a pas de piste sonore.").arg(nbsp));
        EXPECT_FALSE(e.estOuvert());
        EXPECT_FALSE(temporaireDe(c));
        EXPECT_EQ(lireOctets(c), avant);
    }
    // Finalising without a frame.
    {
        EcrivainVideo e;
        ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur));
        EXPECT_FALSE(e.finaliser(&erreur));
        EXPECT_EQ(erreur, QStringLiteral("Finalisation sans aucune image écrite."));
        // Looked at while the writer still exists, so the removal is the work of finaliser() and
        // not of the destructor.
        EXPECT_FALSE(temporaireDe(c));
        EXPECT_EQ(lireOctets(c), avant);
    }
    // Destroying an open writer half-way.
    {
        EcrivainVideo e;
        ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur));
        // The writer goes out of scope with five frames written and no finalisation, so cleaning
        // up falls to its destructor.
        for (int n = 0; n < 5; ++n) ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, n), &erreur));
    }
    EXPECT_FALSE(temporaireDe(c));
    EXPECT_EQ(lireOctets(c), avant);
    // A re-export replaces the old video only once complete; the finished writer's destruction keeps it.
    {
        EcrivainVideo e;
        ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur));
        for (int n = 0; n < 12; ++n) ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, n), &erreur));
        // All 12 frames are written, yet the target still holds the old bytes: the new video takes
        // its place in finaliser().
        EXPECT_EQ(lireOctets(c), avant);
        ASSERT_TRUE(e.finaliser(&erreur)) << erreur.toStdString();
        e.abandonner();
    }
    EXPECT_FALSE(temporaireDe(c));
    const InfosVideo infos = lireInfosVideo(c);
    EXPECT_EQ(infos.nombreImages, 12);
    EXPECT_EQ(infos.largeur, 64);
}

TEST_F(VideoFichiers, ATemporaryFileSwappedForALinkLeavesItsTargetAlone) {
    const QString c = chemin("film.mp4");
    const QString victime = chemin("notes.txt");
    ecrireOctets(victime, "notes privées");
    EcrivainVideo e;
    QString erreur;
    ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur)) << erreur.toStdString();
    // Someone else puts a link in place of the temporary file.
    const QFileInfo i(c);
    // Part of the name varies, so it is found by pattern; exactly one match is needed before the
    // file is unlinked.
    const QStringList t = i.dir().entryList({i.fileName() + QStringLiteral(".*.arl-tmp")}, QDir::Files);
    ASSERT_EQ(t.size(), 1);
    const QByteArray nom = QFile::encodeName(i.dir().filePath(t.first()));
    ASSERT_EQ(::unlink(nom.constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(victime).constData(), nom.constData()), 0);
    // Writing goes on without an error after the swap; it is finaliser() that reports it.
    for (int n = 0; n < 12; ++n) ASSERT_TRUE(e.ecrireImage(vidTImage(64, 48, n), &erreur)) << erreur.toStdString();
    EXPECT_FALSE(e.finaliser(&erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("a été remplacé par un autre programme"))) << erreur.toStdString();
    EXPECT_EQ(lireOctets(victime), "notes privées");
    // Nothing may be put at the target. exists() follows links, so a link moved there would count
    // as well.
    EXPECT_FALSE(existe(c));
}

TEST_F(VideoFichiers, WaitsHaveATimeLimit) {
    const QString c = chemin("attente.mp4");
    const QByteArray avant = ancienne(c);
    const QChar nbsp(0x00A0);

    // A pipe that nobody writes to would block the reading for ever.
    const QString tube = chemin("tube.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    {
        EcrivainVideo e;
        QString erreur;
        ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur));
        // Runs on another thread, so that a blocked call shows as a timeout here and does not hang
        // the test program.
        auto appel = std::async(std::launch::async, [&] { return e.ajouterPisteAudio(tube, 2, &erreur); });
        if (appel.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "the sound declaration waits on the pipe";
            // A writer that opens and closes the pipe gives a blocked reader its end of file. With
            // O_NONBLOCK the open fails at once when there is no reader, instead of waiting for
            // one, hence the test on fd.
            const int fd = ::open(QFile::encodeName(tube).constData(), O_WRONLY | O_NONBLOCK);  // unblocks it
            if (fd >= 0) ::close(fd);
        }
        // get() waits for the other thread to end; `erreur` is written there, so it may be read
        // only after this.
        EXPECT_FALSE(appel.get());
        EXPECT_EQ(erreur, QStringLiteral("Piste sonore impossible%1: lecture impossible (pas un fichier ordinaire).").arg(nbsp));
    }
    EXPECT_FALSE(temporaireDe(c));
    EXPECT_EQ(lireOctets(c), avant);

    // With no time allowed, the first wait on the sound file ends the declaration.
    const QString son = chemin("la.wav");
    vidTWav(son, 44100, 2, 2.0, vidTLa);
    {
        EcrivainVideo e;
        QString erreur;
        ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur));
        e.definirDelaiAttente(0ms);
        EXPECT_FALSE(e.ajouterPisteAudio(son, 2, &erreur));
        EXPECT_TRUE(erreur.startsWith(QStringLiteral("Piste sonore impossible%1: lecture impossible (").arg(nbsp))) << erreur.toStdString();
    }
    EXPECT_FALSE(temporaireDe(c));
    EXPECT_EQ(lireOctets(c), avant);

    // And the writes to the file: some step fails with its own message.
    {
        EcrivainVideo e;
        QString erreur;
        ASSERT_TRUE(e.ouvrir(c, 256, 256, 10, &erreur));
        e.definirDelaiAttente(0ms);
        bool ok = true;
        // Which step meets the limit depends on buffering, so the loop stops at the first refusal
        // and finaliser() is called only if all 40 frames went through. The factor 7 makes
        // successive pictures differ more.
        for (int n = 0; n < 40 && ok; ++n) ok = e.ecrireImage(vidTImage(256, 256, n * 7), &erreur);
        if (ok) ok = e.finaliser(&erreur);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(erreur.startsWith(QStringLiteral("Impossible d'écrire l'image nº")) ||
                    erreur.startsWith(QStringLiteral("Impossible de démarrer l'écriture vidéo.")) ||
                    erreur.startsWith(QStringLiteral("La finalisation de la vidéo a échoué.")))
            << erreur.toStdString();
        EXPECT_FALSE(e.estOuvert());
    }
    EXPECT_FALSE(temporaireDe(c));
    EXPECT_EQ(lireOctets(c), avant);
}

TEST_F(VideoFichiers, ReadingFacts) {
    const QChar nbsp(0x00A0);
    const QString absent = chemin("absent.mp4");
    InfosVideo infos = lireInfosVideo(absent);
    EXPECT_FALSE(infos.ok);
    EXPECT_EQ(infos.erreur, QStringLiteral("Fichier vidéo introuvable%1: %2").arg(nbsp).arg(absent));
    // -1 stands for an unknown number of frames, as opposed to zero.
    EXPECT_EQ(infos.nombreImages, -1);

    const QString texte = chemin("texte.mp4");
    ecrireOctets(texte, QByteArray("pas une vidéo\n").repeated(50));
    infos = lireInfosVideo(texte);
    EXPECT_FALSE(infos.ok);
    EXPECT_EQ(infos.erreur, QStringLiteral("Vidéo illisible%1: %2").arg(nbsp).arg(texte));

    // A playlist is not followed to the files it names.
    const QString liste = chemin("liste.mp4");
    ecrireOctets(liste, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + QFile::encodeName(chemin("x.ts")) + "\n#EXT-X-ENDLIST\n");
    EXPECT_FALSE(lireInfosVideo(liste).ok);

    // A sound-only file is read, with no video facts.
    const QString son = chemin("son.m4a");
    const QString wav = chemin("la.wav");
    vidTWav(wav, 44100, 2, 1.0, vidTLa);
    const QString ffmpeg = outil("ffmpeg");
    if (ffmpeg.isEmpty()) return;
    ASSERT_EQ(lancer(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("aac"), son}).code, 0);
    infos = lireInfosVideo(son);
    EXPECT_TRUE(infos.ok);
    // Zero width and -1 frames go with ok being true: having no pictures is not an error.
    EXPECT_EQ(infos.largeur, 0);
    EXPECT_EQ(infos.nombreImages, -1);
    EXPECT_TRUE(infos.audio);
    EXPECT_NEAR(infos.dureeAudio, 1.0, 0.03);
}

// ---- the soundtrack reader ------------------------------------------------

struct VidTSon {
    std::vector<float> echantillons;  // L R ...
    bool ok = false;
    std::string raison;
};

// Drains a sound file through SourceSonore in blocks of 1000 stereo frames. lire() returns a count
// of frames, 0 at the end and a negative value on failure, in which case the samples got so far
// are kept but `ok` stays false.
VidTSon vidTLireSon(const QString& fichier, double duree) {
    VidTSon r;
    detail::Echeance echeance;
    detail::SourceSonore source;
    if (!source.ouvrir(QFile::encodeName(fichier).toStdString(), duree, echeance, &r.raison)) return r;
    std::vector<float> bloc(2 * 1000);
    for (;;) {
        const int n = source.lire(bloc.data(), 1000, &r.raison);
        if (n < 0) return r;
        if (n == 0) break;
        r.echantillons.insert(r.echantillons.end(), bloc.begin(), bloc.begin() + 2 * n);
    }
    r.ok = true;
    return r;
}

TEST(VideoSon, CutAtTheDurationAndFadedOverTheLastSecond) {
    QTemporaryDir dossier;
    const QString constant = dossier.filePath(QStringLiteral("constant.wav"));
    // A different constant on each side, so that swapped channels or a wrong gain show at once.
    vidTWav(constant, 44100, 2, 10.0, [](int64_t, int c) { return c == 0 ? 0.5 : -0.25; });
    struct Cas {
        double duree;
        int64_t trames;
        double debutFondu;
    };
    // The fade lasts one second, or the whole duration if that is shorter: 4 s gives 176400 frames
    // fading from 3 s, and 0.5 s gives 22050 fading from the start. Zero and negative durations
    // give no samples but are not errors.
    for (const Cas& k : {Cas{4.0, 176400, 3.0}, Cas{0.5, 22050, 0.0}, Cas{0.0, 0, 0.0}, Cas{-3.0, 0, 0.0}}) {
        SCOPED_TRACE(k.duree);
        const VidTSon s = vidTLireSon(constant, k.duree);
        ASSERT_TRUE(s.ok) << s.raison;
        ASSERT_EQ(int64_t(s.echantillons.size()), 2 * k.trames);
        double pire = 0;
        for (int64_t i = 0; i < k.trames; ++i) {
            const double t = double(i) / 44100;
            // The gain is linear: for 4 s, t = 3.5 gives 0.5 / 1 = 0.5; for 0.5 s, t = 0.25 gives
            // 0.25 / 0.5 = 0.5.
            const double g = t < k.debutFondu ? 1.0 : (k.duree - t) / (k.duree - k.debutFondu);
            pire = std::max({pire, std::abs(s.echantillons[std::size_t(2 * i)] - 0.5 * g),
                             std::abs(s.echantillons[std::size_t(2 * i + 1)] + 0.25 * g)});
        }
        EXPECT_LT(pire, 1e-4);
    }
    // A sound shorter than the video just ends.
    const VidTSon court = vidTLireSon(constant, 25.0);
    ASSERT_TRUE(court.ok);
    // The result holds the file's 10 s, 441000 frames, with no silence added up to 25 s.
    EXPECT_EQ(court.echantillons.size(), std::size_t(2 * 441000));
}

TEST(VideoSon, MonoAt48kHzPlaysOnBothSidesAt44100) {
    QTemporaryDir dossier;
    const QString mono = dossier.filePath(QStringLiteral("mono.wav"));
    vidTWav(mono, 48000, 1, 3.0, [](int64_t i, int) { return 0.4 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0); });
    const VidTSon s = vidTLireSon(mono, 2.0);
    ASSERT_TRUE(s.ok) << s.raison;
    ASSERT_EQ(s.echantillons.size(), std::size_t(2 * 88200));
    double energie = 0, difference = 0;
    // Stops at frame 44100, where the fade of a 2 s sound begins.
    for (std::size_t i = 44100 / 10; i < 44100; ++i) {  // the first second, past the resampler's start
        energie += double(s.echantillons[2 * i]) * s.echantillons[2 * i];
        difference = std::max(difference, double(std::abs(s.echantillons[2 * i] - s.echantillons[2 * i + 1])));
    }
    // 0.4 / √2 is 0.283; a mono signal spread at -3 dB to each side would give 0.2 and fail.
    EXPECT_NEAR(std::sqrt(energie / (44100 - 4410)), 0.4 / std::sqrt(2.0), 0.01);  // level kept
    EXPECT_LT(difference, 1e-6);
}

TEST(VideoSon, AbsurdSampleRatesStayWithinMemory) {
    // 100,000 samples at 1 Hz would be 4.4 billion frames at 44.1 kHz: only
    // what the video needs is made, a block at a time.
    QTemporaryDir dossier;
    const QString lent = dossier.filePath(QStringLiteral("lent.wav"));
    vidTWav(lent, 1, 1, 100000.0, [](int64_t i, int) { return (i % 2) ? 0.3 : -0.3; });
    const VidTSon s = vidTLireSon(lent, 2.0);
    ASSERT_TRUE(s.ok) << s.raison;
    EXPECT_EQ(s.echantillons.size(), std::size_t(2 * 88200));
    // And a rate past any recording is refused rather than given a giant filter.
    const QString rapide = dossier.filePath(QStringLiteral("rapide.wav"));
    // The file itself is small, 6536 frames; the rate in its header is enough for the refusal.
    vidTWav(rapide, 65361442, 2, 0.0001, [](int64_t, int) { return 0.1; });
    const VidTSon r = vidTLireSon(rapide, 2.0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.raison, "lecture impossible (fréquence d'échantillonnage non prise en charge : 65361442 Hz)");
}

TEST(VideoSon, UnreadableSoundFiles) {
    QTemporaryDir dossier;
    const QString texte = dossier.filePath(QStringLiteral("bruit.wav"));
    ecrireOctets(texte, QByteArray(3000, 'x'));
    VidTSon s = vidTLireSon(texte, 2);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.raison.rfind("lecture impossible (", 0), 0u) << s.raison;
    s = vidTLireSon(dossier.filePath(QStringLiteral("absent.wav")), 2);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.raison, "lecture impossible (No such file or directory)");
    s = vidTLireSon(dossier.path(), 2);
    EXPECT_EQ(s.raison, "lecture impossible (pas un fichier ordinaire)");
    // A float WAV with NaN and infinities: silence in their place.
    {
        QByteArray o;
        const auto u16 = [&](uint32_t v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); };
        const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
        const float valeurs[4] = {0.25f, std::nanf(""), INFINITY, -0.5f};
        o += "RIFF";
        u32(36 + 4 * 4 * 1000);
        o += "WAVEfmt ";
        // vidTWav writes 16-bit integers, so this header is built by hand: tag 3 for IEEE float,
        // one channel, 4 bytes a frame and 32 bits a sample.
        u32(16), u16(3), u16(1), u32(44100), u32(44100 * 4), u16(4), u16(32);
        o += "data";
        u32(4 * 4 * 1000);
        for (int i = 0; i < 1000; ++i) o += QByteArray(reinterpret_cast<const char*>(valeurs), sizeof valeurs);
        const QString flottant = dossier.filePath(QStringLiteral("flottant.wav"));
        ecrireOctets(flottant, o);
        s = vidTLireSon(flottant, 2.0);
        ASSERT_TRUE(s.ok) << s.raison;
        ASSERT_EQ(s.echantillons.size(), std::size_t(2 * 4000));
        // Each mono frame comes out twice, so i / 2 is its index: samples 2 and 3 come from the
        // NaN, 4 and 5 from the infinity, and the -0.5 after them is intact.
        for (std::size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(s.echantillons[i], (std::array<float, 4>{0.25f, 0, 0, -0.5f})[i / 2]);
    }
    // A WAV cut in the middle of its data gives what it has.
    const QString entier = dossier.filePath(QStringLiteral("entier.wav"));
    vidTWav(entier, 44100, 2, 1.0, vidTLa);
    const QString coupe = dossier.filePath(QStringLiteral("coupe.wav"));
    // The header, 22050 whole stereo frames and 3 bytes of another, while the header still
    // announces 44100 frames. The incomplete frame is dropped.
    ecrireOctets(coupe, lireOctets(entier).left(44 + 4 * 22050 + 3));
    s = vidTLireSon(coupe, 1.0);
    ASSERT_TRUE(s.ok) << s.raison;
    EXPECT_EQ(s.echantillons.size(), std::size_t(2 * 22050));
}

}  // namespace
}  // namespace vantorel::video
