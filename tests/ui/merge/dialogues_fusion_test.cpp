// The batch HDR and focus-stacking dialogs offscreen: their texts, the runs
// through replacement steps and through the real engines on generated
// frames, and a close during a run.

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/attente_gtest.h"
#include "tests/support/application_essai.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "merge/dng_fusion.h"
#include "merge/hdr.h"
#include "ui/merge/focus_stack_dialog.h"
#include "ui/merge/hdr_batch_dialog.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

// Drives the batch HDR and focus-stacking dialogs without a screen and checks their texts, buttons
// and signals. A run starts with lancer, does its work on another thread and ends with the termine
// signal, so the tests wait on signal spies, which keep the event loop going. Most runs replace
// etapeFusion beforehand with a step that succeeds, fails, waits for a stop or calls the real
// engine on generated images; one keeps the dialog's own step and looks at the file it writes.
// Tests that build a dialog first call arl_essai::application().
const QString kNbsp = QStringLiteral("\u00a0");

// Owns a temporary folder for the length of a test. The destructor removes it with its contents,
// even when a failed ASSERT leaves the test early.
struct DossierDialogues {
    fs::path chemin;
    DossierDialogues() {
        std::string modele = (fs::temp_directory_path() / "dialogues-fusion-XXXXXX").string();
        chemin = ::mkdtemp(modele.data());
    }
    ~DossierDialogues() {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
};

// Aperture and ISO are fixed, so the shutter speed alone makes exposures differ. The id comes from
// the name's hash, so the same name gives the same id within a run.
PhotoRecord vue(const std::string& dossier, const char* nom, const char* date, float vitesse) {
    PhotoRecord p;
    p.id = std::hash<std::string>{}(nom) & 0xffff;
    p.file_name = nom;
    p.file_path = dossier + "/" + nom;
    p.captured_at = date;
    p.camera_make = "Canon";
    p.camera_model = "EOS R5";
    p.shutter = vitesse;
    p.aperture = 8;
    p.iso = 100;
    return p;
}

// Finds a child by type and object name. ASSERT cannot be used in a function that returns a value,
// so a missing child is reported here with its name and the null pointer is still returned.
template <class T>
T* enfant(QWidget* w, const char* nom) {
    T* t = w->findChild<T*>(QString::fromLatin1(nom));
    EXPECT_NE(nullptr, t) << nom;
    return t;
}

TEST(HdrBatchDialog, NoSeriesInNinePhotos) {
    arl_essai::application();
    QList<PhotoRecord> photos;
    // The photos are a minute apart and equally exposed, so they miss both conditions for a
    // series. The index must stay a single digit to fit the time text.
    for (int i = 0; i < 9; ++i)
        photos << vue("/p", ("IMG_" + std::to_string(i) + ".CR3").c_str(),
                      ("2024-05-01T10:0" + std::to_string(i) + ":00").c_str(), 1.0f);
    HdrBatchDialog d(photos);
    // The %1 places take the no-break space, which would otherwise look like an ordinary space in
    // the source.
    EXPECT_EQ(QStringLiteral("Aucune série de bracketing dans ces 9 photos%1: il faut des photos du même boîtier, "
                             "prises à moins de 2%1s d'intervalle, d'expositions différentes.")
                  .arg(kNbsp),
              enfant<QLabel>(&d, "hdrLotResume")->text());
    // The dialog is not shown here, so isVisible would be false for any child; isVisibleTo tells
    // whether the list itself is hidden.
    EXPECT_FALSE(enfant<QListWidget>(&d, "hdrLotSeries")->isVisibleTo(&d));
    EXPECT_FALSE(enfant<QPushButton>(&d, "hdrLotFusionner")->isEnabled());
    EXPECT_EQ(QStringLiteral("Fusionner"), enfant<QPushButton>(&d, "hdrLotFusionner")->text());
}

// Frames one second apart form a series, and the 58 seconds between IMG_3 and IMG_4 split the five
// photos into a series of three and one of two.
QList<PhotoRecord> deuxSeries() {
    return {vue("/p", "IMG_1.CR3", "2024-05-01T10:00:00", 0.25f), vue("/p", "IMG_2.CR3", "2024-05-01T10:00:01", 1.0f),
            vue("/p", "IMG_3.CR3", "2024-05-01T10:00:02", 4.0f), vue("/p", "IMG_4.CR3", "2024-05-01T10:01:00", 0.25f),
            vue("/p", "IMG_5.CR3", "2024-05-01T10:01:01", 1.0f)};
}

// The first run merges one series and fails on the other; the second run must take up only the one
// that failed.
TEST(HdrBatchDialog, ASecondSeriesFailingLeavesItToMergeAgain) {
    arl_essai::application();
    HdrBatchDialog d(deuxSeries());
    EXPECT_EQ(QStringLiteral("2 séries détectées dans ces 5 photos. Chacune devient un DNG HDR, empilé avec ses sources."),
              enfant<QLabel>(&d, "hdrLotResume")->text());
    auto* bouton = enfant<QPushButton>(&d, "hdrLotFusionner");
    auto* liste = enfant<QListWidget>(&d, "hdrLotSeries");
    EXPECT_EQ(QStringLiteral("Fusionner 2 séries"), bouton->text());
    ASSERT_EQ(2, liste->count());
    EXPECT_EQ(QStringLiteral("IMG_1.CR3 à IMG_3.CR3 · 3 photos"), liste->item(0)->text());
    // The output sits beside its sources and takes the name of the first: IMG_1.CR3 gives
    // IMG_1-HDR.dng.
    EXPECT_EQ("/p/IMG_1-HDR.dng", d.taches()[0].sortie);
    d.etapeFusion = [](const merge::TacheHdr& t, std::string* e, const CancelToken*) {
        // Only the series that starts with IMG_4 fails, and its message must come back in the
        // status text below.
        if (t.sources.front() == "/p/IMG_4.CR3") {
            *e = "sources illisibles";
            return false;
        }
        return true;
    };
    QSignalSpy fusionnees(&d, &HdrBatchDialog::serieFusionnee);
    QSignalSpy fin(&d, &HdrBatchDialog::termine);
    // The window is shown so that isVisible, used below on the progress bar, speaks of the bar and
    // not of a hidden parent.
    d.show();
    d.lancer();
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_EQ(1, fin.first().at(0).toInt());
    EXPECT_EQ(1, fin.first().at(1).toInt());
    EXPECT_FALSE(fin.first().at(2).toBool());
    // A failed series sends no serieFusionnee: the only signal carries the first output and its
    // three sources.
    ASSERT_EQ(1, fusionnees.size());
    EXPECT_EQ(QStringLiteral("/p/IMG_1-HDR.dng"), fusionnees.first().at(0).toString());
    EXPECT_EQ(3, fusionnees.first().at(1).value<QList<PhotoRecord>>().size());
    EXPECT_EQ(QStringLiteral("IMG_1.CR3 à IMG_3.CR3 · 3 photos · fusionnée"), liste->item(0)->text());
    // A merged row is disabled and the button counts only the series still to do.
    EXPECT_FALSE(liste->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(QStringLiteral("Fusionner 1 série"), bouton->text());
    EXPECT_TRUE(bouton->isEnabled());
    EXPECT_FALSE(enfant<QProgressBar>(&d, "hdrLotProgression")->isVisible());
    EXPECT_EQ(QStringLiteral("1 série fusionnée. Échec%1: IMG_4.CR3%1: sources illisibles").arg(kNbsp),
              enfant<QLabel>(&d, "hdrLotEtat")->text());
    EXPECT_TRUE(enfant<QPushButton>(&d, "hdrLotFermer")->isEnabled());

    // A new run merges only the second series.
    std::vector<std::string> vues;
    // The step fills this list on the run's thread; the test reads it only after termine has
    // arrived.
    d.etapeFusion = [&vues](const merge::TacheHdr& t, std::string*, const CancelToken*) {
        vues.push_back(t.sources.front());
        return true;
    };
    // Cleared so that only the second run is waited for. The other spy is kept, which is why it
    // reaches two below.
    fin.clear();
    d.lancer();
    // Read before the event loop turns again, so lancer itself must have set this text. The count
    // covers the remaining series only, hence 1 of 1 and not 2 of 2.
    EXPECT_EQ(QStringLiteral("Fusion de la série 1 sur 1…"), enfant<QLabel>(&d, "hdrLotEtat")->text());
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_EQ(std::vector<std::string>{"/p/IMG_4.CR3"}, vues);
    EXPECT_EQ(2, fusionnees.size());
    // With nothing left to merge the button loses its count and stays disabled.
    EXPECT_EQ(QStringLiteral("Fusionner"), bouton->text());
    EXPECT_FALSE(bouton->isEnabled());
}

// Three exposures of the same seeded noise at ×1, ×4 and ×16, clipped at 1: a value of 0.1 gives
// 0.1, 0.4 and 1. The frames coincide exactly, so their fusion needs no alignment.
std::vector<merge::DecodedExposure> crochets(int w, int h) {
    std::vector<merge::DecodedExposure> v(3);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<float> base(std::size_t(w) * h * 3);
    for (float& x : base) x = d(gen);
    for (int k = 0; k < 3; ++k) {
        v[std::size_t(k)].image.width = w;
        v[std::size_t(k)].image.height = h;
        v[std::size_t(k)].image.pixels = base;
        for (float& x : v[std::size_t(k)].image.pixels) x = std::min(1.0f, x * float(1 << (2 * k)));
        // The same factor that scaled the pixels, 1, 4 or 16, so the declared exposure agrees with
        // the image.
        v[std::size_t(k)].exposure = double(1 << (2 * k));
        v[std::size_t(k)].exposureKnown = true;
    }
    return v;
}

// The run is a real HDR fusion of 6 MP brackets; the destructor raises the
// stop that its row bands poll, and returns well before the fusion's end.
// The fusion's first progress report holds the worker until the stop is
// raised, so that the stop always lands inside the fusion.
TEST(HdrBatchDialog, ClosingDuringAFusionReturnsQuickly) {
    arl_essai::application();
    // The step holds shared pointers, so what it uses on its own thread does not depend on the
    // dialog's lifetime, and the test can read the results after the dialog is gone. The images
    // are made before the run and stay out of the timing.
    auto images = std::make_shared<std::vector<merge::DecodedExposure>>(crochets(3000, 2000));
    auto dedans = std::make_shared<std::atomic<bool>>(false);
    auto fin = std::make_shared<std::string>();
    auto d = std::make_unique<HdrBatchDialog>(deuxSeries());
    QSignalSpy fusionnees(d.get(), &HdrBatchDialog::serieFusionnee);
    d->etapeFusion = [images, dedans, fin](const merge::TacheHdr&, std::string* e, const CancelToken* arret) {
        merge::HdrOptions o;
        o.align = false;
        const merge::HdrMergeResult r = merge::mergeHdr(*images, o, [&](const std::string& l, int, int) {
            if (l.find("fusion") == std::string::npos && l.find("Fusion") == std::string::npos) return;
            *dedans = true;
            // The limit lets the worker go on after thirty seconds if no stop ever comes, so a
            // broken stop fails the test and does not hang it.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!cancelRequested(arret) && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
        }, arret);
        *dedans = true;
        if (!r.ok) *e = r.error;
        *fin = r.ok ? "ok" : r.error;
        return r.ok;
    };
    d->lancer();
    // The step raises this flag after mergeHdr as well, so a merge that reports no fusion still
    // ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(dedans->load(), 30000);
    QElapsedTimer chrono;
    chrono.start();
    // Destroying the dialog is what is being timed. The text in fin is read right after, so the
    // destructor has to return only once the step has ended.
    d.reset();
    EXPECT_LT(chrono.elapsed(), 300);
    EXPECT_EQ(merge::kAnnule, *fin);  // stopped inside the fusion, not after it
    // Delivers whatever is still queued, so a late serieFusionnee would be caught by the next
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(0, fusionnees.size());
}

TEST(FocusStackDialog, ThirtyOneViewsAreRefused) {
    arl_essai::application();
    QList<PhotoRecord> v;
    // Numbers 100 to 130 all have three digits, so the names sort in the order they were made,
    // although all share one time.
    for (int i = 0; i < 31; ++i) v << vue("/p", ("F_" + std::to_string(100 + i) + ".NEF").c_str(), "2024-05-01T10:00:00", 1);
    FocusStackDialog d(v);
    EXPECT_EQ(QStringLiteral("31 photos sélectionnées%1: la fusion en accepte trente au plus.").arg(kNbsp),
              enfant<QLabel>(&d, "mapResume")->text());
    EXPECT_FALSE(d.selectionValide());
    EXPECT_FALSE(enfant<QPushButton>(&d, "mapFusionner")->isEnabled());
    // Called directly, past the disabled button: lancer must refuse an invalid selection by
    // itself.
    d.lancer();
    EXPECT_FALSE(d.enCours());
    EXPECT_EQ(QStringLiteral("dialogueMiseAuPoint"), d.objectName());
    EXPECT_EQ(QStringLiteral("Fusion de mise au point (31 photos)"), d.windowTitle());

    // The other bound: a single view is too few, so a valid selection has between two and thirty.
    FocusStackDialog un({v.first()});
    EXPECT_EQ(QStringLiteral("Sélectionnez au moins deux vues de la même scène, chacune nette sur un plan différent."),
              enfant<QLabel>(&un, "mapResume")->text());
    EXPECT_FALSE(enfant<QPushButton>(&un, "mapFusionner")->isEnabled());
}

TEST(FocusStackDialog, ViewsAreOrderedByTimeThenName) {
    arl_essai::application();
    // The views are given in reverse. A and B share a second and are ordered by name; C is a
    // second later and comes last. The summary names the first and last views after sorting.
    FocusStackDialog d({vue("/p", "C.NEF", "2024-05-01T10:00:01", 1), vue("/p", "B.NEF", "2024-05-01T10:00:00", 1),
                        vue("/p", "A.NEF", "2024-05-01T10:00:00", 1)});
    ASSERT_EQ(3, d.vues().size());
    EXPECT_EQ("A.NEF", d.vues()[0].file_name.str());
    EXPECT_EQ("B.NEF", d.vues()[1].file_name.str());
    EXPECT_EQ("C.NEF", d.vues()[2].file_name.str());
    EXPECT_EQ(QStringLiteral("3 photos, de A.NEF à C.NEF. Elles sont alignées puis fusionnées en un DNG net partout, "
                             "empilé avec ses sources."),
              enfant<QLabel>(&d, "mapResume")->text());
}

TEST(FocusStackDialog, StepTexts) {
    struct Cas {
        const char* etape;
        int fait, total;
        QString attendu;
    };
    // Reading, alignment and fusion steps gain the total; the sharpness step gains its accent but
    // no total. The end of the fusion is shown as the writing of the DNG, and an unknown label
    // passes through unchanged.
    const Cas cas[] = {
        {"Lecture de la vue 2", 1, 5, QStringLiteral("Lecture de la vue 2 sur 5…")},
        {"Alignement de la vue 3", 2, 5, QStringLiteral("Alignement de la vue 3 sur 5…")},
        {"Fusion de la vue 4", 3, 5, QStringLiteral("Fusion de la vue 4 sur 5…")},
        {"Nettete de la vue 1", 0, 5, QStringLiteral("Netteté de la vue 1…")},
        {"Fusion terminee", 5, 5, QStringLiteral("Écriture du DNG…")},
        {"autre chose", 1, 5, QStringLiteral("autre chose")},
    };
    for (const Cas& c : cas) EXPECT_EQ(c.attendu, texteEtapeEmpilement(QString::fromUtf8(c.etape), c.fait, c.total));
}

TEST(FocusStackDialog, AFailureWithoutMessageAndAStop) {
    arl_essai::application();
    FocusStackDialog d({vue("/p", "A.NEF", "2024-05-01T10:00:00", 1), vue("/p", "B.NEF", "2024-05-01T10:00:01", 1)});
    // Fails without filling in an error, so the dialog has to supply its own text, "fusion
    // impossible".
    d.etapeFusion = [](const std::vector<std::string>&, std::string*, bool, const stacking::ProgressionEmpilement&,
                       const CancelToken*, std::string*) { return false; };
    QSignalSpy fin(&d, &FocusStackDialog::termine);
    d.lancer();
    // Checked before the event loop runs, so even a run that ends at once cannot have unlocked the
    // box yet.
    EXPECT_FALSE(enfant<QCheckBox>(&d, "mapAligner")->isEnabled());
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_EQ(QStringLiteral("Échec%1: fusion impossible").arg(kNbsp), enfant<QLabel>(&d, "mapEtat")->text());
    EXPECT_TRUE(enfant<QPushButton>(&d, "mapFusionner")->isEnabled());
    EXPECT_TRUE(enfant<QCheckBox>(&d, "mapAligner")->isEnabled());

    // A step that ends only when it is stopped.
    d.etapeFusion = [](const std::vector<std::string>&, std::string*, bool, const stacking::ProgressionEmpilement& p,
                       const CancelToken* arret, std::string*) {
        p("Lecture de la vue 1", 0, 2);
        while (!cancelRequested(arret)) std::this_thread::yield();
        return false;
    };
    fin.clear();
    d.lancer();
    // Waits until the report has reached the label, so the stop comes while the step is certainly
    // running.
    QTRY_COMPARE(enfant<QLabel>(&d, "mapEtat")->text(), QStringLiteral("Lecture de la vue 1 sur 2…"));
    d.arreter();
    // The text and the disabled button are checked at once, before the step's end can be handled:
    // arreter sets them itself.
    EXPECT_EQ(QStringLiteral("Annulation en cours…"), enfant<QLabel>(&d, "mapEtat")->text());
    EXPECT_FALSE(enfant<QPushButton>(&d, "mapArreter")->isEnabled());
    ASSERT_TRUE(fin.wait(10000));
    // The step returns false here just as in the failure above; the second argument is what tells
    // a stop from a failure.
    EXPECT_FALSE(fin.first().at(0).toBool());
    EXPECT_TRUE(fin.first().at(1).toBool());
    EXPECT_EQ(QStringLiteral("Annulé avant la fin%1; aucun fichier créé.").arg(kNbsp), enfant<QLabel>(&d, "mapEtat")->text());
}

// Noise between 0.05 and 0.95 stays clear of black and of clipping. The same seed gives the same
// image.
merge::MergeImage bruitDialogue(int w, int h, unsigned graine) {
    merge::MergeImage m;
    m.width = w;
    m.height = h;
    m.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 gen(graine);
    std::uniform_real_distribution<float> d(0.05f, 0.95f);
    for (float& v : m.pixels) v = d(gen);
    return m;
}

// etapeFusion is left alone here, so the dialog's own step reads the three files, stacks them and
// writes the result.
TEST(FocusStackDialog, ARealStackWritesItsDngAndAnnouncesIt) {
    arl_essai::application();
    DossierDialogues dossier;
    const std::string racine = dossier.chemin.string();
    QList<PhotoRecord> vues;
    for (int i = 0; i < 3; ++i) {
        const std::string nom = "V" + std::to_string(i) + ".dng";
        // Each view has its own seed and so its own content, and the times one second apart fix V0
        // as the first.
        ASSERT_TRUE(merge::writeLinearFloatDng(racine + "/" + nom, bruitDialogue(240, 160, unsigned(i)), {}, nullptr));
        vues << vue(racine, nom.c_str(), ("2024-05-01T10:00:0" + std::to_string(i)).c_str(), 1);
    }
    FocusStackDialog d(vues);
    QSignalSpy pile(&d, &FocusStackDialog::pileFusionnee);
    QSignalSpy fin(&d, &FocusStackDialog::termine);
    d.lancer();
    ASSERT_TRUE(fin.wait(60000));
    ASSERT_TRUE(fin.first().at(0).toBool()) << enfant<QLabel>(&d, "mapEtat")->text().toStdString();
    ASSERT_EQ(1, pile.size());
    const QString sortie = pile.first().at(0).toString();
    // The result takes the first view's name and goes to the sources' folder.
    EXPECT_EQ(QString::fromStdString(racine + "/V0-MiseAuPoint.dng"), sortie);
    EXPECT_GT(fs::file_size(sortie.toStdString()), 1000u);
    EXPECT_EQ(QStringLiteral("Fusion terminée%1: V0-MiseAuPoint.dng, empilée avec ses sources.").arg(kNbsp),
              enfant<QLabel>(&d, "mapEtat")->text());
    // After a success the button and the box stay locked, whereas a failure unlocks both.
    EXPECT_FALSE(enfant<QPushButton>(&d, "mapFusionner")->isEnabled());
    EXPECT_FALSE(enfant<QCheckBox>(&d, "mapAligner")->isEnabled());
}

TEST(FocusStackDialog, ClosingDuringAStackReturnsQuickly) {
    arl_essai::application();
    // Both views are this one image, made before the run so that its generation is not timed.
    auto image = std::make_shared<merge::MergeImage>(bruitDialogue(3000, 2000, 3));
    auto dedans = std::make_shared<std::atomic<bool>>(false);
    auto annule = std::make_shared<std::atomic<bool>>(false);
    auto d = std::make_unique<FocusStackDialog>(
        QList<PhotoRecord>{vue("/p", "A.NEF", "2024-05-01T10:00:00", 1), vue("/p", "B.NEF", "2024-05-01T10:00:01", 1)});
    QSignalSpy pile(d.get(), &FocusStackDialog::pileFusionnee);
    d->etapeFusion = [image, dedans, annule](const std::vector<std::string>&, std::string*, bool aligner,
                                     const stacking::ProgressionEmpilement&, const CancelToken* arret, std::string*) {
        stacking::OptionsEmpilement o;
        o.aligner = aligner;
        const stacking::ResultatEmpilement r = stacking::empiler(
            2,
            [&](int, std::string*) {
                merge::DecodedExposure e;
                // Copied, because the callback is asked for a view twice and moves its result out
                // each time.
                e.image = *image;
                return std::optional<merge::DecodedExposure>(std::move(e));
            },
            o,
            [&](const std::string& l, int, int) {
                // The rfind at position 0 is a starts-with test: "Fusion de la vue 2" passes,
                // "Fusion terminee" does not. Nothing holds the worker here, so the stop has to
                // overtake a fusion that is really running.
                if (l.rfind("Fusion de", 0) == 0) *dedans = true;
            },
            arret);
        *dedans = true;
        *annule = r.annule;
        return r.ok;
    };
    // Without alignment the run reaches the fusion sooner. The step receives the box's state
    // through its aligner argument.
    enfant<QCheckBox>(d.get(), "mapAligner")->setChecked(false);
    d->lancer();
    QTRY_VERIFY_WITH_TIMEOUT(dedans->load(), 30000);
    QElapsedTimer chrono;
    chrono.start();
    d.reset();
    const qint64 fermeture = chrono.elapsed();
    std::printf("[figure] closing the focus-stack dialog during a fusion: %lld ms\n", static_cast<long long>(fermeture));
    // The budget is 300 ms on two quiet cores; the guard is for a loaded machine.
    EXPECT_LT(fermeture, 1000);
    EXPECT_TRUE(annule->load());  // stopped inside the fusion
    QCoreApplication::processEvents();
    EXPECT_EQ(0, pile.size());
}

}  // namespace
}  // namespace vantorel
