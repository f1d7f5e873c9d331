// The commands of the subject cut-out: the main button, a pointing click,
// the object brush, the model installation, and the demonstration of a
// cancel while the model loads.

#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/detourage/etat_detourage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The point-and-box selector of the designation, in the default store.
constexpr ai::ModelId kModeleSelectionClic = 3;

// Looks in the default store at each call, so a selector installed meanwhile is found without a
// restart.
bool selecteurClicPresent() {
    return ai::ModelStore(ai::ModelStore::racineParDefaut()).present(kModeleSelectionClic);
}

// Writes one line to the error stream in the local 8-bit encoding and flushes it, so each step
// shows up at once even if a later one stalls.
void ecrireLigneDemoDetourage(const QString& ligne) {
    const QByteArray o = ligne.toLocal8Bit() + '\n';
    std::fwrite(o.constData(), 1, size_t(o.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

// The main button works in two presses: the first enters the designation, the next launches the
// cut-out. With a click or a box set and a current zone, only that zone is cut out; otherwise the
// whole photo is.
void DevelopView::actionDetourer() {
    EtatDetourage& d = etatDetourage();
    // A single cut-out runs at a time, so a press during a run does nothing.
    if (!session_.photo() || d.enVol) return;
    if (!designationDetourageActive()) {
        entrerDesignationDetourage();
        return;
    }
    const DesignationDetourage& g = *designationDetourage_;
    const bool gestes = !g.designation().clics.empty() || g.designation().cadrePose;
    if (gestes && g.zoneCourante()) {
        // The zone is held in a local value, so the launch does not depend on the designation
        // keeping its own unchanged.
        const engine::ops::RasterMaskData zone = g.zone();
        lancerDetourageZone(zone);
    } else {
        lancerDetourage();
    }
}

void DevelopView::detourerAuPoint(const QPointF& pointWidget) {
    EtatMasquesIA& e = masquesIA();
    e.attentePointageModele = true;
    poserMessageDetourage(QString());
    const QPointF n = pointNormaliseFlou(pointWidget);
    // Pointing needs a click that falls on the image, the click selector, the matting model and a
    // base render. If one is missing, the whole-photo cut-out is launched instead.
    if (n.x() < 0 || !selecteurClicPresent() || !modeleDetourageInstalle() || !rendus_->base()) {
        lancerDetourage();
        return;
    }
    entrerDesignationDetourage();
    // Entering can fall back to the whole-photo cut-out, so the state is tested again before the
    // click is passed on.
    if (designationDetourageActive()) {
        e.reperageEnCours = true;
        designationDetourage_->detourerApres();
        // The click comes last, so whatever it starts already finds the flag and the
        // detourerApres() request in place.
        clicDesignationDetourage(n, Qt::NoModifier);
    }
    majPointageMasque();
}

void DevelopView::armerObjetAuPinceau() {
    if (!session_.photo() || etatDetourage().enVol) return;
    // A second press while the brush is armed leaves the designation, which makes the command a
    // toggle.
    if (designationDetourageActive() && designationDetourage_->pinceauArme()) {
        sortirDesignationDetourage();
        return;
    }
    annulerPointageMasque();
    annulerTirageDegrade(false);
    EtatMasquesIA& e = masquesIA();
    e.attentePointageModele = true;
    // Drops a background or person request left pending, since poserSujetDetoure() would otherwise
    // name the brushed object after it.
    e.detourageInverse = e.detouragePersonne = false;
    poserMessageDetourage(QString());
    // The tests go from the matting model to the click selector to the base render, and only the
    // first thing missing is reported.
    if (!modeleDetourageInstalle()) {
        poserMessageDetourage(texteModeleDetourageAbsent());
    } else if (!selecteurClicPresent()) {
        poserMessageDetourage(tr("Le modèle de sélection au clic n'est pas installé%1: il se télécharge une fois, "
                                 "depuis les Préférences.")
                                  .arg(theme::kNbsp));
    } else if (!rendus_->base()) {
        poserMessageDetourage(tr("Attendez le premier rendu de la photo, puis détourez."));
    } else {
        // The other pointer tools are put down before the brush takes the cursor, so a press on
        // the image has a single meaning.
        quitterModeMain();
        desarmerToutesPipettes();
        if (selectionsIA_->designationArmee()) desarmerSegDesignation();
        entrerDesignationDetourage();
        // The brush is armed only if the designation was really entered; the focus is then given
        // to the view.
        if (designationDetourageActive()) {
            designationDetourage_->armerPinceau(true);
            setCursor(Qt::CrossCursor);
            setFocus(Qt::OtherFocusReason);
        }
    }
    majEtatDetourage();
}

void DevelopView::installerModeleDetourage() {
    EtatDetourage& d = etatDetourage();
    // The installer is created and connected once, then kept for later attempts; connecting again
    // at each press would run the handlers several times.
    if (d.installateur == nullptr) {
        d.installateur = new ModelInstaller(this);
        connect(d.installateur, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    // The state is fetched anew when the signal arrives, and its label may be
                    // absent.
                    EtatDetourage& s = etatDetourage();
                    if (s.info) s.info->setText(texteProgressionInstallation(libelle, fait, total));
                });
        connect(d.installateur, &ModelInstaller::termine, this, [this](bool ok, const QString& erreur) {
            EtatDetourage& s = etatDetourage();
            masquesIA().installationDetourage = false;
            // Three endings: success, a failure with an empty error text, shown as an abandoned
            // installation, and a failure with its own message.
            poserMessageDetourage(ok                 ? tr("Modèle installé. Détourez le sujet.")
                                  : erreur.isEmpty() ? tr("Installation abandonnée.")
                                                     : erreur);
            if (s.installer)
                ModelInstaller::habiller(s.installateur, s.installer, tr("Installer le modèle (164 Mo)"),
                                         ModelInstaller::aideParDefaut());
            majEtatDetourage();
        });
    }
    if (d.installateur->enCours()) return;
    // The installation flag is raised only after the launch was accepted, so a refusal leaves the
    // section as it was.
    if (!d.installateur->lancer(ai::kModeleDetourageIsnet)) return;
    masquesIA().installationDetourage = true;
    if (d.info) d.info->setText(tr("Téléchargement…"));
    majEtatDetourage();
}

// ---- Demonstration: a cancel while the model loads

void DevelopView::preuveConstructionAnnulee() {
    // Plays a cancel during model loading without loading a model: a worker that merely waits
    // stands in for the loading, while the view goes through its usual in-flight state. Each stage
    // is written as a line to the error stream.
    EtatDetourage& d = etatDetourage();
    EtatMasquesIA& e = masquesIA();
    if (d.enVol) return;
    const QString prefixe = QStringLiteral("ARL_DEVELOP_ATTENTE_DEMO construction-annule");
    d.generationLancement = session_.photoGen();
    poserMessageDetourage(QString());
    d.secondes = 0;
    d.annulation = std::make_shared<TacheDetourage::Annulation>();
    d.annulation->chargement.store(true);
    d.etape = std::make_shared<std::atomic<int>>(10);
    d.minuteur->start();
    // Shared flags, as the worker and the timers can outlive this call: liberer lets the worker go
    // on, fini says that it has passed its wait.
    auto liberer = std::make_shared<std::atomic<bool>>(false);
    auto fini = std::make_shared<std::atomic<bool>>(false);
    const auto annulation = d.annulation;
    // The lambda holds its own copies of the shared pointers and never touches the view, so
    // nothing of the interface is read from the pool thread.
    d.veille->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [liberer, fini, annulation] {
        while (!liberer->load()) QThread::msleep(20);
        annulation->chargement.store(false);
        fini->store(true);
        DetourageResult r;
        // The result reports a cancel only if the stop request was set during the wait.
        r.annule = annulation->arret.demande.load();
        return r;
    }));
    e.detourageEnCours = true;
    d.enVol = true;
    montrerMasqueEnCours(true);
    majEtatDetourage();

    // The number of masks before the cancel, compared with the number at the end to show whether
    // the run added one.
    const int avant = int(session_.params().masks.size());
    const auto carte = [this] {
        const EtatDetourage& s = etatDetourage();
        return s.info ? s.info->text() : QString();
    };
    const auto enVol = [this] { return etatDetourage().enVol ? QStringLiteral("oui") : QStringLiteral("non"); };
    const auto etat = [this, prefixe, carte, enVol](const QString& moment) {
        const EtatDetourage& s = etatDetourage();
        // Tells a button that is missing or hidden in its section from one that is shown but
        // disabled.
        const QString annuler = !s.annuler || (s.section && !s.annuler->isVisibleTo(s.section)) ? QStringLiteral("absent")
                                : s.annuler->isEnabled()                                      ? QStringLiteral("actif")
                                                                                               : QStringLiteral("grise");
        auto* ligne = findChild<QWidget*>(QStringLiteral("maskEnCours"));
        const bool visible = ligne != nullptr && ligne->isVisibleTo(ligne->window());
        ecrireLigneDemoDetourage(QStringLiteral("%1 %2 : carte=« %3 », annuler=%4, detourage en vol=%5, ligne=%6, "
                                                "nouveau detourage=%7")
                                     .arg(prefixe, moment, carte(), annuler, enVol(),
                                          visible ? QStringLiteral("visible") : QStringLiteral("cachee"),
                                          s.enVol ? QStringLiteral("refuse") : QStringLiteral("accepte")));
    };
    etat(QStringLiteral("avant Annuler"));
    // Goes through the real button when there is one, so its own connection is exercised too.
    if (d.annuler) d.annuler->click();
    else annulerDetourage();
    etat(QStringLiteral("apres Annuler"));
    // The worker is held for 400 ms more, so the line written just after the cancel describes a
    // load still going on.
    QTimer::singleShot(400, this, [liberer] { liberer->store(true); });
    auto* sonde = new QTimer(this);
    sonde->setInterval(50);
    connect(sonde, &QTimer::timeout, this, [this, sonde, fini, avant, prefixe, carte, enVol] {
        // Polls every 50 ms from the event loop, which leaves the interface free while the worker
        // finishes.
        if (!fini->load()) return;
        sonde->stop();
        sonde->deleteLater();
        // The fini flag is raised before the worker returns its result; 200 ms more give the
        // future's watcher time to deliver it before the last line is written.
        QTimer::singleShot(200, this, [this, avant, prefixe, carte, enVol] {
            ecrireLigneDemoDetourage(QStringLiteral("%1 fin de la construction : masques %2 -> %3, carte=« %4 », "
                                                    "detourage en vol=%5")
                                         .arg(prefixe)
                                         .arg(avant)
                                         .arg(int(session_.params().masks.size()))
                                         .arg(carte(), enVol()));
        });
    });
    sonde->start();
}

}  // namespace vantorel
