// The commands of the subject cut-out: the main button, a pointing click,
// the object brush, the model installation, and the demonstration of a
// cancel while the model loads.

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The point-and-box selector of the designation, in the default store.
constexpr ai::ModelId kModeleSelectionClic = 3;

// A store object is built for this call and nothing is cached here, so the presence of the model
// is asked again each time.
bool selecteurClicPresent() {
    return ai::ModelStore(ai::ModelStore::racineParDefaut()).present(kModeleSelectionClic);
}

// The line and its newline go out in a single write and are flushed at once, so a trace is out
// before the scenario goes on to its next step.
void ecrireLigneDemoDetourage(const QString& ligne) {
    const QByteArray o = ligne.toLocal8Bit() + '\n';
    std::fwrite(o.constData(), 1, size_t(o.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

// Works in two presses: the first one enters designation, the next one cuts out with whatever was
// designated. Without a photo, or with a cut-out in flight, it does nothing.
void OutilDetourage::actionDetourer() {
    EtatDetourage& d = etat_;
    if (!session().photo() || d.enVol) return;
    if (!designationActive()) {
        entrerDesignationDetourage();
        return;
    }
    const DesignationDetourage& g = *designation_;
    // Both conditions matter. A zone without any click or box is not used, and gestures whose zone
    // has not been decoded for this photo yet fall through to a cut-out of the whole photo.
    const bool gestes = !g.designation().clics.empty() || g.designation().cadrePose;
    if (gestes && g.zoneCourante()) {
        // This is a copy because zone() returns a reference into the designation, which empties
        // its zone on the next entry. The launch keeps its own raster whatever happens to the
        // designation.
        const engine::ops::RasterMaskData zone = g.zone();
        lancerDetourageZone(zone);
    } else {
        lancerDetourage();
    }
}

// Turns one click in widget coordinates into a cut-out of the object under it. The click is
// decoded into a zone, and the first decode starts the cut-out without a second press.
void OutilDetourage::detourerAuPoint(const QPointF& pointWidget) {
    EtatMasquesIA& e = liens_.selections->masquesIA();
    e.attentePointageModele = true;
    poserMessageDetourage(QString());
    const QPointF n = liens_.normaliser(pointWidget);
    // A point off the image comes back with x below 0. That case, a missing model or a base render
    // not there yet rules out pointing, so the launch falls back to the whole photo.
    if (n.x() < 0 || !selecteurClicPresent() || !modeleDetourageInstalle() || !rendus()->base()) {
        lancerDetourage();
        return;
    }
    // Entry must come before the click, since DesignationDetourage::entrer() empties the
    // designation. The state is then tested again, because designation_ is used only once the mode
    // is really on.
    entrerDesignationDetourage();
    if (designationActive()) {
        e.reperageEnCours = true;
        // Raised before the click so that the result of the decode started by that click finds the
        // flag and goes on to the cut-out.
        designation_->detourerApres();
        clicDesignationDetourage(n, Qt::NoModifier);
    }
    liens_.majPointage();
}

void OutilDetourage::armerObjetAuPinceau() {
    if (!session().photo() || etat_.enVol) return;
    // The command is a toggle: called again with the brush armed, it leaves designation.
    if (designationActive() && designation_->pinceauArme()) {
        sortirDesignationDetourage();
        return;
    }
    liens_.avantPinceau();
    EtatMasquesIA& e = liens_.selections->masquesIA();
    e.attentePointageModele = true;
    e.detourageInverse = e.detouragePersonne = false;
    poserMessageDetourage(QString());
    // The chain reports the first obstacle and no other: the cut-out model, then the click
    // selector, then the base render. With both models missing, the message speaks of the cut-out
    // model alone.
    if (!modeleDetourageInstalle()) {
        poserMessageDetourage(texteModeleDetourageAbsent());
    } else if (!selecteurClicPresent()) {
        poserMessageDetourage(tr("Le modèle de sélection au clic n'est pas installé%1: il se télécharge une fois, "
                                 "depuis les Préférences.")
                                  .arg(theme::kNbsp));
    } else if (!rendus()->base()) {
        poserMessageDetourage(tr("Attendez le premier rendu de la photo, puis détourez."));
    } else {
        liens_.libererOutils();
        entrerDesignationDetourage();
        if (designationActive()) {
            // Arming follows entry because DesignationDetourage::entrer() disarms the brush; in
            // the other order the stroke would be read as a click.
            designation_->armerPinceau(true);
            liens_.vue->setCursor(Qt::CrossCursor);
            // Escape, Return and Undo are read by the event filter on the view, so the view needs
            // the keyboard focus.
            liens_.vue->setFocus(Qt::OtherFocusReason);
        }
    }
    majEtatDetourage();
}

void OutilDetourage::installerModeleDetourage() {
    EtatDetourage& d = etat_;
    // The installer is built on first use and its signals are connected in the same branch.
    // Connecting on each call would run the handlers several times for one installation.
    if (d.installateur == nullptr) {
        d.installateur = new ModelInstaller(this);
        connect(d.installateur, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 fait, qint64 total) {
                    EtatDetourage& s = etat_;
                    if (s.info) s.info->setText(texteProgressionInstallation(libelle, fait, total));
                });
        // Three endings share this handler: success, failure with an empty text, which is shown as
        // an abandoned installation, and failure with a text, which is shown as it stands.
        connect(d.installateur, &ModelInstaller::termine, this, [this](bool ok, const QString& erreur) {
            EtatDetourage& s = etat_;
            liens_.selections->masquesIA().installationDetourage = false;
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
    if (!d.installateur->lancer(ai::kModeleDetourageIsnet)) return;
    // Raised once the launch has been accepted, so a refused launch leaves the flag as it was. The
    // termine handler lowers it again.
    liens_.selections->masquesIA().installationDetourage = true;
    if (d.info) d.info->setText(tr("Téléchargement…"));
    majEtatDetourage();
}

// ---- Demonstration: a cancel while the model loads

void OutilDetourage::preuveConstructionAnnulee() {
    // Builds by hand the state of a cut-out in flight, with a waiting task in place of the real
    // work, then presses cancel. Lines are traced before the press, after it and once the task has
    // ended.
    EtatDetourage& d = etat_;
    EtatMasquesIA& e = liens_.selections->masquesIA();
    if (d.enVol) return;
    const QString prefixe = QStringLiteral("ARL_DEVELOP_ATTENTE_DEMO construction-annule");
    d.generationLancement = session().photoGen();
    poserMessageDetourage(QString());
    d.secondes = 0;
    d.annulation = std::make_shared<TacheDetourage::Annulation>();
    d.annulation->chargement.store(true);
    d.etape = std::make_shared<std::atomic<int>>(10);
    d.minuteur->start();
    // The stand-in for the model's load, released by the scenario.
    struct Barriere {
        std::mutex verrou;
        std::condition_variable ouverte;
        // Read and written under verrou; the waiting task tests it as its predicate, so a spurious
        // wake-up does not let it through.
        bool libre = false;
    };
    // Shared by the task and the release timer, both of which may outlive this function; the
    // barrier goes with the last of them.
    auto liberer = std::make_shared<Barriere>();
    auto fini = std::make_shared<std::atomic<bool>>(false);
    // The task keeps the cancel state of this launch through its own pointer, even if the tool
    // later replaces d.annulation.
    const auto annulation = d.annulation;
    d.suite = std::make_shared<EtatDetourage::Suite>();
    d.tache->lancer(
        [liberer, fini, annulation](const CancelToken& jeton) {
            {
                // Also let go when the tool goes before the release.
                std::unique_lock<std::mutex> l(liberer->verrou);
                // wait_for returns the value of libre, so a release ends the loop at once. A
                // timeout returns false and the token is then tested, which means a cancelled
                // token is noticed after about 20 ms.
                while (!liberer->ouverte.wait_for(l, std::chrono::milliseconds(20), [&] { return liberer->libre; }) &&
                       !jeton.cancelled()) {
                }
            }
            annulation->chargement.store(false);
            fini->store(true);
            DetourageResult r;
            // Read after the wait, so a cancel pressed during the simulated load is carried in the
            // result.
            r.annule = annulation->arret.demande.load();
            return r;
        },
        [this, suite = d.suite](const DetourageResult& r) {
            // The choice is made when the result arrives, not at launch: a launch detached
            // meanwhile ends in the detached path with the message stored in its own suite.
            if (suite->detachee) finDetourageDetache(r, suite->message);
            else onDetouragePret(r);
        });
    e.detourageEnCours = true;
    d.enVol = true;
    liens_.montrerEnCours(true);
    majEtatDetourage();

    const int avant = int(session().params().masks.size());
    // These helpers read etat_ on each call, so the same lambda gives the values of the moment
    // before the cancel, after it and at the end.
    const auto carte = [this] {
        const EtatDetourage& s = etat_;
        return s.info ? s.info->text() : QString();
    };
    const auto enVol = [this] { return etat_.enVol ? QStringLiteral("oui") : QStringLiteral("non"); };
    const auto etat = [this, prefixe, carte, enVol](const QString& moment) {
        const EtatDetourage& s = etat_;
        // Visibility is tested relative to the section, so a button inside a hidden section still
        // counts as present; it is absent when missing or itself hidden.
        const QString annuler = !s.annuler || (s.section && !s.annuler->isVisibleTo(s.section)) ? QStringLiteral("absent")
                                : s.annuler->isEnabled()                                      ? QStringLiteral("actif")
                                                                                               : QStringLiteral("grise");
        auto* ligne = liens_.vue->findChild<QWidget*>(QStringLiteral("maskEnCours"));
        const bool visible = ligne != nullptr && ligne->isVisibleTo(ligne->window());
        ecrireLigneDemoDetourage(QStringLiteral("%1 %2 : carte=« %3 », annuler=%4, detourage en vol=%5, ligne=%6, "
                                                "nouveau detourage=%7")
                                     .arg(prefixe, moment, carte(), annuler, enVol(),
                                          visible ? QStringLiteral("visible") : QStringLiteral("cachee"),
                                          s.enVol ? QStringLiteral("refuse") : QStringLiteral("accepte")));
    };
    etat(QStringLiteral("avant Annuler"));
    // click() follows the path of a real press, including doing nothing on a disabled button.
    // Without a button the cancel is called directly.
    if (d.annuler) d.annuler->click();
    else annulerDetourage();
    etat(QStringLiteral("apres Annuler"));
    // The delay keeps the task waiting while the line after the cancel is written. With this as
    // context, the timer does not fire once the tool is gone, and the token has to end the wait.
    QTimer::singleShot(400, this, [liberer] {
        std::lock_guard<std::mutex> l(liberer->verrou);
        liberer->libre = true;
        liberer->ouverte.notify_all();
    });
    auto* sonde = new QTimer(this);
    sonde->setInterval(50);
    connect(sonde, &QTimer::timeout, this, [this, sonde, fini, avant, prefixe, carte, enVol] {
        if (!fini->load()) return;
        sonde->stop();
        // The timer is inside its own timeout signal here, so its deletion is left to the event
        // loop.
        sonde->deleteLater();
        // fini is set before the task returns its result, so the probe may see it before the
        // continuation has run. The extra 200 ms give it time; equal mask counts, such as 2 -> 2,
        // then show that none was added.
        QTimer::singleShot(200, this, [this, avant, prefixe, carte, enVol] {
            ecrireLigneDemoDetourage(QStringLiteral("%1 fin de la construction : masques %2 -> %3, carte=« %4 », "
                                                    "detourage en vol=%5")
                                         .arg(prefixe)
                                         .arg(avant)
                                         .arg(int(session().params().masks.size()))
                                         .arg(carte(), enVol()));
        });
    });
    sonde->start();
}

}  // namespace vantorel
