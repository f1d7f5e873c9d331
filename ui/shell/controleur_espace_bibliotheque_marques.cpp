// The window's keyboard (single keys for rating, flags, labels and views,
// and a few command shortcuts), the rating, flag and label commands on the
// targets, and the filmstrip bar of the develop page.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/options_fenetre.h"


#include "auto/lot.h"
#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/barres.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/barre_filmstrip.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/theme.h"

#include <algorithm>
#include <climits>
#include <map>
#include <unordered_set>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace vantorel {

// ---- shortcuts





// ---- rating, flag and label commands

std::pair<QList<int>, std::vector<std::int64_t>> ControleurEspaceBibliotheque::lignesEtIdsCibles() const {
    // The two lists run in parallel: first[i] is the row of the photo whose id is second[i]. Both
    // are filled in the same pass, and a row without a record is left out of both.
    std::pair<QList<int>, std::vector<std::int64_t>> cibles;
    for (int ligne : targetRows()) {
        const PhotoRecord* r = d->libraryModel->recordAt(ligne);
        if (r == nullptr) continue;  // the row went away since the selection
        cibles.first << ligne;
        cibles.second.push_back(r->id);
    }
    return cibles;
}

void ControleurEspaceBibliotheque::setRatingOnSelection(int note) { appliquerNote(note, true); }

namespace {

// A photo's mark as the undo memory keeps it.
std::string clesValeurMarque(const PhotoRecord& r, MainWindow::GenreLot genre) {
    // The three kinds of mark share one text form, so that they can be compared and kept alike: a
    // rating of 4 gives "4", a rejected flag "-1", a label its own key. A genre that is neither
    // Note nor Drapeau is taken as a colour label.
    switch (genre) {
    case MainWindow::GenreLot::Note: return std::to_string(r.rating);
    case MainWindow::GenreLot::Drapeau: return std::to_string(r.flag);
    default: return r.color_label.str();
    }
}

// One transaction for the photos: a whole selection costs one disk sync, and
// a refusal leaves every photo as it was.
bool clesEcrireValeur(Catalog& catalogue, MainWindow::GenreLot genre, const std::vector<std::int64_t>& ids,
                      const std::string& valeur) {
    // `valeur` must be in the form clesValeurMarque gives. For ratings and flags std::stoi throws
    // on text that doesn't start with a number.
    switch (genre) {
    case MainWindow::GenreLot::Note: return catalogue.setRatingOfPhotos(ids, std::stoi(valeur));
    case MainWindow::GenreLot::Drapeau: return catalogue.setFlagOfPhotos(ids, std::stoi(valeur));
    default: return catalogue.setColorLabelOfPhotos(ids, valeur);
    }
}

// The inverse of clesValeurMarque on a record in memory: after it, clesValeurMarque gives `valeur`
// back for the same genre. The catalogue isn't touched.
void clesPoserValeur(PhotoRecord& r, MainWindow::GenreLot genre, const std::string& valeur) {
    switch (genre) {
    case MainWindow::GenreLot::Note: r.rating = std::stoi(valeur); break;
    case MainWindow::GenreLot::Drapeau: r.flag = std::stoi(valeur); break;
    default: r.color_label = valeur;
    }
}

} // namespace

// Changes the listed row and nothing else. Callers that need the change stored queue their own
// write, and use this again to put the stored value back if that write is refused.
void ControleurEspaceBibliotheque::afficherMarque(GenreLot genre, qint64 id, const std::string& valeur) {
    if (d->libraryModel == nullptr) return;
    d->libraryModel->modifierLigne(d->libraryModel->rowForId(id),
                                   [&](PhotoRecord& r) { clesPoserValeur(r, genre, valeur); });
}

// The caller must keep the number returned and pass it to lacherMarques when its write ends,
// refused or not. Otherwise reposerMarques would go on showing these values over later listings.
// The rows are changed first because the list is then moved into the waiting entry.
std::uint64_t ControleurEspaceBibliotheque::montrerMarques(GenreLot genre, std::vector<std::pair<qint64, std::string>> valeurs) {
    for (const auto& [id, valeur] : valeurs) afficherMarque(genre, id, valeur);
    const std::uint64_t numero = ++d->derniereMarque;
    d->marquesEnAttente.push_back({numero, genre, std::move(valeurs)});
    return numero;
}

void ControleurEspaceBibliotheque::lacherMarques(std::uint64_t numero) {
    auto& v = d->marquesEnAttente;
    // Entries are removed by number, not by position, so writes may end while others are still
    // waiting. The order of those left is kept, and reposerMarques relies on it.
    v.erase(std::remove_if(v.begin(), v.end(), [numero](const auto& m) { return m.numero == numero; }), v.end());
}

void ControleurEspaceBibliotheque::reposerMarques() {
    // Replayed from the oldest to the newest, so the last change wins: with a rating of 3 and then
    // one of 5 waiting on the same photo, the row ends on 5.
    for (const auto& m : d->marquesEnAttente)
        for (const auto& [id, valeur] : m.valeurs) afficherMarque(m.genre, id, valeur);
}

// Goes in three steps: the old values are read from the rows, the new ones are shown and recorded
// for undo, then the write is queued. The second callback settles the result. `valeur` has the
// form clesValeurMarque gives, since it is compared with that text.
void ControleurEspaceBibliotheque::ecrireMarque(GenreLot genre, const QString& libelle, const std::vector<std::int64_t>& ids,
                              const std::string& valeur, const QString& echec) {
    if (ids.empty()) return;
    // The values before, as the rows hold them: only the photos whose mark
    // changes are recorded, and shown at once.
    std::vector<ElementEnregistre> elements;
    // Rating 3 given to photos rated 3 and 0 records one element, {"0", "3"}, for the second
    // photo. The write below still receives both ids. This loop must come before montrerMarques,
    // which overwrites the values read here.
    for (std::int64_t id : ids)
        if (const PhotoRecord* r = d->libraryModel->recordAt(d->libraryModel->rowForId(id)))
            if (std::string avant = clesValeurMarque(*r, genre); avant != valeur)
                elements.push_back({id, std::move(avant), valeur});
    std::vector<std::pair<qint64, std::string>> valeurs;
    for (const ElementEnregistre& e : elements) valeurs.emplace_back(e.id, valeur);
    const std::uint64_t enAttente = montrerMarques(genre, std::move(valeurs));
    // A copy for the refusal callback, taken before `elements` is moved into the undo memory on
    // the next line.
    auto montres = std::make_shared<std::vector<ElementEnregistre>>(elements);
    const qint64 numero = d->lots->enregistrerElements(libelle, std::move(elements), genre);
    // Raised before the write is queued, so that it is already set when that write ends.
    if (genre == GenreLot::Drapeau) d->relisterApresEcritures = true;
    fenetre_->ecrireAuCatalogue(
        [genre, ids, valeur](Catalog& c) {
            // An empty string means stored; other text is the reason of a refusal and reaches the
            // callback below as `refus`.
            return clesEcrireValeur(c, genre, ids, valeur) ? std::string() : std::string("refusée");
        },
        [this, genre, numero, montres, echec, enAttente](const QString& refus) {
            // Comes before both outcomes: once the write has ended, a new listing carries the
            // stored value and the mark must no longer be laid over it.
            lacherMarques(enAttente);
            if (refus.isEmpty()) {
                // The Auto review's rows follow the flags once stored.
                if (genre == GenreLot::Drapeau && d->modeAuto->panneauAuto != nullptr)
                    d->modeAuto->panneauAuto->actualiserChoixRevue();
                return;
            }
            // Nothing was stored: the rows still showing the change get their
            // value back, and the step leaves the undo list.
            if (numero != 0) d->lots->memoire.retirer(numero);
            // A row is put back only if it still shows this change. If a photo went from 2 to 4
            // and then to 5 before the 4 was refused, the row shows 5, differs from `apres`, and
            // is left to the later change.
            for (const ElementEnregistre& e : *montres)
                if (const PhotoRecord* r = d->libraryModel->recordAt(d->libraryModel->rowForId(e.id)))
                    if (clesValeurMarque(*r, genre) == e.apres) afficherMarque(genre, e.id, e.avant);
            updateGridToolbarSelection();
            d->etat->updateStatus(echec, Important);
        });
}

// The targets are resolved before maybeAdvanceAfterRating moves on, so the rating goes to the
// photo being left, not to the one shown next.
void ControleurEspaceBibliotheque::appliquerNote(int note, bool avancer) {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    const auto [lignes, ids] = lignesEtIdsCibles();
    // A note of 0 removes the rating and has its own wording in the undo list.
    const QString libelle = note == 0 ? tr("Retirer la note") : tr("Noter %1").arg(compteEtNom(note, tr("étoile")));
    ecrireMarque(GenreLot::Note, libelle, ids, std::to_string(note),
                 tr("Échec d'écriture de la note (disque plein ou catalogue verrouillé\u00a0?)"));
    apresMarques(GenreLot::Note);
    if (avancer) maybeAdvanceAfterRating();
}

// Moves on only in the develop page, with a single target, and unless the setting turns it off;
// with no stored setting it is on. With several targets the rating was meant for a group, and the
// view stays where it is.
void ControleurEspaceBibliotheque::maybeAdvanceAfterRating() {
    if (d->pageStack == nullptr || d->pageStack->currentIndex() != PageDeveloppement) return;
    if (targetRows().size() != 1) return;
    if (!QSettings().value(QStringLiteral("derushage/avanceApresNotation"), true).toBool()) return;
    d->developpement->navigateDetail(1);
}

// The value is stored as given: 1, -1 or 0. The wording treats anything other than 1 and -1 as
// neutral.
void ControleurEspaceBibliotheque::setFlagOnSelection(int drapeau) {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    const auto [lignes, ids] = lignesEtIdsCibles();
    const QString libelle = drapeau == 1    ? tr("Drapeau\u00a0: sélectionnée")
                            : drapeau == -1 ? tr("Drapeau\u00a0: rejetée")
                                            : tr("Drapeau\u00a0: neutre");
    ecrireMarque(GenreLot::Drapeau, libelle, ids, std::to_string(drapeau),
                 tr("Échec d'écriture du drapeau (disque plein ou catalogue verrouillé\u00a0?)"));
    apresMarques(GenreLot::Drapeau);
}

// Called right after a change is queued, and again by restaurerMarques once its write has ended.
// Ratings and labels need just the toolbar.
void ControleurEspaceBibliotheque::apresMarques(GenreLot genre) {
    updateGridToolbarSelection();
    // A filter on flags updates the grid once the flags are stored: the
    // library is listed again then, with the counts.
    if (genre == GenreLot::Drapeau) {
        d->relisterApresEcritures = true;
        fenetre_->relisterSiEcrit();
    }
}

void ControleurEspaceBibliotheque::setColorLabelOnSelection(const QString& libelle) {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    // An empty target list is announced here; for ratings and flags ecrireMarque simply returns
    // without a word.
    if (targetRows().isEmpty()) {
        d->etat->updateStatus(tr("Libellé\u00a0: aucune photo sélectionnée"), Ordinaire);
        return;
    }
    const auto [lignes, ids] = lignesEtIdsCibles();
    // An empty key goes through the same path and removes the label, recorded for undo under the
    // same wording.
    ecrireMarque(GenreLot::Libelle, tr("Libellé couleur"), ids, libelle.toStdString(),
                 tr("Échec d'écriture du libellé (disque plein ou catalogue verrouillé\u00a0?)"));
    apresMarques(GenreLot::Libelle);
}

// Undo and redo are one routine with the two values exchanged. For a rating changed from 2 to 4,
// undo expects 4 and writes 2, redo expects 2 and writes 4. A photo holding something else was
// changed since and keeps its value. The check is made twice: on the rows for the immediate
// display, then in the catalogue, which also knows the photos that aren't listed.
void ControleurEspaceBibliotheque::restaurerMarques(LotEnregistre lot, bool annulerLot) {
    // Built now because `lot` is moved away further down.
    const QString tete = (annulerLot ? tr("Annulé%1: %2") : tr("Rétabli%1: %2")).arg(theme::kNbsp, lot.libelle);
    // The rows still showing what the change left (or, to redo, what it
    // found) show the value they get back at once; the catalogue decides
    // behind the writes queued before.
    std::vector<std::pair<qint64, std::string>> valeurs;
    for (const ElementEnregistre& e : lot.elements)
        if (const PhotoRecord* r = d->libraryModel->recordAt(d->libraryModel->rowForId(e.id)))
            if (clesValeurMarque(*r, lot.genre) == (annulerLot ? e.apres : e.avant))
                valeurs.emplace_back(e.id, annulerLot ? e.avant : e.apres);
    const std::uint64_t enAttente = montrerMarques(lot.genre, std::move(valeurs));
    // Filled by the write and read by the callback that follows it; a shared pointer keeps it
    // alive for both. `laissees` counts the photos found changed, or gone from the catalogue.
    struct Issue {
        std::unordered_set<std::int64_t> ecrits;
        int laissees = 0;
        bool echec = false;
        std::vector<std::pair<std::int64_t, std::string>> stockees;  // the values of the photos not written
    };
    auto restaure = std::make_shared<LotEnregistre>(std::move(lot));
    auto issue = std::make_shared<Issue>();
    if (restaure->genre == GenreLot::Drapeau) d->relisterApresEcritures = true;
    fenetre_->ecrireAuCatalogue(
        [restaure, annulerLot, issue](Catalog& c) {
            // Grouped by the value each photo gets back.
            std::map<std::string, std::vector<std::int64_t>> parValeur;
            // One change can have covered photos with different earlier values. Undoing a rating
            // of 5 on photos that held 0, 3 and 3 gives two groups, "0" with one id and "3" with
            // two, hence two writes instead of three.
            for (const ElementEnregistre& e : restaure->elements) {
                const std::optional<PhotoRecord> r = c.photoById(e.id);
                if (!r || clesValeurMarque(*r, restaure->genre) != (annulerLot ? e.apres : e.avant)) {
                    ++issue->laissees;
                    // The row may have been shown with the restored value already, so the value
                    // really stored is kept to correct it. A photo that is gone has none to show.
                    if (r) issue->stockees.emplace_back(e.id, clesValeurMarque(*r, restaure->genre));
                    continue;
                }
                parValeur[annulerLot ? e.avant : e.apres].push_back(e.id);
            }
            for (const auto& [valeur, ids] : parValeur) {
                // Each group is written by its own call, so a refused one doesn't stop the next:
                // some photos may be restored and others not, which `ecrits` and `echec` report
                // together.
                if (clesEcrireValeur(c, restaure->genre, ids, valeur)) {
                    issue->ecrits.insert(ids.begin(), ids.end());
                    continue;
                }
                issue->echec = true;
                // A refused group still holds what it held before the attempt: the value the
                // change left for an undo, the one it found for a redo.
                for (std::int64_t id : ids)
                    for (const ElementEnregistre& e : restaure->elements)
                        if (e.id == id) issue->stockees.emplace_back(id, annulerLot ? e.apres : e.avant);
            }
            // Empty even when a group was refused: the outcome travels in `issue`, which is why
            // the callback ignores its argument.
            return std::string();
        },
        [this, restaure, annulerLot, issue, tete, enAttente](const QString&) {
            lacherMarques(enAttente);
            // Corrects the rows shown too early, after lacherMarques so that the waiting marks
            // can't cover them again.
            for (const auto& [id, valeur] : issue->stockees) afficherMarque(restaure->genre, id, valeur);
            apresMarques(restaure->genre);
            if (restaure->genre == GenreLot::Drapeau && !issue->ecrits.empty() && d->modeAuto->panneauAuto != nullptr)
                d->modeAuto->panneauAuto->actualiserChoixRevue();
            // No photo was written and no write refused: the step is given back to neither list,
            // as there is nothing left to undo or redo.
            if (issue->ecrits.empty() && !issue->echec) {
                d->etat->updateStatus(tr("%1, rien à faire%2: photos modifiées depuis").arg(tete, theme::kNbsp), Ordinaire);
                return;
            }
            // Written photos go onto the other list; those a refused write
            // left stay where they were, to be tried again.
            LotEnregistre fait{restaure->libelle, {}, lot::prochainNumeroGeste(), restaure->catalogue, restaure->genre};
            LotEnregistre reste{restaure->libelle, {}, restaure->numero, restaure->catalogue, restaure->genre};
            const std::unordered_set<std::int64_t>& ecrits = issue->ecrits;
            // `reste` receives the photos not written, those changed since included. It is given
            // back only after a refusal; otherwise the photos left as they were drop out of the
            // history, and only the written ones can be reversed.
            for (ElementEnregistre& e : restaure->elements)
                (ecrits.count(e.id) != 0 ? fait : reste).elements.push_back(std::move(e));
            if (!fait.elements.empty()) d->lots->memoire.rendre(annulerLot, std::move(fait));
            if (issue->echec && !reste.elements.empty()) d->lots->memoire.rendre(!annulerLot, std::move(reste));
            QString texte =
                tete + QStringLiteral(" (") + compteEtNom(int(ecrits.size()), tr("photo")) + QStringLiteral(")");
            const int laissees = issue->laissees;
            if (laissees == 1)
                texte += tr(", 1 modifiée depuis, laissée telle quelle");
            else if (laissees > 1)
                texte += tr(", %1 modifiées depuis, laissées telles quelles").arg(laissees);
            if (issue->echec)
                texte += tr(", écriture refusée pour les autres (disque plein ou catalogue verrouillé\u00a0?)");
            d->etat->updateStatus(texte, issue->echec ? Important : Ordinaire);
        });
}

// The profile sits beside its catalogue: "photos.db" gives "photos.db.profil-style.json". An empty
// path stays empty, since the suffix alone would name a file in the current directory.
QString ControleurEspaceBibliotheque::styleProfilePathFor(const QString& cheminCatalogue) {
    if (cheminCatalogue.isEmpty()) return QString();
    return cheminCatalogue + QStringLiteral(".profil-style.json");
}

// Empty while no catalogue is open; callers must handle that case.
QString ControleurEspaceBibliotheque::styleProfilePath() const {
    if (!d->catalog) return QString();
    return styleProfilePathFor(QString::fromStdString(d->catalog->catalogPath()));
}

// ---- filmstrip bar




}  // namespace vantorel
