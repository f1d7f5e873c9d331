// The window's five menus, built flat in creation order: Fichier, Affichage,
// Photo, Métadonnées (then the preferences entry of Fichier) and Aide. Entries
// whose service is not part of this build exist, disabled, so that the menus
// keep their shape and their commands their ids.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_menus.h"

#include "ui/develop/develop_view.h"
#include "ui/shell/service_simulations.h"

#include "catalog/catalog.h"
#include "diag/plantage.h"
#include "maj/update_manager.h"
#include "metadata/formulation_comptes.h"
#include "metadata/geotag.h"
#include "metadata/sidecar.h"
#include "platform/application_externe.h"
#include "ui/library/library_model.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/map_dialog.h"
#include "ui/shell/service_capture.h"
#include "ui/shell/service_impression.h"
#include "ui/shell/service_import_lightroom.h"
#include "ui/shell/service_synchro.h"
#include "ui/shell/service_fusions.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace vantorel {

// The window is the context object of each connection made here, so a connection ends with the
// window and not with this controller. The slots reach the window and its private state through
// this object's two unowned pointers, so the controller has to stay alive for as long as its
// entries can be triggered.
ControleurMenus::ControleurMenus(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

namespace {

// An entry whose service is not part of this build: shown, never triggered.
void menusIndisponible(QAction* action) { action->setEnabled(false); }

} // namespace

// Fills the menu bar in one pass and expects the shared actions of d->coquille to exist already,
// since the builders dereference them. The order of the calls counts: Édition has to be there
// before construireMenuPhoto, which puts undo and redo into it, and regrouperMenus comes last,
// once the entries have been added. Later code tests menuEdition and not the platform, so the
// pointer has to be null on macOS.
void ControleurMenus::construireMenus() {
    QMenuBar* barre = fenetre_->menuBar();
    menuFichier = barre->addMenu(tr("Fichier"));
    construireMenuFichier(menuFichier);
#ifndef Q_OS_MACOS
    // Without an application menu, undo, redo and the preferences sit in an
    // Edit menu after Fichier, as desktop programs here place them.
    menuEdition = barre->addMenu(tr("Édition"));
#endif
    menuAffichage = barre->addMenu(tr("Affichage"));
    construireMenuAffichage(menuAffichage);
    menuPhoto = barre->addMenu(tr("Photo"));
    construireMenuPhoto(menuPhoto);
    menuMetadonnees = barre->addMenu(tr("Métadonnées"));
    construireMenuMetadonnees(menuMetadonnees);

    // Appended to Fichier once Métadonnées exists (to Édition where there is
    // one); the standard key is empty on this platform and stays so.
    QMenu* menuPreferences = menuFichier;
    // By now Édition already holds undo and redo from construireMenuPhoto, hence the separator.
    // Added any earlier, the preferences would stand above them.
    if (menuEdition != nullptr) {
        menuPreferences = menuEdition;
        menuPreferences->addSeparator();
    }
    preferencesAction = menuPreferences->addAction(tr("Préférences…"));
    preferencesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferencesAction->setToolTip(tr("Règle le démarrage, les aperçus, les XMP, l'import et l'impression"));
    // On macOS the role decides where the entry appears: Qt moves it into the application menu,
    // whichever menu it was added to. Quit, About and the update check carry roles too. Elsewhere
    // the entry stays where it was put.
    preferencesAction->setMenuRole(QAction::PreferencesRole);
    QObject::connect(preferencesAction, &QAction::triggered, fenetre_, &MainWindow::openPreferences);

    menuAide = barre->addMenu(tr("Aide"));
    construireMenuAide(menuAide);
    regrouperMenus();
}

// ---- Fichier

void ControleurMenus::construireMenuFichier(QMenu* menu) {
    QAction* a = menu->addAction(tr("Nouveau catalogue"));
    a->setShortcut(QKeySequence::New);
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::newCatalog);
    a = menu->addAction(tr("Ouvrir un catalogue…"));
    a->setShortcut(QKeySequence::Open);
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::openCatalog);
    menu->addSeparator();

    a = menu->addAction(tr("Nouvelle session…"));
    a->setToolTip(tr("Crée un dossier de travail portable (Capture, Sélection, Sortie, Corbeille) avec son propre "
                     "catalogue."));
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::newSession);
    a = menu->addAction(tr("Ouvrir une session…"));
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::openSession);
    menu->addSeparator();

    // This action is only placed here, not created. QMenu does not take ownership of an action
    // passed in this way, and its text, shortcut and enabled state are shared with any other place
    // that shows it.
    menu->addAction(d->coquille.importAction);
    a = menu->addAction(tr("Reconnecter un dossier…"));
    a->setObjectName(QStringLiteral("fichier.reconnecterDossier"));
    // The lambda reads d->imports when the entry is triggered, not now, so that controller need
    // not exist while the menus are built. The same goes for the other controllers that the slots
    // reach through d.
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->imports->reconnecterDossier(); });
    a = menu->addAction(tr("Importer un catalogue Lightroom…"));
    a->setToolTip(tr("Importe dossiers, collections, notes et mots-clés d'un catalogue Lightroom Classic."));
    // The service is tested once, while the menu is built. The services therefore have to be in
    // place before construireMenus runs, as no builder comes back to enable an entry whose service
    // arrives later.
    a->setEnabled(d->services.importLightroom != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->importLightroomCatalog(); });
    a = menu->addAction(tr("Importer une LUT .cube…"));
    a->setObjectName(QStringLiteral("fichier.importerLutCube"));
    a->setToolTip(tr("Ajoute des fichiers .cube à la bibliothèque des simulations, groupe «\u00a0LUT importées\u00a0». Vous "
                     "pouvez aussi les déposer sur la fenêtre."));
    // Without the service the entry gets no slot at all, so nothing would happen even if it were
    // enabled from elsewhere. The connected capture entry below follows the same pattern.
    if (d->services.simulations != nullptr)
        QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::choisirLutsCube);
    else
        menusIndisponible(a);
    a = menu->addAction(tr("Capture connectée…"));
    a->setObjectName(QStringLiteral("fichier.captureConnectee"));
    a->setToolTip(tr("Pilote un boîtier branché en USB, les photos arrivent directement au catalogue."));
    if (d->services.capture != nullptr)
        QObject::connect(a, &QAction::triggered, fenetre_, [this] {
            // The service is known at build time, but the catalogue can change between clicks, so
            // it is tested on each one. The entry stays enabled without a catalogue, and the
            // message says what to open first.
            if (!d->catalog) {
                QMessageBox::information(fenetre_, tr("Capture connectée"),
                                         tr("Ouvrez d'abord un catalogue ou une session\u00a0: les captures y seront insérées."));
                return;
            }
            QWidget* fenetre = d->services.capture->ouvrirFenetre(d->catalog, fenetre_);
            // No pointer to the window is kept, so it has to free itself: with this attribute Qt
            // deletes it once it is closed. show returns at once, and the lambda ends while the
            // window is still open.
            fenetre->setAttribute(Qt::WA_DeleteOnClose);
            fenetre->show();
        });
    else
        menusIndisponible(a);
    // Created disabled; adoptCatalog enables it for a session opened writable.
    menu->addAction(d->coquille.importerSessionAction);
    d->coquille.importerSessionAction->setToolTip(
        tr("Copie les photos de la session et leurs réglages dans un catalogue maître de votre choix."));
    QObject::connect(d->coquille.importerSessionAction, &QAction::triggered, fenetre_, &MainWindow::importSessionIntoMaster);
    a = menu->addAction(tr("Dossiers surveillés…"));
    a->setToolTip(tr("Importe automatiquement les nouveaux fichiers des dossiers choisis."));
    a->setObjectName(QStringLiteral("fichier.dossiersSurveilles"));
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::ouvrirDossiersSurveilles);
    menu->addSeparator();

    a = menu->addAction(tr("Synchroniser le catalogue…"));
    a->setToolTip(tr("Synchronise réglages et métadonnées entre vos machines via un dossier commun (Drive, NAS…)"));
    a->setEnabled(d->services.synchro != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->syncCatalog(); });
    a = menu->addAction(tr("Extensions…"));
    a->setToolTip(tr("Activer les extensions, régler leurs permissions et lire leurs journaux"));
    a->setEnabled(static_cast<bool>(d->services.hoteExtensions));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->openPluginsDialog(); });
    menu->addSeparator();

    menu->addMenu(fenetre_->menuCataloguesRecents());
    menu->addSeparator();

    a = menu->addAction(tr("Réparer le catalogue…"));
    a->setToolTip(tr("Reconstruit un catalogue neuf avec tout ce qui reste lisible dans l'original"));
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::repairCurrentCatalog);
    a = menu->addAction(tr("Nettoyer les données inutilisées…"));
    a->setToolTip(tr("Supprime les remplissages génératifs que plus aucune photo ni aucun historique n'utilise"));
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::vacuumParamBlobsInteractive);

    // Closing the window asks what its close asks (a running import); the
    // grouping moves the entry to the end of the menu.
    quitterAction = menu->addAction(tr("Quitter"));
    // Ctrl+Q (Cmd+Q on macOS) even where the platform names no quit key.
    quitterAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitterAction->setMenuRole(QAction::QuitRole);
    QObject::connect(quitterAction, &QAction::triggered, fenetre_, &MainWindow::quitter);
}

// ---- Affichage

void ControleurMenus::construireMenuAffichage(QMenu* menu) {
    menu->addAction(d->coquille.revenirBibliothequeAction);
    // Disabled first, then majRevenirBibliotheque runs, so that any state it sets is the one that
    // stands. In the opposite order this line would overwrite it.
    d->coquille.revenirBibliothequeAction->setEnabled(false);
    fenetre_->majRevenirBibliotheque();
    menu->addSeparator();

    secondeFenetreAction = menu->addAction(tr("Seconde fenêtre"));
    secondeFenetreAction->setCheckable(true);
    secondeFenetreAction->setToolTip(
        tr("Ouvre une seconde fenêtre de la bibliothèque, en plein écran sur l'autre moniteur s'il existe"));
    deplacerSecondeFenetreAction = menu->addAction(tr("Déplacer la seconde fenêtre sur l'écran suivant"));
    deplacerSecondeFenetreAction->setToolTip(tr("Passe la seconde fenêtre sur le moniteur suivant"));
    // This builder connects no slot to the two actions above; the window takes over from here, so
    // both have to exist before this call.
    fenetre_->brancherSecondeFenetre();
    menu->addSeparator();

    // The develop view's panel customisation.
    QObject::connect(menu->addAction(tr("Personnaliser le panneau d'édition…")), &QAction::triggered, fenetre_, [this] {
        if (DevelopView* vue = d->developpement->assurerVueDeveloppement()) vue->openPanelCustomize();
    });
    menu->addSeparator();

    d->coquille.empilerRawJpegAction = menu->addAction(tr("Empiler RAW + JPEG"));
    d->coquille.empilerRawJpegAction->setToolTip(
        tr("Masque le JPEG boîtier quand son RAW est au catalogue (pastille +J sur le RAW)"));
    d->coquille.empilerRawJpegAction->setCheckable(true);
    // The stored choice is restored before toggled is connected. In the other order, restoring a
    // true value would run the slot during construction, write the same setting back and possibly
    // filter the library while the window is still being put together.
    d->coquille.empilerRawJpegAction->setChecked(
        QSettings().value(QStringLiteral("bibliotheque/empilerRawJpeg"), false).toBool());
    QObject::connect(d->coquille.empilerRawJpegAction, &QAction::toggled, fenetre_, [this](bool on) {
        // The choice is stored even when no catalogue is open, so it holds for the next one. The
        // listing is filtered again only when the catalogue, the model and the filter drawer are
        // all there.
        QSettings().setValue(QStringLiteral("bibliotheque/empilerRawJpeg"), on);
        // baseFilter copies the check state into the listing.
        if (d->catalog && d->libraryModel != nullptr && d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->applyFilters();
    });
    menu->addSeparator();

    // The sort button's menu, filled once when the grid header was built.
    if (d->bibliotheque->sortMenu != nullptr) {
        // One QMenu object serves both the sort button and this submenu, so its entries and check
        // marks are the same in both places. The pointer is null if the grid header has not been
        // built yet, and the submenu is then left out.
        d->bibliotheque->sortMenu->setTitle(tr("Trier par"));
        menu->addMenu(d->bibliotheque->sortMenu);
    }
    menu->addSeparator();

    masqueMiseAuPointAction = menu->addAction(tr("Masque de mise au point"));
    masqueMiseAuPointAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F));
    masqueMiseAuPointAction->setToolTip(
        tr("Superpose une carte des zones nettes sur l'aperçu de la vue Détails"));
    masqueMiseAuPointAction->setCheckable(true);
    QObject::connect(masqueMiseAuPointAction, &QAction::toggled, fenetre_, [this](bool on) {
        d->etat->updateStatus(on ? tr("Masque de mise au point activé") : tr("Masque de mise au point désactivé"));
    });
    epreuvageAction = menu->addAction(tr("Épreuvage écran"));
    epreuvageAction->setObjectName(QStringLiteral("epreuvageAction"));
    epreuvageAction->setToolTip(
        tr("Montre l'image comme le profil réglé dans les Préférences la rendrait (Général, Épreuvage écran)"));
    epreuvageAction->setCheckable(true);
    QObject::connect(epreuvageAction, &QAction::toggled, fenetre_, [this](bool on) {
        // The develop target may be absent. The entry then still changes its check mark and its
        // message, and no proofing call is made.
        if (d->developpement->cibleDeveloppement) d->developpement->cibleDeveloppement->activerEpreuvage(on);
        d->etat->updateStatus(on ? tr("Épreuvage écran activé") : tr("Épreuvage écran désactivé"));
    });
    // The proofing settings live in the preferences dialog.
    QAction* a = menu->addAction(tr("Réglages d’épreuvage…"));
    a->setObjectName(QStringLiteral("epreuvageReglagesAction"));
    QObject::connect(a, &QAction::triggered, fenetre_, &MainWindow::ouvrirReglagesEpreuvage);
    menu->addSeparator();

    pleinEcranAction = menu->addAction(tr("Plein écran"));
    // Qt swaps the two modifiers on macOS: CTRL is Command and META is Control, which gives that
    // system's usual Control+Command+F. On other systems the same line means Ctrl, the Windows or
    // Super key, and F.
    pleinEcranAction->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F));
    pleinEcranAction->setCheckable(true);
    // Setting the check mark from code goes through this slot too. setChecked emits nothing when
    // the value does not change, so writing back the state the action already has ends there
    // instead of looping.
    QObject::connect(pleinEcranAction, &QAction::toggled, fenetre_, [this](bool plein) { toggleFullScreen(plein); });
    menu->addSeparator();

    workspacesMenu = menu->addMenu(tr("Espaces de travail"));
    rebuildWorkspacesMenu();
    QMenu* densite = menu->addMenu(tr("Densité de l'interface"));
    densityGroup = new QActionGroup(fenetre_);
    densityGroup->setExclusive(true);
    const QString stockee =
        QSettings().value(QStringLiteral("interface/densite"), QStringLiteral("normale")).toString();
    // QT_TR_NOOP only marks a label for the translation files; the loop translates it with tr. The
    // second column is what the settings are compared with, so it stays untranslated, and changing
    // it would orphan values already saved.
    const struct {
        const char* libelle;
        const char* valeur;
    } densites[] = {{QT_TR_NOOP("Compacte"), "compact"},
                    {QT_TR_NOOP("Normale"), "normale"},
                    {QT_TR_NOOP("Confortable"), "confortable"}};
    for (const auto& choix : densites) {
        QAction* entree = densite->addAction(tr(choix.libelle));
        entree->setCheckable(true);
        // With nothing stored, the default above checks Normale. A stored value that matches none
        // of the three rows leaves them all unchecked.
        entree->setChecked(stockee == QLatin1String(choix.valeur));
        densityGroup->addAction(entree);
        // The lambda keeps its own copy of the value. triggered fires for the entry the user
        // picks; toggled would also fire for the one the exclusive group unchecks, so going from
        // Normale to Compacte would run applyDensity twice, once with each value.
        const QString valeur = QString::fromLatin1(choix.valeur);
        QObject::connect(entree, &QAction::triggered, fenetre_, [this, valeur] { applyDensity(valeur); });
    }
    menu->addSeparator();

    a = menu->addAction(tr("Raccourcis clavier…"));
    a->setToolTip(tr("Réassigner les raccourcis et importer ou exporter un jeu"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { openShortcutEditor(); });
}

// ---- Photo

void ControleurMenus::construireMenuPhoto(QMenu* menu) {
    // A QMenu does not show its entries' tooltips by default. The four builders append in turn, so
    // the order of these calls is the order of the sections.
    menu->setToolTipsVisible(true);
    construireMenuPhotoReglages(menu);
    construireMenuPhotoAvantApres(menu);
    construireMenuPhotoSorties(menu);
    construireMenuPhotoFin(menu);
}

void ControleurMenus::construireMenuPhotoReglages(QMenu* menu) {
    // In the Edit menu where there is one.
    QMenu* menuAnnulation = menuEdition != nullptr ? menuEdition : menu;
    // The second argument of tr is a disambiguation for translators: the same French word is also
    // the Cancel button of the default settings box, and another language may need two different
    // words.
    QAction* a = menuAnnulation->addAction(tr("Annuler", "menu Photo, défaire la dernière modification"));
    a->setShortcut(QKeySequence::Undo);
    a->setObjectName(QStringLiteral("menuAnnuler"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { annuler(); });
    a = menuAnnulation->addAction(tr("Rétablir"));
    a->setShortcut(QKeySequence::Redo);
    a->setObjectName(QStringLiteral("menuRetablir"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { retablir(); });
    // With Édition present, undo and redo are not in this menu, and a separator here would stand
    // at its very top with nothing above it.
    if (menuAnnulation == menu) menu->addSeparator();

    a = menu->addAction(tr("Copier les réglages…"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->developpement->copySettingsFromSelection(); });
    a = menu->addAction(tr("Créer une copie virtuelle"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+'")));
    a->setToolTip(tr("Crée une seconde version de la photo sans dupliquer le fichier"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->createVirtualCopiesOnSelection(); });
    menu->addSeparator();

    // Merges wait for the merge service; the flat-field reference is not
    // part of this build.
    a = menu->addAction(tr("Fusionner en HDR…"));
    a->setToolTip(tr("Fusionne un bracketing d'expositions en un DNG HDR retouchable comme un RAW"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->mergePhotos(ModeFusion::Hdr); });
    // Each merge entry is collected here so that one loop below can set them all. An entry added
    // to the list after that loop would stay enabled without the merge service.
    actionsFusion << a;
    a = menu->addAction(tr("Fusionner les séries HDR…"));
    a->setObjectName(QStringLiteral("actionFusionSeriesHdr"));
    a->setToolTip(tr("Trouve les bracketings de la sélection et fusionne chacun en un DNG HDR"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->mergeHdrSeries(); });
    actionsFusion << a;
    a = menu->addAction(tr("Assembler en panorama…"));
    a->setToolTip(tr("Assemble des vues qui se chevauchent en un panorama DNG retouchable"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->mergePhotos(ModeFusion::Panorama); });
    actionsFusion << a;
    fusionMiseAuPointAction = menu->addAction(tr("Fusion de mise au point…"));
    fusionMiseAuPointAction->setObjectName(QStringLiteral("actionFusionMiseAuPoint"));
    fusionMiseAuPointAction->setToolTip(
        tr("Fusionne des vues nettes sur des plans différents en une image nette partout"));
    QObject::connect(fusionMiseAuPointAction, &QAction::triggered, fenetre_, [this] { d->sorties->mergeFocusStack(); });
    actionsFusion << fusionMiseAuPointAction;
    for (QAction* fusion : actionsFusion) fusion->setEnabled(d->services.fusions != nullptr);
    a = menu->addAction(tr("Cadre de référence (LCC)…"));
    a->setToolTip(tr("Mémorisez une photo de plaque diffusante pour corriger l'éclairage inégal de la série"));
    menusIndisponible(a);
    menu->addSeparator();

    a = menu->addAction(tr("Enregistrer comme réglages par défaut de l'appareil…"));
    a->setToolTip(tr("Fait de ces réglages le défaut des photos non retouchées de ce boîtier"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { enregistrerReglagesParDefautAppareil(); });
    syncAutoAction = menu->addAction(tr("Synchronisation automatique de la sélection"));
    syncAutoAction->setToolTip(
        tr("Avec plusieurs photos sélectionnées, chaque réglage s'applique aussi aux autres"));
    syncAutoAction->setCheckable(true);
    // As with the RAW + JPEG entry, the stored state is restored before the connection. Otherwise
    // a stored true would announce itself in the status line while the menus are built.
    syncAutoAction->setChecked(QSettings().value(QStringLiteral("developpement/syncAuto"), false).toBool());
    QObject::connect(syncAutoAction, &QAction::toggled, fenetre_, [this](bool on) {
        QSettings().setValue(QStringLiteral("developpement/syncAuto"), on);
        d->etat->updateStatus(on ? tr("Synchronisation automatique activée") : tr("Synchronisation automatique désactivée"));
    });
    // The quick develop dialog's window is not part of this build.
    a = menu->addAction(tr("Développement rapide…"));
    a->setToolTip(tr("Ajuste toute la sélection en relatif (+/-) sans ouvrir la vue Détails"));
    menusIndisponible(a);
    a = menu->addAction(tr("Retouche auto…"));
    a->setToolTip(tr("Pose une base globale (exposition, balance des blancs, tons) apprise de vos retouches"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->modeAuto->autoEditSelection(); });
    a->setEnabled(d->services.autoEdition != nullptr);
    a = menu->addAction(tr("Corriger la base"));
    a->setObjectName(QStringLiteral("menuCorrigerBase"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->modeAuto->corrigerLaBase(); });
    a->setEnabled(d->services.autoEdition != nullptr);
    a = menu->addAction(tr("Mettre à jour le rendu (version 9)"));
    a->setObjectName(QStringLiteral("menuRenduHuit"));
    a->setToolTip(tr("Rendu de base calé sur le JPEG du boîtier, pour les photos sélectionnées."));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->mettreAJourLeRendu(); });
    // The Auto panel is not part of this build.
    a = menu->addAction(tr("Recadrage automatique…"));
    a->setObjectName(QStringLiteral("menuRecadrageAuto"));
    a->setToolTip(tr("Recadre la sélection d'après la ligne des yeux, au format choisi."));
    menusIndisponible(a);
    a = menu->addAction(tr("Coller les réglages"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->developpement->pasteSettingsOnSelection(); });
    a = menu->addAction(tr("Coller les réglages de la photo précédente"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->lots->pasteSettingsFromPreviousPhoto(); });
    // Made with the batch actions; its state follows the selection.
    if (d->lots->moderniserRetouchesAction != nullptr) menu->addAction(d->lots->moderniserRetouchesAction);
    QObject::connect(menu, &QMenu::aboutToShow, fenetre_, [this] { d->lots->updateModernizeHealsAction(); });
    menu->addSeparator();
}

void ControleurMenus::construireMenuPhotoAvantApres(QMenu* menu) {
    QAction* a = nullptr;
    // Before/after references belong to the photo open in the develop view;
    // without one the entries say so.
    a = menu->addAction(tr("Copier l'état courant vers Avant"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+B")));
    a->setToolTip(tr("Fige les réglages actuels comme «\u00a0" "avant\u00a0» de comparaison (B)"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] {
        // Two cases end in the same message: no develop target at all, or a target with no photo
        // open. The target is tested first because photoOuverte is called through it.
        if (d->developpement->cibleDeveloppement && d->developpement->cibleDeveloppement->photoOuverte())
            d->developpement->cibleDeveloppement->copierVersAvant();
        else
            d->etat->updateStatus(tr("Avant/Après%1: aucune photo ouverte en Détails").arg(theme::kNbsp));
    });
    a = menu->addAction(tr("Utiliser comme référence Avant (vue Détails)"));
    a->setToolTip(tr("Prend la photo sélectionnée comme «\u00a0" "avant\u00a0» de la photo ouverte (B pour comparer)"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] {
        // The open photo is checked before the selection, so with both missing the message is
        // about the open photo.
        if (!d->developpement->cibleDeveloppement || !d->developpement->cibleDeveloppement->photoOuverte()) {
            d->etat->updateStatus(tr("Référence Avant%1: aucune photo ouverte en Détails").arg(theme::kNbsp));
            return;
        }
        const QList<PhotoRecord> choix = d->bibliotheque->selectedRecords();
        if (choix.isEmpty()) {
            d->etat->updateStatus(tr("Référence Avant%1: aucune photo sélectionnée").arg(theme::kNbsp));
            return;
        }
        // With several photos selected, only the first of the list is used. The empty test above
        // is what makes first() valid, as calling it on an empty QList is undefined.
        d->developpement->cibleDeveloppement->prendreReferenceAvant(choix.first());
    });
    a = menu->addAction(tr("Permuter Avant/Après"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+B")));
    a->setToolTip(tr("Échange les réglages courants et la référence Avant"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] {
        if (d->developpement->cibleDeveloppement && d->developpement->cibleDeveloppement->photoOuverte())
            d->developpement->cibleDeveloppement->permuterAvantApres();
        else
            d->etat->updateStatus(tr("Avant/Après%1: aucune photo ouverte en Détails").arg(theme::kNbsp));
    });
}

void ControleurMenus::construireMenuPhotoSorties(QMenu* menu) {
    QAction* a = nullptr;
    // Delivery: each entry waits for its service (export dialog, galleries,
    // print, books, contact sheet and slideshow).
    exporterAction = menu->addAction(tr("Exporter…"));
    exporterAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    exporterAction->setEnabled(d->services.exportation != nullptr);  // with the export dialog's service
    QObject::connect(exporterAction, &QAction::triggered, fenetre_, [this] { d->sorties->exportSelection(); });
    a = menu->addAction(tr("Modifier dans une autre application…"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    a->setToolTip(tr("Ouvre une copie TIFF 16 bits retouchée dans l'application de votre choix"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->editInExternalApp(); });
    a = menu->addAction(tr("Choisir l'application d'édition externe…"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] {
        const QString application = d->synchro->pickExternalEditor();
        // An empty result leaves the status line as it is. The two-argument arg() replaces both
        // markers in one pass, so a percent sign followed by a digit in an application name is not
        // taken for a marker.
        if (!application.isEmpty())
            d->etat->updateStatus(tr("Application d'édition externe%1: %2")
                             .arg(theme::kNbsp, plateforme::nomApplication(application)));
    });
    galerieWebAction = menu->addAction(tr("Galerie web…"));
    galerieWebAction->setToolTip(tr("Crée une galerie web où le client choisit ses photos par cœurs"));
    galerieWebAction->setEnabled(d->services.galerieWeb != nullptr);  // with the gallery job's service
    QObject::connect(galerieWebAction, &QAction::triggered, fenetre_, [this] { d->sorties->publishGallery(); });
    ensemblePublieAction = menu->addAction(tr("Rouvrir un ensemble publié…"));
    ensemblePublieAction->setToolTip(
        tr("Ouvre une galerie publiée pour republier seulement les photos nouvelles ou modifiées"));
    // This tests services.galerie, while the entry above tests services.galerieWeb. They are two
    // separate services, so either entry can be available without the other.
    ensemblePublieAction->setEnabled(d->services.galerie != nullptr);  // with the gallery wizard's service
    QObject::connect(ensemblePublieAction, &QAction::triggered, fenetre_, &MainWindow::openPublishedSet);
    a = menu->addAction(tr("Planche-contact PDF…"));
    // The same service decides for the contact sheet and for the slideshow further down. The print
    // entry between them is disabled whether or not the service is there.
    a->setEnabled(d->services.impression != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->makeContactSheet(); });
    a = menu->addAction(tr("Imprimer…"));
    a->setShortcut(QKeySequence::Print);
    a->setToolTip(tr("Imprime la sélection en pleine résolution, sur papier ou en PDF"));
    menusIndisponible(a);
    livreAction = menu->addAction(tr("Livre photo…"));
    livreAction->setToolTip(tr("Compose un livre photo et l'exporte en PDF"));
    livreAction->setEnabled(d->services.livre != nullptr);  // with the photo-book dialog's service
    QObject::connect(livreAction, &QAction::triggered, fenetre_, &MainWindow::livreSelection);
    a = menu->addAction(tr("Diaporama…"));
    a->setToolTip(tr("Compose un diaporama et l'exporte en vidéo MP4"));
    a->setEnabled(d->services.impression != nullptr);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->diaporamaSelection(); });
    menu->addSeparator();
}

void ControleurMenus::construireMenuPhotoFin(QMenu* menu) {
    QAction* a = nullptr;
    // The duplicate search needs its service; the Auto docks come right
    // after it when the window has theirs.
    rechercheDoublonsAction = menu->addAction(tr("Rechercher les doublons…"));
    rechercheDoublonsAction->setToolTip(
        tr("Repère les photos semblables par leur contenu et propose des piles à valider"));
    rechercheDoublonsAction->setEnabled(d->services.doublons != nullptr);
    QObject::connect(rechercheDoublonsAction, &QAction::triggered, fenetre_, [this] { d->sorties->findDuplicates(); });
    d->modeAuto->construireDocksAuto(menu);
    a = menu->addAction(tr("Retirer du catalogue…"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Backspace")));
    a->setToolTip(tr("Retire la sélection du catalogue, les fichiers restent sur le disque"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->sorties->removeSelectionFromCatalog(); });
    menu->addSeparator();

    const QString marque = QStringLiteral("Ardelune");
    envoiArdeluneAction = menu->addAction(tr("Envoyer cette photo à %1…").arg(marque));
    envoiArdeluneAction->setToolTip(
        tr("Envoie l'original, ses réglages et un commentaire à %1, après votre accord").arg(marque));
    // Enabled when the menu opens on a selection.
    envoiArdeluneAction->setEnabled(false);
    QObject::connect(envoiArdeluneAction, &QAction::triggered, fenetre_, [this] { d->sorties->declencherEnvoiArdelune(); });
    QObject::connect(menu, &QMenu::aboutToShow, fenetre_, [this] {
        // Evaluated from left to right: targetRows is called only once a catalogue and a model are
        // known to exist. All three conditions have to hold for the entry to be enabled.
        envoiArdeluneAction->setEnabled(d->catalog &&
                                                 d->libraryModel != nullptr && !d->bibliotheque->targetRows().isEmpty());
    });
}

void ControleurMenus::enregistrerReglagesParDefautAppareil() {
    // Stores one photo's develop settings as the starting point for its camera, or for its camera
    // and lens. The method finds a usable photo, asks how far the default reaches, then requests a
    // write whose outcome goes to the status line. The catalogue is tested first, so
    // ensureWritable is not called without one.
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    // isEmpty comes first because first() needs at least one record. An empty selection and a
    // photo without a camera model share one message. With several photos selected, the first
    // alone supplies the settings.
    if (records.isEmpty() || records.first().camera_model.empty()) {
        d->etat->updateStatus(tr("Réglages par défaut%1: photo sans modèle de boîtier connu").arg(theme::kNbsp));
        return;
    }
    // A reference into records, valid because that list stays alive and unchanged to the end of
    // this function. The write lambda copies the values it needs, so it does not depend on the
    // list.
    const PhotoRecord& premiere = records.first();
    const QString modele = QString::fromStdString(premiere.camera_model.str());
    QMessageBox boite(fenetre_);
    boite.setWindowTitle(tr("Réglages par défaut de l'appareil"));
    boite.setText(tr("Figer les réglages de %1 comme point de départ\u00a0?")
                      .arg(QString::fromStdString(premiere.file_name.str())));
    boite.setInformativeText(
        tr("Boîtier%1: %2. La géométrie et les retouches locales ne sont jamais reprises.").arg(theme::kNbsp, modele));
    boite.addButton(tr("Pour ce boîtier"), QMessageBox::AcceptRole);
    // Without a known lens the button is not made and the pointer stays null, so only the camera
    // choice is offered.
    QPushButton* avecObjectif =
        premiere.lens.empty() ? nullptr : boite.addButton(tr("Boîtier + objectif"), QMessageBox::AcceptRole);
    QPushButton* annuler = boite.addButton(QMessageBox::Cancel);
    annuler->setText(tr("Annuler"));
    // Escape and the box's close button now count as a click on this button, so the single test
    // after exec covers each way of declining.
    boite.setEscapeButton(annuler);
    boite.exec();
    QAbstractButton* choisi = boite.clickedButton();
    if (choisi == nullptr || choisi == annuler) return;
    // choisi is not null at this point, so when no lens button exists the comparison with the null
    // avecObjectif is false. The lens then stays empty, as it does when the camera alone is
    // chosen.
    const std::string objectif = choisi == avecObjectif ? premiere.lens.str() : std::string();
    // Every setting group but geometry (128) and healing (2048).
    constexpr std::int64_t kGroupesDefautAppareil = 0x77F;
    // The settings as stored behind the writes queued before (a develop
    // commit among them), not as the row last read them.
    fenetre_->ecrireAuCatalogue(
        [id = premiere.id, boitier = premiere.camera_model.str(), objectif](Catalog& c) {
            // The photo can have left the catalogue between the question and the write. The
            // returned string is the outcome: empty for success, otherwise the reason, which the
            // second lambda receives as refus.
            const std::optional<PhotoRecord> r = c.photoById(id);
            if (!r) return std::string("photo absente du catalogue");
            std::string erreur;
            // The mask 0x77F is 1919, or 4095 - 128 - 2048: bits 0 to 10 without bit 7. A setting
            // group given a higher bit stays out of camera defaults until the mask is extended.
            if (c.setCameraDefault(boitier, objectif, 0.f, 0.f, r->develop_params.str(), kGroupesDefautAppareil,
                                   &erreur))
                return std::string();
            // An empty string would be read as success, so a refusal that comes without a text is
            // given one.
            return erreur.empty() ? std::string("écriture refusée") : erreur;
        },
        [this, modele](const QString& refus) {
            if (refus.isEmpty())
                d->etat->updateStatus(tr("Réglages par défaut enregistrés pour %1").arg(modele));
            else
                d->etat->updateStatus(tr("Réglages par défaut%1: %2").arg(theme::kNbsp, refus));
        });
}

// ---- Métadonnées

void ControleurMenus::construireMenuMetadonnees(QMenu* menu) {
    QAction* a = menu->addAction(tr("Écrire les sidecars XMP de la sélection"));
    a->setToolTip(tr("Écrit note, libellé et mots-clés dans un fichier .xmp à côté de chaque original"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->writeXmpSidecarsForSelection(); });
    menuLibelleCouleur = menu->addMenu(tr("Libellé couleur"));
    d->bibliotheque->addLabelActions(menuLibelleCouleur);
    menu->addSeparator();
    a = menu->addAction(tr("Synchroniser une trace GPX…"));
    a->setToolTip(tr("Géolocalise la sélection d'après une trace GPS (.gpx)"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { d->synchro->syncGpxTrack(); });
    a = menu->addAction(tr("Carte…"));
    a->setToolTip(tr("Affiche sur une carte les photos géolocalisées de la sélection"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { afficherCarteSelection(); });
    a = menu->addAction(tr("Supprimer les coordonnées GPS"));
    a->setToolTip(tr("Retire les coordonnées GPS des sidecars XMP de la sélection"));
    QObject::connect(a, &QAction::triggered, fenetre_, [this] { supprimerCoordonneesGpsSelection(); });
}

// Passing true opens the map even when there is nothing to put on it.
void ControleurMenus::afficherCarteSelection() { montrerCarte(d->bibliotheque->selectedRecords(), true); }

// Three selected photos without any position give the message and, with memeVide, an empty map. An
// empty selection gives no message, and either an empty map or nothing, depending on memeVide.
// With at least one pin the map opens in both modes.
void ControleurMenus::montrerCarte(const QList<PhotoRecord>& records, bool memeVide) {
    // Positions come from the catalogue, else from each photo's sidecar:
    // read on a worker, so large sidecars never hold the window.
    const std::shared_ptr<Catalog> tenu = d->catalog;
    // jeton is copied into the completion lambda, so the task opened here is held until that
    // lambda is gone. tenu is captured by both lambdas and keeps the catalogue alive while the
    // worker reads it, even if the window moves to another one meanwhile.
    auto jeton = d->tachesFenetre.ouvrir(tr("Carte"));
    // Its answer always comes back through the event loop, never inside this call.
    d->travaux(taches::Pool::Requetes).lancer(
        [tenu, records](const CancelToken&) { return collectMapPins(tenu.get(), records); },
        [this, tenu, jeton, memeVide, vide = records.isEmpty()](QList<MapDialog::Pin> pins) {
            // Comparing the pointers is enough: tenu still holds the old catalogue, so a new one
            // cannot have been given the same address. If the catalogue was closed and d->catalog
            // is now null, the answer is dropped as well.
            if (d->catalog != tenu) return;  // the selection was of another catalogue
            // vide was noted before the search and tells an empty selection from one without
            // positions; only the second gets the hint about a GPX track.
            if (pins.isEmpty() && !vide)
                d->etat->updateStatus(
                    tr("Carte%1: aucune photo géolocalisée dans la sélection (synchronisez une trace GPX d'abord)")
                        .arg(theme::kNbsp));
            if (pins.isEmpty() && !memeVide) return;
            MapDialog carte(pins, fenetre_);
            carte.exec();
        });
}

void ControleurMenus::supprimerCoordonneesGpsSelection() {
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.isEmpty()) {
        d->etat->updateStatus(tr("GPS%1: aucune photo sélectionnée").arg(theme::kNbsp));
        return;
    }
    // Only the sidecars change; the catalogue keeps its stored positions.
    int retirees = 0;
    // The sidecars are handled one after the other within this call. A photo for which stripGps
    // returns false is left out of the count and the loop goes on: with five photos and two such
    // cases, the message counts 3.
    for (const PhotoRecord& r : records) {
        std::string erreur;
        if (geo::stripGps(metadata::sidecarPathFor(r.file_path.str()), &erreur)) ++retirees;
    }
    d->etat->updateStatus(tr("Coordonnées GPS retirées de %1").arg(compteEtNom(retirees, tr("sidecar"))));
}

// ---- Aide

void ControleurMenus::construireMenuAide(QMenu* menu) {
    // The updater module tells the outcome itself; a check that cannot start
    // says why.
    QAction* a = menu->addAction(tr("Rechercher les mises à jour…"));
    a->setMenuRole(QAction::ApplicationSpecificRole);
    QObject::connect(a, &QAction::triggered, fenetre_, [this] {
        UpdateManager* maj = UpdateManager::instance();
        if (maj->checkForUpdates()) return;
        QMessageBox::information(fenetre_, tr("Mises à jour"), maj->blockingReason(), QMessageBox::Ok);
    });
    // The log folder of the crash reports and freeze logs, made when missing;
    // a failure is not reported.
    QObject::connect(menu->addAction(tr("Rapports de diagnostic…")), &QAction::triggered, fenetre_, [] {
        const QString dossier = QString::fromStdString(plantage::dossierParDefaut());
        // mkpath also succeeds when the folder is already there. It has to come before openUrl,
        // which would otherwise have no folder to show where none has been made yet.
        QDir().mkpath(dossier);
        QDesktopServices::openUrl(QUrl::fromLocalFile(dossier));
    });
    menu->addSeparator();

    // The title is settled once, while the menu is built, by titreAPropos if one was supplied. The
    // fallback is looked up in the AProposTexte context and not in this class's own, so its
    // translation has to be filed there.
    aProposAction = menu->addAction(
        d->services.titreAPropos
            ? d->services.titreAPropos()
            : QCoreApplication::translate("AProposTexte", "À propos de %1").arg(QStringLiteral("Ardelune Studio")));
    aProposAction->setMenuRole(QAction::AboutRole);
    QObject::connect(aProposAction, &QAction::triggered, fenetre_, [this] {
        // Unlike the title, the text is asked for on each click, so a supplied texteAPropos can
        // answer differently each time. The fallback holds markup, which QMessageBox recognises
        // and renders as rich text.
        const QString texte = d->services.texteAPropos ? d->services.texteAPropos()
                                                    : QStringLiteral("<b>Ardelune Studio</b> %1")
                                                          .arg(QCoreApplication::applicationVersion());
        QMessageBox::about(fenetre_, aProposAction->text(), texte);
    });
}

} // namespace vantorel
