// The AI denoise preview: a background render of the reduced base with the
// neural stages on, kept with the settings it was made for and shown while
// the effective settings stay those; the section's states and texts,
// cancellation and the model's installation.

#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/render/render.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Runs the AI denoise preview in the background and decides when its picture may stand for the
// photo. appliquerDebruitage() stamps a job with the photo generation, the refusal epoch and the
// settings; surDebruitageFini() drops a result whose stamps no longer match, otherwise stores the
// picture and has montrerSiValide() display it. The run state in `e_` is shared with the deblur
// preview, and the two do not run at once. majEtatDebruitage() derives the section's controls from
// that state, so it is called after each change, and a special status text must be written after
// it. The tasks made here must exist before a run starts.
void OutilApercusIA::initialiserCalculs() {
    e_.tacheDebruitage = std::make_unique<taches::DerniereTache>(this);
    e_.tacheDeflou = std::make_unique<taches::DerniereTache>(this);
}

// Validity checks and runs both read the settings through here, so they compare like with like;
// without the link, the session's own settings serve.
engine::DevelopParams OutilApercusIA::reglagesEffectifs() const {
    return liens_.reglagesEffectifs ? liens_.reglagesEffectifs() : session().params();
}

// A preview counts as current for the same photo generation, refusal epoch and effective settings.
// Changing a setting makes it outdated without erasing it, and going back to the old value can
// make it current again.
bool OutilApercusIA::cacheValide() const {
    return rendus() != nullptr &&
           apercuDebruitagePour(session().photoGen(), rendus()->epoqueRefus(), reglagesEffectifs()) != nullptr;
}

void OutilApercusIA::montrerSiValide() {
    if (!cacheValide()) return;
    rendus()->image() = apercuDebruitage();
    emit imageAffichee(rendus()->image());
    if (liens_.histogramme) liens_.histogramme(rendus()->image());
}

// Starts a run from the reduced base already loaded, and refuses while a denoise or deblur is
// running. Without the model it just refreshes the section, which then offers the installation.
void OutilApercusIA::appliquerDebruitage() {
    if (!session().photo() || rendus() == nullptr || !rendus()->base()) return;
    if (e_.debruitageEnCours() || e_.deflouEnCours()) return;
    if (!engine::ops::modeleDebruitageDisponible()) {
        majEtatDebruitage();
        return;
    }
    PanneauEdition* pe = panneau();
    if (pe == nullptr) return;
    // A fresh token for each run: cancelling an earlier one cannot stop this one. It is shared
    // with the worker, which may still read it after `e_` has moved on to another.
    e_.arretDebruitage = std::make_shared<CancelToken>();
    e_.annulationDebruitage = false;
    pe->secondesDebruitage = 0;
    suivreDebruitage(e_.arretDebruitage, pe->minuteurDebruitage);
    if (pe->infoDebruitage != nullptr) pe->infoDebruitage->setText(tr("Débruitage IA en cours… 0 s"));
    if (pe->minuteurDebruitage != nullptr) pe->minuteurDebruitage->start();
    rendus()->messageRendu() = tr("Débruitage IA…");
    // Two copies with different uses: the requested settings tell later whether the user changed
    // something during the run, and the rendered ones, with neuralNoise forced on, become the
    // preview's key.
    e_.reglagesDemandeDebruitage = reglagesEffectifs();
    e_.reglagesRenduDebruitage = e_.reglagesDemandeDebruitage;
    e_.reglagesRenduDebruitage.detail.neuralNoise = true;

    // The job captures shared pointers and values and not `this`, so the base stays alive even if
    // the scheduler replaces its own while the render runs.
    std::shared_ptr<ImageBuffer> base = rendus()->base();
    engine::DevelopParams reglages = e_.reglagesRenduDebruitage;
    std::shared_ptr<CancelToken> arret = e_.arretDebruitage;
    const float iso = session().photo()->iso;
    const quint64 photoGen = session().photoGen();
    const quint64 epoque = rendus()->epoqueRefus();
    e_.debruitageLance = true;
    e_.tacheDebruitage->lancer([base, reglages, arret, iso, photoGen, epoque](const CancelToken&) {
        ResultatImageLook r;
        r.photoGen = photoGen;
        r.epoqueRefus = epoque;
        r.ressources = reglages.catalogResources;
        r.generationRessources = r.ressources ? r.ressources->generation() : 0;
        // The failure counter is read on this thread before and after the render. If it goes from
        // 4 to 5, the neural stage failed and the image stays null, so a picture without the
        // denoise is not presented as a denoised one.
        const uint64_t echecs = engine::ops::echecsDebruitageSurCeFil();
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
    }, [this](const ResultatImageLook& r) { surDebruitageFini(r); });
    majEtatDebruitage();
    majEtatDeflou();
    emit repeindre();
}

// Sorts the outcomes in order: outdated result, error, no image, then success. The outdated test
// comes first so that an error or picture from a previous photo does not touch the current one.
void OutilApercusIA::surDebruitageFini(const ResultatImageLook& r) {
    e_.debruitageLance = false;
    PanneauEdition* pe = panneau();
    if (pe == nullptr || rendus() == nullptr) return;
    // The run is over whatever its result: its seconds and status go first.
    if (pe->minuteurDebruitage != nullptr) pe->minuteurDebruitage->stop();
    // Cleared only while it is still the denoise text; a message set by something else in the
    // meantime stays.
    if (rendus()->messageRendu() == tr("Débruitage IA…")) rendus()->messageRendu().clear();
    // For example, a job stamped with photo generation 7 that ends when the session is at 8 is
    // dropped. The catalogue resources have their own generation, as their content can change
    // while the settings stay equal.
    const bool perime = !session().photo() || r.photoGen != session().photoGen() ||
                        r.epoqueRefus != rendus()->epoqueRefus() ||
                        (r.ressources && r.ressources->generation() != r.generationRessources);
    if (perime) {
        e_.annulationDebruitage = false;
        majEtatDebruitage();
        majEtatDeflou();
        emit repeindre();
        return;
    }
    if (!r.erreur.empty()) {
        if (liens_.refuserRendu) liens_.refuserRendu(r.erreur);
        return;
    }
    // Reads the cancel request and resets it for the next run. It only chooses the text when there
    // is no image: a cancel that arrives after the worker's last check does not discard the
    // finished picture.
    const bool arrete = std::exchange(e_.annulationDebruitage, false);
    if (r.image.isNull()) {
        majEtatDebruitage();
        majEtatDeflou();
        // Written after majEtatDebruitage(), which sets this same label and would replace the
        // message.
        if (pe->infoDebruitage != nullptr)
            pe->infoDebruitage->setText(arrete ? tr("Débruitage IA annulé. L'image n'a pas été modifiée.")
                                               : tr("Le débruitage IA n'a pas abouti. L'image n'a pas été modifiée."));
        emit repeindre();
        return;
    }
    // The switch is turned on for the user only if the settings are still those requested. It
    // happens before the validity test below because the picture is keyed with neuralNoise on;
    // with the switch off the effective settings would not match it.
    if (reglagesEffectifs() == e_.reglagesDemandeDebruitage && !session().params().detail.neuralNoise) {
        session().params().detail.neuralNoise = true;
        if (pe->debruitage != nullptr) {
            // The setting is already changed by hand here, so the box must follow without its own
            // handler running as well.
            const QSignalBlocker bloque(pe->debruitage);
            pe->debruitage->setChecked(true);
        }
        if (liens_.modifier) liens_.modifier();
        if (liens_.valider) liens_.valider(tr("Débruitage IA"));
    }
    // Stored even when a setting changed during the run: montrerSiValide() then displays nothing,
    // but the preview is there if the user returns to those settings.
    poserApercuDebruitage(r.image, e_.reglagesRenduDebruitage, session().photoGen(), r.epoqueRefus);
    montrerSiValide();
    majEtatDebruitage();
    majEtatDeflou();
    emit repeindre();
}

// Only asks for the stop: the worker sees the token during its render and surDebruitageFini()
// closes the run. Until then the cancel button stays visible but disabled, so the request is made
// once.
void OutilApercusIA::annulerDebruitage() {
    if (!e_.debruitageEnCours()) return;
    PanneauEdition* pe = panneau();
    if (e_.arretDebruitage) e_.arretDebruitage->cancel();
    e_.annulationDebruitage = true;
    if (pe != nullptr && pe->minuteurDebruitage != nullptr) pe->minuteurDebruitage->stop();
    // The translation context is named explicitly because tr() would look the text up under this
    // class instead.
    if (pe != nullptr && pe->infoDebruitage != nullptr) pe->infoDebruitage->setText(QCoreApplication::translate("vantorel::DevelopView", "Annulation en cours…"));
    majEtatDebruitage();
    emit repeindre();
}

// A compare button of an AI section: shown with a preview, usable when the
// preview is current and there is a before image, and set as the view.
void OutilApercusIA::majBoutonVoirAvant(const QString& nom, bool visible, bool occupe) {
    QPushButton* b = liens_.bouton ? liens_.bouton(nom) : nullptr;
    if (b == nullptr) return;
    const bool avant = liens_.montreAvant && liens_.montreAvant();
    const QSignalBlocker bloque(b);
    b->setVisible(visible);
    b->setEnabled(!occupe && cacheValide() && liens_.avantPret && liens_.avantPret());
    // The check mark and the label share one source: while the before image is displayed the
    // button is checked and offers the way back to the after image.
    b->setChecked(avant);
    b->setText(avant ? tr("Voir l’après") : tr("Voir l’avant"));
}

// Recomputes each control from the model, the switch, the running jobs and the stored preview, so
// it can be called at any time and in any order. Controls may be null; without the switch, nothing
// is updated.
void OutilApercusIA::majEtatDebruitage() {
    PanneauEdition* pe = panneau();
    if (pe == nullptr || pe->debruitage == nullptr) return;
    const bool modele = engine::ops::modeleDebruitageDisponible();
    const bool interrupteur = session().params().detail.neuralNoise;
    const bool calcul = e_.debruitageEnCours();
    const bool installation = e_.installateurModeles != nullptr && e_.installateurModeles->enCours();
    const engine::DevelopParams* reglagesApercu = reglagesApercuDebruitage();
    // True for a denoise preview of the open photo even when its settings are outdated. That
    // decides what is visible, while cacheValide() is stricter: after a setting changes, the
    // compare button remains but is disabled.
    const bool apercuPhoto = photoGenApercuDebruitage() == session().photoGen() && !apercuDebruitage().isNull() &&
                             reglagesApercu != nullptr && reglagesApercu->detail.neuralNoise;
    const bool occupe = calcul || e_.deflouEnCours();

    majBoutonVoirAvant(QStringLiteral("neuralCompareBtn"), apercuPhoto, occupe);
    // A photo whose settings already have the denoise on shows the switch even before a preview is
    // made.
    pe->debruitage->setVisible(apercuPhoto || interrupteur);
    pe->debruitage->setEnabled(modele && !occupe);
    if (pe->ligne("detail.neuralStrength") != nullptr) {
        pe->ligne("detail.neuralStrength")->setVisible(apercuPhoto);
        pe->ligne("detail.neuralStrength")->setEnabled(interrupteur && modele && !occupe);
    }
    if (pe->calculDebruitage != nullptr)
        pe->calculDebruitage->setEnabled(modele && !occupe && rendus() != nullptr && rendus()->base() != nullptr);
    if (pe->installerDebruitage != nullptr) {
        pe->installerDebruitage->setVisible(!modele && !installation);
        pe->installerDebruitage->setEnabled(!modele && !installation);
    }
    if (pe->barreInstallDebruitage != nullptr) pe->barreInstallDebruitage->setVisible(installation);
    if (pe->annulerInstallDebruitage != nullptr) {
        pe->annulerInstallDebruitage->setVisible(installation);
        // `installation` is true only with a non-null installer, so it guards the pointer in this
        // test.
        pe->annulerInstallDebruitage->setEnabled(installation && !e_.installateurModeles->annulationDemandee());
    }
    if (pe->annulerDebruitage != nullptr) {
        pe->annulerDebruitage->setVisible(calcul);
        pe->annulerDebruitage->setEnabled(calcul && !e_.annulationDebruitage);
    }
    // During a run or an installation the label carries the progress, which a refresh must not
    // overwrite. The null test also covers majTexteDebruitage(), which uses the label unchecked.
    if (calcul || installation || pe->infoDebruitage == nullptr) return;
    majTexteDebruitage(modele, interrupteur);
}

// The first matching case wins: missing model, switch off, current preview, no preview at all, and
// last an outdated preview. The panel and its label must exist.
void OutilApercusIA::majTexteDebruitage(bool modele, bool interrupteur) {
    PanneauEdition& pe = *panneau();
    const QString nbsp = theme::kNbsp;
    if (!modele) {
        pe.infoDebruitage->setText(
            tr("Le modèle de débruitage n'est pas encore sur cet ordinateur. L'installation se fait une seule fois et "
               "ne demande rien d'autre%1: ensuite, tout se calcule hors connexion.")
                .arg(nbsp));
        if (pe.installerDebruitage != nullptr)
            ServiceInstallation::instance()->habiller(ai::kModeleDebruitage, pe.infoDebruitage, pe.installerDebruitage,
                                                      [this] { majEtatDebruitage(); });
        // Comes after the button has been set up, so that when the model cannot be installed this
        // explanation replaces the invitation above.
        if (ModelInstaller::retenirSiNonInstallable(ai::kModeleDebruitage, pe.installerDebruitage))
            pe.infoDebruitage->setText(ModelInstaller::texteNonInstallable());
    } else if (!interrupteur) {
        pe.infoDebruitage->clear();
    } else if (cacheValide()) {
        pe.infoDebruitage->setText(
            tr("Aperçu débruité à jour. L'export appliquera le même traitement en pleine résolution."));
    } else if (apercuDebruitage().isNull()) {
        pe.infoDebruitage->setText(tr("Aperçu non calculé%1: cliquez sur «\u00a0" "Calculer un aperçu\u00a0».").arg(nbsp));
    } else {
        pe.infoDebruitage->setText(tr("Un réglage a changé depuis le dernier calcul%1: l'aperçu montre l'image sans "
                                      "débruitage IA. Relancez «\u00a0" "Calculer un aperçu\u00a0» pour le revoir.")
                                       .arg(nbsp));
    }
}

void OutilApercusIA::installerModeleDebruitage() {
    PanneauEdition* pe = panneau();
    if (pe == nullptr) return;
    // The installer is made on first use and kept, so its signals are connected once; a second
    // installation reuses it instead of doubling the handlers.
    if (e_.installateurModeles == nullptr) {
        e_.installateurModeles = new ModelInstaller(this);
        connect(e_.installateurModeles, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 recus, qint64 total) {
                    PanneauEdition& p = *panneau();
                    if (liens_.avancementInstallation)
                        liens_.avancementInstallation(p.barreInstallDebruitage, p.infoDebruitage, libelle, recus, total);
                });
        connect(e_.installateurModeles, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            // Refreshed first, since it rewrites the label; the outcome text below then replaces
            // it. A failure with an empty message keeps the refreshed text.
            majEtatDebruitage();
            PanneauEdition& p = *panneau();
            if (p.infoDebruitage != nullptr) {
                if (ok) {
                    const QString installe = tr("Modèle installé.");
                    p.infoDebruitage->setText(installe);
                    // After six seconds the usual text returns, but only if the label still holds
                    // this message, so a newer status is not wiped. With `this` as context, the
                    // timer does nothing once the tool is gone.
                    QTimer::singleShot(6000, Qt::CoarseTimer, this, [this, installe] {
                        PanneauEdition* q = panneau();
                        if (q != nullptr && q->infoDebruitage != nullptr && q->infoDebruitage->text() == installe)
                            majEtatDebruitage();
                    });
                } else if (!message.isEmpty()) {
                    p.infoDebruitage->setText(message);
                }
            }
            if (p.installerDebruitage != nullptr)
                ModelInstaller::habiller(e_.installateurModeles, p.installerDebruitage, tr("Installer le modèle"),
                                         ModelInstaller::aideParDefaut());
        });
    } else if (e_.installateurModeles->enCours()) {
        return;
    }
    pe->installationDebruitage = e_.installateurModeles;
    if (!e_.installateurModeles->lancer(ai::kModeleDebruitage)) return;
    if (pe->barreInstallDebruitage != nullptr) pe->barreInstallDebruitage->demarrer();
    if (pe->infoDebruitage != nullptr) pe->infoDebruitage->setText(tr("Téléchargement…"));
    // Comes after a successful start, when the installer counts as running: the bar and its cancel
    // button appear, and the download text just set is left in place.
    majEtatDebruitage();
}

}  // namespace vantorel
