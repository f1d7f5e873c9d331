// The print dialog's figures on the camera JPEGs: the first page preview and
// the free strip from a faithful-preview cache filled by the library's
// preview pyramid, and the progress of a 20-page PDF job of reduced copies.
// Each figure is printed; the guards are wide, the machines being shared.

#include "ui/print/print_dialog.h"
#include "tests/support/application_essai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/attente_gtest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/preview/faithful_preview.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/support/jpegs_reduits.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/services_vignettes.h"
#include "ui/print/options_impression.h"
#include "ui/print/print_layout_preview.h"
#include "ui/shell/widgets/attente_ronde.h"

namespace vantorel {
namespace {

// The camera JPEGs of the test data (not the HEIC file).
QStringList jpegsAppareilsMesures() {
    const QDir d(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    QStringList l;
    for (const QString& nom : d.entryList({QStringLiteral("*.JPG")}, QDir::Files, QDir::Name)) l << d.filePath(nom);
    return l;
}

PhotoRecord photoMesuree(qint64 id, const QString& chemin) {
    PhotoRecord p;
    p.id = id;
    p.file_path = SharedText(chemin.toStdString());
    p.file_name = SharedText(QFileInfo(chemin).fileName().toStdString());
    p.ext = SharedText("jpg");
    return p;
}

// The 5 ms probe of the interface thread: its longest gap between two ticks.
struct SondeInterfaceMesures {
    SondeInterfaceMesures() {
        minuterie.setTimerType(Qt::PreciseTimer);
        QObject::connect(&minuterie, &QTimer::timeout, [this] {
            const qint64 t = horloge.elapsed();
            ecartMax = std::max(ecartMax, t - dernier);
            dernier = t;
        });
        horloge.start();
        minuterie.start(5);
    }
    QElapsedTimer horloge;
    QTimer minuterie;
    qint64 dernier = 0;
    qint64 ecartMax = 0;
};

// Settings in a scratch folder; the faithful-preview cache (ARL_CACHE_APERCUS)
// in another, read through the library's services.
class MesuresImpression : public ::testing::Test {
protected:
    void SetUp() override {
        arl_essai::application();
        jpegs = jpegsAppareilsMesures();
        if (jpegs.size() < 2) GTEST_SKIP() << "photos de test absentes";
        ASSERT_TRUE(dossier.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
        QSettings().clear();
        poserOptionsImpression({});
        cache = QDir(dossier.path()).filePath(QStringLiteral("apercus"));
        ASSERT_TRUE(QDir().mkpath(cache));
        cacheOctets = QFile::encodeName(cache);
        options = std::make_unique<engine::testopt::Variables>(
            std::initializer_list<engine::testopt::Variable>{{"ARL_CACHE_APERCUS", cacheOctets.constData()}});
        installerServicesVignettes();
    }
    void TearDown() override {
        installerServicesApercus({});
        options.reset();
        poserOptionsImpression({});
    }

    // One copy of each camera JPEG with its pyramid levels stored by the
    // library (three at once) in a cache of their own, made once per process.
    struct Modeles {
        QTemporaryDir dossier;
        QStringList chemins;
        QString cache;
    };
    static const Modeles& modeles(const QStringList& jpegs) {
        static const std::unique_ptr<Modeles> m = [&] {
            auto r = std::make_unique<Modeles>();
            r->cache = QDir(r->dossier.path()).filePath(QStringLiteral("apercus"));
            EXPECT_TRUE(QDir().mkpath(r->cache));
            for (int i = 0; i < jpegs.size(); ++i) {
                r->chemins << QDir(r->dossier.path()).filePath(QStringLiteral("modele-%1.jpg").arg(i + 1));
                EXPECT_TRUE(QFile::copy(jpegs[i], r->chemins.last()));
            }
            PreviewPyramid::Config c;
            c.cacheDir = r->cache;
            c.threads = 1;
            PreviewPyramid pyramide(c);
            std::atomic<int> suivant{0};
            std::vector<std::thread> fils;
            for (int k = 0; k < 3; ++k)
                fils.emplace_back([&] {
                    for (int i = suivant++; i < r->chemins.size(); i = suivant++) pyramide.generateAll(r->chemins[i]);
                });
            for (std::thread& f : fils) f.join();
            return r;
        }();
        return *m;
    }

    // n photos, each a copy of a camera JPEG under its own name, with the
    // pyramid level files the library stored for that JPEG under their own
    // cache names.
    QList<PhotoRecord> photosEnCache(int n) {
        QList<PhotoRecord> l;
        QStringList chemins;
        for (int i = 0; i < n; ++i) {
            const QString copie = QDir(dossier.path()).filePath(QStringLiteral("photo-%1.jpg").arg(i + 1));
            if (!QFile::exists(copie)) {
                EXPECT_TRUE(QFile::copy(jpegs[i % jpegs.size()], copie));
            }
            chemins << copie;
            l.append(photoMesuree(i + 1, copie));
        }
        const Modeles& m = modeles(jpegs);
        PreviewPyramid::Config cm;
        cm.cacheDir = m.cache;
        cm.threads = 1;
        const PreviewPyramid source(cm);
        PreviewPyramid::Config c;
        c.cacheDir = cache;
        c.threads = 1;
        PreviewPyramid pyramide(c);
        for (int i = 0; i < n; ++i)
            for (const int niveau : {int(PreviewPyramid::Half), int(PreviewPyramid::Quarter), int(PreviewPyramid::Eighth)}) {
                const QString modele = source.cacheFilePath(m.chemins[i % m.chemins.size()], niveau);
                const QString copie = pyramide.cacheFilePath(chemins[i], niveau);
                if (QFile::exists(modele) && !QFile::exists(copie)) EXPECT_TRUE(QFile::copy(modele, copie));
            }
        for (const QString& chemin : chemins) EXPECT_FALSE(pyramide.cachedLevel(chemin, 600).isNull()) << chemin.toStdString();
        return l;
    }

    // The dialog's own resolver, counting the pictures it found cached.
    void resolveurCompte(PrintDialog& d) {
        d.previewResolver = [this, lecteur = PrintDialog::resolveurApercuFidele()](const PhotoRecord& p, int taille) {
            QImage image = lecteur(p, taille);
            (image.isNull() ? manques : trouvees)++;
            return image;
        };
    }

    QTemporaryDir dossier;
    QStringList jpegs;
    QString cache;
    QByteArray cacheOctets;
    std::unique_ptr<engine::testopt::Variables> options;
    std::atomic<int> trouvees{0};
    std::atomic<int> manques{0};
};

TEST_F(MesuresImpression, FirstPagePreviewOfEightPhotosComesFromTheCache) {
    const QList<PhotoRecord> photos = photosEnCache(8);
    PrintDialog d;
    resolveurCompte(d);
    d.selectLayoutMode(print::ContactSheet);
    QTRY_VERIFY(d.previewWait->isHidden());
    SondeInterfaceMesures sonde;
    qint64 arrivee = -1;
    const qint64 depart = sonde.horloge.elapsed();
    QTimer guet;
    guet.setTimerType(Qt::PreciseTimer);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (arrivee < 0 && d.preview->thumbnails.size() == 8 && d.previewWait->isHidden())
            arrivee = sonde.horloge.elapsed();
    });
    guet.start(1);
    d.setPhotos(photos);
    QTRY_VERIFY_WITH_TIMEOUT(arrivee >= 0, 60000);
    const qint64 duree = arrivee - depart;
    std::printf("first page preview of 8 cached camera JPEGs: %lld ms (%d found cached, %d not), "
                "longest interface gap %lld ms\n",
                static_cast<long long>(duree), trouvees.load(), manques.load(),
                static_cast<long long>(sonde.ecartMax));
    EXPECT_EQ(trouvees.load(), 8);
    EXPECT_EQ(manques.load(), 0);
    for (const QImage& image : d.preview->thumbnails) {
        EXPECT_FALSE(image.isNull());
        EXPECT_LE(image.width(), 900);
    }
    // 300 ms is the aim (the figure is printed); a shared machine gets three times it.
    EXPECT_LT(duree, 900);
}

TEST_F(MesuresImpression, SixtyCachedThumbnailsLoadWithTheInterfaceFree) {
    const QList<PhotoRecord> photos = photosEnCache(60);
    PrintDialog d;
    resolveurCompte(d);
    d.setPhotos(photos);
    d.selectLayoutMode(print::Free);
    ASSERT_EQ(d.freeStrip->count(), 60);
    QTRY_VERIFY_WITH_TIMEOUT(!d.freeStrip->item(59)->icon().isNull() && d.previewWait->isHidden(), 120000);
    trouvees = 0;
    manques = 0;

    SondeInterfaceMesures sonde;
    qint64 fin = -1;
    QTimer guet;
    guet.setTimerType(Qt::PreciseTimer);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (fin < 0 && d.freeStrip->count() == 60 && !d.freeStrip->item(59)->icon().isNull())
            fin = sonde.horloge.elapsed();
    });
    const qint64 depart = sonde.horloge.elapsed();
    d.loadFreeThumbnails();
    EXPECT_TRUE(d.freeStrip->item(59)->icon().isNull()) << "placeholders first";
    guet.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(fin >= 0, 60000);
    const qint64 duree = fin - depart;
    std::printf("loadFreeThumbnails of 60 cached camera JPEGs: %lld ms (%d found cached), "
                "longest interface gap %lld ms\n",
                static_cast<long long>(duree), trouvees.load(), static_cast<long long>(sonde.ecartMax));
    EXPECT_EQ(trouvees.load(), 60);
    EXPECT_EQ(manques.load(), 0);
    ASSERT_EQ(d.preview->photoThumbnails.size(), 60);
    for (const QImage& image : d.preview->photoThumbnails) EXPECT_FALSE(image.isNull());
    // 2 s and 16 ms are the aims (the figures are printed). Reducing the 60
    // strip pictures on the interface thread alone held it 50 to 80 ms.
    EXPECT_LT(duree, 6000);
    EXPECT_LT(sonde.ecartMax, 40);
}

TEST_F(MesuresImpression, ATwentyPagePdfJobReportsEachPhoto) {
    // The camera files at a long side of 1024: each page still decodes,
    // renders and reports its photo.
    QStringList reduits;
    for (const QString& jpeg : jpegs) {
        reduits << testsupport::jpegReduit(jpeg);
        ASSERT_FALSE(reduits.last().isEmpty()) << jpeg.toStdString();
    }
    QList<PhotoRecord> photos;
    for (int i = 0; i < 20; ++i) photos.append(photoMesuree(i + 1, reduits[i % reduits.size()]));
    PrintDialog d;
    d.printerCombo->setCurrentIndex(d.printerCombo->count() - 1);  // "PDF (fichier)"
    d.dpiCombo->setCurrentIndex(0);
    d.selectLayoutMode(print::OnePerPage);
    d.setPhotos(photos);
    QStringList messages;
    d.showMessage = [&messages](const QString& texte, bool) { messages << texte; };
    const QString chemin = QDir(dossier.path()).filePath(QStringLiteral("vingt.pdf"));
    d.askPdfPath = [&chemin](const QString&) { return chemin; };
    QElapsedTimer horloge;
    std::vector<qint64> instants;
    std::set<int> faits;
    int total = 0;
    QObject::connect(&d, &PrintDialog::printProgress, [&](int fait, int sur, const QString&) {
        instants.push_back(horloge.elapsed());
        faits.insert(fait);
        total = sur;
    });
    horloge.start();
    d.pdfButton->click();
    ASSERT_NE(d.progressDialog, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 300000);
    const qint64 duree = horloge.elapsed();
    ASSERT_FALSE(instants.empty());
    std::printf("20-page PDF of reduced camera JPEGs: %lld ms, %zu progress reports, first at %lld ms, last at %lld ms\n",
                static_cast<long long>(duree), instants.size(), static_cast<long long>(instants.front()),
                static_cast<long long>(instants.back()));
    EXPECT_EQ(messages[0], QStringLiteral("PDF écrit\u00a0: 20 pages.\n") + QDir::toNativeSeparators(chemin));
    EXPECT_EQ(total, 20);
    for (int i = 1; i <= 20; ++i) EXPECT_TRUE(faits.count(i) == 1) << "photo " << i << " not reported";
    EXPECT_GE(instants.size(), size_t(20));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vantorel
