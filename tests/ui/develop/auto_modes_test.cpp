// The automatic edits of the open photo with a stand-in worker (a result
// equal to the settings, a different one, a slow one, a failing one): the
// Auto, the learned mode and base, the calibration, the base-settings dialog
// with its profile written whole, and the accent's analysis.

#include <QFile>
#include <QSignalSpy>

#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <stdexcept>

#include "auto/edition_auto.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/pipettes_support.h"
#include "ui/develop/tools/auto/outil_auto.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// Drives the view's automatic edits end to end while a fake worker decides how each computation
// ends. A fixture installs that worker, a test picks its outcome and starts a task through
// OutilAuto, and finir() pumps the event loop until the view reports the task over. Checks then
// compare the signalled text, the history length, the session's settings and the files beside the
// catalogue. The worker's gate keeps a call blocked while a test changes the photo, the catalogue
// or the stored settings underneath it. A held gate must be opened before finir(), which would
// otherwise wait for its whole timeout.
const QString nbsp = QStringLiteral("\u00a0");

// Worker double whose computations all pass through travailler(), so the gate, the counters and
// the chosen outcome apply alike to them. It is called from worker threads: mode and the counters
// are atomic, and the gate and profilVu are written under verrou. The fields resultat and raison
// have no lock, so set them while no task runs.
class OuvrierVue : public CalculsAuto {
public:
    // Egal leaves the settings as they came in, Different adds 0.7 to the exposure, Echoue returns
    // false and Lance throws. The value is read after the gate, so a change made while a call is
    // held still affects that call.
    enum Mode { Egal, Different, Echoue, Lance };
    std::atomic<int> mode{Different};
    QString raison = QStringLiteral("photo illisible");
    autoedit::ResultatAuto resultat;
    std::atomic<int> appels{0};
    std::atomic<int> bases{0};
    std::atomic<int> enCours{0};
    // Highest number of calls seen inside travailler() at once, held ones included; it is never
    // reset.
    std::atomic<int> auPlus{0};
    std::mutex verrou;
    // Profile received by the latest modeAutoPourPhoto() or baseForPhoto() call. Tests read it
    // without the lock, once finir() has returned.
    autoedit::StyleProfile profilVu;

    // Holds every call until laisser() lets some through or relacher()
    // lets them all.
    void retenir() {
        // Zero tokens closes the gate, whereas an empty optional leaves it open. Calling this
        // again discards tokens not yet used.
        const std::lock_guard<std::mutex> l(verrou);
        jetons_ = 0;
    }
    // Adds n passes to a closed gate; on an open one it does nothing. Passes are kept until used:
    // with laisser(1) and no call waiting, the next call goes straight through and the one after
    // it blocks.
    void laisser(int n) {
        {
            const std::lock_guard<std::mutex> l(verrou);
            if (jetons_) *jetons_ += n;
        }
        // Wakes all waiting calls, since each rechecks the predicate itself: with one token and
        // two waiters, one takes it and the other goes back to sleep.
        cv_.notify_all();
    }
    void relacher() {
        {
            const std::lock_guard<std::mutex> l(verrou);
            jetons_.reset();
        }
        cv_.notify_all();
    }

    // Notes the profile before the gate, so it is known even for a call that is held, fails or
    // throws. The suggestion output is left untouched.
    bool modeAutoPourPhoto(const QString&, double, double, const autoedit::StyleProfile& profil,
                           engine::DevelopParams* out, autoedit::Suggestion*) override {
        {
            const std::lock_guard<std::mutex> l(verrou);
            profilVu = profil;
        }
        return travailler(out);
    }
    bool baseForPhoto(const QString&, double, double, const autoedit::StyleProfile& profil, engine::DevelopParams* out,
                      autoedit::Suggestion*) override {
        // Counted before the gate, so a test can wait for an analysis to have started while it is
        // still held.
        ++bases;
        {
            const std::lock_guard<std::mutex> l(verrou);
            profilVu = profil;
        }
        if (!travailler(out)) return false;
        // Fixed values that the accent test looks for afterwards. They replace whatever
        // travailler() did to the exposure, so the result is 0.6 in Different mode too, not 0.6
        // plus 0.7.
        out->exposure = 0.6;
        out->temperature = -12;
        out->tint = 4;
        return true;
    }
    // The preset and reference flags come from resultat as the test prepared it, not from the
    // settings passed in. They are copied before the gate, so changing resultat while a call is
    // held has no effect on that call.
    bool autoSurApercu(const ImageBuffer&, double, const ReglagesAuto&, engine::DevelopParams* out,
                       autoedit::ResultatAuto* r, const QString&) override {
        *r = resultat;
        return travailler(out);
    }
    bool autoPourPhoto(const QString&, double, const ReglagesAuto&, engine::DevelopParams* out,
                       autoedit::ResultatAuto* r) override {
        *r = resultat;
        return travailler(out);
    }
    QString raisonMesureImpossible(const QString&) override { return raison; }
    // Runs travailler() on throwaway settings just for its gate, counters and outcome. The
    // reference returned carries nothing but the photo's file name, which is enough to recognise
    // it in the signal.
    std::optional<ReferenceAuto> referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams&,
                                                 const ImageBuffer*) override {
        engine::DevelopParams p;
        if (!travailler(&p)) return std::nullopt;
        ReferenceAuto r;
        r.nomFichier = QString::fromStdString(photo.file_name.str());
        return r;
    }

private:
    // Common body of the computations: count the call, record the concurrency, wait at the gate,
    // then end as mode says. Because appels rises before the wait, appels == 1 tells a test that
    // the call has arrived, not that it has finished.
    bool travailler(engine::DevelopParams* out) {
        ++appels;
        const int n = ++enCours;
        // Lock-free maximum. With auPlus at 1 and n at 2 the exchange stores 2; if another thread
        // got there first, the failed exchange reloads v and the loop stops once v is at least n.
        for (int v = auPlus; n > v && !auPlus.compare_exchange_weak(v, n);) {
        }
        {
            std::unique_lock<std::mutex> l(verrou);
            // Passes at once when the gate is open, otherwise sleeps until a token is there. The
            // token is taken under the same lock, so two calls can't use the same one.
            cv_.wait(l, [this] { return !jetons_ || *jetons_ > 0; });
            if (jetons_) --*jetons_;
        }
        // Lowered before the outcome is chosen, so a call that throws does not stay counted as
        // running.
        --enCours;
        if (mode == Lance) throw std::runtime_error("mesure");
        if (mode == Echoue) return false;
        if (mode == Different) out->exposure += 0.7;
        return true;
    }
    // Empty: gate open. Zero: closed. Positive: that many calls may still pass. Guarded by verrou.
    std::optional<int> jetons_;
    std::condition_variable cv_;
};

// Stands in for the base-settings dialog without opening a window: exec() returns the prepared
// answer immediately. What it was given goes into a Vu owned by the test, which must outlive the
// dialog because only a pointer is kept.
class DialogueDouble : public PorteDialogueAuto {
public:
    struct Vu {
        QString profil;
        int mode = 0;
        std::vector<int64_t> ids;
    };
    DialogueDouble(Vu* vu, QString profil, bool accepte, bool modifie) : vu_(vu), profil_(std::move(profil)),
                                                                        accepte_(accepte), modifie_(modifie) {}
    void setLotIds(const std::vector<int64_t>& ids) override { vu_->ids = ids; }
    bool exec() override { return accepte_; }
    QString profileJson() const override { return profil_; }
    bool profilModifie() const override { return modifie_; }
    // Read out of the JSON the dialog hands back, so the level and the profile text can't
    // disagree.
    int palier() const override {
        autoedit::StyleProfile p;
        autoedit::profileFromJson(profil_.toStdString(), &p);
        return p.palier;
    }

private:
    Vu* vu_;
    QString profil_;
    bool accepte_, modifie_;
};

class AutoModes : public arl_dev::VuePipettesTest {
protected:
    void SetUp() override {
        VuePipettesTest::SetUp();
        installerOuvrierAuto(ouvrier);
    }
    // The order matters. Opening the gate frees calls left blocked by a test that stopped early,
    // finir() then waits while the view still exists, and only after that are the doubles removed
    // and the base fixture torn down.
    void TearDown() override {
        ouvrier->relacher();
        finir();
        installerOuvrierAuto(nullptr);
        installerFabriqueDialogueAuto(nullptr);
        VuePipettesTest::TearDown();
    }
    // Every automatic task ended and delivered.
    void finir() {
        // Watches the fixture's own view only; a test with a second view has to wait for that one
        // itself. On a timeout the assertion leaves finir() but not its caller, so the test's
        // later checks still run.
        ASSERT_TRUE(arl_dev::attendre([&] {
            return !vue->autoEnCours() && !vue->modeAutoEnCours() && !vue->calageAutoEnCours() &&
                   !vue->outil<OutilAuto>().analyseAccentEnCours();
        }));
        // One more pass, for events still queued when the flags dropped.
        QCoreApplication::processEvents();
    }
    // Text of the latest signal, or an empty string if none came, so a missing message shows up as
    // a failed comparison instead of an out-of-range access.
    QString dernier(const QSignalSpy& spy) const { return spy.isEmpty() ? QString() : spy.last().at(0).toString(); }
    QString cheminCatalogue() const { return QString::fromStdString(c->catalogPath()); }

    std::shared_ptr<OuvrierVue> ouvrier = std::make_shared<OuvrierVue>();
};

// Without a double the view's Auto runs the real computations: its missing
// original has no proxy, which the reason says.
TEST_F(AutoModes, TheRealComputationsSayWhyAMissingOriginalCannotBeMeasured) {
    // Removes the double that SetUp() installed, so the gate and the counters play no part in this
    // test.
    installerOuvrierAuto(nullptr);
    QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
    const double exposition = vue->session().params().exposure;
    vue->outil<OutilAuto>().appliquerAuto();
    finir();
    EXPECT_EQ(dernier(dits), "Auto" + nbsp + ": original introuvable et aucun aperçu dynamique de cette photo" + nbsp +
                                 ": reconnectez le disque ou le dossier des originaux");
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, exposition);
}

// Runs a table of outcomes on one photo, then two special endings: a damaged record file and a
// read-only catalogue. The cases share the view, so the exposure climbs by 0.7 with each applied
// one; that is why the exposure and history length are read again before each run.
TEST_F(AutoModes, EveryAutoOutcomeHasItsText) {
    const QString ref = ReglagesAuto::cheminReference(cheminCatalogue());
    struct Cas {
        const char* nom;
        int mode;
        // An empty string differs from nullptr: it stores an empty preset name, which means no
        // preset, while nullptr leaves the key unset.
        const char* preset;  // nullptr: the default one
        bool presetApplique, referenceUtilisee;
        QString raison;
        QString attendu;
        bool pas;  // a history step
    };
    // The rows also fix which information wins. A used reference is named instead of the preset,
    // and a thrown error gives the generic text even though raison holds "photo illisible", which
    // the plain failure does show.
    const Cas cas[] = {
        {"preset absent", OuvrierVue::Different, nullptr, false, false, {},
         "Auto appliqué à absente.dng sans preset" + nbsp +
             ": «\u00a0Ardelune Auto\u00a0» est absent de vos presets (Ctrl+Z pour revenir)",
         true},
        {"preset", OuvrierVue::Different, "Doux", true, false, {},
         "Auto appliqué à absente.dng avec le preset «\u00a0Doux\u00a0» (Ctrl+Z pour revenir)", true},
        {"no preset", OuvrierVue::Different, "", false, false, {}, "Auto appliqué à absente.dng (Ctrl+Z pour revenir)",
         true},
        {"calibrated", OuvrierVue::Different, "Doux", true, true, {},
         "Auto calé sur «\u00a0charte.dng\u00a0» appliqué à absente.dng (Ctrl+Z pour revenir)", true},
        {"same", OuvrierVue::Egal, nullptr, false, false, {}, "Auto" + nbsp + ": déjà appliqué, aucun réglage à changer",
         false},
        {"failed", OuvrierVue::Echoue, nullptr, false, false, "photo illisible", "Auto" + nbsp + ": photo illisible",
         false},
        {"failed silently", OuvrierVue::Echoue, nullptr, false, false, "", "Auto" + nbsp + ": aperçu illisible", false},
        {"thrown", OuvrierVue::Lance, nullptr, false, false, "photo illisible", "Auto" + nbsp + ": aperçu illisible",
         false},
    };
    for (const Cas& k : cas) {
        // Clears the preset name left by the previous case; the reference file is removed next for
        // the same reason.
        QSettings().clear();
        if (k.preset != nullptr) QSettings().setValue("auto/preset", QString::fromUtf8(k.preset));
        QFile::remove(ref);
        if (k.referenceUtilisee) {
            QFile f(ref);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The «charte.dng» in the expected text comes from this file, while the worker's flag
            // says that the reference was used.
            f.write(R"({"nomFichier":"charte.dng","reglages":{"v":1},"medianeNeutre":0.4})");
        }
        ouvrier->mode = k.mode;
        ouvrier->raison = k.raison;
        ouvrier->resultat = {};
        ouvrier->resultat.presetApplique = k.presetApplique;
        ouvrier->resultat.referenceUtilisee = k.referenceUtilisee;
        QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
        const size_t avant = historique();
        const double exposition = vue->session().params().exposure;
        vue->outil<OutilAuto>().appliquerAuto();
        // Read before finir() runs the event loop, so this is the text shown while the task is
        // under way.
        EXPECT_EQ(vue->scheduler().messageRendu(), "Auto…") << k.nom;
        finir();
        EXPECT_EQ(dernier(dits), k.attendu) << k.nom;
        EXPECT_EQ(historique(), avant + (k.pas ? 1 : 0)) << k.nom;
        if (k.pas) {
            EXPECT_EQ(dernierLibelle(), "Auto") << k.nom;
            EXPECT_DOUBLE_EQ(vue->session().params().exposure, exposition + 0.7) << k.nom;
            // The write is recorded with the stored settings' fingerprint.
            QFile rendus(RendusAuto::cheminPourCatalogue(cheminCatalogue()));
            // The record maps photo ids to fingerprints. Comparing with a fingerprint of the
            // settings read back from the catalogue shows that it describes what was stored.
            ASSERT_TRUE(rendus.open(QIODevice::ReadOnly));
            EXPECT_EQ(QJsonDocument::fromJson(rendus.readAll())["rendus"][QString::number(r.id)].toString(),
                      RendusAuto::empreinte(stocke(*c, r.id)))
                << k.nom;
        } else {
            EXPECT_DOUBLE_EQ(vue->session().params().exposure, exposition) << k.nom;
            EXPECT_EQ(vue->scheduler().messageRendu(), k.attendu) << k.nom;
        }
    }

    // A damaged record of the writes: applied, and said it was not recorded.
    {
        QFile rendus(RendusAuto::cheminPourCatalogue(cheminCatalogue()));
        ASSERT_TRUE(rendus.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Valid JSON, but an array where the record is an object with a "rendus" entry. The
        // settings must still be applied; only the message gains a sentence.
        rendus.write("[]");
    }
    QSettings().setValue("auto/preset", QString());
    ouvrier->mode = OuvrierVue::Different;
    ouvrier->resultat = {};
    QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
    vue->outil<OutilAuto>().appliquerAuto();
    finir();
    EXPECT_EQ(dernier(dits), "Auto appliqué à absente.dng (Ctrl+Z pour revenir) La provenance n'a pas pu être "
                             "enregistrée.");

    // A read-only catalogue: the refusal, nothing stored.
    std::string erreur;
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(c->catalogPath(), &erreur);
    ASSERT_TRUE(lecture) << erreur;
    // The same catalogue file reopened without write access. The photo is then loaded from this
    // handle so that the view works wholly on the read-only one.
    vue->setCatalog(lecture);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    vue->setPhoto(*lecture->photoById(r.id));
    const size_t pas = historique();
    vue->outil<OutilAuto>().appliquerAuto();
    finir();
    EXPECT_EQ(dernier(dits), "Échec d'enregistrement des réglages (catalogue en lecture seule" + nbsp + "?)");
    EXPECT_EQ(historique(), pas);
}

// Follows one Auto across outside changes. The contrast goes 10, 20, 30 while a call is held each
// time: the first two results are dropped and recomputed, and the third is applied over the
// settings just re-read. That makes three calls, a single history step, contrast 30 and exposure
// 0.7.
TEST_F(AutoModes, ASecondAutoIsRefusedAndTwoReReadsRestartItBeforeAThirdApplies) {
    ouvrier->retenir();
    vue->outil<OutilAuto>().appliquerAuto();
    // Makes sure the first call is held in the worker before the second request is made.
    ASSERT_TRUE(arl_dev::attendre([&] { return ouvrier->appels == 1; }));
    QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
    vue->outil<OutilAuto>().appliquerAuto();
    EXPECT_EQ(dernier(dits), "Auto déjà en cours…");
    EXPECT_EQ(vue->scheduler().messageRendu(), "Auto déjà en cours…");

    const size_t avant = historique();
    for (int relecture = 1; relecture <= 3; ++relecture) {
        // An outside change of the stored settings, re-read by the view.
        engine::DevelopParams dehors;
        dehors.contrast = 10 * relecture;
        ASSERT_TRUE(c->setDevelopParams(r.id, engine::toJson(dehors)));
        vue->resynchroniserDepuisCatalogue();
        ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        // Lets exactly one held call finish. The restarted one finds the gate closed again, which
        // leaves time for the next outside change.
        ouvrier->laisser(1);
        if (relecture < 3) {
            // The restart shows as one more call: 2 after the first change, 3 after the second.
            // After the third there is none to wait for.
            ASSERT_TRUE(arl_dev::attendre([&] { return ouvrier->appels == relecture + 1; })) << relecture;
            EXPECT_EQ(historique(), avant) << relecture;
        }
    }
    finir();
    EXPECT_EQ(ouvrier->appels, 3);
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_DOUBLE_EQ(vue->session().params().contrast, 30);  // the third re-read's, carried
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.7);
    // A photo left while the Auto ran takes nothing.
    ouvrier->retenir();
    vue->outil<OutilAuto>().appliquerAuto();
    const PhotoRecord b = photo(*c, dossier.file("b.dng"));
    // The photo changes while the call is held, so its result arrives for a photo no longer open
    // and must not touch this one.
    vue->setPhoto(b);
    ouvrier->relacher();
    finir();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_TRUE(c->developHistory(b.id, -1).empty() || c->developHistory(b.id, 1).front().label != "Auto");
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0);
}

// Covers the two commands that work from a style profile. The table's order counts: each case
// starts from the settings the previous one left.
TEST_F(AutoModes, TheLearnedModeAndTheBaseSayWhatTheyDid) {
    struct Cas {
        const char* nom;
        bool base;
        int mode;
        QString attendu;
        bool pas;
    };
    const Cas cas[] = {
        {"base", true, OuvrierVue::Different, "Base automatique posée sur absente.dng (Ctrl+Z pour revenir)", true},
        {"mode", false, OuvrierVue::Different, "Mode auto appliqué à absente.dng (Ctrl+Z pour revenir)", true},
        {"base same", true, OuvrierVue::Egal, "Base automatique" + nbsp + ": déjà posée, aucun réglage à changer",
         false},
        {"mode same", false, OuvrierVue::Egal, "Mode auto" + nbsp + ": déjà appliqué, aucun réglage à changer", false},
        {"mode failed", false, OuvrierVue::Echoue, "Mode auto" + nbsp + ": photo illisible", false},
        {"base failed", true, OuvrierVue::Echoue, "Base automatique" + nbsp + ": photo illisible", false},
    };
    for (const Cas& k : cas) {
        ouvrier->mode = k.mode;
        QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
        const size_t avant = historique();
        // Both commands report through the same signal and differ here only in their texts and
        // history labels.
        k.base ? vue->outil<OutilAuto>().baseAutomatique() : vue->outil<OutilAuto>().appliquerModeAuto();
        EXPECT_EQ(vue->scheduler().messageRendu(), k.base ? "Base automatique…" : "Mode auto…") << k.nom;
        finir();
        EXPECT_EQ(dernier(dits), k.attendu) << k.nom;
        EXPECT_EQ(historique(), avant + (k.pas ? 1 : 0)) << k.nom;
        if (k.pas) EXPECT_EQ(dernierLibelle(), k.base ? "Base automatique" : "Mode auto") << k.nom;
        // Without a learned profile beside the catalogue: the factory one.
        EXPECT_TRUE(ouvrier->profilVu.usine) << k.nom;
    }

    // A learned profile is used; the base run asks for base settings only.
    {
        QFile f(OutilAuto::cheminProfilStyle(cheminCatalogue()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Placed where the view looks for a learned profile. From here on level 2 and fidelity 60
        // must reach the worker instead of the factory profile.
        f.write(R"({"v":1,"palier":2,"fidelite":60})");
    }
    EXPECT_EQ(vue->outil<OutilAuto>().profilStyleCourant().palier, 2);
    ouvrier->mode = OuvrierVue::Different;
    vue->outil<OutilAuto>().appliquerModeAuto();
    finir();
    EXPECT_EQ(ouvrier->profilVu.palier, 2);
    EXPECT_FALSE(ouvrier->profilVu.baseSeule);
    ouvrier->retenir();
    vue->outil<OutilAuto>().baseAutomatique();
    QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
    // The base run is still held, and the learned mode is refused: the two can't run together. The
    // refusal names the command asked for, not the one running.
    vue->outil<OutilAuto>().appliquerModeAuto();
    EXPECT_EQ(dernier(dits), "Mode auto déjà en cours…");
    ouvrier->relacher();
    finir();
    // Still true because the refused mode run never reached the worker; its profile would have set
    // this back to false. The fidelity check shows that asking for the base alone keeps the rest
    // of the learned profile.
    EXPECT_TRUE(ouvrier->profilVu.baseSeule);
    EXPECT_EQ(int(ouvrier->profilVu.fidelite), 60);
}

// The calibration delivers its result as a signal and leaves the storing to whoever receives it.
// The count of referenceAutoCalee must therefore stay at 1 through all the failures and refusals
// that follow.
TEST_F(AutoModes, TheCalibrationHandsItsReferenceToTheWindowOrSaysWhyNot) {
    QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
    QSignalSpy calees(vue.get(), &DevelopView::referenceAutoCalee);
    vue->outil<OutilAuto>().calerAutoSurPhoto();
    EXPECT_EQ(dernier(dits), "Calage de l'Auto sur absente.dng…");
    finir();
    ASSERT_EQ(calees.count(), 1);
    EXPECT_EQ(calees.last().at(0).toJsonObject().value("nomFichier").toString(), "absente.dng");

    ouvrier->mode = OuvrierVue::Echoue;
    vue->outil<OutilAuto>().calerAutoSurPhoto();
    finir();
    EXPECT_EQ(dernier(dits), "Caler l'Auto" + nbsp + ": aperçu illisible, référence inchangée");

    // The catalogue replaced while it ran.
    ouvrier->mode = OuvrierVue::Different;
    ouvrier->retenir();
    vue->outil<OutilAuto>().calerAutoSurPhoto();
    // Two requests in a row: the first is held by the gate and the second is refused.
    vue->outil<OutilAuto>().calerAutoSurPhoto();
    EXPECT_EQ(dernier(dits), "Calage de l'Auto déjà en cours…");
    std::shared_ptr<Catalog> autre = catalogue("autre.vtcat");
    // The held calibration belongs to the former catalogue. Its reference must be dropped when it
    // ends, not handed over for the new one.
    vue->setCatalog(autre);
    vue->setPhoto(photo(*autre, dossier.file("c.dng")));
    ouvrier->relacher();
    finir();
    EXPECT_EQ(dernier(dits), "Calage de l'Auto ignoré" + nbsp + ": le catalogue a changé ou est en lecture seule");
    EXPECT_EQ(calees.count(), 1);

    std::string erreur;
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(autre->catalogPath(), &erreur);
    ASSERT_TRUE(lecture) << erreur;
    vue->setCatalog(lecture);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // Relies on the photo just added to this new catalogue having id 1.
    vue->setPhoto(*lecture->photoById(1));
    vue->outil<OutilAuto>().calerAutoSurPhoto();
    EXPECT_EQ(dernier(dits), "Caler l'Auto" + nbsp + ": le catalogue est en lecture seule");
    // The catalogue is still read-only here, yet the message speaks of the missing photo: that
    // check wins over the other.
    vue->clearPhoto();
    vue->outil<OutilAuto>().calerAutoSurPhoto();
    EXPECT_EQ(dernier(dits), "Caler l'Auto" + nbsp + ": aucune photo affichée");
    EXPECT_FALSE(vue->calageAutoEnCours());
}

// Starts four tasks, an Auto and a calibration in each of two views. With the gate closed, two
// reach the worker and two wait; once it opens all four run, and the peak must still be 2.
TEST_F(AutoModes, TheAutoTasksOfEveryViewRunTwoAtMost) {
    auto deuxieme = std::make_unique<DevelopView>();
    deuxieme->setCatalog(c);
    deuxieme->setPhoto(photo(*c, dossier.file("d.dng")));
    ouvrier->retenir();
    for (DevelopView* v : {vue.get(), deuxieme.get()}) {
        v->outil<OutilAuto>().appliquerAuto();
        v->outil<OutilAuto>().calerAutoSurPhoto();
    }
    ASSERT_TRUE(arl_dev::attendre([&] { return ouvrier->appels == 2; }));
    // The two others wait for a thread of their own kind, however long.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ouvrier->appels, 2);
    ouvrier->relacher();
    // finir() knows nothing of the second view, which is destroyed at the end of this test, so its
    // tasks are waited for here.
    ASSERT_TRUE(arl_dev::attendre([&] {
        return !deuxieme->autoEnCours() && !deuxieme->calageAutoEnCours() && !vue->autoEnCours() &&
               !vue->calageAutoEnCours();
    }));
    EXPECT_EQ(ouvrier->appels, 4);
    EXPECT_EQ(ouvrier->auPlus, 2);
}

// Lowers the file size limit for as long as it lives and puts the old one back afterwards. The
// limit covers the whole process, catalogue files included, so keep its scope down to the call
// under test.
class FichierLimite {
public:
    // Writes beyond `octets` fail in this process, as on a full disk.
    explicit FichierLimite(rlim_t octets) {
        getrlimit(RLIMIT_FSIZE, &avant_);
        // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write return an error that the code can handle.
        ancien_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = avant_;
        // Only the soft limit is lowered. The hard one stays as it was, so the destructor can
        // raise the soft limit again without privileges.
        l.rlim_cur = octets;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FichierLimite() {
        // The limit goes back before the signal handler; the other way round, a large write in
        // between could kill the process.
        setrlimit(RLIMIT_FSIZE, &avant_);
        std::signal(SIGXFSZ, ancien_);
    }

private:
    rlimit avant_{};
    void (*ancien_)(int) = nullptr;
};

// Runs the dialog four times over one profile file: a failed write, no change, a change saved
// without acceptance, and a change accepted. The file must hold either the old text or the new one
// in full, never a part.
TEST_F(AutoModes, TheBaseSettingsAreWrittenWholeAndSaidSavedOnlyOnceCommitted) {
    const QString chemin = OutilAuto::cheminProfilStyle(cheminCatalogue());
    const QByteArray ancien = R"({"v":1,"palier":1})";
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ancien);
    }
    DialogueDouble::Vu vu;
    // Long enough to go past the limit set below: 41 values make a text of 195 bytes, against 26
    // allowed.
    QString texte = QString(R"({"v":1,"palier":2,"medianes":[%1]})").arg(QString("0.5,").repeated(40) + "0.5");
    bool accepte = false, modifie = true;
    // The flags and the text are captured by reference, so changing them between runs changes what
    // the next dialog answers.
    installerFabriqueDialogueAuto([&](std::shared_ptr<Catalog>, const QString& profil, int mode, QObject*) {
        vu.profil = profil;
        vu.mode = mode;
        return std::make_unique<DialogueDouble>(&vu, texte, accepte, modifie);
    });
    // Reads the file afresh each time and gives an empty array if it can't be opened, which
    // matches none of the expected texts.
    const auto fichier = [&] {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    {
        // 18 bytes of old profile plus 8, so 26: the new text can't be written in full, and the
        // old file must survive the attempt.
        const FichierLimite plein(ancien.size() + 8);
        vue->outil<OutilAuto>().reglagesDeLaBase();
    }
    EXPECT_EQ(vu.profil, QString::fromUtf8(ancien));
    EXPECT_EQ(vu.mode, 1);
    EXPECT_EQ(vu.ids, std::vector<int64_t>{r.id});
    EXPECT_EQ(fichier(), ancien);
    EXPECT_EQ(vue->scheduler().messageRendu(),
              "Échec d'écriture du profil de style (" + chemin + "), dossier en lecture seule ou disque plein" + nbsp +
                  "?");

    modifie = false;
    // Emptied so that the check below proves this run said nothing, rather than finding the
    // earlier error.
    vue->scheduler().messageRendu().clear();
    vue->outil<OutilAuto>().reglagesDeLaBase();
    EXPECT_EQ(fichier(), ancien);
    EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());

    modifie = true;
    // Modified but not accepted: the profile is saved, yet no computation starts, as the call
    // count of 0 confirms.
    vue->outil<OutilAuto>().reglagesDeLaBase();
    EXPECT_EQ(fichier(), texte.toUtf8());
    EXPECT_EQ(vue->scheduler().messageRendu(), "Profil de style enregistré à côté du catalogue");
    EXPECT_EQ(ouvrier->appels, 0);

    // Accepted with a learned profile: written, then the base is posed with it.
    texte.replace("0.5]", "0.25]");
    accepte = true;
    vue->outil<OutilAuto>().reglagesDeLaBase();
    EXPECT_EQ(fichier(), texte.toUtf8());
    EXPECT_EQ(vue->scheduler().messageRendu(), "Base automatique…");
    finir();
    EXPECT_EQ(ouvrier->profilVu.palier, 2);
    EXPECT_TRUE(ouvrier->profilVu.baseSeule);
    EXPECT_EQ(dernierLibelle(), "Base automatique");
}

// Moving the accent slider starts a base computation whose result is kept inside the accent
// settings. The bases counter tells how many analyses were asked for: 1 for the first photo
// despite several moves, 2 after the failure on another, 3 once the first is reopened with its
// accent cleared.
TEST_F(AutoModes, TheAccentIsAnalysedOncePerRecordAndNotAgainAfterAFailure) {
    SliderRow* accent = vue->panneauEdition().ligne("accent.intensite");
    ASSERT_NE(accent, nullptr);
    EXPECT_EQ(accent->objectName(), "accentRow");
    EXPECT_EQ(accent->toolTip(),
              "Améliore la photo d'un seul geste" + nbsp + ": exposition, balance, tons et couleurs.");

    ouvrier->retenir();
    accent->syncFromSpin(30);
    ASSERT_TRUE(arl_dev::attendre([&] { return ouvrier->bases == 1; }));
    // Moved again while the analysis is held; this must change the amount without starting a
    // second analysis.
    accent->syncFromSpin(45);
    emit accent->editingFinished();  // the amount is stored before the analysis ends
    EXPECT_EQ(dernierLibelle(), "Tons");
    EXPECT_DOUBLE_EQ(vue->session().params().accent.intensite, 45);
    // Taken after the amount's own step, so the single step added later is the analysis arriving.
    const size_t avant = historique();
    ouvrier->relacher();
    finir();
    EXPECT_EQ(ouvrier->bases, 1);
    const auto& a = vue->session().params().accent;
    EXPECT_TRUE(a.analyse);
    EXPECT_DOUBLE_EQ(a.exposition, 0.6);
    EXPECT_DOUBLE_EQ(a.temperature, -12);
    EXPECT_DOUBLE_EQ(a.teinte, 4);
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_EQ(dernierLibelle(), "Accent");
    EXPECT_TRUE(ouvrier->profilVu.baseSeule);
    // Analysed: moving it again asks nothing; back to 0 keeps the analysis.
    accent->syncFromSpin(60);
    accent->syncFromSpin(0);
    finir();
    EXPECT_EQ(ouvrier->bases, 1);
    EXPECT_TRUE(vue->session().params().accent.analyse);

    // A failure on a fresh photo: nothing shown, not retried for it.
    const PhotoRecord b = photo(*c, dossier.file("b.dng"));
    vue->setPhoto(b);
    ouvrier->mode = OuvrierVue::Echoue;
    QSignalSpy dits(vue.get(), &DevelopView::messageModeAuto);
    accent->syncFromSpin(20);
    finir();
    EXPECT_EQ(ouvrier->bases, 2);
    EXPECT_FALSE(vue->session().params().accent.analyse);
    EXPECT_DOUBLE_EQ(vue->session().params().accent.intensite, 20);
    // The failure is remembered for this photo, so a new move asks the worker nothing and shows no
    // message.
    accent->syncFromSpin(35);
    finir();
    EXPECT_EQ(ouvrier->bases, 2);
    EXPECT_TRUE(dits.isEmpty());
    // Another photo opened: analysed again.
    ouvrier->mode = OuvrierVue::Different;
    vue->setPhoto(r);
    // This photo already carries an analysis from earlier. Without clearing it the move would ask
    // for nothing and the count would stay at 2.
    vue->session().params().accent = {};
    accent->syncFromSpin(10);
    finir();
    EXPECT_EQ(ouvrier->bases, 3);
}

}  // namespace
}  // namespace vantorel
