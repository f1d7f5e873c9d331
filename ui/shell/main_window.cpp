/*
 * Builds the main window and ties its controllers together: Private holds the shared state and one
 * controller for each area, and the methods here create the widgets, put them into that state and
 * connect them. The constructor makes the task groups, calls buildUi, which runs the construction
 * steps in a fixed order, then reads the settings and starts the backups. Later steps use widgets
 * and actions made by earlier ones, so their order matters. At the end, the destructor cuts the
 * callbacks first and leaves the rest to Private's members. The accessors in between hand out the
 * controllers' state without copying it into the window.
 */
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/controleur_espace_mode_auto.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/controleur_espace_lots.h"
#include "ui/shell/pilotage_local.h"
#include "ui/shell/widgets/preuve.h"


#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "metadata/remplissage_empreintes.h"
#include "platform/apparence_systeme.h"
#include "platform/fenetre_native.h"
#include "ui/library/library_model.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/sources_panel.h"
#include "ui/library/views/survey_view.h"
#include "ui/library/views/welcome_view.h"
#include "ui/publish/albums_panel.h"
#include "ui/publish/galleries_panel.h"
#include "ui/shell/commands/boutons_cochables.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_auto.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/bulle_info.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "upkeep/sauvegarde_catalogue.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace vantorel {

namespace {

// The banner background: white or black at 15/255 in the studio themes, the
// accent at 0.14 in the classic one.
QString fenetreFondBandeau() {
    using namespace theme::detail;
    // The three cases follow gTheme: 1 takes translucent white, 2 translucent black, and any other
    // value the accent colour from the current tokens, made translucent.
    QColor c;
    if (gTheme == 1)
        c = QColor(255, 255, 255, 15);
    else if (gTheme == 2)
        c = QColor(0, 0, 0, 15);
    else {
        c = gJetons.acc;
        c.setAlphaF(0.14f);
    }
    // A translucent colour is written with its alpha as a fraction: 15 out of 255 becomes about
    // 0.0588 as the last component. name() alone would lose the alpha, hence the shorter form for
    // opaque colours only.
    if (c.alpha() == 255) return c.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QString fenetreStyleBoutonVolet() {
    using namespace theme::detail;
    // Corners are 6 pixels round in theme 0 and 9 in the others. The hover and pressed colours go
    // in as HexArgb, which keeps their alpha; the string is a snapshot, so it has to be built
    // again when the tokens change.
    const int rayon = gTheme == 0 ? 6 : 9;
    return QStringLiteral("QPushButton{background:transparent;border:none;padding:4px 8px;border-radius:%1px;}"
                          "QPushButton:hover{background:%2;}QPushButton:pressed{background:%3;}")
        .arg(rayon)
        .arg(gJetons.hoverbg.name(QColor::HexArgb), gJetons.pressbg.name(QColor::HexArgb));
}

} // namespace

// Each controller receives references to the window and to this Private while both are still under
// construction. MainWindow's d is not set until this constructor has returned, so a controller's
// constructor must not call a window accessor that goes through d. The services are moved in as
// the first initialiser.
MainWindow::Private::Private(MainWindow& fenetre, Services s) : services(std::move(s)), menus(std::make_unique<ControleurMenus>(fenetre, *this)), etat(std::make_unique<ControleurZoneEtat>(fenetre, *this)), sorties(std::make_unique<ControleurSorties>(fenetre, *this)), bibliotheque(std::make_unique<ControleurEspaceBibliotheque>(fenetre, *this)), developpement(std::make_unique<ControleurEspaceDeveloppement>(fenetre, *this)), synchro(std::make_unique<ControleurEspaceSynchro>(fenetre, *this)), modeAuto(std::make_unique<ControleurEspaceModeAuto>(fenetre, *this)), imports(std::make_unique<ControleurEspaceImports>(fenetre, *this)), lots(std::make_unique<ControleurEspaceLots>(fenetre, *this)) {}
MainWindow::Private::~Private() = default;

MainWindow::MainWindow() : MainWindow(Services{}) {}

// Private must exist before the body runs, since nearly every step goes through d. The interface
// is built next, then the stored geometry is applied over the default size, and the settings are
// read last, when the status area can already show a message.
MainWindow::MainWindow(Services services) : QMainWindow(nullptr), d(std::make_unique<Private>(*this, std::move(services))) {
    for (taches::Pool pool : {taches::Pool::RendusInteractifs, taches::Pool::Vignettes, taches::Pool::Requetes,
                              taches::Pool::Ecritures}) {
        // The groups sit at the index given by the pool's enum value, so a pool's group is found
        // by direct indexing. Each is a child-independent object owned by the array's unique
        // pointer, and all four exist before buildUi starts.
        d->travauxParPool[std::size_t(pool)] = std::make_unique<taches::GroupeTaches>(this, pool);
        d->travauxParPool[std::size_t(pool)]->attendreALaFin(false);
    }
    accessibilite::installerBoutonsCochables();
    setWindowTitle(QStringLiteral("Ardelune Studio"));
    setAcceptDrops(true);
    // The relay captures nothing and finds the window from the widget at each call, so it holds no
    // pointer that could outlive a window. It returns false for a null widget or one whose
    // top-level window is not a MainWindow; otherwise the status area's answer is returned.
    BulleInfo::definirRelais([](QWidget* widget, const QString& texte, int duree) {
        if (widget == nullptr) return false;
        auto* fenetre = qobject_cast<MainWindow*>(widget->window());
        return fenetre != nullptr && fenetre->zoneEtat().relayerBulleInfo(widget, texte, duree);
    });
    // Queued signals store their arguments as meta-types, so these two are registered before the
    // interface and its connections are built.
    qRegisterMetaType<QList<qint64>>("QList<qint64>");
    qRegisterMetaType<import_logic::BilanCarte>();
    d->imports->creerTriAssiste();
    // Qt 6.4 has neither the expanded client area nor the transparent title
    // bar hints: the window keeps the desktop's frame.
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    resize(1280, 800);

    buildUi();
    restaurerGeometrie();
    // The steps are only stored here and run later by their holders. The second empties the
    // metadata panel by giving it no catalogue and no photos; it tests the panel because the
    // pointer is looked up when the step runs, not now.
    d->sauvegardeALaFermeture.etape = [this] { backupCatalogOnClose(); };
    d->finInfos.etape = [this] {
        if (d->bibliotheque->metadataPanel != nullptr) d->bibliotheque->metadataPanel->setPhotos(nullptr, {});
    };

    theme::mac::suivreChangementsSysteme(this, [this] {
        // The tokens are copied because poserTheme works on the global ones, and apres is a mere
        // reference to them. Without the copy, both sides of the comparison would read the same
        // values and a change would go unnoticed. The window is restyled only if the theme, one of
        // the two accents or the background differs.
        const theme::Jetons avant = theme::detail::gJetons;
        const int themeAvant = theme::detail::gTheme;
        theme::poserTheme(theme::detail::gTheme);
        const theme::Jetons& apres = theme::detail::gJetons;
        if (theme::detail::gTheme != themeAvant || apres.acc != avant.acc || apres.acchi != avant.acchi ||
            apres.fond != avant.fond)
            appliquerApparence();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState etat) {
        // The transparency setting is read again each time the application becomes active, which
        // catches a change made in the system's settings meanwhile. If it equals the value already
        // held, nothing is restyled, so merely switching between applications costs one
        // comparison.
        if (etat != Qt::ApplicationActive) return;
        const bool reduit = verre::systemeReduitLaTransparence();
        if (reduit == verre::detail::gSysteme) return;
        verre::detail::gSysteme = reduit;
        verre::detail::gOpaque = reduit;
        // The theme is set again after the two flags and before the restyling, so that
        // appliquerApparence works from tokens computed with the new transparency.
        theme::poserTheme(theme::detail::gTheme);
        appliquerApparence();
    });

    QSettings reglages;
    QString dernier = reglages.value(QStringLiteral("catalog/last")).toString();
    // The empty case is tested first because an empty path must stay empty: the absolute form is
    // meant for real paths only, and the tests below rely on isEmpty.
    if (!dernier.isEmpty()) dernier = QFileInfo(dernier).absoluteFilePath();
    d->rouvrirDernierCatalogue = reglages.value(QStringLiteral("general/rouvrirDernierCatalogue"), true).toBool();
    if (d->rouvrirDernierCatalogue) {
        // The catalogue is not opened here, only remembered for catalogueDeDemarrage. If the
        // stored path no longer exists on disk, dernierCatalogue stays empty and no message is
        // shown, while catalogueDeDemarrageEnAttente still answers true until the start has been
        // handled.
        if (!dernier.isEmpty() && QFileInfo::exists(dernier)) d->dernierCatalogue = dernier;
    } else {
        d->etat->updateStatus(tr("Créez ou ouvrez un catalogue pour commencer"), Ordinaire);
    }
    brancherSauvegarde();
    d->menus->appliquerRaccourcisPersonnalises();
    d->pilotageLocal = new PilotageLocal(this);
    d->pilotageLocal->appliquerPreference();
    // Removing a key that is absent does nothing, so this line can run at each start.
    reglages.remove(QStringLiteral("profils/rawTherapee"));
}

// The body runs while d is still whole, which is why the callbacks are emptied here: nothing can
// call back through them during the teardown that follows. After the body, d is destroyed, and
// only then does the QMainWindow base delete the child widgets it still has. Code reached from a
// child's destruction at that stage must therefore not use d.
MainWindow::~MainWindow() {
    d->modeAuto->rappelRevueAuto = {};
    d->bibliotheque->rappelApresListe = {};
    // No request reaches the window once it starts going.
    delete std::exchange(d->pilotageLocal, nullptr);
    removeEventFilter(this);
    // The published scene is shared outside the window, so it is withdrawn only if this window is
    // the one that published it. Clearing it without the test would take away another window's
    // scene.
    if (verreflottant::vuePubliee() == this) verreflottant::publierScene(nullptr, nullptr);
    // The rest goes with d, in the reverse of its members' order (see its
    // teardown section).
}

// Stops one background worker when Private is torn down. A null thread means that nothing was
// started. The cancel flag is raised before liberer, so that a worker still running can see the
// request by the time its thread is being released.
MainWindow::Private::ArretTravailleur::~ArretTravailleur() {
    if (t.fil == nullptr) return;
    if (t.worker() != nullptr && t.annulation != nullptr) t.annulation->store(true);
    t.liberer();
}

// Stops the import in an order that matters: the series is emptied first so that no queued import
// can follow the current one, then the worker is asked to cancel, its pointer is dropped, and the
// thread goes last. The controller is reached through p, so this guard has to be destroyed while
// that controller still exists.
MainWindow::Private::ArretImport::~ArretImport() {
    ControleurEspaceImports& imports = *p.imports;
    if (imports.filImport == nullptr) return;
    imports.serie.vider();
    if (imports.travailleurImport != nullptr) imports.travailleurImport->annulationDemandee.store(true);
    imports.travailleurImport = nullptr;
    imports.filImport.reset();
}

// ---- accessors

DevelopView* MainWindow::vueDeveloppement() const {
    // The develop view is built only after the first paint, so this accessor goes through
    // assurerVueDeveloppement instead of returning a stored pointer. pileDePages and
    // registreCommandes make the same call before they return, so a caller of either does not work
    // on a window that still lacks that view. These three const accessors can therefore trigger
    // construction.
    return d->developpement->assurerVueDeveloppement();
}
const std::shared_ptr<Catalog>& MainWindow::catalogue() const { return d->catalog; }
QStringList MainWindow::tachesEnCours() const { return d->tachesFenetre.enCours(); }
const QString& MainWindow::catalogueDeDemarrage() const { return d->dernierCatalogue; }
QMenu* MainWindow::menuTri() const { return d->bibliotheque->sortMenu; }
QStackedWidget* MainWindow::pileDePages() const {
    d->developpement->assurerVueDeveloppement();
    return d->pageStack;
}
JustifiedGridView* MainWindow::grille() const { return d->bibliotheque->grid; }
LibraryModel* MainWindow::modele() const { return d->libraryModel; }
SourceListe* MainWindow::listeur() const { return d->sourceListe; }
ControleurEspaceLots& MainWindow::espaceLots() const { return *d->lots; }
ControleurEspaceImports& MainWindow::espaceImports() const { return *d->imports; }
ControleurEspaceModeAuto& MainWindow::espaceModeAuto() const { return *d->modeAuto; }
ControleurEspaceSynchro& MainWindow::espaceSynchro() const { return *d->synchro; }
ControleurEspaceDeveloppement& MainWindow::espaceDeveloppement() const { return *d->developpement; }
ControleurEspaceBibliotheque& MainWindow::espaceBibliotheque() const { return *d->bibliotheque; }
ControleurSorties& MainWindow::sorties() const { return *d->sorties; }
ControleurZoneEtat& MainWindow::zoneEtat() const { return *d->etat; }
ControleurMenus& MainWindow::menus() const { return *d->menus; }
void MainWindow::majRaccourcisVues() { d->menus->majRaccourcisVues(); }
PileTravaux* MainWindow::pileDesTravaux() const { return d->pileTravaux; }
// Depends on the setting and on whether the start was handled, not on a path being known: with
// reopening enabled and no last catalogue, it is still true until demarrageTraite is set.
bool MainWindow::catalogueDeDemarrageEnAttente() const { return d->rouvrirDernierCatalogue && !d->demarrageTraite; }
CommandRegistry* MainWindow::registreCommandes() const {
    d->developpement->assurerVueDeveloppement();
    return d->commandRegistry;
}
// The thread pointer itself is the running state here, as it is for modeAutoEnCours; there is no
// separate flag to keep in step.
bool MainWindow::lotEnCours() const { return d->lotThread_.fil != nullptr; }
QProgressDialog* MainWindow::dialogueProgressionLot() const { return d->lots->progressionLot; }
qint64 MainWindow::numeroLotAnnulable() const { return d->lots->memoire.numeroAnnulable(); }
qint64 MainWindow::numeroLotRetablissable() const { return d->lots->memoire.numeroRetablissable(); }
const std::vector<MainWindow::LotEnregistre>& MainWindow::lotsAAnnuler() const { return d->lots->memoire.aAnnuler(); }
const std::vector<MainWindow::LotEnregistre>& MainWindow::lotsARetablir() const { return d->lots->memoire.aRetablir(); }
QAction* MainWindow::actionModerniserRetouches() const { return d->lots->moderniserRetouchesAction; }
// The stored callback doubles as the state: a review is running as long as one is set. The
// destructor empties it, so the answer is false from then on.
bool MainWindow::revueAutoEnCours() const { return bool(d->modeAuto->rappelRevueAuto); }
ExportQueue* MainWindow::fileExport() const { return d->sorties->exportQueue; }
const QString& MainWindow::libelleCarteExport() const { return d->etat->libelleExport; }
bool MainWindow::modeAutoEnCours() const { return d->autoThread_.fil != nullptr; }
PageModeAuto* MainWindow::pageModeAuto() const { return d->modeAuto->pageAuto.data(); }
QProgressDialog* MainWindow::dialogueProgressionModeAuto() const { return d->modeAuto->progressionModeAuto; }
// Both tests are needed for a series: between two imports the thread may be gone while folders or
// cards still wait in the queue, and the window must still count as importing.
bool MainWindow::importEnCours() const { return d->imports->filImport != nullptr || !d->imports->serie.fileVide(); }

void MainWindow::appliquerThemeSysteme(int) {}

void MainWindow::brancherSauvegarde() {
    d->sauvegarde = new SauvegardeCatalogue(this);
    connect(d->sauvegarde, &SauvegardeCatalogue::etatChange, this, [this](const SauvegardeCatalogue::Resultat& r) {
        // The result of a closing backup is not sent to the status bar, because the window is on
        // its way out. For the other reasons, a failure is shown as Important and a success as
        // Ordinaire.
        if (r.raison != SauvegardeCatalogue::Fermeture)
            d->etat->updateStatus(SauvegardeCatalogue::texteBarreEtat(r), r.reussie ? Ordinaire : Important);
    });
    d->sauvegardeSessionTimer = new QTimer(this);
    // 300000 ms is five minutes. That is how often the question is asked, not how often a backup
    // is made: tourSauvegardeSession leaves that decision to faut.
    d->sauvegardeSessionTimer->setInterval(300000);
    connect(d->sauvegardeSessionTimer, &QTimer::timeout, this, &MainWindow::tourSauvegardeSession);
    d->sauvegardeSessionTimer->start();
}

void MainWindow::tourSauvegardeSession() {
    // With no open catalogue the tick does nothing, and the timer keeps running so that a
    // catalogue opened later is covered without restarting it.
    if (!d->catalog || d->sauvegarde == nullptr) return;
    const QString chemin = QString::fromStdString(d->catalog->catalogPath());
    if (d->sauvegarde->faut(SauvegardeCatalogue::Session, chemin, QDateTime::currentDateTime()))
        d->sauvegarde->lancer(SauvegardeCatalogue::Session, chemin);
}

void MainWindow::backupCatalogOnClose() {
    if (!d->catalog || d->sauvegarde == nullptr) return;
    // A backup already under way is waited for first, so that faut judges the situation it leaves
    // behind and two backups do not overlap. Unlike the session tick, which passes a path to
    // lancer, the closing backup is given the open catalogue itself, so d->catalog must still be
    // set at this point.
    d->sauvegarde->attendre();
    const QString chemin = QString::fromStdString(d->catalog->catalogPath());
    if (d->sauvegarde->faut(SauvegardeCatalogue::Fermeture, chemin, QDateTime::currentDateTime()))
        d->sauvegarde->sauvegarderMaintenant(SauvegardeCatalogue::Fermeture, *d->catalog);
}

// ---- construction

void MainWindow::buildUi() {
    // The loader comes before the model that takes it. The rest follows the same rule:
    // construireBarreRetouche makes importAction, which the left column's button copies; the
    // column and the info panel go into gridSplitter, and construirePages fills pageStack, so both
    // must exist by then; and construirePages adds to the toolbar made in the first step.
    d->thumbLoader = new ThumbnailLoader(this, 3, QString());
    d->libraryModel = new LibraryModel(d->thumbLoader, this);
    d->commandRegistry = new CommandRegistry(this);
    d->sourceListe = new SourceListe(this);

    construireBarreRetouche();
    construireCadre();
    construireColonneGauche();
    construireInfos();
    // The filter pop-up; the drawer lodges in it and serves every list.
    // Made in its place, the drawer is styled once.
    d->bibliotheque->filterPopup = new QFrame(this);
    d->bibliotheque->filterPopup->setObjectName(QStringLiteral("filterPopup"));
    d->bibliotheque->filterPopup->setFrameShape(QFrame::NoFrame);
    d->bibliotheque->filterDrawer = new FilterDrawer(d->bibliotheque->filterPopup);
    auto* popupLayout = new QVBoxLayout(d->bibliotheque->filterPopup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(d->bibliotheque->filterDrawer);
    // A child widget would otherwise appear together with its window, so the pop-up is hidden
    // explicitly until showFilterPopup is asked for it.
    d->bibliotheque->filterPopup->hide();
    d->sourceListe->brancherTiroir(d->bibliotheque->filterDrawer);
    construirePageGrille();
    construirePages();
    d->coquille.barreEspaces = construireBarreEspaces();
    construireBandeaux();
    d->coquille.fondVerre = construireCoquille();
    // The batch actions first: the Photo menu holds one of them.
    d->lots->construireActionsLots();
    d->menus->construireMenus();
    d->etat->construireZoneEtat();
    d->bibliotheque->brancherListe();
    construireRaccourcis();
    d->menus->brancherCommandes();
    brancherEntrees();
    d->bibliotheque->brancherMenuGrille();
    // Comes last and only arranges the develop view's construction for later; construirePages has
    // put a placeholder in the stack to hold its position meanwhile.
    d->developpement->construireVueApresPremierePeinture();
}

void MainWindow::construireBarreRetouche() {
    d->coquille.retoucheToolbar = new QFrame(this);
    d->coquille.retoucheToolbar->setObjectName(QStringLiteral("retoucheToolbar"));
    d->coquille.retoucheToolbar->setAttribute(Qt::WA_StyledBackground);
    d->coquille.retoucheToolbar->setMinimumHeight(30);
    d->coquille.retoucheToolbar->installEventFilter(this);
    auto* barre = new QHBoxLayout(d->coquille.retoucheToolbar);
    barre->setContentsMargins(6, 3, 6, 3);
    barre->setSpacing(6);

    d->coquille.importAction = new QAction(tr("Importer des photos…"), this);
    d->coquille.importAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    d->coquille.importAction->setEnabled(false);
    // An action's shortcut works only if the action belongs to a widget, so it is added to the
    // window and does not depend on a menu or button showing it.
    addAction(d->coquille.importAction);
    connect(d->coquille.importAction, &QAction::triggered, this, &MainWindow::importFolder);
    d->imports->ecouterCartes();
    d->coquille.importerSessionAction = new QAction(tr("Importer la session dans le catalogue maître…"), this);
    d->coquille.importerSessionAction->setEnabled(false);

    d->coquille.panelAction = new QAction(tr("Panneau"), this);
    d->coquille.panelAction->setCheckable(true);
    d->coquille.panelAction->setChecked(true);
    d->coquille.panelAction->setToolTip(tr("Afficher ou masquer la colonne latérale (Tab)"));
    // The two signals have separate jobs. triggered comes from a user's activation and moves the
    // panel; toggled follows any change of the checked state, including one made by setChecked,
    // and only refreshes the return buttons. Calling togglePanel from toggled would run it again
    // whenever code merely brings the action in line with the panel.
    connect(d->coquille.panelAction, &QAction::triggered, this, [this] { d->bibliotheque->togglePanel(); });
    connect(d->coquille.panelAction, &QAction::toggled, this, [this] {
        majRevenirBibliotheque();
        majRetoursEspaces();
    });
    d->coquille.panelButton = new QToolButton(d->coquille.retoucheToolbar);
    d->coquille.panelButton->setObjectName(QStringLiteral("topPanel"));
    d->coquille.panelButton->setDefaultAction(d->coquille.panelAction);
    d->coquille.panelButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    d->coquille.panelButton->setIconSize(QSize(20, 20));
    d->coquille.panelButton->setAutoRaise(true);
    d->coquille.panelButton->setCursor(Qt::PointingHandCursor);

    d->coquille.searchField = new QLineEdit(this);
    d->coquille.searchField->setObjectName(QStringLiteral("topSearch"));
    d->coquille.searchField->setPlaceholderText(tr("Rechercher\u00a0: nom, mot-clé, titre, légende, auteur, crédit"));
    d->coquille.searchField->setToolTip(
        tr("Cherche dans le nom, les mots-clés, le titre et la légende. Visez un champ avec "
           "nom:, titre:, auteur:…"));
    d->coquille.searchField->setClearButtonEnabled(true);
    d->coquille.searchField->setMinimumWidth(120);
    d->coquille.searchField->setMaximumWidth(240);
    d->coquille.searchField->setMinimumHeight(28);
    d->coquille.searchField->setAlignment(Qt::AlignLeft);
    d->coquille.searchField->installEventFilter(this);
    d->coquille.searchTimer = new QTimer(this);
    // Each change of the text restarts the 300 ms wait, so a search runs once typing pauses. Four
    // letters typed 100 ms apart start the timer four times but give one search, 300 ms after the
    // last letter. The connection below needs qOverload to pick the start that takes no argument.
    d->coquille.searchTimer->setSingleShot(true);
    d->coquille.searchTimer->setInterval(300);
    connect(d->coquille.searchField, &QLineEdit::textChanged, d->coquille.searchTimer, qOverload<>(&QTimer::start));
    connect(d->coquille.searchTimer, &QTimer::timeout, this, [this] {
        // Index 1 of the mode list sends the text to the drawer's visual search. The drawer's
        // filter is read, changed in two fields and put back, so the other criteria survive. The
        // combo is not made in this method, hence the test for null. In either mode, applyFilters
        // then runs on the list.
        if (d->bibliotheque->filterDrawer != nullptr && d->coquille.searchModeCombo != nullptr &&
            d->coquille.searchModeCombo->currentIndex() == 1) {
            FilterDrawer::Filter f = d->bibliotheque->filterDrawer->filter();
            f.visualText = d->coquille.searchField->text();
            f.visualEnabled = true;
            d->bibliotheque->filterDrawer->setFilter(f);
            updateFilterButton();
        }
        if (d->libraryModel != nullptr && d->sourceListe != nullptr) d->bibliotheque->applyFilters();
    });

    d->coquille.countLabel = new QLabel(this);
    d->coquille.countLabel->setObjectName(QStringLiteral("topbar.count"));
    // The style comes from a function rather than a fixed string, so it can be computed again with
    // the current tokens when the appearance changes. The lambda reads the global tokens at each
    // call and captures nothing.
    theme::reappliquerApparence(d->coquille.countLabel, [] {
        return QStringLiteral("color:%1; padding:0 10px;").arg(theme::detail::gJetons.txtdim.name());
    });

    d->coquille.retoucheAutoTopButton = new BoutonAuto(this);
    d->coquille.retoucheAutoTopButton->setObjectName(QStringLiteral("topRetoucheAuto"));
    d->coquille.retoucheAutoTopButton->setText(tr("Retouche auto"));
    d->coquille.retoucheAutoTopButton->setAutoRaise(true);
    d->coquille.retoucheAutoTopButton->setFocusPolicy(Qt::NoFocus);
    d->coquille.retoucheAutoTopButton->setCursor(Qt::PointingHandCursor);

    d->coquille.filterButton = new QToolButton(this);
    d->coquille.filterButton->setObjectName(QStringLiteral("topFilter"));
    d->coquille.filterButton->setAutoRaise(true);
    d->coquille.filterButton->setFocusPolicy(Qt::NoFocus);
    d->coquille.filterButton->setCursor(Qt::PointingHandCursor);
    theme::attacherGesteApparence(d->coquille.filterButton, [this] { updateFilterButton(); });
    connect(d->coquille.filterButton, &QToolButton::clicked, this, [this] { d->bibliotheque->showFilterPopup(); });

    d->coquille.infosButton = new QToolButton(this);
    d->coquille.infosButton->setObjectName(QStringLiteral("topInfos"));
    d->coquille.infosButton->setText(tr("Infos"));
    d->coquille.infosButton->setCheckable(true);
    d->coquille.infosButton->setAutoRaise(true);
    d->coquille.infosButton->setFocusPolicy(Qt::NoFocus);
    d->coquille.infosButton->setCursor(Qt::PointingHandCursor);
    d->coquille.infosButton->setToolTip(tr("Informations de la photo, mots-clés et IPTC (I)."));
    // Connected to toggled rather than clicked, so checking the button from code opens or closes
    // the panel just as a click does, and the two stay in step.
    connect(d->coquille.infosButton, &QToolButton::toggled, this, [this](bool open) { d->bibliotheque->setInfosOpen(open); });

    // Adding a widget to the layout makes the toolbar its parent, which replaces the window given
    // to some of them at creation. The two stretches keep the search field and the count in the
    // middle, with the panel button on the left and the remaining buttons on the right.
    barre->addWidget(d->coquille.panelButton);
    barre->addStretch();
    barre->addWidget(d->coquille.searchField);
    barre->addWidget(d->coquille.countLabel);
    barre->addStretch();
    barre->addWidget(d->coquille.retoucheAutoTopButton);
    barre->addWidget(d->coquille.filterButton);
    barre->addWidget(d->coquille.infosButton);

    // Rotation and mirror actions of the tool capsule's menu.
    struct Rot {
        const char* texte;
        const char* touche;
        int sens;  // -1, 1 rotation; 0 horizontal, 2 vertical mirror
    };
    const Rot rotations[] = {{"Pivoter à gauche", "Ctrl+Shift+Left", -1},
                             {"Pivoter à droite", "Ctrl+Shift+Right", 1},
                             {"Miroir horizontal", "Ctrl+Shift+H", 0},
                             {"Miroir vertical", "Ctrl+Shift+Up", 2}};
    for (const Rot& r : rotations) {
        // tr reads the table's text as UTF-8, so the accent in "Pivoter à gauche" is kept, while
        // the key names are plain ASCII and fromLatin1 is enough for them.
        auto* action = new QAction(tr(r.texte), this);
        action->setShortcut(QKeySequence(QString::fromLatin1(r.touche)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        // The turns of -1 and 1 go to rotationActions, the mirrors 0 and 2 to
        // actionsDeveloppement. Both lists are appended to in the table's order, so left comes
        // before right and horizontal before vertical; reordering the table changes the positions
        // in the lists.
        if (r.sens == -1 || r.sens == 1)
            d->coquille.rotationActions << action;
        else
            d->coquille.actionsDeveloppement << action;
    }
    d->coquille.masquesAction = new QAction(tr("Masques et retouches locales"), this);
    d->coquille.revenirBibliothequeAction = new QAction(tr("Revenir à la Bibliothèque"), this);
    // Escape is also used by fields and pop-ups. While this window-wide shortcut is enabled it can
    // take the key from them, so the action starts disabled.
    d->coquille.revenirBibliothequeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    d->coquille.revenirBibliothequeAction->setShortcutContext(Qt::WindowShortcut);
    d->coquille.revenirBibliothequeAction->setEnabled(false);
    addAction(d->coquille.revenirBibliothequeAction);
    connect(d->coquille.revenirBibliothequeAction, &QAction::triggered, this, &MainWindow::revenirALaBibliotheque);
}

void MainWindow::construireColonneGauche() {
    d->bibliotheque->grid = new JustifiedGridView(this);
    d->bibliotheque->grid->setModel(d->libraryModel);
    d->bibliotheque->grid->setTargetRowHeight(200);
    // The filter goes on the view and on its viewport because a scroll area splits its events:
    // keys arrive at the view, while mouse and wheel events arrive at the viewport. Filtering one
    // alone would miss half of them.
    d->bibliotheque->grid->installEventFilter(this);
    d->bibliotheque->grid->viewport()->installEventFilter(this);
    // Right clicks become a signal instead of a built-in menu; brancherMenuGrille is called later
    // in buildUi for the grid's menu.
    d->bibliotheque->grid->setContextMenuPolicy(Qt::CustomContextMenu);

    d->bibliotheque->leftSidebar = new QWidget;
    d->bibliotheque->leftSidebar->setObjectName(QStringLiteral("leftSidebar"));
    d->bibliotheque->leftSidebar->setMinimumWidth(270);
    d->bibliotheque->leftSidebar->setAttribute(Qt::WA_StyledBackground);
    d->bibliotheque->leftSidebar->installEventFilter(this);
    d->bibliotheque->leftSidebarLayout = new QVBoxLayout(d->bibliotheque->leftSidebar);
    d->bibliotheque->leftSidebarLayout->setContentsMargins(11, 48, 11, 9);
    d->bibliotheque->leftSidebarLayout->setSpacing(6);
    // The sidebar is created without a parent and belongs to the splitter from here on. Index 0
    // places it left of whatever the splitter already holds.
    d->bibliotheque->gridSplitter->insertWidget(0, d->bibliotheque->leftSidebar);

    d->bibliotheque->sourcesPanel = new SourcesPanel(d->bibliotheque->leftSidebar);
    d->bibliotheque->sourcesPanel->setObjectName(QStringLiteral("sourcesPanel"));
    d->bibliotheque->restrictionVolet = std::make_unique<RestrictionVolet>();
    d->bibliotheque->foldersPanel = new FoldersPanel(this);
    d->bibliotheque->sourcesPanel->logerDossiers(d->bibliotheque->foldersPanel);
    d->bibliotheque->sectionSourcesDossiers = d->bibliotheque->sourcesPanel->sectionDossiers();

    d->bibliotheque->importButton = new QPushButton(tr("Importer des photos"), this);
    d->bibliotheque->importButton->setObjectName(QStringLiteral("sidebarImport"));
    d->bibliotheque->importButton->setCursor(Qt::PointingHandCursor);
    d->bibliotheque->importButton->setMinimumHeight(34);
    d->bibliotheque->importButton->setEnabled(d->coquille.importAction->isEnabled());
    // The button copies the action's state once above, then follows it through changed, which
    // tells only later changes. Other code therefore enables or disables importAction alone. The
    // button is the connection's context, so the link ends when the button is destroyed.
    connect(d->coquille.importAction, &QAction::changed, d->bibliotheque->importButton,
            [this] { d->bibliotheque->importButton->setEnabled(d->coquille.importAction->isEnabled()); });
    connect(d->bibliotheque->importButton, &QPushButton::clicked, this, &MainWindow::importFolder);
    d->bibliotheque->partagerAlbumButton = new QPushButton(tr("Partager l'album…"), this);
    d->bibliotheque->partagerAlbumButton->setToolTip(
        tr("Publie l'album affiché, ou à défaut les photos de la grille, en galerie client"));
    // This button and the next have the window as parent and enter no layout here, so without hide
    // they would show at the window's top left corner.
    d->bibliotheque->partagerAlbumButton->hide();
    d->bibliotheque->galeriesPublieesButton = new QPushButton(tr("Galeries publiées…"), this);
    d->bibliotheque->galeriesPublieesButton->setToolTip(
        tr("Rouvre une galerie publiée pour republier seulement ce qui a changé"));
    d->bibliotheque->galeriesPublieesButton->hide();

    d->bibliotheque->leftSidebarLayout->addWidget(d->bibliotheque->sourcesPanel, 1);
    d->bibliotheque->leftSidebarLayout->addWidget(d->bibliotheque->importButton);

    d->bibliotheque->themeButton = new QPushButton(d->bibliotheque->leftSidebar);
    d->bibliotheque->themeButton->setObjectName(QStringLiteral("volet.theme"));
    d->bibliotheque->themeButton->setFlat(true);
    d->bibliotheque->themeButton->setCursor(Qt::PointingHandCursor);
    d->bibliotheque->themeButton->setFixedWidth(34);
    theme::reappliquerApparence(d->bibliotheque->themeButton, [] { return fenetreStyleBoutonVolet(); });
    // Runs again when the appearance changes, because the icon's colour, the property and the
    // label all come from the theme globals. The clicked handler is connected once, outside, so
    // repeated runs do not add connections.
    theme::attacherGesteApparence(d->bibliotheque->themeButton, [this] {
        using namespace theme::detail;
        const QColor muet = gJetons.txtdim;
        if (gTheme == 1 || gTheme == 2) {
            d->bibliotheque->themeButton->setIcon(sf::iconeSf(
                gTheme == 1 ? QStringLiteral("sun.max") : QStringLiteral("moon"), 15, sf::Graisse::Regular, muet));
            d->bibliotheque->themeButton->setProperty(
                "themeVise", gTheme == 1 ? QStringLiteral("studio-clair") : QStringLiteral("studio"));
        } else {
            // The image has 40 by 40 pixels at a ratio of 2, so the painter works in 20 by 20
            // logical units, which is the rectangle given to paintToolIcon. The painter is ended
            // before the image is copied into the icon, since the pixmap must no longer be painted
            // on by then.
            QPixmap image(40, 40);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            ToolRail::paintToolIcon(p, ToolRail::Moon, QRectF(0, 0, 20, 20), muet);
            p.end();
            d->bibliotheque->themeButton->setIcon(QIcon(image));
            d->bibliotheque->themeButton->setProperty("themeVise", QStringLiteral("studio"));
        }
        // The label is chosen apart from the icon. Theme 2 gives "Blanc" and theme 0 keeps "Noir".
        // In theme 1, gVerre wins and gives "Verre"; without it, gNuit at 1 gives "Gris" and any
        // other value "Noir".
        QString variante = tr("Noir");
        if (gTheme == 2)
            variante = tr("Blanc");
        else if (gTheme == 1)
            variante = gVerre ? tr("Verre") : (gNuit == 1 ? tr("Gris") : tr("Noir"));
        const QString texte = tr("Apparence%1: %2").arg(theme::kNbsp, variante);
        d->bibliotheque->themeButton->setAccessibleName(texte);
        d->bibliotheque->themeButton->setToolTip(texte);
    });
    connect(d->bibliotheque->themeButton, &QPushButton::clicked, this, &MainWindow::ouvrirSelecteurTheme);
    auto* pied = new QFrame(d->bibliotheque->leftSidebar);
    pied->setObjectName(QStringLiteral("sidebarFooter"));
    auto* piedLayout = new QHBoxLayout(pied);
    piedLayout->setContentsMargins(10, 12, 2, 0);
    piedLayout->addStretch();
    piedLayout->addWidget(d->bibliotheque->themeButton);
    // The panel's settings button joins the theme button in the footer.
    d->bibliotheque->reglagesButton =
        d->bibliotheque->sourcesPanel->findChild<QPushButton*>(QStringLiteral("volet.reglages"));
    // The button is looked up by object name inside the sources panel, so renaming it there makes
    // this block do nothing: the footer then holds the theme button alone, with its default icon
    // size. When found, it is moved to the sidebar and loses its text, so the accessible name has
    // to carry the meaning.
    if (d->bibliotheque->reglagesButton != nullptr) {
        d->bibliotheque->reglagesButton->setParent(d->bibliotheque->leftSidebar);
        d->bibliotheque->reglagesButton->setText(QString());
        d->bibliotheque->reglagesButton->setAccessibleName(tr("Réglages"));
        d->bibliotheque->reglagesButton->setToolTip(tr("Réglages et apparence"));
        d->bibliotheque->reglagesButton->setFixedWidth(34);
        theme::reappliquerApparence(d->bibliotheque->reglagesButton, [] { return fenetreStyleBoutonVolet(); });
        d->bibliotheque->themeButton->setIconSize(d->bibliotheque->reglagesButton->iconSize());
        piedLayout->addWidget(d->bibliotheque->reglagesButton);
        // The preferences dialog is not part of this build: no dead button.
        d->bibliotheque->reglagesButton->hide();
    }
    d->bibliotheque->leftSidebarLayout->addWidget(pied);
}

void MainWindow::construireInfos() {
    d->bibliotheque->infosPanel = new QScrollArea;
    d->bibliotheque->infosPanel->setObjectName(QStringLiteral("infosPanel"));
    // The panel was made without a parent and is owned by the splitter from here. It is appended,
    // so it lands to the right of what is already there.
    d->bibliotheque->gridSplitter->addWidget(d->bibliotheque->infosPanel);
    d->bibliotheque->infosPanel->setWidgetResizable(true);
    auto* contenu = new QWidget;
    d->bibliotheque->infosPanel->setWidget(contenu);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(8, 8, 8, 8);
    colonne->setSpacing(6);
    // The keywords of the selection, so they can be assigned where they are read.
    d->bibliotheque->keywordsPanel = new KeywordsPanel(this);
    auto* sectionMotsCles =
        new CollapsibleSection(QStringLiteral("infos-keywords"), tr("Mots-clés"), contenu, true);
    sectionMotsCles->setContent(d->bibliotheque->keywordsPanel);
    colonne->addWidget(sectionMotsCles);
    d->bibliotheque->metadataPanel = new MetadataPanel(contenu);
    colonne->addWidget(d->bibliotheque->metadataPanel);
    colonne->addStretch();
    // QScrollArea::setWidget turns the content's background filling on, so it is switched off only
    // after that call; done earlier, it would be undone and the content would cover the panel's
    // styled background. The viewport is treated the same way below.
    contenu->setAutoFillBackground(false);
    d->bibliotheque->infosPanel->setFrameShape(QFrame::NoFrame);
    d->bibliotheque->infosPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->bibliotheque->infosPanel->setMinimumWidth(240);
    d->bibliotheque->infosPanel->setAttribute(Qt::WA_StyledBackground);
    d->bibliotheque->infosPanel->viewport()->setAutoFillBackground(false);
    // Starts closed, in line with infosButton, which starts unchecked and opens it through
    // setInfosOpen.
    d->bibliotheque->infosPanel->hide();
}

void MainWindow::construirePages() {
    // Pages are selected by number, so the order of the addWidget calls below is a contract with
    // the page constants: welcome, grid, develop, survey, compare, detail, albums, galleries. A
    // page inserted in the middle shifts those after it. The placeholder keeps the develop
    // position occupied until its view is made.
    d->surveyView = new SurveyView(this);
    d->welcomeView = new WelcomeView(this);
    d->welcomeView->setObjectName(QStringLiteral("welcomeView"));
    d->compareView = new CompareView(this);
    d->compareView->setObjectName(QStringLiteral("libraryCompare"));
    d->detailView = new CompareView(this);
    d->detailView->setObjectName(QStringLiteral("libraryDetail"));
    d->pageStack->addWidget(d->welcomeView);
    d->pageStack->addWidget(d->bibliotheque->gridPage);
    // The develop page's place; its view comes after the first paint.
    auto* placeDeveloppement = new QWidget(this);
    placeDeveloppement->setObjectName(QStringLiteral("placeDeveloppement"));
    d->pageStack->addWidget(placeDeveloppement);
    d->pageStack->addWidget(d->surveyView);
    d->pageStack->addWidget(d->compareView);
    d->pageStack->addWidget(d->detailView);
    d->albumsPanel = new AlbumsPanel(this);
    d->albumsPanel->setObjectName(QStringLiteral("albumsPanel"));
    d->galleriesPanel = new GalleriesPanel(this);
    d->galleriesPanel->setObjectName(QStringLiteral("galleriesPanel"));
    d->pageStack->addWidget(d->albumsPanel);
    d->pageStack->addWidget(d->galleriesPanel);
    d->sorties->brancherEspacesGaleries();
    d->pageStack->setCurrentIndex(PageAccueil);
    // Connected after the first page has been chosen, so that surPageChangee does not run while
    // the window is still being built.
    connect(d->pageStack, &QStackedWidget::currentChanged, this, [this] { surPageChangee(); });
    brancherVuesRevue();
    // The toolbar is optional, so it is tested. It receives the content height as a function
    // because that height changes with the photos shown and has to be asked for at the moment of
    // use.
    if (d->bibliotheque->gridToolbar != nullptr)
        d->bibliotheque->gridToolbar->flotterSur(
            d->bibliotheque->grid, [this] { return d->bibliotheque->grid->hauteurContenu(); }, d->pageStack);

    // The develop toolbar's return and Auto buttons.
    auto* retour = new BoutonRetourBibliotheque(QStringLiteral("retoucheRetour"), d->coquille.retoucheToolbar);
    retour->passerEnCompact();
    connect(retour, &QToolButton::clicked, this, [this] { d->developpement->leaveDetail(); });
    // layout() returns the base class, which has no insertWidget. The cast holds as long as
    // construireBarreRetouche gives the toolbar a QHBoxLayout. Position 0 puts the return button
    // before the panel button, while the Auto button below is appended at the far right.
    static_cast<QHBoxLayout*>(d->coquille.retoucheToolbar->layout())->insertWidget(0, retour);
    d->coquille.retoucheRetourButton = retour;
    d->coquille.retoucheAutoButton = new BoutonAuto(d->coquille.retoucheToolbar);
    d->coquille.retoucheAutoButton->setObjectName(QStringLiteral("retoucheAuto"));
    d->coquille.retoucheAutoButton->setText(tr("Auto"));
    d->coquille.retoucheAutoButton->setAccessibleName(tr("Auto"));
    d->coquille.retoucheAutoButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    d->coquille.retoucheAutoButton->setFocusPolicy(Qt::TabFocus);
    d->coquille.retoucheAutoButton->setCursor(Qt::PointingHandCursor);
    d->coquille.retoucheToolbar->layout()->addWidget(d->coquille.retoucheAutoButton);
    verreflottant::habiller(d->coquille.retoucheAutoButton, 8);
}

void MainWindow::construireBandeaux() {
    // Both banners are made hidden and without a place in a layout; this runs before
    // construireCoquille, so they exist by the time the shell is assembled.
    d->bibliotheque->sessionBanner = new QLabel(this);
    d->bibliotheque->sessionBanner->setObjectName(QStringLiteral("sessionBanner"));
    d->bibliotheque->sessionBanner->setContentsMargins(14, 4, 14, 4);
    theme::reappliquerApparence(d->bibliotheque->sessionBanner, [] {
        return QStringLiteral("#sessionBanner { background: %2; color: %1; }")
            .arg(theme::detail::gJetons.acc.name(), fenetreFondBandeau());
    });
    d->bibliotheque->sessionBanner->hide();
    d->bibliotheque->importErrorsBanner = new QWidget(this);
    d->bibliotheque->importErrorsBanner->setObjectName(QStringLiteral("importErrorsBanner"));
    theme::reappliquerApparence(d->bibliotheque->importErrorsBanner, [] {
        // The selector by object name limits the background to the banner itself. A bare
        // declaration would be inherited by the label and the close button, and a translucent
        // colour would then be painted twice over them.
        return QStringLiteral("#importErrorsBanner { background: %1; }").arg(fenetreFondBandeau());
    });
    auto* rang = new QHBoxLayout(d->bibliotheque->importErrorsBanner);
    rang->setContentsMargins(14, 4, 8, 4);
    rang->setSpacing(8);
    d->bibliotheque->importErrorsLabel = new QLabel(d->bibliotheque->importErrorsBanner);
    d->bibliotheque->importErrorsLabel->setObjectName(QStringLiteral("importErrorsLabel"));
    theme::reappliquerApparence(d->bibliotheque->importErrorsLabel, [] {
        return QStringLiteral("#importErrorsLabel { color: %1; }").arg(theme::detail::gJetons.txt.name());
    });
    d->bibliotheque->importErrorsLabel->setWordWrap(true);
    // The report can be selected with the mouse, so file names and errors can be copied out of it.
    d->bibliotheque->importErrorsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rang->addWidget(d->bibliotheque->importErrorsLabel, 1);
    auto* fermer = new QToolButton(d->bibliotheque->importErrorsBanner);
    fermer->setText(tr("Fermer"));
    fermer->setToolTip(tr("Masquer ce rapport d'erreurs d'import"));
    rang->addWidget(fermer, 0, Qt::AlignTop);
    // Closing only hides the banner; the label keeps its text until another report replaces it.
    connect(fermer, &QToolButton::clicked, d->bibliotheque->importErrorsBanner, &QWidget::hide);
    d->bibliotheque->importErrorsBanner->hide();
}

// ---- the hooks that write the catalogue

void MainWindow::autoriserCrochetsEcriture(bool autorises) { vantorel::autoriserCrochetsEcriture(autorises); }
// The namespace prefix is required: inside the class, the member's own name hides the free
// function, so an unqualified call would call itself without end.
bool MainWindow::crochetsEcritureAutorises() { return vantorel::crochetsEcritureAutorises(); }

// ---- commands whose features are built elsewhere

void MainWindow::signalerFermetureBrutale(const QString& dossier) {
    // The message carries the folder's path in its text and does nothing else with it. It is
    // marked Important, like a failed backup, where the start-up hint is Ordinaire.
    d->etat->updateStatus(tr("La session précédente ne s'est pas terminée normalement. Rapports dans %1").arg(dossier),
                 Important);
}

} // namespace vantorel

#include "moc_main_window.cpp"
