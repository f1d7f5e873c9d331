// The import dialog's grid: scans in batches with generations and cancel,
// refused files, previews (portrait photos, a RAW's embedded JPEG, a cloud
// placeholder never opened), the source folder of chosen files, and the
// check gestures.
#include "tests/ui/import/import_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <cmath>
#include <sys/inotify.h>
#include <unistd.h>

#include "engine/proxy/develop_loading.h"

namespace vantorel {
namespace {

using arl_import::attendre;
using arl_import::enfant;
using arl_import::grille;
using arl_import::ImportTest;
using arl_import::kNb;
namespace R = roles_import;

QListWidgetItem* itemNomme(QListWidget* g, const QString& nom) {
    for (int i = 0; i < g->count(); ++i)
        if (g->item(i)->text() == nom) return g->item(i);
    return nullptr;
}

TEST_F(ImportTest, PreviewsOfPortraitPhotosAndARawAreUpright) {
    struct Cas {
        const char* fichier;
        bool portrait;
    } cas[] = {
        {"jpeg/Apple_iPhone_13_Pro_IMG_8568.JPG", true},   // EXIF: rotate 90
        {"jpeg/Nikon_D3100_DSC_0007.JPG", true},           // EXIF: rotate 270
        {"jpeg/Canon_EOS_RP__MG_0633.JPG", false},
        {"raw/Canon_PowerShot_G2_CRW_0305.CRW", false},    // its embedded JPEG
        {"jpeg/Apple_iPhone_XR_IMG_3578.HEIC", false},     // through the engine's HEIF reader
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fichier);
        const Apercu a = lireApercu(arl_import::testdata(c.fichier), 168);
        ASSERT_FALSE(a.image.isNull());
        EXPECT_FALSE(a.surLeNuage);
        EXPECT_EQ(std::max(a.image.width(), a.image.height()), 168);
        EXPECT_EQ(a.image.height() > a.image.width(), c.portrait);
        // A picture, not a black or white frame.
        double somme = 0;
        for (int y = 0; y < a.image.height(); ++y)
            for (int x = 0; x < a.image.width(); ++x) somme += qGray(a.image.pixel(x, y));
        const double moyenne = somme / (double(a.image.width()) * a.image.height());
        EXPECT_GT(moyenne, 20.0);
        EXPECT_LT(moyenne, 235.0);
    }
    const Apercu raw = lireApercu(arl_import::testdata("raw/Canon_PowerShot_G2_CRW_0305.CRW"), 168);
    EXPECT_EQ(raw.prise.size(), 19) << raw.prise.toStdString();  // "%Y-%m-%dT%H:%M:%S"
    // An empty file is read and gives nothing; so does a file that is no image.
    EXPECT_TRUE(lireApercu(arl_import::fichier(sous("vide.jpg"), 0), 168).image.isNull());
    EXPECT_TRUE(lireApercu(arl_import::fichier(sous("faux.jpg"), 100), 168).image.isNull());
}

// Mean absolute difference of two pictures over R, G and B, the second
// brought to the first's size.
double ecartMoyen(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y =
        b.convertToFormat(QImage::Format_RGB888).scaled(x.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double somme = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width() * 3; ++i) somme += std::abs(int(x.constScanLine(j)[i]) - int(y.constScanLine(j)[i]));
    return somme / (double(x.width()) * x.height() * 3);
}

// A RAW whose embedded JPEG is missing (colorchart.dng) or tiny (the Kodaks'
// 80 x 60 and 96 x 64) is previewed by its default picture, in its true
// shape; one whose JPEG stands in for it keeps that JPEG.
TEST_F(ImportTest, ARawWithoutAFaithfulEmbeddedJpegIsPreviewedByItsDefaultPicture) {
    struct Cas {
        const char* fichier;
        QSize taille;
    } cas[] = {
        {"raw/colorchart.dng", {168, 112}},
        {"raw/Kodak_DC120_P003908.KDC", {168, 126}},  // 1301 x 976, non-square pixels
        {"raw/Kodak_DC50_DC0008L.KDC", {168, 112}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fichier);
        const std::string chemin = arl_import::testdata(c.fichier).toStdString();
        if (!QFile::exists(QString::fromStdString(chemin))) GTEST_SKIP() << "test material absent";
        const Apercu a = lireApercu(QString::fromStdString(chemin), 168);
        ASSERT_FALSE(a.image.isNull());
        EXPECT_EQ(a.image.width(), c.taille.width());
        EXPECT_NEAR(a.image.height(), c.taille.height(), 1);  // the half-size picture's rounding
        std::string erreur;
        const ImageRgb rendu = renduParDefaut(chemin, &erreur);
        ASSERT_FALSE(rendu.isNull()) << erreur;
        const QImage attendu(rendu.rgb8.data(), rendu.width, rendu.height, rendu.width * 3, QImage::Format_RGB888);
        EXPECT_LE(ecartMoyen(a.image, attendu), 1.0);
    }
    const std::string g2 = arl_import::testdata("raw/Canon_PowerShot_G2_CRW_0305.CRW").toStdString();
    const ImageRgb integre = embeddedPreviewToImageRgb(g2);
    ASSERT_FALSE(integre.isNull());
    const Apercu a = lireApercu(QString::fromStdString(g2), 168);
    ASSERT_FALSE(a.image.isNull());
    EXPECT_LE(ecartMoyen(a.image, QImage(integre.rgb8.data(), integre.width, integre.height, integre.width * 3,
                                         QImage::Format_RGB888)),
              1.0);
    // A dialog that closes stops the decode of a default picture.
    EXPECT_TRUE(lireApercu(arl_import::testdata("raw/colorchart.dng"), 168, [] { return true; }).image.isNull());
}

TEST_F(ImportTest, ACloudPlaceholderIsShownOnTheCloudAndNeverOpened) {
    const QString nuage = sous("src/nuage.jpg");
    QDir().mkpath(sous("src"));
    {
        const int fd = ::open(QFile::encodeName(nuage).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 5 * 1024 * 1024), 0);  // a size, no blocks
        ::close(fd);
    }
    arl_import::copier(sous("src"), {"jpeg/Canon_EOS_RP__MG_0633.JPG"});
    const int veille = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(veille, 0);
    ASSERT_GE(inotify_add_watch(veille, QFile::encodeName(nuage).constData(), IN_OPEN | IN_ACCESS), 0);

    ImportDialog d;
    d.setSourceFolder(sous("src"));
    ASSERT_TRUE(arl_import::scanFini(d, 2));
    QListWidgetItem* item = itemNomme(grille(d), "nuage.jpg");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->data(R::kNuage).toBool());
    EXPECT_TRUE(item->toolTip().endsWith("l'import lira le fichier.")) << item->toolTip().toStdString();
    EXPECT_EQ(d.photosCocheesSurLeNuage(), 1);
    EXPECT_EQ(d.photosCocheesEtatNuageInconnu(), 0);
    char tampon[4096];
    EXPECT_LT(::read(veille, tampon, sizeof tampon), 0) << "the placeholder was opened";
    ::close(veille);

    // A second answer for the same row counts it once.
    const QString avant = item->toolTip();
    // Rows of the preview protocol are insertion rows: the placeholder is
    // one of the two, the other photo becomes a cloud one.
    for (int r = 0; r < 2; ++r) emit d.previewReady(d.generationCourante(), r, QImage(), QString(), true);
    ASSERT_TRUE(attendre([&] { return d.photosCocheesSurLeNuage() == 2; }));
    EXPECT_EQ(item->toolTip(), avant);
    auto* compteur = enfant<QLabel>(d, "importCounterLabel");
    ASSERT_TRUE(attendre([&] { return compteur->text().contains("2 non téléchargées sur cet ordinateur"); }))
        << compteur->text().toStdString();

    // Accepting warns; "Annuler" keeps the dialog open.
    arl_import::Repondeur repondeur;
    QString avertissement;
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(boite, nullptr);
        avertissement = boite->text();
        for (QAbstractButton* b : boite->buttons())
            if (b->text() == "Annuler") b->click();
    });
    d.show();
    QTimer::singleShot(0, &d, [&] { d.tryAccept(); });
    ASSERT_TRUE(attendre([&] { return !avertissement.isEmpty(); }));
    EXPECT_EQ(avertissement, import_logic::avertissementRapatriement(2, 2, 0));
    attendre([&] { return false; }, 50);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(ImportTest, RefusedFilesAreNamedOrCountedByExtension) {
    poserFormatsLecteurScan({"jpg", "jpeg", "png"});
    for (int i = 0; i < 3; ++i) arl_import::fichier(sous(QStringLiteral("src/p%1.heic").arg(i)));
    arl_import::fichier(sous("src/notes.txt"));  // ignored inside a folder
    arl_import::copier(sous("src"), {"jpeg/Nikon_D90_DSC_0010.JPG"});
    ImportDialog d;
    d.setSourceFolder(sous("src"));
    ASSERT_TRUE(arl_import::scanFini(d, 1));
    auto* refus = enfant<QLabel>(d, "importRefusesLabel");
    EXPECT_TRUE(refus->isVisibleTo(&d));
    EXPECT_EQ(refus->text(), "1 fichier refusé" + kNb + ": 3 fichiers .heic (format non disponible dans cette installation)");

    // Chosen one by one: each refused by name; a .txt is not an image format.
    d.addSourceFiles({sous("src/p0.heic"), sous("src/notes.txt")});
    ASSERT_TRUE(attendre([&] { return d.scansActifs() == 0 && refus->text().startsWith("3 fichiers refusés"); }))
        << refus->text().toStdString();
    EXPECT_EQ(refus->text(), "3 fichiers refusés" + kNb +
                                 ": 3 fichiers .heic (format non disponible dans cette installation), p0.heic "
                                 "(format non disponible dans cette installation), notes.txt (format non pris en "
                                 "charge)");
    // Six refused: four named, then the rest counted.
    QList<FichierRefuse> six;
    for (int i = 0; i < 3; ++i) six.append({QStringLiteral("x%1.txt").arg(i), "format non pris en charge"});
    emit d.fichiersRefuses(d.generationCourante(), six);
    ASSERT_TRUE(attendre([&] { return refus->text().startsWith("6 fichiers refusés"); }));
    EXPECT_TRUE(refus->text().endsWith(", x0.txt (format non pris en charge), et 2 autres")) << refus->text().toStdString();
    // A new folder starts over.
    d.setSourceFolder(sous("vide"));
    EXPECT_FALSE(refus->isVisibleTo(&d));
}

TEST_F(ImportTest, ScansComeInBatchesAndOldGenerationsAreDropped) {
    // 700 photos: batches of at most 256.
    const QByteArray jpeg = [] {
        QFile f(arl_import::testdata("jpeg/Olympus_C-5050_PB180005.JPG"));
        f.open(QIODevice::ReadOnly);
        return f.read(64);  // not an image: previews fail quickly
    }();
    QDir().mkpath(sous("grand"));
    for (int i = 0; i < 700; ++i) {
        QFile f(sous(QStringLiteral("grand/img_%1.jpg").arg(i, 4, 10, QChar('0'))));
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
    }
    ImportDialog d;
    QSignalSpy lots(&d, &ImportDialog::entreesTrouvees);
    QSignalSpy fins(&d, &ImportDialog::scanTermine);
    d.setSourceFolder(sous("grand"));
    ASSERT_TRUE(attendre([&] { return fins.count() == 1 && d.scansActifs() == 0; }));
    int total = 0;
    for (const QList<QVariant>& lot : lots) {
        const auto entrees = lot.at(1).value<QList<EntreeSource>>();
        EXPECT_LE(entrees.size(), 256);
        EXPECT_FALSE(lot.at(2).toBool());
        total += int(entrees.size());
    }
    EXPECT_EQ(total, 700);
    EXPECT_GE(lots.count(), 3);
    EXPECT_EQ(grille(d)->count(), 700);
    EXPECT_EQ(grille(d)->item(0)->text(), "img_0000.jpg");
    EXPECT_EQ(grille(d)->item(699)->text(), "img_0699.jpg");
    EXPECT_EQ(QSettings().value("import/dernierDossier").toString(), sous("grand"));

    // A result of an earlier generation is ignored.
    const int ancienne = d.generationCourante();
    d.setSourceFolder(sous("vide-inexistant"));
    ASSERT_TRUE(attendre([&] { return d.scansActifs() == 0; }));
    emit d.entreesTrouvees(ancienne, {EntreeSource{sous("grand/img_0000.jpg"), "img_0000.jpg", "jpg", 0, 64}}, false);
    attendre([&] { return false; }, 50);
    EXPECT_EQ(grille(d)->count(), 0);
    // An unreadable source stores nothing.
    EXPECT_EQ(QSettings().value("import/dernierDossier").toString(), sous("grand"));
}

// Batches posted together, as a fast scan posts them, are laid over several
// turns of the event loop, so a timer started after them fires before the
// last is laid; every entry lands once, sorted, with its preview asked.
TEST_F(ImportTest, BatchesPostedTogetherAreLaidOverSeveralTurnsInOrder) {
    ImportDialog d;
    constexpr int kLots = 20, kParLot = 256;
    for (int l = 0; l < kLots; ++l) {
        QList<EntreeSource> lot;
        for (int i = 0; i < kParLot; ++i) {
            // Names in descending order, so that the grid has to sort them.
            const QString nom = QStringLiteral("p%1.jpg").arg(kLots * kParLot - (l * kParLot + i), 5, 10, QChar('0'));
            lot.append({sous(nom), nom, "jpg", 0, 10});
        }
        emit d.entreesTrouvees(d.generationCourante(), lot, false);
    }
    // One batch again: a path already listed is not listed twice.
    emit d.entreesTrouvees(d.generationCourante(), {EntreeSource{sous("p00001.jpg"), "p00001.jpg", "jpg", 0, 10}}, false);
    int vusParLaMinuterie = -1;
    QTimer::singleShot(0, &d, [&] { vusParLaMinuterie = grille(d)->count(); });
    ASSERT_TRUE(attendre([&] { return grille(d)->count() == kLots * kParLot && vusParLaMinuterie >= 0; }));
    EXPECT_LT(vusParLaMinuterie, kLots * kParLot);
    // Every preview comes back (the files do not exist: each says so).
    ASSERT_TRUE(attendre([&] {
        for (int i = 0; i < grille(d)->count(); ++i)
            if (!grille(d)->item(i)->data(R::kEtatNuageConnu).toBool()) return false;
        return true;
    }));
    EXPECT_EQ(grille(d)->count(), kLots * kParLot);
    EXPECT_EQ(grille(d)->item(0)->text(), "p00001.jpg");
    for (int i = 1; i < grille(d)->count(); ++i)
        ASSERT_LT(grille(d)->item(i - 1)->data(R::kNom).toString(), grille(d)->item(i)->data(R::kNom).toString()) << i;
}

TEST_F(ImportTest, StoppingAScanKeepsWhatWasFoundAndSendsNoEnd) {
    QDir().mkpath(sous("lent"));
    for (int i = 0; i < 3000; ++i) arl_import::fichier(sous(QStringLiteral("lent/f%1.jpg").arg(i)), 1);
    ImportDialog d;
    QSignalSpy fins(&d, &ImportDialog::scanTermine);
    d.setSourceFolder(sous("lent"));
    auto* arret = enfant<QPushButton>(d, "importStopScanButton");
    EXPECT_TRUE(arret->isVisibleTo(&d));
    EXPECT_TRUE(enfant<QLabel>(d, "importCounterLabel")->text().endsWith(" · analyse du dossier en cours…"));
    // Stop as soon as the first batch arrived (or at once when the scan was quicker).
    attendre([&] { return grille(d)->count() > 0; });
    arret->click();
    EXPECT_EQ(d.scansActifs(), 0);
    EXPECT_FALSE(arret->isVisibleTo(&d));
    // Batches already on their way are still taken (same generation); then
    // nothing more comes and no end is reported unless the scan had ended.
    const bool finiAvant = !fins.isEmpty();
    // The scan thread's last batch is posted before it ends, then placed.
    ASSERT_TRUE(attendre([&] { return d.scanAuRepos(); }));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(attendre([&] { return d.scanAuRepos(); }));
    const int gardes = grille(d)->count();
    attendre([&] { return false; }, 300);
    EXPECT_EQ(grille(d)->count(), gardes);
    if (!finiAvant) EXPECT_TRUE(fins.isEmpty());
    EXPECT_GT(gardes, 0);
    for (int i = 1; i < grille(d)->count(); ++i)
        EXPECT_FALSE(grille(d)->item(i)->data(R::kNom).toString() < grille(d)->item(i - 1)->data(R::kNom).toString());
}

TEST_F(ImportTest, ChosenFilesAddUpAndTheirCommonParentIsTheSource) {
    const QStringList a = arl_import::copier(sous("A/x"), {"jpeg/Nikon_D90_DSC_0010.JPG"});
    const QStringList b = arl_import::copier(sous("A/y"), {"jpeg/Canon_EOS_RP__MG_0633.JPG"});
    ImportDialog d;
    d.addSourceFiles(a);
    ASSERT_TRUE(arl_import::scanFini(d, 1));
    EXPECT_EQ(enfant<QLineEdit>(d, "importSourceEdit")->text(), sous("A/x"));
    auto* recursif = enfant<QCheckBox>(d, "importRecursifCheck");
    EXPECT_FALSE(recursif->isEnabled());
    EXPECT_EQ(recursif->toolTip(), "Choisissez un dossier source pour inclure les sous-dossiers.");
    d.addSourceFiles(b + a);  // a file chosen twice is shown once
    ASSERT_TRUE(arl_import::scanFini(d, 2));
    EXPECT_EQ(enfant<QLineEdit>(d, "importSourceEdit")->text(), sous("A"));
    EXPECT_EQ(d.request().sourceFolder, sous("A"));
    // Files on two different roots share only "/".
    emit d.entreesTrouvees(d.generationCourante(), {EntreeSource{"/proc/1/x.jpg", "x.jpg", "jpg", 0, 1}}, true);
    ASSERT_TRUE(attendre([&] { return grille(d)->count() == 3; }));
    EXPECT_EQ(enfant<QLineEdit>(d, "importSourceEdit")->text(), "/");
}

// A grid of 12 items with known rows, laid out on screen.
class GesteTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        for (int i = 0; i < 12; ++i) arl_import::fichier(sous(QStringLiteral("g/f%1.jpg").arg(i, 2, 10, QChar('0'))), 1);
        d = std::make_unique<ImportDialog>();
        d->resize(1400, 960);
        d->show();
        d->setSourceFolder(sous("g"));
        ASSERT_TRUE(arl_import::scanFini(*d, 12));
        g = grille(*d);
        g->doItemsLayout();
    }
    void TearDown() override {
        d.reset();
        ImportTest::TearDown();
    }
    void clic(int ligne, Qt::KeyboardModifiers m = {}, QPoint decalage = {}) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, m, g->visualItemRect(g->item(ligne)).center() + decalage);
    }
    QList<int> decochees() const {
        QList<int> l;
        for (int i = 0; i < g->count(); ++i)
            if (g->item(i)->checkState() != Qt::Checked) l << i;
        return l;
    }
    std::unique_ptr<ImportDialog> d;
    QListWidget* g = nullptr;
};

TEST_F(GesteTest, ShiftClickSetsTheRangeFromTheAnchor) {
    clic(3);
    EXPECT_EQ(decochees(), (QList<int>{3}));
    g->item(10)->setCheckState(Qt::Unchecked);
    clic(10, Qt::ShiftModifier);  // rows 3 to 10 take the opposite of row 10's former state
    EXPECT_EQ(decochees(), (QList<int>{}));
    clic(6, Qt::ShiftModifier);  // extends from row 3 again
    EXPECT_EQ(decochees(), (QList<int>{3, 4, 5, 6}));
    EXPECT_TRUE(enfant<QLabel>(*d, "importCounterLabel")->text().startsWith("8 sélectionnées sur 12"));
    // Changing the sort key drops the anchor: Shift-click acts as a plain click.
    enfant<QComboBox>(*d, "importTriCombo")->setCurrentIndex(1);
    enfant<QComboBox>(*d, "importTriCombo")->setCurrentIndex(0);
    d->selectAll();
    clic(8, Qt::ShiftModifier);
    EXPECT_EQ(decochees(), (QList<int>{8}));
}

TEST_F(GesteTest, AClickInAGapHitsTheNearestThumbnailWithin14Pixels) {
    const QRect r0 = g->visualItemRect(g->item(0));
    const QRect r1 = g->visualItemRect(g->item(1));
    ASSERT_EQ(r0.top(), r1.top());
    const int ecart = r1.left() - r0.right() - 1;
    if (ecart > 2) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(r0.right() + 2, r0.center().y()));
        EXPECT_EQ(decochees(), (QList<int>{0}));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(r1.left() - 2, r1.center().y()));
        EXPECT_EQ(decochees(), (QList<int>{0, 1}));
    }
    // Far below every thumbnail: nothing happens.
    const QRect dernier = g->visualItemRect(g->item(11));
    const QPoint loin(dernier.center().x(), dernier.bottom() + 40);
    ASSERT_LT(loin.y(), g->viewport()->height());
    d->selectAll();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, loin);
    EXPECT_TRUE(decochees().isEmpty());
    const QPoint pres(dernier.center().x(), dernier.bottom() + 10);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, pres);
    EXPECT_EQ(decochees(), (QList<int>{11}));
}

TEST_F(GesteTest, DraggingFromACheckedThumbnailUnchecksThoseItCrosses) {
    const QPoint depart = g->visualItemRect(g->item(0)).center();
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, depart);
    for (int ligne : {1, 2, 3}) {
        QMouseEvent deplacement(QEvent::MouseMove, g->visualItemRect(g->item(ligne)).center(),
                                g->viewport()->mapToGlobal(g->visualItemRect(g->item(ligne)).center()),
                                Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(g->viewport(), &deplacement);
    }
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(3)).center());
    EXPECT_EQ(decochees(), (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(enfant<QLabel>(*d, "importCounterLabel")->text().startsWith("8 sélectionnées sur 12"));
}

}  // namespace
}  // namespace vantorel
