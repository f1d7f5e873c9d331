// Selection batches: the runner that carries one batch develop command to
// its thread and back, the undo memory of finished batches and the window's
// undo and redo over it.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_lots.h"

#include "ui/develop/develop_session.h"
#include "ui/shell/progression_annulable.h"

#include "auto/batch_develop_worker.h"
#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/prechargement_vignettes.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/widgets/theme.h"

#include <QPointer>
#include <QProgressDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace vantorel {

ControleurEspaceLots::ControleurEspaceLots(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}






std::vector<lot::Element> ControleurEspaceLots::elementsDeLaSelection() const {
    std::vector<lot::Element> elements;
    if (d->libraryModel == nullptr) return elements;
    const QList<int> lignes = d->bibliotheque->targetRows();
    elements.reserve(size_t(lignes.size()));
    // The texts a listing still owes are read on the batch's thread.
    for (int ligne : lignes)
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) elements.push_back({r->id, r->develop_params});
    return elements;
}

namespace {

// The undo record of a finished batch, made from the outcome on the batch's
// thread so that the interface thread never copies every text.
std::vector<MainWindow::ElementEnregistre> lotsElementsEnregistres(const lot::Bilan& bilan) {
    std::vector<MainWindow::ElementEnregistre> elements;
    if (bilan.ids.empty() || bilan.avant.size() != bilan.ids.size() || bilan.apres.size() != bilan.ids.size())
        return elements;
    elements.reserve(bilan.ids.size());
    for (size_t i = 0; i < bilan.ids.size(); ++i)
        elements.push_back({bilan.ids[i], bilan.avant[i].empty() ? std::string("{}") : bilan.avant[i],
                            bilan.apres[i]});
    return elements;
}

} // namespace

void ControleurEspaceLots::lancerLotDeveloppement(const QString& titre, const QString& libelle,
                                        std::vector<lot::Element> elements, lot::FonctionCalcul calcul,
                                        std::function<void(const lot::Bilan&)> fin, bool enregistrer,
                                        bool progression) {
    if (!d->catalog || elements.empty() || !calcul || !fin) return;
    if (fenetre_->lotEnCours()) {
        d->etat->updateStatus(tr("Une commande de lot est déjà en cours…"), Ordinaire);
        return;
    }
    // The batch belongs to the catalogue it starts on: a switch meanwhile
    // neither records it nor lets its rows touch the new library.
    const std::weak_ptr<Catalog> source = d->catalog;
    auto prepare = std::make_shared<std::vector<ElementEnregistre>>();
    if (enregistrer)
        fin = [this, titre, source, prepare, suite = std::move(fin)](const lot::Bilan& bilan) {
            if (source.lock() == d->catalog) enregistrerElements(titre, std::move(*prepare));
            suite(bilan);
        };

    const int n = int(elements.size());
    QProgressDialog* dialogue = nullptr;
    if (progression) {
        dialogue = new QProgressDialog(tr("%1%2: %3…").arg(titre, theme::kNbsp, compteEtNom(n, tr("photo"))),
                                       tr("Annuler"), 0, n, fenetre_);
        dialogue->setObjectName(QStringLiteral("lotProgression"));
        dialogue->setWindowTitle(titre);
        dialogue->setWindowModality(Qt::WindowModal);
        dialogue->setAutoClose(false);
        dialogue->setAutoReset(false);
        dialogue->setMinimumDuration(150);
        poserBoutonAnnulerProgression(dialogue);
        progressionLot = dialogue;
    }

    // The thumbnails' preload leaves the processors to the batch and to the
    // rows it writes; a new pass follows, as the batch changes what it shows.
    QPointer<PrechargementVignettes> prechargement = PrechargementVignettes::pour(d->thumbLoader, d->libraryModel, {});
    const bool reprendrePrechargement = prechargement && prechargement->enMarche();
    if (reprendrePrechargement) prechargement->arreter();

    std::vector<std::int64_t> ids;
    ids.reserve(elements.size());
    for (const lot::Element& e : elements) ids.push_back(e.id);
    auto* worker = new BatchDevelopWorker(d->catalog, std::move(elements), std::move(calcul), libelle);
    taches::FilOuvrier& fil = d->lotThread_.commencer(worker, QStringLiteral("lot"));
    d->lotThread_.annulation = worker->drapeauAnnulation();
    lignesEcrites.clear();

    if (dialogue != nullptr) {
        QPointer<QProgressDialog> garde(dialogue);
        QObject::connect(worker, &BatchDevelopWorker::progress, fenetre_, [garde](int fait, int total) {
            if (!garde) return;
            garde->setMaximum(std::max(total, 0));
            garde->setValue(fait);
        });
        QObject::connect(dialogue, &QProgressDialog::canceled, fenetre_, [this] {
            if (d->lotThread_.annulation != nullptr) d->lotThread_.annulation->store(true);
        });
    }
    QObject::connect(worker, &BatchDevelopWorker::photoEcrite, fenetre_, [this, source](qint64 id) {
        if (d->libraryModel == nullptr || source.lock() != d->catalog) return;
        lignesEcrites.push_back(id);
        if (!rafraichissementPrevu) {
            rafraichissementPrevu = true;
            QTimer::singleShot(0, fenetre_, [this] { rafraichirLignesEcrites(); });
        }
    });
    // Connected before the end handler: it runs, on the batch's thread,
    // before the handler's queued call is posted.
    if (enregistrer)
        QObject::connect(
            worker, &BatchDevelopWorker::terminee, worker,
            [worker, prepare] { *prepare = lotsElementsEnregistres(worker->bilan()); }, Qt::DirectConnection);
    QPointer<QProgressDialog> garde(dialogue);
    const auto apresLot = [this, source, prechargement, reprendrePrechargement] {
        if (reprendrePrechargement && prechargement && source.lock() == d->catalog) prechargement->relancer();
    };
    QObject::connect(worker, &BatchDevelopWorker::terminee, fenetre_, [this, garde, fin = std::move(fin), apresLot] {
        auto* w = static_cast<BatchDevelopWorker*>(d->lotThread_.worker());
        lot::Bilan bilan = w != nullptr ? w->prendreBilan() : lot::Bilan();
        if (garde) {
            garde->reset();
            garde->deleteLater();
        }
        progressionLot = nullptr;
        fin(bilan);
        apresLot();
        // Every text of a large batch is freed away from the interface thread.
        if (bilan.ids.size() > 256)
            taches::lancer(
                taches::Pool::Requetes,
                [b = std::make_shared<lot::Bilan>(std::move(bilan))]() mutable { b.reset(); }, -20);
    });
    // Quit from the window's thread, behind the calls the batch posted to it
    // (the written rows' refresh among them): the batch ends after them.
    QObject::connect(worker, &BatchDevelopWorker::terminee, d->lotThread_.suivi.get(), [f = &fil] { f->quitter(); });
    fil.quandFini(d->lotThread_.suivi.get(), [this] { d->lotThread_.finir(); });
    // Writes still queued (a develop commit among them) are stored before
    // the batch reads its photos: their texts are read again behind them.
    if (d->ecrivain && d->ecrivain->enAttente() > 0) {
        ++d->ecrituresFenetre;
        d->ecrivain->lireApres(
            fenetre_,
            [catalogue = d->catalog, ids = std::move(ids)] {
                std::vector<lot::Element> lus;
                for (PhotoRecord& r : catalogue->photosByIds(ids)) lus.push_back({r.id, std::move(r.develop_params)});
                return lus;
            },
            [this, worker, f = &fil](std::vector<lot::Element> lus) {
                --d->ecrituresFenetre;
                worker->reprendreTextes(lus);
                f->demarrer([worker] { worker->run(); });
            });
        return;
    }
    fil.demarrer([worker] { worker->run(); });
}

void ControleurEspaceLots::rafraichirLignesEcrites() {
    rafraichissementPrevu = false;
    if (d->libraryModel == nullptr || d->bibliotheque->grid == nullptr) {
        lignesEcrites.clear();
        lignesEnPlace.clear();
        return;
    }
    // While a batch runs only rows on screen are read again, a few
    // milliseconds at a time; its end brings the others (below, or by
    // listing the library again).
    const auto [premier, dernier] = d->bibliotheque->grid->plageAffichee();
    QElapsedTimer tranche;
    tranche.start();
    size_t i = 0;
    for (; i < lignesEcrites.size() && tranche.elapsed() < 4; ++i) {
        const int ligne = d->libraryModel->rowForId(lignesEcrites[i]);
        if (ligne >= premier && ligne <= dernier) d->libraryModel->refreshRow(ligne);
    }
    lignesEcrites.erase(lignesEcrites.begin(), lignesEcrites.begin() + std::ptrdiff_t(i));
    size_t j = 0;
    for (; lignesEcrites.empty() && j < lignesEnPlace.size() && tranche.elapsed() < 4; ++j) {
        const int ligne = d->libraryModel->rowForId(lignesEnPlace[j]);
        const QModelIndex index = d->libraryModel->index(ligne);
        const QVariant forme = index.data(LibraryModel::AspectRole);
        d->libraryModel->refreshRow(ligne);
        // A new crop or turn changes the cell: the grid lays out anew from a
        // fresh listing once the rows are read.
        if (index.data(LibraryModel::AspectRole) != forme) formeChangee = true;
    }
    lignesEnPlace.erase(lignesEnPlace.begin(), lignesEnPlace.begin() + std::ptrdiff_t(j));
    if (j > 0 && lignesEnPlace.empty() && std::exchange(formeChangee, false)) {
        if (d->sourceListe != nullptr)
            d->bibliotheque->applyFilters();
        else
            d->bibliotheque->rechargerGrilleEnGardantEtat();
    }
    // The Photo menu's heal count reads the rows: worded anew once they are all back.
    if (j > 0 && lignesEnPlace.empty() && std::exchange(actionRetouchesAActualiser, false))
        updateModernizeHealsAction();
    if (!lignesEcrites.empty() || !lignesEnPlace.empty()) {
        rafraichissementPrevu = true;
        QTimer::singleShot(0, fenetre_, [this] { rafraichirLignesEcrites(); });
    }
}

// ---- undo memory

void ControleurEspaceLots::enregistrerLot(const QString& libelle, const lot::Bilan& bilan) {
    enregistrerElements(libelle, lotsElementsEnregistres(bilan));
}

qint64 ControleurEspaceLots::enregistrerElements(const QString& libelle, std::vector<ElementEnregistre> elements,
                                       GenreLot genre) {
    if (elements.empty()) return 0;
    const qint64 numero = lot::prochainNumeroGeste();
    memoire.enregistrer(LotEnregistre{libelle, std::move(elements), numero, d->catalog, genre});
    if (DevelopSession* session = d->sessionDeveloppement()) session->oublierRetablissements();
    return numero;
}

void ControleurEspaceLots::oublierLots() { memoire.oublier(); }

void ControleurEspaceLots::restaurerLot(bool annulerLot) {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    if (fenetre_->lotEnCours()) {
        d->etat->updateStatus(tr("Une commande de lot est déjà en cours…"), Ordinaire);
        return;
    }
    std::optional<LotEnregistre> pris = memoire.prendre(annulerLot);
    if (!pris) return;
    LotEnregistre lot = std::move(*pris);
    // A batch of another catalogue never touches this one (the lists are
    // emptied on a switch; this holds should one survive).
    if (lot.catalogue.lock() != d->catalog) return;
    if (lot.genre != GenreLot::Reglages) {
        d->bibliotheque->restaurerMarques(std::move(lot), annulerLot);
        return;
    }

    std::vector<lot::Element> elements;
    auto cibles = std::make_shared<std::vector<std::string>>();
    int retouchees = 0;
    for (const ElementEnregistre& e : lot.elements) {
        const std::optional<PhotoRecord> r = d->catalog->photoById(e.id);
        // The stored text as it is: the write compares with it byte for byte.
        const std::string stocke = r ? r->develop_params.str() : std::string();
        const std::string actuel = stocke.empty() ? std::string("{}") : stocke;
        const std::string& attendu = annulerLot ? e.apres : e.avant;
        if (!r || actuel != attendu) {
            ++retouchees;
            continue;
        }
        elements.push_back({e.id, stocke});
        cibles->push_back(annulerLot ? e.avant : e.apres);
    }
    const QString tete = (annulerLot ? tr("Annulé%1: %2") : tr("Rétabli%1: %2")).arg(theme::kNbsp, lot.libelle);
    if (elements.empty()) {
        d->etat->updateStatus(tr("%1, rien à faire%2: photos retouchées depuis").arg(tete, theme::kNbsp), Ordinaire);
        return;
    }
    auto position = std::make_shared<size_t>(0);
    auto calcul = [cibles, position](const std::string&) {
        lot::Calcul c;
        if (*position < cibles->size()) {
            c.json = (*cibles)[*position];
        } else {
            c.statut = 1;
        }
        ++*position;
        return c;
    };
    auto restaure = std::make_shared<LotEnregistre>(std::move(lot));
    auto fin = [this, restaure, annulerLot, tete, retouchees](const lot::Bilan& bilan) {
        const std::unordered_set<int64_t> ecrits(bilan.ids.begin(), bilan.ids.end());
        LotEnregistre suite{restaure->libelle, {}, 0, restaure->catalogue, GenreLot::Reglages};
        for (ElementEnregistre& e : restaure->elements)
            if (ecrits.count(e.id) != 0) suite.elements.push_back(std::move(e));
        if (!suite.elements.empty() && restaure->catalogue.lock() == d->catalog) {
            suite.numero = lot::prochainNumeroGeste();
            memoire.rendre(annulerLot, std::move(suite));
        }
        finDeLotDeveloppement(bilan.ids);
        QString texte = tete + QStringLiteral(" (") + compteEtNom(int(bilan.ids.size()), tr("photo")) +
                        QStringLiteral(")");
        const int laissees = retouchees + bilan.retouchees;
        if (laissees == 1)
            texte += tr(", 1 retouchée depuis, laissée telle quelle");
        else if (laissees > 1)
            texte += tr(", %1 retouchées depuis, laissées telles quelles").arg(laissees);
        d->etat->updateStatus(texte, Ordinaire);
    };
    const QString libelle =
        (annulerLot ? tr("Annuler%1: %2") : tr("Rétablir%1: %2")).arg(theme::kNbsp, restaure->libelle);
    lancerLotDeveloppement(annulerLot ? tr("Annuler") : tr("Rétablir"), libelle, std::move(elements),
                           std::move(calcul), std::move(fin), false, true);
}

bool ControleurEspaceLots::listeSuitLesReglages() const {
    // Criteria that may read the develop settings or their history: the
    // edited state, text search, rule-based collections, the side panels'
    // restrictions.
    if (d->libraryModel == nullptr) return true;
    const PhotoFilter& f = d->libraryModel->filter();
    return f.edited != 0 || !f.searchText.empty() || f.collectionId >= 0 || !f.albumIds.empty() ||
           !f.orientations.empty() || d->bibliotheque->restrictionVoletActive();
}

void ControleurEspaceLots::finDeLotDeveloppement(const std::vector<int64_t>& ids, bool enPlace) {
    // Settings do not change which photos the grid lists nor their order:
    // unless a criterion reads them, a batch of moderate size reads its rows
    // again in place, a few milliseconds at a time, and the window never
    // waits on a whole new listing. Otherwise the library is listed again in
    // the background (a blocking reload takes far longer than a frame); the
    // selection stays.
    if (enPlace && d->libraryModel != nullptr && d->bibliotheque->grid != nullptr &&
        ids.size() <= size_t(MainWindow::kLotRafraichiEnPlace) && !listeSuitLesReglages()) {
        lignesEnPlace.insert(lignesEnPlace.end(), ids.begin(), ids.end());
        if (!rafraichissementPrevu) {
            rafraichissementPrevu = true;
            QTimer::singleShot(0, fenetre_, [this] { rafraichirLignesEcrites(); });
        }
    } else if (d->libraryModel != nullptr && d->sourceListe != nullptr) {
        d->bibliotheque->applyFilters();
    } else if (d->libraryModel != nullptr) {
        d->bibliotheque->rechargerGrilleEnGardantEtat();
    }
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteursDiffere();
    if (DevelopSession* session = d->sessionDeveloppement())
        if (const std::optional<qint64> affichee = session->idPhoto())
            if (std::find(ids.begin(), ids.end(), *affichee) != ids.end()) session->resynchroniser();
}

} // namespace vantorel
