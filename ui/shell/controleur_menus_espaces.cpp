// Workspaces (named window arrangements), the interface density, full screen
// and the library's sort menu.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_menus.h"

#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/commands/workspace_manager.h"

#include <QScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>

namespace vantorel {

namespace {

// Saves and restores the arrangement of the window, and applies the density, full screen and sort
// choices. An arrangement travels as a WorkspaceLayout: captureLayout reads it from the live
// widgets, WorkspaceManager keeps it by name under the group given here, and applyLayout plays it
// back in a fixed order. The workspace methods share no manager; they open a short-lived one on
// this same group, and rebuild the menu after changing what it holds. The sort methods pass the
// choice to the library's source, then refresh the header and the filtered list.
const QString& espacesGroupe() {
    static const QString groupe = QStringLiteral("espaces-travail");
    return groupe;
}

} // namespace

// ---- workspaces

WorkspaceLayout ControleurMenus::captureLayout() const {
    // Where a control exists, its checked state is used. Without it the panel's own state is read:
    // a missing left panel counts as shown, a missing information panel as hidden.
    WorkspaceLayout l;
    // The user's choices, not what the current page happens to show: the
    // develop and welcome pages hide both panels.
    if (d->coquille.panelAction != nullptr)
        l.sidebar = d->coquille.panelAction->isChecked();
    else
        l.sidebar = d->bibliotheque->leftSidebar == nullptr || !d->bibliotheque->leftSidebar->isHidden();
    // In the fallback, isHidden reports an explicit hide, whereas isVisible would also be false
    // when just the parent is off screen.
    if (d->coquille.infosButton != nullptr)
        l.infos = d->coquille.infosButton->isChecked();
    else
        l.infos = d->bibliotheque->infosPanel != nullptr && !d->bibliotheque->infosPanel->isHidden();
    l.fullscreen = fenetre_->isFullScreen();
    // applyDensity writes this key, so the settings hold the current density.
    l.density = QSettings().value(QStringLiteral("interface/densite"), QStringLiteral("normale")).toString();
    // 0 means that no size is known; applyLayout then leaves the thumbnails alone.
    l.thumb = d->bibliotheque->gridToolbar != nullptr ? d->bibliotheque->gridToolbar->thumbSize() : 0;
    if (d->bibliotheque->gridSplitter != nullptr) l.sizes = d->bibliotheque->gridSplitter->sizes();
    l.geometry = fenetre_->saveGeometry();
    return l;
}

// The order counts: density, panels, geometry, full screen, then thumbnails and splitter. The
// splitter sizes come last because a splitter shares out the room it has at that moment, which the
// earlier steps can change. Applying a layout also stores its density as the current setting.
void ControleurMenus::applyLayout(const WorkspaceLayout& layout) {
    applyDensity(layout.density);
    if (d->bibliotheque->leftSidebar != nullptr) d->bibliotheque->leftSidebar->setVisible(layout.sidebar);
    // An action already in the wanted state emits no toggled signal, which is why the panel is
    // also set directly above.
    if (d->coquille.panelAction != nullptr) d->coquille.panelAction->setChecked(layout.sidebar);
    if (d->coquille.infosButton != nullptr)
        d->coquille.infosButton->setChecked(layout.infos);
    else if (d->bibliotheque->infosPanel != nullptr)
        d->bibliotheque->infosPanel->setVisible(layout.infos);
    fenetre_->syncRailToStack();  // the current page's own rule for both panels
    if (!layout.geometry.isEmpty()) fenetre_->restoreGeometry(layout.geometry);  // a rejected one leaves the window
    // Acts on a difference alone. Calling showNormal without need would also undo a maximized
    // window.
    if (layout.fullscreen && !fenetre_->isFullScreen())
        fenetre_->showFullScreen();
    else if (!layout.fullscreen && fenetre_->isFullScreen())
        fenetre_->showNormal();
    if (pleinEcranAction != nullptr) {
        // Blocked so that the tick follows the window without running handlers that would switch
        // the mode again.
        const QSignalBlocker bloque(pleinEcranAction);
        pleinEcranAction->setChecked(fenetre_->isFullScreen());
    }
    if (layout.thumb > 0 && d->bibliotheque->gridToolbar != nullptr) {
        // As a slider move: the grid and the stored size follow.
        d->bibliotheque->gridToolbar->setThumbSize(layout.thumb);
        // The size is read back from the toolbar instead of the layout, so the grid gets the one
        // the toolbar kept.
        fenetre_->onThumbSizeChanged(d->bibliotheque->gridToolbar->thumbSize());
    }
    if (d->bibliotheque->gridSplitter != nullptr && !layout.sizes.isEmpty())
        d->bibliotheque->gridSplitter->setSizes(layout.sizes);
    // applyWorkspaceNamed follows this with a message that names the workspace.
    d->etat->updateStatus(tr("Espace de travail appliqué"));
}

void ControleurMenus::saveCurrentWorkspace() {
    bool ok = false;
    const QString nom =
        QInputDialog::getText(fenetre_, tr("Enregistrer l'espace de travail"), tr("Nom de la disposition\u00a0:"),
                              QLineEdit::Normal, QString(), &ok)
            .trimmed();
    // Cancelling and typing nothing but spaces both end here, with nothing saved.
    if (!ok || nom.isEmpty()) return;
    WorkspaceManager(espacesGroupe()).save(nom, captureLayout());
    rebuildWorkspacesMenu();
    d->etat->updateStatus(tr("Espace de travail «\u00a0%1\u00a0» enregistré").arg(nom));
}

// The name comes from a menu entry made earlier. When load finds nothing under it, the window is
// left as it is.
void ControleurMenus::applyWorkspaceNamed(const QString& nom) {
    const std::optional<WorkspaceLayout> layout = WorkspaceManager(espacesGroupe()).load(nom);
    if (!layout) {
        d->etat->updateStatus(tr("Espace de travail introuvable\u00a0: %1").arg(nom));
        return;
    }
    applyLayout(*layout);
    d->etat->updateStatus(tr("Espace de travail «\u00a0%1\u00a0» appliqué").arg(nom));
}

// Any answer other than Yes keeps the workspace. The menu is rebuilt because it holds two entries
// for a name, one to apply it and one to delete it.
void ControleurMenus::removeWorkspaceNamed(const QString& nom) {
    if (QMessageBox::question(fenetre_, tr("Supprimer l'espace de travail"), tr("Supprimer «\u00a0%1\u00a0»\u00a0?").arg(nom),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    WorkspaceManager(espacesGroupe()).remove(nom);
    rebuildWorkspacesMenu();
    d->etat->updateStatus(tr("Espace de travail «\u00a0%1\u00a0» supprimé").arg(nom));
}

// Clears the whole group after one confirmation. The window keeps its current arrangement, as
// applyLayout is not called.
void ControleurMenus::resetWorkspaces() {
    if (QMessageBox::question(fenetre_, tr("Réinitialiser les espaces de travail"),
                              tr("Supprimer tous les espaces de travail enregistrés\u00a0?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    WorkspaceManager(espacesGroupe()).clear();
    rebuildWorkspacesMenu();
    d->etat->updateStatus(tr("Espaces de travail réinitialisés"));
}

// Builds the menu from the stored names, so it has to run after a change to them. With no names,
// what is left is the save entry, one separator and the reset entry.
void ControleurMenus::rebuildWorkspacesMenu() {
    if (workspacesMenu == nullptr) return;
    workspacesMenu->clear();
    QObject::connect(workspacesMenu->addAction(tr("Enregistrer la disposition actuelle…")), &QAction::triggered, fenetre_,
            [this] { saveCurrentWorkspace(); });
    const QStringList noms = WorkspaceManager(espacesGroupe()).names();
    if (!noms.isEmpty()) {
        workspacesMenu->addSeparator();
        // nom is captured by value because the list is gone by the time an entry is triggered.
        for (const QString& nom : noms)
            QObject::connect(workspacesMenu->addAction(nom), &QAction::triggered, fenetre_,
                    [this, nom] { applyWorkspaceNamed(nom); });
        workspacesMenu->addSeparator();
        QMenu* supprimer = workspacesMenu->addMenu(tr("Supprimer"));
        for (const QString& nom : noms)
            QObject::connect(supprimer->addAction(nom), &QAction::triggered, fenetre_, [this, nom] { removeWorkspaceNamed(nom); });
    }
    workspacesMenu->addSeparator();
    QObject::connect(workspacesMenu->addAction(tr("Réinitialiser (tout supprimer)")), &QAction::triggered, fenetre_,
            [this] { resetWorkspaces(); });
}

// ---- density and full screen

void ControleurMenus::applyDensity(const QString& cle) {
    // Stored first, so that appliquerApparence runs with the new value already in the settings.
    QSettings().setValue(QStringLiteral("interface/densite"), cle);
    if (QCoreApplication::instance() != nullptr) fenetre_->appliquerApparence();
    if (densityGroup != nullptr) {
        // Any key other than the two tested below ticks this entry.
        QString libelle = tr("Normale");
        if (cle == QLatin1String("confortable"))
            libelle = tr("Confortable");
        else if (cle == QLatin1String("compact"))
            libelle = tr("Compacte");
        // Checked through the group, which unchecks the others: with the
        // entry's signals blocked the group would keep two entries checked.
        // The entries act on triggered, which setChecked does not emit.
        for (QAction* a : densityGroup->actions())
            if (a->text() == libelle) a->setChecked(true);
    }
    d->etat->updateStatus(tr("Densité de l'interface\u00a0: %1").arg(cle));
}

void ControleurMenus::toggleFullScreen(bool plein) {
    if (plein)
        fenetre_->showFullScreen();
    else
        fenetre_->showNormal();
}

// ---- sort menu

void ControleurMenus::buildSortMenu(QMenu* menu) {
    d->bibliotheque->sortMenu = menu;
    // A null menu is still recorded above; there is then nothing to fill.
    if (d->bibliotheque->sortMenu == nullptr) return;
    if (d->bibliotheque->sortButton != nullptr) d->bibliotheque->sortButton->setMenu(d->bibliotheque->sortMenu);
    // Has to come before the entries are made, since their ticks are read from source.
    d->bibliotheque->source.chargerTri();

    auto* groupe = new QActionGroup(fenetre_);
    groupe->setExclusive(true);
    // The position in this table is the sort key: the index is compared with cleTri and passed to
    // choisirCleTri, so moving a label would make it select another order. QT_TR_NOOP marks the
    // texts for translation, and tr looks them up in the loop.
    const char* libelles[] = {QT_TR_NOOP("Date de prise de vue"), QT_TR_NOOP("Nom de fichier"), QT_TR_NOOP("Note"),
                              QT_TR_NOOP("Date d'import")};
    for (int i = 0; i < 4; ++i) {
        QAction* a = d->bibliotheque->sortMenu->addAction(tr(libelles[i]));
        a->setCheckable(true);
        a->setChecked(i == d->bibliotheque->source.cleTri());
        groupe->addAction(a);
        QObject::connect(a, &QAction::triggered, fenetre_, [this, i] { choisirCleTri(i); });
    }
    d->bibliotheque->sortMenu->addSeparator();
    QAction* inverse = d->bibliotheque->sortMenu->addAction(tr("Ordre inversé"));
    inverse->setCheckable(true);
    // Set before the connection below, because setChecked emits toggled; connected earlier, a
    // stored reversed order would run the filters while the menu is being built.
    inverse->setChecked(d->bibliotheque->source.inverse());
    inverse->setToolTip(tr("Inverse le sens du tri (croissant / décroissant)"));
    QObject::connect(inverse, &QAction::toggled, fenetre_, [this](bool oui) { choisirOrdreInverse(oui); });
    fenetre_->actualiserEnteteBibliotheque();
}

// source takes the key first, so that the header and the filters work with the new order. While
// the model or the filter drawer does not exist yet, the choice is recorded and the filters are
// not run.
void ControleurMenus::choisirCleTri(int cle) {
    d->bibliotheque->source.choisirCle(cle);
    fenetre_->actualiserEnteteBibliotheque();
    if (d->libraryModel != nullptr && d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->applyFilters();
}

// Takes the same path as choisirCleTri, for the direction alone; the sort key is unchanged.
void ControleurMenus::choisirOrdreInverse(bool inverse) {
    d->bibliotheque->source.choisirInverse(inverse);
    fenetre_->actualiserEnteteBibliotheque();
    if (d->libraryModel != nullptr && d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->applyFilters();
}

} // namespace vantorel
