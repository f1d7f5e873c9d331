// The window-wide keys: shortcuts that act on the library and the develop page alike.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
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

// Creates the window's keyboard actions and connects the grid's rating and flag requests to the
// library. Two families are kept apart: single keys and their Shift variants pass through this
// helper and join the shared gridShortcuts list, while command shortcuts are built by a local
// function and stay out of it. Some actions are also stored in the menus' state under fixed
// positions, where other parts of the window find them. The toolbar's masks action, the grid and
// the page stack must exist before the construction runs.
QAction* MainWindow::ajouterRaccourciFenetre(const QKeySequence& touche, const QString& texte,
                                             std::function<void()> action) {
    auto* a = new QAction(texte, this);
    a->setShortcut(touche);
    // A key held down acts once instead of repeating the rating, flag or change of view.
    a->setAutoRepeat(false);
    // triggered() carries a checked state that these actions have no use for; the inner lambda
    // drops it, so callers can pass functions without arguments.
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
    // An action's shortcut works only once the action belongs to a widget; having the window as
    // parent is not enough.
    addAction(a);
    d->menus->gridShortcuts << a;
    return a;
}

void MainWindow::ajouterRaccourciFenetreMaj(Qt::Key touche, const QString& texte, std::function<void()> action) {
    ajouterRaccourciFenetre(QKeySequence(Qt::SHIFT | touche), texte, std::move(action));
}

// Meant to run once per window: a second call would add a second action for each key, and Qt
// triggers neither of two actions that share a key in the same context.
void MainWindow::construireRaccourcis() {
    ajouterRaccourciFenetre(QKeySequence(QStringLiteral("0")), tr("Retirer la note"), [this] { d->bibliotheque->appliquerNote(0, true); });
    // The loop covers 1 to 5, with n captured by value so that each key keeps its own rating. 0 is
    // apart because its label speaks of removing the rating.
    for (int n = 1; n <= 5; ++n)
        ajouterRaccourciFenetre(QKeySequence(QString::number(n)), tr("Noter %1").arg(compteEtNom(n, tr("étoile"))),
                                [this, n] { d->bibliotheque->appliquerNote(n, true); });
    // Flags are numbers here: 1 for picked, -1 for rejected, 0 for neutral.
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_P), tr("Drapeau\u00a0: sélectionnée"), [this] { d->bibliotheque->setFlagOnSelection(1); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_X), tr("Drapeau\u00a0: rejetée"), [this] { d->bibliotheque->setFlagOnSelection(-1); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_U), tr("Drapeau\u00a0: neutre"), [this] { d->bibliotheque->setFlagOnSelection(0); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_E), tr("Ouvrir en Détails"), [this] {
        // The key is active on every page, so the handler itself checks that the grid page is in
        // front and that it has a current photo.
        if (d->pageStack->currentWidget() == d->bibliotheque->gridPage && d->bibliotheque->grid->currentIndex().isValid())
            d->developpement->showDetailForRow(d->bibliotheque->grid->currentIndex().row());
    });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_D), tr("Développer la photo courante"), [this] { d->developpement->openDetailCurrent(); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_N), tr("Vue enquête"), [this] { enterSurvey(false); });
    // Positions in this array are fixed: 0 is the photo grid, 1 the square grid, 2 the comparison,
    // 3 the detail. This one alone has a single key, so it is also in the gridShortcuts list.
    d->menus->filmstripViewActions[2] =
        ajouterRaccourciFenetre(QKeySequence(Qt::Key_C), tr("Comparer"), [this] { enterCompare(false); });
    // The argument tells where the review was asked from: true for the develop page, false for the
    // plain keys.
    ajouterRaccourciFenetreMaj(Qt::Key_N, tr("Vue enquête (depuis le Développement)"), [this] { enterSurvey(true); });
    ajouterRaccourciFenetreMaj(Qt::Key_C, tr("Comparer (depuis le Développement)"), [this] { enterCompare(true); });
    ajouterRaccourciFenetre(QKeySequence(Qt::Key_I), tr("Informations (mots-clés, IPTC)"), [this] {
        if (d->coquille.infosButton != nullptr) d->coquille.infosButton->toggle();
    });
    // One row per colour: the key, the text to translate and the untranslated name used as the
    // label's value.
    struct Libelle {
        Qt::Key touche;
        const char* texte;
        const char* cle;
    };
    // The table is static and built once, so QT_TR_NOOP merely marks the texts for extraction;
    // tr() translates them in the loop below. Key 6, for instance, sets "red".
    static const Libelle kLibelles[] = {{Qt::Key_6, QT_TR_NOOP("Libellé\u00a0: Rouge"), "red"},
                                        {Qt::Key_7, QT_TR_NOOP("Libellé\u00a0: Jaune"), "yellow"},
                                        {Qt::Key_8, QT_TR_NOOP("Libellé\u00a0: Vert"), "green"},
                                        {Qt::Key_9, QT_TR_NOOP("Libellé\u00a0: Bleu"), "blue"}};
    for (const Libelle& l : kLibelles) {
        // Copied into a QString that the lambda captures by value, so the action does not depend
        // on the loop variable.
        const QString cle = QString::fromLatin1(l.cle);
        ajouterRaccourciFenetre(QKeySequence(l.touche), tr(l.texte), [this, cle] { d->bibliotheque->setColorLabelOnSelection(cle); });
    }

    // Command shortcuts: not silenced with the single keys.
    auto commande = [this](const QKeySequence& touche, const QString& texte, bool repetition, auto action) {
        auto* a = new QAction(texte, this);
        // An empty sequence makes an action without a key, to be triggered from elsewhere, as the
        // filmstrip's view actions below are.
        if (!touche.isEmpty()) a->setShortcut(touche);
        if (!repetition) a->setAutoRepeat(false);
        connect(a, &QAction::triggered, this, action);
        addAction(a);
        return a;
    };
    commande(QKeySequence(Qt::CTRL | Qt::Key_K), tr("Palette de commandes"), true, [this] { d->menus->openCommandPalette(); });
    commande(QKeySequence(Qt::CTRL | Qt::Key_1), tr("Mode Grille"), true, [this] { showLibrarySpace(); });
    d->menus->retoucheAction =
        commande(QKeySequence(Qt::CTRL | Qt::Key_2), tr("Retouche"), true, [this] { d->developpement->openDetailCurrent(); });
    // Detail and the two grids have no key here but are still actions of the window, kept at their
    // positions beside the comparison.
    d->menus->filmstripViewActions[3] = commande(QKeySequence(), tr("Détail"), true, [this] { ouvrirConsultation(0); });
    d->menus->filmstripViewActions[0] = commande(QKeySequence(), GridToolbar::libelleVue(GridToolbar::Vue::GrillePhoto),
                                                false, [this] { afficherGrille(false); });
    d->menus->filmstripViewActions[1] = commande(QKeySequence(), GridToolbar::libelleVue(GridToolbar::Vue::GrilleCarree),
                                                false, [this] { afficherGrille(true); });
    // The masks action was made with the develop toolbar; K is its key.
    d->coquille.masquesAction->setShortcut(QKeySequence(Qt::Key_K));
    d->coquille.masquesAction->setAutoRepeat(false);
    // The existing action gets its behaviour here instead of a new one being made, so the toolbar
    // button and the key run the same command. It bypasses both helpers and does not join
    // gridShortcuts.
    connect(d->coquille.masquesAction, &QAction::triggered, this, [this] { d->developpement->commandeMasques(); });
    addAction(d->coquille.masquesAction);
    commande(QKeySequence::Find, tr("Rechercher un nom de fichier"), true, [this] {
        // The standard Find key stays active outside the grid, where it does nothing; the search
        // field can also be absent.
        if (d->pageStack->currentWidget() == d->bibliotheque->gridPage && d->coquille.searchField != nullptr)
            ouvrirRecherche();
    });

    // The grid's and its toolbar's own rating and flag requests.
    connect(d->bibliotheque->grid, &JustifiedGridView::ratingRequested, this, [this](int note) { d->bibliotheque->setRatingOnSelection(note); });
    connect(d->bibliotheque->grid, &JustifiedGridView::flagRequested, this, [this](int drapeau) { d->bibliotheque->setFlagOnSelection(drapeau); });
    // The toolbar is optional, unlike the grid, which is used above without a test. Both end in
    // the same library calls, so a rating given from either is handled alike.
    if (d->bibliotheque->gridToolbar != nullptr) {
        connect(d->bibliotheque->gridToolbar, &GridToolbar::ratingRequested, this, [this](int note) { d->bibliotheque->setRatingOnSelection(note); });
        connect(d->bibliotheque->gridToolbar, &GridToolbar::flagRequested, this, [this](int drapeau) { d->bibliotheque->setFlagOnSelection(drapeau); });
    }
}

} // namespace vantorel
