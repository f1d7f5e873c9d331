// The AI deblur preview of the develop view: a quick pass on a reduced copy
// of the base shown at once, then the pass on the whole base, whose result
// goes into the AI preview cache; progress, cancellation and the model's
// installation.

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/avancement_deflou.h"
#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/render/render.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/develop_view_apercus_ia.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/outil_apercus_ia.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace apercus_ia {

// Carries one deblur run of the open photo from the click to the cached preview. appliquerDeflou()
// copies what the work needs and starts a worker, which renders a reduced base and posts that
// image to onDeflouApercuRapide(), then renders the whole base for onDeflouReady(). The run's
// token, phase and launch settings sit in EtatApercusIaVue; the phase is atomic because worker and
// view both write it. Both handlers compare the photo generation, the refusal epoch and the
// resources' generation before using an image, since the view may have moved on meanwhile.
// majEtatDeflou() derives the controls from that state.
int coteApercuDeflou() {
    bool ok = false;
    // The whole trimmed text must be a decimal integer: " 800 " gives 800, while "800px", "0",
    // "-5" or an unset variable all end at 1344.
    const int v = qEnvironmentVariable("ARL_DEFLOU_APERCU_COTE").trimmed().toInt(&ok, 10);
    return ok && v > 0 ? v : 1344;
}

// Works in two stages to read each source row once per output row: the rows of a block are added
// into one line of sums, then each output pixel adds its columns from that line. The base itself
// is never written, and the result is a separate image in every case.
ImageBuffer reduireParBoites(const ImageBuffer& base, int cote) {
    const int64_t w = base.width, h = base.height, c = base.channels;
    const int64_t longueur = std::max(w, h);
    // Besides a base that is already small enough, this turns away empty dimensions and a pixel
    // buffer whose size disagrees with them, because the loops below index by width, height and
    // channels without further checks.
    if (cote <= 0 || longueur <= cote || w <= 0 || h <= 0 || c <= 0 ||
        base.pixels.size() != static_cast<size_t>(w * h * c))
        return base;
    // One factor serves both axes, which keeps the proportions: 6000 x 4000 with a side of 1344
    // gives f = 4.464, hence 1344 x 896. The floor of 1 below matters for very thin images, where
    // 1 / f would round to 0.
    const double f = static_cast<double>(longueur) / cote;
    ImageBuffer r;
    r.width = static_cast<int32_t>(std::max<int64_t>(1, std::llround(static_cast<double>(w) / f)));
    r.height = static_cast<int32_t>(std::max<int64_t>(1, std::llround(static_cast<double>(h) / f)));
    r.channels = base.channels;
    r.colorState = base.colorState;
    r.pixels.resize(static_cast<size_t>(r.width) * r.height * c);

    // Source interval [debut, fin) of output index i on an axis of n pixels. With f = 2.5 and n =
    // 7 the three blocks are [0,2), [2,5) and [5,7): neighbours share no pixel, and the last end,
    // 7.5 floored, is held within n. A block keeps at least one pixel, so the divisor n used for
    // the average cannot be 0.
    const auto bornes = [f](int64_t i, int64_t n) {
        const int64_t debut = std::min<int64_t>(static_cast<int64_t>(std::floor(f * i)), n - 1);
        const int64_t fin = std::max(debut + 1, std::min<int64_t>(n, static_cast<int64_t>(std::floor(f * (i + 1)))));
        return std::pair<int64_t, int64_t>(debut, fin);
    };
    // The column intervals are the same for every output row, so they are worked out once.
    std::vector<std::pair<int64_t, int64_t>> colonnes(static_cast<size_t>(r.width));
    for (int64_t i = 0; i < r.width; ++i) colonnes[static_cast<size_t>(i)] = bornes(i, w);
    // One output row: the rows of its block summed into a row of sums, then
    // each pixel's columns summed from it.
    std::vector<uint32_t> somme(static_cast<size_t>(w * c));
    for (int64_t j = 0; j < r.height; ++j) {
        const auto [y0, y1] = bornes(j, h);
        // The line of sums is reused from one output row to the next and has to restart from zero.
        std::fill(somme.begin(), somme.end(), 0u);
        for (int64_t y = y0; y < y1; ++y) {
            const uint16_t* ligne = base.pixels.data() + y * w * c;
            uint32_t* s = somme.data();
            // 32 bits hold 65537 rows of the largest 16-bit value (65535 x 65537 = 4294967295),
            // far more than a block normally has; the sum over the columns below goes to 64 bits.
            for (int64_t k = 0; k < w * c; ++k) s[k] += ligne[k];
        }
        uint16_t* sortie = r.pixels.data() + j * r.width * c;
        const uint64_t lignes = static_cast<uint64_t>(y1 - y0);
        for (int64_t i = 0; i < r.width; ++i) {
            const auto [x0, x1] = colonnes[static_cast<size_t>(i)];
            const uint64_t n = lignes * static_cast<uint64_t>(x1 - x0);
            for (int64_t k = 0; k < c; ++k) {
                uint64_t t = 0;
                for (int64_t x = x0; x < x1; ++x) t += somme[static_cast<size_t>(x * c + k)];
                // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels gives (10 +
                // 2) / 4 = 3. An average of 16-bit values, so rounded, still fits in 16 bits.
                sortie[i * c + k] = static_cast<uint16_t>((t + n / 2) / n);
            }
        }
    }
    return r;
}

}  // namespace apercus_ia

namespace {

// Runs on the worker's thread. The incoming r already carries the identity of the request and
// comes back with either an image, an error text, or neither; neither means cancelled or that the
// deblur failed, and onDeflouReady() tells those two apart through annulationDeflou.
ResultatImageLook rendreDeflou(const ImageBuffer& image, const engine::DevelopParams& reglages,
                               const CancelToken& arret, float iso, ResultatImageLook r) {
    // The failure count is read before the render and compared after it: a render can end without
    // an error text although the deblur itself failed, and its image must then not pass for a
    // deblurred one.
    const uint64_t echecs = engine::ops::echecsDeflou();
    try {
        const engine::RenderOutput sortie =
            engine::render(image, reglages, &arret, iso, engine::PrimairesSortie::Srgb, true, nullptr, nullptr);
        // Tested before the error is read, so that a cancelled render brings back no message to
        // show.
        if (arret.cancelled()) return r;
        r.erreur = sortie.error;
        if (r.erreur.empty() && engine::ops::echecsDeflou() == echecs) r.image = rendu::imageDepuisRendu(sortie);
    } catch (const std::bad_alloc&) {
        r.erreur = "Mémoire insuffisante";
    }
    return r;
}

}  // namespace

// Starts a run, or only refreshes the controls when there is nothing to compute. Everything the
// worker uses is copied or shared here first, so it does not read the session or the panel while
// the user goes on editing.
void DevelopView::appliquerDeflou() {
    EtatApercusIaVue& e = etatApercusIa();
    if (!session_.photo() || !rendus_->base()) return;
    // The deblur and the denoise keep their result in the same preview cache, so one is not
    // started while the other runs.
    if (e.deflouEnCours() || e.debruitageEnCours()) return;
    // Without the model nothing can run; with the deblur on and a valid cached preview, a new run
    // would only repeat the result.
    if (!engine::ops::modeleDeflouDisponible() ||
        (session_.params().detail.neuralDeblur && cacheDebruitageIaValide())) {
        majEtatDeflou();
        return;
    }
    PanneauEdition& pe = *panneau_;
    e.generationLancee = session_.photoGen();
    e.arretDeflou = std::make_shared<CancelToken>();
    e.annulationDeflou = false;
    e.secondesDeflou = 0;
    e.chrono.restart();
    e.apercuRapideAffiche = false;
    // A new counter for each run, shared with its worker, which therefore keeps it alive by
    // itself.
    e.phase = std::make_shared<std::atomic<int>>(0);
    apercusIA_->suivreDeflou(e.arretDeflou, pe.minuteurDeflou);
    if (pe.infoDeflou != nullptr) pe.infoDeflou->setText(tr("Aperçu du défloutage… 0 s"));
    if (pe.barreDeflou != nullptr) {
        // A 0 to 0 range makes the bar show activity without a percentage; majProgressionDeflou()
        // sets 0 to 100 once a total is known.
        pe.barreDeflou->setRange(0, 0);
        pe.barreDeflou->show();
    }
    if (pe.minuteurDeflou != nullptr) pe.minuteurDeflou->start();
    // Two versions are kept. The launch settings are compared later with the current ones to see
    // whether the user changed something; the cache settings, with the deblur switched on, are
    // those rendered and stored beside the image.
    e.reglagesLancementDeflou = effectiveRenderParams();
    e.reglagesCacheDeflou = e.reglagesLancementDeflou;
    e.reglagesCacheDeflou.detail.neuralDeblur = true;

    QPointer<DevelopView> vue(this);
    std::shared_ptr<ImageBuffer> base = rendus_->base();
    engine::DevelopParams reglages = e.reglagesCacheDeflou;
    std::shared_ptr<CancelToken> arret = e.arretDeflou;
    std::shared_ptr<std::atomic<int>> phase = e.phase;
    const float iso = session_.photo()->iso;
    const quint64 photoGen = session_.photoGen();
    const quint64 epoque = rendus_->epoqueRefus();
    const int cote = apercus_ia::coteApercuDeflou();
    // An AI preview already held for this photo and epoch makes the quick pass pointless, and the
    // worker goes straight to the full one.
    const bool dejaEnCache = apercusIA_->photoGenApercuDebruitage() == photoGen &&
                             apercusIA_->epoqueApercuDebruitage() == epoque && !apercusIA_->apercuDebruitage().isNull();
    e.surveillantDeflou->setFuture(
        QtConcurrent::run([vue, base, reglages, arret, iso, phase, photoGen, epoque, cote, dejaEnCache] {
            ResultatImageLook r;
            // Set before any return, so each outcome, cancelled or failed included, can be matched
            // to its request by onDeflouReady().
            r.photoGen = photoGen;
            r.epoqueRefus = epoque;
            r.ressources = reglages.catalogResources;
            r.generationRessources = r.ressources ? r.ressources->generation() : 0;
            // A base no larger than the quick side would be rendered twice at the same size, so it
            // gets the full pass alone.
            if (!dejaEnCache && std::max(base->width, base->height) > cote) {
                phase->store(1);
                const ImageBuffer reduite = apercus_ia::reduireParBoites(*base, cote);
                const ResultatImageLook rapide = rendreDeflou(reduite, reglages, *arret, iso, r);
                if (arret->cancelled()) return r;
                // An error in the quick pass ends the run: its text becomes the final result and
                // the full pass is not tried.
                if (!rapide.erreur.empty()) return rapide;
                if (!rapide.image.isNull())
                    QMetaObject::invokeMethod(
                        vue.data(),
                        [vue, rapide] {
                            // Runs later in the view's thread, through the queued call, because it
                            // touches widgets and the displayed image.
                            if (vue)
                                vue->onDeflouApercuRapide(rapide.image, rapide.photoGen, rapide.epoqueRefus,
                                                          rapide.ressources, rapide.generationRessources);
                        },
                        Qt::QueuedConnection);
            }
            phase->store(2);
            return rendreDeflou(*base, reglages, *arret, iso, r);
        }));
    majEtatDeflou();
    majEtatDebruitageIa();
    update();
}

// Refreshes the time, the bar and the text during a run. It does nothing once a cancellation is
// asked for, which would otherwise lose its "Annulation en cours…" text.
void DevelopView::majProgressionDeflou() {
    EtatApercusIaVue& e = etatApercusIa();
    if (!e.deflouEnCours() || e.annulationDeflou) return;
    PanneauEdition& pe = *panneau_;
    e.secondesDeflou = static_cast<int>(e.chrono.elapsed() / 1000);
    int faites = 0, total = 0;
    ai::avancementDeflou(&faites, &total);
    if (pe.barreDeflou != nullptr && total > 0) {
        if (pe.barreDeflou->maximum() != 100) pe.barreDeflou->setRange(0, 100);
        // Multiplied in 64 bits before dividing: 3 steps of 8 give 300 / 8 = 37. The clamp holds
        // the bar if the count goes past the total.
        pe.barreDeflou->setValue(std::clamp(static_cast<int>(int64_t(faites) * 100 / total), 0, 100));
    }
    if (pe.infoDeflou == nullptr) return;
    const int phase = e.phase ? e.phase->load() : 0;
    if (phase == 2 && e.apercuRapideAffiche && pe.barreDeflou != nullptr)
        pe.infoDeflou->setText(tr("Aperçu affiché. Pleine résolution%1: %2 %… %3 s")
                                   .arg(theme::kNbsp)
                                   .arg(std::max(0, pe.barreDeflou->value()))
                                   .arg(e.secondesDeflou));
    else if (phase == 2)
        pe.infoDeflou->setText(tr("Défloutage IA en cours… %1 s").arg(e.secondesDeflou));
    else
        pe.infoDeflou->setText(tr("Aperçu du défloutage… %1 s").arg(e.secondesDeflou));
}

// Shows the reduced result while the full pass goes on. It does not touch the settings or the
// cache, which wait for the full result.
void DevelopView::onDeflouApercuRapide(const QImage& image, quint64 generationPhoto, quint64 generationRefus,
                                       std::shared_ptr<const resources::CatalogResources> ressources,
                                       quint64 generationRessources) {
    EtatApercusIaVue& e = etatApercusIa();
    // This call was queued, so the run may have finished (phase 3), been cancelled, or lost its
    // photo before it is delivered. Changed settings also refuse it, as the image would no longer
    // match the sliders.
    if ((ressources && ressources->generation() != generationRessources) || !session_.photo() ||
        generationPhoto != session_.photoGen() || generationRefus != rendus_->epoqueRefus() || image.isNull() ||
        e.annulationDeflou || (e.phase && e.phase->load() == 3) || !(effectiveRenderParams() == e.reglagesLancementDeflou))
        return;
    e.apercuRapideAffiche = true;
    if (!rendus_->image().isNull()) {
        // Stretched to the exact size of the image on screen, so the display keeps its dimensions
        // even if the reduction rounded one side differently.
        rendus_->image() = image.scaled(rendus_->image().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        emit displayImageChanged(rendus_->image());
    }
    majProgressionDeflou();
    update();
}

// Ends a run: closes the progress display, then drops a stale result, reports an error, reports an
// empty outcome, or stores the image. The order matters, since a result for another photo must not
// show its error on the present one.
void DevelopView::onDeflouReady() {
    EtatApercusIaVue& e = etatApercusIa();
    // Reading result() from a future that holds none is not allowed, so its count is checked
    // first.
    if (!e.surveillantDeflou->isFinished() || e.surveillantDeflou->future().resultCount() == 0) return;
    const ResultatImageLook r = e.surveillantDeflou->result();
    PanneauEdition& pe = *panneau_;
    // Set before the rest so that a quick image still waiting in the event queue is refused when
    // it arrives.
    if (e.phase) e.phase->store(3);
    if (pe.minuteurDeflou != nullptr) pe.minuteurDeflou->stop();
    if (pe.barreDeflou != nullptr) pe.barreDeflou->hide();
    const bool perime = !session_.photo() || r.photoGen != session_.photoGen() ||
                        r.epoqueRefus != rendus_->epoqueRefus() ||
                        (r.ressources && r.ressources->generation() != r.generationRessources);
    if (perime) {
        // The flags are reset here too, or they would carry over to the controls of the photo now
        // open.
        e.annulationDeflou = false;
        e.apercuRapideAffiche = false;
        majEtatDeflou();
        majEtatDebruitageIa();
        update();
        return;
    }
    // A quick image left on screen goes when the run gives nothing to replace it.
    const bool rapideAffiche = std::exchange(e.apercuRapideAffiche, false);
    if (!r.erreur.empty()) {
        if (rapideAffiche) scheduleRender();
        afficherRefusRendu(r.erreur);
        update();
        return;
    }
    rendus_->messageRendu().clear();
    const bool arrete = std::exchange(e.annulationDeflou, false);
    if (r.image.isNull()) {
        if (rapideAffiche) scheduleRender();
        // Called before the text is set, because majEtatDeflou() writes the same label and would
        // erase the message.
        majEtatDeflou();
        if (pe.infoDeflou != nullptr)
            pe.infoDeflou->setText(arrete ? tr("Défloutage IA arrêté. L'image n'a pas été modifiée.")
                                          : tr("Le défloutage IA n'a pas abouti. L'image n'a pas été modifiée."));
        update();
        return;
    }
    // The deblur is switched on, as a step of the history, only if the settings are still those of
    // the launch. After an edit made meanwhile the image is still stored below with the settings
    // it was rendered with, and the validity check decides whether it can be shown.
    if (effectiveRenderParams() == e.reglagesLancementDeflou && !session_.params().detail.neuralDeblur) {
        session_.params().detail.neuralDeblur = true;
        if (pe.deflou != nullptr) {
            // Blocked so that ticking the box from here does not act like a click by the user; the
            // edit is announced once, just below.
            const QSignalBlocker bloque(pe.deflou);
            pe.deflou->setChecked(true);
        }
        onParamsEdited();
        onParamsCommitted(tr("Défloutage IA"));
    }
    apercusIA_->poserApercuDebruitage(r.image, e.reglagesCacheDeflou, session_.photoGen(), r.epoqueRefus);
    if (cacheDebruitageIaValide()) montrerApercuIaSiValide();
    else if (rapideAffiche) scheduleRender();
    majEtatDeflou();
    majEtatDebruitageIa();
    update();
}

// Only asks for the stop. The run stays in progress until the worker sees the token and
// onDeflouReady() closes it, which is why the button is disabled but remains visible meanwhile.
void DevelopView::annulerDeflou() {
    EtatApercusIaVue& e = etatApercusIa();
    if (!e.deflouEnCours()) return;
    PanneauEdition& pe = *panneau_;
    if (e.arretDeflou) e.arretDeflou->cancel();
    e.annulationDeflou = true;
    if (pe.minuteurDeflou != nullptr) pe.minuteurDeflou->stop();
    if (pe.infoDeflou != nullptr) pe.infoDeflou->setText(tr("Annulation en cours…"));
    majEtatDeflou();
    update();
}

// Can be called at any moment: it recomputes visibility, enabling and text from the current state
// and starts nothing. A panel not built yet is accepted.
void DevelopView::majEtatDeflou() {
    if (!panneau_ || panneau_->deflou == nullptr) return;
    PanneauEdition& pe = *panneau_;
    const EtatApercusIaVue& e = etatApercusIa();
    const bool installe = engine::ops::modeleDeflouDisponible();
    const bool actif = session_.params().detail.neuralDeblur;
    const bool calcul = e.deflouEnCours();
    const bool installation = e.installateurDeflou != nullptr && e.installateurDeflou->enCours();
    const bool occupe = calcul || e.debruitageEnCours();
    const engine::DevelopParams* reglagesApercu = apercusIA_->reglagesApercuDebruitage();
    const bool enCache = apercusIA_->photoGenApercuDebruitage() == session_.photoGen() &&
                         apercusIA_->epoqueApercuDebruitage() == rendus_->epoqueRefus() &&
                         !apercusIA_->apercuDebruitage().isNull();
    // The cache can hold a denoise without deblur, so the settings stored with the image are
    // looked at as well.
    const bool deflouEnCache = enCache && reglagesApercu != nullptr && reglagesApercu->detail.neuralDeblur;

    majBoutonVoirAvant(QStringLiteral("deflouCompareBtn"), deflouEnCache, occupe);
    // Kept visible when the deblur is off but still cached, so it can be ticked again without
    // another computation.
    pe.deflou->setVisible(actif || deflouEnCache);
    pe.deflou->setEnabled(installe && !occupe);
    if (pe.ligne("detail.neuralDeblurStrength") != nullptr) {
        pe.ligne("detail.neuralDeblurStrength")->setVisible(deflouEnCache);
        pe.ligne("detail.neuralDeblurStrength")->setEnabled(installe && !occupe && actif);
    }
    if (pe.calculDeflou != nullptr) pe.calculDeflou->setEnabled(installe && !occupe && rendus_->base() != nullptr);
    if (pe.installerDeflou != nullptr) {
        pe.installerDeflou->setVisible(!installe && !installation);
        pe.installerDeflou->setEnabled(!installe && !installation);
    }
    if (pe.barreInstallDeflou != nullptr) pe.barreInstallDeflou->setVisible(installation);
    if (pe.annulerDeflou != nullptr) {
        pe.annulerDeflou->setVisible(calcul);
        pe.annulerDeflou->setEnabled(calcul && !e.annulationDeflou);
    }
    // During a run or an installation the label belongs to the progress messages and is left
    // alone.
    if (calcul || installation || pe.infoDeflou == nullptr) return;
    const QString nbsp = theme::kNbsp;
    if (!installe) {
        pe.infoDeflou->setText(tr("Le modèle de défloutage n'est pas encore sur cet ordinateur%1: cliquez «\u00a0Installer "
                                  "le modèle\u00a0», une seule fois, puis tout se calcule hors connexion.")
                                   .arg(nbsp));
        if (pe.installerDeflou != nullptr)
            ServiceInstallation::instance()->habiller(ai::kModeleDeflou, pe.infoDeflou, pe.installerDeflou,
                                                      [this] { majEtatDeflou(); });
        // Comes last, since its text replaces the invitation to install when it returns true.
        if (ModelInstaller::retenirSiNonInstallable(ai::kModeleDeflou, pe.installerDeflou))
            pe.infoDeflou->setText(ModelInstaller::texteNonInstallable());
    } else if (!actif) {
        pe.infoDeflou->clear();
    } else if (cacheDebruitageIaValide()) {
        pe.infoDeflou->setText(
            tr("Aperçu défloué à jour. L'export appliquera le même traitement en pleine résolution."));
    } else {
        pe.infoDeflou->setText(tr("Aperçu non calculé%1: cliquez sur «\u00a0" "Calculer un aperçu\u00a0».").arg(nbsp));
    }
}

void DevelopView::installerModeleDeflou() {
    EtatApercusIaVue& e = etatApercusIa();
    PanneauEdition& pe = *panneau_;
    // Made once and reused, so its handlers are connected a single time however often the button
    // is pressed.
    if (e.installateurDeflou == nullptr) {
        e.installateurDeflou = new ModelInstaller(this);
        connect(e.installateurDeflou, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 recus, qint64 total) {
                    // The panel is read again at each signal, which arrives after this method has
                    // returned.
                    PanneauEdition& p = *panneau_;
                    poserAvancementInstallation(p.barreInstallDeflou, recus, total);
                    if (p.infoDeflou != nullptr) p.infoDeflou->setText(texteInstallation(libelle, recus, total));
                });
        connect(e.installateurDeflou, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            // The state is refreshed first; the success or failure text is then written over the
            // label it has just filled.
            majEtatDeflou();
            PanneauEdition& p = *panneau_;
            if (p.installerDeflou != nullptr)
                ModelInstaller::habiller(etatApercusIa().installateurDeflou, p.installerDeflou,
                                         tr("Installer le modèle"), ModelInstaller::aideParDefaut());
            if (p.infoDeflou == nullptr) return;
            if (ok) {
                const QString installe = tr("Modèle installé.");
                p.infoDeflou->setText(installe);
                QTimer::singleShot(6000, Qt::CoarseTimer, this, [this, installe] {
                    // After six seconds the message gives way to the normal text, unless something
                    // else has been written in between.
                    if (panneau_->infoDeflou != nullptr && panneau_->infoDeflou->text() == installe) majEtatDeflou();
                });
            } else if (!message.isEmpty()) {
                p.infoDeflou->setText(message);
            }
        });
    } else if (e.installateurDeflou->enCours()) {
        return;
    }
    if (!e.installateurDeflou->lancer(ai::kModeleDeflou)) return;
    if (pe.barreInstallDeflou != nullptr) pe.barreInstallDeflou->demarrer();
    if (pe.infoDeflou != nullptr) pe.infoDeflou->setText(tr("Téléchargement…"));
    majEtatDeflou();
}

}  // namespace vantorel
