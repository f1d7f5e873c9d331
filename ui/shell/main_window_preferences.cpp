// The preferences dialog opened from the window: the whole dialog from
// "Préférences…", the soft-proofing form from the develop view's command.

#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "catalog/catalog.h"
#include "auto/vues/panneau_auto.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/pilotage_local.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "upkeep/sauvegarde_catalogue.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QPointer>

namespace vantorel {

// Runs the preferences dialog modally and carries its changes into the window through signal
// connections that end with the dialog object. While the full dialog is open, views, panels and
// services are looked up in the window's shared state as each signal arrives; shortcuts and
// language wait until it has closed. Shortcuts are then reloaded into the registry, put on the
// actions and copied back from the actions to the registry. The reduced form previews soft
// proofing live and puts its former on/off state back unless the dialog was accepted.
void MainWindow::reprendreRaccourcisApresPreferences() {
    if (d->commandRegistry != nullptr) d->commandRegistry->loadOverrides();
    d->menus->appliquerRaccourcisPersonnalises();
    if (d->commandRegistry == nullptr) return;
    // The action has the last word: where its key differs from the registry's, the registry entry
    // takes it. The loop sees const entries, so the one to change is looked up again by id.
    for (const CommandRegistry::Command& c : d->commandRegistry->commands()) {
        if (c.action == nullptr || c.action->shortcut() == c.shortcut) continue;
        if (CommandRegistry::Command* m = d->commandRegistry->mutableFind(c.id)) m->shortcut = c.action->shortcut();
    }
}

void MainWindow::openPreferences() {
    PreferencesDialog dialogue(this);
    dialogue.setRaccourcisActions(d->menus->actionsRaccourcis());
    if (d->catalog)
        dialogue.setSauvegardeCatalogue(d->sauvegarde, QString::fromStdString(d->catalog->catalogPath()));
    // Filled by the signal, read after exec(). The last choice wins: "en" followed by "de" asks
    // for "de" alone, and an empty string means that no language was chosen.
    QString langue;
    connect(&dialogue, &PreferencesDialog::langueChangee, this, [&langue](const QString& code) { langue = code; });
    connect(&dialogue, &PreferencesDialog::pilotageLocalChanged, this, [this](bool) {
        if (d->pilotageLocal != nullptr) d->pilotageLocal->appliquerPreference();
    });
    connect(&dialogue, &PreferencesDialog::epreuvageChanged, this, [this] {
        if (DevelopView* vue = vueDeveloppement()) vue->outil<OutilEpreuvage>().relireReglages();
    });
    connect(&dialogue, &PreferencesDialog::apparenceChanged, this, &MainWindow::appliquerApparence);
    connect(&dialogue, &PreferencesDialog::fondFlouRetoucheChanged, this, [this](bool actif) {
        if (DevelopView* vue = vueDeveloppement()) vue->setFondFlouActif(actif);
    });
    connect(&dialogue, &PreferencesDialog::stackRawJpegChanged, this, [this](bool empiler) {
        if (d->coquille.empilerRawJpegAction != nullptr) d->coquille.empilerRawJpegAction->setChecked(empiler);
    });
    connect(&dialogue, &PreferencesDialog::previewCacheCleared, this,
            [this] { d->etat->updateStatus(tr("Cache d'aperçus vidé"), Ordinaire); });
    connect(&dialogue, &PreferencesDialog::blurBadgePrefsChanged, this, [this] {
        if (d->libraryModel != nullptr) d->libraryModel->refreshBlurBadgePrefs(false);
        if (PanneauAuto* panneau = d->modeAuto->panneauAuto) panneau->choisirMode(int(panneau->modeCourant()));
    });
    connect(&dialogue, &PreferencesDialog::analyseCullingRequested, this, [this] {
        PanneauAuto* panneau = d->modeAuto->panneauAuto;
        if (panneau == nullptr) return;
        panneau->choisirMode(0);
        d->modeAuto->ouvrirPanneauAuto();
    });
    connect(&dialogue, &PreferencesDialog::vignettesLumineusesChanged, this, [this](bool) {
        if (PanneauAuto* panneau = d->modeAuto->panneauAuto) panneau->afficherReference();
        if (QWidget* grille = d->bibliotheque->grid) {
            grille->update();
            // A scroll area paints its content on its viewport, a separate child widget, so
            // updating the grid alone would not redraw the thumbnails.
            if (auto* vue = qobject_cast<QAbstractScrollArea*>(grille)) vue->viewport()->update();
        }
        if (d->surveyView != nullptr) d->surveyView->update();
        if (d->compareView != nullptr) d->compareView->update();
    });
    connect(&dialogue, &PreferencesDialog::filmSimDirChanged, this, [this](const QString&) {
        if (DevelopView* vue = vueDeveloppement()) vue->outil<OutilPresets>().rechargerFilmSims();
        d->etat->updateStatus(tr("Bibliothèque de simulations rechargée"), Ordinaire);
    });
    // The result of exec() is not looked at: shortcuts are taken up again however the dialog was
    // closed, and the language request comes last.
    dialogue.exec();
    reprendreRaccourcisApresPreferences();
    if (!langue.isEmpty()) demanderLangue(langue);
}

void MainWindow::ouvrirReglagesEpreuvage() {
    DevelopView* vue = vueDeveloppement();
    if (vue == nullptr) return;
    const bool avant = vue->outil<vantorel::OutilEpreuvage>().actif();
    PreferencesDialog dialogue(this);
    QCheckBox* activer = dialogue.afficherEpreuvageSeulement(avant);
    // exec() runs a nested event loop during which the view could be destroyed; the guarded
    // pointer then turns null and the handlers do nothing.
    QPointer<DevelopView> garde(vue);
    connect(activer, &QCheckBox::toggled, this, [garde](bool on) {
        if (garde) garde->outil<OutilEpreuvage>().activer(on);
    });
    connect(&dialogue, &PreferencesDialog::epreuvageChanged, this, [garde] {
        if (garde) garde->outil<OutilEpreuvage>().relireReglages();
    });
    // Cancelling and closing both count as not accepted. The toggles were already applied live, so
    // the state read before the dialog opened has to be put back explicitly.
    if (dialogue.exec() != QDialog::Accepted && garde) garde->outil<OutilEpreuvage>().activer(avant);
}

}  // namespace vantorel
