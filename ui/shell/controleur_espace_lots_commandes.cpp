// The develop-settings batch commands of the selection: quarter turns, heal
// modernisation, the rendering update, the paste from the previous photo,
// and the virtual copies.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_lots.h"

#include "auto/reglages_lot.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTimer>
#include <QSettings>
#include <QStackedWidget>

#include <utility>

namespace vantorel {

// Four commands share one shape: they take the selection's elements and hand
// lancerLotDeveloppement a calcul, which turns one settings JSON into a lot::Calcul, and a fin,
// which receives the lot::Bilan and words the status line. finDeResume supplies the tail of those
// texts, as fragments that begin with a comma. Virtual copies take another path, a catalogue write
// posted through ecrireAuCatalogue. construireActionsLots makes the action and the timer that the
// preloading and the heal count rely on.
QString ControleurEspaceLots::finDeResume(const lot::Bilan& bilan, bool avecEcartees) {
    QString texte;
    if (avecEcartees && bilan.ecartees > 0)
        texte += tr(", %1 %2\u00a0: réglages illisibles")
                     .arg(bilan.ecartees)
                     .arg(accorderAdjectif(bilan.ecartees, tr("ignorée")));
    // Singular and plural are whole sentences because two participles agree at once. With
    // retouchees at 3 the tail reads ", 3 retouchées depuis, laissées telles quelles"; at 0
    // neither branch adds anything.
    if (bilan.retouchees == 1)
        texte += tr(", 1 retouchée depuis, laissée telle quelle");
    else if (bilan.retouchees > 1)
        texte += tr(", %1 retouchées depuis, laissées telles quelles").arg(bilan.retouchees);
    if (bilan.echecs > 0) texte += tr(", échec d'écriture sur %1").arg(compteEtNom(bilan.echecs, tr("photo")));
    if (bilan.annule) texte += tr(", lot annulé, le reste est intact");
    return texte;
}

// The window is the context object of these connections, so they end with it.
void ControleurEspaceLots::construireActionsLots() {
    moderniserRetouchesAction = new QAction(tr("Moderniser les retouches"), fenetre_);
    moderniserRetouchesAction->setObjectName(QStringLiteral("moderniserRetouches"));
    QObject::connect(moderniserRetouchesAction, &QAction::triggered, fenetre_, [this] { modernizeHealsOnSelection(); });
    // The develop view turns its own crop; everywhere else the selection turns.
    for (QAction* action : d->coquille.rotationActions) {
        // The position in rotationActions gives the direction: index 0 turns left (-1), and every
        // later one turns right (+1). Reordering that list would swap the commands.
        const int sens = d->coquille.rotationActions.indexOf(action) == 0 ? -1 : 1;
        QObject::connect(action, &QAction::triggered, fenetre_, [this, sens] {
            // The page is read when the action fires, not when it is connected, so the same action
            // follows the user from one page to another.
            if (d->pageStack == nullptr) return;
            if (d->pageStack->currentIndex() != PageDeveloppement)
                rotateSelection(sens);
            else if (OutilRecadrage* recadrage = d->recadrageDeveloppement();
                     recadrage != nullptr && recadrage->pivotMiroirDisponible())
                recadrage->rotateCrop(sens);
        });
    }
    for (QAction* action : d->coquille.actionsDeveloppement) {
        // Again the order of the list decides: index 1 flips the vertical axis, any other index
        // the horizontal case (false).
        const bool vertical = d->coquille.actionsDeveloppement.indexOf(action) == 1;
        QObject::connect(action, &QAction::triggered, fenetre_, [this, vertical] {
            OutilRecadrage* recadrage = d->recadrageDeveloppement();
            // Flips have no batch counterpart: away from the develop page, or while the crop tool
            // cannot pivot, the action does nothing.
            if (d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement && recadrage != nullptr &&
                recadrage->pivotMiroirDisponible())
                recadrage->flipCropAxis(vertical);
        });
    }
    // Sets the first state and tooltip of the action, so it has to come after the action is
    // created above.
    updateModernizeHealsAction();
    prechargementTextes = new QTimer(fenetre_);
    // Single shot with a 150 ms delay: each selection change restarts the countdown, so a run of
    // quick changes leads to one preload, 150 ms after the last of them.
    prechargementTextes->setSingleShot(true);
    prechargementTextes->setInterval(150);
    QObject::connect(prechargementTextes, &QTimer::timeout, fenetre_, [this] { prechargerTextesSelection(); });
    if (d->bibliotheque->grid != nullptr && d->bibliotheque->grid->selectionModel() != nullptr)
        QObject::connect(d->bibliotheque->grid->selectionModel(), &QItemSelectionModel::selectionChanged,
                prechargementTextes, qOverload<>(&QTimer::start));
    // After a batch the rows are listed again in the background: the action
    // is worded anew once they are back (and the selection with them).
    QObject::connect(
        d->libraryModel, &QAbstractItemModel::modelReset, fenetre_,
        [this] {
            // The exchange clears the flag as it reads it, so one batch causes one recount and
            // resets with no batch before them cost nothing.
            if (std::exchange(actionRetouchesAActualiser, false)) updateModernizeHealsAction();
        },
        Qt::QueuedConnection);
}

// ---- quarter turns

void ControleurEspaceLots::rotateSelection(int sens) {
    // The catalogue is tested first, so ensureWritable is not asked when none is open.
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    const QString titre = sens < 0 ? tr("Pivoter à gauche") : tr("Pivoter à droite");
    std::vector<lot::Element> elements = elementsDeLaSelection();
    if (elements.empty()) {
        d->etat->updateStatus(tr("%1\u00a0: aucune photo sélectionnée").arg(titre), Ordinaire);
        return;
    }
    // Captures the direction by value and touches neither the controller nor the window, so it
    // depends on nothing but the JSON it is given.
    auto calcul = [sens](const std::string& json) {
        lot::Calcul c;
        const int r = tournerReglagesQuartDeTour(json, sens, &c.json);
        // Codes 0 and 2 pass through and any other becomes 1, the status that
        // modernizeHealsOnSelection also gives to a text it has nothing to change in.
        c.statut = r == 0 ? 0 : (r == 2 ? 2 : 1);
        return c;
    };
    auto fin = [this, titre](const lot::Bilan& bilan) {
        const int n = int(bilan.ids.size());
        if (n == 0) {
            // The summary is rebuilt with only the retouched and failed counts. Its cancelled flag
            // is false because the sentence before it already says "annulé", which finDeResume
            // would otherwise repeat.
            d->etat->updateStatus((bilan.annule ? tr("%1\u00a0: annulé, aucune photo pivotée")
                                       : tr("%1\u00a0: rien à faire dans la sélection"))
                             .arg(titre) +
                             finDeResume(lot::Bilan{{}, {}, {}, 0, 0, false, bilan.retouchees, bilan.echecs}, false),
                         Ordinaire);
            return;
        }
        finDeLotDeveloppement(bilan.ids, false);
        d->etat->updateStatus(tr("%1\u00a0: %2 %3")
                             .arg(titre, compteEtNom(n, tr("photo")), accorderAdjectif(n, tr("pivotée"))) +
                         finDeResume(bilan, true),
                     Ordinaire);
    };
    lancerLotDeveloppement(titre, titre, std::move(elements), std::move(calcul), std::move(fin), true, true);
}

// ---- legacy heal spots

MainWindow::RetouchesHeritees ControleurEspaceLots::modernizeHealsLot() const { return d->bibliotheque->compterRetouchesSelection(false); }

void ControleurEspaceLots::prechargerTextesSelection() {
    if (!d->catalog || d->libraryModel == nullptr) return;
    // Created once and held by a shared_ptr: the background task keeps its own reference and can
    // read the counter whatever becomes of the controller.
    if (!generationPrechargement) generationPrechargement = std::make_shared<std::atomic<int>>(0);
    // Raised before the size test below, so even a small or empty selection stops the previous
    // preload. A task started at generation 4 gives up once it reads 5.
    const int generation = ++*generationPrechargement;
    std::vector<DevelopText> textes;
    for (int ligne : d->bibliotheque->targetRows())
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne); r != nullptr && r->develop_params.deferred())
            textes.push_back(r->develop_params);
    if (textes.size() < 64) return;  // read at once when asked
    // A text read here is the one the listing holds: every copy shares it.
    d->travaux(taches::Pool::Requetes)
        .lancer([textes = std::move(textes), drapeau = generationPrechargement,
                 generation](const CancelToken& jeton) {
            // The text itself is dropped; str() is called only to have the deferred text read now
            // rather than on the interface thread later.
            for (size_t i = 0; i < textes.size(); ++i) {
                // Checked at 0, 64, 128 and so on, so a stale or cancelled task may still read up
                // to 64 texts before it stops.
                if (i % 64 == 0 && (drapeau->load() != generation || jeton.cancelled())) return;
                (void)textes[i].str();
            }
        });
}

void ControleurEspaceLots::updateModernizeHealsAction() {
    if (moderniserRetouchesAction == nullptr) return;
    const RetouchesHeritees comptes = modernizeHealsLot();
    // Enabled from one photo with legacy spots upwards. At 0 the tooltip says why the action is
    // greyed out.
    moderniserRetouchesAction->setEnabled(comptes.photos > 0);
    moderniserRetouchesAction->setToolTip(comptes.photos == 0
                                                      ? tr("La sélection ne contient aucune retouche héritée.")
                                                      : tr("Repasse %1 dans le rendu amélioré, sur %2.")
                                                            .arg(compteEtNom(int(comptes.retouches), tr("retouche")),
                                                                 compteEtNom(int(comptes.photos), tr("photo"))));
}

void ControleurEspaceLots::modernizeHealsOnSelection() {
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    std::vector<lot::Element> elements = elementsDeLaSelection();
    if (elements.empty()) {
        d->etat->updateStatus(tr("Moderniser les retouches\u00a0: aucune photo sélectionnée"), Ordinaire);
        return;
    }
    auto calcul = [](const std::string& json) {
        lot::Calcul c;
        c.compte = moderniserRetouches(json, &c.json);
        // The count doubles as the test: 3 spots converted give status 0, none gives 1. The status
        // line later takes bilan.total for the spots and the number of ids for the photos.
        c.statut = c.compte > 0 ? 0 : 1;
        return c;
    };
    auto fin = [this](const lot::Bilan& bilan) {
        const int n = int(bilan.ids.size());
        if (n == 0) {
            d->etat->updateStatus((bilan.annule ? tr("Moderniser les retouches\u00a0: annulé, aucune photo modifiée")
                                       : tr("Moderniser les retouches\u00a0: rien à faire dans la sélection")) +
                             finDeResume(lot::Bilan{{}, {}, {}, 0, 0, false, bilan.retouchees, bilan.echecs}, false),
                         Ordinaire);
            return;
        }
        finDeLotDeveloppement(bilan.ids);
        d->etat->updateStatus(tr("%1 %2 sur %3")
                             .arg(compteEtNom(bilan.total, tr("retouche")),
                                  accorderAdjectif(bilan.total, tr("modernisée")), compteEtNom(n, tr("photo"))) +
                         finDeResume(bilan, false),
                     Ordinaire);
        updateModernizeHealsAction();
        // The recount above may still see the old rows. This flag asks for another after the next
        // model reset; it is set only when photos were written, since the empty case has returned.
        actionRetouchesAActualiser = true;
    };
    const QString titre = tr("Moderniser les retouches");
    lancerLotDeveloppement(titre, titre, std::move(elements), std::move(calcul), std::move(fin), true, true);
}

// ---- rendering update

void ControleurEspaceLots::mettreAJourLeRendu() {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    std::vector<lot::Element> elements = elementsDeLaSelection();
    if (elements.empty()) {
        d->etat->updateStatus(tr("Mettre à jour le rendu%1: aucune photo sélectionnée").arg(theme::kNbsp), Ordinaire);
        return;
    }
    auto fin = [this](const lot::Bilan& bilan) {
        finDeLotDeveloppement(bilan.ids);
        d->etat->updateStatus(tr("Rendu version 9 sur %1").arg(compteEtNom(int(bilan.ids.size()), tr("photo"))) +
                         finDeResume(bilan, true),
                     Ordinaire);
    };
    // The calculation needs nothing from the selection or the settings, so a plain function is
    // passed in place of a capturing lambda.
    lancerLotDeveloppement(tr("Mettre à jour le rendu"), tr("Rendu version 9"), std::move(elements),
                           calculRenduVersion9, std::move(fin), true, true);
}

// ---- paste from the previous photo

void ControleurEspaceLots::pasteSettingsFromPreviousPhoto() {
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    std::vector<lot::Element> elements = elementsDeLaSelection();
    if (elements.empty()) {
        d->etat->updateStatus(tr("Coller de la précédente\u00a0: aucune photo sélectionnée"), Ordinaire);
        return;
    }
    // "Previous" means the row just above the first selected element in the current listing, so it
    // follows the sort order and the filter in use. All the selected photos receive that one
    // source.
    const int ligne = d->libraryModel->rowForId(elements.front().id);
    // Row 0 has nothing above it and a negative row is not listed; both end here. Row 5 takes its
    // settings from row 4.
    if (ligne <= 0) {
        d->etat->updateStatus(tr("Coller de la précédente\u00a0: pas de photo avant celle-ci"), Ordinaire);
        return;
    }
    const PhotoRecord* precedente = d->libraryModel->recordAt(ligne - 1);
    if (precedente == nullptr) return;
    engine::DevelopParams source;
    const std::string& texteSource = precedente->develop_params.str();
    // An empty text is refused like a malformed one, before anything is written. The source is
    // parsed once here and copied into calcul, so the batch no longer depends on the row.
    if (texteSource.empty() || !engine::fromJson(texteSource, &source, nullptr)) {
        d->etat->updateStatus(tr("Coller de la précédente\u00a0: réglages illisibles"), Ordinaire);
        return;
    }
    // The mask of groups is read once at launch: changing the preference while the batch runs does
    // not affect it.
    const unsigned masque = QSettings()
                                .value(QStringLiteral("developpement/groupesColler"), engine::kGroupesCollerParDefaut)
                                .toUInt();
    // Copied out now because fin runs later, when the listing may have been reset and the record
    // pointer with it.
    const QString nom = QString::fromStdString(precedente->file_name);
    auto calcul = [source, masque](const std::string& json) { return calculCollage(source, masque, json); };
    auto fin = [this, nom](const lot::Bilan& bilan) {
        finDeLotDeveloppement(bilan.ids);
        d->etat->updateStatus(tr("Réglages de %1 collés sur %2").arg(nom, compteEtNom(int(bilan.ids.size()), tr("photo"))) +
                         finDeResume(bilan, true),
                     Ordinaire);
    };
    lancerLotDeveloppement(tr("Coller de la précédente"), tr("Réglages de la photo précédente"), std::move(elements),
                           std::move(calcul), std::move(fin), true, false);
}

// ---- virtual copies

void ControleurEspaceLots::createVirtualCopiesOnSelection() {
    if (!d->catalog) return;
    // Only the ids are kept, as the write runs later and reads the catalogue itself.
    std::vector<std::int64_t> ids;
    for (const PhotoRecord& r : d->bibliotheque->selectedRecords()) ids.push_back(r.id);
    if (ids.empty()) return;
    // Copied from the settings as stored behind the writes queued before.
    auto faites = std::make_shared<int>(0);
    fenetre_->ecrireAuCatalogue(
        [ids = std::move(ids), faites](Catalog& c) {
            std::string erreur;
            // A copy that fails does not stop the following ones. Of 5 ids with 2 failures, faites
            // ends at 3.
            for (std::int64_t id : ids)
                if (c.createVirtualCopy(id, &erreur)) ++*faites;
            // An error is returned only when no copy was made. With 3 of 5 made the empty string
            // means success, and the status announces 3.
            return *faites == 0 ? (erreur.empty() ? std::string("écriture refusée") : erreur) : std::string();
        },
        [this, faites](const QString& refus) {
            if (!refus.isEmpty()) {
                d->etat->updateStatus(tr("Copie virtuelle%1: %2").arg(theme::kNbsp, refus), Important);
                return;
            }
            finDeLotDeveloppement({}, false);  // new rows: listed again
            d->etat->updateStatus(tr("%1 %2").arg(compteNomEtAdjectif(*faites, tr("copie"), tr("virtuelle")),
                                         accorderAdjectif(*faites, tr("créée"))),
                         Ordinaire);
        });
}

} // namespace vantorel
