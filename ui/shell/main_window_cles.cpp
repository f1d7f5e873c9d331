// The window's keyboard (single keys for rating, flags, labels and views,
// and a few command shortcuts), the rating, flag and label commands on the
// targets, and the filmstrip bar of the develop page.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/options_fenetre.h"

#include "ui/develop/develop_view.h"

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

QAction* MainWindow::ajouterRaccourciFenetre(const QKeySequence& touche, const QString& texte,
                                             std::function<void()> action) {
    // The action belongs to the window, and addAction is what makes its key work without a menu.
    // Auto-repeat is off because a rating can move on to the next photo: a key held down would
    // otherwise go on rating the photos that follow.
    auto* a = new QAction(texte, this);
    a->setShortcut(touche);
    a->setAutoRepeat(false);
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
    addAction(a);
    // Membership of this list is what tells the single keys from the command shortcuts made
    // further down, which stay out of it.
    d->menus.gridShortcuts << a;
    return a;
}

void MainWindow::ajouterRaccourciFenetreMaj(Qt::Key touche, const QString& texte, std::function<void()> action) {
    ajouterRaccourciFenetre(QKeySequence(Qt::SHIFT | touche), texte, std::move(action));
}

void MainWindow::construireRaccourcis() {
    // The true argument asks for the move to the next photo after rating; the star buttons of the
    // filmstrip bar call the same method with false.
    ajouterRaccourciFenetre(QKeySequence(QStringLiteral("0")), tr("Retirer la note"), [this] { appliquerNote(0, true); });
    for (int n = 1; n <= 5; ++n)
        ajouterRaccourciFenetre(QKeySequence(QString::number(n)), tr("Noter %1").arg(compteEtNom(n, tr("étoile"))),
                                [this, n] { appliquerNote(n, true); });
    // Flags are stored as 1 for picked, -1 for rejected and 0 for neutral; the undo values and the
    // filmstrip bar rely on the same three numbers.
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_P), tr("Drapeau\u00a0: sélectionnée"), [this] { setFlagOnSelection(1); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_X), tr("Drapeau\u00a0: rejetée"), [this] { setFlagOnSelection(-1); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_U), tr("Drapeau\u00a0: neutre"), [this] { setFlagOnSelection(0); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_E), tr("Ouvrir en Détails"), [this] {
        // The window-wide key also fires on the other pages, so both the grid page and a valid
        // current row are checked; otherwise the key does nothing.
        if (d->pageStack->currentWidget() == d->bibliotheque.gridPage && d->bibliotheque.grid->currentIndex().isValid())
            showDetailForRow(d->bibliotheque.grid->currentIndex().row());
    });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_D), tr("Développer la photo courante"), [this] { openDetailCurrent(); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_N), tr("Vue enquête"), [this] { enterSurvey(false); });
    // Slots 0 to 3 of filmstripViewActions are photo grid, square grid, compare and detail.
    // construireBarreFilmstrip reads slots 0 to 2 to show their keys on its buttons and skips an
    // empty slot, so the shortcuts have to be built before the bar.
    d->menus.filmstripViewActions[2] =
        ajouterRaccourciFenetre(QKeySequence(Qt::Key_C), tr("Comparer"), [this] { enterCompare(false); });
    ajouterRaccourciFenetreMaj(Qt::Key_N, tr("Vue enquête (depuis le Développement)"), [this] { enterSurvey(true); });
    ajouterRaccourciFenetreMaj(Qt::Key_C, tr("Comparer (depuis le Développement)"), [this] { enterCompare(true); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_I), tr("Informations (mots-clés, IPTC)"), [this] {
        if (d->coquille.infosButton != nullptr) d->coquille.infosButton->toggle();
    });
    // One colour label key: texte is marked for translation here and translated when the action is
    // made, while cle is the untranslated value that ends up in the photo's color_label.
    struct Libelle {
        Qt::Key touche;
        const char* texte;
        const char* cle;
    };
    static const Libelle kLibelles[] = {{Qt::Key_6, QT_TR_NOOP("Libellé\u00a0: Rouge"), "red"},
                                        {Qt::Key_7, QT_TR_NOOP("Libellé\u00a0: Jaune"), "yellow"},
                                        {Qt::Key_8, QT_TR_NOOP("Libellé\u00a0: Vert"), "green"},
                                        {Qt::Key_9, QT_TR_NOOP("Libellé\u00a0: Bleu"), "blue"}};
    for (const Libelle& l : kLibelles) {
        // The key is turned into a QString of its own so that the lambda holds a copy and each of
        // the four actions keeps its own colour.
        const QString cle = QString::fromLatin1(l.cle);
        ajouterRaccourciFenetre(QKeySequence(l.touche), tr(l.texte), [this, cle] { setColorLabelOnSelection(cle); });
    }

    // Command shortcuts: not silenced with the single keys.
    auto commande = [this](const QKeySequence& touche, const QString& texte, bool repetition, auto action) {
        auto* a = new QAction(texte, this);
        // An empty sequence leaves the action without a key, yet it is still added to the window.
        // If it is given a key later, the filmstrip bar follows through QAction::changed.
        if (!touche.isEmpty()) a->setShortcut(touche);
        if (!repetition) a->setAutoRepeat(false);
        connect(a, &QAction::triggered, this, action);
        addAction(a);
        return a;
    };
    commande(QKeySequence(Qt::CTRL | Qt::Key_K), tr("Palette de commandes"), true, [this] { openCommandPalette(); });
    commande(QKeySequence(Qt::CTRL | Qt::Key_1), tr("Mode Grille"), true, [this] { showLibrarySpace(); });
    d->menus.retoucheAction =
        commande(QKeySequence(Qt::CTRL | Qt::Key_2), tr("Retouche"), true, [this] { openDetailCurrent(); });
    d->menus.filmstripViewActions[3] = commande(QKeySequence(), tr("Détail"), true, [this] { ouvrirConsultation(0); });
    d->menus.filmstripViewActions[0] = commande(QKeySequence(), GridToolbar::libelleVue(GridToolbar::Vue::GrillePhoto),
                                                false, [this] { afficherGrille(false); });
    d->menus.filmstripViewActions[1] = commande(QKeySequence(), GridToolbar::libelleVue(GridToolbar::Vue::GrilleCarree),
                                                false, [this] { afficherGrille(true); });
    // The masks action was made with the develop toolbar; K is its key.
    d->coquille.masquesAction->setShortcut(QKeySequence(Qt::Key_K));
    // This action goes through neither helper: it must already exist when the shortcuts are built,
    // and it does not join gridShortcuts.
    d->coquille.masquesAction->setAutoRepeat(false);
    connect(d->coquille.masquesAction, &QAction::triggered, this, &MainWindow::commandeMasques);
    addAction(d->coquille.masquesAction);
    commande(QKeySequence::Find, tr("Rechercher un nom de fichier"), true, [this] {
        if (d->pageStack->currentWidget() == d->bibliotheque.gridPage && d->coquille.searchField != nullptr)
            ouvrirRecherche();
    });

    // The grid's and its toolbar's own rating and flag requests.
    connect(d->bibliotheque.grid, &JustifiedGridView::ratingRequested, this, &MainWindow::setRatingOnSelection);
    connect(d->bibliotheque.grid, &JustifiedGridView::flagRequested, this, &MainWindow::setFlagOnSelection);
    // The toolbar is optional, the grid is not. Ratings from both arrive through
    // setRatingOnSelection, so they follow the same path as the number keys, advance included.
    if (d->bibliotheque.gridToolbar != nullptr) {
        connect(d->bibliotheque.gridToolbar, &GridToolbar::ratingRequested, this, &MainWindow::setRatingOnSelection);
        connect(d->bibliotheque.gridToolbar, &GridToolbar::flagRequested, this, &MainWindow::setFlagOnSelection);
    }
}

void MainWindow::commandeMasques() {
    // openDetailCurrent can leave the page unchanged, for instance with no photo to open, so the
    // page index is tested again below instead of taking the opening for granted.
    if (d->pageStack->currentIndex() != PageDeveloppement) openDetailCurrent();
    if (d->developView != nullptr && d->pageStack->currentIndex() == PageDeveloppement) {
        d->developView->onToolRailSelected(QStringLiteral("masks"));
        // Focus goes to the develop view so that the keys pressed next reach it and not the widget
        // that had the focus before.
        d->developView->setFocus(Qt::OtherFocusReason);
        return;
    }
    updateStatus(tr("Masques et retouches locales\u00a0: ouvrez d'abord une photo"), Ordinaire);
}

// ---- rating, flag and label commands

std::pair<QList<int>, std::vector<std::int64_t>> MainWindow::lignesEtIdsCibles() const {
    // The two lists run in parallel: the id at position i belongs to the row at position i. Both
    // can come back shorter than targetRows(), or empty, when records have gone.
    std::pair<QList<int>, std::vector<std::int64_t>> cibles;
    for (int ligne : targetRows()) {
        const PhotoRecord* r = d->libraryModel->recordAt(ligne);
        if (r == nullptr) continue;  // the row went away since the selection
        cibles.first << ligne;
        cibles.second.push_back(r->id);
    }
    return cibles;
}

// Slot for the signals of the grid and its toolbar, which carry a rating and nothing else.
void MainWindow::setRatingOnSelection(int note) { appliquerNote(note, true); }

namespace {

// A photo's mark as the undo memory keeps it.
std::string clesValeurMarque(const PhotoRecord& r, MainWindow::GenreLot genre) {
    // All three kinds of mark travel as text so that undo, the pending list and the writes share
    // one type. A rating of 3 becomes "3", a rejected flag "-1", and a label stays as it is; marks
    // are compared as these strings, so every producer must use the same form.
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
    // For ratings and flags the text has to come from std::to_string, as in clesValeurMarque:
    // std::stoi throws when it finds no number.
    switch (genre) {
    case MainWindow::GenreLot::Note: return catalogue.setRatingOfPhotos(ids, std::stoi(valeur));
    case MainWindow::GenreLot::Drapeau: return catalogue.setFlagOfPhotos(ids, std::stoi(valeur));
    default: return catalogue.setColorLabelOfPhotos(ids, valeur);
    }
}

// The reverse of clesValeurMarque, on the record in memory; the catalogue is written separately by
// clesEcrireValeur.
void clesPoserValeur(PhotoRecord& r, MainWindow::GenreLot genre, const std::string& valeur) {
    switch (genre) {
    case MainWindow::GenreLot::Note: r.rating = std::stoi(valeur); break;
    case MainWindow::GenreLot::Drapeau: r.flag = std::stoi(valeur); break;
    default: r.color_label = valeur;
    }
}

} // namespace

// Changes what the list shows and nothing in the catalogue, which lets a mark appear before its
// write is done and be taken back if the write is refused.
void MainWindow::afficherMarque(GenreLot genre, qint64 id, const std::string& valeur) {
    if (d->libraryModel == nullptr) return;
    d->libraryModel->modifierLigne(d->libraryModel->rowForId(id),
                                   [&](PhotoRecord& r) { clesPoserValeur(r, genre, valeur); });
}

// Shows the values and keeps them as pending under a new number, so that reposerMarques can show
// them again while the write is still waiting. An empty list gets a number too, so callers can
// release it without a test. Each number must be given to lacherMarques once the write has ended,
// whether it succeeded or not; a forgotten one would keep putting an old value back.
std::uint64_t MainWindow::montrerMarques(GenreLot genre, std::vector<std::pair<qint64, std::string>> valeurs) {
    for (const auto& [id, valeur] : valeurs) afficherMarque(genre, id, valeur);
    const std::uint64_t numero = ++d->derniereMarque;
    d->marquesEnAttente.push_back({numero, genre, std::move(valeurs)});
    return numero;
}

void MainWindow::lacherMarques(std::uint64_t numero) {
    auto& v = d->marquesEnAttente;
    v.erase(std::remove_if(v.begin(), v.end(), [numero](const auto& m) { return m.numero == numero; }), v.end());
}

// Goes through the pending changes oldest first, so the latest one wins: a photo rated 3 and then
// 5, with both writes still waiting, ends up showing 5.
void MainWindow::reposerMarques() {
    for (const auto& m : d->marquesEnAttente)
        for (const auto& [id, valeur] : m.valeurs) afficherMarque(m.genre, id, valeur);
}

// Common path of the rating, flag and label commands. The rows change first, then the step is
// recorded for undo, then the write is queued; the completion handler either confirms all this or
// takes it back. Callers therefore return before the outcome is known, and a refusal is reported
// later through echec.
void MainWindow::ecrireMarque(GenreLot genre, const QString& libelle, const std::vector<std::int64_t>& ids,
                              const std::string& valeur, const QString& echec) {
    if (ids.empty()) return;
    // The values before, as the rows hold them: only the photos whose mark
    // changes are recorded, and shown at once.
    std::vector<ElementEnregistre> elements;
    // Rating three photos that hold 2, 3 and 3 with a 3 records one element, the first photo, so
    // undo will not touch the other two. The write below still takes all the ids.
    for (std::int64_t id : ids)
        if (const PhotoRecord* r = d->libraryModel->recordAt(d->libraryModel->rowForId(id)))
            if (std::string avant = clesValeurMarque(*r, genre); avant != valeur)
                elements.push_back({id, std::move(avant), valeur});
    std::vector<std::pair<qint64, std::string>> valeurs;
    for (const ElementEnregistre& e : elements) valeurs.emplace_back(e.id, valeur);
    const std::uint64_t enAttente = montrerMarques(genre, std::move(valeurs));
    // This copy has to be made before elements is moved into the undo record on the next line: the
    // completion handler needs the earlier values to roll the rows back.
    auto montres = std::make_shared<std::vector<ElementEnregistre>>(elements);
    const qint64 numero = enregistrerElements(libelle, std::move(elements), genre);
    if (genre == GenreLot::Drapeau) d->relisterApresEcritures = true;
    // The first function runs against the catalogue and returns an empty string for success; the
    // second receives that string. ids and valeur are captured by copy because they are references
    // to the caller's variables, which may be gone when the queued write runs.
    ecrireAuCatalogue(
        [genre, ids, valeur](Catalog& c) {
            return clesEcrireValeur(c, genre, ids, valeur) ? std::string() : std::string("refusée");
        },
        [this, genre, numero, montres, echec, enAttente](const QString& refus) {
            // Released first in both outcomes: from here on either the catalogue holds the value
            // or the rows are about to lose it.
            lacherMarques(enAttente);
            if (refus.isEmpty()) {
                // The Auto review's rows follow the flags once stored.
                if (genre == GenreLot::Drapeau && d->modeAuto.panneauAuto != nullptr)
                    d->modeAuto.panneauAuto->actualiserChoixRevue();
                return;
            }
            // Nothing was stored: the rows still showing the change get their
            // value back, and the step leaves the undo list.
            if (numero != 0) d->lots.memoire.retirer(numero);
            // The test against e.apres protects a newer change. If a photo went from 2 to 4 and
            // that write is refused, a row showing 4 returns to 2, but a row the user has since
            // set to 5 keeps its 5.
            for (const ElementEnregistre& e : *montres)
                if (const PhotoRecord* r = d->libraryModel->recordAt(d->libraryModel->rowForId(e.id)))
                    if (clesValeurMarque(*r, genre) == e.apres) afficherMarque(genre, e.id, e.avant);
            updateGridToolbarSelection();
            updateStatus(echec, Important);
        });
}

// The targets are read once, before anything moves. The advance comes last because it changes the
// current photo, while the write and the toolbar refresh concern the photo being left.
void MainWindow::appliquerNote(int note, bool avancer) {
    if (!d->catalog || !ensureWritable()) return;
    const auto [lignes, ids] = lignesEtIdsCibles();
    const QString libelle = note == 0 ? tr("Retirer la note") : tr("Noter %1").arg(compteEtNom(note, tr("étoile")));
    ecrireMarque(GenreLot::Note, libelle, ids, std::to_string(note),
                 tr("Échec d'écriture de la note (disque plein ou catalogue verrouillé\u00a0?)"));
    apresMarques(GenreLot::Note);
    if (avancer) maybeAdvanceAfterRating();
}

void MainWindow::maybeAdvanceAfterRating() {
    // Three conditions must hold: the develop page is showing, there is exactly one target, and
    // the setting, on by default, has not been turned off. A rating given to several photos or
    // from the grid stays where it is.
    if (d->pageStack == nullptr || d->pageStack->currentIndex() != PageDeveloppement) return;
    if (targetRows().size() != 1) return;
    if (!QSettings().value(QStringLiteral("derushage/avanceApresNotation"), true).toBool()) return;
    navigateDetail(1);
}

void MainWindow::setFlagOnSelection(int drapeau) {
    if (!d->catalog || !ensureWritable()) return;
    const auto [lignes, ids] = lignesEtIdsCibles();
    // Any value other than 1 and -1 is named neutral in the undo list. Unlike a rating, a flag
    // does not move on to the next photo.
    const QString libelle = drapeau == 1    ? tr("Drapeau\u00a0: sélectionnée")
                            : drapeau == -1 ? tr("Drapeau\u00a0: rejetée")
                                            : tr("Drapeau\u00a0: neutre");
    ecrireMarque(GenreLot::Drapeau, libelle, ids, std::to_string(drapeau),
                 tr("Échec d'écriture du drapeau (disque plein ou catalogue verrouillé\u00a0?)"));
    apresMarques(GenreLot::Drapeau);
}

// Reached both right after a write is queued, from the three commands, and after the writes are
// done, from restaurerMarques. Ratings and labels stop at the toolbar refresh.
void MainWindow::apresMarques(GenreLot genre) {
    updateGridToolbarSelection();
    // A filter on flags updates the grid once the flags are stored: the
    // library is listed again then, with the counts.
    if (genre == GenreLot::Drapeau) {
        d->relisterApresEcritures = true;
        relisterSiEcrit();
    }
}

void MainWindow::setColorLabelOnSelection(const QString& libelle) {
    if (!d->catalog || !ensureWritable()) return;
    // With no target, a label command says so in the status bar, where the rating and flag
    // commands simply write nothing.
    if (targetRows().isEmpty()) {
        updateStatus(tr("Libellé\u00a0: aucune photo sélectionnée"), Ordinaire);
        return;
    }
    const auto [lignes, ids] = lignesEtIdsCibles();
    ecrireMarque(GenreLot::Libelle, tr("Libellé couleur"), ids, libelle.toStdString(),
                 tr("Échec d'écriture du libellé (disque plein ou catalogue verrouillé\u00a0?)"));
    apresMarques(GenreLot::Libelle);
}

// Undoes a step when annulerLot is true and redoes it otherwise. A photo gets its value back only
// if it still holds what the step left there: after a change from 2 to 4, undo returns a 4 to 2
// but leaves alone a photo since rated 5. The rows are tested first for immediate display, then
// the catalogue for the real decision. The lot is taken by value because its elements are moved
// on.
void MainWindow::restaurerMarques(LotEnregistre lot, bool annulerLot) {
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
    // Filled by the function that works on the catalogue and read by the completion handler, which
    // share it through the pointer below. laissees counts the photos changed since the step, or no
    // longer in the catalogue.
    struct Issue {
        std::unordered_set<std::int64_t> ecrits;
        int laissees = 0;
        bool echec = false;
        std::vector<std::pair<std::int64_t, std::string>> stockees;  // the values of the photos not written
    };
    // lot is emptied here, so everything after this line reads restaure, which both functions keep
    // alive; the status text above took the label before the move.
    auto restaure = std::make_shared<LotEnregistre>(std::move(lot));
    auto issue = std::make_shared<Issue>();
    if (restaure->genre == GenreLot::Drapeau) d->relisterApresEcritures = true;
    ecrireAuCatalogue(
        [restaure, annulerLot, issue](Catalog& c) {
            // Grouped by the value each photo gets back.
            std::map<std::string, std::vector<std::int64_t>> parValeur;
            for (const ElementEnregistre& e : restaure->elements) {
                const std::optional<PhotoRecord> r = c.photoById(e.id);
                // The catalogue is asked rather than the rows, since writes queued earlier have
                // been applied by now. A photo that no longer exists is counted as left alone but
                // has no stored value to show again.
                if (!r || clesValeurMarque(*r, restaure->genre) != (annulerLot ? e.apres : e.avant)) {
                    ++issue->laissees;
                    if (r) issue->stockees.emplace_back(e.id, clesValeurMarque(*r, restaure->genre));
                    continue;
                }
                // Undoing a rating of 3 on photos that held 1, 2 and 1 gives two groups, "1" with
                // two photos and "2" with one, hence two writes.
                parValeur[annulerLot ? e.avant : e.apres].push_back(e.id);
            }
            for (const auto& [valeur, ids] : parValeur) {
                // Each group is a write of its own, so one can be refused after another has gone
                // through; ecrits and echec together describe such a partial result.
                if (clesEcrireValeur(c, restaure->genre, ids, valeur)) {
                    issue->ecrits.insert(ids.begin(), ids.end());
                    continue;
                }
                issue->echec = true;
                // The first loop found these photos holding the value the step left, and the
                // refused write changed nothing, so that same value is what their rows must show
                // again.
                for (std::int64_t id : ids)
                    for (const ElementEnregistre& e : restaure->elements)
                        if (e.id == id) issue->stockees.emplace_back(id, annulerLot ? e.apres : e.avant);
            }
            // The string stays empty even after a refusal: the outcome is in issue, which is why
            // the completion handler ignores its argument.
            return std::string();
        },
        [this, restaure, annulerLot, issue, tete, enAttente](const QString&) {
            lacherMarques(enAttente);
            // The rows were changed in advance; those whose photo was not written now go back to
            // what the catalogue holds.
            for (const auto& [id, valeur] : issue->stockees) afficherMarque(restaure->genre, id, valeur);
            apresMarques(restaure->genre);
            if (restaure->genre == GenreLot::Drapeau && !issue->ecrits.empty() && d->modeAuto.panneauAuto != nullptr)
                d->modeAuto.panneauAuto->actualiserChoixRevue();
            // Every photo has changed or gone, and nothing was refused: returning here hands the
            // step to neither list, as there is nothing left to undo or redo.
            if (issue->ecrits.empty() && !issue->echec) {
                updateStatus(tr("%1, rien à faire%2: photos modifiées depuis").arg(tete, theme::kNbsp), Ordinaire);
                return;
            }
            // Written photos go onto the other list; those a refused write
            // left stay where they were, to be tried again.
            LotEnregistre fait{restaure->libelle, {}, lot::prochainNumeroGeste(), restaure->catalogue, restaure->genre};
            LotEnregistre reste{restaure->libelle, {}, restaure->numero, restaure->catalogue, restaure->genre};
            const std::unordered_set<std::int64_t>& ecrits = issue->ecrits;
            // Photos changed since the step also fall into reste, but reste is handed back only
            // after a refused write; on the next try they are tested against the catalogue again.
            // The elements of restaure are spent after this loop.
            for (ElementEnregistre& e : restaure->elements)
                (ecrits.count(e.id) != 0 ? fait : reste).elements.push_back(std::move(e));
            if (!fait.elements.empty()) d->lots.memoire.rendre(annulerLot, std::move(fait));
            if (issue->echec && !reste.elements.empty()) d->lots.memoire.rendre(!annulerLot, std::move(reste));
            QString texte =
                tete + QStringLiteral(" (") + compteEtNom(int(ecrits.size()), tr("photo")) + QStringLiteral(")");
            const int laissees = issue->laissees;
            if (laissees == 1)
                texte += tr(", 1 modifiée depuis, laissée telle quelle");
            else if (laissees > 1)
                texte += tr(", %1 modifiées depuis, laissées telles quelles").arg(laissees);
            if (issue->echec)
                texte += tr(", écriture refusée pour les autres (disque plein ou catalogue verrouillé\u00a0?)");
            updateStatus(texte, issue->echec ? Important : Ordinaire);
        });
}

QString MainWindow::styleProfilePathFor(const QString& cheminCatalogue) {
    // Without this test an empty path would give a file name made of the suffix alone. Otherwise
    // the suffix is added to the whole name: "photos.db" gives "photos.db.profil-style.json".
    if (cheminCatalogue.isEmpty()) return QString();
    return cheminCatalogue + QStringLiteral(".profil-style.json");
}

QString MainWindow::styleProfilePath() const {
    if (!d->catalog) return QString();
    return styleProfilePathFor(QString::fromStdString(d->catalog->catalogPath()));
}

// ---- filmstrip bar

void MainWindow::construireBarreFilmstrip() {
    // The develop view takes it in above its filmstrip; without one it is
    // lodged at the foot of the develop page.
    QWidget* pageDev = d->pageStack->widget(PageDeveloppement);
    d->developpement.filmstripBar = new BarreFilmstrip(pageDev);
    BarreFilmstrip* barre = d->developpement.filmstripBar;

    // The bar has buttons for the first three views only; the detail action in slot 3 has none.
    // Each button shows its action's current key and follows it when the shortcut changes.
    for (int n = 0; n < 3; ++n) {
        if (QAction* vue = d->menus.filmstripViewActions[n]) {
            barre->marquerVue(n, vue->shortcut());
            connect(vue, &QAction::changed, barre, [barre, vue, n] { barre->marquerVue(n, vue->shortcut()); });
        }
    }
    connect(barre->boutonVue(0), &QToolButton::clicked, this, [this] { afficherGrille(false); });
    connect(barre->boutonVue(1), &QToolButton::clicked, this, [this] { afficherGrille(true); });
    // The button passes true, like Shift+C, whereas the action in slot 2 passes false; that is why
    // the buttons call the methods directly instead of triggering the actions.
    connect(barre->boutonVue(2), &QToolButton::clicked, this, [this] { enterCompare(true); });

    // Screen proof of the toggle: "ax" goes through the accessibility layer.
    const QString preuve = optionsFenetre().preuveFilmstrip;
    if (!preuve.isEmpty()) {
        QTimer::singleShot(7000, Qt::CoarseTimer, this, [this, preuve] {
            QToolButton* bascule = d->developpement.filmstripBar->bascule();
            // Reads the button state and the strip's visibility separately, so the printed line
            // shows whether the two agree.
            auto mots = [this, bascule] {
                return std::pair(QByteArray(bascule->isChecked() ? "coche" : "decoche"),
                                 QByteArray(d->developpement.filmstripBar->bandeVisible() ? "visible" : "masquee"));
            };
            if (preuve == QLatin1String("ax")) {
                QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(bascule);
                QAccessibleActionInterface* actions = ai != nullptr ? ai->actionInterface() : nullptr;
                const QStringList noms = actions != nullptr ? actions->actionNames() : QStringList();
                std::fprintf(stderr, "[preuve] bouton bande : actions accessibles = %s\n",
                             noms.isEmpty() ? "aucune" : noms.join(QLatin1Char(',')).toUtf8().constData());
                // noms is also empty when the interface or its action part is null, so this one
                // test guards the call on actions. The toggle action is preferred, the first one
                // offered being the fallback.
                if (!noms.isEmpty())
                    actions->doAction(noms.contains(QAccessibleActionInterface::toggleAction())
                                          ? QAccessibleActionInterface::toggleAction()
                                          : noms.first());
                const auto [coche, bande] = mots();
                std::fprintf(stderr, "[preuve] apres l'appui accessible : bouton %s, bande %s\n", coche.constData(),
                             bande.constData());
                // Stops here: the click below would toggle the strip a second time and undo the
                // accessible press.
                return;
            }
            bascule->click();
            const auto [coche, bande] = mots();
            std::fprintf(stderr, "[preuve] apres le clic : bouton %s, bande %s\n", coche.constData(), bande.constData());
            if (preuve == QLatin1String("f"))
                QTimer::singleShot(1500, this, [this] {
                    // The key goes to whichever widget holds the bar at that moment, since the bar
                    // may have moved from the page into the develop view.
                    QWidget* cible = d->developpement.filmstripBar->parentWidget();
                    QKeyEvent appui(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
                    QApplication::sendEvent(cible, &appui);
                });
        });
    }

    for (int n = 0; n < 5; ++n)
        connect(barre->bouton(n), &QToolButton::clicked, this, [this, n] {
            // Clicking the star already shown removes the rating. With noteBarre at 3, the third
            // button (n = 2) sends 0 and the fourth (n = 3) sends 4. A mixed selection has
            // noteBarre at -1, which matches no star, so the click always sets a rating. The false
            // keeps the current photo in place.
            appliquerNote(d->developpement.noteBarre == n + 1 ? 0 : n + 1, false);
            actualiserBarreFilmstrip();
        });
    connect(barre->bouton(BarreFilmstrip::Retenir), &QToolButton::clicked, this, [this] {
        setFlagOnSelection(1);
        actualiserBarreFilmstrip();
    });
    connect(barre->bouton(BarreFilmstrip::EnleverDrapeau), &QToolButton::clicked, this, [this] {
        setFlagOnSelection(0);
        actualiserBarreFilmstrip();
    });
    connect(barre->bouton(BarreFilmstrip::Copier), &QToolButton::clicked, this, &MainWindow::copySettingsFromSelection);
    connect(barre->bouton(BarreFilmstrip::Coller), &QToolButton::clicked, this, &MainWindow::pasteSettingsOnSelection);

    barre->installEventFilter(this);
    if (d->pileTravaux != nullptr) QTimer::singleShot(0, this, [this] { d->pileTravaux->placer(); });

    // A command on many photos changes many rows: one refresh for them all.
    connect(d->libraryModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // The first relevant change queues a refresh and raises barreEnFile; later ones
                // return here until actualiserBarreFilmstrip lowers it. Rating 200 photos can thus
                // send 200 signals and cost one refresh.
                if (d->developpement.barreEnFile) return;
                // In Qt an empty role list means that any role may have changed, so it counts as a
                // rating or flag change.
                if (!roles.isEmpty() && !roles.contains(LibraryModel::RatingRole) && !roles.contains(LibraryModel::FlagRole))
                    return;
                d->developpement.barreEnFile = true;
                QMetaObject::invokeMethod(this, [this] { actualiserBarreFilmstrip(); }, Qt::QueuedConnection);
            });
    // The develop page's targets follow the grid's current row.
    connect(d->bibliotheque.grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (d->pageStack->currentIndex() == PageDeveloppement) actualiserBarreFilmstrip();
    });
    // The develop photo is remembered across a reset by the list handling;
    // the bar shows the state of the moment.
    connect(d->libraryModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { actualiserBarreFilmstrip(); });
    connect(d->libraryModel, &QAbstractItemModel::modelReset, this, [this] { actualiserBarreFilmstrip(); });
    connect(d->pageStack, &QStackedWidget::currentChanged, this, [this] { actualiserBarreFilmstrip(); });
    theme::attacherGesteApparence(barre, [this] { actualiserBarreFilmstrip(); });

    const int note = optionsFenetre().noteBarre.value_or(0);
    // A missing option becomes 0 and falls outside the range, as does any value above 5. The note
    // is given through a real click on its star, so a photo that already has that rating loses it.
    if (note >= 1 && note <= 5)
        QTimer::singleShot(6000, Qt::CoarseTimer, this, [this, note] {
            if (d->developpement.filmstripBar != nullptr) d->developpement.filmstripBar->bouton(note - 1)->click();
        });
}

BarreFilmstrip* MainWindow::barreFilmstrip() const {
    // Asking for the bar can first bring the develop view into being, which changes the window;
    // hence the const_cast in a const method. The result can still be null.
    const_cast<MainWindow*>(this)->assurerVueDeveloppement();
    return d->developpement.filmstripBar.data();
}

void MainWindow::actualiserBarreFilmstrip() {
    // Lowered before the early return: left raised, it would make the dataChanged handler ignore
    // every later change.
    d->developpement.barreEnFile = false;
    if (d->developpement.filmstripBar == nullptr) return;
    // The records are read in place: a large selection is not copied.
    std::vector<const PhotoRecord*> cibles;
    // These pointers lead into the model's own records, so they must not outlive this call or any
    // change to the model.
    for (int ligne : targetRows())
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) cibles.push_back(r);
    BarreFilmstrip::Etat etat;
    etat.actif = !cibles.empty();
    if (etat.actif) {
        etat.note = cibles.front()->rating;
        etat.drapeau = cibles.front()->flag;
        // The first photo sets the reference and any difference replaces it with a mark for mixed
        // values: ratings 3, 3 and 5 give -1, flags 1 and 0 give 2. Neither is a value a command
        // sets, so once mixed, the state stays mixed to the end of the loop.
        for (const PhotoRecord* r : cibles) {
            if (r->rating != etat.note) etat.note = -1;
            if (r->flag != etat.drapeau) etat.drapeau = 2;
        }
    }
    // Kept for the star buttons, which compare against it to decide between setting and removing a
    // rating.
    d->developpement.noteBarre = etat.note;
    // Copied settings count whether they are in this window's memory or were stored in QSettings,
    // which lasts from one run to the next.
    etat.arme = !d->developpement.reglagesCopies.isEmpty() ||
                !QSettings().value(QStringLiteral("developpement/reglagesCopies")).toString().isEmpty();
    d->developpement.filmstripBar->appliquerEtat(etat);
}

}  // namespace vantorel
