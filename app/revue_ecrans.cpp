/*
 * Walks the running application through its screens and has EtatTour picture them, then writes the
 * collected lines to an inventory in the same folder. lancer() waits a moment, checks the folder
 * and starts the tour; executer() runs the steps in a fixed order, since several rely on the view
 * or selection left by the one before. The steps share a Tour holding the recorder, the window and
 * the extended switch. Widgets are kept in QPointers and tested again after waits and captures,
 * because they may be gone by then. The result reaches the caller as the application's exit code:
 * 0 when the inventory is written, 2 otherwise.
 */
#include "app/revue_ecrans.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <iostream>

#include "app/options_programme.h"
#include "app/revue_ecrans_etat.h"
#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/diaporama/diaporama_dialog.h"
#include "ui/export/export_dialog.h"
#include "ui/import/import_dialog.h"
#include "ui/import/lrcat_import_dialog.h"
#include "ui/import/reconnect_dialog.h"
#include "ui/library/library_model.h"
#include "ui/library/views/ecran_accueil.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/sources_panel.h"
#include "ui/merge/focus_stack_dialog.h"
#include "ui/merge/hdr_batch_dialog.h"
#include "ui/print/livre_dialog.h"
#include "ui/print/print_dialog.h"
#include "ui/publish/gallery_wizard.h"
#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"
#include "ui/shell/dossiers_surveilles_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/controleur_espace_mode_auto.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/tether/tether_window.h"

namespace vantorel {

namespace revue_ecrans {

// The no-break space that French typography puts before a colon or semicolon, joined to literals
// that don't contain it.
const QString kNbsp = QStringLiteral("\u00a0");

void ecrireErreur(const char* texte) {
    std::cerr << texte;
    std::cerr.flush();
}

// One tour: the recorder, the window and whether the extended steps run.
struct Tour {
    // Neither member is owned: the recorder lives in executer()'s frame, so a Tour mustn't outlive
    // that call.
    EtatTour& etat;
    MainWindow* fenetre;
    bool l7;
};

void entreeTour(EtatTour& etat, const QString& titre, const QString& explication) {
    // Adds an explanation where a picture would stand, so that a screen which couldn't be shown
    // still appears in the inventory.
    etat.lignes << lignesPreuveAbsente(titre, explication);
}

void ecranAbsent(EtatTour& etat, const QString& titre) {
    entreeTour(etat, titre, QStringLiteral("Écran absent de cette version."));
}

// Up to three records of the library's first rows.
QList<PhotoRecord> corpus(MainWindow* fenetre) {
    // Records are copied, so the list stays usable when the model changes while a dialog is open.
    // It may be shorter than three: a library of two rows gives two at most, and a row without a
    // record is passed over.
    QList<PhotoRecord> photos;
    const LibraryModel* modele = fenetre->modelePourRevue();
    if (modele == nullptr) return photos;
    for (int ligne = 0; ligne < 3 && modele->rowCount() > ligne; ++ligne)
        if (const PhotoRecord* r = modele->recordAt(ligne)) photos.append(*r);
    return photos;
}

// Shows the dialog, waits, pictures it, rejects and deletes it.
void ecranDialogue(Tour& t, QDialog* dialogue, const QString& identifiant, const QString& titre, int attente = 0) {
    // Takes ownership of the dialog. The guard turns null if the dialog deletes itself on closing,
    // and deleting null does nothing, so both kinds of dialog can be passed.
    QPointer<QDialog> d(dialogue);
    if (d == nullptr) return;
    d->show();
    if (attente > 0) patienter(attente);
    t.etat.capturer(d, identifiant, titre);
    // reject() comes before the deletion so that the dialog goes through its own cancel path while
    // it still exists.
    if (d) d->reject();
    delete d.data();
}

// Opens the list of every combo of `racine` visible to `reference` that
// holds an item, one picture each; returns the last number used.
int marcheCombos(Tour& t, QWidget* racine, QWidget* reference, int n,
                 const std::function<QString(int)>& identifiant, const std::function<QString(int)>& titre) {
    if (racine == nullptr) return n;
    QList<QPointer<QComboBox>> combos;
    // The combos are listed as guarded pointers before any of them opens, since showing a list may
    // change or destroy the widgets that follow.
    for (QComboBox* c : racine->findChildren<QComboBox*>()) combos.append(c);
    for (const QPointer<QComboBox>& c : combos) {
        if (c == nullptr || !c->isVisibleTo(reference) || c->count() < 1) continue;
        c->showPopup();
        // Counts from the number received: with n at 2, the first usable combo becomes 3. Hidden
        // or empty combos use up no number, and the last number is returned so that a caller can
        // go on from it.
        ++n;
        // The list is a window of its own, so it is the view's window that is pictured and not the
        // combo.
        t.etat.capturer(c->view() != nullptr ? c->view()->window() : nullptr, identifiant(n), titre(n));
        if (c) c->hidePopup();
    }
    return n;
}

void deplierSections(QWidget* racine, QWidget* reference) {
    // With no reference all sections open, hidden ones included; with one, just those visible to
    // it. It is a single pass, unlike the repeated passes of parcoursMasque.
    if (racine == nullptr) return;
    for (CollapsibleSection* s : racine->findChildren<CollapsibleSection*>())
        if (reference == nullptr || s->isVisibleTo(reference)) s->setExpandedSansPersister(true);
}

// Runs a modal call under two single-shot timers: `releve` after `delai` ms,
// `secours` after 30 s so that the call returns; both stop when it returns.
void sousMinuteurs(int delai, const std::function<void()>& releve, const std::function<void()>& secours,
                   const std::function<void()>& appel) {
    // The timers fire inside the event loop that the modal call runs, which is the sole chance to
    // act while it blocks. If appel returns at once, they are stopped before they could fire.
    QTimer premier, dernier;
    premier.setSingleShot(true);
    dernier.setSingleShot(true);
    QObject::connect(&premier, &QTimer::timeout, releve);
    QObject::connect(&dernier, &QTimer::timeout, secours);
    premier.start(delai);
    // The fallback has to close whatever releve left open; otherwise the modal call wouldn't
    // return and the tour would hang.
    dernier.start(30000);
    appel();
    premier.stop();
    dernier.stop();
}

// Every visible menu of the menu bar.
void menusDeLaBarre(Tour& t) {
    for (QAction* action : t.fenetre->menuBar()->actions()) {
        QMenu* menu = action->menu<QMenu*>();
        // An action without a submenu, or one hidden in the current state, leaves no entry.
        if (menu == nullptr || !action->isVisible()) continue;
        const QString texte = texteNettoye(action->text());
        // The identifier is the cleaned text in lower case with hyphens: "Mode Auto" gives
        // "menu-mode-auto".
        QString slug = texte.toLower();
        slug.replace(QLatin1Char(' '), QLatin1Char('-'));
        t.etat.menuTexte(menu, QStringLiteral("menu-") + slug, QStringLiteral("Menu « %1 »").arg(texte));
    }
}

// Extended: the library's menus, pop-ups and side pages.
void bibliothequeEtendue(Tour& t) {
    // One set spans the theme, Auto, sort and sources menus, handed to menuTexte each time so that
    // the calls share what they have met.
    QSet<QMenu*> vus;
    t.fenetre->ouvrirSelecteurTheme();
    t.etat.menuTexte(t.fenetre->menuApparencePourRevue(), QStringLiteral("l7-theme"),
                     QStringLiteral("Sélecteur de thème"), &vus);
    t.etat.menuTexte(t.fenetre->espaceModeAuto().menuAuto(), QStringLiteral("l7-auto"), QStringLiteral("Menu Auto"), &vus);
    t.etat.menuTexte(t.fenetre->menuTriPourRevue(), QStringLiteral("l7-tri"), QStringLiteral("Tri de la bibliothèque"),
                     &vus);
    if (SourcesPanel* sources = t.fenetre->panneauSourcesPourRevue()) {
        QList<QPointer<QToolButton>> boutons;
        // Guarded copies again: reading one button's menu may rebuild the panel and remove the
        // buttons after it.
        for (QToolButton* b : sources->findChildren<QToolButton*>()) boutons.append(b);
        for (const QPointer<QToolButton>& b : boutons) {
            if (b == nullptr || !b->isVisibleTo(t.fenetre) || b->menu() == nullptr) continue;
            t.etat.menuTexte(b->menu(), QStringLiteral("l7-sources-") + texteNettoye(b->objectName()),
                             QStringLiteral("Sources / ") + texteNettoye(b->toolTip()), &vus);
        }
    }

    // The popup stays open through its picture and the walk over its combos, and is hidden
    // afterwards. The combos are searched in the drawer, but their visibility is judged from the
    // popup.
    t.fenetre->espaceBibliotheque().showFilterPopup();
    QWidget* popup = t.fenetre->popupFiltresPourRevue();
    t.etat.capturer(popup, QStringLiteral("l7-filtres"), QStringLiteral("Popover des filtres"),
                    t.fenetre->tiroirFiltresPourRevue());
    marcheCombos(t, t.fenetre->tiroirFiltresPourRevue(), popup, 0,
                 [](int n) { return QStringLiteral("l7-filtres-choix-%1").arg(n); },
                 [](int n) { return QStringLiteral("Filtres, choix %1").arg(n); });
    t.fenetre->espaceBibliotheque().hideFilterPopup();

    if (auto* tri = t.fenetre->findChild<QToolButton*>(QStringLiteral("gridtoolbar.tri"))) {
        tri->click();
        // Looked up after the click, so that a palette built on demand is found; if there is none,
        // capturer receives null under the same identifier.
        QPointer<QWidget> palette = t.fenetre->findChild<QWidget*>(QStringLiteral("gridtoolbar.paletteTri"));
        t.etat.capturer(palette, QStringLiteral("l7-palette-tri"), QStringLiteral("Palette de tri de la grille"));
        if (palette) palette->hide();
    }

    // Opened before the panel is fetched, and closed again below so that the following pages start
    // from the usual layout.
    t.fenetre->espaceBibliotheque().setInfosOpen(true);
    if (QWidget* infos = t.fenetre->voletInfosPourRevue()) {
        for (CollapsibleSection* s : infos->findChildren<CollapsibleSection*>()) s->setExpandedSansPersister(true);
        t.etat.capturer(infos, QStringLiteral("l7-infos-mots-cles-iptc"), QStringLiteral("Volet Mots-clés et métadonnées"));
    } else {
        // The same identifier goes to the recorder with no widget, so an absent panel isn't passed
        // over in silence.
        t.etat.capturer(nullptr, QStringLiteral("l7-infos-mots-cles-iptc"),
                        QStringLiteral("Volet Mots-clés et métadonnées"));
    }
    t.fenetre->espaceBibliotheque().setInfosOpen(false);

    t.fenetre->ouvrirAlbums();
    t.etat.capturer(t.fenetre->pageAlbumsPourRevue(), QStringLiteral("l7-albums"), QStringLiteral("Page Albums"));
    // Back to the library, because the context menu step that follows works on its grid.
    t.fenetre->allerALaBibliotheque();
}

// Extended, for k photos: the grid's context menu, run modally by the window
// and recorded by a timer while it shows.
void clicDroit(Tour& t, int k) {
    const QString libelle = QString::number(k);
    const LibraryModel* modele = t.fenetre->modelePourRevue();
    // With fewer than k rows the step records why and stops, before it has touched the selection.
    if (t.fenetre->grillePourRevue() == nullptr || modele == nullptr || modele->rowCount() < k) {
        entreeTour(t.etat, libelle, QStringLiteral("Corpus") + kNbsp + QStringLiteral(": au moins %1 photos requises.").arg(k));
        return;
    }
    // selectionnerLignes adds to what is selected, so clearing first is what makes the menu open
    // for exactly k photos.
    viderSelection(t.fenetre);
    selectionnerLignes(t.fenetre, k);
    // Set by the timer once it has found the menu; still false after the call, it means that
    // nothing showed and an entry says so.
    bool vu = false;
    // showGridContextMenu blocks until the menu closes, so the picture is taken by a timer after
    // 350 ms. The first visible menu among the top-level widgets is taken, recorded and closed,
    // which lets the call return.
    sousMinuteurs(
        350,
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* menu = qobject_cast<QMenu*>(w);
                if (menu == nullptr || !menu->isVisible()) continue;
                vu = true;
                QPointer<QMenu> tenu(menu);
                t.etat.menuTexte(menu, QStringLiteral("l7-clic-droit-") + libelle,
                                 k == 1 ? QStringLiteral("Clic droit, 1 photo")
                                        : QStringLiteral("Clic droit, %1 photos").arg(libelle));
                // Recording may already have ended the menu, hence the guard before closing it.
                if (tenu) tenu->close();
                return;
            }
        },
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
        },
        [&] { t.fenetre->espaceBibliotheque().showGridContextMenu(QPoint(-1, -1), nullptr); });
    if (!vu)
        entreeTour(t.etat, QStringLiteral("Clic droit %1").arg(libelle),
                   QStringLiteral("Menu réel non visible sur cette sélection."));
    // Leaves no selection behind for the next step.
    viderSelection(t.fenetre);
}

// The Auto panel in its three modes.
void panneauAuto(Tour& t) {
    PanneauAuto* panneau = t.fenetre->panneauAutoPourRevue();
    if (panneau == nullptr) return;
    t.fenetre->espaceModeAuto().ouvrirPanneauAuto();
    // The position of each word is the number given to choisirMode: mode 1 is pictured as
    // "panneau-auto-editing".
    static const char* const kMots[] = {"culling", "editing", "retouching"};
    QPointer<PanneauAuto> tenu(panneau);
    for (int mode = 0; mode < 3 && tenu; ++mode) {
        // The half second after the choice lets the panel settle; the loop condition then tests it
        // again before the next mode.
        tenu->choisirMode(mode);
        patienter(500);
        const QString mot = QString::fromLatin1(kMots[mode]);
        t.etat.capturer(t.fenetre, QStringLiteral("panneau-auto-") + mot, QStringLiteral("Panneau Auto, mode ") + mot,
                        tenu);
    }
    if (tenu) tenu->hide();
}

// The import and export dialogs (extended: their choices, menus and sections).
void importEtExport(Tour& t) {
    {
        // The inner block ends with the import dialog deleted, so it can't appear behind the
        // export dialog or lend it its widgets.
        QPointer<ImportDialog> import = new ImportDialog(t.fenetre);
        import->resize(1100, 760);
        import->show();
        patienter(1500);
        t.etat.capturer(import, QStringLiteral("importer"), QStringLiteral("Importer des photos"));
        if (t.l7 && import)
            marcheCombos(t, import, import, 0, [](int n) { return QStringLiteral("l7-import-choix-%1").arg(n); },
                         [](int n) { return QStringLiteral("Importer, choix %1").arg(n); });
        if (import) import->reject();
        delete import.data();
    }
    const LibraryModel* modele = t.fenetre->modelePourRevue();
    // Without a grid or a model the export part is left out and gets no entry.
    if (t.fenetre->grillePourRevue() == nullptr || modele == nullptr) return;
    // All rows are selected and the same row count goes to the dialog, so its number agrees with
    // the grid.
    selectionnerLignes(t.fenetre, modele->rowCount());
    QPointer<ExportDialog> exp = new ExportDialog(modele->rowCount(), t.fenetre);
    exp->show();
    patienter(1500);
    t.etat.capturer(exp, QStringLiteral("export"), QStringLiteral("Export"));
    if (t.l7 && exp) {
        // No reference is passed, so sections hidden at this moment open as well, without the
        // change being saved.
        deplierSections(exp, nullptr);
        patienter(300);
        t.etat.capturer(exp, QStringLiteral("l7-export-deplie"), QStringLiteral("Export, sections ouvertes sans persistance"));
        // One counter serves menus and combos: with two menus and three combos the identifiers are
        // menu-1, menu-2, then choix-3 to choix-5.
        int n = 0;
        QList<QPointer<QMenu>> menus;
        if (exp) {
            // A menu belongs to its button, so both kinds of button are searched, tool buttons
            // first; that order sets the numbers.
            for (QToolButton* b : exp->findChildren<QToolButton*>())
                if (b->isVisibleTo(exp) && b->menu() != nullptr) menus.append(b->menu());
            for (QPushButton* b : exp->findChildren<QPushButton*>())
                if (b->isVisibleTo(exp) && b->menu() != nullptr) menus.append(b->menu());
        }
        for (const QPointer<QMenu>& m : menus) {
            if (m == nullptr) continue;
            ++n;
            t.etat.menuTexte(m, QStringLiteral("l7-export-menu-%1").arg(n), QStringLiteral("Export, menu %1").arg(n));
        }
        if (exp)
            marcheCombos(t, exp, exp, n, [](int i) { return QStringLiteral("l7-export-choix-%1").arg(i); },
                         [](int i) { return QStringLiteral("Export, choix %1").arg(i); });
    }
    if (exp) exp->reject();
    delete exp.data();
    viderSelection(t.fenetre);
}

// Extended: the automatic-editing page of the window's service, with its menus.
void pageAuto(Tour& t, int photos) {
    const QString titre = QStringLiteral("Dialogue Auto en lot, base d'usine");
    // The window builds the page and may give none, which is recorded as an absent screen.
    // Otherwise the page is ours to reject and delete below.
    QPointer<QDialog> page = t.fenetre->creerPageAutoPourRevue(photos);
    if (page == nullptr) {
        ecranAbsent(t.etat, titre);
        return;
    }
    page->show();
    t.etat.capturer(page, QStringLiteral("l7-lot-auto-base"), titre);
    QList<QPointer<QMenu>> menus;
    if (page)
        for (QMenu* m : page->findChildren<QMenu*>()) menus.append(m);
    // Advanced after the null test, so menus that vanished leave no gap in the numbers.
    int n = 0;
    for (const QPointer<QMenu>& m : menus) {
        if (m == nullptr) continue;
        t.etat.menuTexte(m, QStringLiteral("l7-lot-auto-presets-%1").arg(++n), QStringLiteral("Auto en lot, presets"));
    }
    if (page) page->reject();
    delete page.data();
}

// Extended: the modal extensions dialog, pictured and rejected by a timer.
void extensions(Tour& t) {
    // The dialog is recognised by its window title, so the text must come from the same
    // translation as that title; a different wording would leave it open until the 30 s fallback
    // looks for the same title.
    const QString titre = MainWindow::tr("Extensions");
    // Makes sure that one dialog at most is pictured, whichever others share the title.
    bool traite = false;
    sousMinuteurs(
        500,
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialogue = qobject_cast<QDialog*>(w);
                if (traite || dialogue == nullptr || !dialogue->isVisible() || dialogue->windowTitle() != titre)
                    continue;
                traite = true;
                QPointer<QDialog> tenu(dialogue);
                t.etat.capturer(dialogue, QStringLiteral("l7-extensions"),
                                QStringLiteral("Extensions, permissions non modifiées"));
                // Rejecting the dialog is what ends openPluginsDialog() and lets the tour go on;
                // no permission is changed on the way.
                if (tenu) tenu->reject();
                return;
            }
        },
        [titre] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialogue = qobject_cast<QDialog*>(w))
                    if (dialogue->isVisible() && dialogue->windowTitle() == titre) dialogue->reject();
        },
        [&] { t.fenetre->espaceSynchro().openPluginsDialog(); });
}

// Extended: the batch, catalogue, capture, plug-in and output dialogs.
void dialoguesEtendus(Tour& t) {
    // Built by a static function of the window and not through ecranDialogue: this one is removed
    // with deleteLater(), so the deletion waits for the event loop.
    QDialog* session = MainWindow::buildNewSessionDialog(t.fenetre);
    {
        QPointer<QDialog> tenu(session);
        session->show();
        t.etat.capturer(tenu, QStringLiteral("l7-nouvelle-session"), QStringLiteral("Nouvelle session"));
        if (tenu) tenu->reject();
        if (tenu) tenu->deleteLater();
    }
    ecranDialogue(t, new LrcatImportDialog(t.fenetre, nullptr), QStringLiteral("l7-import-lightroom"),
                  QStringLiteral("Importer un catalogue Lightroom"));
    // The quick develop for many photos has no window of its own yet.
    ecranAbsent(t.etat, QStringLiteral("Développement rapide en lot"));

    const QList<PhotoRecord> a = corpus(t.fenetre);
    // Both dialogs combine several pictures, so with fewer than two records a single entry
    // explains why neither is shown.
    if (a.size() >= 2) {
        ecranDialogue(t, new HdrBatchDialog(a, t.fenetre), QStringLiteral("l7-lot-hdr"),
                      QStringLiteral("Dialogue de lot HDR"));
        ecranDialogue(t, new FocusStackDialog(a, t.fenetre), QStringLiteral("l7-lot-mise-au-point"),
                      QStringLiteral("Dialogue de fusion de mise au point"));
    } else {
        entreeTour(t.etat, QStringLiteral("Dialogues HDR et mise au point"),
                   QStringLiteral("Corpus") + kNbsp + QStringLiteral(": au moins deux photos requises."));
    }
    // Runs for an empty library too, with a count of 0.
    pageAuto(t, int(a.size()));
    if (!a.isEmpty()) {
        auto* agrandir = new ExportDialog(1, t.fenetre);
        // The enlargement part is opened before the dialog is shown, so it is already there in the
        // picture.
        agrandir->ouvrirAgrandissement();
        ecranDialogue(t, agrandir, QStringLiteral("l7-export-agrandissement"), QStringLiteral("Export, agrandissement IA"));
    } else {
        entreeTour(t.etat, QStringLiteral("Export, agrandissement IA"),
                   QStringLiteral("Corpus") + kNbsp + QStringLiteral(": une photo requise."));
    }
    ecranDialogue(t, new ShortcutEditorDialog(t.fenetre->registreCommandesPourRevue(), t.fenetre),
                  QStringLiteral("l7-raccourcis"), QStringLiteral("Éditeur de raccourcis"));
    ecranDialogue(t, new ReconnectDialog(t.fenetre->catalogue(), t.fenetre), QStringLiteral("l7-reconnexion"),
                  QStringLiteral("Reconnecter, état réel de la copie"));
    // Without the watching service there is no dialog and no entry for it.
    if (DossiersSurveilles* service = t.fenetre->dossiersSurveillesPourRevue())
        ecranDialogue(t, new DossiersSurveillesDialog(service, t.fenetre), QStringLiteral("l7-dossiers-surveilles"),
                      QStringLiteral("Dossiers surveillés, sans modification"));
    ecranDialogue(t, new TetherWindow(t.fenetre->catalogue(), t.fenetre), QStringLiteral("l7-capture-connectee"),
                  QStringLiteral("Capture connectée, sans connexion ni capture"));
    extensions(t);

    // Read a second time, because the import, reconnection and capture dialogs have been open
    // since the first reading.
    const QList<PhotoRecord> b = corpus(t.fenetre);
    if (b.isEmpty()) return;
    // An empty path stands for a window without a catalogue; the book and slideshow dialogs
    // receive it as it is.
    const QString chemin =
        t.fenetre->cataloguePourRevue() != nullptr
            ? QString::fromUtf8(t.fenetre->cataloguePourRevue()->catalogPath().c_str())
            : QString();
    auto* impression = new PrintDialog(t.fenetre);
    // The photos are set before ecranDialogue shows the dialog, as for the book and the slideshow
    // below, so that the picture has its content.
    impression->setPhotos(b);
    ecranDialogue(t, impression, QStringLiteral("l7-impression"), QStringLiteral("Impression de la copie, sans imprimer"));
    auto* livre = new LivreDialog(t.fenetre);
    livre->setContexte(chemin, b);
    ecranDialogue(t, livre, QStringLiteral("l7-livre"), QStringLiteral("Livre de la copie, sans enregistrer"));
    auto* diaporama = new DiaporamaDialog(t.fenetre);
    diaporama->setContexte(chemin, b);
    ecranDialogue(t, diaporama, QStringLiteral("l7-diaporama"), QStringLiteral("Diaporama de la copie, sans lecture ni son"));
    ecranDialogue(t, new GalleryWizard(int(b.size()), t.fenetre, nullptr, -1), QStringLiteral("l7-galerie"),
                  QStringLiteral("Galerie, sans publier"));
}

// One picture per preference page (and, extended, its sections
// open and its choices).
void preferences(Tour& t) {
    QPointer<PreferencesDialog> dialogue = new PreferencesDialog(t.fenetre);
    // Given before show(), so that the shortcuts page has its actions when it is pictured.
    dialogue->setRaccourcisActions(t.fenetre->menus().actionsRaccourcis());
    dialogue->show();
    patienter(800);
    // The first list widget found in the dialog is taken for the list of pages; a list placed
    // ahead of it would be walked instead.
    QPointer<QListWidget> pages = dialogue ? dialogue->findChild<QListWidget*>() : nullptr;
    for (int r = 0; pages && dialogue && r < pages->count(); ++r) {
        // Pages are numbered from 1 in the identifiers: row 0 gives "reglages-1".
        const int p = r + 1;
        const QString nom = texteNettoye(pages->item(r)->text());
        pages->setCurrentRow(r);
        patienter(400);
        t.etat.capturer(dialogue, QStringLiteral("reglages-%1").arg(p), QStringLiteral("Réglages, page « %1 »").arg(nom));
        // In the plain tour a page ends here; the extended one adds the picture with open sections
        // and the lists of the combos.
        if (!t.l7 || !dialogue) continue;
        deplierSections(dialogue, dialogue);
        t.etat.capturer(dialogue, QStringLiteral("l7-reglages-%1-deplie").arg(p),
                        QStringLiteral("Réglages, page dépliée « %1 »").arg(nom));
        if (dialogue)
            marcheCombos(t, dialogue, dialogue, 0,
                         [p](int m) { return QStringLiteral("l7-reglages-%1-choix-%2").arg(p).arg(m); },
                         [nom](int) { return QStringLiteral("Réglages, choix de la page « %1 »").arg(nom); });
    }
    if (dialogue) dialogue->reject();
    delete dialogue.data();
}

// The develop view's mask count, read afresh.
int nombreMasques(DevelopView* vue) { return vue != nullptr ? int(vue->session().params().masks.size()) : -1; }

void outil(DevelopView* vue, const char* cle) {
    if (ToolRail* rail = vue != nullptr ? vue->findChild<ToolRail*>() : nullptr)
        emit rail->toolSelected(QString::fromLatin1(cle));
}

void cliquer(DevelopView* vue, const char* nom) {
    // Does nothing when the button isn't found, so a caller that needs the effect has to check it
    // afterwards.
    if (auto* b = vue != nullptr ? vue->findChild<QAbstractButton*>(QString::fromLatin1(nom)) : nullptr) b->click();
}

// A drag on the view between two points of the mask frame, by mouse events;
// nothing more when the press started no gradient.
void glisserSurMasques(DevelopView& vue, const QPointF& a, const QPointF& b) {
    // The points are given in the mask frame and converted to view positions once, before the
    // press, so the whole drag uses one conversion.
    const QPointF pa = vue.outil<OutilMasques>().pointEcranMasques(a);
    const QPointF pb = vue.outil<OutilMasques>().pointEcranMasques(b);
    const QPointingDevice* souris = QPointingDevice::primaryPointingDevice();
    // sendEvent handles the event before it returns, so the event can live on the stack and the
    // state it changed can be read right after.
    const auto envoyer = [&](QEvent::Type type, const QPointF& p, Qt::MouseButton bouton, Qt::MouseButtons boutons) {
        QMouseEvent ev(type, p, vue.mapToGlobal(p), bouton, boutons, Qt::NoModifier, souris);
        QApplication::sendEvent(&vue, &ev);
    };
    envoyer(QEvent::MouseButtonPress, pa, Qt::LeftButton, Qt::LeftButton);
    // If the press started no gradient, the moves and the release would be taken by something else
    // in the view, so they aren't sent.
    if (!vue.outil<OutilMasques>().tirageDegradeEnCours()) return;
    // In Qt a move has no changed button but reports those held, and a release names the button
    // let go with none held. The midpoint gives the drag an intermediate position before its end.
    envoyer(QEvent::MouseMove, (pa + pb) / 2, Qt::NoButton, Qt::LeftButton);
    envoyer(QEvent::MouseMove, pb, Qt::NoButton, Qt::LeftButton);
    envoyer(QEvent::MouseButtonRelease, pb, Qt::LeftButton, Qt::NoButton);
}

// The demonstration mask route: one radial mask on the copy, pictured with its
// settings and menus, then undone. False when the tour stopped.
bool parcoursMasque(Tour& t, const QPointer<DevelopView>& vue) {
    // The photo may already have masks, so success is measured against this count: with 2 at the
    // start, 3 are expected after the drag and 2 again after the undo.
    const int depart = nombreMasques(vue);
    QAbstractButton* radial = nullptr;
    // The button is matched by its translated accessible name among the visible ones; there is no
    // break, so the last match is used.
    if (vue)
        for (QAbstractButton* b : vue->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(vue) && b->accessibleName() == DevelopView::tr("Dégradé radial")) radial = b;
    if (radial != nullptr) {
        radial->click();
        if (vue) glisserSurMasques(*vue, QPointF(0.5, 0.5), QPointF(0.8, 0.8));
    }
    // Mask creation is awaited for up to 5 s, and a view that has gone ends the wait at once.
    attendreQue([&vue, depart] { return !vue || nombreMasques(vue) == depart + 1; }, 5000);
    if (!vue || nombreMasques(vue) != depart + 1) {
        entreeTour(t.etat, QStringLiteral("Parcours du masque sélectionné"),
                   QStringLiteral("Le bouton radial réel n'a pas créé le masque attendu."));
        // True, because a mask that wasn't created leaves nothing to undo: the entry is enough and
        // the tour goes on.
        return true;
    }
    t.etat.capturer(t.fenetre, QStringLiteral("l7-masque-radial-selectionne"),
                    QStringLiteral("Masque radial de démonstration, sélectionné sur copie"), vue);
    // The selected mask's settings block: the light section sits in its
    // "Standard" section, closed until opened.
    QPointer<CollapsibleSection> lumiere = vue ? vue->findChild<CollapsibleSection*>(QStringLiteral("maskLightSection")) : nullptr;
    // Climbs from the light section to the named block around it. Reaching the view or running out
    // of parents means that the block isn't there.
    QPointer<QWidget> panneau = lumiere ? lumiere->parentWidget() : nullptr;
    while (panneau && panneau != vue && panneau->objectName() != QLatin1String("maskReglagesSelection"))
        panneau = panneau->parentWidget();
    if (!lumiere || !panneau || panneau == vue) {
        ecrireErreur("ARL_REVUE_L7 : panneau des réglages de masque absent\n");
        // exit() just asks the event loop to stop, so the function also returns false to keep the
        // remaining steps from running.
        QCoreApplication::exit(2);
        return false;
    }
    // Each section is kept with its state before the walk, so that it can be put back after the
    // picture.
    QList<QPair<QPointer<CollapsibleSection>, bool>> etats;
    for (CollapsibleSection* s : panneau->findChildren<CollapsibleSection*>()) etats.append({s, s->isExpanded()});
    // A section inside a closed one shows once that one opens: one pass per level.
    for (qsizetype passe = 0; passe <= etats.size(); ++passe) {
        bool ouverte = false;
        for (const auto& [s, avant] : etats)
            if (s && !s->isExpanded() && s->repliable() && s->isVisibleTo(panneau)) {
                s->setExpandedSansPersister(true);
                ouverte = true;
            }
        if (!ouverte) break;
    }
    patienter(400);
    t.etat.capturer(panneau, QStringLiteral("l7-masque-reglages-deplies"),
                    QStringLiteral("Réglages du masque radial, toutes les sections ouvertes sur copie"));
    // Restored from the saved states, again without saving, so the walk leaves the panel as it
    // found it.
    for (const auto& [s, ouverte] : etats)
        if (s) s->setExpandedSansPersister(ouverte);
    patienter(400);
    for (const char* nom : {"maskAddCompBtn", "maskSubCompBtn"})
        if (auto* b = vue ? vue->findChild<QPushButton*>(QString::fromLatin1(nom)) : nullptr)
            t.etat.menuTexte(b->menu(), QStringLiteral("l7-") + QString::fromLatin1(nom),
                             QStringLiteral("Masque sélectionné / ") + texteNettoye(b->text()));
    if (auto* b = vue ? vue->findChild<QPushButton*>(QStringLiteral("maskCreateNewBtn")) : nullptr) {
        b->click();
        t.etat.capturer(t.fenetre, QStringLiteral("l7-masque-creation-avec-pile"),
                        QStringLiteral("Nouveau masque, pile existante sur copie"), vue);
    }
    // One undo must take away the whole demonstration mask. The count is checked because a
    // leftover mask would stay in the photo's settings, and that ends the tour with code 2.
    if (vue) vue->undo();
    attendreQue([&vue, depart] { return !vue || nombreMasques(vue) == depart; }, 5000);
    if (!vue || nombreMasques(vue) != depart) {
        ecrireErreur("ARL_REVUE_L7 : annulation du masque de démonstration refusée\n");
        QCoreApplication::exit(2);
        return false;
    }
    return true;
}

// The develop view on the first photo, its tabs and tool pages.
// False when the tour stopped. The AI tab's group and card walk is not run:
// the tab has no group title buttons to start from.
bool parcoursDeveloppement(Tour& t) {
    // No photo to open isn't a stop: true lets the tour finish without the develop pictures.
    if (!t.fenetre->espaceDeveloppement().openDetailOnFirstPhoto() || t.fenetre->vueDeveloppement() == nullptr) return true;
    const QPointer<DevelopView> vue = t.fenetre->vueDeveloppement();
    // A fixed 6 s, followed by up to 6 s more while the panels are still being built or no image
    // has arrived. If that time runs out, the steps go on with what is there.
    patienter(6000);
    // The pages built one slice at a time and the photo shown.
    attendreQue([&vue] { return !vue || (vue->construction().terminee() && !vue->scheduler().image().isNull()); }, 6000);
    outil(vue, "edit");
    patienter(1500);
    // The tab is chosen explicitly, since the view may open on another one.
    cliquer(vue, "ongletEditionStandard");
    patienter(500);
    if (QPointer<QWidget> page = vue ? vue->findChild<QWidget*>(QStringLiteral("ongletStandard")) : nullptr) {
        // No reference: the sections open even where the page isn't visible, because the page is
        // also pictured on its own at full height.
        deplierSections(page, nullptr);
        patienter(1200);
        t.etat.capturer(t.fenetre, QStringLiteral("retouche-standard-fenetre"),
                        QStringLiteral("Retouche, onglet Standard (fenêtre)"), vue);
        t.etat.capturer(page, QStringLiteral("retouche-standard-sections-ouvertes"),
                        QStringLiteral("Retouche, onglet Standard, toutes les sections ouvertes (panneau entier)"));
        if (demarrage::optionsProgramme().revueSections && page) {
            QList<QPointer<CollapsibleSection>> sections;
            for (CollapsibleSection* s : page->findChildren<CollapsibleSection*>()) sections.append(s);
            for (const QPointer<CollapsibleSection>& s : sections) {
                if (!s) continue;
                // The panel names its sections "section-" + key.
                QString nom = s->objectName();
                // The prefix has 8 characters: "section-lumiere" becomes "lumiere", and the
                // identifier below puts the prefix back.
                if (nom.startsWith(QLatin1String("section-"))) nom = nom.mid(8);
                // When this section is hidden, lines of text take the place of its picture; if it
                // is visible, it is treated like the others.
                if (nom == QLatin1String("edition-couleur-ciblee") && !(vue && s->isVisibleTo(vue))) {
                    t.etat.lignes << QString()
                                  << QStringLiteral("## Couleur ciblée") + kNbsp + QStringLiteral(": rubrique retirée")
                                  << QStringLiteral("Cette rubrique a été retirée du panneau. La pipette reste dans "
                                                    "le Mélangeur") + kNbsp +
                                         QStringLiteral("; aucune capture de rubrique masquée n'est attendue.");
                    continue;
                }
                // A section without a name can't have an identifier of its own and is passed over.
                if (nom.isEmpty()) continue;
                t.etat.capturer(s, QStringLiteral("section-") + nom, nom);
            }
        }
    }
    // The tab is pictured only when its button exists; otherwise a click without effect would
    // store the Standard tab under the AI name.
    if (vue && vue->findChild<QAbstractButton*>(QStringLiteral("ongletEditionIA")) != nullptr) {
        cliquer(vue, "ongletEditionIA");
        patienter(800);
        t.etat.capturer(t.fenetre, QStringLiteral("retouche-ia-fenetre"),
                        QStringLiteral("Retouche, onglet IA, rangées fermées"), vue);
    }
    outil(vue, "crop");
    patienter(1500);
    t.etat.capturer(t.fenetre, QStringLiteral("recadrage"), QStringLiteral("Recadrage"), vue);
    outil(vue, "masks");
    patienter(1500);
    // The creation buttons show once the list has been read (a photo without masks).
    attendreQue(
        [&vue] {
            // A view that has gone ends the wait as well, or it would last its full 1.5 s for
            // nothing.
            const auto* plage = vue ? vue->findChild<QPushButton*>(QStringLiteral("maskPlageBtn")) : nullptr;
            return !vue || (plage != nullptr && plage->isVisibleTo(vue));
        },
        1500);
    t.etat.capturer(t.fenetre, QStringLiteral("masques"), QStringLiteral("Masques"), vue);
    if (t.l7 && vue) {
        // Collected before the first menu is read, so visibility is judged on one and the same
        // state of the panel.
        QList<QPointer<QPushButton>> boutons;
        for (QPushButton* b : vue->findChildren<QPushButton*>())
            if (b->isVisibleTo(vue) && b->menu() != nullptr) boutons.append(b);
        for (const QPointer<QPushButton>& b : boutons)
            if (b && b->menu() != nullptr)
                t.etat.menuTexte(b->menu(), QStringLiteral("l7-masques-") + texteNettoye(b->objectName()),
                                 QStringLiteral("Masques / ") + texteNettoye(b->text()));
        // The order must match the choice of menu by i in the loop below: 0 face, 1 landscape, 2
        // person.
        const std::pair<const char*, const char*> menus[] = {{"l7-masque-visage", "Masque, régions du visage"},
                                                             {"l7-masque-paysage", "Masque, paysage"},
                                                             {"l7-masque-personne", "Masque, personne"}};
        for (int i = 0; i < 3 && vue; ++i) {
            QMenu* menu = i == 0   ? vue->outil<OutilSelectionsIA>().construireMenuVisage()
                          : i == 1 ? vue->outil<ElementsPaysage>().construireMenuPaysage()
                                   : vue->outil<OutilSelectionsIA>().construireMenuPersonne(QPointF(0.5, 0.5));
            QPointer<QMenu> tenu(menu);
            t.etat.menuTexte(menu, QString::fromLatin1(menus[i].first), QString::fromUtf8(menus[i].second));
            // These menus are built for the tour and no button keeps them, so they are deleted
            // here; the guard covers one that has already gone.
            delete tenu.data();
        }
        // Comes after the menus of the untouched panel, since it adds a mask and changes which
        // buttons are visible.
        if (demarrage::optionsProgramme().revueParcoursMasques && !parcoursMasque(t, vue)) return false;
    }
    outil(vue, "presets");
    patienter(1500);
    t.etat.capturer(t.fenetre, QStringLiteral("presets"), QStringLiteral("Colonne des presets"), vue);
    // Ends on the editing tool instead of leaving the presets column open.
    outil(vue, "edit");
    patienter(1500);
    return true;
}

// Extended: the menus the window owns directly that have no name.
void menusSecondaires(Tour& t) {
    QList<QPointer<QMenu>> menus;
    for (QMenu* m : t.fenetre->findChildren<QMenu*>())
        if (m->parent() == t.fenetre && m->objectName().isEmpty()) menus.append(m);
    int n = 0;
    for (const QPointer<QMenu>& m : menus) {
        // Advanced before the null test, unlike in pageAuto: a vanished menu leaves a gap and the
        // following ones keep their numbers.
        ++n;
        if (m == nullptr) continue;
        QString libelle = texteNettoye(m->title());
        // A menu without a title is labelled with the text of its first action; with no action
        // either, the label stays as it was.
        if (m->title().isEmpty() && !m->actions().isEmpty()) libelle = texteNettoye(m->actions().constFirst()->text());
        t.etat.menuTexte(m, QStringLiteral("l7-menu-secondaire-%1").arg(n), QStringLiteral("Menu secondaire / %1").arg(libelle));
    }
}

// Writes the inventory; false when it could not be written whole.
bool ecrireInventaire(const EtatTour& etat) {
    QFile fichier(etat.dossier + QStringLiteral("/INVENTAIRE.md"));
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray texte = (etat.lignes.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // A short write counts as a failure, and so does a failed flush, where QFile's buffered bytes
    // really go to the disk file.
    return fichier.write(texte) == texte.size() && fichier.flush();
}

}  // namespace revue_ecrans

void revue_ecrans::attendreBibliotheque(MainWindow* fenetre) {
    // The tests shorten the two waits.
    const int lu = demarrage::optionsProgramme().delaiPretRevue;
    // A negative value means the default of 120,000 ms, whereas 0 is accepted as no wait. The
    // limit applies to each of the two waits, so they can add up to four minutes before the final
    // 4 s.
    const int delai = lu >= 0 ? lu : 120000;
    attendreQue(
        [fenetre] { return fenetre->modelePourRevue() != nullptr && fenetre->modelePourRevue()->rowCount() > 0; },
        delai);
    // Rows can appear while an import is still running, so its end is awaited separately;
    // otherwise the grid would change between pictures.
    attendreQue([fenetre] { return !fenetre->importEnCours(); }, delai);
    patienter(4000);
}

void revue_ecrans::viderSelection(MainWindow* fenetre) {
    if (QItemSelectionModel* s = fenetre->selectionGrillePourRevue()) s->clearSelection();
}

void revue_ecrans::selectionnerLignes(MainWindow* fenetre, int nombre) {
    QItemSelectionModel* s = fenetre->selectionGrillePourRevue();
    const LibraryModel* modele = fenetre->modelePourRevue();
    if (s == nullptr || modele == nullptr) return;
    // Adds rows 0 to nombre - 1 to the current selection. The callers clear it first where they
    // need an exact count, and keep nombre within the number of rows.
    for (int ligne = 0; ligne < nombre; ++ligne) s->select(modele->index(ligne, 0), QItemSelectionModel::Select);
}

int RevueEcrans::verifierDepart(MainWindow* fenetre, const QString& dossier) {
    const QFileInfo info(dossier);
    // A blank path is refused before anything touches the disk. An existing folder must be
    // readable and empty, hidden entries included, so pictures of two tours don't mix; one that
    // doesn't exist is created here.
    bool sortieOk = !dossier.trimmed().isEmpty();
    if (sortieOk && info.exists())
        sortieOk = info.isDir() && QDir(dossier).isReadable() &&
                   QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    else if (sortieOk)
        sortieOk = QDir().mkpath(dossier);
    if (!sortieOk) {
        revue_ecrans::ecrireErreur("ARL_REVUE_ECRANS : dossier de sortie absent, non vide ou inaccessible\n");
        return 2;
    }
    // The extended tour opens more dialogs and can add a mask, so it has the further conditions
    // below; the plain tour is ready at this point.
    if (!demarrage::optionsProgramme().revueEtendue) return 0;
    QString copies;
    // canonicalPath() resolves links and gives an empty string for a folder that doesn't exist,
    // which then fails the test below.
    if (const QString& valeur = demarrage::optionsProgramme().dossierCopiesRevue; !valeur.isEmpty())
        copies = QDir(valeur).canonicalPath();
    QString catalogue;
    if (fenetre != nullptr && fenetre->cataloguePourRevue() != nullptr)
        catalogue = QFileInfo(QString::fromUtf8(fenetre->cataloguePourRevue()->catalogPath().c_str())).canonicalFilePath();
    // The slash keeps neighbours apart: with copies in /tmp/copies, a catalogue in /tmp/copies2
    // would match the bare prefix but doesn't match "/tmp/copies/".
    const bool copie = !copies.isEmpty() && !catalogue.isEmpty() && catalogue.startsWith(copies + QLatin1Char('/'));
    // The INI default format is required as the sign that preferences are kept in files of their
    // own and not in the user's native settings.
    if (!copie || QSettings::defaultFormat() != QSettings::IniFormat) {
        revue_ecrans::ecrireErreur(
            "ARL_REVUE_L7 : catalogue hors du dossier de copies ou préférences non isolées\n");
        return 2;
    }
    return 0;
}

void RevueEcrans::lancer(MainWindow* fenetre, const QString& dossier) {
    const QString copie = dossier;
    const int pose = demarrage::optionsProgramme().poseRevue;
    // The option can shorten the pause but not lengthen it: 250 gives 250 ms, while 5000 or a
    // negative value gives 1000. With the window as context, the call is dropped if the window is
    // destroyed first.
    QTimer::singleShot(pose >= 0 ? std::min(1000, pose) : 1000, fenetre, [fenetre, copie] {
        // Checked when the timer fires, so the tour depends on the state of the folder and
        // catalogue at that moment.
        if (verifierDepart(fenetre, copie) != 0) {
            QCoreApplication::exit(2);
            return;
        }
        if (demarrage::optionsProgramme().revuePlanche)
            executerPlanche(fenetre, copie);
        else
            executer(fenetre, copie);
    });
}

void RevueEcrans::executer(MainWindow* fenetre, const QString& dossier) {
    using namespace revue_ecrans;
    EtatTour etat;
    etat.fenetre = fenetre;
    etat.dossier = dossier;
    // Refers to etat, which is declared just above and outlives all the steps, as they run to
    // their end within this function.
    Tour t{etat, fenetre, demarrage::optionsProgramme().revueEtendue};
    QDir().mkpath(dossier);
    // A fixed size makes the pictures comparable from one tour to the next.
    fenetre->resize(1600, 1000);
    etat.lignes << QStringLiteral("# Inventaire des écrans de la V1") << QString()
                << QStringLiteral("Application compilée, langue %1, catalogue de vérification.")
                       .arg(qApp->property("arlLangueInterface").toString());
    attendreBibliotheque(fenetre);
    // A refused picture ends the tour there, with exit code 2.
    const auto refusee = [&etat] {
        if (!etat.arrete) return false;
        QCoreApplication::exit(2);
        return true;
    };

    fenetre->afficherGrille(false);
    patienter(2500);
    etat.capturer(fenetre, QStringLiteral("bibliotheque-mosaique"), QStringLiteral("Bibliothèque, mosaïque"));
    if (refusee()) return;
    fenetre->afficherGrille(true);
    patienter(2500);
    etat.capturer(fenetre, QStringLiteral("bibliotheque-grille"), QStringLiteral("Bibliothèque, grille carrée"));
    if (refusee()) return;
    // Returns to the mosaic, the layout in which the following steps find the library.
    fenetre->afficherGrille(false);
    menusDeLaBarre(t);
    if (refusee()) return;
    if (t.l7) {
        bibliothequeEtendue(t);
        clicDroit(t, 1);
        clicDroit(t, 3);
        if (refusee()) return;
    }
    panneauAuto(t);
    if (refusee()) return;
    importEtExport(t);
    if (refusee()) return;
    if (t.l7) dialoguesEtendus(t);
    // Outside the condition, so it runs in the plain tour too, where it repeats the test above
    // without effect.
    if (refusee()) return;
    preferences(t);
    if (refusee()) return;
    {
        QPointer<CommandPalette> palette =
            new CommandPalette(fenetre->menus().collectCommands(), fenetre->registreCommandesPourRevue(), fenetre);
        // The settings entries are added before the palette is shown, so that its picture lists
        // them with the commands.
        palette->ajouterEntrees(CommandPalette::entriesReglages());
        ecranDialogue(t, palette, QStringLiteral("palette"), QStringLiteral("Palette de commandes"), 800);
    }
    {
        // Created without a parent, so it is a window of its own that nothing else would delete.
        QPointer<EcranAccueil> accueil = new EcranAccueil(nullptr);
        accueil->show();
        patienter(800);
        etat.capturer(accueil, QStringLiteral("premier-lancement"), QStringLiteral("Écran de premier lancement"));
        if (accueil) accueil->close();
        delete accueil.data();
    }
    if (refusee()) return;
    // False means that parcoursMasque has already asked for exit code 2, so returning is all that
    // is left to do.
    if (!parcoursDeveloppement(t)) return;
    if (t.l7) menusSecondaires(t);

    // Starts as a failure and becomes 0 just when no capture was refused and the inventory was
    // written whole. A tour stopped earlier leaves its pictures without an inventory.
    int code = 2;
    if (!etat.arrete) {
        if (ecrireInventaire(etat))
            code = 0;
        else
            ecrireErreur("ARL_REVUE_ECRANS : écriture de l'inventaire refusée\n");
    }
    QCoreApplication::exit(code);
}

}  // namespace vantorel
