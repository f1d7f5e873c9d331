// The program's automatic editing behind the window's services: the real
// worker applying to a small catalogue and undoing it, the label its history
// steps carry named by the report, the report made from a finished batch,
// the Auto settings and presets, the window's "Mode auto" page, and the
// develop view's base-settings dialog.
#include "app/service_auto_edition_programme.h"

#include "auto/auto_edit_worker.h"
#include "auto/edition_auto.h"
#include "auto/style_learning.h"
#include "auto/style_profile.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "presets/libelles_presets.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"
#include "ui/auto/auto_edit_dialog.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_mode_auto.h"
#include "ui/shell/service_auto_edition.h"
#include "ui/shell/services.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::essaisserviceauto {
namespace {

// No-break space, U+00A0. The French texts expected below carry it inside the guillemets, before a
// colon and between the digits of a number, so a plain space in its place would make the
// comparisons fail.
const QString kEsp(QChar(0x00a0));

// The Auto helpers' process-wide test values emptied when the test ends,
// however it ends.
struct ValeursAutoRemises {
    // An empty callback and an empty folder name are the values the tests leave behind. Both
    // setters act on the whole process, so a value left in place would reach the next test, and a
    // callback would then use locals that are gone.
    ~ValeursAutoRemises() {
        AutoEditWorker::definirAttenteAvantLecture({});
        AutoEditWorker::definirDossierPresetsAuto(QString());
    }
};

// A small JPEG scene: a sky-to-ground gradient, a bright patch and a dark
// one placed by k, so that each photo meters on its own.
void ecrireJpeg(const QString& chemin, int k) {
    // The remainders by 5, 4, 9 and 7 share no factor, so two scenes are alike only when their k
    // differ by 1260. With k = 10 the bright patch starts at x = 10 + 7 * 1 = 17 and the dark one
    // at 100 - 5 * 3 = 85. Both patches stay inside the 160 by 120 image for every remainder.
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient degrade(0, 0, 0, image.height());
    degrade.setColorAt(0, QColor(120 + 10 * (k % 5), 160, 210));
    degrade.setColorAt(1, QColor(60, 70 + 8 * (k % 4), 40));
    p.fillRect(image.rect(), degrade);
    p.fillRect(QRect(10 + 7 * (k % 9), 20, 28, 24), QColor(245, 240, 230));
    p.fillRect(QRect(100 - 5 * (k % 7), 80, 30, 20), QColor(15, 12, 10));
    p.end();
    // A fatal assertion returns from this function only. The caller goes on and still records the
    // photo, but the test is already marked as failed.
    ASSERT_TRUE(image.save(chemin, "JPG", 90));
}

// A catalogue file of n real JPEG photos.
struct CatalogueJpeg {
    // Declared first because the path below is built from it, and destroyed last, after this
    // struct has let go of its catalogue handle.
    QTemporaryDir dossier;
    QString chemin = dossier.filePath(QStringLiteral("auto.vtcat"));
    std::shared_ptr<Catalog> catalogue;
    std::vector<int64_t> ids;

    // Checks with EXPECT because a fatal gtest assertion cannot be used in a constructor. When the
    // catalogue does not open, the list of ids stays empty.
    explicit CatalogueJpeg(int n) {
        std::string erreur;
        catalogue = Catalog::open(chemin.toStdString(), &erreur);
        EXPECT_TRUE(catalogue) << erreur;
        if (!catalogue) return;
        for (int k = 0; k < n; ++k) {
            const QString nom = QStringLiteral("p%1.jpg").arg(k);
            ecrireJpeg(dossier.filePath(nom), k);
            PhotoRecord r;
            r.file_path = dossier.filePath(nom).toStdString();
            r.file_name = nom.toStdString();
            r.ext = "jpg";
            r.iso = 100;
            r.focal_len = 35;
            r.width = 160;
            r.height = 120;
            const auto id = catalogue->addPhoto(r, &erreur);
            EXPECT_TRUE(id) << erreur;
            // A refused photo still takes its place as -1, so that ids[k] goes on matching the
            // file p<k>.jpg.
            ids.push_back(id.value_or(-1));
        }
    }
    // Gives the stored develop settings as text, so that two states compare as plain strings. The
    // marker for a missing record keeps a lost photo from passing for one with empty settings.
    std::string stocke(int64_t id) const {
        const auto r = catalogue->photoById(id);
        return r ? r->develop_params.str() : std::string("<absente>");
    }
    // Asks for a single step and takes the front one, the history being listed newest first. A
    // photo without history gives an empty string.
    std::string derniereEtape(int64_t id) const {
        const auto pas = catalogue->developHistory(id, 1);
        return pas.empty() ? std::string() : pas.front().label;
    }
};

// Polls a state while the event loop runs, until it holds or the deadline.
template <class Etat>
bool attendre(Etat etat, int ms = 20000) {
    const QDeadlineTimer fin(ms);
    while (!etat() && !fin.hasExpired()) {
        // A short nested event loop rather than a sleep: the window's work reaches this thread as
        // events, and a sleeping thread would never handle them. The timer ends the loop after
        // about 5 ms, and the state is then looked at again.
        QEventLoop boucle;
        QTimer::singleShot(5, &boucle, &QEventLoop::quit);
        boucle.exec();
    }
    // Asked once more after the loop, so a state reached during the last round counts even if the
    // deadline has passed meanwhile.
    return etat();
}

// Runs one job of a worker on a thread of its own, as the window does; its
// final signal ends the thread, whose end is awaited.
template <class Signal>
bool executer(AutoEditWorker* ouvrier, void (AutoEditWorker::*job)(), Signal fin) {
    QThread fil;
    // Moved before the thread starts, so that the job, called through the thread's started signal,
    // runs on that thread and not on the test's.
    ouvrier->moveToThread(&fil);
    bool signale = false;
    // The direct connection runs this on the worker's thread as the signal is emitted. The plain
    // bool needs no lock, because the test reads it only after wait() has seen the thread end.
    QObject::connect(ouvrier, fin, ouvrier, [&signale, &fil] {
        signale = true;
        fil.quit();
    }, Qt::DirectConnection);
    QObject::connect(&fil, &QThread::started, ouvrier, job);
    fil.start();
    const bool fini = fil.wait(QDeadlineTimer(60000));
    // Past the minute the run counts as failed, yet the thread must still be awaited, this time
    // without a limit: destroying a QThread that is still running aborts the program.
    if (!fini) {
        fil.quit();
        fil.wait();
    }
    // Both are needed: a thread that ended without the final signal is a failure, and so is a
    // signal that came from a run over its time.
    return fini && signale;
}

// What the window asks of one batch.
struct Lot {
    QString profilJson;
    std::vector<int64_t> ids;
    bool baseSeule = false;
    // Having a value is what turns on the worker's avecReglagesAuto flag. Left empty, the batch
    // goes by the profile and baseSeule alone.
    std::optional<ReglagesAuto> reglages;
};

// What the two signals of a batch reported. The counts start at -1 so that a final signal that
// never came differs from a batch that wrote nothing, which reports 0. The written ids and the
// texts from before and after are kept for handing to the return.
struct FinLot {
    int appliquees = -1, ignorees = -1, illisibles = -1;
    bool annule = false;
    QList<qlonglong> ecrits;
    QStringList avant, apres;
};

// Copies the batch into a new worker, listens to its signals, then runs it to its end with
// executer. All the connections are made before the thread starts, so no signal can be missed, and
// the worker is gone when the result is returned.
FinLot appliquer(ServiceAutoEdition& service, CatalogueJpeg& c, const Lot& lot, bool annulerAvant = false) {
    std::unique_ptr<AutoEditWorker> ouvrier(service.creerOuvrier(c.catalogue));
    ouvrier->profileJson = lot.profilJson;
    ouvrier->ids = lot.ids;
    ouvrier->baseOnly = lot.baseSeule;
    ouvrier->avecReglagesAuto = lot.reglages.has_value();
    if (lot.reglages) ouvrier->reglagesAuto = *lot.reglages;
    // Raised before the thread exists, so the job finds the flag already set at its first look.
    if (annulerAvant) ouvrier->annule.store(true);
    FinLot fin;
    // This signal supplies what a return needs: the ids written, and the settings as text before
    // and after. The lists carried by applyFinished are left unread here.
    QObject::connect(ouvrier.get(), &AutoEditWorker::ecrituresFaites, ouvrier.get(),
                     [&fin](const QList<qlonglong>& i, const QStringList& a, const QStringList& e) {
                         fin.ecrits = i;
                         fin.avant = a;
                         fin.apres = e;
                     }, Qt::DirectConnection);
    QObject::connect(ouvrier.get(), &AutoEditWorker::applyFinished, ouvrier.get(),
                     [&fin](int ap, int ig, int il, const QList<qlonglong>&, const QStringList&,
                            const QStringList&, bool an) {
                         fin.appliquees = ap;
                         fin.ignorees = ig;
                         fin.illisibles = il;
                         fin.annule = an;
                     }, Qt::DirectConnection);
    // The final signal is named again for executer, which adds its own handler. Handlers run in
    // the order they were connected, so the counts are stored before the thread is told to quit.
    EXPECT_TRUE(executer(ouvrier.get(), &AutoEditWorker::runApply, &AutoEditWorker::applyFinished));
    return fin;
}

// Finds the report's note on the way back by its object name. A report without that label gives an
// empty text, so a test looking for a history label fails there instead of following a null
// pointer.
QString noteRetour(QDialog* d) {
    auto* note = d->findChild<QLabel*>(QStringLiteral("autoEditRapportRetour"));
    return note != nullptr ? note->text() : QString();
}

// The learned profile of a batch that is not base-only.
QString profilAppris() {
    // Starts from the factory profile so that every other field keeps a usable value, and clears
    // only the two flags that would make it a factory or base-only profile.
    autoedit::StyleProfile p = autoedit::factoryProfile();
    p.usine = false;
    p.baseSeule = false;
    return QString::fromStdString(autoedit::toJson(p));
}

// The real worker writes each photo with its history step, the report names
// that step's label (after a metered batch "Auto", not the learned labels),
// and the return puts the settings from before back.
TEST(ServiceAutoEditionProgramme, TheWorkerAppliesTheReportNamesItsLabelAndTheReturnUndoesIt) {
    testsfenetre::application();
    const std::shared_ptr<ServiceAutoEdition> service = serviceAutoEditionProgramme();
    ASSERT_TRUE(service);
    // One way of running a batch and the history label it must leave. With mesure set, default
    // Auto settings are passed; otherwise the profile and baseSeule decide.
    struct Cas {
        const char* nom;
        QString profil;
        bool baseSeule;
        bool mesure;
        const char* etiquette;
    };
    const Cas cas[] = {
        {"Auto mesurée", QString(), false, true, "Auto"},
        {"base seule", QString(), true, false, "Base automatique"},
        {"style appris", profilAppris(), false, false, "Retouche auto"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case gets a catalogue of its own, so the newest history step and the counts can
        // come only from the batch being checked.
        CatalogueJpeg cat(3);
        // One text stands for all three photos, since they were added alike and none has been
        // edited yet.
        const std::string avant = cat.stocke(cat.ids[0]);
        Lot a;
        a.profilJson = c.profil;
        // The middle photo is left out, so that a batch treating its list as a range from first to
        // last would be caught.
        a.ids = {cat.ids[0], cat.ids[2]};
        a.baseSeule = c.baseSeule;
        if (c.mesure) a.reglages = ReglagesAuto();
        const FinLot fin = appliquer(*service, cat, a);
        ASSERT_EQ(fin.appliquees, 2);
        EXPECT_EQ(fin.ignorees, 0);
        EXPECT_EQ(fin.illisibles, 0);
        EXPECT_FALSE(fin.annule);
        // The ids come back in the order of the batch. The return below relies on this list
        // together with the two lists of texts.
        EXPECT_EQ(fin.ecrits, (QList<qlonglong>{cat.ids[0], cat.ids[2]}));
        for (int64_t id : {cat.ids[0], cat.ids[2]}) {
            EXPECT_NE(cat.stocke(id), avant);
            EXPECT_EQ(cat.derniereEtape(id), c.etiquette);
        }
        EXPECT_EQ(cat.stocke(cat.ids[1]), avant) << "outside the batch";

        // Only the count is filled in, and the test passes no label. The name shown in the note is
        // therefore the service's own answer, compared below with the history step actually
        // stored.
        RapportModeAuto rapport;
        rapport.ecrites = fin.appliquees;
        std::unique_ptr<QDialog> d(service->creerRapport(rapport, nullptr, [] {}));
        ASSERT_NE(d, nullptr);
        const QString note = noteRetour(d.get());
        EXPECT_TRUE(note.contains("«" + kEsp + QString::fromUtf8(c.etiquette) + kEsp + "»")) << note.toStdString();
        // A note offering two labels would join them with this word. After a batch whose kind is
        // known, a single label must be named.
        EXPECT_FALSE(note.contains(QStringLiteral(" ou "))) << note.toStdString();

        // A second worker is needed because the one that applied the batch was destroyed when
        // appliquer returned. Everything it must know is handed over through the three lists.
        std::unique_ptr<AutoEditWorker> retour(service->creerOuvrier(cat.catalogue));
        retour->restoreIds = QList<qint64>(fin.ecrits.begin(), fin.ecrits.end());
        retour->restoreAvant = fin.avant;
        retour->restoreEcrits = fin.apres;
        QList<QVariant> bilan;
        QObject::connect(retour.get(), &AutoEditWorker::restoreFinished, retour.get(),
                         [&bilan](int r, int m, int e, bool an) { bilan = {r, m, e, an}; }, Qt::DirectConnection);
        ASSERT_TRUE(executer(retour.get(), &AutoEditWorker::runRestore, &AutoEditWorker::restoreFinished));
        // The first count is 2, one for each photo written. The other two counts are 0 and the run
        // was not cancelled.
        EXPECT_EQ(bilan, (QList<QVariant>{2, 0, 0, false}));
        for (int64_t id : cat.ids) EXPECT_EQ(cat.stocke(id), avant);
    }
}

// The worker is cancelled before its thread starts. It must still send its final signal:
// appliquees is then 0, where a signal that never came would leave it at -1.
TEST(ServiceAutoEditionProgramme, ACancelSetBeforeTheStartReachesTheWorker) {
    testsfenetre::application();
    const std::shared_ptr<ServiceAutoEdition> service = serviceAutoEditionProgramme();
    CatalogueJpeg cat(3);
    const std::string avant = cat.stocke(cat.ids[0]);
    Lot a;
    a.ids = cat.ids;
    a.baseSeule = true;
    const FinLot fin = appliquer(*service, cat, a, true);
    EXPECT_TRUE(fin.annule);
    EXPECT_EQ(fin.appliquees, 0);
    for (int64_t id : cat.ids) EXPECT_EQ(cat.stocke(id), avant);
}

// A cancel asked while the batch runs reaches the worker before its next
// photo: the batch ends cancelled, the later photos untouched.
TEST(ServiceAutoEditionProgramme, ACancelDuringTheBatchStopsItAtTheNextPhoto) {
    testsfenetre::application();
    const std::shared_ptr<ServiceAutoEdition> service = serviceAutoEditionProgramme();
    CatalogueJpeg cat(16);
    const std::string avant = cat.stocke(cat.ids[0]);
    // Guards the two flags below, which the worker's thread and the test's thread both read and
    // write.
    std::mutex verrou;
    std::condition_variable cv;
    bool bloquee = false, relachee = false;
    // Declared after the lock, the condition and the flags, so it is destroyed before them and the
    // callback is removed while what it refers to still exists.
    const ValeursAutoRemises remises;
    // Holds the worker at its first photo. Waiting gives the lock back, which lets the test take
    // it and act. Once relachee is true, later calls pass straight through, so the batch could run
    // to its end if the cancel were ignored.
    AutoEditWorker::definirAttenteAvantLecture([&](const QString&) {
        std::unique_lock<std::mutex> l(verrou);
        bloquee = true;
        cv.notify_all();
        cv.wait(l, [&] { return relachee; });
    });
    std::unique_ptr<AutoEditWorker> ouvrier(service->creerOuvrier(cat.catalogue));
    ouvrier->ids = cat.ids;
    ouvrier->avecReglagesAuto = true;
    ouvrier->reglagesAuto = ReglagesAuto();
    std::atomic<bool> annuleLot{false};
    std::atomic<int> appliquees{-1};
    QObject::connect(ouvrier.get(), &AutoEditWorker::applyFinished, ouvrier.get(),
                     [&](int ap, int, int, const QList<qlonglong>&, const QStringList&, const QStringList&,
                         bool an) {
                         appliquees = ap;
                         annuleLot = an;
                     }, Qt::DirectConnection);
    QThread fil;
    ouvrier->moveToThread(&fil);
    QObject::connect(&fil, &QThread::started, ouvrier.get(), &AutoEditWorker::runApply);
    // Has to be direct. The QThread object belongs to the test's thread, which is blocked in
    // wait() below and handles no events, so a queued quit would never arrive and the wait would
    // run out.
    QObject::connect(ouvrier.get(), &AutoEditWorker::applyFinished, &fil, &QThread::quit, Qt::DirectConnection);
    fil.start();
    {
        std::unique_lock<std::mutex> l(verrou);
        // The condition is tested before waiting as well, so it does not matter whether the worker
        // was held before or after this line was reached.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return bloquee; }));
        // The cancel is set first, and the release follows under the same lock. The worker cannot
        // go on before both are done, so the photo being held is the last one that can still be
        // written.
        ouvrier->annule.store(true);
        relachee = true;
    }
    cv.notify_all();
    const bool fini = fil.wait(QDeadlineTimer(60000));
    AutoEditWorker::definirAttenteAvantLecture({});
    ASSERT_TRUE(fini);
    EXPECT_TRUE(annuleLot.load());
    // Either value is right: the held photo may be finished or dropped, but a second one would
    // mean that the flag was not looked at between photos.
    EXPECT_LE(appliquees.load(), 1) << "photos written after the cancel";
    EXPECT_EQ(cat.stocke(cat.ids.back()), avant);
}

// The report made from what the window gathered at the end of a batch.
TEST(ServiceAutoEditionProgramme, TheReportIsMadeFromTheBatchsRecord) {
    testsfenetre::application();
    const std::shared_ptr<ServiceAutoEdition> service = serviceAutoEditionProgramme();
    RapportModeAuto rapport;
    rapport.ecrites = 22;
    rapport.ignorees = 3;
    rapport.illisibles = 1;
    // Two names but a single reason, on purpose: the report must pair them by position and show
    // the second name alone, as the list checks below require.
    rapport.nomsSignales = {QStringLiteral("A.jpg"), QStringLiteral("B.jpg")};
    rapport.raisonsSignalees = {QStringLiteral("lumière mixte")};
    rapport.annule = true;
    rapport.libelleCouleur = QStringLiteral("red");
    // This file does not exist, so the report has to be made without being able to read the photo.
    rapport.cheminsSignales = {QStringLiteral("/absent/A.jpg")};
    rapport.reglagesSignales = {QStringLiteral("{}")};
    auto photos = std::make_shared<std::vector<PhotoRecord>>(1);
    (*photos)[0].id = 5;
    (*photos)[0].file_path = "/absent/A.jpg";
    rapport.photos = photos;
    int retours = 0;
    QWidget parent;
    // The dialog is given a parent, which owns it, so it is held here by a plain pointer and goes
    // away with that parent.
    QDialog* d = service->creerRapport(rapport, &parent, [&retours] { ++retours; });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parent(), &parent);
    EXPECT_EQ(d->objectName(), "autoEditRapport");
    EXPECT_EQ(d->windowTitle(), "Mode auto, rapport");
    QStringList textes;
    for (QLabel* l : d->findChildren<QLabel*>()) textes << l->text();
    // The first label puts the counts into words: 22 and 3 take plural forms, 1 the singular. The
    // cancelled batch is announced before them.
    EXPECT_EQ(textes.value(0), "Lot annulé. 22 photos réglées. 3 déjà retouchées, laissées intactes. "
                               "1 aperçu illisible, non modifiée.");
    EXPECT_TRUE(textes.contains("Libellé «" + kEsp + "red" + kEsp + "» posé sur ces photos pour les retrouver dans la grille."));
    auto* liste = d->findChild<QListWidget*>();
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->item(0)->text(), "A.jpg" + kEsp + ": lumière mixte");
    EXPECT_EQ(liste->item(1)->text(), "B.jpg");
    auto* revenir = d->findChild<QPushButton*>(QStringLiteral("autoEditRevenirButton"));
    ASSERT_NE(revenir, nullptr);
    // The click must do two things: call the function given by the window once, and close the
    // dialog as accepted.
    revenir->click();
    EXPECT_EQ(retours, 1);
    EXPECT_EQ(d->result(), QDialog::Accepted);

    // Without the catalogue's photos and without a return.
    rapport.photos.reset();
    // An empty function means that no return is possible, so the button must be absent and not
    // merely without effect.
    std::unique_ptr<QDialog> sans(service->creerRapport(rapport, nullptr, {}));
    EXPECT_EQ(sans->findChild<QPushButton*>(QStringLiteral("autoEditRevenirButton")), nullptr);
}

TEST(ServiceAutoEditionProgramme, SettingsPresetsStageAndLabelsComeFromTheAutoAndPresetLibraries) {
    testsfenetre::application();
    const std::shared_ptr<ServiceAutoEdition> service = serviceAutoEditionProgramme();
    // Text that is empty or is not JSON gives -1, which keeps an unreadable profile apart from the
    // stages 1 and 2 read below.
    EXPECT_EQ(service->palierProfil(QString()), -1);
    EXPECT_EQ(service->palierProfil(QStringLiteral("pas du json")), -1);
    EXPECT_EQ(service->palierProfil(QString::fromStdString(autoedit::toJson(autoedit::factoryProfile()))), 1);
    autoedit::StyleProfile complet;
    complet.palier = 2;
    EXPECT_EQ(service->palierProfil(QString::fromStdString(autoedit::toJson(complet))), 2);
    // The sign is always written, and the thousands are set apart by a no-break space. The next
    // line expects the true minus sign, U+2212, and not a hyphen.
    EXPECT_EQ(service->libelleChaleur(1500), "+1" + kEsp + "500" + kEsp + "K");
    EXPECT_EQ(service->libelleChaleur(-50), QString(QChar(0x2212)) + "50" + kEsp + "K");

    QTemporaryDir magasin;
    const ValeursAutoRemises remises;
    AutoEditWorker::definirDossierPresetsAuto(magasin.path());
    QList<QPair<QString, QString>> attendus;
    // The expected list is read from the worker itself, with the same folder set. What is checked
    // is that the service hands over the same pairs in the same order, whatever the store
    // contains.
    for (const auto& [g, n] : AutoEditWorker::presetsDuMagasin()) attendus.append({g, n});
    EXPECT_EQ(service->presetsDuMagasin(), attendus);
    AutoEditWorker::definirDossierPresetsAuto(QString());
    EXPECT_EQ(service->libellePresetTraduit(QStringLiteral("Looks"), QStringLiteral("Ardelune Auto")),
              libellePresetTraduit("Looks", "Ardelune Auto"));
    EXPECT_EQ(service->groupeRangementPreset(QStringLiteral("nb"), QStringLiteral("Gris")),
              QString::fromStdString(groupeRangementPreset("nb", "Gris")));
    EXPECT_EQ(service->libelleGroupePresetTraduit(QStringLiteral("Couleur")), libelleGroupePresetTraduit("Couleur"));

    // A catalogue's reference file: seen, read, then deleted.
    CatalogueJpeg cat(1);
    // Opening a catalogue creates no reference file, and an empty path must answer false as well.
    EXPECT_FALSE(service->referenceExiste(cat.chemin));
    EXPECT_FALSE(service->referenceExiste(QString()));
    ReferenceAuto reference;
    reference.valide = true;
    reference.photoId = cat.ids[0];
    reference.nomFichier = QStringLiteral("p0.jpg");
    reference.reglages = QString::fromStdString(engine::toJson(engine::DevelopParams{}));
    reference.medianeNeutre = 0.4;
    // Fatal on failure, because the checks after it mean nothing without the file. The service
    // must then report it in two ways, as an existing file and in the settings read for that
    // catalogue, and drop both after the deletion.
    ASSERT_TRUE(reference.enregistrer(cat.chemin));
    EXPECT_TRUE(service->referenceExiste(cat.chemin));
    EXPECT_TRUE(service->lirePour(cat.chemin).avecReference);
    EXPECT_TRUE(service->effacerReference(cat.chemin));
    EXPECT_FALSE(service->referenceExiste(cat.chemin));
    EXPECT_FALSE(service->lirePour(cat.chemin).avecReference);
}

// The window over the program's service, on a catalogue of real photos.
struct FenetreAuto {
    // Members are initialised in the order they are declared, so this one creates the application
    // before the window is built. The comma expression drops the call's result and gives the bool
    // its value.
    bool prete = (testsfenetre::application(), true);
    CatalogueJpeg photos;
    std::unique_ptr<MainWindow> f;

    explicit FenetreAuto(int n) : photos(n) {
        // The window opens the catalogue file with a handle of its own.
        photos.catalogue.reset();
        // Only the automatic editing is supplied; the other services keep their default values.
        Services services;
        services.autoEdition = serviceAutoEditionProgramme();
        f = std::make_unique<MainWindow>(std::move(services));
        f->resize(1000, 700);
        f->show();
        EXPECT_TRUE(f->openCatalogPath(photos.chemin));
        // The tests speak of rows, so the constructor waits until the model shows all n photos
        // before any row is used.
        EXPECT_TRUE(attendre([&] { return f->modele()->rowCount() == n; }));
    }
    Catalog& cat() { return *f->catalogue(); }
    // Takes rows of the grid, not photo ids. The old selection is cleared first, then each row is
    // added, so rows that do not touch, such as 0 and 2, can be selected together.
    void choisir(const std::vector<int>& lignes) {
        QItemSelectionModel* sel = f->grille()->selectionModel();
        sel->clearSelection();
        for (int l : lignes) sel->select(f->modele()->index(l), QItemSelectionModel::Select);
    }
    // The tests ask for the id behind a row and do not assume that the grid keeps the order in
    // which photos were added. The row must exist, since the record is used without a check.
    int64_t idLigne(int l) { return f->modele()->recordAt(l)->id; }
    // Reads through the window's catalogue: the handle held by photos was released in the
    // constructor, so its own stocke cannot be called any more.
    std::string stocke(int64_t id) {
        const auto r = cat().photoById(id);
        return r ? r->develop_params.str() : std::string("<absente>");
    }
};

// The window's "Mode auto" page is the real dialog: opened on the selection,
// the selection handed over again while it follows it, and on acceptance
// the batch runs with the real worker and the report names the label the
// photos' history carries.
TEST(ServiceAutoEditionProgramme, TheWindowsAutoPageIsTheRealDialogAndItsBatchIsReported) {
    testsfenetre::RepondeurModal repondeur;
    FenetreAuto w(3);
    const int64_t a = w.idLigne(0), b = w.idLigne(1), c = w.idLigne(2);
    const std::string avant = w.stocke(a);

    w.choisir({0, 2});
    w.f->espaceModeAuto().autoEditSelection();
    auto* page = qobject_cast<AutoEditDialog*>(w.f->pageModeAuto());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "autoPage");
    EXPECT_EQ(w.f->pileDePages()->currentWidget(), page);
    EXPECT_FALSE(page->isModal());
    EXPECT_EQ(page->lotIds(), (std::vector<int64_t>{a, c}));
    EXPECT_TRUE(page->lotDepuisSelection());
    EXPECT_NE(page->palier(), 0) << "the factory profile when none is stored";

    // Back in the library, another selection replaces the list.
    w.f->showLibrarySpace();
    w.choisir({1});
    w.f->espaceModeAuto().autoEditSelection();
    EXPECT_EQ(w.f->pageModeAuto(), page) << "one page at a time";
    EXPECT_EQ(page->lotIds(), (std::vector<int64_t>{b}));
    w.f->showLibrarySpace();
    w.choisir({0, 2});
    w.f->espaceModeAuto().autoEditSelection();
    EXPECT_EQ(page->lotIds(), (std::vector<int64_t>{a, c}));

    QString resume, note;
    bool vu = false;
    // Returning false leaves any other modal window alone. The texts are copied out here, while
    // the report still exists, because accepting it lets the window carry on.
    repondeur.reponses.push_back([&](QWidget* m) {
        if (m->objectName() != QLatin1String("autoEditRapport")) return false;
        const QList<QLabel*> libelles = m->findChildren<QLabel*>();
        resume = libelles.isEmpty() ? QString() : libelles.front()->text();
        if (auto* n = m->findChild<QLabel*>(QStringLiteral("autoEditRapportRetour"))) note = n->text();
        vu = true;
        qobject_cast<QDialog*>(m)->accept();
        return true;
    });
    page->appliquer();
    // Seeing the report is not enough: the window must also have left its running state before its
    // page and the catalogue are checked.
    ASSERT_TRUE(attendre([&] { return vu && !w.f->modeAutoEnCours(); }, 60000));
    EXPECT_EQ(w.f->pageModeAuto(), nullptr);
    EXPECT_EQ(resume, "2 photos réglées.");
    for (int64_t id : {a, c}) EXPECT_NE(w.stocke(id), avant);
    EXPECT_EQ(w.stocke(b), avant);
    const auto pas = w.cat().developHistory(a, 1);
    ASSERT_FALSE(pas.empty());
    EXPECT_TRUE(note.contains("«" + kEsp + QString::fromStdString(pas.front().label) + kEsp + "»"))
        << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral(" ou "))) << note.toStdString();

    // Photos picked in the page: the batch runs on them, not on the
    // selection the page opened with.
    const std::string ecritA = w.stocke(a);
    w.choisir({0, 2});
    w.f->espaceModeAuto().autoEditSelection();
    page = qobject_cast<AutoEditDialog*>(w.f->pageModeAuto());
    ASSERT_NE(page, nullptr);
    // Picking photos in the page cuts its link with the grid. The selection of row 2 made next
    // must therefore leave the list at b alone.
    page->choisirPhotosAAppliquer({b});
    EXPECT_FALSE(page->lotDepuisSelection());
    w.f->showLibrarySpace();
    w.choisir({2});
    w.f->espaceModeAuto().autoEditSelection();
    EXPECT_EQ(page->lotIds(), (std::vector<int64_t>{b})) << "a picked list is never replaced";
    // Still true from the first report; without this reset the wait below could end before the
    // second report came up.
    vu = false;
    repondeur.reponses.push_back([&](QWidget* m) {
        if (m->objectName() != QLatin1String("autoEditRapport")) return false;
        vu = true;
        qobject_cast<QDialog*>(m)->accept();
        return true;
    });
    page->appliquer();
    ASSERT_TRUE(attendre([&] { return vu && !w.f->modeAutoEnCours(); }, 60000));
    EXPECT_NE(w.stocke(b), avant);
    EXPECT_EQ(w.stocke(a), ecritA) << "already edited, left";

    // Closed without acceptance: no batch.
    const std::string ecritB = w.stocke(b);
    w.choisir({1});
    w.f->espaceModeAuto().autoEditSelection();
    page = qobject_cast<AutoEditDialog*>(w.f->pageModeAuto());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->includeEdited() == false);
    page->reject();
    // Lets the events caused by closing the page run before the window's pointer to it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.f->pageModeAuto(), nullptr);
    EXPECT_FALSE(w.f->modeAutoEnCours());
    EXPECT_EQ(w.stocke(b), ecritB);
}

// The window's Auto on the selection runs the real worker, its report names
// "Auto", and the report's return runs the real undo: the photos get their
// settings from before back, with the undo's own history step.
TEST(ServiceAutoEditionProgramme, TheWindowsAutoBatchAndItsReturnRunTheRealWorker) {
    testsfenetre::RepondeurModal repondeur;
    FenetreAuto w(3);
    const int64_t a = w.idLigne(0), b = w.idLigne(1), c = w.idLigne(2);
    const std::string avant = w.stocke(a);

    QString note;
    std::string ecritA, ecritC;
    bool vu = false;
    repondeur.reponses.push_back([&](QWidget* m) {
        if (m->objectName() != QLatin1String("autoEditRapport")) return false;
        if (auto* n = m->findChild<QLabel*>(QStringLiteral("autoEditRapportRetour"))) note = n->text();
        // The settings are read while the report is open, after the batch has written and before
        // the return. Once the button is clicked, these values are replaced.
        ecritA = w.stocke(a);
        ecritC = w.stocke(c);
        auto* revenir = m->findChild<QPushButton*>(QStringLiteral("autoEditRevenirButton"));
        vu = true;
        // Without the button the report is accepted, so that the modal window cannot hold the test
        // forever. The wait for the return's history step then fails instead.
        if (revenir != nullptr) revenir->click();
        else qobject_cast<QDialog*>(m)->accept();
        return true;
    });
    w.choisir({0, 2});
    w.f->espaceModeAuto().appliquerAutoALaSelection();
    ASSERT_TRUE(w.f->modeAutoEnCours());
    ASSERT_TRUE(attendre([&] { return vu; }, 60000));
    EXPECT_NE(ecritA, avant);
    EXPECT_NE(ecritC, avant);
    EXPECT_TRUE(note.contains("«" + kEsp + "Auto" + kEsp + "»")) << note.toStdString();

    // The return runs after the report has closed, so its end is recognised by two signs together:
    // the window is no longer busy, and the newest step of the batch's last photo bears the
    // return's label.
    ASSERT_TRUE(attendre([&] {
        const auto pas = w.cat().developHistory(c, 1);
        return !w.f->modeAutoEnCours() && !pas.empty() && pas.front().label == "Retour avant retouche automatique";
    }, 60000));
    for (int64_t id : {a, b, c}) EXPECT_EQ(w.stocke(id), avant) << id;
    // The two newest steps, latest first. The return adds its own step above "Auto" and does not
    // remove the batch from the history.
    const auto pasA = w.cat().developHistory(a, 2);
    ASSERT_EQ(pasA.size(), 2u);
    EXPECT_EQ(pasA[0].label, "Retour avant retouche automatique");
    EXPECT_EQ(pasA[1].label, "Auto");
    EXPECT_TRUE(w.cat().developHistory(b, 1).empty()) << "outside the batch";
}

// "Réglages de la base…" of the develop view gets the real dialog, run modally.
TEST(ServiceAutoEditionProgramme, TheDevelopViewsBaseDialogIsTheRealDialog) {
    testsfenetre::RepondeurModal repondeur;
    CatalogueJpeg cat(1);
    // Must come first, since the factory fetched on the next line is the one installed here.
    installerDialogueAutoProgramme();
    const FabriqueDialogueAuto fabrique = fabriqueDialogueAuto();
    ASSERT_TRUE(fabrique);
    QWidget parent;
    std::unique_ptr<PorteDialogueAuto> porte = fabrique(cat.catalogue, QString(), 1, &parent);
    ASSERT_NE(porte, nullptr);
    // The port hides the dialog behind its own interface. Searching the parent's children reaches
    // the real one, so both can be compared.
    auto* dialogue = parent.findChild<AutoEditDialog*>();
    ASSERT_NE(dialogue, nullptr);
    porte->setLotIds({cat.ids[0]});
    EXPECT_EQ(dialogue->lotIds(), (std::vector<int64_t>{cat.ids[0]}));
    EXPECT_NE(porte->palier(), 0);
    EXPECT_FALSE(porte->profilModifie());
    EXPECT_EQ(porte->profileJson(), dialogue->profileJson());
    bool vu = false;
    repondeur.reponses.push_back([&](QWidget* m) {
        // Compares the window itself and not its name, which proves that exec() shows the very
        // dialog found above. Rejecting it ends exec(), which must then answer false.
        if (m != dialogue) return false;
        vu = true;
        dialogue->reject();
        return true;
    });
    EXPECT_FALSE(porte->exec());
    EXPECT_TRUE(vu);
    // A QPointer becomes null when its object is destroyed. The parent is still alive at that
    // moment, so only the end of the port can explain the dialog's disappearance.
    const QPointer<AutoEditDialog> garde(dialogue);
    porte.reset();
    EXPECT_TRUE(garde.isNull()) << "the port owns its dialog";
}

}  // namespace
}  // namespace vantorel::essaisserviceauto
