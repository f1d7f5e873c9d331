/*
 * Runs lists of photos through the analyser with a real store in a temporary folder. For each
 * photo a fingerprint of the file is looked up in the store, and a miss leads to the loader, the
 * measure and a new row. The loader, the detector and the preview pyramid can all be replaced,
 * which lets the tests count loads, force failures and choose sources. Preview services are shared
 * by the whole process, so the fixture clears them before and after each test. The sums of
 * measured, cached and failed photos show which way each one went.
 */
#include "auto/tri/analyseur_tri.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <filesystem>

#include "auto/tri/magasin_tri.h"
#include "engine/preview/faithful_preview.h"
#include "tests/auto/tri/tri_test_support.h"

namespace vantorel::tri {
namespace {

QString donnees(const char* relatif) { return QDir(QStringLiteral(ARL_TESTDATA_DIR)).filePath(QString::fromUtf8(relatif)); }

PhotoATrier photo(qint64 id, const QString& chemin) {
    PhotoATrier p;
    p.id = id;
    p.chemin = chemin;
    p.reglages = "{}";
    return p;
}

// A preview pyramid that holds one picture of a given size for every photo.
class PyramideFixe : public PyramideApercus {
public:
    explicit PyramideFixe(int cote) : cote_(cote) {}
    std::string dossier() const override { return "/nulle-part"; }
    // Answers every key and level with the same grey picture in a 3:2 shape, so that the size is
    // the one thing the loader can judge it by. A side of 1023 gives a height of 682.
    ImageRgb cachedLevel(const std::string&, int) const override {
        ImageRgb i;
        i.width = cote_;
        i.height = cote_ * 2 / 3;
        i.rgb8.assign(size_t(i.width) * size_t(i.height) * 3, 128);
        return i;
    }

private:
    int cote_;
};

void installerPyramide(int cote) {
    ServicesApercus s;
    // With 0 the services are installed empty, which removes the pyramid left by an earlier call.
    if (cote > 0)
        s.pyramide = [cote](const std::string&) { return std::make_shared<PyramideFixe>(cote); };
    installerServicesApercus(std::move(s));
}

class AnalyseurTriTest : public ::testing::Test {
protected:
    void SetUp() override {
        installerPyramide(0);
        // A fatal failure here keeps the test body from running against a store that is not open.
        ASSERT_TRUE(magasin.ouvrir(dossier.filePath(QStringLiteral("t.vtcat.tri.sqlite"))));
    }
    void TearDown() override { installerPyramide(0); }

    // n small files of their own, each a distinct grey picture.
    std::vector<PhotoATrier> fichiers(int n) {
        std::vector<PhotoATrier> photos;
        for (int i = 0; i < n; ++i) {
            const QString chemin = dossier.filePath(QStringLiteral("p%1.png").arg(i));
            // Width and pattern both change with i, so no two files have the same bytes. Equal
            // files would share a fingerprint, and the counts of cached and measured photos would
            // be wrong.
            QImage image = essais::damier(320 + 16 * i, 240, 4 + i);
            // The ASSERT macros return without a value and cannot be used in a function that
            // returns a vector.
            EXPECT_TRUE(image.save(chemin));
            photos.push_back(photo(i + 1, chemin));
        }
        return photos;
    }

    // Declared before the store so that it is destroyed after it: the database is closed before
    // its folder is removed.
    QTemporaryDir dossier;
    MagasinTri magasin;
};

TEST_F(AnalyseurTriTest, EmptyListReportsTheDetector) {
    AnalyseurTri a(magasin);
    BilanTri b = a.analyser({}, {});
    EXPECT_TRUE(b.analyses.empty());
    EXPECT_FALSE(b.annule);
    EXPECT_FALSE(b.yeuxEvalues);
    // The note about the eyes depends on the detector alone, so it is filled in even when there is
    // nothing to analyse.
    EXPECT_EQ(b.noteYeux, texteYeuxNonEvalues());
    a.detecteur = essais::detection({});
    b = a.analyser({}, {});
    EXPECT_TRUE(b.yeuxEvalues);
    EXPECT_TRUE(b.noteYeux.isEmpty());
}

// A replaced loader takes the photos one at a time: the stop comes between
// two (the default loader's window is in LectureReduite's tests).
TEST_F(AnalyseurTriTest, StopBeforeTheSecondOfThree) {
    AnalyseurTri a(magasin);
    a.chargeur = [](const PhotoATrier& p, QString* source, QString* erreur) {
        return AnalyseurTri::chargerParDefaut(p, QString(), source, erreur);
    };
    // A stop request left over from before must not end the new run at once.
    a.arretDemande = true;  // cleared when the run starts
    std::vector<std::pair<int, int>> appels;
    const BilanTri b = a.analyser(fichiers(3), [&](int fait, int total) {
        appels.emplace_back(fait, total);
        // Progress is reported after a photo is done, so the request made here is seen before the
        // second one begins.
        a.arretDemande = true;
    });
    // A stopped run returns the finished photos alone, not three entries with two of them empty.
    ASSERT_EQ(b.analyses.size(), 1u);
    EXPECT_TRUE(b.annule);
    EXPECT_EQ(appels, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(b.mesurees, 1);
}

TEST_F(AnalyseurTriTest, SecondRunComesFromTheStoreAndEyesAreMeasuredAgain) {
    const std::vector<PhotoATrier> photos = fichiers(3);
    int chargements = 0;
    AnalyseurTri a(magasin);
    a.chargeur = [&](const PhotoATrier& p, QString* source, QString* erreur) {
        ++chargements;
        *source = QStringLiteral("essai");
        // Photo 2 is the second load of the first run, so it fails there. When it is tried again
        // the count is 4 and it succeeds.
        if (p.id == 2 && chargements <= 1 + 1) {
            *erreur = QStringLiteral("pas encore");
            return QImage();
        }
        return essais::damier(640, 480);
    };
    BilanTri b = a.analyser(photos, {});
    EXPECT_EQ(b.mesurees, 2);
    EXPECT_EQ(b.echecs, 1);
    EXPECT_EQ(b.analyses[1].erreur, QStringLiteral("pas encore"));
    // The file could be read even though the picture could not be loaded, so the fingerprint of 64
    // characters is present beside the error.
    EXPECT_EQ(b.analyses[1].empreinte.size(), 64u);
    EXPECT_EQ(b.analyses[0].source, QStringLiteral("essai"));

    // The failed photo is tried again; the others come from the store.
    b = a.analyser(photos, {});
    EXPECT_EQ(b.depuisCache, 2);
    EXPECT_EQ(b.mesurees, 1);
    // Three loads in the first run and one more for the failed photo: a failure must not be stored
    // as a result.
    EXPECT_EQ(chargements, 4);
    b = a.analyser(photos, {});
    EXPECT_EQ(b.depuisCache, 3);
    EXPECT_EQ(chargements, 4);
    for (const AnalysePhoto& x : b.analyses) EXPECT_FALSE(x.yeuxEvalues);

    // A run with a detector measures again what was stored without eyes...
    a.detecteur = essais::detection({essais::visageYeux(2, 2)});
    b = a.analyser(photos, {});
    EXPECT_EQ(b.mesurees, 3);
    // Rows stored without eyes do not satisfy a run that has a detector, so all three photos are
    // loaded again: 4 + 3 = 7.
    EXPECT_EQ(chargements, 7);
    ASSERT_EQ(b.analyses[0].visages.size(), 1u);
    // ... and a run without one reuses rows stored with eyes.
    a.detecteur = nullptr;
    b = a.analyser(photos, {});
    EXPECT_EQ(b.depuisCache, 3);
    // The reuse works in one direction. A richer row serves a run that asks for less, and the eyes
    // measured earlier stay in it.
    EXPECT_TRUE(b.analyses[2].yeuxEvalues);
    EXPECT_TRUE(b.analyses[2].visages[0].droit.ferme);

    // A changed file gets a new fingerprint and is measured again.
    QImage autre = essais::damier(333, 222);
    // Same path, other content: the lookup goes by what the file holds and not by its name, so
    // this photo alone misses the store.
    ASSERT_TRUE(autre.save(photos[0].chemin));
    b = a.analyser(photos, {});
    EXPECT_EQ(b.mesurees, 1);
    EXPECT_EQ(b.depuisCache, 2);
}

TEST_F(AnalyseurTriTest, MissingFileAndLoaderFailures) {
    AnalyseurTri a(magasin);
    const QString absent = dossier.filePath(QStringLiteral("absent.jpg"));
    const BilanTri b = a.analyser({photo(1, absent)}, {});
    ASSERT_EQ(b.analyses.size(), 1u);
    EXPECT_EQ(b.echecs, 1);
    EXPECT_FALSE(b.analyses[0].valide);
    // No file, no fingerprint. This tells a missing file from one that was read but not decoded.
    EXPECT_TRUE(b.analyses[0].empreinte.empty());
    EXPECT_EQ(b.analyses[0].photoId, 1);
    EXPECT_TRUE(b.analyses[0].erreur.startsWith(QString::fromUtf8("fichier illisible\u00A0: ")))
        << b.analyses[0].erreur.toStdString();
    EXPECT_TRUE(b.analyses[0].erreur.contains(absent));

    // A RAW named file that does not decode.
    const QString faux = dossier.filePath(QStringLiteral("faux.cr2"));
    // The extension sends this file down the RAW path, while its bytes are a single repeated
    // letter.
    QFile f(faux);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'z'));
    // Closing writes the buffered bytes out, so the loader finds the whole file on disk.
    f.close();
    QString source, erreur;
    EXPECT_TRUE(AnalyseurTri::chargerParDefaut(photo(2, faux), QString(), &source, &erreur).isNull());
    EXPECT_FALSE(erreur.isEmpty());
    // The source names the way a picture was obtained, so it stays empty when there is none.
    EXPECT_TRUE(source.isEmpty());

    // Not a RAW and not a picture: the reader's text.
    const QString texte = dossier.filePath(QStringLiteral("texte.jpg"));
    QFile t(texte);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("pas une image");
    t.close();
    // Without this the text left by the RAW file would satisfy the last check.
    erreur.clear();
    EXPECT_TRUE(AnalyseurTri::chargerParDefaut(photo(3, texte), QString(), &source, &erreur).isNull());
    EXPECT_FALSE(erreur.isEmpty());
}

TEST_F(AnalyseurTriTest, FaithfulPreviewFromTheLongSideOf1024) {
    const QString dng = donnees("raw/colorchart.dng");
    if (!QFile::exists(dng)) GTEST_SKIP() << "missing " << dng.toStdString();
    struct Cas {
        int cote;
        const char* source;
        int largeur;
    };
    // The boundary of the preview: 1024 is accepted as it is, 2048 is accepted and reduced, and
    // 1023 is one pixel short, so the loader falls back on demosaicing at half size.
    for (const Cas c : {Cas{1024, "aperçu fidèle", 1024}, Cas{2048, "aperçu fidèle", 1024},
                        Cas{1023, "dématriçage demi-taille", 0}}) {
        installerPyramide(c.cote);
        QString source, erreur;
        const QImage image = AnalyseurTri::chargerParDefaut(photo(1, dng), QString(), &source, &erreur);
        ASSERT_FALSE(image.isNull()) << c.cote << " " << erreur.toStdString();
        EXPECT_EQ(source, QString::fromUtf8(c.source)) << c.cote;
        // A width of 0 in the table means that it depends on the RAW file, so only the limit of
        // 1024 is checked for that case.
        if (c.largeur > 0) {
            EXPECT_EQ(image.width(), c.largeur);
        }
        EXPECT_LE(std::max(image.width(), image.height()), 1024);
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
    }
}

TEST_F(AnalyseurTriTest, RealPhotosAreAnalysedStoredAndReadBack) {
    std::vector<PhotoATrier> photos;
    const QDir jpeg(donnees("jpeg"));
    // Sorting by name keeps the order stable from one run to the next, so that ids and positions
    // match.
    for (const QString& nom : jpeg.entryList({QStringLiteral("*.JPG"), QStringLiteral("*.HEIC")}, QDir::Files, QDir::Name))
        photos.push_back(photo(qint64(photos.size()) + 1, jpeg.filePath(nom)));
    const QString dng = donnees("raw/colorchart.dng");
    if (photos.size() < 8 || !QFile::exists(dng)) GTEST_SKIP() << "the test photos are missing";
    // The RAW file goes in last, and the expected source below relies on that position.
    photos.push_back(photo(qint64(photos.size()) + 1, dng));

    AnalyseurTri a(magasin);
    int dernier = 0;
    BilanTri b = a.analyser(photos, [&](int fait, int total) {
        // Progress has to rise by exactly one at each call, so no photo is skipped or reported
        // twice, and the total stays the same.
        EXPECT_EQ(fait, dernier + 1);
        EXPECT_EQ(total, int(photos.size()));
        dernier = fait;
    });
    EXPECT_EQ(dernier, int(photos.size()));
    ASSERT_EQ(b.analyses.size(), photos.size());
    EXPECT_EQ(b.mesurees, int(photos.size())) << b.analyses[0].erreur.toStdString();
    for (size_t i = 0; i < photos.size(); ++i) {
        const AnalysePhoto& x = b.analyses[i];
        EXPECT_TRUE(x.valide) << photos[i].chemin.toStdString() << " " << x.erreur.toStdString();
        // One expected source for each kind of file: the last is the RAW, those ending in .HEIC go
        // through the shared decoder, and the rest are JPEG files reduced while decoding.
        const char* attendue = i + 1 == photos.size()                  ? "dématriçage demi-taille"
                               : photos[i].chemin.endsWith(QLatin1String(".HEIC")) ? "décodeur partagé"
                                                                                    : "JPEG réduit au décodage";
        EXPECT_EQ(x.source, QString::fromUtf8(attendue)) << photos[i].chemin.toStdString();
        EXPECT_GT(x.largeur, 0);
        EXPECT_LE(std::max(x.largeur, x.hauteur), 1024);
        EXPECT_GE(x.netteteCentre, 0.0) << photos[i].chemin.toStdString();
    }
    const BilanTri second = a.analyser(photos, {});
    EXPECT_EQ(second.depuisCache, int(photos.size()));
    for (size_t i = 0; i < photos.size(); ++i) {
        // Compared with == and not with a tolerance: the store must give back the same number that
        // was written.
        EXPECT_EQ(second.analyses[i].netteteCentre, b.analyses[i].netteteCentre);
        EXPECT_EQ(second.analyses[i].source, b.analyses[i].source);
        EXPECT_EQ(second.analyses[i].largeur, b.analyses[i].largeur);
    }
}

TEST_F(AnalyseurTriTest, HostileImagesFailWithAMessage) {
    const QDir hostile(donnees("hostile"));
    if (!hostile.exists()) GTEST_SKIP() << "missing " << hostile.path().toStdString();
    std::vector<PhotoATrier> photos;
    for (const QString& nom : hostile.entryList(
             {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.dng"), QStringLiteral("*.tif")},
             QDir::Files, QDir::Name))
        photos.push_back(photo(qint64(photos.size()) + 1, hostile.filePath(nom)));
    // An empty folder would let the loops below pass without checking anything.
    ASSERT_FALSE(photos.empty());
    AnalyseurTri a(magasin);
    const BilanTri b = a.analyser(photos, {});
    ASSERT_EQ(b.analyses.size(), photos.size());
    // Every photo ends in exactly one of the three counts, whatever its file did to the decoder.
    EXPECT_EQ(b.mesurees + b.echecs + b.depuisCache, int(photos.size()));
    for (size_t i = 0; i < photos.size(); ++i) {
        const AnalysePhoto& x = b.analyses[i];
        // A damaged file may still decode. What is required is one of two outcomes: a message, or
        // a picture within the usual size limit.
        if (!x.valide) {
            EXPECT_FALSE(x.erreur.isEmpty()) << photos[i].chemin.toStdString();
        } else {
            EXPECT_LE(std::max(x.largeur, x.hauteur), 1024);
        }
    }
}

TEST_F(AnalyseurTriTest, LandmarkModelMissing) {
    QTemporaryDir vide;
    AnalyseurTri a(magasin);
    QString erreur;
    // The folder is empty, so loading has to fail with the same sentence that the interface shows
    // for eyes not evaluated.
    EXPECT_FALSE(a.chargerModeleReperes(vide.path().toStdString(), &erreur));
    EXPECT_EQ(erreur, texteYeuxNonEvalues());
    EXPECT_EQ(a.noteModele, texteYeuxNonEvalues());
    // A failed load must leave no detector behind, or later runs would take the eyes as evaluated.
    EXPECT_FALSE(a.detecteurVisage);
}

}  // namespace
}  // namespace vantorel::tri
