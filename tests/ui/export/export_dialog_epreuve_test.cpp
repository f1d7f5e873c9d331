// The section summaries, the proof on a real photo (latest request wins,
// sizes in Kio and Mio), and the dialog closed while a proof renders.
#include "tests/ui/export/dialogue_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/recipes_export.h"

namespace vantorel {
namespace {

using arl_export::choisir;
using arl_export::DialogueTest;
using arl_export::kNb;

QString resume(ExportDialog& d, const char* section) {
    return d.findChild<CollapsibleSection*>(QString::fromLatin1(section))->summary();
}

TEST_F(DialogueTest, EverySectionSummarisesItsControls) {
    ExportDialog d(4, nullptr);
    auto* liste = d.findChild<QListWidget*>(QStringLiteral("exportRecettes"));
    auto* destination = enfant<QLineEdit>(d, "destinationEdit");
    destination->setText(QStringLiteral("  /Volumes/Disque/Export  "));
    enfant<QCheckBox>(d, "overwriteCheck")->setChecked(true);
    enfant<QCheckBox>(d, "exportMultiple")->setChecked(true);
    for (int i = 0; i < liste->count(); ++i)
        if (liste->item(i)->flags() & Qt::ItemIsUserCheckable) liste->item(i)->setCheckState(Qt::Checked);
    EXPECT_EQ(resume(d, "exportSectionEmplacement"),
              QString::fromUtf8("Export, 3 préréglages en sous-dossiers, remplace l'existant"));
    destination->setText(QStringLiteral("   "));
    EXPECT_TRUE(resume(d, "exportSectionEmplacement").startsWith(QStringLiteral("Aucun dossier choisi")));

    enfant<QLineEdit>(d, "suffixEdit")->setText(QStringLiteral("-web"));
    EXPECT_EQ(resume(d, "exportSectionNommage"), QString::fromUtf8("Nom d'origine + «\u00a0-web\u00a0»"));
    enfant<QLineEdit>(d, "suffixEdit")->clear();
    EXPECT_EQ(resume(d, "exportSectionNommage"), QStringLiteral("Nom d'origine"));

    enfant<QSpinBox>(d, "qualitySpin")->setValue(85);
    EXPECT_EQ(resume(d, "exportSectionFichier"), QStringLiteral("JPEG, qualité 85%1%, sRGB").arg(kNb));
    choisir(enfant<QComboBox>(d, "exportFormat"), 1);
    choisir(enfant<QComboBox>(d, "depthCombo"), 16);
    choisir(enfant<QComboBox>(d, "exportProfil"), 2);
    EXPECT_EQ(resume(d, "exportSectionFichier"), QStringLiteral("TIFF, 16 bits, Adobe RGB"));

    choisir(enfant<QComboBox>(d, "resizeModeCombo"), 5);
    enfant<QSpinBox>(d, "resizeSizeSpin")->setValue(1600);
    enfant<QSpinBox>(d, "resizeHeightSpin")->setValue(1200);
    EXPECT_EQ(resume(d, "exportSectionDimension"), QString::fromUtf8("Dans la boîte 1600 × 1200 px, 300 ppp"));
    choisir(enfant<QComboBox>(d, "resizeModeCombo"), 0);
    enfant<QComboBox>(d, "resolutionCombo")->setCurrentText(QStringLiteral("240"));
    auto* upscale = enfant<QComboBox>(d, "upscaleCombo");
    upscale->setEnabled(true);
    choisir(upscale, 1);
    EXPECT_EQ(resume(d, "exportSectionDimension"), QString::fromUtf8("Pleine taille, 240 ppp, Agrandissement ×2 (IA)"));

    EXPECT_EQ(resume(d, "exportSectionNettete"), QStringLiteral("Aucune"));
    enfant<QSpinBox>(d, "sharpenSpin")->setValue(40);
    EXPECT_EQ(resume(d, "exportSectionNettete"), QStringLiteral("Accentuation 40"));

    EXPECT_EQ(resume(d, "exportSectionMetadonnees"), QStringLiteral("Toutes"));

    EXPECT_EQ(resume(d, "exportSectionFiligrane"), QStringLiteral("Aucun filigrane"));
    choisir(enfant<QComboBox>(d, "watermarkKind"), 1);
    enfant<QLineEdit>(d, "watermarkImage")->setText(QStringLiteral("/tmp/logo.png"));
    enfant<QSpinBox>(d, "borderWidth")->setValue(20);
    EXPECT_EQ(resume(d, "exportSectionFiligrane"), QStringLiteral("Image logo.png, cadre 20 px"));

    EXPECT_EQ(resume(d, "exportSectionApres"), QStringLiteral("Ne rien faire"));
    d.selectionnerRecette(1);
    EXPECT_EQ(resume(d, "exportSectionEpreuve"), QStringLiteral("JPEG 2048 px (web)"));
    liste->setCurrentRow(-1);
    EXPECT_EQ(resume(d, "exportSectionEpreuve"), QString::fromUtf8("Sélectionnez un préréglage de l'utilisateur"));
}

TEST_F(DialogueTest, TheProofInfoWritesSizesInKioAndMio) {
    ExportDialog d(1, nullptr);
    auto* info = enfant<QLabel>(d, "proofInfoLabel");
    auto* image = enfant<QLabel>(d, "proofImageLabel");
    EXPECT_EQ(info->text(), QString::fromUtf8("Sélectionnez une photo pour afficher son épreuve."));
    struct Cas {
        qint64 octets;
        const char* taille;
    };
    const Cas cas[] = {{1572864, "~1.5 Mio"}, {800000, "~781 Kio"}};
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    d.requestProof();  // no photo: still the invitation
    for (const Cas& c : cas) {
        exporter::RecipeProof p;
        p.ok = true;
        p.image = photo;
        p.encodedBytes = c.octets;
        p.width = 40;
        p.height = 30;
        p.formatName = QStringLiteral("JPEG");
        d.onProofReady(p);
        EXPECT_EQ(info->text(), QString::fromUtf8("JPEG · 40 × 30 px · %1 · épreuve réelle (compression comprise), zoom 100 %")
                                    .arg(QString::fromLatin1(c.taille)));
        EXPECT_EQ(image->size(), QSize(40, 30));
    }
    exporter::RecipeProof rate;
    rate.error = QStringLiteral("décodage impossible");
    d.onProofReady(rate);
    EXPECT_EQ(info->text(), QStringLiteral("Épreuve indisponible%1: décodage impossible").arg(kNb));
    EXPECT_TRUE(image->pixmap().isNull());
}

TEST_F(DialogueTest, OfTwoQuickProofsOnlyTheSecondIsShown) {
    const QString jpeg = arl_export::testdata("jpeg/Nikon_D90_DSC_0010.JPG");
    if (!QFileInfo::exists(jpeg)) GTEST_SKIP() << "test file missing";
    ExportDialog d(1, nullptr);
    auto* info = enfant<QLabel>(d, "proofInfoLabel");
    auto* image = enfant<QLabel>(d, "proofImageLabel");
    d.selectionnerRecette(2);  // TIFF 16 bits (archive), full size
    d.setProofPhoto(arl_export::photoDe(jpeg, 0, 0));
    d.selectionnerRecette(1);  // JPEG 2048 px (web): the second request
    EXPECT_EQ(info->text(), QString::fromUtf8("Calcul de l'épreuve de «\u00a0JPEG 2048 px (web)\u00a0»…"));
    ASSERT_TRUE(arl_export::attendre([&] { return !image->pixmap().isNull(); }, 60000)) << info->text().toStdString();
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("JPEG · 2048 × "))) << info->text().toStdString();
    EXPECT_EQ(image->pixmap().width(), 2048);
    // The first request stops; nothing else is shown afterwards.
    ASSERT_TRUE(arl_export::attendre([&] { return !d.epreuveEnCours(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(info->text().startsWith(QStringLiteral("JPEG · 2048 × ")));
}

TEST_F(DialogueTest, ClosingWhileAProofRendersReturnsQuickly) {
    const QString dng = arl_export::testdata("raw/colorchart.dng");
    if (!QFileInfo::exists(dng)) GTEST_SKIP() << "test file missing";
    QElapsedTimer t;
    {
        auto d = std::make_unique<ExportDialog>(1, nullptr);
        d->setProofPhoto(arl_export::photoDe(dng, 0, 0));
        ASSERT_TRUE(d->epreuveEnCours());
        t.start();
    }
    EXPECT_LT(t.elapsed(), 2000);  // the cancel token stops the render between its stages
}

// The process's threads, less those already on their way out: a thread
// that was joined leaves /proc/self/task a moment later, and in the
// meantime its kernel flags say it exits.
int filsDuProcessus() {
    constexpr unsigned long kSortant = 0x4;  // PF_EXITING
    int n = 0;
    for (const auto& fil : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(fil.path() / "stat");
        const std::string ligne((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t nom = ligne.rfind(')');  // the name may hold spaces and parentheses
        if (nom == std::string::npos) continue;     // gone meanwhile
        std::istringstream champs(ligne.substr(nom + 1));
        std::string etat, ignore;
        unsigned long drapeaux = 0;
        champs >> etat;
        for (int i = 0; i < 5; ++i) champs >> ignore;  // parent, group, session, terminal, its group
        champs >> drapeaux;
        if (champs && !(drapeaux & kSortant)) ++n;
    }
    return n;
}

// A full-size proof closed at moments spread over its decode, render and
// encoding: each close returns quickly, leaves no thread behind and writes
// nothing, neither beside the photo nor in the export folder.
TEST_F(DialogueTest, ClosingDuringAFullSizeProofStopsItAtAnyStep) {
    const QString source = arl_export::testdata("jpeg/Nikon_D3100_DSC_0007.JPG");
    if (!QFileInfo::exists(source)) GTEST_SKIP() << "test file missing";
    QTemporaryDir photos, sortie;
    const QString jpeg = photos.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(QFile::copy(source, jpeg));
    QElapsedTimer complete;
    std::clock_t travail = 0;
    {
        // How long the whole proof takes here, and the processor time it
        // uses, to spread the closes over its work.
        ExportDialog d(1, nullptr);
        d.selectionnerRecette(0);  // JPEG pleine résolution
        complete.start();
        const std::clock_t debut = std::clock();
        d.setProofPhoto(arl_export::photoDe(jpeg, 0, 0));
        auto* image = enfant<QLabel>(d, "proofImageLabel");
        ASSERT_TRUE(arl_export::attendre([&] { return !image->pixmap().isNull(); }, 120000));
        ASSERT_TRUE(arl_export::attendre([&] { return !d.epreuveEnCours(); }));
        travail = std::clock() - debut;
    }
    const qint64 duree = complete.elapsed();
    // The threads that stay once started (the row pool's among them).
    const int avant = filsDuProcessus();
    const auto aucunFilDePlus = [&] { return filsDuProcessus() <= avant; };
    for (const double part : {0.05, 0.2, 0.4, 0.6, 0.8}) {
        SCOPED_TRACE(testing::Message() << "closed at " << part << " of the proof's work (" << duree << " ms)");
        auto d = std::make_unique<ExportDialog>(1, nullptr);
        d->findChild<QLineEdit*>(QStringLiteral("destinationEdit"))->setText(sortie.path());
        d->selectionnerRecette(0);
        const std::clock_t debut = std::clock();
        d->setProofPhoto(arl_export::photoDe(jpeg, 0, 0));
        // Closed once the proof has done that share of its work: the
        // processor time it used, which a busy machine does not stretch.
        const QDeadlineTimer limite(std::max<qint64>(60000, 4 * duree));
        while (std::clock() - debut < static_cast<std::clock_t>(part * double(travail)) && d->epreuveEnCours() &&
               !limite.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QElapsedTimer t;
        t.start();
        const std::clock_t processeur = std::clock();
        d.reset();
        // 200 to 400 ms on two quiet cores; the look's preparation and the JPEG
        // reading, each on one thread and not stoppable, are the longest steps,
        // and a loaded test machine is several times slower: the bound follows
        // the whole proof's time taken here, and the time is the lesser of the
        // wall time and the processor time the close took (a busy machine
        // stretches the first, not the second).
        const qint64 ms = std::min<qint64>(t.elapsed(), (std::clock() - processeur) * 1000 / CLOCKS_PER_SEC);
        EXPECT_LT(ms, std::max<qint64>(2500, duree / 3)) << t.elapsed() << " ms of wall time";
        EXPECT_TRUE(arl_export::attendre(aucunFilDePlus, 2000)) << filsDuProcessus() << " threads, " << avant << " before";
    }
    EXPECT_EQ(QDir(photos.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("photo.jpg")});
    EXPECT_TRUE(QDir(sortie.path()).isEmpty());
}

}  // namespace
}  // namespace vantorel
