/*
 * Exports slideshows to real MP4 files in a temporary folder and checks what comes out. The images
 * are plain colours, one per photo, so a decoded centre pixel tells which view is on screen and
 * how far a fade has gone. The report returned by the export is compared with the expected time
 * line, then ffprobe and ffmpeg, where installed, read the file independently. The failure tests
 * put their own callbacks in place of the progress, the image source or the file reader, and
 * compare the destination byte for byte with the video that was there before.
 */
#include "diaporama/diaporama_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>

#include "tests/export/export_test_support.h"

namespace vantorel::diaporama {
namespace {

using testexport::lancer;
using testexport::outil;
using testexport::Sortie;

// The messages put a non-breaking space before the colon; an ordinary space would make the
// comparisons fail.
const QChar kNbspExport(0x00A0);
// Picked by (id - 1) % 4: photo 1 is red, 2 blue, 3 green and 4 yellow.
const QRgb kCouleurs[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 255, 0)};

// The paths need not exist, since SourceCouleurs paints its images without opening a file.
PhotoRecord photo(int id) {
    PhotoRecord p;
    p.id = id;
    p.file_path = "/photos/v" + std::to_string(id) + ".jpg";
    p.file_name = "v" + std::to_string(id) + ".jpg";
    p.file_size = 1000 + id;
    return p;
}

// Views of the photos 1..n, 4 s each, 320 × 180 at 30 frames per second.
DiaporamaProjet projet(int n, double transition = 0.5) {
    // Neighbouring views overlap for the length of the transition, so the film lasts 4n - (n - 1)
    // × transition. At 0.5 s, three views give 11 s or 330 frames, and two give 7.5 s or 225
    // frames.
    DiaporamaProjet p;
    p.nom = QStringLiteral("Essai");
    p.largeur = 320;
    p.hauteur = 180;
    p.transition_s = transition;
    for (int i = 1; i <= n; ++i) {
        const PhotoRecord r = photo(i);
        p.entrees.append({r.id, r.file_size, QString::fromStdString(r.file_path.str()),
                          QString::fromStdString(r.file_name.str()), 4});
    }
    return p;
}

// A plain colour per photo id, counted.
struct SourceCouleurs {
    // The function returned by source() holds its own reference to the counter, so it stays valid
    // after a temporary SourceCouleurs{} is gone, while a named one can still read the count.
    // Being atomic, the counter holds even if the calls come from another thread.
    std::shared_ptr<std::atomic<int>> appels = std::make_shared<std::atomic<int>>(0);
    SourceImages source() const {
        return [appels = appels](const PhotoRecord& r, int cote, QString*, const CancelToken*) {
            ++*appels;
            QImage im(cote, cote * 3 / 4, QImage::Format_RGB32);
            im.fill(kCouleurs[(r.id - 1) % 4]);
            return im;
        };
    }
};

// A WAV file of a 440 Hz sine at half level, 48 kHz stereo.
void ecrireSinus(const QString& chemin, double secondes) {
    const int frequence = 48000;
    const qint64 trames = qint64(secondes * frequence);
    QByteArray o;
    // WAV fields are little-endian; writing them byte by byte gives that order on any machine.
    const auto u16 = [&](quint32 v) { o += char(v & 0xFF), o += char((v >> 8) & 0xFF); };
    const auto u32 = [&](quint32 v) { u16(v & 0xFFFF), u16(v >> 16); };
    o += "RIFF";
    // 36 counts the header bytes that follow this field, and a frame takes 4 bytes, two channels
    // of 16 bits. For 20 s that makes 960000 frames and 3840000 bytes of samples, so 3840036 is
    // written here.
    u32(quint32(36 + trames * 4));
    o += "WAVEfmt ";
    // In order: length of this block, PCM, channels, frames per second, bytes per second, bytes
    // per frame, bits per sample.
    u32(16), u16(1), u16(2), u32(frequence), u32(frequence * 4), u16(4), u16(16);
    o += "data";
    u32(quint32(trames * 4));
    for (qint64 i = 0; i < trames; ++i) {
        // The cast through qint16 keeps the two's complement bits of negative samples, which u16
        // then splits into bytes.
        const auto v = quint16(qint16(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 440.0 * double(i) / frequence))));
        u16(v), u16(v);
    }
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(o);
}

class DiaporamaExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dossier_.isValid());
        // An empty path is taken to mean that the tool is absent; the tests then skip, or leave
        // out the checks that need it.
        ffprobe_ = outil("ffprobe");
        ffmpeg_ = outil("ffmpeg");
    }
    QString chemin(const char* nom) const { return dossier_.filePath(QString::fromUtf8(nom)); }
    // Hidden files are listed too, so a temporary file left under a dotted name is noticed.
    QStringList fichiers() const { return QDir(dossier_.path()).entryList(QDir::Files | QDir::Hidden); }
    // The centre pixel of frame n, as ffmpeg decodes it.
    QRgb pixelImage(const QString& video, int n) const {
        // The backslash keeps the comma inside eq() from ending the filter. With -vsync 0 frames
        // pass through without being duplicated or dropped to fit a rate.
        const Sortie s = lancer(ffmpeg_, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), video,
                                          QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(n),
                                          QStringLiteral("-vsync"), QStringLiteral("0"), QStringLiteral("-frames:v"),
                                          QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                                          QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
        // A failed decode gives 0, whose channels are all 0, so the tests' checks for a strong
        // red, green or blue fail.
        if (s.code != 0 || s.sortie.size() != 320 * 180 * 3) return 0;
        // Row 90, column 160, at three bytes per pixel: offset 86880 in a frame of 172800 bytes.
        const auto* p = reinterpret_cast<const uchar*>(s.sortie.constData()) + (90 * 320 + 160) * 3;
        return qRgb(p[0], p[1], p[2]);
    }
    QTemporaryDir dossier_;
    QString ffprobe_, ffmpeg_;
};

TEST_F(DiaporamaExport, ThreeViewsGiveAnH264FileWithItsCrossFades) {
    const QString c = chemin("film.mp4");
    SourceCouleurs couleurs;
    int derniere = 0;
    const DiaporamaResultatVideo r = diaporamaExporter(
        c, projet(3), {photo(1), photo(2), photo(3)},
        [&](int fait, int total, const QString& texte) {
            // Progress must come once per frame, from 1 upwards without a gap; the check after the
            // export then expects it to have stopped at 330.
            EXPECT_EQ(fait, derniere + 1);
            EXPECT_EQ(texte, QStringLiteral("Image %1 sur %2").arg(fait).arg(total));
            derniere = fait;
        },
        nullptr, couleurs.source());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imagesAttendues, 330);
    EXPECT_EQ(r.imagesEcrites, 330);
    EXPECT_EQ(derniere, 330);
    EXPECT_DOUBLE_EQ(r.dureeAttendue, 11.0);
    EXPECT_EQ(*couleurs.appels, 3);  // each photo rendered once
    ASSERT_EQ(r.controles.size(), 4);
    EXPECT_EQ(r.controles[1], QStringLiteral("Dimensions lues%1: 320 × 180").arg(kNbspExport));
    EXPECT_EQ(r.controles[2], QStringLiteral("Images comptées%1: 330 sur 330 attendues").arg(kNbspExport));
    EXPECT_EQ(r.controles[3], QStringLiteral("Piste sonore%1: aucune").arg(kNbspExport));
    EXPECT_TRUE(r.avertissement.isEmpty());
    EXPECT_EQ(fichiers(), QStringList{QStringLiteral("film.mp4")});

    // The checks above need no outside tool, so they have already run when the test is skipped
    // here.
    if (ffprobe_.isEmpty() || ffmpeg_.isEmpty()) GTEST_SKIP() << "ffprobe/ffmpeg absents";
    const Sortie s = lancer(ffprobe_, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                       QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                       QStringLiteral("stream=codec_name,profile,width,height,r_frame_rate,nb_read_frames,has_b_frames"),
                                       QStringLiteral("-of"), QStringLiteral("json"), c});
    ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
    const QJsonObject v = QJsonDocument::fromJson(s.sortie).object().value(QStringLiteral("streams")).toArray().at(0).toObject();
    EXPECT_EQ(v.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(v.value(QStringLiteral("profile")).toString(), QStringLiteral("High"));
    EXPECT_EQ(v.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(v.value(QStringLiteral("height")).toInt(), 180);
    EXPECT_EQ(v.value(QStringLiteral("r_frame_rate")).toString(), QStringLiteral("30/1"));
    EXPECT_EQ(v.value(QStringLiteral("nb_read_frames")).toString(), QStringLiteral("330"));
    EXPECT_EQ(v.value(QStringLiteral("has_b_frames")).toInt(), 0);

    const Sortie types = lancer(ffprobe_, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                           QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=pict_type"),
                                           QStringLiteral("-of"), QStringLiteral("csv=p=0"), c});
    ASSERT_EQ(types.code, 0);
    // Key frames at most 2 × 30 frames apart, the last one included.
    int derniereCle = 0, plusLongEcart = 0, images = 0;
    for (const QByteArray& ligne : types.sortie.split('\n')) {
        const QByteArray t = ligne.trimmed();
        if (t.isEmpty()) continue;
        EXPECT_NE(t, QByteArray("B"));
        if (t == "I") {
            // The distance from the previous key frame. With key frames at 0, 60 and so on up to
            // 300, the first gives 0 and the others 60.
            plusLongEcart = std::max(plusLongEcart, images - derniereCle);
            derniereCle = images;
        }
        ++images;
    }
    // The frames after the last key frame count as a gap as well: 330 - 300 = 30 in that example.
    // A file without a key frame would give 330 and fail.
    plusLongEcart = std::max(plusLongEcart, images - derniereCle);
    EXPECT_EQ(images, 330);
    EXPECT_LE(plusLongEcart, 60);
    EXPECT_GT(plusLongEcart, 0);

    const auto proche = [](QRgb p, int r, int g, int b, int tol) {
        return std::abs(qRed(p) - r) <= tol && std::abs(qGreen(p) - g) <= tol && std::abs(qBlue(p) - b) <= tol;
    };
    // Frames 90 and 130, at 3 s and 4.33 s, lie on either side of the fade, which runs from 3.5 to
    // 4 s. Frame 300, at 10 s, is well inside the third view, which begins at 7 s.
    const QRgb rouge = pixelImage(c, 90), bleu = pixelImage(c, 130), fondu = pixelImage(c, 112), vert = pixelImage(c, 300);
    EXPECT_TRUE(proche(rouge, 255, 0, 0, 12)) << std::hex << rouge;
    EXPECT_TRUE(proche(bleu, 0, 0, 255, 12)) << std::hex << bleu;
    EXPECT_TRUE(proche(vert, 0, 255, 0, 12)) << std::hex << vert;
    // t = 3.733 s: 0.467 of the way from red to blue.
    EXPECT_TRUE(proche(fondu, 136, 0, 119, 20)) << std::hex << fondu;
}

TEST_F(DiaporamaExport, TheSoundtrackIsCutAtTheVideoAndFadesOut) {
    if (ffmpeg_.isEmpty()) GTEST_SKIP() << "ffmpeg absent";
    const QString son = chemin("t.wav");
    // Longer than the 11 s film, so the export has to cut it.
    ecrireSinus(son, 20);
    DiaporamaProjet p = projet(3);
    p.audio = son;
    const QString c = chemin("son.mp4");
    const DiaporamaResultatVideo r = diaporamaExporter(c, p, {photo(1), photo(2), photo(3)}, {}, nullptr,
                                                       SourceCouleurs{}.source());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.controles[3].startsWith(QStringLiteral("Piste sonore%1: ").arg(kNbspExport))) << r.controles[3].toStdString();
    EXPECT_TRUE(r.controles[3].endsWith(QStringLiteral(" s (coupée à la durée de la vidéo)")));

    const Sortie pcm = lancer(ffmpeg_, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), c, QStringLiteral("-map"),
                                        QStringLiteral("0:a:0"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                        QStringLiteral("48000"), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    ASSERT_EQ(pcm.code, 0) << pcm.erreurs.toStdString();
    const float* e = reinterpret_cast<const float*>(pcm.sortie.constData());
    const qsizetype n = pcm.sortie.size() / 4;
    EXPECT_NEAR(double(n) / 48000, 11.0, 0.05);
    // RMS level between two times in seconds, with the end held to the samples present. A window
    // without samples gives -1, which fails the check on the full level.
    const auto rms = [&](double t0, double t1) {
        double somme = 0;
        qsizetype k = 0;
        for (qsizetype i = qsizetype(t0 * 48000); i < std::min(n, qsizetype(t1 * 48000)); ++i, ++k) somme += double(e[i]) * e[i];
        return k > 0 ? std::sqrt(somme / double(k)) : -1.0;
    };
    // A sine at half level has an RMS of 0.5 / √2, about 0.354, so 0.2 leaves room for losses. The
    // middle of the film then serves as the reference for its last tenth of a second.
    const double plein = rms(5, 6);
    EXPECT_GT(plein, 0.2);
    EXPECT_LT(rms(double(n) / 48000 - 0.1, double(n) / 48000), 0.15 * plein);
}

TEST_F(DiaporamaExport, MissingPhotosAreSkippedAndTheTimeLineClosesUp) {
    const QString c = chemin("trous.mp4");
    const DiaporamaResultatVideo r =
        diaporamaExporter(c, projet(3), {photo(1), photo(3)}, {}, nullptr, SourceCouleurs{}.source());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.sautees, QStringList{QStringLiteral("v2.jpg")});
    EXPECT_EQ(r.avertissement, QStringLiteral("Photos sautées (absentes du catalogue)%1: v2.jpg").arg(kNbspExport));
    EXPECT_EQ(r.imagesAttendues, 225);  // 4 + 4 - 0.5 = 7.5 s
    if (!ffmpeg_.isEmpty()) {
        // Frame 150 is at 5 s. With v2 gone, the second view is photo 3, green, from 3.5 to 7.5 s;
        // had the gap been kept, green would not start before 7 s.
        const QRgb apres = pixelImage(c, 150);
        EXPECT_GT(qGreen(apres), 240) << std::hex << apres;
    }
}

TEST_F(DiaporamaExport, NothingLeftToExportFailsWithoutTouchingTheDestination) {
    const QString c = chemin("garde.mp4");
    { QFile f(c); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("ancienne vidéo"); }
    const DiaporamaResultatVideo r = diaporamaExporter(c, projet(2), {}, {}, nullptr, SourceCouleurs{}.source());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Aucune photo à exporter (toutes ont disparu du catalogue)."));
    // Both entries are reported as skipped even though the export fails.
    EXPECT_EQ(r.sautees.size(), 2);
    QFile f(c);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ancienne vidéo"));
}

// A failure at any step after the file was begun keeps the video that was at
// the destination and leaves no other file.
TEST_F(DiaporamaExport, FailuresKeepThePreviousVideo) {
    const QString c = chemin("film.mp4");
    ASSERT_TRUE(diaporamaExporter(c, projet(2), {photo(1), photo(2)}, {}, nullptr, SourceCouleurs{}.source()).ok);
    QFile lu(c);
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
    const QByteArray bon = lu.readAll();
    lu.close();
    // Guards the comparisons below: two empty files would also be equal.
    ASSERT_GT(bon.size(), 1000);

    CancelToken jeton;
    struct Cas {
        const char* nom;
        ProgressionExport progression;
        SourceImages source;
        LecteurVideo lecteur;
        QString message;
    } cas[] = {
        {"annulation", [&](int fait, int, const QString&) { if (fait == 40) jeton.cancel(); }, SourceCouleurs{}.source(), {},
         QStringLiteral("Export annulé.")},
        {"annulation pendant un rendu", {},
         [&](const PhotoRecord&, int, QString* e, const CancelToken*) {
             // The source fails because of the cancellation, so the plain message is expected,
             // without the "Rendu impossible" wording that other source failures get.
             jeton.cancel();
             *e = QStringLiteral("Export annulé.");
             return QImage();
         },
         {}, QStringLiteral("Export annulé.")},
        {"source", {},
         [](const PhotoRecord& r, int cote, QString* e, const CancelToken*) {
             // Photo 1 renders normally, so the failure comes from the second photo. The reason
             // the source gives must end the message.
             if (r.id == 2) {
                 *e = QStringLiteral("boom");
                 return QImage();
             }
             QImage im(cote, cote, QImage::Format_RGB32);
             im.fill(Qt::red);
             return im;
         },
         {}, QStringLiteral("Rendu impossible de « v2.jpg »%1: boom").arg(kNbspExport)},
        {"source muette", {}, [](const PhotoRecord&, int, QString*, const CancelToken*) { return QImage(); }, {},
         QStringLiteral("Rendu impossible de « v1.jpg »%1: raison inconnue").arg(kNbspExport)},
        {"relecture", {}, SourceCouleurs{}.source(),
         [](const QString& f) {
             video::InfosVideo i = video::lireInfosVideo(f);
             // The file is really read, then its duration is shifted: 8.5 s against 7.5 s, far
             // more than the one frame, 1/30 s, that is allowed.
             i.duree += 1.0;
             return i;
         },
         QStringLiteral("Durée du fichier écrit inattendue%1: %2 s relus contre %3 s attendus (écart de plus d'une image).")
             .arg(kNbspExport, QLocale().toString(8.5, 'f', 1), QLocale().toString(7.5, 'f', 1))},
        {"dimensions", {}, SourceCouleurs{}.source(),
         [](const QString& f) {
             video::InfosVideo i = video::lireInfosVideo(f);
             // The height stays right at 180, so one wrong dimension is enough for a refusal.
             i.largeur = 640;
             return i;
         },
         QStringLiteral("Dimensions du fichier écrit inattendues%1: 640 × 180 relues contre 320 × 180 attendues.").arg(kNbspExport)},
    };
    for (Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // The first two cases leave the token cancelled; without the reset the later ones would
        // end as cancelled exports.
        jeton.reset();
        const DiaporamaResultatVideo r =
            diaporamaExporter(c, projet(2), {photo(1), photo(2)}, k.progression, &jeton, k.source, k.lecteur);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(fichiers(), QStringList{QStringLiteral("film.mp4")});
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bon);
    }
}

TEST_F(DiaporamaExport, AHardCutSwitchesViewsWithoutAFade) {
    if (ffmpeg_.isEmpty()) GTEST_SKIP() << "ffmpeg absent";
    const QString c = chemin("coupe.mp4");
    SourceCouleurs couleurs;
    const DiaporamaResultatVideo r = diaporamaExporter(c, projet(2, 0), {photo(1), photo(2)}, {}, nullptr, couleurs.source());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Without an overlap, two views of 4 s make 8 s, or 240 frames. The cut falls at 4 s, so frame
    // 119 is the last red one and frame 120 the first blue one.
    EXPECT_EQ(r.imagesAttendues, 240);
    EXPECT_EQ(*couleurs.appels, 2);
    EXPECT_GT(qRed(pixelImage(c, 119)), 240);
    EXPECT_GT(qBlue(pixelImage(c, 120)), 240);
}

}  // namespace
}  // namespace vantorel::diaporama
