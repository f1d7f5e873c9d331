/*
 * Compares the reduced JPEG read used by the sorting analysis with the shared decoder's full read,
 * from the scale chosen by numerateurDct up to the reject candidates. Two roads,
 * parDecodeurPartage and parLectureReduite, both end in ramenerPourAnalyse, so their pictures and
 * measures can be compared directly. parLesDeuxLecteurs keeps the camera pictures of both roads
 * for the whole process, which lets two tests share the decoding. The later tests cover damaged
 * input, the road chosen by AnalyseurTri::chargerParDefaut, and the pooled analysis with its store
 * and its stop. Several tests skip when the camera photos are missing.
 */
#include "auto/tri/lecture_reduite.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

#include "auto/tri/analyseur_tri.h"
#include "auto/tri/candidats.h"
#include "auto/tri/magasin_tri.h"
#include "engine/decode/rendered_image.h"
#include "people/indexation.h"

namespace vantorel::tri {
namespace lecture_reduite_test {

// Sorted by name, so that photo ids built from the list stay the same from run to run. A missing
// folder gives an empty list, on which callers skip or leave out the camera part.
QStringList jpegsCamera() {
    const QDir d(QDir(QStringLiteral(ARL_TESTDATA_DIR)).filePath(QStringLiteral("jpeg")));
    QStringList chemins;
    for (const QString& n : d.entryList({QStringLiteral("*.JPG"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        chemins << d.filePath(n);
    return chemins;
}

// The shared decoder's road, as the analysis took it before the reduced read.
QImage parDecodeurPartage(const QString& chemin) {
    std::string erreur;
    return ramenerPourAnalyse(qimageDepuisRgb(apercuSRGB8(QFile::encodeName(chemin).toStdString(), 1024, &erreur)));
}

QImage parLectureReduite(const QString& chemin, std::string* erreur = nullptr) {
    return ramenerPourAnalyse(jpegPourAnalyse(QFile::encodeName(chemin).toStdString(), 1024, erreur));
}

// A camera photo through both readers, read once per process: the test
// material is read-only and both roads give the same picture each time.
struct LuesDeuxFois {
    QImage avant, apres;
    std::string erreur;
};
const LuesDeuxFois& parLesDeuxLecteurs(const QString& chemin) {
    // The returned reference stays valid when later photos are added, since std::map does not move
    // its nodes; a vector would not give that. Nothing locks the map, so the calls must come from
    // one thread.
    static std::map<QString, LuesDeuxFois> lues;
    auto it = lues.find(chemin);
    if (it == lues.end()) {
        LuesDeuxFois l;
        l.avant = parDecodeurPartage(chemin);
        l.apres = parLectureReduite(chemin, &l.erreur);
        it = lues.emplace(chemin, std::move(l)).first;
    }
    return it->second;
}

// Mean absolute difference per channel, in levels of 0 to 255: two pictures one level apart
// everywhere give 1.0. Both must have the same size and three bytes per pixel, so callers compare
// the sizes first and stop on a mismatch. Rows go through constScanLine because Qt may pad them.
double ecartMoyen(const QImage& a, const QImage& b) {
    double somme = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i) somme += std::abs(int(p[i]) - int(q[i]));
    }
    return somme / (double(a.width()) * a.height() * 3);
}

PhotoATrier photo(qint64 id, const QString& chemin) {
    PhotoATrier p;
    p.id = id;
    p.chemin = chemin;
    p.reglages = "{}";
    // One date for all: the photos share a minute, so three or more of them form a minute series
    // in proposerCandidats.
    p.dateCapture = QStringLiteral("2026-06-01T10:15:00");
    return p;
}

TEST(LectureReduite, TheScaleIsTheSmallestEighthStillCoveringTheTarget) {
    struct Cas {
        int cote, cible, attendu;
    };
    // The side is multiplied by m / 8 and rounded up. 4032 needs 3, since 2 / 8 gives 1008 and 3 /
    // 8 gives 1512, while 4096 stops at 2, which gives exactly 1024. A side already under the
    // target keeps 8, the full scale, and so does a side of 0.
    for (const Cas& c : {Cas{6000, 1024, 2}, Cas{4608, 1024, 2}, Cas{4032, 1024, 3}, Cas{4096, 1024, 2},
                         Cas{2880, 1024, 3}, Cas{2400, 1024, 4}, Cas{1500, 1024, 6}, Cas{1024, 1024, 8},
                         Cas{800, 1024, 8}, Cas{8200, 1024, 1}, Cas{0, 1024, 8}}) {
        EXPECT_EQ(numerateurDct(c.cote, c.cible), c.attendu) << c.cote;
        const int m = numerateurDct(c.cote, c.cible);
        // At 8 the picture may be smaller than the target, as 800 is against 1024, so covering it
        // is only required below 8.
        if (c.cote > 0 && m < 8) {
            EXPECT_GE((c.cote * m + 7) / 8, c.cible) << c.cote;
        }
        // One eighth less has to fall short of the target, which proves that m is the smallest; 1
        // has nothing below it.
        if (c.cote > 0 && m > 1) {
            EXPECT_LT((c.cote * (m - 1) + 7) / 8, c.cible) << c.cote;
        }
    }
}

// Without a colour space the reduced read keeps the bytes as they are: the
// shared road (sRGB decoding table, then encoding) gives every level back.
TEST(LectureReduite, TheSrgbRoadGivesEveryLevelBack) {
    QTemporaryDir dossier;
    QImage niveaux(256, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x) {
            uchar* p = niveaux.scanLine(y) + 3 * x;
            p[0] = uchar(x);
            p[1] = uchar(255 - x);
            // 7 is odd, so x * 7 modulo 256 runs through all 256 values. Each of the three
            // channels thus carries every level once per row, in a different order.
            p[2] = uchar((x * 7) & 255);
        }
    const QString chemin = dossier.filePath(QStringLiteral("niveaux.png"));
    ASSERT_TRUE(niveaux.save(chemin, "PNG"));
    std::string erreur;
    // PNG is lossless and the target of 0 leaves the size alone, as the next check confirms, so a
    // differing byte points to the colour conversion.
    const QImage lue = qimageDepuisRgb(apercuSRGB8(QFile::encodeName(chemin).toStdString(), 0, &erreur));
    ASSERT_EQ(lue.size(), niveaux.size()) << erreur;
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(lue.constScanLine(y), niveaux.constScanLine(y), 256 * 3), 0) << y;
}

// Each camera photo read reduced against the shared decoder's full road:
// the same size and orientation, pixels within a few levels, the measures
// within the tolerance below.
TEST(LectureReduite, CameraPhotosMeasureAsThroughTheSharedDecoder) {
    const QStringList chemins = jpegsCamera();
    if (chemins.isEmpty()) GTEST_SKIP() << "the camera photos are missing";
    const bool afficher = std::getenv("ARL_TRI_ECARTS") != nullptr;
    for (const QString& c : chemins) {
        const LuesDeuxFois& lues = parLesDeuxLecteurs(c);
        const QImage& avant = lues.avant;
        const QImage& apres = lues.apres;
        const std::string& erreur = lues.erreur;
        ASSERT_FALSE(avant.isNull()) << c.toStdString();
        ASSERT_FALSE(apres.isNull()) << c.toStdString() << " " << erreur;
        ASSERT_EQ(apres.size(), avant.size()) << c.toStdString();
        const double ecart = ecartMoyen(avant, apres);
        EXPECT_LT(ecart, 2.5) << c.toStdString();
        // Without a detector no face is measured, so the centre sharpness is compared, relative to
        // the shared decoder's value: 50 against 54 gives 0.08 and passes, 50 against 56 gives
        // 0.12 and fails.
        const AnalysePhoto ma = mesurerImage(avant, nullptr);
        const AnalysePhoto mb = mesurerImage(apres, nullptr);
        const double relatif = std::abs(mb.netteteCentre - ma.netteteCentre) / ma.netteteCentre;
        EXPECT_LT(relatif, 0.10) << c.toStdString() << " " << ma.netteteCentre << " " << mb.netteteCentre;
        if (afficher)
            std::printf("%-40s %4dx%-4d écart %.2f  netteté %.2f -> %.2f (%+.2f %%)\n",
                        QFileInfo(c).fileName().toUtf8().constData(), apres.width(), apres.height(), ecart,
                        ma.netteteCentre, mb.netteteCentre, 100.0 * (mb.netteteCentre - ma.netteteCentre) / ma.netteteCentre);
    }
}

// A series of the camera photos and of blurred copies of them: the reject
// candidates, their recommendations and ratios' side of every threshold
// are the same through either reader.
TEST(LectureReduite, TheDecisionsAreTheSameThroughEitherReader) {
    const QStringList chemins = jpegsCamera();
    if (chemins.isEmpty()) GTEST_SKIP() << "the camera photos are missing";
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    std::vector<PhotoATrier> photos;
    for (const QString& c : chemins) {
        const QSize taille = QImageReader(c).size();
        ASSERT_TRUE(taille.isValid()) << c.toStdString();
        photos.push_back(photo(qint64(photos.size()) + 1, c));
        // Blurred copies (a reduction and enlargement by 4 and 12) of the
        // photos whose reduced read takes another scale than the halvings.
        const int m = numerateurDct(std::max(taille.width(), taille.height()), 1024);
        // Only scales of 3, 5, 6 or 7 eighths get copies: a side of 4032, read at 3, does, and a
        // side of 6000, read at 2, does not.
        if (m == 1 || m == 2 || m == 4 || m == 8) continue;
        const QImage source(c);
        for (int f : {4, 12}) {
            const QString copie = dossier.filePath(QStringLiteral("%1_%2.jpg").arg(photos.size()).arg(f));
            // Shrinking to a quarter or a twelfth and enlarging again removes fine detail but
            // restores the size, so the copy is read at the same scale as its source.
            const QImage flou = source.scaled(source.width() / f, source.height() / f, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation)
                                    .scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ASSERT_TRUE(flou.save(copie, "JPEG", 90));
            photos.push_back(photo(qint64(photos.size()) + 1, copie));
        }
    }
    std::vector<AnalysePhoto> avant, apres;
    for (const PhotoATrier& p : photos) {
        if (chemins.contains(p.chemin)) {
            // Camera photos come from the shared cache. The copies live in this test's temporary
            // folder and are read directly, which keeps them out of a cache that lasts as long as
            // the process.
            const LuesDeuxFois& lues = parLesDeuxLecteurs(p.chemin);
            avant.push_back(mesurerImage(lues.avant, nullptr));
            apres.push_back(mesurerImage(lues.apres, nullptr));
        } else {
            avant.push_back(mesurerImage(parDecodeurPartage(p.chemin), nullptr));
            apres.push_back(mesurerImage(parLectureReduite(p.chemin), nullptr));
        }
        // mesurerImage sees only the pixels, so the id and the fingerprint that tie an analysis to
        // its photo are set here.
        avant.back().photoId = apres.back().photoId = p.id;
        avant.back().empreinte = apres.back().empreinte = std::to_string(p.id);
        ASSERT_TRUE(avant.back().valide && apres.back().valide) << p.chemin.toStdString();
    }
    const std::vector<Candidat> ca = proposerCandidats(photos, avant, {});
    const std::vector<Candidat> cb = proposerCandidats(photos, apres, {});
    ASSERT_FALSE(ca.empty());
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t i = 0; i < ca.size(); ++i) {
        EXPECT_EQ(ca[i].photoId, cb[i].photoId);
        EXPECT_EQ(ca[i].moinsNet, cb[i].moinsNet);
        EXPECT_EQ(ca[i].rejetRecommande, cb[i].rejetRecommande);
        EXPECT_EQ(ca[i].confianceForte, cb[i].confianceForte);
        EXPECT_NEAR(ca[i].rapportMediane, cb[i].rapportMediane, 0.05) << ca[i].photoId;
    }
}

TEST(LectureReduite, BadInputIsRefusedWithAReason) {
    QTemporaryDir dossier;
    const QStringList chemins = jpegsCamera();
    QByteArray vrai;
    if (!chemins.isEmpty()) {
        QFile f(chemins.front());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        vrai = f.readAll();
    }
    struct Cas {
        const char* nom;
        QByteArray octets;
    };
    // Without camera photos vrai is empty and the last case repeats the first. constData of an
    // empty QByteArray is not null, so the empty case tests a length of 0 and not a null pointer.
    const std::vector<Cas> cas = {
        {"vide", QByteArray()},
        {"texte", QByteArray("pas une image")},
        {"entete seul", QByteArray::fromHex("ffd8ffe000104a46494600")},
        {"tronque", vrai.left(2000)},
    };
    for (const Cas& c : cas) {
        std::string erreur;
        const QImage r = jpegPourAnalyseMemoire(reinterpret_cast<const uint8_t*>(c.octets.constData()),
                                                size_t(c.octets.size()), 1024, &erreur);
        EXPECT_TRUE(r.isNull()) << c.nom;
        EXPECT_FALSE(erreur.empty()) << c.nom;
    }
    // An EXIF offset near 2^32 reads as no orientation.
    std::string texte;
    const QImage exif = jpegPourAnalyse(
        QFile::encodeName(QDir(QStringLiteral(ARL_TESTDATA_DIR)).filePath(QStringLiteral("hostile/image_exif_ifd_offset_wrap.jpg")))
            .toStdString(),
        1024, &texte);
    EXPECT_TRUE(!exif.isNull() || !texte.empty());
    // A FIFO is refused without waiting on it; a folder too.
    const std::string fifo = QFile::encodeName(dossier.filePath(QStringLiteral("f.jpg"))).toStdString();
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string erreur;
    EXPECT_TRUE(jpegPourAnalyse(fifo, 1024, &erreur).isNull());
    EXPECT_FALSE(erreur.empty());
    erreur.clear();
    EXPECT_TRUE(jpegPourAnalyse(QFile::encodeName(dossier.path()).toStdString(), 1024, &erreur).isNull());
    EXPECT_FALSE(erreur.empty());
}

// Damaged copies of a small JPEG (bytes changed, cut short) give a picture
// or a reason, never a crash.
TEST(LectureReduite, DamagedBytesGiveAPictureOrAReason) {
    QImage petite(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) petite.setPixel(x, y, qRgb(x * 2, y * 3, (x ^ y) & 255));
    QByteArray octets;
    QBuffer tampon(&octets);
    ASSERT_TRUE(tampon.open(QIODevice::WriteOnly));
    ASSERT_TRUE(petite.save(&tampon, "JPEG", 80));
    std::mt19937 gen(11);
    int images = 0, refus = 0;
    for (int essai = 0; essai < 300; ++essai) {
        QByteArray abime = octets;
        // Starting at 2 leaves the first two bytes, the JPEG start marker, in place, so a damaged
        // copy still begins as a JPEG. The same range, taken from the full length, serves for the
        // cut, which therefore leaves at least 2 bytes.
        std::uniform_int_distribution<int> position(2, int(abime.size()) - 1);
        for (int k = 0; k < 1 + essai % 4; ++k) abime[position(gen)] = char(gen() & 255);
        if (essai % 3 == 0) abime.truncate(position(gen));
        std::string erreur;
        // Odd rounds aim at 16, which for an intact side of 96 means 2 / 8, or 24 pixels; even
        // rounds aim at 1024 and ask for the full scale. Both paths of the decoder meet damaged
        // bytes.
        const QImage r = jpegPourAnalyseMemoire(reinterpret_cast<const uint8_t*>(abime.constData()), size_t(abime.size()),
                                                essai % 2 ? 16 : 1024, &erreur);
        if (r.isNull()) {
            EXPECT_FALSE(erreur.empty()) << essai;
            ++refus;
        } else {
            EXPECT_LE(std::max(r.width(), r.height()), 1024);
            ++images;
        }
    }
    // Both outcomes must occur: if all copies were refused, or none, one branch of the loop would
    // have checked nothing.
    EXPECT_GT(images, 0);
    EXPECT_GT(refus, 0);
}

// A CMYK JPEG goes to the shared decoder; a camera JPEG is read reduced.
TEST(LectureReduite, TheDefaultLoaderFallsBackOnTheSharedDecoder) {
    const QString chemin =
        QDir(QStringLiteral(ARL_TESTDATA_DIR)).filePath(QStringLiteral("hostile/image_cmyk_noprofile_recursion.jpg"));
    if (!QFile::exists(chemin)) GTEST_SKIP() << "the CMYK file is missing";
    std::string refus;
    EXPECT_TRUE(jpegPourAnalyse(QFile::encodeName(chemin).toStdString(), 1024, &refus).isNull());
    EXPECT_FALSE(refus.empty());
    QString source, erreur;
    const QImage image = AnalyseurTri::chargerParDefaut(photo(1, chemin), QString(), &source, &erreur);
    ASSERT_FALSE(image.isNull()) << erreur.toStdString();
    EXPECT_EQ(source, QString::fromUtf8("décodeur partagé"));
    EXPECT_EQ(image.size(), QSize(16, 8));

    const QStringList chemins = jpegsCamera();
    if (chemins.isEmpty()) GTEST_SKIP() << "the camera photos are missing";
    const QImage camera = AnalyseurTri::chargerParDefaut(photo(2, chemins.front()), QString(), &source, &erreur);
    ASSERT_FALSE(camera.isNull()) << erreur.toStdString();
    EXPECT_EQ(source, QString::fromUtf8("JPEG réduit au décodage"));
}

// A RAW's embedded preview of 1024 or more is read reduced, upright, as
// the whole preview reduced afterwards; a smaller one leaves the demosaic.
TEST(LectureReduite, ARawsLargePreviewIsReadReduced) {
    const QDir d(QDir(QStringLiteral(ARL_TESTDATA_DIR)).filePath(QStringLiteral("raw")));
    int lus = 0;
    for (const QString& n : d.entryList({QStringLiteral("*.CRW"), QStringLiteral("*.KDC"), QStringLiteral("*.dng")},
                                        QDir::Files, QDir::Name)) {
        const QString c = d.filePath(n);
        const std::string ch = QFile::encodeName(c).toStdString();
        // The whole preview decides which branch applies. If it is null or shorter than 1024 on
        // its long side, the reduced read must refuse with a reason and the loader must name
        // another source.
        const QImage entier = embeddedPreviewToQImage(ch);
        std::string erreur;
        const QImage reduit = apercuRawPourAnalyse(ch, 1024, &erreur);
        QString source, message;
        const QImage charge = AnalyseurTri::chargerParDefaut(photo(1, c), QString(), &source, &message);
        if (entier.isNull() || std::max(entier.width(), entier.height()) < 1024) {
            EXPECT_TRUE(reduit.isNull()) << n.toStdString();
            EXPECT_FALSE(erreur.empty()) << n.toStdString();
            EXPECT_NE(source, QString::fromUtf8("aperçu du boîtier")) << n.toStdString();
            continue;
        }
        ++lus;
        ASSERT_FALSE(reduit.isNull()) << n.toStdString() << " " << erreur;
        const QImage attendu = ramenerPourAnalyse(entier);
        ASSERT_EQ(reduit.size(), attendu.size()) << n.toStdString();
        EXPECT_LT(ecartMoyen(reduit, attendu), 2.5) << n.toStdString();
        EXPECT_EQ(source, QString::fromUtf8("aperçu du boîtier")) << n.toStdString();
        EXPECT_EQ(charge.size(), attendu.size()) << n.toStdString();
    }
    if (lus == 0) GTEST_SKIP() << "no RAW with a preview of 1024 pixels or more";
}

// The analyser's window on the engine's pool gives, in order, what one photo
// at a time gives (a replaced loader takes them one at a time).
TEST(LectureReduite, ThePooledAnalysisEqualsOnePhotoAtATime) {
    const QStringList chemins = jpegsCamera();
    if (chemins.isEmpty()) GTEST_SKIP() << "the camera photos are missing";
    QTemporaryDir dossier;
    std::vector<PhotoATrier> photos;
    // The list goes round the camera photos again when there are fewer than 11. The same file
    // under another id is measured again, so the first run still counts 11 measured.
    for (int i = 0; i < 11; ++i) photos.push_back(photo(i + 1, chemins[i % chemins.size()]));
    photos.push_back(photo(99, dossier.filePath(QStringLiteral("absente.jpg"))));
    // Each analyser needs its own store: with a shared one the second run would be answered from
    // the results of the first. The stores are declared after the folder that holds their files
    // and before the analysers built on them, so destruction runs from the analysers to the stores
    // to the folder.
    MagasinTri m1, m2;
    ASSERT_TRUE(m1.ouvrir(dossier.filePath(QStringLiteral("a.tri.sqlite"))));
    ASSERT_TRUE(m2.ouvrir(dossier.filePath(QStringLiteral("b.tri.sqlite"))));
    AnalyseurTri groupe(m1), seul(m2);
    seul.chargeur = [](const PhotoATrier& p, QString* source, QString* erreur) {
        return AnalyseurTri::chargerParDefaut(p, QString(), source, erreur);
    };
    std::vector<int32_t> faites;
    // push_back has no lock, so the progress calls have to come one at a time. They count from 1
    // to 12, the missing photo included.
    const BilanTri a = groupe.analyser(photos, [&](int32_t f, int32_t) { faites.push_back(f); });
    const BilanTri b = seul.analyser(photos, {});
    ASSERT_EQ(faites.size(), photos.size());
    for (size_t i = 0; i < faites.size(); ++i) EXPECT_EQ(faites[i], int32_t(i) + 1);
    EXPECT_EQ(a.mesurees, 11);
    EXPECT_EQ(a.echecs, 1);
    ASSERT_EQ(a.analyses.size(), b.analyses.size());
    for (size_t i = 0; i < a.analyses.size(); ++i) {
        EXPECT_EQ(a.analyses[i].photoId, b.analyses[i].photoId);
        EXPECT_EQ(a.analyses[i].valide, b.analyses[i].valide);
        // Exact equality: both runs load with chargerParDefaut and measure the same pixels, so the
        // pool must not change a single bit of the result.
        EXPECT_EQ(a.analyses[i].netteteCentre, b.analyses[i].netteteCentre);
        EXPECT_EQ(a.analyses[i].source, b.analyses[i].source);
    }
    const BilanTri c = groupe.analyser(photos, {});
    EXPECT_EQ(c.depuisCache, 11);
}

// A stop asked at the first photo keeps the photos begun with it, begins no
// other and stores nothing beyond.
TEST(LectureReduite, AStopKeepsThePhotosBegunAndBeginsNoOther) {
    const QStringList chemins = jpegsCamera();
    if (chemins.isEmpty()) GTEST_SKIP() << "the camera photos are missing";
    const int32_t ensemble = AnalyseurTri::photosEnsemble();
    std::vector<PhotoATrier> photos;
    // Two photos more than one window holds: the first window is finished after the stop, and the
    // last two show that no second window begins.
    for (int32_t i = 0; i < ensemble + 2; ++i) photos.push_back(photo(i + 1, chemins[i % chemins.size()]));
    QTemporaryDir dossier;
    MagasinTri magasin;
    ASSERT_TRUE(magasin.ouvrir(dossier.filePath(QStringLiteral("c.tri.sqlite"))));
    AnalyseurTri arrete(magasin);
    const BilanTri d = arrete.analyser(photos, [&](int32_t f, int32_t) {
        if (f == 1) arrete.arretDemande.store(true);
    });
    EXPECT_TRUE(d.annule);
    EXPECT_EQ(d.analyses.size(), size_t(ensemble));
    EXPECT_EQ(d.mesurees, ensemble);
    // The store is asked by id and by the fingerprint of the file. Indexes 0 to ensemble - 1 must
    // be found there, and the last two must not.
    for (size_t i = 0; i < photos.size(); ++i)
        EXPECT_EQ(magasin.analyse(photos[i].id, people::empreinteFichier(QFile::encodeName(photos[i].chemin).toStdString(),
                                                                         nullptr))
                      .has_value(),
                  int32_t(i) < ensemble)
            << i;
}

// ARL_TRI_CHRONO: the time of each step on the camera photos (no check).
TEST(LectureReduite, StepTimesWhenAsked) {
    if (std::getenv("ARL_TRI_CHRONO") == nullptr) GTEST_SKIP() << "ARL_TRI_CHRONO unset";
    const QStringList chemins = jpegsCamera();
    for (const QString& c : chemins) {
        const std::string ch = QFile::encodeName(c).toStdString();
        QElapsedTimer t;
        t.start();
        people::empreinteFichier(ch, nullptr);
        const double e = t.nsecsElapsed() / 1e6;
        QFile f(c);
        f.open(QIODevice::ReadOnly);
        // The file is read before the clock restarts, so b covers the decoding alone, while l
        // below starts from the path and also includes reading the file.
        const QByteArray octets = f.readAll();
        t.restart();
        int sens = 0;
        const std::optional<ImageLue> brute =
            lireJpegReduit(reinterpret_cast<const uint8_t*>(octets.constData()), size_t(octets.size()), 1024, &sens, nullptr);
        const double b = t.nsecsElapsed() / 1e6;
        t.restart();
        const QImage r = jpegPourAnalyse(ch, 1024, nullptr);
        const double l = t.nsecsElapsed() / 1e6;
        // No line break here: the other times complete the line once they have been taken. A
        // decoding that failed prints 0x0.
        std::printf("décodage seul %.1f ms (%dx%d) ", b, brute ? brute->width : 0, brute ? brute->height : 0);
        t.restart();
        const QImage p = parDecodeurPartage(c);
        const double d = t.nsecsElapsed() / 1e6;
        t.restart();
        mesurerImage(r, nullptr);
        const double m = t.nsecsElapsed() / 1e6;
        std::printf("%-40s empreinte %.1f  réduit %.1f  partagé %.1f  mesure %.1f ms\n",
                    QFileInfo(c).fileName().toUtf8().constData(), e, l, d, m);
    }
}

}  // namespace lecture_reduite_test
}  // namespace vantorel::tri
