// The AI deblur preview: a quick pass on a reduced copy of the base shown at
// once, then the pass on the whole base, whose result goes into the AI
// preview cache; progress, cancellation and the model's installation.

#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/avancement_deflou.h"
#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/render/render.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/apercus_ia/apercus_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace apercus_ia {

// Runs the AI deblur on a worker and keeps the develop page in step with it. appliquerDeflou
// freezes the settings and launches a job that sends steps back: surDeflouRapide shows the picture
// made from the reduced base, and surDeflouFini files the full one in the cache the denoise
// preview also uses. The worker and the page share a cancel token and an atomic phase, which
// majProgressionDeflou reads for its text. Results carry the photo generation, refusal epoch and
// resource generation they were made under, and are dropped once these have moved. The reduced
// side comes from an option, with 1344 when that is not a positive integer.
int coteApercuDeflou() {
    bool ok = false;
    const int v = optionsOutilsDeveloppement().coteApercuDeflou.trimmed().toInt(&ok, 10);
    return ok && v > 0 ? v : 1344;
}

// Averages blocks of source pixels so that the longer side becomes `cote`. An image already small
// enough, or whose pixel count does not match its dimensions, comes back as an unchanged copy.
// 6000 x 4000 with a side of 1344 gives 1344 x 896.
ImageBuffer reduireParBoites(const ImageBuffer& base, int cote) {
    const int64_t w = base.width, h = base.height, c = base.channels;
    const int64_t longueur = std::max(w, h);
    if (cote <= 0 || longueur <= cote || w <= 0 || h <= 0 || c <= 0 ||
        base.pixels.size() != static_cast<size_t>(w * h * c))
        return base;
    const double f = static_cast<double>(longueur) / cote;
    ImageBuffer r;
    // One factor serves both sides to keep the proportions; the floor of 1 keeps a very thin image
    // from rounding to an empty side.
    r.width = static_cast<int32_t>(std::max<int64_t>(1, std::llround(static_cast<double>(w) / f)));
    r.height = static_cast<int32_t>(std::max<int64_t>(1, std::llround(static_cast<double>(h) / f)));
    r.channels = base.channels;
    r.colorState = base.colorState;
    r.pixels.resize(static_cast<size_t>(r.width) * r.height * c);

    // Source range [debut, fin) of output index i. With 10 x 4 reduced to 4, f is 2.5: the columns
    // split into 0-2, 2-5, 5-7 and 7-10, and the two rows into 0-2 and 2-4, the last end cut from
    // 5 to 4. The bounds keep a range inside the image and at least one pixel long, so the divisor
    // below is never zero.
    const auto bornes = [f](int64_t i, int64_t n) {
        const int64_t debut = std::min<int64_t>(static_cast<int64_t>(std::floor(f * i)), n - 1);
        const int64_t fin = std::max(debut + 1, std::min<int64_t>(n, static_cast<int64_t>(std::floor(f * (i + 1)))));
        return std::pair<int64_t, int64_t>(debut, fin);
    };
    // The column ranges are the same for every output row, so they are worked out once.
    std::vector<std::pair<int64_t, int64_t>> colonnes(static_cast<size_t>(r.width));
    for (int64_t i = 0; i < r.width; ++i) colonnes[static_cast<size_t>(i)] = bornes(i, w);
    // One output row: the rows of its block summed into a row of sums, then
    // each pixel's columns summed from it.
    std::vector<uint32_t> somme(static_cast<size_t>(w * c));
    for (int64_t j = 0; j < r.height; ++j) {
        const auto [y0, y1] = bornes(j, h);
        std::fill(somme.begin(), somme.end(), 0u);
        for (int64_t y = y0; y < y1; ++y) {
            const uint16_t* ligne = base.pixels.data() + y * w * c;
            uint32_t* s = somme.data();
            // Channels stay interleaved in the sums, so this loop needs no notion of pixel. A
            // 32-bit cell can hold 65537 rows of the 16-bit maximum; the wider total across
            // columns uses 64 bits.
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
                // Adding half the divisor rounds to nearest instead of down: a sum of 10 over 4
                // pixels gives 12 / 4 = 3, where plain division would give 2.
                sortie[i * c + k] = static_cast<uint16_t>((t + n / 2) / n);
            }
        }
    }
    return r;
}

}  // namespace apercus_ia

namespace {

// Renders one pass and returns `r`, with its generation tags intact, completed by an image or an
// error. Neither of them means that the run was cancelled or that the failure counter moved.
ResultatImageLook rendreDeflou(const ImageBuffer& image, const engine::DevelopParams& reglages,
                               const CancelToken& arret, float iso, ResultatImageLook r) {
    // The counter is read before and after the render: if it changed, the deblur failed on the way
    // and the picture is not taken, even though the render reported no error.
    const uint64_t echecs = engine::ops::echecsDeflou();
    try {
        const engine::RenderOutput sortie =
            engine::render(image, reglages, &arret, iso, engine::PrimairesSortie::Srgb, true, nullptr, nullptr);
        // Tested before the error is copied, so that a stop asked for by the user is not reported
        // as a refused render.
        if (arret.cancelled()) return r;
        r.erreur = sortie.error;
        if (r.erreur.empty() && engine::ops::echecsDeflou() == echecs) r.image = rendu::imageDepuisRendu(sortie);
    } catch (const std::bad_alloc&) {
        r.erreur = "Mémoire insuffisante";
    }
    return r;
}

}  // namespace

void OutilApercusIA::appliquerDeflou() {
    if (!session().photo() || rendus() == nullptr || !rendus()->base()) return;
    // Denoise and deblur exclude each other: both write the same preview cache, and one run at a
    // time keeps the launch state in `e_` unambiguous.
    if (e_.deflouEnCours() || e_.debruitageEnCours()) return;
    // Nothing to compute without the model, or when the deblur is on and its preview is current;
    // the section is only refreshed.
    if (!engine::ops::modeleDeflouDisponible() || (session().params().detail.neuralDeblur && cacheValide())) {
        majEtatDeflou();
        return;
    }
    PanneauEdition* pe = panneau();
    if (pe == nullptr) return;
    e_.generationLancee = session().photoGen();
    e_.arretDeflou = std::make_shared<CancelToken>();
    e_.annulationDeflou = false;
    e_.secondesDeflou = 0;
    e_.chrono.restart();
    e_.apercuRapideAffiche = false;
    // A fresh counter for each run, shared with the worker, so a previous worker still holding its
    // own cannot change the phase shown for this one.
    e_.phase = std::make_shared<std::atomic<int>>(0);
    // Hands the token and timer to the tool's other stop path, annulerApercus, which does not go
    // through annulerDeflou.
    suivreDeflou(e_.arretDeflou, pe->minuteurDeflou);
    if (pe->infoDeflou != nullptr) pe->infoDeflou->setText(tr("Aperçu du défloutage… 0 s"));
    if (pe->barreDeflou != nullptr) {
        // A 0-0 range makes Qt show a busy bar; majProgressionDeflou switches it to 0-100 once a
        // total is known.
        pe->barreDeflou->setRange(0, 0);
        pe->barreDeflou->show();
    }
    if (pe->minuteurDeflou != nullptr) pe->minuteurDeflou->start();
    // Two copies with different uses. The launch settings tell whether the user changed anything
    // during the run; the cache settings, with the deblur forced on, are what is rendered and what
    // the preview is filed under.
    e_.reglagesLancementDeflou = reglagesEffectifs();
    e_.reglagesCacheDeflou = e_.reglagesLancementDeflou;
    e_.reglagesCacheDeflou.detail.neuralDeblur = true;

    // What the worker needs is copied into locals on the UI thread, so its lambda captures neither
    // `this` nor `e_`. The shared pointer keeps the base alive if another photo is opened
    // meanwhile.
    std::shared_ptr<ImageBuffer> base = rendus()->base();
    engine::DevelopParams reglages = e_.reglagesCacheDeflou;
    std::shared_ptr<CancelToken> arret = e_.arretDeflou;
    std::shared_ptr<std::atomic<int>> phase = e_.phase;
    const float iso = session().photo()->iso;
    const quint64 photoGen = session().photoGen();
    const quint64 epoque = rendus()->epoqueRefus();
    const int cote = apercus_ia::coteApercuDeflou();
    // A preview from either tool for this photo and epoch, whatever its settings, makes the run
    // skip the quick pass.
    const bool dejaEnCache =
        photoGenApercuDebruitage() == photoGen && epoqueApercuDebruitage() == epoque && !apercuDebruitage().isNull();
    // The quick pass's picture, then the full one.
    struct Etape {
        bool rapide = false;
        ResultatImageLook r;
    };
    // Set before the launch and before majEtatDeflou below, which reads it to disable the controls
    // and show the cancel button.
    e_.deflouLance = true;
    e_.tacheDeflou->lancerParEtapes<Etape>(
        [base, reglages, arret, iso, phase, photoGen, epoque, cote, dejaEnCache](const CancelToken&,
                                                                                 const taches::Envois<Etape>& envois) {
            ResultatImageLook r;
            r.photoGen = photoGen;
            r.epoqueRefus = epoque;
            r.ressources = reglages.catalogResources;
            r.generationRessources = r.ressources ? r.ressources->generation() : 0;
            // The quick pass is only worth running when it really reduces the base; at or under
            // `cote` it would repeat the full pass.
            if (!dejaEnCache && std::max(base->width, base->height) > cote) {
                phase->store(1);
                const ImageBuffer reduite = apercus_ia::reduireParBoites(*base, cote);
                ResultatImageLook rapide = rendreDeflou(reduite, reglages, *arret, iso, r);
                // Each return path here sends a step with `rapide` false, because only that step
                // reaches surDeflouFini, which clears `deflouLance`. A cancelled run sends the
                // bare tags, without an image.
                if (arret->cancelled()) return envois.envoyer({false, std::move(r)});
                // An error in the quick pass ends the run and is delivered as its final result. A
                // missing image without an error merely skips the quick display, and the full pass
                // is still tried.
                if (!rapide.erreur.empty()) return envois.envoyer({false, std::move(rapide)});
                if (!rapide.image.isNull()) envois.envoyer({true, std::move(rapide)});
            }
            phase->store(2);
            envois.envoyer({false, rendreDeflou(*base, reglages, *arret, iso, r)});
        },
        [this](const Etape& e) {
            if (e.rapide)
                surDeflouRapide(e.r.image, e.r.photoGen, e.r.epoqueRefus, e.r.ressources, e.r.generationRessources);
            else
                surDeflouFini(e.r);
        });
    majEtatDeflou();
    majEtatDebruitage();
    emit repeindre();
}

void OutilApercusIA::majProgressionDeflou() {
    // After a cancel the label announces the cancellation; a late tick must not write the elapsed
    // time over it.
    if (!e_.deflouEnCours() || e_.annulationDeflou) return;
    PanneauEdition* pe = panneau();
    if (pe == nullptr) return;
    e_.secondesDeflou = static_cast<int>(e_.chrono.elapsed() / 1000);
    int faites = 0, total = 0;
    ai::avancementDeflou(&faites, &total);
    // While the total is zero the bar stays in its busy state, which also avoids dividing by zero.
    // The product is taken in 64 bits: 3 of 8 gives 300 / 8 = 37.
    if (pe->barreDeflou != nullptr && total > 0) {
        if (pe->barreDeflou->maximum() != 100) pe->barreDeflou->setRange(0, 100);
        pe->barreDeflou->setValue(std::clamp(static_cast<int>(int64_t(faites) * 100 / total), 0, 100));
    }
    if (pe->infoDeflou == nullptr) return;
    const int phase = e_.phase ? e_.phase->load() : 0;
    // The percentage is given only when the quick picture is on screen. A bar that has not
    // received a value yet reads below its minimum, hence the floor of 0.
    if (phase == 2 && e_.apercuRapideAffiche && pe->barreDeflou != nullptr)
        pe->infoDeflou->setText(tr("Aperçu affiché. Pleine résolution%1: %2 %… %3 s")
                                    .arg(theme::kNbsp)
                                    .arg(std::max(0, pe->barreDeflou->value()))
                                    .arg(e_.secondesDeflou));
    else if (phase == 2)
        pe->infoDeflou->setText(tr("Défloutage IA en cours… %1 s").arg(e_.secondesDeflou));
    else
        pe->infoDeflou->setText(tr("Aperçu du défloutage… %1 s").arg(e_.secondesDeflou));
}

void OutilApercusIA::surDeflouRapide(const QImage& image, quint64 generationPhoto, quint64 generationRefus,
                                     std::shared_ptr<const resources::CatalogResources> ressources,
                                     quint64 generationRessources) {
    // The picture is shown only if it still belongs to the open photo, epoch and resources, no
    // cancel was asked, the final result has not arrived (phase 3) and the effective settings
    // equal those of the launch.
    if ((ressources && ressources->generation() != generationRessources) || !session().photo() ||
        rendus() == nullptr || generationPhoto != session().photoGen() || generationRefus != rendus()->epoqueRefus() ||
        image.isNull() || e_.annulationDeflou || (e_.phase && e_.phase->load() == 3) ||
        !(reglagesEffectifs() == e_.reglagesLancementDeflou))
        return;
    e_.apercuRapideAffiche = true;
    if (!rendus()->image().isNull()) {
        // Stretched to the exact size of the image it replaces, so the view keeps its dimensions.
        // The ratio is ignored because rounding the reduced sides can shift it slightly.
        rendus()->image() = image.scaled(rendus()->image().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        emit imageAffichee(rendus()->image());
    }
    majProgressionDeflou();
    emit repeindre();
}

void OutilApercusIA::surDeflouFini(const ResultatImageLook& r) {
    // Cleared before any early return, since a flag left set would make appliquerDeflou refuse
    // every later run.
    e_.deflouLance = false;
    PanneauEdition* pe = panneau();
    if (pe == nullptr || rendus() == nullptr) return;
    // From here surDeflouRapide rejects a quick picture, which would otherwise cover the final
    // one.
    if (e_.phase) e_.phase->store(3);
    if (pe->minuteurDeflou != nullptr) pe->minuteurDeflou->stop();
    if (pe->barreDeflou != nullptr) pe->barreDeflou->hide();
    const bool perime = !session().photo() || r.photoGen != session().photoGen() ||
                        r.epoqueRefus != rendus()->epoqueRefus() ||
                        (r.ressources && r.ressources->generation() != r.generationRessources);
    // A result for another photo, epoch or set of resources is dropped without a message: its text
    // would speak of an image no longer open.
    if (perime) {
        e_.annulationDeflou = false;
        e_.apercuRapideAffiche = false;
        majEtatDeflou();
        majEtatDebruitage();
        emit repeindre();
        return;
    }
    // A quick image left on screen goes when the run gives nothing to replace it.
    const bool rapideAffiche = std::exchange(e_.apercuRapideAffiche, false);
    // renduDemande asks for a normal render to take the place of the quick picture, which has no
    // full result to follow it.
    if (!r.erreur.empty()) {
        if (rapideAffiche) emit renduDemande();
        if (liens_.refuserRendu) liens_.refuserRendu(r.erreur);
        emit repeindre();
        return;
    }
    rendus()->messageRendu().clear();
    // Reads the cancel flag and resets it in one go; the value only chooses between the "stopped"
    // and "did not succeed" texts.
    const bool arrete = std::exchange(e_.annulationDeflou, false);
    if (r.image.isNull()) {
        if (rapideAffiche) emit renduDemande();
        majEtatDeflou();
        if (pe->infoDeflou != nullptr)
            pe->infoDeflou->setText(arrete ? tr("Défloutage IA arrêté. L'image n'a pas été modifiée.")
                                           : tr("Le défloutage IA n'a pas abouti. L'image n'a pas été modifiée."));
        emit repeindre();
        return;
    }
    // The switch is turned on only if the settings have not moved since the launch, so a run never
    // alters an edit made meanwhile. If the deblur was already on, no extra history step is
    // committed.
    if (reglagesEffectifs() == e_.reglagesLancementDeflou && !session().params().detail.neuralDeblur) {
        session().params().detail.neuralDeblur = true;
        if (pe->deflou != nullptr) {
            // Without the blocker, setChecked would emit the box's signals as if the user had
            // clicked it.
            const QSignalBlocker bloque(pe->deflou);
            pe->deflou->setChecked(true);
        }
        if (liens_.modifier) liens_.modifier();
        if (liens_.valider) liens_.valider(tr("Défloutage IA"));
    }
    // Filed under the settings with the deblur on, and after the switch above was set, so that the
    // effective settings can match them. If the user changed something during the run, the preview
    // is kept but not shown, and a quick picture gives way to a render.
    poserApercuDebruitage(r.image, e_.reglagesCacheDeflou, session().photoGen(), r.epoqueRefus);
    if (cacheValide())
        montrerSiValide();
    else if (rapideAffiche)
        emit renduDemande();
    majEtatDeflou();
    majEtatDebruitage();
    emit repeindre();
}

// Only asks for the stop. `deflouLance` stays set until the worker's last step reaches
// surDeflouFini, so the section remains busy and no new run can start in between.
void OutilApercusIA::annulerDeflou() {
    if (!e_.deflouEnCours()) return;
    PanneauEdition* pe = panneau();
    if (e_.arretDeflou) e_.arretDeflou->cancel();
    e_.annulationDeflou = true;
    if (pe != nullptr && pe->minuteurDeflou != nullptr) pe->minuteurDeflou->stop();
    if (pe != nullptr && pe->infoDeflou != nullptr) pe->infoDeflou->setText(QCoreApplication::translate("vantorel::DevelopView", "Annulation en cours…"));
    majEtatDeflou();
    emit repeindre();
}

void OutilApercusIA::majEtatDeflou() {
    PanneauEdition* pe = panneau();
    if (pe == nullptr || pe->deflou == nullptr) return;
    const bool installe = engine::ops::modeleDeflouDisponible();
    const bool actif = session().params().detail.neuralDeblur;
    const bool calcul = e_.deflouEnCours();
    const bool installation = e_.installateurDeflou != nullptr && e_.installateurDeflou->enCours();
    const bool occupe = calcul || e_.debruitageEnCours();
    const engine::DevelopParams* reglagesApercu = reglagesApercuDebruitage();
    // The settings are deliberately not compared here: the strength row and compare button stay
    // visible when a slider moves and the preview falls behind. cacheValide is the stricter test,
    // used for the text.
    const bool enCache = rendus() != nullptr && photoGenApercuDebruitage() == session().photoGen() &&
                         epoqueApercuDebruitage() == rendus()->epoqueRefus() && !apercuDebruitage().isNull();
    // The cache may hold a denoise preview instead; the settings stored with it tell whether the
    // deblur was part of it.
    const bool deflouEnCache = enCache && reglagesApercu != nullptr && reglagesApercu->detail.neuralDeblur;

    majBoutonVoirAvant(QStringLiteral("deflouCompareBtn"), deflouEnCache, occupe);
    pe->deflou->setVisible(actif || deflouEnCache);
    pe->deflou->setEnabled(installe && !occupe);
    if (pe->ligne("detail.neuralDeblurStrength") != nullptr) {
        pe->ligne("detail.neuralDeblurStrength")->setVisible(deflouEnCache);
        pe->ligne("detail.neuralDeblurStrength")->setEnabled(installe && !occupe && actif);
    }
    if (pe->calculDeflou != nullptr)
        pe->calculDeflou->setEnabled(installe && !occupe && rendus() != nullptr && rendus()->base() != nullptr);
    if (pe->installerDeflou != nullptr) {
        pe->installerDeflou->setVisible(!installe && !installation);
        pe->installerDeflou->setEnabled(!installe && !installation);
    }
    if (pe->barreInstallDeflou != nullptr) pe->barreInstallDeflou->setVisible(installation);
    if (pe->annulerDeflou != nullptr) {
        pe->annulerDeflou->setVisible(calcul);
        // Stays visible until the run has really ended, but can be pressed only once.
        pe->annulerDeflou->setEnabled(calcul && !e_.annulationDeflou);
    }
    // During a run or an installation the label belongs to the progress messages, so the resting
    // text is not written.
    if (calcul || installation || pe->infoDeflou == nullptr) return;
    majTexteDeflou(installe, actif);
}

// Dereferences the panel and its label unchecked: majEtatDeflou calls it only after testing both.
void OutilApercusIA::majTexteDeflou(bool installe, bool actif) {
    PanneauEdition& pe = *panneau();
    const QString nbsp = theme::kNbsp;
    if (!installe) {
        pe.infoDeflou->setText(tr("Le modèle de défloutage n'est pas encore sur cet ordinateur%1: cliquez «\u00a0Installer "
                                  "le modèle\u00a0», une seule fois, puis tout se calcule hors connexion.")
                                   .arg(nbsp));
        if (pe.installerDeflou != nullptr)
            ServiceInstallation::instance()->habiller(ai::kModeleDeflou, pe.infoDeflou, pe.installerDeflou,
                                                      [this] { majEtatDeflou(); });
        // Comes after the normal install text so that it can replace it when the model cannot be
        // installed here.
        if (ModelInstaller::retenirSiNonInstallable(ai::kModeleDeflou, pe.installerDeflou))
            pe.infoDeflou->setText(ModelInstaller::texteNonInstallable());
    } else if (!actif) {
        pe.infoDeflou->clear();
    } else if (cacheValide()) {
        pe.infoDeflou->setText(
            tr("Aperçu défloué à jour. L'export appliquera le même traitement en pleine résolution."));
    } else {
        pe.infoDeflou->setText(tr("Aperçu non calculé%1: cliquez sur «\u00a0" "Calculer un aperçu\u00a0».").arg(nbsp));
    }
}

void OutilApercusIA::installerModeleDeflou() {
    PanneauEdition* pe = panneau();
    if (pe == nullptr) return;
    // The installer is made on first use and kept, which connects its handlers once; connecting at
    // every call would run them several times per download.
    if (e_.installateurDeflou == nullptr) {
        e_.installateurDeflou = new ModelInstaller(this);
        connect(e_.installateurDeflou, &ModelInstaller::progression, this,
                [this](const QString& libelle, qint64 recus, qint64 total) {
                    PanneauEdition& p = *panneau();
                    if (liens_.avancementInstallation)
                        liens_.avancementInstallation(p.barreInstallDeflou, p.infoDeflou, libelle, recus, total);
                });
        connect(e_.installateurDeflou, &ModelInstaller::termine, this, [this](bool ok, const QString& message) {
            // Refreshed first because majEtatDeflou may rewrite the label; the outcome message set
            // below would be lost in the other order.
            majEtatDeflou();
            PanneauEdition& p = *panneau();
            if (p.installerDeflou != nullptr)
                ModelInstaller::habiller(e_.installateurDeflou, p.installerDeflou, tr("Installer le modèle"),
                                         ModelInstaller::aideParDefaut());
            if (p.infoDeflou == nullptr) return;
            if (ok) {
                const QString installe = tr("Modèle installé.");
                p.infoDeflou->setText(installe);
                // After six seconds the resting text returns, but only if the label still shows
                // this message; anything written since is left alone. With `this` as context, the
                // timer does not fire on a destroyed tool.
                QTimer::singleShot(6000, Qt::CoarseTimer, this, [this, installe] {
                    PanneauEdition* q = panneau();
                    if (q != nullptr && q->infoDeflou != nullptr && q->infoDeflou->text() == installe) majEtatDeflou();
                });
            } else if (!message.isEmpty()) {
                p.infoDeflou->setText(message);
            }
        });
    } else if (e_.installateurDeflou->enCours()) {
        return;
    }
    if (!e_.installateurDeflou->lancer(ai::kModeleDeflou)) return;
    if (pe->barreInstallDeflou != nullptr) pe->barreInstallDeflou->demarrer();
    if (pe->infoDeflou != nullptr) pe->infoDeflou->setText(tr("Téléchargement…"));
    majEtatDeflou();
}

}  // namespace vantorel
