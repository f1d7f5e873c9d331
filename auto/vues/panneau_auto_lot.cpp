// The Auto panel's batch passes (crop and retouching): the start, the pass
// and its workers on the thumbnails' pool, the writing of each result as it arrives, the
// stop and the reaction to a catalogue change.
#include "auto/vues/panneau_auto.h"

#include <QComboBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "auto/reference_auto.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Zero means no imposed count: executerLot then derives the number of workers from the machine.
std::atomic<int> nombreFilsPourTests{0};

// The catalogue writes of one turn of the event loop, about.
constexpr qint64 kBudgetEcrituresMicros = 15000;
// Caps the photos compared with the catalogue in one turn; the time budget above is handed to the
// catalogue's batch write only.
constexpr std::size_t kParTour = 128;
// The results taken in one turn of the event loop, about.
constexpr qint64 kBudgetTourMs = 10;
// The journal's save while a batch pass writes, after its first write not saved.
constexpr int kParcoursEnCoursMs = 2000;

// A photo can be reported more than once, for instance for a failure and then for its notes, and
// must appear once in the list.
void ajouterSiAbsent(QList<qint64>* liste, qint64 id) {
    if (!liste->contains(id)) liste->append(id);
}

// Keeps the first occurrence and the order: 5, 3, 5 becomes 5, 3.
QList<qint64> sansDoublons(const QList<qint64>& ids) {
    QList<qint64> uniques;
    uniques.reserve(ids.size());
    QSet<qint64> vus;
    for (qint64 id : ids)
        if (!vus.contains(id)) {
            vus.insert(id);
            uniques.append(id);
        }
    return uniques;
}

}  // namespace

// One photo's result, or (with `fin`) the end of the pass.
struct ResultatLot {
    bool fin = false;
    qint64 id = 0;
    // `avant` is the stored text the worker read. `apres` is empty when there is nothing to write,
    // either because the settings came out unchanged or because the photo failed.
    QString avant, apres;
    QList<QString> notes;
    bool ok = false;
};

// What the workers of one batch pass share. Results wait in `file`; the
// interface thread is woken once each time it went empty, and takes them a
// bounded share per turn of its event loop.
struct TravailLot {
    std::shared_ptr<EtatPassage> etat;
    std::vector<PhotoRecord> photos;
    CalculParPhoto calcul;
    QString noteConservee;
    // Index of the next photo to hand out. It can run past the end of `photos`, once for each
    // worker that finds nothing left.
    std::atomic<std::size_t> suivant{0};
    std::mutex verrou;
    std::deque<ResultatLot> file;
    // True from the deposit that sends a wake-up until recevoirResultats finds the queue empty. It
    // is read and changed only under `verrou`.
    bool reveille = false;

    // Three results deposited before the interface thread reacts send a single wake-up. Queue and
    // flag change under the same lock, so a result cannot land between the reader's last look and
    // the reset of the flag without a new wake-up being sent. The sending itself happens outside
    // the lock.
    void deposer(ResultatLot r, const taches::Envois<bool>& envois) {
        bool reveiller = false;
        {
            std::lock_guard<std::mutex> v(verrou);
            file.push_back(std::move(r));
            reveiller = !reveille;
            reveille = true;
        }
        if (reveiller) envois.envoyer(true);
    }
};

namespace {

// Body of one worker: it takes photos until none is left or the stop is requested, and deposits
// one result for each photo taken, failed ones included.
void calculerPhotos(TravailLot& t, int fils, const taches::Envois<bool>& envois) {
    std::optional<ThumbnailLoader::LimiteOpenMp> limite;
    // With several workers, each is limited to one OpenMP thread so that the two levels of
    // parallelism do not multiply. A lone worker gets no such limit.
    if (fils > 1) limite.emplace(1);
    // The atomic increment gives each index to exactly one worker, without a lock.
    for (std::size_t i = t.suivant.fetch_add(1); i < t.photos.size(); i = t.suivant.fetch_add(1)) {
        // The stop is looked at between photos only; a photo already begun is finished and its
        // result deposited.
        if (t.etat->arret.load()) return;
        const PhotoRecord& r = t.photos[i];
        const std::string& stocke = r.develop_params.str();
        engine::DevelopParams reglages;
        ResultatLot res;
        res.id = r.id;
        res.ok = true;
        // An empty text or "{}" stands for the default settings, which `reglages` already holds,
        // so it is not parsed and cannot fail.
        if (!stocke.empty() && stocke != "{}") {
            std::string erreur;
            res.ok = engine::fromJson(stocke, &reglages, &erreur);
        }
        if (res.ok) res.ok = t.calcul(r, &reglages, &res.notes);
        res.avant = QString::fromStdString(stocke);
        if (res.ok) {
            res.apres = QString::fromStdString(engine::toJson(reglages));
            // The canonical forms are compared, so a mere difference in how the JSON is written
            // does not count as a change. An unchanged photo goes into one of two counters,
            // depending on whether the calculation left the note about manual edits.
            if (PanneauAuto::jsonCanonique(res.apres) == PanneauAuto::jsonCanonique(res.avant)) {
                res.apres.clear();
                ++(res.notes.contains(t.noteConservee) ? t.etat->conservees : t.etat->dejaAuRendu);
            }
        } else {
            ++t.etat->illisibles;
        }
        t.deposer(std::move(res), envois);
    }
}

// The pass's own thread is one worker; the others run on the same pool.
void executerLot(TravailLot& t, const taches::Envois<bool>& envois) {
    const int demandes = nombreFilsPourTests.load();
    const int n = demandes >= 1 ? demandes : PanneauAuto::nombreFilsLot(std::thread::hardware_concurrency());
    // The workers hold references to `t` and `envois`, so this relies on the call returning only
    // once they have all finished. The end marker is deposited after that and is therefore last in
    // the queue, also after a stop.
    taches::enParallele(taches::Pool::Vignettes, n, [&t, n, &envois](int) { calculerPhotos(t, n, envois); });
    ResultatLot fin;
    fin.fin = true;
    t.deposer(std::move(fin), envois);
}

}  // namespace

// Empties the review for a new pass. The undo records are not touched here; lancerLot stacks them
// itself.
void PanneauAuto::preparerRevue(const QList<qint64>& ids, bool duTri) {
    photosDernierPassage = ids;
    resultats.clear();
    modifiees.clear();
    echecs.clear();
    aVerifier.clear();
    if (arbreRaisons != nullptr) arbreRaisons->clear();
    revueDuTri = duTri;
    revueActive = false;
}

// Zero or a negative number removes the imposed count.
void PanneauAuto::imposerNombreFils(int n) { nombreFilsPourTests.store(std::max(n, 0)); }

int PanneauAuto::nombreFilsImposes() { return nombreFilsPourTests.load(); }

// One worker per three hardware threads, between 1 and 4: 2 gives 1, 8 gives 2, 12 and above give
// 4. An unknown count, reported as 0, gives 1.
int PanneauAuto::nombreFilsLot(unsigned h) { return h < 3 ? 1 : int(std::min(h / 3, 4u)); }

// Index 1 takes the listed photos, 2 the last import, and any other value or a missing combo box
// the selection. A provider that is not set gives an empty list, which appliquerA answers with a
// message.
void PanneauAuto::appliquer() {
    const int portee = comboPortee != nullptr ? comboPortee->currentIndex() : 0;
    const auto& fournisseur = portee == 1   ? contexte.photosListees
                              : portee == 2 ? contexte.dernierImport
                                            : contexte.selection;
    appliquerA(fournisseur ? fournisseur() : QList<qint64>());
}

// Returns true only when a pass has started; each refusal shows a message. The list is freed of
// duplicates first, so that a photo is not calculated twice.
bool PanneauAuto::appliquerA(const QList<qint64>& demandes) {
    auto dire = [this](const QString& m) {
        if (contexte.message) contexte.message(m);
    };
    if (passeEnCours) {
        dire(tr("Un passage Auto est déjà en cours."));
        return false;
    }
    chargerParcoursSiNecessaire();
    finirLectureParcours();
    const QList<qint64> ids = sansDoublons(demandes);
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    // Editing runs as a batch only when its calculation is provided; otherwise it falls through to
    // the reason given at the end.
    const bool lot = mode == Retouching || (mode == Editing && bool(modeEditing.calculer));
    if (c != nullptr && !c->refuseIfReadOnly() && !ids.isEmpty() && lot) {
        if (lancerLot(ids, mode)) return true;
        dire(tr("Auto%1: aucune des photos visées n'est dans le catalogue.").arg(theme::kNbsp));
        return false;
    }
    if (c != nullptr && !c->refuseIfReadOnly() && !ids.isEmpty() && mode == Culling) {
        if (lancerCulling(ids)) return true;
        dire(tr("Auto%1: aucune des photos visées n'est dans le catalogue.").arg(theme::kNbsp));
        return false;
    }
    // Reached without a usable catalogue, with one that is read-only, with no photo, or in a mode
    // that has nothing to run. The general text serves when raisonInactif has no reason to give.
    QString raison = raisonInactif();
    if (raison.isEmpty()) raison = tr("Auto%1: aucune photo visée.").arg(theme::kNbsp);
    dire(raison);
    return false;
}

// Starts a batch pass on the photos found in the catalogue. It returns false before touching the
// review or the undo records when there are none.
bool PanneauAuto::lancerLot(const QList<qint64>& ids, int m) {
    finirLectureParcours();
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr) return false;
    std::vector<std::int64_t> demandes(ids.cbegin(), ids.cend());
    std::vector<PhotoRecord> photos = c->photosByIds(demandes);
    std::erase_if(photos, [](const PhotoRecord& r) { return r.id < 0; });
    if (photos.empty()) return false;

    // The review of the previous pass is given up only now that this one starts.
    preparerRevue(ids, false);

    // A fresh state object for each pass: whatever still holds the previous one through its shared
    // pointer cannot alter the new counters. The new generation makes late calls of the old pass
    // return at once.
    etatPassage = std::make_shared<EtatPassage>();
    etatPassage->total = unsigned(photos.size());
    ++generationPassage;
    modePassage = Mode(m);
    cataloguePassage = QString::fromStdString(c->catalogPath());
    for (const PhotoRecord& r : photos) cheminsPassage.insert(r.id, QString::fromStdString(r.file_path.str()));
    passagesOublies = 0;
    // The record of the previous pass is stacked before `ecritures` is emptied for this one. Each
    // record dropped beyond the limit is counted, for the closing text of finLot.
    if (dernierPassageValide && !ecritures.isEmpty()) {
        passages.append(PassagePrecedent{modeDernierPassage, ecritures});
        for (; passages.size() > kPassagesGardes; ++passagesOublies) passages.removeFirst();
    }
    ecritures.clear();
    dernierPassageValide = true;
    modeDernierPassage = Mode(m);
    libellePassage = tr("%1 de %2…").arg(nomMode(m), compteEtNom(int(photos.size()), tr("photo")));
    if (barreProgression != nullptr) {
        barreProgression->setRange(0, int(photos.size()));
        barreProgression->setValue(0);
    }

    auto travail = std::make_shared<TravailLot>();
    travail->etat = etatPassage;
    // calculPhoto needs the photos, so it must come before the next line moves them away.
    travail->calcul = calculPhoto(m, photos);
    travail->photos = std::move(photos);
    // The workers search the notes for this exact text to count a photo as kept, so it must stay
    // identical to the note the calculation adds.
    travail->noteConservee = tr("Cette photo conserve ses retouches manuelles.");
    passeEnCours = true;
    travailLot = travail;
    sauverParcoursEnFond(true);
    tacheLot->lancerParEtapes<bool>(
        [travail](const CancelToken&, const taches::Envois<bool>& envois) { executerLot(*travail, envois); },
        [this, travail](bool) {
            // A wake-up left over from an earlier pass no longer matches travailLot and is
            // ignored.
            if (travail == travailLot) recevoirResultats();
        });
    majEtat();
    return true;
}

// Takes results on the interface thread for about kBudgetTourMs, then gives the event loop a turn
// and goes on from a timer. Only the removal from the queue is under the lock, so workers can
// deposit while a result is handled.
void PanneauAuto::recevoirResultats() {
    const std::shared_ptr<TravailLot> t = travailLot;
    if (!t) return;
    const quint64 g = generationPassage;
    QElapsedTimer tour;
    tour.start();
    for (;;) {
        ResultatLot r;
        {
            std::lock_guard<std::mutex> v(t->verrou);
            if (t->file.empty()) {
                // Cleared under the lock with the queue empty, so the next deposit sends a
                // wake-up. When the time runs out instead, the flag stays true and the timer below
                // takes the place of the wake-up.
                t->reveille = false;
                return;
            }
            if (tour.hasExpired(kBudgetTourMs)) break;
            r = std::move(t->file.front());
            t->file.pop_front();
        }
        if (r.fin)
            finDuFil(g);
        else
            recevoirReglages(g, r.id, r.avant, r.apres, r.notes, r.ok);
        // Handling a result may have ended or replaced this pass; the rest of its queue is then
        // left alone.
        if (travailLot != t) return;
    }
    QTimer::singleShot(0, this, [this, t] {
        if (t == travailLot) recevoirResultats();
    });
}

// Counts one result, notes its failure or remarks for the review, and queues its settings for
// writing. Failures count in the progress too, so the bar can reach its end.
void PanneauAuto::recevoirReglages(quint64 generation, qint64 id, const QString& avant, const QString& apres,
                                   const QList<QString>& notes, bool ok) {
    if (generation != generationPassage || !etatPassage) return;
    EtatPassage& e = *etatPassage;
    ++e.recues;
    progression(int(e.recues), int(e.total));
    if (!ok) {
        ajouterSiAbsent(&echecs, id);
        ajouterSiAbsent(&aVerifier, id);
    }
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (!notes.isEmpty()) {
        ajouterSiAbsent(&aVerifier, id);
        if (c != nullptr && arbreRaisons != nullptr) {
            if (const std::optional<PhotoRecord> r = c->photoById(id)) {
                const QString nom = QString::fromStdString(r->file_name.str());
                auto* ligne = new QTreeWidgetItem(arbreRaisons);
                ligne->setText(0, nom);
                ligne->setText(1, modePassage == Editing ? tr("Recadrage à vérifier") : tr("Rendu à vérifier"));
                ligne->setText(2, notes.join(QStringLiteral(", ")));
                ligne->setData(0, Qt::UserRole, id);
                // The name is kept in the data role as well, since composerLigneRaison overwrites
                // the text of column 0.
                ligne->setData(0, Qt::UserRole + 2, nom);
                composerLigneRaison(ligne);
            }
        }
    }
    if (!ok) return;
    // Nothing to write: the photo belongs to the pass's results but gets no undo entry.
    if (apres.isEmpty()) {
        resultats.append(id);
        return;
    }
    aEcrire.push_back(EcritureAuto{id, avant, apres});
    // One timer at most is pending, so the results received in the same turn are written together
    // instead of one by one.
    if (!ecrituresProgrammees) {
        ecrituresProgrammees = true;
        QTimer::singleShot(0, this, [this] {
            ecrituresProgrammees = false;
            ecrireEnAttente(kBudgetEcrituresMicros);
        });
    }
}

// Writes a share of the waiting results, each only if the photo still has the settings its worker
// started from. A negative budget takes the whole queue, as attendreFil does; otherwise what is
// left over waits for another turn.
void PanneauAuto::ecrireEnAttente(qint64 budgetMicros) {
    if (aEcrire.empty() || !etatPassage) {
        aEcrire.clear();
        return;
    }
    EtatPassage& e = *etatPassage;
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    // Results for another catalogue than the pass's are dropped uncounted.
    if (c == nullptr || QString::fromStdString(c->catalogPath()) != cataloguePassage) {
        aEcrire.clear();
        return;
    }
    // One turn takes a bounded share, so that comparing the settings stays
    // within the turn too.
    const std::size_t pris = budgetMicros < 0 ? aEcrire.size() : std::min<std::size_t>(aEcrire.size(), kParTour);
    std::vector<std::int64_t> ids;
    ids.reserve(pris);
    for (std::size_t i = 0; i < pris; ++i) ids.push_back(aEcrire[i].id);
    const std::vector<PhotoRecord> lus = c->photosByIds(ids);
    QHash<qint64, std::string> actuels;
    for (const PhotoRecord& r : lus) actuels.insert(r.id, r.develop_params.str());

    // A photo that vanished or changed since its worker read it keeps its settings.
    std::vector<Catalog::DevelopHistoryWrite> ecrits;
    std::vector<const EcritureAuto*> sources;
    QHash<qint64, std::string> vus;
    for (std::size_t i = 0; i < pris; ++i) {
        const EcritureAuto& w = aEcrire[i];
        const auto it = actuels.constFind(w.id);
        if (it == actuels.cend()) {
            ++e.laissees;
            continue;
        }
        // The same text needs no reading; another one is compared by its settings.
        const bool inchange =
            w.avant.toStdString() == *it || jsonCanonique(QString::fromStdString(*it)) == jsonCanonique(w.avant);
        // A second result for the same photo in one turn is left out too, because the first one is
        // about to change the settings it was computed from.
        if (vus.contains(w.id) || !inchange) {
            ++e.laissees;
            resultats.append(w.id);
            continue;
        }
        vus.insert(w.id, *it);
        // Passes on the text just read from the catalogue rather than the worker's copy, which may
        // be written differently for the same settings.
        ecrits.push_back({w.id, w.ecrit.toStdString(), *it});
        // These pointers lead into aEcrire, which must not be changed until the remainder has been
        // built below.
        sources.push_back(&w);
    }
    const QString libelle = modePassage == Retouching      ? QStringLiteral("Auto")
                            : !modeEditing.titre.isEmpty() ? modeEditing.titre
                                                           : QStringLiteral("Recadrage auto");
    std::vector<catalog_records::DevelopWriteOutcome> issues;
    // The answers follow the order of `ecrits` and `sources`. There can be fewer of them when the
    // budget runs out, and the missing ones have not been tried.
    if (!ecrits.empty()) issues = c->setDevelopParamsWithHistoryBatch(ecrits, libelle.toStdString(), budgetMicros);
    QList<qint64> ecrites;
    for (std::size_t i = 0; i < issues.size(); ++i) {
        const EcritureAuto& w = *sources[i];
        if (issues[i] != catalog_records::DevelopWriteOutcome::Written) {
            ++e.nonEcrites;
            ajouterSiAbsent(&echecs, w.id);
            ajouterSiAbsent(&aVerifier, w.id);
            continue;
        }
        if (modePassage == Retouching) rendusEnAttente.emplace_back(w.id, ecrits[i].json);
        resultats.append(w.id);
        // Only a confirmed write enters the undo record.
        ecritures.append(w);
        modifiees.append(w.id);
        ecrites.append(w.id);
        ++e.ecrites;
    }
    // What the catalogue did not try within the budget waits for the next turn.
    std::vector<EcritureAuto> reste;
    // If 128 are taken, 5 left out and 100 of the other 123 tried, 23 go back to the head of the
    // queue, followed by those beyond the 128. The left-out ones do not come back.
    for (std::size_t i = issues.size(); i < sources.size(); ++i) reste.push_back(*sources[i]);
    for (std::size_t i = pris; i < aEcrire.size(); ++i) reste.push_back(std::move(aEcrire[i]));
    aEcrire = std::move(reste);
    // The first writes are noted at once, later ones when a second has passed since the last
    // noting; finDuFil notes whatever remains.
    if (!rendusEnAttente.empty() && (!depuisRendus.isValid() || depuisRendus.hasExpired(1000))) noterRendus();
    if (!ecrites.isEmpty() && contexte.photosModifiees) contexte.photosModifiees(ecrites);
    if (!ecrites.isEmpty()) sauverParcoursEnCours();
    if (!aEcrire.empty() && !ecrituresProgrammees) {
        ecrituresProgrammees = true;
        QTimer::singleShot(0, this, [this] {
            ecrituresProgrammees = false;
            ecrireEnAttente(kBudgetEcrituresMicros);
        });
    } else if (aEcrire.empty() && finEnAttente) {
        // The end marker arrived while writes were still waiting; now that the queue is empty, the
        // end can resume.
        finEnAttente = false;
        finDuFil(generationPassage);
    }
}

void PanneauAuto::progression(int fait, int total) {
    if (barreProgression == nullptr) return;
    if (barreProgression->maximum() != total) barreProgression->setRange(0, total);
    barreProgression->setValue(fait);
    if (total < 1) return;
    const QString nom = modePassage == Culling ? tr("Culling") : modePassage <= Retouching ? nomMode(modePassage) : QString();
    poserAideWidget(barreProgression, tr("%1%2: %3 sur %4").arg(nom, theme::kNbsp).arg(fait).arg(total));
}

// Only raises the flag. The photos being calculated are finished, their results are still written,
// and the end marker then closes the pass as usual.
void PanneauAuto::arreter() {
    if (etatPassage) etatPassage->arret.store(true);
    if (boutonArreter != nullptr) {
        boutonArreter->setEnabled(false);
        boutonArreter->setToolTip(tr("Annulation en cours…"));
    }
}

// Notes the renderings written, in the background by default. With `ici` it waits for the
// background save first and then does its own on the spot, so that two saves do not overlap.
void PanneauAuto::noterRendus(bool ici) {
    depuisRendus.start();
    if (rendusEnAttente.empty()) return;
    std::vector<std::pair<int64_t, std::string>> lot;
    lot.swap(rendusEnAttente);
    const std::shared_ptr<EtatPassage> etat = etatPassage;
    if (ici) {
        tacheRendus->attendre();
        const std::vector<bool> issues = RendusAuto::noterEcritures(cataloguePassage, lot);
        if (etat) etat->suivisNonEcrits += int(std::count(issues.begin(), issues.end(), false));
        return;
    }
    // The file is read and saved off the interface thread, one save at a time.
    ++rendusEnVol;
    // The path and the batch are captured by value, so the save keeps its catalogue even if the
    // panel moves to another one.
    tacheRendus->lancer(
        [chemin = cataloguePassage, lot = std::move(lot)](const CancelToken&) {
            const std::vector<bool> issues = RendusAuto::noterEcritures(chemin, lot);
            return int(std::count(issues.begin(), issues.end(), false));
        },
        [this, etat](int refus) {
            --rendusEnVol;
            if (etat) etat->suivisNonEcrits += refus;
            // The last save to come back resumes an end that finDuFil had postponed, so the
            // closing text includes the refusals counted just above.
            if (rendusEnVol == 0 && finApresRendus) {
                finApresRendus = false;
                terminerLot();
            }
        });
}

// Ends the pass at once, blocking: it stops the workers, waits for them, writes the results
// already computed and notes the renderings. It does not go through terminerLot, so no closing
// text is made.
void PanneauAuto::attendreFil() {
    if (!passeEnCours) return;
    if (etatPassage) etatPassage->arret.store(true);
    tacheLot->attendre();
    // The results computed are written; the workers stopped at their photo.
    if (travailLot) {
        std::deque<ResultatLot> restants;
        {
            std::lock_guard<std::mutex> v(travailLot->verrou);
            // The queue is emptied in one exchange under the lock and handled outside it. End
            // markers are skipped, since this method does the closing itself.
            restants.swap(travailLot->file);
        }
        for (ResultatLot& r : restants)
            if (!r.fin) recevoirReglages(generationPassage, r.id, r.avant, r.apres, r.notes, r.ok);
    }
    travailLot.reset();
    // Cleared before the loop below, otherwise its last write would call finDuFil in the middle of
    // this method.
    finEnAttente = false;
    while (!aEcrire.empty()) ecrireEnAttente(-1);
    noterRendus(true);
    tacheRendus->attendre();
    finApresRendus = false;
    passeEnCours = false;
}

// Lets the pass end only when the writes are done and the renderings noted, because the closing
// text gives the failures of both. ecrireEnAttente calls it again after the last write, and
// noterRendus goes on to terminerLot after the last save.
void PanneauAuto::finDuFil(quint64 generation) {
    if (generation != generationPassage || !passeEnCours) return;
    if (!aEcrire.empty()) {
        finEnAttente = true;
        return;
    }
    noterRendus();
    if (rendusEnVol > 0) {
        finApresRendus = true;
        return;
    }
    terminerLot();
}

void PanneauAuto::terminerLot() {
    // Lowered first, so that the updates of the panel that follow see no pass running. The timer
    // is stopped because the journal is saved just below.
    passeEnCours = false;
    if (minuterieParcours != nullptr) minuterieParcours->stop();
    if (etatPassage) {
        const EtatPassage& e = *etatPassage;
        finLot(generationPassage, e.arret.load(), e.illisibles.load(), e.dejaAuRendu.load(), e.conservees.load());
    }
    sauverParcoursEnFond(false);
    majEtat();
}

void PanneauAuto::sauverParcoursEnCours() {
    // Two seconds after the first write not saved: a crash loses at most
    // that much of the undo records, and the journal is never saved per photo.
    if (minuterieParcours == nullptr) {
        minuterieParcours = new QTimer(this);
        minuterieParcours->setSingleShot(true);
        minuterieParcours->setInterval(kParcoursEnCoursMs);
        connect(minuterieParcours, &QTimer::timeout, this, [this] {
            if (passeEnCours) sauverParcoursEnFond(true);
        });
    }
    // A running timer is not restarted, otherwise steady writes would keep pushing the save back:
    // writes at 0, 1 and 1.9 seconds lead to one save at about 2 seconds.
    if (!minuterieParcours->isActive()) minuterieParcours->start();
}

// Closes the pass of the catalogue being left, then clears all that refers to its photos. The
// order matters: the journal and the renderings are saved while the path and the undo records are
// still there.
void PanneauAuto::catalogueChange() {
    ++generationCatalogue;
    oublierLectures();
    if (chargeurVignettes != nullptr) chargeurVignettes->jeterDemandesEnAttente();
    if (barreRevue != nullptr) barreRevue->hide();
    emit revueQuittee();
    // Read before attendreFil, which lowers passeEnCours, because the journal's save needs to know
    // that a pass was cut short.
    const bool enCours = passeEnCours;
    attendreFil();
    if (minuterieParcours != nullptr) minuterieParcours->stop();
    // The journal being read belongs to the catalogue left: dropped.
    lectureParcours.reset();
    // Handed to the writes' pool: it ends even though the panel moves on.
    sauverParcoursEnFond(enCours);
    aEcrire.clear();
    finEnAttente = false;
    travailLot.reset();
    // Uses cataloguePassage for the file to update, so it must come before that path is cleared.
    noterRendus(true);
    cheminParcours.clear();
    cataloguePassage.clear();
    cheminsPassage.clear();
    etatPassage.reset();
    // Calls still to come with the old generation are then ignored.
    ++generationPassage;
    ecritures.clear();
    passages.clear();
    photosDernierPassage.clear();
    resultats.clear();
    modifiees.clear();
    echecs.clear();
    revueDuTri = false;
    aVerifier.clear();
    revueActive = false;
    libellePassage.clear();
    groupesRafales.clear();
    drapeauxPoses.clear();
    if (arbreRaisons != nullptr) arbreRaisons->clear();
    dernierPassageValide = false;
    modeDernierPassage = Culling;
    idRevue = -1;
    majEtat();
}

}  // namespace vantorel
