// The window's commands: registration in the command registry, the command
// palette and speed edit, the shortcut-bearing actions and their "raccourcis/"
// values, the shortcut editor, and the window-wide undo and redo.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_menus.h"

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

// Gathers the window's actions as commands and routes what the user picks to the library, the
// develop view or the batch history. brancherCommandes sets this up: it fills the registry from
// the menus, the window and the develop view, loads the overrides, then copies the view shortcuts
// to the grid toolbar and installs the speed edit event filter. The palette, undo and redo choose
// their target at call time, because the develop view can be absent or off screen. Labels lose
// their ampersand marks here before they serve as ids, titles or sort keys.
QString commandesTexteNu(const QAction* action) {
    QString texte = action->text();
    texte.remove(QLatin1Char('&'));
    return texte;
}

// Flattens a tree of menus into sortie, in the order in which the actions are met. prises is
// shared between calls, so an action found both on the window and in a menu is listed once, at its
// first place. The entry that opens a sub-menu is not listed; its contents are.
void commandesCollecter(const QList<QAction*>& actions, QSet<QAction*>& prises, QList<QAction*>& sortie) {
    for (QAction* a : actions) {
        if (a == nullptr || a->isSeparator()) continue;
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
void ControleurMenus::enregistrerCommandesDeveloppement() {
    if (d->commandRegistry == nullptr) return;
    // The develop view's tab actions, found by name on the develop page.
    QWidget* pageDev = d->developView;
    // With no view yet, neither the tabs nor the keys are registered; another call is needed once
    // it exists.
    if (pageDev != nullptr) {
        const struct {
            const char* nom;
            const char* id;
        } onglets[] = {{"actionOngletStandard", "edition.onglet-standard"}, {"actionOngletIA", "edition.onglet-ia"}};
        for (const auto& o : onglets) {
            auto* action = pageDev->findChild<QAction*>(QString::fromLatin1(o.nom));
            if (action == nullptr) continue;
            d->commandRegistry->registerAction(QString::fromLatin1(o.id), tr("Édition"), action);
            // The tab can be triggered while another page is shown, so the handler asks for the
            // develop page when it is not the current one. With fenetre_ as context, the
            // connection ends with the window.
            QObject::connect(action, &QAction::triggered, fenetre_, [this] {
                if (!developpementAffiche()) d->developpement->openDetailCurrent();
            });
        }
    }
    // The develop view's single keys: run by the view when it gets them.
    if (d->developView != nullptr)
        for (QAction* action : d->developView->commandesClavier())
            d->commandRegistry->registerAction(action->objectName(), tr("Développement"), action);
}

// The order matters: the registry is filled first, loadOverrides then runs with the commands in
// place, and the toolbar copies the shortcuts after that.
void ControleurMenus::brancherCommandes() {
    registerBuiltinCommands();
    if (d->commandRegistry != nullptr) d->commandRegistry->loadOverrides();
    brancherRaccourcisVues();
    speedEdit = new SpeedEdit(d->commandRegistry, fenetre_, fenetre_);
    // Given as a callback, so that an answer reflects the page and photo of the moment, not those
    // at start-up.
    speedEdit->setActiveContextPredicate([this] { return speedEditActif(); });
    speedEdit->setAdjuster(
        [this](const QString& reglage, double delta, bool final) { applySpeedEditAdjustment(reglage, delta, final); });
    // An event filter on the application sees key and mouse events before the widget they are
    // meant for.
    qApp->installEventFilter(speedEdit);
}

// Keeps the shortcuts held by the grid toolbar in step with the view actions: a change to an
// action runs the window's update, and the direct call at the end makes the first copy.
// UniqueConnection lets this run again without doubling the connections.
void ControleurMenus::brancherRaccourcisVues() {
    for (QAction* vue : this->filmstripViewActions)
        if (vue != nullptr)
            QObject::connect(vue, &QAction::changed, fenetre_, &MainWindow::majRaccourcisVues, Qt::UniqueConnection);
    majRaccourcisVues();
}

// Registers in passes: the menu bar, two library commands with fixed ids, the window's remaining
// actions, then the develop view's. The fixed ids come before the sweep over the window's actions,
// which would otherwise make an id from the label.
void ControleurMenus::registerBuiltinCommands() {
    if (d->commandRegistry == nullptr) return;
    const QString bibliotheque = tr("Bibliothèque");
    for (QAction* a : fenetre_->menuBar()->actions()) {
        if (a->menu() == nullptr) continue;
        // The menu title becomes the category and the first half of the ids in that menu, so an
        // empty one needs a replacement.
        QString titre = commandesTexteNu(a).trimmed();
        if (titre.isEmpty()) titre = tr("Menu");
        registerMenuActions(a->menu(), titre);
    }
    if (this->filmstripViewActions[2] != nullptr)
        d->commandRegistry->registerAction(QStringLiteral("bibliotheque.comparer-deux-photos"), bibliotheque,
                                           this->filmstripViewActions[2]);
    if (retoucheAction != nullptr)
        d->commandRegistry->registerAction(QStringLiteral("bibliotheque.mode-details"), bibliotheque,
                                           retoucheAction);

    // Read from the registry after the passes above, so that an action already registered does not
    // get a second id under the library category.
    QSet<QAction*> dejaPrises;
    for (const CommandRegistry::Command& c : d->commandRegistry->commands())
        if (c.action != nullptr) dejaPrises.insert(c.action);
    for (QAction* a : fenetre_->actions()) {
        if (a->isSeparator() || a->menu() != nullptr || dejaPrises.contains(a)) continue;
        const QString texte = commandesTexteNu(a).trimmed();
        if (texte.isEmpty()) continue;
        d->commandRegistry->registerAction(QStringLiteral("bibliotheque.") + CommandRegistry::slug(texte), bibliotheque,
                                        a);
    }

    enregistrerCommandesDeveloppement();
    registerDefaultSpeedEdits(*d->commandRegistry);
}

// Walks the menu and its sub-menus under one category, that of the top-level menu. An entry two
// levels down thus gets the same form of id as a direct one. Two entries with the same label in
// one category produce the same id.
void ControleurMenus::registerMenuActions(QMenu* menu, const QString& category) {
    if (menu == nullptr || d->commandRegistry == nullptr) return;
    if (menu == recentsMenu || menu == workspacesMenu) return;  // refilled at run time
    for (QAction* a : menu->actions()) {
        if (a == nullptr || a->isSeparator()) continue;
        if (a->menu() != nullptr) {
            registerMenuActions(a->menu(), category);
            continue;
        }
        const QString texte = commandesTexteNu(a).trimmed();
        if (texte.isEmpty()) continue;
        // Both halves come from the visible text, so renaming a menu or an entry changes the id of
        // its commands.
        const QString id = CommandRegistry::slug(category) + QLatin1Char('.') + CommandRegistry::slug(texte);
        d->commandRegistry->registerAction(id, category, a);
    }
}

// Builds the list anew at each call, so entries added to a menu since the last one are found. The
// window's actions come first, then the menus', then the develop view's keys, which is why the
// view is requested here.
QList<QAction*> ControleurMenus::collectCommands() const {
    QSet<QAction*> prises;
    QList<QAction*> sortie;
    commandesCollecter(fenetre_->actions(), prises, sortie);
    commandesCollecter(fenetre_->menuBar()->actions(), prises, sortie);
    // The develop view's keys; they act while the view is shown.
    if (DevelopView* vue = d->developpement->assurerVueDeveloppement())
        commandesCollecter(vue->commandesClavier(), prises, sortie);
    return sortie;
}

// ---- palette and speed edit

void ControleurMenus::openCommandPalette() {
    CommandPalette palette(collectCommands(), d->commandRegistry, fenetre_);
    palette.ajouterEntrees(CommandPalette::entriesReglages());
    if (palette.exec() != QDialog::Accepted) return;
    // A chosen action takes precedence; the id is looked at when there is none.
    if (QAction* action = palette.chosenAction()) {
        action->activate(QAction::Trigger);  // a disabled action does nothing
        return;
    }
    const QString id = palette.chosenId();
    static const QString kReglage = QStringLiteral("reglage.");
    // The prefix has 8 characters, so "reglage.abc" opens the setting "abc". Any other id that is
    // not empty is taken as a speed edit command.
    if (id.startsWith(kReglage))
        ouvrirReglageDepuisPalette(id.mid(kReglage.size()));
    else if (!id.isEmpty())
        armSpeedEditCommand(id);
}

// Without a develop target nothing happens, not even a change of page. Page and target are tested
// again after openDetailCurrent, since the request may not have led to the develop page.
void ControleurMenus::ouvrirReglageDepuisPalette(const QString& key) {
    if (!d->developpement->cibleDeveloppement) return;
    if (!developpementAffiche()) d->developpement->openDetailCurrent();
    if (developpementAffiche() && d->developpement->cibleDeveloppement)
        d->developpement->cibleDeveloppement->ouvrirReglage(key);
}

bool ControleurMenus::developpementAffiche() const {
    return d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement;
}

// The target is tested first because the last condition dereferences it.
bool ControleurMenus::speedEditActif() const {
    return d->developpement->cibleDeveloppement && developpementAffiche() &&
           d->developpement->cibleDeveloppement->photoOuverte();
}

// Arms a speed edit picked in the palette. When arming is refused, or speedEdit does not exist
// yet, the status line explains the gesture to make by hand. An unknown id ends without a message.
void ControleurMenus::armSpeedEditCommand(const QString& id) {
    if (d->commandRegistry == nullptr) return;
    const CommandRegistry::Command* commande = d->commandRegistry->find(id);
    if (commande == nullptr) return;
    const QString touche = commande->shortcut.toString(QKeySequence::NativeText);
    const QString libelle = commande->label;
    if (speedEdit != nullptr && speedEdit->armCommand(id, QCursor::pos().x())) {
        // Without the grab, the mouse moves of the drag would go to whichever widget is under the
        // pointer.
        fenetre_->grabMouse();  // released by the controller with the key
        d->etat->updateStatus(
            tr("Speed Edit, %1 armé\u00a0: glissez horizontalement, puis relâchez %2 pour valider").arg(libelle, touche));
        return;
    }
    d->etat->updateStatus(tr("Speed Edit, %1 s'utilise dans la vue Détails, sur une photo ouverte\u00a0: maintenez %2 et glissez "
                    "horizontalement")
                     .arg(libelle, touche));
}

// Reports one step of the drag in the status line and passes it on to the develop view. The name
// found here is for display; nudgeParam receives the setting's key. A delta of 0.5 that is not
// final reads "0.50" followed by the note that it awaits validation.
void ControleurMenus::applySpeedEditAdjustment(const QString& setting, double delta, bool final) {
    // The setting by its interface name, as the overlay shows it.
    QString nom = d->commandRegistry != nullptr ? d->commandRegistry->speedEditLabel(setting) : QString();
    if (nom.isEmpty()) nom = setting;
    // The three values go in through one call to arg, so a percent sign inside the name is not
    // taken for a placeholder.
    d->etat->updateStatus(tr("Speed Edit, %1\u00a0: Δ %2%3")
                     .arg(nom, QString::number(delta, 'f', 2), final ? QString() : tr(" (à valider)")));
    if (d->developpement->cibleDeveloppement) d->developpement->cibleDeveloppement->nudgeParam(setting, delta, final);
}

// ---- shortcut-bearing actions

void ControleurMenus::appliquerRaccourcisPersonnalises() {
    QSettings reglages;
    for (QAction* a : fenetre_->findChildren<QAction*>()) {
        if (a->text().isEmpty() || a->shortcut().isEmpty()) continue;
        // The default is recorded before a stored value replaces it, and one time. With a default
        // of Ctrl+E and a stored Ctrl+Shift+E, a second run meets Ctrl+Shift+E but leaves the
        // property at Ctrl+E.
        if (!a->property("defautRaccourci").isValid())
            a->setProperty("defautRaccourci", a->shortcut().toString(QKeySequence::PortableText));
        const QString cle = QStringLiteral("raccourcis/") + cleRaccourci(a);
        // With nothing stored the action keeps the shortcut it has at this point; its default is
        // not put back.
        if (!reglages.contains(cle)) continue;
        a->setShortcut(QKeySequence(reglages.value(cle).toString(), QKeySequence::NativeText));
    }
}

// Requests the develop view before the search, so that its actions exist when the window's
// children are listed.
QList<QAction*> ControleurMenus::actionsRaccourcis() const {
    d->developpement->assurerVueDeveloppement();
    QList<QAction*> retenues;
    for (QAction* a : fenetre_->findChildren<QAction*>()) {
        if (a->text().isEmpty()) continue;
        // The recorded default keeps an action in the list after its shortcut has been cleared.
        if (a->property("defautRaccourci").isValid() || !a->shortcut().isEmpty()) retenues.append(a);
    }
    // The comparison goes by character code, not by the rules of the language: "Z" comes before
    // "a", and "É" after "z".
    std::sort(retenues.begin(), retenues.end(), [](const QAction* a, const QAction* b) {
        return QString::compare(commandesTexteNu(a), commandesTexteNu(b), Qt::CaseSensitive) < 0;
    });
    return retenues;
}

// The index is cast to GridToolbar::Vue, so the view actions must stay in the order of that
// enumeration. A missing action is skipped and the toolbar keeps what it had for that view.
void ControleurMenus::majRaccourcisVues() {
    if (d->bibliotheque->gridToolbar == nullptr) return;
    for (int i = 0; i < 4; ++i)
        if (this->filmstripViewActions[i] != nullptr)
            d->bibliotheque->gridToolbar->setRaccourciVue(GridToolbar::Vue(i),
                                                         this->filmstripViewActions[i]->shortcut());
}

// The view is requested before the dialog is built, so that its actions exist by the time the
// editor opens.
void ControleurMenus::openShortcutEditor() {
    d->developpement->assurerVueDeveloppement();
    ShortcutEditorDialog editeur(d->commandRegistry, fenetre_);
    editeur.exec();
}

// ---- undo and redo

void ControleurMenus::annuler() {
    // Zero means no develop gesture to undo. It stays zero while another page is shown, which
    // leaves the batch number to decide.
    qint64 geste = 0;
    bool local = false;
    if (d->developpement->cibleDeveloppement && developpementAffiche()) {
        // A local undo still pending is reported by its own flag, and the gesture number is then
        // not asked for.
        local = d->developpement->cibleDeveloppement->annulationLocaleEnAttente();
        if (!local) geste = d->developpement->cibleDeveloppement->numeroAnnulable();
    }
    switch (cibleAnnulation(geste, local, fenetre_->numeroLotAnnulable())) {
    case CibleGeste::Aucune:
        memoriserMessageEtat(tr("Rien à annuler"));
        break;
    case CibleGeste::Developpement:
        // Counts on cibleAnnulation not giving this answer when geste is 0 and local is false,
        // since the target may then be null.
        d->developpement->cibleDeveloppement->undo();
        break;
    case CibleGeste::Lots:
        // true undoes the batch; retablir passes false to do it again.
        d->lots->restaurerLot(true);
        break;
    }
}

// Follows the same path as annuler, but has no local case: the develop number and the batch number
// alone decide.
void ControleurMenus::retablir() {
    const qint64 geste = d->developpement->cibleDeveloppement && developpementAffiche()
                             ? d->developpement->cibleDeveloppement->numeroRetablissable()
                             : 0;
    switch (cibleRetablissement(geste, fenetre_->numeroLotRetablissable())) {
    case CibleGeste::Aucune:
        memoriserMessageEtat(tr("Rien à rétablir"));
        break;
    case CibleGeste::Developpement:
        d->developpement->cibleDeveloppement->redo();
        break;
    case CibleGeste::Lots:
        d->lots->restaurerLot(false);
        break;
    }
}

// Records a status text without bringing up the bubble. When retientLaBulle answers true, the
// method stops and the present text stays. Otherwise the text is replaced, the bubble is marked
// hidden and its timer stopped, so that a pending timeout does not act on it later.
void ControleurMenus::memoriserMessageEtat(const QString& texte) {
    if (d->etat->statusMessage == nullptr) return;
    if (d->etat->bulle.retientLaBulle(d->etat->statusBubble != nullptr && d->etat->statusBubble->isVisible(),
                                     d->etat->bulleEtatPresente()))
        return;
    d->etat->statusMessage->setText(texte);
    d->etat->bulle.cacher();
    if (d->etat->minuterieBulle != nullptr) d->etat->minuterieBulle->stop();
    if (d->etat->statusBubble != nullptr && d->etat->fonduBulle != nullptr) {
        d->etat->fonduBulle->disparaitre();
        if (d->pileTravaux != nullptr) d->pileTravaux->placer();
    }
}

} // namespace vantorel
