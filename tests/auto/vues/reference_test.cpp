// The Auto panel's reference photo: its card, its choice and calibration on
// the calibration pool, late results, read-only refusals, the preview
// dialog's description and the window closing during a calibration.
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/auto/vues/ouvrier_auto_double.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "auto/vues/apercu_auto_dialog.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "export/tiff_writer.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/dng_make_dng.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace referencetest {
namespace {

using essaispanneau::Contexte;

// The no-break space U+00A0 that stands before the colon in the panel's French messages. The
// expected strings splice it in through %1, because an ordinary space there would look the same
// and fail the exact comparison.
const QString kNbsp = QStringLiteral("\u00a0");

// Writes a 16-bit TIFF ramp over the file at `chemin`.
void ecrireTiff(const std::string& chemin, int w = 120, int h = 80) {
    QImage image(w, h, QImage::Format_RGBX64);
    // Red grows with x and blue with y while green stays at 0.35. Dividing by w and h keeps each
    // ratio below 1: with w = 120 the last column gets 119/120.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor::fromRgbF(float(x) / w, 0.35f, float(y) / h));
    // O_TRUNC drops whatever the path held before, so no old bytes are left after a shorter new
    // image.
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A fatal assertion leaves only this helper, and the calling test goes on. It also needs a
    // void return type, which is why the helper returns nothing.
    ASSERT_GE(fd, 0);
    QString raison;
    EXPECT_TRUE(exporter::detail::ecrireTiff16(fd, image, {}, &raison)) << raison.toStdString();
    ::close(fd);
}

// Holds the calibration pool's one thread until let go.
struct Bouchon {
    // Guards both flags below. One condition variable serves both directions: the pool thread
    // announces that it holds, and the test announces that it lets go.
    std::mutex m;
    std::condition_variable cv;
    // Set by the pool thread once the blocking job is really running.
    bool tenu = false;
    // Set by the test side; the blocking job ends only when this is true.
    bool lache = false;

    // Returns only after the blocking job has started. With a single thread in the pool, a
    // calibration launched afterwards has to queue behind it, so a test can change things before
    // any result exists.
    void boucher() {
        taches::lancer(taches::Pool::Calages, [this] {
            std::unique_lock<std::mutex> l(m);
            tenu = true;
            cv.notify_all();
            // Waiting gives up the mutex, which lets boucher() wake up and lacher() set its flag.
            // The predicate covers spurious wake-ups as well as a release that comes before the
            // wait begins.
            cv.wait(l, [this] { return lache; });
        });
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return tenu; });
    }
    // May be called more than once: after an explicit call the destructor repeats it, which sets
    // the same flag again.
    void lacher() {
        {
            std::lock_guard<std::mutex> l(m);
            lache = true;
        }
        cv.notify_all();
    }
    // Lets go even when a failed ASSERT leaves the test early; otherwise the pool thread would
    // stay blocked and TearDown would use up its 30 seconds. The tests declare it after the panel,
    // so it is destroyed first and the thread is freed before the panel goes.
    ~Bouchon() { lacher(); }
};

// Searches the whole widget tree by object name, so the names used in these tests must match those
// the panel sets. A missing child records a failure that gives its name and returns null. It uses
// EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
template <typename T>
T* enfant(const QWidget& w, const char* nom) {
    T* t = w.findChild<T*>(QLatin1String(nom));
    EXPECT_NE(t, nullptr) << nom;
    return t;
}

// Builds a valid reference by hand, so that a test can start with one already stored and run no
// calibration. The path may be empty, as in the tests that only need the id and the name.
ReferenceAuto referenceStockee(qint64 id, const QString& nom, const QString& chemin) {
    ReferenceAuto r;
    r.valide = true;
    r.photoId = id;
    r.nomFichier = nom;
    r.chemin = chemin;
    engine::DevelopParams reglages;
    reglages.exposure = 0.5;
    // The settings are kept as JSON text, with the same exposure of 0.5 that goes into the
    // separate exposition field below.
    r.reglages = QString::fromStdString(engine::toJson(reglages));
    r.medianeNeutre = 0.42;
    r.exposition = 0.5;
    return r;
}

// Gives each test a fresh catalogue of two photos and a Contexte that points to it. The panel
// reads the selection and the catalogue through that Contexte, so changing it in mid-test changes
// what the panel sees.
class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        essaispanneau::preparer();
        ce = std::make_unique<essaisvues::CatalogueEssai>(std::vector<std::string>{"a.tif", "b.tif"});
        ASSERT_TRUE(ce->catalogue);
        // Puts a real image at each catalogued path, so that calibrations and previews have
        // something to decode.
        for (qint64 id : ce->ids) ecrireTiff(ce->catalogue->photoById(id)->file_path.str());
        contexte.catalogue = ce->catalogue;
    }
    // Drains the calibration pool before the fixture's members are destroyed, since gtest runs
    // TearDown ahead of the destructor. A job still running would otherwise overlap with the next
    // test.
    void TearDown() override { taches::pool(taches::Pool::Calages).waitForDone(30000); }
    QString chemin() const { return QString::fromStdString(ce->cheminCatalogue()); }
    // Set contexte before calling this: majEtat() brings the buttons in line with the selection
    // and the catalogue as they are at that moment.
    std::unique_ptr<PanneauAuto> panneau() {
        auto p = std::make_unique<PanneauAuto>(contexte.fabriquer(), nullptr);
        p->choisirMode(PanneauAuto::Retouching);
        p->majEtat();
        return p;
    }

    // Declared before contexte, so it is destroyed after it: contexte drops its hold on the
    // catalogue first.
    std::unique_ptr<essaisvues::CatalogueEssai> ce;
    Contexte contexte;
};

TEST_F(ReferenceTest, TwoSelectedPhotosAreRefusedAndThePresetStaysChecked) {
    contexte.selection = {ce->ids[0], ce->ids[1]};
    auto p = panneau();
    auto* choisir = enfant<QPushButton>(*p, "autoChoisirReference");
    EXPECT_FALSE(choisir->isEnabled());
    EXPECT_EQ(choisir->toolTip(),
              QStringLiteral("Sélectionnez une seule photo dans la grille pour en faire la référence de l'Auto."));
    // Calls the method directly, past the disabled button, to show that the method itself refuses
    // two photos and explains why in a message.
    EXPECT_FALSE(p->choisirReference());
    EXPECT_FALSE(p->calageEnCoursPanneau());
    ASSERT_FALSE(contexte.messages.isEmpty());
    EXPECT_EQ(contexte.messages.last(),
              QStringLiteral("Choisir une photo à imiter%1: sélectionnez une seule photo dans la grille.").arg(kNbsp));
    p->afficherReference();
    EXPECT_TRUE(enfant<QAbstractButton>(*p, "autoSourcePreset")->isChecked());
    EXPECT_FALSE(enfant<QAbstractButton>(*p, "autoSourceReference")->isEnabled());
}

TEST_F(ReferenceTest, OnePhotoIsCalibratedAndStoredWithItsNineKeys) {
    contexte.selection = {ce->ids[0]};
    auto p = panneau();
    auto* choisir = enfant<QPushButton>(*p, "autoChoisirReference");
    EXPECT_TRUE(choisir->isEnabled());
    EXPECT_TRUE(choisir->toolTip().startsWith(QStringLiteral("La photo sélectionnée devient la référence de l'Auto") + kNbsp));
    QSignalSpy calee(p.get(), &PanneauAuto::referenceCalee);
    // With no reference stored, clicking the "imitate" source starts a calibration on the selected
    // photo, just as choosing a reference does.
    enfant<QAbstractButton>(*p, "autoSourceReference")->click();
    EXPECT_TRUE(p->calageEnCoursPanneau());
    EXPECT_FALSE(choisir->isEnabled());
    EXPECT_EQ(choisir->toolTip(), QStringLiteral("Calage de l'Auto en cours…"));
    // The wait runs the event loop, which lets the result reach the panel. The spy is created
    // before the click so that the signal cannot be missed.
    ASSERT_TRUE(calee.wait(30000));
    EXPECT_FALSE(p->calageEnCoursPanneau());
    EXPECT_EQ(contexte.messages.last(),
              QStringLiteral("Auto calé sur a.tif%1: ses réglages et sa luminosité servent aux photos sélectionnées.")
                  .arg(kNbsp));
    QFile f(ReferenceAuto::cheminPourCatalogue(chemin()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject objet = QJsonDocument::fromJson(f.readAll()).object();
    // QJsonObject returns its keys sorted, so this list must stay in alphabetical order whatever
    // order they were written in. A key added to or removed from the stored form has to be changed
    // here too.
    EXPECT_EQ(objet.keys(), (QStringList{"chemin", "exposition", "medianeNeutre", "nomFichier", "photoId", "reglages",
                                         "temperature", "tint", "version"}));
    EXPECT_EQ(objet.value("photoId").toInteger(), ce->ids[0]);
    EXPECT_TRUE(p->referenceAuto().valide);
    EXPECT_EQ(enfant<QLabel>(*p, "autoReferenceNom")->text(), QStringLiteral("a.tif"));
    // Plain text makes a file name that contains markup characters show literally instead of being
    // rendered.
    EXPECT_EQ(enfant<QLabel>(*p, "autoReferenceNom")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(enfant<QAbstractButton>(*p, "autoSourceReference")->isChecked());
    // isVisibleTo() tells whether the child would show if the panel did, so the check means
    // something even though the test never shows the panel.
    EXPECT_FALSE(enfant<QWidget>(*p, "autoControlesPreset")->isVisibleTo(p.get()));
}

TEST_F(ReferenceTest, ImitatingWhileStoredStartsNothingAndThePresetClearsIt) {
    // The stored reference is b.tif while the selection is a.tif. If the click below wrongly
    // started a calibration, the stored id would change from the second photo to the first.
    ASSERT_TRUE(referenceStockee(ce->ids[1], "b.tif", QString()).enregistrer(chemin()));
    contexte.selection = {ce->ids[0]};
    auto p = panneau();
    p->afficherReference();
    auto* imiter = enfant<QAbstractButton>(*p, "autoSourceReference");
    ASSERT_TRUE(imiter->isChecked());
    imiter->click();
    EXPECT_FALSE(p->calageEnCoursPanneau());
    EXPECT_EQ(ReferenceAuto::charger(chemin()).photoId, ce->ids[1]);
    // Going back to the preset deletes the stored file as well as the panel's own reference.
    enfant<QAbstractButton>(*p, "autoSourcePreset")->click();
    EXPECT_FALSE(QFile::exists(ReferenceAuto::cheminPourCatalogue(chemin())));
    EXPECT_FALSE(p->referenceAuto().valide);
    EXPECT_TRUE(enfant<QAbstractButton>(*p, "autoSourcePreset")->isChecked());
}

TEST_F(ReferenceTest, ALateResultStoresNothing) {
    // A second catalogue with its own file, so that the test can check that the late result lands
    // in neither store.
    essaisvues::CatalogueEssai autre({"c.tif"}, "autre.vtcat");
    // Three ways for a pending calibration to go stale. In the last one the panel gets no call at
    // all, so it must find out for itself, when the result arrives, that the catalogue is no
    // longer the one it started from.
    const struct {
        const char* nom;
        std::function<void(PanneauAuto&)> changer;
    } cas[] = {
        {"reference cleared", [](PanneauAuto& p) { ASSERT_TRUE(p.revenirAuDefaut()); }},
        {"catalogue switched",
         [&](PanneauAuto& p) {
             contexte.catalogue = autre.catalogue;
             p.catalogueChange();
         }},
        {"catalogue swapped without notice", [&](PanneauAuto&) { contexte.catalogue = autre.catalogue; }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The previous case may have left contexte on the other catalogue, so each round starts
        // again from the first.
        contexte.catalogue = ce->catalogue;
        contexte.selection = {ce->ids[0]};
        contexte.messages.clear();
        auto p = panneau();
        QSignalSpy calee(p.get(), &PanneauAuto::referenceCalee);
        Bouchon bouchon;
        // Holding the pool makes the order certain: the calibration is queued, the change happens,
        // and only then can the calibration run.
        bouchon.boucher();
        ASSERT_TRUE(p->choisirReference());
        c.changer(*p);
        // The change may post messages of its own. Clearing them here means the check below counts
        // only what the late result says, which must be nothing.
        contexte.messages.clear();
        bouchon.lacher();
        QTRY_VERIFY_WITH_TIMEOUT(!p->calageEnCoursPanneau(), 30000);
        EXPECT_FALSE(QFile::exists(ReferenceAuto::cheminPourCatalogue(chemin())));
        EXPECT_FALSE(QFile::exists(ReferenceAuto::cheminPourCatalogue(QString::fromStdString(autre.cheminCatalogue()))));
        EXPECT_TRUE(contexte.messages.isEmpty()) << contexte.messages.join('|').toStdString();
        EXPECT_EQ(calee.count(), 0);
    }
}

TEST_F(ReferenceTest, ARemovedPhotoKeepsItsStoredNameAndPath) {
    const std::string ancienne = (std::filesystem::path(ce->cheminCatalogue()).parent_path() / "ancienne.tif").string();
    ecrireTiff(ancienne);
    // The id 9999 is meant to match no photo of this two-photo catalogue, which leaves the stored
    // name and path as the only source for the card.
    ASSERT_TRUE(referenceStockee(9999, "ancienne.tif", QString::fromStdString(ancienne)).enregistrer(chemin()));
    auto p = panneau();
    p->afficherReference();
    auto* nom = enfant<QLabel>(*p, "autoReferenceNom");
    EXPECT_EQ(nom->text(), QStringLiteral("ancienne.tif"));
    auto* vignette = enfant<QLabel>(*p, "autoReferenceVignette");
    // The thumbnail comes from the stored path.
    QTRY_VERIFY_WITH_TIMEOUT(!vignette->pixmap().isNull() || vignette->text() == QStringLiteral("Aperçu indisponible"),
                             30000);
    // The wait above ends on either outcome, a thumbnail or the "unavailable" text; this line
    // accepts only the thumbnail.
    EXPECT_FALSE(vignette->pixmap().isNull());
}

TEST_F(ReferenceTest, ThePreviewDescribesTheReferenceOrThePreset) {
    contexte.selection = {ce->ids[0]};
    const struct {
        const char* nom;
        bool reference;
    } cas[] = {{"with a reference", true}, {"with the preset", false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The store is a file that outlives the panel, so the reference written in the first round
        // must be removed before the preset round.
        ReferenceAuto::effacer(chemin());
        if (c.reference) {
            ASSERT_TRUE(referenceStockee(ce->ids[1], "b.tif", QString()).enregistrer(chemin()));
        }
        auto p = panneau();
        const QString preset = enfant<QComboBox>(*p, "autoRetouchePreset")->currentText();
        QString description, nom;
        // previsualiser() does not return until its modal dialog closes. The inspection is
        // therefore queued beforehand, runs inside the dialog's event loop, and rejects the dialog
        // so that the call below can return.
        QTimer::singleShot(0, p.get(), [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QWidget* d = QApplication::activeModalWidget();
            description = d->findChild<QLabel*>("autoApercuDescription")->text();
            nom = d->findChild<QLabel*>("autoApercuNom")->text();
            QTRY_VERIFY(d->property("apercuTermine").toBool());
            static_cast<QDialog*>(d)->reject();
        });
        p->previsualiser(PanneauAuto::Retouching);
        EXPECT_EQ(description, c.reference ? QStringLiteral("Calé sur b.tif")
                                           : QStringLiteral("Preset%1: %2").arg(kNbsp, preset));
        EXPECT_EQ(nom, QStringLiteral("a.tif (1/1)"));
        EXPECT_TRUE(contexte.messages.isEmpty());
    }
    // With nothing selected no dialog opens, so no timer is needed to close one; the panel answers
    // with a message only.
    contexte.selection.clear();
    auto p = panneau();
    p->previsualiser(PanneauAuto::Retouching);
    ASSERT_FALSE(contexte.messages.isEmpty());
    EXPECT_EQ(contexte.messages.last(), QStringLiteral("Choisissez au moins une photo pour l\u2019aperçu."));
}

TEST_F(ReferenceTest, AReadOnlyCatalogueRefusesTheChoiceAndTheStore) {
    contexte.selection = {ce->ids[0]};
    // A second handle on the same catalogue file, opened without write access.
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(ce->cheminCatalogue());
    ASSERT_TRUE(lecture);
    {
        contexte.catalogue = lecture;
        auto p = panneau();
        EXPECT_EQ(enfant<QPushButton>(*p, "autoChoisirReference")->toolTip(),
                  QStringLiteral("Ce catalogue est en lecture seule."));
        EXPECT_FALSE(p->choisirReference());
        // The tooltip gives read-only as the reason, but a direct call answers with the general
        // single-photo message.
        EXPECT_EQ(contexte.messages.last(),
                  QStringLiteral("Choisir une photo à imiter%1: sélectionnez une seule photo dans la grille.").arg(kNbsp));
    }
    // The catalogue becomes read-only while the calibration runs.
    contexte.catalogue = ce->catalogue;
    auto p = panneau();
    Bouchon bouchon;
    bouchon.boucher();
    ASSERT_TRUE(p->choisirReference());
    // The calibration was accepted on the writable handle, and the swap comes before it can
    // finish. A switch to another catalogue drops the result silently; here the file is the same
    // one, so the result goes as far as the save, which fails and is reported.
    contexte.catalogue = lecture;
    bouchon.lacher();
    QTRY_VERIFY_WITH_TIMEOUT(!p->calageEnCoursPanneau(), 30000);
    EXPECT_EQ(contexte.messages.last(),
              QStringLiteral("Choisir une photo à imiter%1: la référence n'a pas pu être enregistrée.").arg(kNbsp));
    EXPECT_FALSE(QFile::exists(ReferenceAuto::cheminPourCatalogue(chemin())));
}

TEST_F(ReferenceTest, ClosingDuringACalibrationOfABigRawIsQuick) {
    const std::filesystem::path source =
        std::filesystem::path(ARL_TESTDATA_DIR) / "jpeg/Nikon_D3100_DSC_0007.JPG";
#ifdef ARL_DNG_NIKON_24MPX
    // Static, so the large file is prepared once per run of the test program.
    static const std::filesystem::path dng = testsupport::copierDngConstruit(ARL_DNG_NIKON_24MPX, "reference-24mpx");
    (void)source;
#else
    static const std::filesystem::path dng = testsupport::ecrireDngMakeDng(source, "6000x4000", "reference-24mpx");
#endif
    // An empty path means the DNG could not be produced; the test is then skipped rather than
    // failed.
    if (dng.empty()) GTEST_SKIP() << "make-dng absent";
    std::string erreur;
    PhotoRecord r;
    r.file_path = SharedText(dng.string());
    r.file_name = SharedText(dng.filename().string());
    const std::optional<std::int64_t> id = ce->catalogue->addPhoto(r, &erreur);
    ASSERT_TRUE(id) << erreur;
    contexte.selection = {*id};
    auto p = panneau();
    ASSERT_TRUE(p->choisirReference());
    ASSERT_TRUE(p->calageEnCoursPanneau());
    // The decode is under way.
    QTRY_VERIFY(taches::pool(taches::Pool::Calages).activeThreadCount() == 1);
    QElapsedTimer chrono;
    chrono.start();
    // Destroying the panel must not wait for the decode now running on the pool thread, so only
    // this destruction is timed, against a limit of 500 ms.
    p.reset();
    const qint64 fermeture = chrono.elapsed();
    EXPECT_LE(fermeture, 500);
    EXPECT_FALSE(QFile::exists(ReferenceAuto::cheminPourCatalogue(chemin())));
    // The same calibration left to its end, for comparison.
    auto entier = panneau();
    // This calibration shares the one-thread pool with the abandoned one, so its measured time can
    // include the end of that earlier job.
    QSignalSpy calee(entier.get(), &PanneauAuto::referenceCalee);
    chrono.restart();
    ASSERT_TRUE(entier->choisirReference());
    ASSERT_TRUE(calee.wait(60000));
    // Both durations go into the test report. The full calibration has no limit of its own beyond
    // the 60-second wait.
    RecordProperty("fermeture_ms", int(fermeture));
    RecordProperty("calage_entier_ms", int(chrono.elapsed()));
}

// Mean grey level on a 0 to 255 scale: a 2x1 image with levels 10 and 30 gives 40 / 2 = 20. A null
// image gives 0, because the divisor is never less than 1.
double luminance(const QImage& image) {
    const QImage i = image.convertToFormat(QImage::Format_Grayscale8);
    double somme = 0;
    for (int y = 0; y < i.height(); ++y)
        for (int x = 0; x < i.width(); ++x) somme += i.constScanLine(y)[x];
    return somme / std::max(1.0, double(i.width()) * i.height());
}

// Takes its panel, its worker double and its end-of-pass wait from the base class, so the batch
// pass does not depend on the real worker.
class ComparaisonTest : public essaispanneau::AvecOuvrierDouble {};

TEST_F(ComparaisonTest, TheLastBatchPassIsComparedBeforeAndAfter) {
    essaisvues::CatalogueEssai ce({"a.tif", "b.tif"});
    ASSERT_TRUE(ce.catalogue);
    for (qint64 id : ce.ids) ecrireTiff(ce.catalogue->photoById(id)->file_path.str());
    Contexte c;
    c.catalogue = ce.catalogue;
    auto p = panneau(c);
    // Nothing changed yet: no dialog.
    p->comparerResultats();
    // Had a modal dialog opened, the call above would have blocked, as nothing is queued yet to
    // close it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ouvrier->pas = 1.0;
    ASSERT_TRUE(p->appliquerA(QList<qint64>(ce.ids.begin(), ce.ids.end())));
    attendreFin(*p);
    // Two modified photos are what makes the dialog count "1/2" further down.
    ASSERT_EQ(p->modifieesPassage().size(), 2);
    QString description, titre, nom, etat;
    double avant = 0, apres = 0;
    QTimer::singleShot(0, p.get(), [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* d = qobject_cast<ApercuAutoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(d->property("apercuTermine").toBool(), 30000);
        description = d->findChild<QLabel*>("autoApercuDescription")->text();
        nom = d->findChild<QLabel*>("autoApercuNom")->text();
        etat = d->findChild<QLabel*>("autoApercuEtat")->text();
        titre = d->windowTitle();
        // The two brightness values are taken while the dialog still exists; nothing reads it
        // after the rejection.
        avant = luminance(d->resultat().avant);
        apres = luminance(d->resultat().apres);
        d->reject();
    });
    p->comparerResultats();
    EXPECT_EQ(description, QStringLiteral("Résultats du dernier passage"));
    EXPECT_EQ(titre, QStringLiteral("Aperçu du rendu"));
    // Only the ending is compared, so the test does not depend on which of the two photos comes
    // first.
    EXPECT_TRUE(nom.endsWith(QStringLiteral(".tif (1/2)"))) << nom.toStdString();
    EXPECT_EQ(etat, QStringLiteral("Aperçu prêt."));
    // The margin of 5 grey levels keeps a mere rounding difference from passing as a visible
    // change.
    EXPECT_GT(apres, avant + 5.0);
}

TEST_F(ReferenceTest, WhileACullingReviewWaitsThePreviewTakesItsPickedPhotosOnly) {
    essaisvues::CatalogueEssai culling({"net-a.tif", "flou.tif", "net-b.tif"}, "tri.vtcat");
    ASSERT_TRUE(culling.catalogue);
    for (qint64 id : culling.ids) ecrireTiff(culling.catalogue->photoById(id)->file_path.str());
    contexte.catalogue = culling.catalogue;
    // The selection is the blurred photo on purpose: if the preview followed the selection, it
    // would show flou.tif alone.
    contexte.selection = {culling.ids[1]};
    QTemporaryDir sansModeles;
    // This setting is static and so shared by every panel; the call with 0 after the pass undoes
    // it for later tests.
    PanneauAuto::imposerNombreFils(2);
    auto p = std::make_unique<PanneauAuto>(contexte.fabriquer(), nullptr);
    p->choisirMode(PanneauAuto::Culling);
    p->setRacineModeles(sansModeles.path());
    // Replaces image loading with a checkerboard whose contrast depends on the file name: 0.01
    // when it starts with "flou", 1.0 otherwise. The sorting result is thus known in advance,
    // whatever the TIFF files contain.
    p->setChargeurImages([](const tri::PhotoATrier& photo, QString*, QString*) {
        const bool flou = QFileInfo(photo.chemin).completeBaseName().startsWith(QLatin1String("flou"));
        return tri::ramenerPourAnalyse(essaisvues::damierContraste(flou ? 0.01 : 1.0));
    });
    QJsonObject r = autotri::ReglagesCulling{}.versJson();
    r.insert(QStringLiteral("rafales"), false);
    p->poserReglages(PanneauAuto::Culling, r);
    ASSERT_TRUE(p->appliquerA(QList<qint64>(culling.ids.begin(), culling.ids.end())));
    QTRY_VERIFY_WITH_TIMEOUT(!p->passageEnCours(), 20000);
    PanneauAuto::imposerNombreFils(0);
    ASSERT_TRUE(p->revueEnAttente());
    // The pass has already flagged the blurred photo with -1 while its review still waits. That
    // leaves two of the three photos for the preview.
    ASSERT_EQ(culling.catalogue->photoById(culling.ids[1])->flag, -1);
    p->choisirMode(PanneauAuto::Retouching);
    QStringList noms;
    QTimer::singleShot(0, p.get(), [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        auto* d = qobject_cast<ApercuAutoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTRY_VERIFY(d->property("apercuTermine").toBool());
        noms << d->findChild<QLabel*>("autoApercuNom")->text();
        // The index starts at 0, so 1 asks for the second photo, labelled "(2/2)". The finished
        // property is then waited for again before the name is read.
        d->afficherPhoto(1);
        QTRY_VERIFY(d->property("apercuTermine").toBool());
        noms << d->findChild<QLabel*>("autoApercuNom")->text();
        d->reject();
    });
    p->previsualiser(PanneauAuto::Retouching);
    EXPECT_EQ(noms, (QStringList{"net-a.tif (1/2)", "net-b.tif (2/2)"}));
}

}  // namespace
}  // namespace referencetest
}  // namespace vantorel
