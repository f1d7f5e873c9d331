// The AI denoise preview of the develop view: a background render of the
// reduced base with the neural stages on, kept with the settings it was made
// for and shown while the effective settings stay those; the section's
// states and texts, cancellation and the model's installation.

#include "ui/develop/develop_view_apercus_ia.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/render/render.h"
#include "catalog/resources/catalog_resources.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/outil_apercus_ia.h"
#include "ui/develop/tools/outil_avant_apres.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Both watchers are children of this object and live as long as it does. The denoise and deblur
// runs each have their own.
EtatApercusIaVue::EtatApercusIaVue(QObject* parent)
    : QObject(parent),
      surveillantDebruitage(new QFutureWatcher<ResultatImageLook>(this)),
      surveillantDeflou(new QFutureWatcher<ResultatImageLook>(this)) {}

// Creates the state at the first request and connects each watcher once. The function is const so
// that const members can use it, yet the state's parent and the slots' receiver must be a
// non-const view, hence the cast.
EtatApercusIaVue& DevelopView::etatApercusIa() const {
    if (etatApercusIa_ == nullptr) {
        auto* vue = const_cast<DevelopView*>(this);
        etatApercusIa_ = new EtatApercusIaVue(vue);
        connect(etatApercusIa_->surveillantDebruitage, &QFutureWatcherBase::finished, vue,
                &DevelopView::onDebruitageIaReady);
        connect(etatApercusIa_->surveillantDeflou, &QFutureWatcherBase::finished, vue, &DevelopView::onDeflouReady);
    }
    return *etatApercusIa_;
}

// Nothing is remembered about validity: every call compares the photo generation, the refusal
// epoch and the effective settings with those of the stored preview.
bool DevelopView::cacheDebruitageIaValide() const {
    return apercusIA_->apercuDebruitagePour(session_.photoGen(), rendus_->epoqueRefus(), effectiveRenderParams()) !=
           nullptr;
}

void DevelopView::invaliderApercuDebruitageIa() { apercusIA_->invaliderApercuDebruitage(); }

// The cache's image replaces the displayed one when it is current.
void DevelopView::montrerApercuIaSiValide() {
    // Without a current preview the displayed image stays as it is.
    if (!cacheDebruitageIaValide()) return;
    rendus_->image() = apercusIA_->apercuDebruitage();
    // Sent after the image has been replaced, so listeners and the histogram receive the same new
    // picture.
    emit displayImageChanged(rendus_->image());
    if (disposition_->histogramme != nullptr) disposition_->histogramme->setImage(rendus_->image());
}

// Starts one background denoise render of the current base. The sequence is: check that it can
// run, prepare the cancel token and the status, copy the inputs, launch, refresh the sections. The
// result comes back in onDebruitageIaReady().
void DevelopView::appliquerDebruitageIa() {
    EtatApercusIaVue& e = etatApercusIa();
    if (!session_.photo() || !rendus_->base()) return;
    // Denoise and deblur exclude each other here: a request made while either one runs is ignored.
    if (e.debruitageEnCours() || e.deflouEnCours()) return;
    // Without the model nothing is launched. The refresh makes the section show its installation
    // text and button instead.
    if (!engine::ops::modeleDebruitageDisponible()) {
        majEtatDebruitageIa();
        return;
    }
    PanneauEdition& pe = *panneau_;
    // Each run has its own token, so cancelling one cannot stop the next. The task holds a share
    // of it and can read it as long as it runs.
    e.arretDebruitage = std::make_shared<CancelToken>();
    e.annulationDebruitage = false;
    pe.secondesDebruitage = 0;
    apercusIA_->suivreDebruitage(e.arretDebruitage, pe.minuteurDebruitage);
    if (pe.infoDebruitage != nullptr) pe.infoDebruitage->setText(tr("Débruitage IA en cours… 0 s"));
    if (pe.minuteurDebruitage != nullptr) pe.minuteurDebruitage->start();
    rendus_->messageRendu() = tr("Débruitage IA…");
    // Two versions are kept. The requested settings tell on arrival whether the user has changed
    // something since; the rendered ones, with neuralNoise on, become the key of the stored
    // preview.
    e.reglagesDemandeDebruitage = effectiveRenderParams();
    e.reglagesRenduDebruitage = e.reglagesDemandeDebruitage;
    e.reglagesRenduDebruitage.detail.neuralNoise = true;

    // Everything the task needs is copied into locals. The shared pointer keeps this base alive
    // even if the view takes another one during the render.
    std::shared_ptr<ImageBuffer> base = rendus_->base();
    engine::DevelopParams reglages = e.reglagesRenduDebruitage;
    std::shared_ptr<CancelToken> arret = e.arretDebruitage;
    const float iso = session_.photo()->iso;
    const quint64 photoGen = session_.photoGen();
    const quint64 epoque = rendus_->epoqueRefus();
    e.surveillantDebruitage->setFuture(QtConcurrent::run([base, reglages, arret, iso, photoGen, epoque] {
        ResultatImageLook r;
        r.photoGen = photoGen;
        r.epoqueRefus = epoque;
        // The resources' generation is noted at the start, so the receiver can detect that they
        // changed while the render was using them.
        r.ressources = reglages.catalogResources;
        r.generationRessources = r.ressources ? r.ressources->generation() : 0;
        // The failure counter is read before and after the render in the same task. If it goes
        // from 2 to 3, a neural stage failed: the image is left null instead of passing off an
        // undenoised render as a preview.
        const uint64_t echecs = engine::ops::echecsDebruitageSurCeFil();
        // Running out of memory becomes an error text in the result, so the UI thread handles it
        // like any other render error.
        try {
            const engine::RenderOutput sortie = engine::render(*base, reglages, arret.get(), iso,
                                                               engine::PrimairesSortie::Srgb, true, nullptr, nullptr);
            r.erreur = sortie.error;
            if (!arret->cancelled() && engine::ops::echecsDebruitageSurCeFil() == echecs)
                r.image = rendu::imageDepuisRendu(sortie);
        } catch (const std::bad_alloc&) {
            r.erreur = "Mémoire insuffisante";
        }
        return r;
    }));
    majEtatDebruitageIa();
    majEtatDeflou();
    update();
}

// Sorts the outcome in a fixed order: stale, refused with an error, no image, then a usable image.
// Only the last case can change the settings or the displayed picture.
void DevelopView::onDebruitageIaReady() {
    EtatApercusIaVue& e = etatApercusIa();
    // Reading result() without a stored result is not allowed, so an empty or unfinished future
    // stops here.
    if (!e.surveillantDebruitage->isFinished() || e.surveillantDebruitage->future().resultCount() == 0) return;
    const ResultatImageLook r = e.surveillantDebruitage->result();
    PanneauEdition& pe = *panneau_;
    // The run is over whatever its result: its seconds and status go first.
    if (pe.minuteurDebruitage != nullptr) pe.minuteurDebruitage->stop();
    // Cleared only while it is still this run's message, so a text set meanwhile by another
    // operation remains.
    if (rendus_->messageRendu() == tr("Débruitage IA…")) rendus_->messageRendu().clear();
    // A result is stale when there is no photo, or when the photo, the refusal epoch or the
    // resources' generation differ from those at launch. A run begun at photo generation 4 is
    // dropped once the session is at 5, before its error or image is looked at.
    const bool perime = !session_.photo() || r.photoGen != session_.photoGen() ||
                        r.epoqueRefus != rendus_->epoqueRefus() ||
                        (r.ressources && r.ressources->generation() != r.generationRessources);
    if (perime) {
        e.annulationDebruitage = false;
        majEtatDebruitageIa();
        majEtatDeflou();
        update();
        return;
    }
    if (!r.erreur.empty()) {
        afficherRefusRendu(r.erreur);
        return;
    }
    // Reads and resets the request in one step, so that one cancellation cannot colour the message
    // of a later run.
    const bool arrete = std::exchange(e.annulationDebruitage, false);
    // A null image without an error text covers both a cancelled run and a failed neural stage;
    // the flag just read chooses between the two messages.
    if (r.image.isNull()) {
        majEtatDebruitageIa();
        majEtatDeflou();
        // Written after majEtatDebruitageIa(), which sets the same label and would otherwise
        // replace this message.
        if (pe.infoDebruitage != nullptr)
            pe.infoDebruitage->setText(arrete ? tr("Débruitage IA annulé. L'image n'a pas été modifiée.")
                                              : tr("Le débruitage IA n'a pas abouti. L'image n'a pas été modifiée."));
        update();
        return;
    }
    // The switch is turned on for the user only if the settings are still those of the request and
    // it was off. If a slider moved during the run, the settings are left alone and the preview is
    // merely stored.
    if (effectiveRenderParams() == e.reglagesDemandeDebruitage && !session_.params().detail.neuralNoise) {
        session_.params().detail.neuralNoise = true;
        if (pe.debruitage != nullptr) {
            // The edit is reported by the two calls below, so the checkbox must not send its own
            // signal as well.
            const QSignalBlocker bloque(pe.debruitage);
            pe.debruitage->setChecked(true);
        }
        onParamsEdited();
        onParamsCommitted(tr("Débruitage IA"));
    }
    // Stored under the settings with neuralNoise on, after the switch has been set above, so that
    // the effective settings can match the key. It must also precede montrerApercuIaSiValide(),
    // which looks the preview up.
    apercusIA_->poserApercuDebruitage(r.image, e.reglagesRenduDebruitage, session_.photoGen(), r.epoqueRefus);
    montrerApercuIaSiValide();
    majEtatDebruitageIa();
    majEtatDeflou();
    update();
}

// Only asks the run to stop. It is over when onDebruitageIaReady() receives its result; until then
// the flag keeps the cancel button disabled and lets that method choose the right message.
void DevelopView::annulerDebruitageIa() {
    EtatApercusIaVue& e = etatApercusIa();
    if (!e.debruitageEnCours()) return;
    PanneauEdition& pe = *panneau_;
    if (e.arretDebruitage) e.arretDebruitage->cancel();
    e.annulationDebruitage = true;
    if (pe.minuteurDebruitage != nullptr) pe.minuteurDebruitage->stop();
    if (pe.infoDebruitage != nullptr) pe.infoDebruitage->setText(tr("Annulation en cours…"));
    majEtatDebruitageIa();
    update();
}

// A compare button of an AI section: shown with a preview, usable when the
// preview is current and there is a before image, and set as the view.
void DevelopView::majBoutonVoirAvant(const QString& nom, bool visible, bool occupe) {
    // The button is looked up by object name, so renaming it in the panel would make this a silent
    // no-op.
    auto* b = findChild<QPushButton*>(nom);
    if (b == nullptr) return;
    // setChecked() below only mirrors montreAvant(); with signals on, it could act like a click on
    // the comparison.
    const QSignalBlocker bloque(b);
    b->setVisible(visible);
    b->setEnabled(!occupe && cacheDebruitageIaValide() && !avantApres_->image().isNull());
    b->setChecked(montreAvant());
    b->setText(montreAvant() ? tr("Voir l’après") : tr("Voir l’avant"));
}

// Recomputes the whole section from the current state instead of tracking changes, so it can be
// called after any event. It does nothing until the panel and its checkbox exist.
void DevelopView::majEtatDebruitageIa() {
    if (!panneau_ || panneau_->debruitage == nullptr) return;
    PanneauEdition& pe = *panneau_;
    const EtatApercusIaVue& e = etatApercusIa();
    const bool modele = engine::ops::modeleDebruitageDisponible();
    const bool interrupteur = session_.params().detail.neuralNoise;
    const bool calcul = e.debruitageEnCours();
    const bool installation = e.installateurModeles != nullptr && e.installateurModeles->enCours();
    const engine::DevelopParams* reglagesApercu = apercusIA_->reglagesApercuDebruitage();
    // True when a preview of this photo exists, even an outdated one. After a setting changes,
    // this stays true while cacheDebruitageIaValide() turns false: the compare button is then
    // visible but disabled.
    const bool apercuPhoto = apercusIA_->photoGenApercuDebruitage() == session_.photoGen() &&
                             !apercusIA_->apercuDebruitage().isNull() && reglagesApercu != nullptr &&
                             reglagesApercu->detail.neuralNoise;
    const bool occupe = calcul || e.deflouEnCours();

    majBoutonVoirAvant(QStringLiteral("neuralCompareBtn"), apercuPhoto, occupe);
    // Also shown when the setting is already on without a preview, so that it can still be
    // switched off.
    pe.debruitage->setVisible(apercuPhoto || interrupteur);
    pe.debruitage->setEnabled(modele && !occupe);
    // The strength needs more than a preview to be usable: the switch on, the model present and no
    // run under way.
    if (pe.ligne("detail.neuralStrength") != nullptr) {
        pe.ligne("detail.neuralStrength")->setVisible(apercuPhoto);
        pe.ligne("detail.neuralStrength")->setEnabled(interrupteur && modele && !occupe);
    }
    if (pe.calculDebruitage != nullptr) pe.calculDebruitage->setEnabled(modele && !occupe && rendus_->base() != nullptr);
    if (pe.installerDebruitage != nullptr) {
        // During an installation the button gives way to the progress bar and its cancel button.
        pe.installerDebruitage->setVisible(!modele && !installation);
        pe.installerDebruitage->setEnabled(!modele && !installation);
    }
    if (pe.barreInstallDebruitage != nullptr) pe.barreInstallDebruitage->setVisible(installation);
    if (pe.annulerInstallDebruitage != nullptr) {
        pe.annulerInstallDebruitage->setVisible(installation);
        pe.annulerInstallDebruitage->setEnabled(installation && !e.installateurModeles->annulationDemandee());
    }
    if (pe.annulerDebruitage != nullptr) {
        pe.annulerDebruitage->setVisible(calcul);
        pe.annulerDebruitage->setEnabled(calcul && !e.annulationDebruitage);
    }
    // Run and installation write their own progress in the label, so the texts below are chosen
    // only when both are idle.
    if (calcul || installation || pe.infoDebruitage == nullptr) return;
    const QString nbsp = theme::kNbsp;
    // The order matters: a missing model comes first, then a switch that is off, then a current
    // preview, none at all, and last an outdated one.
    if (!modele) {
        pe.infoDebruitage->setText(
            tr("Le modèle de débruitage n'est pas encore sur cet ordinateur. L'installation se fait une seule fois et "
               "ne demande rien d'autre%1: ensuite, tout se calcule hors connexion.")
                .arg(nbsp));
        if (pe.installerDebruitage != nullptr)
            ServiceInstallation::instance()->habiller(ai::kModeleDebruitage, pe.infoDebruitage, pe.installerDebruitage,
                                                      [this] { majEtatDebruitageIa(); });
        // Comes after the normal text and button set-up because it overrides them when the model
        // cannot be installed.
        if (ModelInstaller::retenirSiNonInstallable(ai::kModeleDebruitage, pe.installerDebruitage))
            pe.infoDebruitage->setText(ModelInstaller::texteNonInstallable());
    } else if (!interrupteur) {
        pe.infoDebruitage->clear();
    } else if (cacheDebruitageIaValide()) {
        pe.infoDebruitage->setText(
            tr("Aperçu débruité à jour. L'export appliquera le même traitement en pleine résolution."));
    } else if (apercusIA_->apercuDebruitage().isNull()) {
        pe.infoDebruitage->setText(tr("Aperçu non calculé%1: cliquez sur «\u00a0" "Calculer un aperçu\u00a0».").arg(nbsp));
    } else {
        pe.infoDebruitage->setText(tr("Un réglage a changé depuis le dernier calcul%1: l'aperçu montre l'image sans "
                                      "débruitage IA. Relancez «\u00a0" "Calculer un aperçu\u00a0» pour le revoir.")
                                       .arg(nbsp));
    }
}

// The installer is created and connected on the first call, then reused, so its signals are not
// connected twice. A call during an installation returns at once.
void DevelopView::installerModeleDebruitage() {
    EtatApercusIaVue& e = etatApercusIa();
    PanneauEdition& pe = *panneau_;
    if (e.installateurModeles == nullptr) {
        e.installateurModeles = new ModelInstaller(this);
        connect(e.installateurModeles, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 recus, qint64 total) {
                    // The panel is read again at each signal rather than captured, so the handler
                    // works with the one that exists at that moment.
                    PanneauEdition& p = *panneau_;
                    poserAvancementInstallation(p.barreInstallDebruitage, recus, total);
                    if (p.infoDebruitage != nullptr) p.infoDebruitage->setText(texteInstallation(libelle, recus, total));
                });
        connect(e.installateurModeles, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            // Refreshed first because this call may write the label; the success or error text set
            // next would otherwise be lost.
            majEtatDebruitageIa();
            PanneauEdition& p = *panneau_;
            if (p.infoDebruitage != nullptr) {
                if (ok) {
                    const QString installe = tr("Modèle installé.");
                    p.infoDebruitage->setText(installe);
                    // After six seconds the success text gives way to the usual one, but only if
                    // the label still shows it, so a newer message is not erased.
                    QTimer::singleShot(6000, Qt::CoarseTimer, this, [this, installe] {
                        if (panneau_->infoDebruitage != nullptr && panneau_->infoDebruitage->text() == installe)
                            majEtatDebruitageIa();
                    });
                } else if (!message.isEmpty()) {
                    p.infoDebruitage->setText(message);
                }
            }
            if (p.installerDebruitage != nullptr)
                ModelInstaller::habiller(etatApercusIa().installateurModeles, p.installerDebruitage,
                                         tr("Installer le modèle"), ModelInstaller::aideParDefaut());
        });
    } else if (e.installateurModeles->enCours()) {
        return;
    }
    pe.installationDebruitage = e.installateurModeles;
    // A refused launch leaves before the bar starts, and the label does not announce a download.
    if (!e.installateurModeles->lancer(ai::kModeleDebruitage)) return;
    if (pe.barreInstallDebruitage != nullptr) pe.barreInstallDebruitage->demarrer();
    if (pe.infoDebruitage != nullptr) pe.infoDebruitage->setText(tr("Téléchargement…"));
    // Reveals the bar and the cancel button. While the installation runs, this call returns before
    // its text choices, so the download message set above stays.
    majEtatDebruitageIa();
}

}  // namespace vantorel
