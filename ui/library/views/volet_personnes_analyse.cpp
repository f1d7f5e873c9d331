// The face analysis of the open catalogue, as a task of the window's pools:
// the photos not yet in the people index analysed one by one, then the new
// faces grouped into proposed people and suggestions.
#include "ui/library/views/volet_personnes.h"
#include "ui/library/views/volet_personnes_p.h"

#include <QLabel>
#include <QPushButton>

#include "ai/model_store.h"
#include "catalog/catalog.h"
#include "people/analyse_visages.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Runs the face analysis on a pool thread and brings its outcome back to the page. lancerAnalyse
// copies what the run needs and starts a task, which works through its own index connection, sends
// progress messages and ends with a final one; surMessageAnalyse receives them on the page's
// thread. The two sides share one EtatAnalyse per run: a stop flag and, under a lock, a pointer to
// the indexer at work. That object also identifies the run, so messages of a run the page dropped
// can be recognised. This struct carries the worker's result to the final message.
struct BilanAnalysePersonnes {
    int indexees = 0;
    int visages = 0;
    int echecs = 0;
    bool annulee = false;
    std::string erreur;
    std::string regroupement;  // why the grouping stopped short, when it did
    std::vector<people::SuggestionVisage> suggestions;
};

// Runs on a pool thread with its own index connection; touches nothing of
// the page but the shared stop state.
BilanAnalysePersonnes analyserCataloguePersonnes(const Catalog& catalogue, const std::string& cheminIndex,
                                                 const std::string& racineModeles,
                                                 const VoletPersonnes::Analyseur& analyseurDonne,
                                                 VoletPersonnes::EtatAnalyse& etat,
                                                 const std::function<void(int, int)>& progression) {
    BilanAnalysePersonnes bilan;
    std::vector<people::EntreeIndexation> entrees;
    // A record with a negative master_id is kept; the others are virtual copies, left out of the
    // run.
    for (const PhotoRecord& p : catalogue.listPhotos(PhotoFilter{}))
        if (p.master_id < 0) entrees.push_back({p.file_path.str(), p.id});

    people::IndexPersonnes index;
    // A failed opening ends the run with the reason in `erreur` and the counts at zero, which
    // onFinAnalyse shows as an impossible analysis.
    if (!index.ouvrir(cheminIndex, &bilan.erreur)) return bilan;
    std::unique_ptr<people::AnalyseurPhoto> analyseur;
    people::FonctionAnalyse fonction = analyseurDonne;
    // A function given by the page takes precedence, and the model store is then not used.
    // Otherwise the analyser is created here, on the pool thread; its owner is declared outside
    // this block so that it outlives the indexing.
    if (!fonction) {
        analyseur = people::AnalyseurPhoto::creer(ai::ModelStore(racineModeles), &bilan.erreur);
        if (!analyseur) return bilan;
        fonction = analyseur->fonction();
    }
    people::Indexeur indexeur(index, fonction);
    {
        // The pointer leads to a local object, so it is set and cleared under the lock: a page
        // that reads it non-null while holding the lock knows the indexer lives until it lets go.
        std::lock_guard<std::mutex> verrou(etat.verrou);
        etat.indexeurCourant = &indexeur;
    }
    people::BilanIndexation run;
    // The flag must be read after the pointer is published. A stop raises the flag first and looks
    // at the pointer second, so one that came too early to find the indexer is seen here.
    if (etat.annule.load()) {
        run.annulee = true;
    } else {
        // The run clears its stop flag as it starts: a stop asked in between
        // is taken up after the photo in hand.
        run = indexeur.indexer(entrees, [&](int faites, int total) {
            if (etat.annule.load()) indexeur.arret.store(true);
            progression(faites, total);
        });
    }
    {
        std::lock_guard<std::mutex> verrou(etat.verrou);
        etat.indexeurCourant = nullptr;
    }
    bilan.indexees = run.enregistrees;
    bilan.visages = run.visages;
    bilan.echecs = run.echecs;
    // A stop that arrives after the last photo still counts, and the grouping is then skipped. The
    // photo counts stay as the indexer returned them.
    bilan.annulee = run.annulee || etat.annule.load();
    if (!bilan.annulee) {
        people::OptionsRegroupement options;
        options.seuil = 0.5f;
        options.seuilSuggestion = 0.363f;
        // The grouping is given the same stop flag, so a run can end as cancelled here even though
        // its indexing was complete.
        people::BilanRegroupement groupes = people::proposerGroupes(index, options, &etat.annule);
        bilan.annulee = groupes.annule;
        bilan.regroupement = std::move(groupes.message);
        bilan.suggestions = std::move(groupes.suggestions);
    }
    return bilan;
}

}  // namespace

bool VoletPersonnes::analyseEnCours() const { return d->analyseEnCours; }

bool VoletPersonnes::lancerAnalyse() {
    if (d->analyseEnCours || !d->catalogue || !modeleDisponible()) return false;
    QString erreur;
    // The page opens the index, creating it if needed, before the task starts, so an unusable file
    // is reported at once and no run begins.
    if (!ouvrirIndex(true, &erreur)) {
        d->libelleAnalyse->setText(tr("Index des personnes illisible%1: %2").arg(theme::kNbsp, erreur));
        return false;
    }
    // Each run gets a new state instead of a reset one: a late message of the previous run then
    // carries another pointer and is discarded.
    auto etat = std::make_shared<EtatAnalyse>();
    d->controleAnalyse = etat;
    d->barreProgression->demarrer(
        tr("Analyse des visages\u00a0: lecture de la liste des photos, puis examen photo par photo"), 10000);
    // No photo count is known yet, so the waiting indicator stands in for the bar until
    // surProgressionAnalyse swaps them at the first progress message.
    d->barreProgression->hide();
    d->attente->show();
    d->boutonArreter->setEnabled(true);
    d->libelleAnalyse->setText(tr("Préparation de l'analyse…"));
    d->analyseEnCours = true;

    // The task works on copies captured by value, because the page's members belong to the
    // interface thread and may change during the run. The shared pointer keeps the catalogue alive
    // until the task ends.
    std::shared_ptr<Catalog> catalogue = d->catalogue;
    std::string chemin = d->cheminIndex.toStdString();
    std::string racine =
        d->racineModeles.isEmpty() ? ai::ModelStore::racineParDefaut() : d->racineModeles.toStdString();
    Analyseur analyseur = d->analyseurImpose;
    d->tacheAnalyse->lancerParEtapes<MessageAnalyse>(
        [catalogue, chemin, racine, analyseur, etat](const CancelToken&, const taches::Envois<MessageAnalyse>& envois) {
            MessageAnalyse fin;
            {
                // The run's index and analyser are closed before the result goes.
                BilanAnalysePersonnes bilan =
                    analyserCataloguePersonnes(*catalogue, chemin, racine, analyseur, *etat, [&](int faites, int total) {
                        // This callback runs on the pool thread, so it touches no widget and sends
                        // a message instead.
                        MessageAnalyse m;
                        m.faites = faites;
                        m.total = total;
                        m.etat = etat;
                        envois.envoyer(std::move(m));
                    });
                fin.indexees = bilan.indexees;
                fin.visages = bilan.visages;
                fin.echecs = bilan.echecs;
                fin.annulee = bilan.annulee;
                fin.erreur = QString::fromStdString(bilan.erreur);
                fin.regroupement = QString::fromStdString(bilan.regroupement);
                fin.suggestions = std::move(bilan.suggestions);
            }
            fin.fin = true;
            fin.etat = etat;
            envois.envoyer(std::move(fin));
        },
        [this](MessageAnalyse m) { surMessageAnalyse(std::move(m)); });
    majEtat();
    return true;
}

// Progress and result both arrive here, told apart by `fin`. After arreterAnalyse(true) the
// current state is null, and after a new launch it is another object; the pointer comparison
// rejects the old run in both cases.
void VoletPersonnes::surMessageAnalyse(MessageAnalyse message) {
    // A run the page let go (another catalogue, another run) says nothing.
    if (!message.etat || message.etat != d->controleAnalyse) return;
    if (!message.fin) {
        surProgressionAnalyse(message.faites, message.total);
        return;
    }
    onFinAnalyse(message);
}

void VoletPersonnes::surProgressionAnalyse(int faites, int total) {
    // Progress still queued when a stop was asked is ignored, or it would overwrite the text about
    // the cancellation.
    if (d->controleAnalyse && d->controleAnalyse->annule.load()) return;
    d->attente->hide();
    d->barreProgression->show();
    d->barreProgression->setRange(0, total);
    d->barreProgression->setValue(faites);
    d->libelleAnalyse->setText(tr("%1 sur %2 photos examinées").arg(faites).arg(total));
    emit progressionAnalyse(faites, total);
}

// Returns without waiting. analyseEnCours stays true until the final message reaches onFinAnalyse,
// so the editing commands remain refused while the photo in hand is finished.
void VoletPersonnes::annulerAnalyse() {
    if (!d->analyseEnCours || !d->controleAnalyse) return;
    EtatAnalyse& etat = *d->controleAnalyse;
    etat.annule.store(true);
    std::lock_guard<std::mutex> verrou(etat.verrou);
    if (etat.indexeurCourant != nullptr) etat.indexeurCourant->arret.store(true);
    d->libelleAnalyse->setText(tr("Annulation en cours…"));
    poserAideWidget(d->libelleAnalyse, tr("La photo en cours se termine, puis l'analyse s'arrête."));
}

void VoletPersonnes::arreterAnalyse(bool abandonner) {
    if (!d->analyseEnCours) return;
    if (const std::shared_ptr<EtatAnalyse> etat = d->controleAnalyse) {
        etat->annule.store(true);
        // The lock ends with this block, before the wait below: the worker needs it to clear its
        // pointer, and waiting with it held would deadlock.
        std::lock_guard<std::mutex> verrou(etat->verrou);
        if (etat->indexeurCourant != nullptr) etat->indexeurCourant->arret.store(true);
    }
    if (abandonner) {
        // Dropping the state makes messages already on their way fail the test in
        // surMessageAnalyse. Without `abandonner` the state stays, and the final message is still
        // shown later.
        d->tacheAnalyse->annuler();
        d->controleAnalyse.reset();
    }
    d->tacheAnalyse->attendre();
    d->analyseEnCours = false;
}

void VoletPersonnes::attendreAnalyse() {
    if (!d->analyseEnCours) return;
    arreterAnalyse(false);
    majEtat();
}

// The suggestions are replaced only by a run that completed; after an error or a stop the earlier
// ones stay listed.
void VoletPersonnes::onFinAnalyse(const MessageAnalyse& m) {
    d->attente->hide();
    d->barreProgression->hide();
    poserAideWidget(d->libelleAnalyse, QString());
    if (!m.erreur.isEmpty()) {
        d->libelleAnalyse->setText(tr("Analyse impossible%1: %2").arg(theme::kNbsp, m.erreur));
    } else if (!m.annulee) {
        QString texte = tr("Analyse terminée%1: %2, %3.")
                            .arg(theme::kNbsp,
                                 compteEtNom(m.indexees, tr("photo")) + QLatin1Char(' ') +
                                     accorderAdjectif(m.indexees, tr("examinée")),
                                 compteEtNom(m.visages, tr("visage")));
        // What did not go well is said too, not only the success.
        if (m.echecs > 0)
            texte += QLatin1Char(' ') + tr("%1 non %2.").arg(compteEtNom(m.echecs, tr("photo")),
                                                             accorderAdjectif(m.echecs, tr("analysée")));
        if (!m.regroupement.isEmpty())
            texte += QLatin1Char(' ') + tr("Regroupement%1: %2.").arg(theme::kNbsp, m.regroupement);
        d->libelleAnalyse->setText(texte);
        d->suggestions = m.suggestions;
    } else {
        d->libelleAnalyse->setText(tr("Analyse arrêtée. %1 %2\u00a0; la prochaine reprend ici.")
                                       .arg(compteEtNom(m.indexees, tr("photo")),
                                            accorderAdjectif(m.indexees, tr("examinée"))));
    }
    // The run is over before anyone hears of it: the window's empty state
    // reads the running state when analyseTerminee arrives.
    d->analyseEnCours = false;
    // The suggestions must be set by now, because actualiser rebuilds both lists from them. It
    // also emits personnesRelues, which listeners therefore receive before analyseTerminee.
    actualiser();
    emit analyseTerminee(m.indexees, m.visages, m.annulee, m.erreur);
}

}  // namespace vantorel
