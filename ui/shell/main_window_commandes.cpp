// The window's commands: registration in the command registry, the command
// palette and speed edit, the shortcut-bearing actions and their "raccourcis/"
// values, the shortcut editor, and the window-wide undo and redo.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/commands/cle_raccourci.h"
#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"
#include "ui/shell/commands/speed_edit.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/pile_travaux.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace vantorel {

namespace {

// Turns the window's QActions into commands of a registry and offers them through the palette,
// speed edit and the shortcut editor. brancherCommandes sets the order: register, load the
// overrides, mirror the view keys on the grid toolbar, then create the speed edit controller on
// the filled registry. The palette and the shortcut list gather live actions again at each use, so
// they follow menus that change. Undo and redo hand a develop gesture number and a batch number to
// a chooser, which names the side that acts.
QString commandesTexteNu(const QAction* action) {
    QString texte = action->text();
    // The mnemonic marker must not reach ids, category names or the sort order: "&Fichier" becomes
    // "Fichier".
    texte.remove(QLatin1Char('&'));
    return texte;
}

// Walks the actions depth first and appends the leaves to sortie in menu order. Both containers
// build up over successive calls, so an action found on the window and again in a menu is listed
// once, at its first place.
void commandesCollecter(const QList<QAction*>& actions, QSet<QAction*>& prises, QList<QAction*>& sortie) {
    for (QAction* a : actions) {
        if (a == nullptr || a->isSeparator()) continue;
        // An action that carries a submenu is only a container: its entries are taken in its
        // place.
        if (QMenu* sous = a->menu()) {
            commandesCollecter(sous->actions(), prises, sortie);
            continue;
        }
        if (prises.contains(a)) continue;
        prises.insert(a);
        sortie.append(a);
    }
}

} // namespace

// ---- registration

// The develop view's commands, once it is built.
void MainWindow::enregistrerCommandesDeveloppement() {
    // registerBuiltinCommands calls this too, possibly before the view exists; both halves then
    // register nothing.
    if (d->commandRegistry == nullptr) return;
    // The develop view's tab actions, found by name on the develop page.
    QWidget* pageDev = d->developView;
    if (pageDev != nullptr) {
        const struct {
            const char* nom;
            const char* id;
        } onglets[] = {{"actionOngletStandard", "edition.onglet-standard"}, {"actionOngletIA", "edition.onglet-ia"}};
        for (const auto& o : onglets) {
            auto* action = pageDev->findChild<QAction*>(QString::fromLatin1(o.nom));
            if (action == nullptr) continue;
            d->commandRegistry->registerAction(QString::fromLatin1(o.id), tr("Édition"), action);
            // A tab command can be run from another page, for instance through the palette, so the
            // current photo is opened in the develop view if that page is not showing.
            connect(action, &QAction::triggered, this, [this] {
                if (!developpementAffiche()) openDetailCurrent();
            });
        }
    }
    // The develop view's single keys: run by the view when it gets them.
    if (d->developView != nullptr)
        for (QAction* action : d->developView->commandesClavier())
            d->commandRegistry->registerAction(action->objectName(), tr("Développement"), action);
}

// Wires the commands in a fixed order. The overrides come after registration so that they meet
// commands already in place, and the view shortcuts are read after the overrides so that the
// toolbar gets the final keys.
void MainWindow::brancherCommandes() {
    registerBuiltinCommands();
    if (d->commandRegistry != nullptr) d->commandRegistry->loadOverrides();
    brancherRaccourcisVues();
    d->menus.speedEdit = new SpeedEdit(d->commandRegistry, this, this);
    // The condition is passed as a function and not as a value, since the page and the open photo
    // change long after this wiring.
    d->menus.speedEdit->setActiveContextPredicate([this] { return speedEditActif(); });
    d->menus.speedEdit->setAdjuster(
        [this](const QString& reglage, double delta, bool final) { applySpeedEditAdjustment(reglage, delta, final); });
    // Installed on the application, the filter sees key and mouse events before the widget they
    // are meant for, whichever one has the focus.
    qApp->installEventFilter(d->menus.speedEdit);
}

void MainWindow::brancherRaccourcisVues() {
    // Qt::UniqueConnection keeps a second call from doubling the updates. It works with a member
    // function pointer but not with a lambda, so the slot has to stay a method.
    for (QAction* vue : d->menus.filmstripViewActions)
        if (vue != nullptr)
            connect(vue, &QAction::changed, this, &MainWindow::majRaccourcisVues, Qt::UniqueConnection);
    // The changed signal tells only of later edits; this call carries over the shortcuts as they
    // stand now.
    majRaccourcisVues();
}

// Registers from the most specific source to the most general: menus under their own title, two
// actions under fixed ids, then the window actions left over. The develop commands and the default
// speed edits close the list.
void MainWindow::registerBuiltinCommands() {
    if (d->commandRegistry == nullptr) return;
    const QString bibliotheque = tr("Bibliothèque");
    for (QAction* a : menuBar()->actions()) {
        if (a->menu() == nullptr) continue;
        QString titre = commandesTexteNu(a).trimmed();
        if (titre.isEmpty()) titre = tr("Menu");
        registerMenuActions(a->menu(), titre);
    }
    if (d->menus.filmstripViewActions[2] != nullptr)
        d->commandRegistry->registerAction(QStringLiteral("bibliotheque.comparer-deux-photos"), bibliotheque,
                                           d->menus.filmstripViewActions[2]);
    if (d->menus.retoucheAction != nullptr)
        d->commandRegistry->registerAction(QStringLiteral("bibliotheque.mode-details"), bibliotheque,
                                           d->menus.retoucheAction);

    // Built from the registry after the passes above, this set keeps an action that already has a
    // command from getting a second one under "bibliotheque.".
    QSet<QAction*> dejaPrises;
    for (const CommandRegistry::Command& c : d->commandRegistry->commands())
        if (c.action != nullptr) dejaPrises.insert(c.action);
    for (QAction* a : actions()) {
        if (a->isSeparator() || a->menu() != nullptr || dejaPrises.contains(a)) continue;
        const QString texte = commandesTexteNu(a).trimmed();
        if (texte.isEmpty()) continue;
        // The id is made from the visible label, so a reworded or translated label gives another
        // id.
        d->commandRegistry->registerAction(QStringLiteral("bibliotheque.") + CommandRegistry::slug(texte), bibliotheque,
                                        a);
    }

    enregistrerCommandesDeveloppement();
    registerDefaultSpeedEdits(*d->commandRegistry);
}

// Submenus are walked with the category of their top menu, and the submenu's own name does not
// enter the id. Two entries with the same label under one top menu therefore yield the same id,
// even from different submenus.
void MainWindow::registerMenuActions(QMenu* menu, const QString& category) {
    if (menu == nullptr || d->commandRegistry == nullptr) return;
    if (menu == d->menus.recentsMenu || menu == d->menus.workspacesMenu) return;  // refilled at run time
    for (QAction* a : menu->actions()) {
        if (a == nullptr || a->isSeparator()) continue;
        if (a->menu() != nullptr) {
            registerMenuActions(a->menu(), category);
            continue;
        }
        const QString texte = commandesTexteNu(a).trimmed();
        if (texte.isEmpty()) continue;
        const QString id = CommandRegistry::slug(category) + QLatin1Char('.') + CommandRegistry::slug(texte);
        d->commandRegistry->registerAction(id, category, a);
    }
}

// Window actions come first, then the menus, then the develop keys, and the shared prises set
// removes repeats between the three. The const_cast is there because assurerVueDeveloppement is
// not a const method.
QList<QAction*> MainWindow::collectCommands() const {
    QSet<QAction*> prises;
    QList<QAction*> sortie;
    commandesCollecter(actions(), prises, sortie);
    commandesCollecter(menuBar()->actions(), prises, sortie);
    // The develop view's keys; they act while the view is shown.
    if (DevelopView* vue = const_cast<MainWindow*>(this)->assurerVueDeveloppement())
        commandesCollecter(vue->commandesClavier(), prises, sortie);
    return sortie;
}

// ---- palette and speed edit

void MainWindow::openCommandPalette() {
    // The list is gathered anew at each opening, so entries added to a menu since the last time
    // are found.
    CommandPalette palette(collectCommands(), d->commandRegistry, this);
    palette.ajouterEntrees(CommandPalette::entriesReglages());
    if (palette.exec() != QDialog::Accepted) return;
    if (QAction* action = palette.chosenAction()) {
        action->activate(QAction::Trigger);  // a disabled action does nothing
        return;
    }
    // Without an action, the choice is told by its id. "reglage.contraste" loses its 8-character
    // prefix and opens the setting "contraste"; another non-empty id is armed for speed edit.
    const QString id = palette.chosenId();
    static const QString kReglage = QStringLiteral("reglage.");
    if (id.startsWith(kReglage))
        ouvrirReglageDepuisPalette(id.mid(kReglage.size()));
    else if (!id.isEmpty())
        armSpeedEditCommand(id);
}

// The page is tested again after openDetailCurrent, because the request only makes sense once the
// develop page is really showing; otherwise it is dropped.
void MainWindow::ouvrirReglageDepuisPalette(const QString& key) {
    if (!d->developpement.cibleDeveloppement) return;
    if (!developpementAffiche()) openDetailCurrent();
    if (developpementAffiche() && d->developpement.cibleDeveloppement)
        d->developpement.cibleDeveloppement->ouvrirReglage(key);
}

bool MainWindow::developpementAffiche() const {
    return d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement;
}

// The target is tested first, as the last term dereferences it.
bool MainWindow::speedEditActif() const {
    return d->developpement.cibleDeveloppement && developpementAffiche() &&
           d->developpement.cibleDeveloppement->photoOuverte();
}

// Arms a speed edit chosen in the palette instead of by its key. If the controller refuses, the
// status line explains how to use the command with the key held down.
void MainWindow::armSpeedEditCommand(const QString& id) {
    if (d->commandRegistry == nullptr) return;
    const CommandRegistry::Command* commande = d->commandRegistry->find(id);
    if (commande == nullptr) return;
    const QString touche = commande->shortcut.toString(QKeySequence::NativeText);
    const QString libelle = commande->label;
    // The drag is horizontal, so only the cursor's global x is handed over, taken at the moment of
    // arming.
    if (d->menus.speedEdit != nullptr && d->menus.speedEdit->armCommand(id, QCursor::pos().x())) {
        grabMouse();  // released by the controller with the key
        updateStatus(
            tr("Speed Edit, %1 armé\u00a0: glissez horizontalement, puis relâchez %2 pour valider").arg(libelle, touche));
        return;
    }
    updateStatus(tr("Speed Edit, %1 s'utilise dans la vue Détails, sur une photo ouverte\u00a0: maintenez %2 et glissez "
                    "horizontalement")
                     .arg(libelle, touche));
}

// Receives each step of a speed edit, with final set on the one that commits. The status text is
// written even when there is no develop target to nudge.
void MainWindow::applySpeedEditAdjustment(const QString& setting, double delta, bool final) {
    // The setting by its interface name, as the overlay shows it.
    QString nom = d->commandRegistry != nullptr ? d->commandRegistry->speedEditLabel(setting) : QString();
    if (nom.isEmpty()) nom = setting;
    // A delta of 0.256 reads "0.26", followed by the pending note until final is true. The three
    // texts go through one arg call, so a percent sign in the name is not taken for a placeholder.
    updateStatus(tr("Speed Edit, %1\u00a0: Δ %2%3")
                     .arg(nom, QString::number(delta, 'f', 2), final ? QString() : tr(" (à valider)")));
    if (d->developpement.cibleDeveloppement) d->developpement.cibleDeveloppement->nudgeParam(setting, delta, final);
}

// ---- shortcut-bearing actions

void MainWindow::appliquerRaccourcisPersonnalises() {
    QSettings reglages;
    for (QAction* a : findChildren<QAction*>()) {
        if (a->text().isEmpty() || a->shortcut().isEmpty()) continue;
        // The default is noted once, before a stored shortcut replaces it. Without this test a
        // second pass would record the custom shortcut as the default.
        if (!a->property("defautRaccourci").isValid())
            a->setProperty("defautRaccourci", a->shortcut().toString(QKeySequence::PortableText));
        const QString cle = QStringLiteral("raccourcis/") + cleRaccourci(a);
        // A missing key keeps the default, while a key stored as an empty text goes on to the next
        // line and clears the shortcut. Stored values are in native text, unlike the portable text
        // of the defautRaccourci property.
        if (!reglages.contains(cle)) continue;
        a->setShortcut(QKeySequence(reglages.value(cle).toString(), QKeySequence::NativeText));
    }
}

QList<QAction*> MainWindow::actionsRaccourcis() const {
    const_cast<MainWindow*>(this)->assurerVueDeveloppement();
    QList<QAction*> retenues;
    for (QAction* a : findChildren<QAction*>()) {
        if (a->text().isEmpty()) continue;
        // An action whose shortcut was cleared stays in the list thanks to its recorded default,
        // so it can still be given a new one.
        if (a->property("defautRaccourci").isValid() || !a->shortcut().isEmpty()) retenues.append(a);
    }
    std::sort(retenues.begin(), retenues.end(), [](const QAction* a, const QAction* b) {
        return QString::compare(commandesTexteNu(a), commandesTexteNu(b), Qt::CaseSensitive) < 0;
    });
    return retenues;
}

// Pairs the view actions with the toolbar's views by index: action i gives its shortcut to Vue(i),
// so both must keep the same order over the four places.
void MainWindow::majRaccourcisVues() {
    if (d->bibliotheque.gridToolbar == nullptr) return;
    for (int i = 0; i < 4; ++i)
        if (d->menus.filmstripViewActions[i] != nullptr)
            d->bibliotheque.gridToolbar->setRaccourciVue(GridToolbar::Vue(i),
                                                         d->menus.filmstripViewActions[i]->shortcut());
}

void MainWindow::openShortcutEditor() {
    assurerVueDeveloppement();
    ShortcutEditorDialog editeur(d->commandRegistry, this);
    editeur.exec();
}

// ---- undo and redo

void MainWindow::annuler() {
    // Zero stands for no develop gesture. The develop side is questioned only while its page is
    // showing, and a local undo still pending there makes its gesture number needless.
    qint64 geste = 0;
    bool local = false;
    if (d->developpement.cibleDeveloppement && developpementAffiche()) {
        local = d->developpement.cibleDeveloppement->annulationLocaleEnAttente();
        if (!local) geste = d->developpement.cibleDeveloppement->numeroAnnulable();
    }
    switch (cibleAnnulation(geste, local, numeroLotAnnulable())) {
    case CibleGeste::Aucune:
        memoriserMessageEtat(tr("Rien à annuler"));
        break;
    // The target is used without a test here: geste and local leave their initial values only when
    // it exists, so this case relies on the chooser naming the develop side only for one of them.
    case CibleGeste::Developpement:
        d->developpement.cibleDeveloppement->undo();
        break;
    case CibleGeste::Lots:
        restaurerLot(true);
        break;
    }
}

// Mirror of annuler, without the local state. Off the develop page geste is 0, which leaves only
// the batches to redo.
void MainWindow::retablir() {
    const qint64 geste = d->developpement.cibleDeveloppement && developpementAffiche()
                             ? d->developpement.cibleDeveloppement->numeroRetablissable()
                             : 0;
    switch (cibleRetablissement(geste, numeroLotRetablissable())) {
    case CibleGeste::Aucune:
        memoriserMessageEtat(tr("Rien à rétablir"));
        break;
    case CibleGeste::Developpement:
        d->developpement.cibleDeveloppement->redo();
        break;
    case CibleGeste::Lots:
        restaurerLot(false);
        break;
    }
}

// Records a status text without popping up the bubble. If the bubble must keep what it shows, the
// new text is dropped; otherwise the bubble is dismissed, its timer stopped, and the work stack
// placed again.
void MainWindow::memoriserMessageEtat(const QString& texte) {
    if (d->etat.statusMessage == nullptr) return;
    if (d->etat.bulle.retientLaBulle(d->etat.statusBubble != nullptr && d->etat.statusBubble->isVisible(),
                                     bulleEtatPresente()))
        return;
    d->etat.statusMessage->setText(texte);
    d->etat.bulle.cacher();
    if (d->etat.minuterieBulle != nullptr) d->etat.minuterieBulle->stop();
    if (d->etat.statusBubble != nullptr && d->etat.fonduBulle != nullptr) {
        d->etat.fonduBulle->disparaitre();
        if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    }
}

} // namespace vantorel
