// The dock's analysis run: the grid selection analysed on a background task
// in a quick pass (sharpness, no face model) and a face pass (eyes), its
// progress, first candidates, end texts and stop.
#include "auto/vues/arret_analyse.h"
#include "auto/vues/tri_assiste_dock.h"
#include "auto/vues/tri_assiste_dock_p.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

#include <exception>

#include "ai/model_store.h"
#include "catalog/catalog.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// The inputs of one run, copied so that the worker reads neither the catalogue nor the dock's
// settings. ignorees only passes through, to come back in the end message for the final text.
struct TacheRunDock {
    std::shared_ptr<ArretAnalyse> arret;
    std::vector<tri::PhotoATrier> photos;
    QString cheminMagasin;
    std::string racineModeles;
    QString dossierCache;
    TriAssisteDock::Chargeur chargeur;
    TriAssisteDock::Detecteur detecteur;
    int ignorees = 0;
};

// Counts the valid analyses only: three analyses of which one is invalid give 2, so the texts do
// not present an unreadable photo as analysed.
int mesurees(const tri::BilanTri& bilan) {
    int n = 0;
    for (const tri::AnalysePhoto& a : bilan.analyses) n += a.valide ? 1 : 0;
    return n;
}

}  // namespace

// Returns true only once the task is launched. A refusal leaves its reason in messageEtat, except
// when a run is already active, where nothing changes. The store is opened before any list is
// cleared, so a failed opening leaves the shown candidates in place.
bool TriAssisteDock::lancerAnalyse() {
    if (filAnalyse) return false;
    const std::shared_ptr<Catalog> catalogue = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (!catalogue) {
        messageEtat = tr("Aucun catalogue ouvert.");
        majEtat();
        return false;
    }
    const QList<qint64> selection = contexte.selection ? contexte.selection() : QList<qint64>();
    if (selection.isEmpty()) {
        messageEtat = tr("Sélectionnez des photos dans la grille, puis relancez l'analyse.");
        majEtat();
        return false;
    }
    QString erreur;
    if (!ouvrirMagasin(catalogue.get(), &erreur)) {
        messageEtat = tr("Fichier du tri assisté illisible%1: %2").arg(theme::kNbsp, erreur);
        majEtat();
        return false;
    }
    const QString cheminCatalogue = QString::fromStdString(catalogue->catalogPath());
    // Photo ids mean something only within their catalogue: an undo kept from another one would
    // write flags on unrelated photos. A different object or a different path is enough to count
    // as a change.
    if (catalogue != catalogueAnalyse || cheminCatalogue != cheminCatalogueAnalyse) {
        historiqueRejets.clear();
        candidatsRejetes.clear();
        lignes.clear();
        reconstruireListe();
    }
    catalogueAnalyse = catalogue;
    cheminCatalogueAnalyse = cheminCatalogue;

    // Only the photos of this run, and those an undo may still bring back.
    auto garderUtiles = [this](auto& table) {
        // erase already returns the following entry, so the iterator advances by itself only when
        // the entry is kept.
        for (auto it = table.begin(); it != table.end();)
            it = candidatsRejetes.count(it.key()) != 0 ? std::next(it) : table.erase(it);
    };
    garderUtiles(cheminsPhotos);
    garderUtiles(reglagesPhotos);
    garderUtiles(ressourcesPhotos);

    std::vector<tri::PhotoATrier> photos;
    int ignorees = 0;
    // An id the catalogue no longer knows is dropped without being counted; rejected photos and
    // virtual copies are counted. Of 6 selected with one unknown, one rejected and one virtual
    // copy, 3 are analysed and ignorees is 2.
    for (qint64 id : selection) {
        const std::optional<PhotoRecord> p = catalogue->photoById(id);
        if (!p) continue;
        if (p->flag == -1 || p->master_id >= 0) {
            ++ignorees;
            continue;
        }
        tri::PhotoATrier photo{id, QString::fromStdString(p->file_path.str()), p->develop_params.str(),
                               QString::fromStdString(p->captured_at.str()), p->resources};
        cheminsPhotos.insert(id, p->file_path.str());
        reglagesPhotos.insert(id, p->develop_params.str());
        ressourcesPhotos.insert(id, p->resources);
        photos.push_back(std::move(photo));
    }
    if (photos.empty()) {
        messageEtat = tr("Aucune photo à analyser%1: la sélection ne contient que des photos rejetées ou des copies "
                         "virtuelles.")
                          .arg(theme::kNbsp);
        majEtat();
        return false;
    }

    // Replacing the stop state also disowns the previous run: recevoirMessage drops messages that
    // carry another one.
    arret = std::make_shared<ArretAnalyse>();
    const int n = int(photos.size());
    barreProgression->setRange(0, n);
    barreProgression->setValue(0);
    boutonArreter->setEnabled(true);
    boutonArreter->setToolTip(QString());
    messageEtat = tr("Analyse de %1…").arg(compteAccorde(n, tr("photo"), tr("photos")));
    poserAideWidget(barreProgression, tr("Analyse des photos…"));

    TacheRunDock tache;
    tache.arret = arret;
    tache.photos = std::move(photos);
    // Only the path is handed over: the worker opens its own store on its thread, while the dock's
    // stays in use for garder.
    tache.cheminMagasin = magasin.chemin();
    tache.racineModeles =
        racineModeles.isEmpty() ? ai::ModelStore::racineParDefaut() : QFile::encodeName(racineModeles).toStdString();
    tache.dossierCache = dossierCache;
    tache.chargeur = chargeurRemplacant;
    tache.detecteur = detecteurRemplacant;
    tache.ignorees = ignorees;
    // The dock outlives the work (its destructor waits for it): the work only
    // emits the first-pass signal through it.
    TriAssisteDock* dock = this;
    // The worker touches no widget. Each step travels as a MessageRun holding its own data and
    // marked with the run, and recevoirMessage applies it to the dock.
    tacheAnalyse->lancerParEtapes<MessageRun>(
        [tache = std::move(tache), dock](const CancelToken&, const taches::Envois<MessageRun>& envois) {
            ArretAnalyse& arret = *tache.arret;
            MessageRun fin;
            fin.genre = MessageRun::Fin;
            fin.run = tache.arret;
            fin.ignorees = tache.ignorees;
            // A Fin message must leave even after an exception: in a run that is not waited for,
            // it is what leads to filAnalyse being lowered, and without it no further analysis
            // could start.
            try {
                tri::MagasinTri magasin;
                QString erreur;
                if (!magasin.ouvrir(tache.cheminMagasin, &erreur)) {
                    // recevoirMessage tells failure from success by whether erreur is empty, so a
                    // failure without text still needs a character.
                    fin.erreur = erreur.isEmpty() ? QStringLiteral("?") : erreur;
                } else {
                    tri::AnalyseurTri analyseur(magasin);
                    analyseur.dossierCache = tache.dossierCache;
                    if (tache.chargeur) analyseur.chargeur = tache.chargeur;
                    arret.publier(&analyseur);
                    // Builds the progress callback of one pass. The flag visages is captured by
                    // value, so each report says which pass it belongs to.
                    auto progression = [&](bool visages) {
                        return [&envois, &tache, visages](int32_t faites, int32_t total) {
                            MessageRun m;
                            m.run = tache.arret;
                            m.visages = visages;
                            m.faites = faites;
                            m.total = total;
                            envois.envoyer(std::move(m));
                        };
                    };
                    tri::BilanTri bilan;
                    // Read after the analyser is published: a stop asked before that is seen here,
                    // and one asked afterwards finds the analyser through the shared state.
                    if (arret.demande.load())
                        bilan.annule = true;
                    else
                        bilan = analyserSousArret(analyseur, arret, tache.photos, progression(false));
                    if (!bilan.annule) {
                        emit dock->premierPassage(int(bilan.analyses.size()));
                        MessageRun premier;
                        premier.genre = MessageRun::PremierPassage;
                        premier.run = tache.arret;
                        // Copied and not moved, because this same result becomes the final one if
                        // no face pass follows.
                        premier.bilan = bilan;
                        premier.photos = tache.photos;
                        envois.envoyer(std::move(premier));
                        if (tache.detecteur || !tache.racineModeles.empty()) {
                            // Sent before the model is loaded, since loading reports no count: the
                            // bar shows a busy state in the meantime.
                            MessageRun preparation;
                            preparation.genre = MessageRun::PreparationVisages;
                            preparation.run = tache.arret;
                            envois.envoyer(std::move(preparation));
                            bool detecteur = false;
                            if (tache.detecteur) {
                                analyseur.detecteur = tache.detecteur;
                                detecteur = true;
                            } else {
                                detecteur = analyseur.chargerModeleReperes(tache.racineModeles);
                            }
                            // Tested again because a stop may have come during the loading. When
                            // the pass runs, its result replaces the quick pass's as a whole.
                            if (detecteur && !arret.demande.load())
                                bilan = analyserSousArret(analyseur, arret, tache.photos, progression(true));
                        }
                    }
                    // The analyser dies at the end of this branch, so its pointer is withdrawn
                    // first.
                    arret.publier(nullptr);
                    // A stop during the model loading leaves the quick pass's result, whose annule
                    // is false; without this line the run would be reported as complete.
                    if (arret.demande.load()) bilan.annule = true;
                    fin.bilan = std::move(bilan);
                }
            } catch (const std::exception& e) {
                arret.publier(nullptr);
                fin.erreur = QString::fromUtf8(e.what());
            }
            fin.photos = tache.photos;
            envois.envoyer(std::move(fin));
        },
        [this](MessageRun m) { recevoirMessage(std::move(m)); });
    filAnalyse = true;
    majEtat();
    return true;
}

// Sorts a run's messages by kind. Progress and first results return at once; only Fin goes on to
// report the end, either as an error or through onFinAnalyse, and then to queue finDuRun.
void TriAssisteDock::recevoirMessage(MessageRun m) {
    if (!m.run || m.run != arret) return;  // a run this dock let go
    switch (m.genre) {
    case MessageRun::Progression:
        progressionPasse(m.visages, m.faites, m.total);
        return;
    case MessageRun::PreparationVisages:
        preparationVisages();
        return;
    case MessageRun::PremierPassage:
        onPremierPassage(m.bilan, m.photos);
        return;
    case MessageRun::Fin:
        break;
    }
    if (!m.erreur.isEmpty()) {
        messageEtat = tr("Fichier du tri assisté illisible%1: %2").arg(theme::kNbsp, m.erreur);
        majEtat();
        emit analyseTerminee(0, false, m.erreur);
    } else {
        onFinAnalyse(m.bilan, m.photos, m.ignorees);
    }
    // The run's end, after its last report.
    QMetaObject::invokeMethod(this, [this, run = m.run] { finDuRun(run); }, Qt::QueuedConnection);
}

// Comes through the event queue, so filAnalyse is still true while analyseTerminee is being
// emitted, and a lancerAnalyse called directly from that signal returns false. Nothing happens if
// another run has taken over or if attendreFils has already lowered the flag.
void TriAssisteDock::finDuRun(const std::shared_ptr<ArretAnalyse>& run) {
    if (run != arret || !filAnalyse) return;
    filAnalyse = false;
    majEtat();
}

// Setting the range each time also takes the bar out of the busy state left by preparationVisages.
// The face pass moves only the bar and its help text, which keeps the first pass's summary on the
// label.
void TriAssisteDock::progressionPasse(bool visages, int faites, int total) {
    barreProgression->setRange(0, total);
    barreProgression->setValue(faites);
    poserAideWidget(barreProgression,
                    tr("%1%2: %3 sur %4")
                        .arg(visages ? tr("Analyse des visages") : tr("Analyse des photos"), theme::kNbsp)
                        .arg(faites)
                        .arg(total));
    if (!visages) {
        messageEtat = tr("%1 sur %2 photos analysées").arg(faites).arg(total);
        libelleEtat->setText(messageEtat);
        libelleEtat->setVisible(true);
    }
    emit progressionAnalyse(faites, total);
}

void TriAssisteDock::preparationVisages() {
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    barreProgression->setRange(0, 0);
    poserAideWidget(barreProgression, tr("Préparation des visages…"));
}

// Ignored once the run is no longer active, as after attendreFils. The candidates are placed
// before the text is built, because the text counts them through lignes.
void TriAssisteDock::onPremierPassage(const tri::BilanTri& bilan, const std::vector<tri::PhotoATrier>& photos) {
    if (!filAnalyse) return;
    poserCandidats(bilan, photos);
    messageEtat = tr("Netteté, exposition et rafales%1: %2 sur %3 analysées. Les yeux fermés suivent dès que le "
                     "modèle des visages est prêt…")
                      .arg(theme::kNbsp, compteAccorde(int(lignes.size()), tr("candidat"), tr("candidats")),
                           compteAccorde(mesurees(bilan), tr("photo"), tr("photos")));
    reconstruireListe();
    majEtat();
    emit statusMessage(messageEtat);
}

void TriAssisteDock::onFinAnalyse(const tri::BilanTri& bilan, const std::vector<tri::PhotoATrier>& photos,
                                  int ignorees) {
    // A stopped run places no new candidates: the list stays as it was, possibly already filled by
    // the first pass, and its size is what the signal carries.
    if (bilan.annule) {
        messageEtat = tr("Analyse arrêtée après %1 sur %2. Les mesures faites sont gardées.")
                          .arg(bilan.analyses.size())
                          .arg(photos.size());
        majEtat();
        emit analyseTerminee(int(lignes.size()), true, QString());
        return;
    }
    poserCandidats(bilan, photos);
    // The first part is always present, the others only when their count is above zero. A run with
    // 12 candidates, 2 unreadable photos and nothing cached or ignored gives two parts joined by a
    // comma and closed by a full stop.
    QStringList parties;
    parties << tr("%1 sur %2 analysées")
                   .arg(compteAccorde(int(lignes.size()), tr("candidat"), tr("candidats")),
                        compteAccorde(mesurees(bilan), tr("photo"), tr("photos")));
    if (bilan.depuisCache > 0)
        parties << tr("%1 du fichier du tri").arg(compteAccorde(bilan.depuisCache, tr("relue"), tr("relues")));
    if (bilan.echecs > 0) parties << compteAccorde(bilan.echecs, tr("illisible"), tr("illisibles"));
    if (ignorees == 1)
        parties << tr("1 ignorée (rejetée ou copie virtuelle)");
    else if (ignorees > 1)
        parties << tr("%1 ignorées (rejetées ou copies virtuelles)").arg(ignorees);
    messageEtat = parties.join(QStringLiteral(", ")) + QLatin1Char('.');
    reconstruireListe();
    majEtat();
    emit statusMessage(messageEtat);
    emit analyseTerminee(int(lignes.size()), false, QString());
}

// Asks for the stop without waiting; filAnalyse stays true until the run's end message has been
// handled. demande is stored before the lock is taken, so the worker can see the stop even when no
// analyser is published. The lock covers the use of the pointer, which the worker withdraws at its
// end.
void TriAssisteDock::annulerAnalyse() {
    if (!filAnalyse || !arret) return;
    arret->demande.store(true);
    std::lock_guard<std::mutex> garde(arret->verrou);
    if (arret->analyseur != nullptr) arret->analyseur->arretDemande.store(true);
    messageEtat = tr("Arrêt demandé%1: la photo en cours se termine…").arg(theme::kNbsp);
    libelleEtat->setText(messageEtat);
    libelleEtat->setVisible(true);
    // One request is enough; lancerAnalyse enables the button again for the next run.
    boutonArreter->setEnabled(false);
    boutonArreter->setToolTip(tr("Annulation en cours…"));
}

// Blocks until both tasks are over. The analysis is told to stop first to shorten the wait, while
// the thumbnails are simply waited for. The flags are lowered here, so a finDuRun arriving later
// does nothing.
void TriAssisteDock::attendreFils() {
    if (filAnalyse) {
        if (arret) arret->arreter();
        tacheAnalyse->attendre();
        filAnalyse = false;
    }
    if (filVignettes) {
        tacheVignettes->attendre();
        filVignettes = false;
    }
}

}  // namespace vantorel
