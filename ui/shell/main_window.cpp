#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "ui/develop/develop_view.h"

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

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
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
    QColor c;
    if (gTheme == 1)
        c = QColor(255, 255, 255, 15);
    else if (gTheme == 2)
        c = QColor(0, 0, 0, 15);
    else {
        c = gJetons.acc;
        c.setAlphaF(0.14f);
    }
    if (c.alpha() == 255) return c.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QString fenetreStyleBoutonVolet() {
    using namespace theme::detail;
    const int rayon = gTheme == 0 ? 6 : 9;
    return QStringLiteral("QPushButton{background:transparent;border:none;padding:4px 8px;border-radius:%1px;}"
                          "QPushButton:hover{background:%2;}QPushButton:pressed{background:%3;}")
        .arg(rayon)
        .arg(gJetons.hoverbg.name(QColor::HexArgb), gJetons.pressbg.name(QColor::HexArgb));
}

} // namespace

MainWindow::Private::Private(Services s) : services(std::move(s)) {}
MainWindow::Private::~Private() = default;

MainWindow::MainWindow() : MainWindow(Services{}) {}

MainWindow::MainWindow(Services services) : QMainWindow(nullptr), d(std::make_unique<Private>(std::move(services))) {
    for (taches::Pool pool : {taches::Pool::RendusInteractifs, taches::Pool::Vignettes, taches::Pool::Requetes,
                              taches::Pool::Ecritures}) {
        d->travauxParPool[std::size_t(pool)] = std::make_unique<taches::GroupeTaches>(this, pool);
        d->travauxParPool[std::size_t(pool)]->attendreALaFin(false);
    }
    accessibilite::installerBoutonsCochables();
    setWindowTitle(QStringLiteral("Ardelune Studio"));
    setAcceptDrops(true);
    BulleInfo::definirRelais([](QWidget* widget, const QString& texte, int duree) {
        if (widget == nullptr) return false;
        auto* fenetre = qobject_cast<MainWindow*>(widget->window());
        return fenetre != nullptr && fenetre->relayerBulleInfo(widget, texte, duree);
    });
    qRegisterMetaType<QList<qint64>>("QList<qint64>");
    qRegisterMetaType<import_logic::BilanCarte>();
    creerTriAssiste();
    // Qt 6.4 has neither the expanded client area nor the transparent title
    // bar hints: the window keeps the desktop's frame.
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    resize(1280, 800);

    buildUi();
    d->sauvegardeALaFermeture.etape = [this] { backupCatalogOnClose(); };

    theme::mac::suivreChangementsSysteme(this, [this] {
        const theme::Jetons avant = theme::detail::gJetons;
        const int themeAvant = theme::detail::gTheme;
        theme::poserTheme(theme::detail::gTheme);
        const theme::Jetons& apres = theme::detail::gJetons;
        if (theme::detail::gTheme != themeAvant || apres.acc != avant.acc || apres.acchi != avant.acchi ||
            apres.fond != avant.fond)
            appliquerApparence();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState etat) {
        if (etat != Qt::ApplicationActive) return;
        const bool reduit = verre::systemeReduitLaTransparence();
        if (reduit == verre::detail::gSysteme) return;
        verre::detail::gSysteme = reduit;
        verre::detail::gOpaque = reduit;
        theme::poserTheme(theme::detail::gTheme);
        appliquerApparence();
    });

    QSettings reglages;
    QString dernier = reglages.value(QStringLiteral("catalog/last")).toString();
    if (!dernier.isEmpty()) dernier = QFileInfo(dernier).absoluteFilePath();
    d->rouvrirDernierCatalogue = reglages.value(QStringLiteral("general/rouvrirDernierCatalogue"), true).toBool();
    if (d->rouvrirDernierCatalogue) {
        if (!dernier.isEmpty() && QFileInfo::exists(dernier)) d->dernierCatalogue = dernier;
    } else {
        updateStatus(tr("Créez ou ouvrez un catalogue pour commencer"), Ordinaire);
    }
    brancherSauvegarde();
    appliquerRaccourcisPersonnalises();
    reglages.remove(QStringLiteral("profils/rawTherapee"));
}

MainWindow::~MainWindow() {
    d->rappelRevueAuto = {};
    d->rappelApresListe = {};
    d->pilotageLocal = nullptr;
    removeEventFilter(this);
    if (verreflottant::vuePubliee() == this) verreflottant::publierScene(nullptr, nullptr);
    // The rest goes with d, in the reverse of its members' order (see its
    // teardown section).
}

MainWindow::Private::ArretTravailleur::~ArretTravailleur() {
    if (t.thread == nullptr) return;
    if (t.worker != nullptr && t.annulation != nullptr) t.annulation->store(true);
    t.thread->quit();
    t.thread->wait();
    delete t.worker;
    t.worker = nullptr;
}

MainWindow::Private::ArretImport::~ArretImport() {
    if (p.filImport == nullptr) return;
    p.imports.vider();
    if (p.travailleurImport != nullptr) p.travailleurImport->arret.store(true, std::memory_order_release);
    p.filImport->quit();
    p.filImport->wait();
    delete std::exchange(p.travailleurImport, nullptr);
}

// ---- accessors

DevelopView* MainWindow::vueDeveloppement() const { return d->developView; }
const std::shared_ptr<Catalog>& MainWindow::catalogue() const { return d->catalog; }
QStringList MainWindow::tachesEnCours() const { return d->tachesFenetre.enCours(); }
const QString& MainWindow::catalogueDeDemarrage() const { return d->dernierCatalogue; }
QMenu* MainWindow::menuTri() const { return d->sortMenu; }
QStackedWidget* MainWindow::pileDePages() const { return d->pageStack; }
JustifiedGridView* MainWindow::grille() const { return d->grid; }
LibraryModel* MainWindow::modele() const { return d->libraryModel; }
SourceListe* MainWindow::listeur() const { return d->sourceListe; }
PileTravaux* MainWindow::pileDesTravaux() const { return d->pileTravaux; }
bool MainWindow::catalogueDeDemarrageEnAttente() const { return d->rouvrirDernierCatalogue && !d->demarrageTraite; }
CommandRegistry* MainWindow::registreCommandes() const { return d->commandRegistry; }
bool MainWindow::lotEnCours() const { return d->lotThread_.thread != nullptr; }
QProgressDialog* MainWindow::dialogueProgressionLot() const { return d->progressionLot; }
qint64 MainWindow::numeroLotAnnulable() const { return d->lots.numeroAnnulable(); }
qint64 MainWindow::numeroLotRetablissable() const { return d->lots.numeroRetablissable(); }
const std::vector<MainWindow::LotEnregistre>& MainWindow::lotsAAnnuler() const { return d->lots.aAnnuler(); }
const std::vector<MainWindow::LotEnregistre>& MainWindow::lotsARetablir() const { return d->lots.aRetablir(); }
QAction* MainWindow::actionModerniserRetouches() const { return d->moderniserRetouchesAction; }
bool MainWindow::revueAutoEnCours() const { return bool(d->rappelRevueAuto); }
ExportQueue* MainWindow::fileExport() const { return d->exportQueue; }
const QString& MainWindow::libelleCarteExport() const { return d->libelleExport; }
bool MainWindow::modeAutoEnCours() const { return d->autoThread_.thread != nullptr; }
PageModeAuto* MainWindow::pageModeAuto() const { return d->pageAuto.data(); }
QProgressDialog* MainWindow::dialogueProgressionModeAuto() const { return d->progressionModeAuto; }
bool MainWindow::importEnCours() const { return d->filImport != nullptr || !d->imports.fileVide(); }

void MainWindow::appliquerThemeSysteme(int) {}

void MainWindow::brancherSauvegarde() {
    // The backup service is built with the upkeep features; the session
    // timer is kept so that its cadence is in place when it lands.
    d->sauvegardeSessionTimer = new QTimer(this);
    d->sauvegardeSessionTimer->setInterval(300000);
    connect(d->sauvegardeSessionTimer, &QTimer::timeout, this, &MainWindow::tourSauvegardeSession);
    d->sauvegardeSessionTimer->start();
}

void MainWindow::tourSauvegardeSession() {
    if (!d->catalog || d->sauvegarde == nullptr) return;
}

void MainWindow::backupCatalogOnClose() {
    if (!d->catalog || d->sauvegarde == nullptr) return;
}

// ---- construction

void MainWindow::buildUi() {
    d->thumbLoader = new ThumbnailLoader(this, 3, QString());
    d->libraryModel = new LibraryModel(d->thumbLoader, this);
    d->commandRegistry = new CommandRegistry(this);
    d->sourceListe = new SourceListe(this);

    construireBarreRetouche();
    construireColonneGauche();
    construireInfos();
    // The filter pop-up; the drawer lodges in it and serves every list.
    d->filterDrawer = new FilterDrawer(this);
    d->filterPopup = new QFrame(this);
    d->filterPopup->setObjectName(QStringLiteral("filterPopup"));
    d->filterPopup->setFrameShape(QFrame::NoFrame);
    auto* popupLayout = new QVBoxLayout(d->filterPopup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(d->filterDrawer);
    d->filterPopup->hide();
    d->sourceListe->brancherTiroir(d->filterDrawer);
    construirePageGrille();
    construirePages();
    d->barreEspaces = construireBarreEspaces();
    construireBandeaux();
    d->fondVerre = construireCoquille();
    // The batch actions first: the Photo menu holds one of them.
    construireActionsLots();
    construireMenus();
    construireZoneEtat();
    brancherListe();
    construireRaccourcis();
    brancherCommandes();
    construireBarreFilmstrip();
    brancherVueDeveloppement();
    brancherEntrees();
    brancherCalquesDeveloppement();
    brancherMenuGrille();
}

void MainWindow::construireBarreRetouche() {
    d->retoucheToolbar = new QFrame(this);
    d->retoucheToolbar->setObjectName(QStringLiteral("retoucheToolbar"));
    d->retoucheToolbar->setAttribute(Qt::WA_StyledBackground);
    d->retoucheToolbar->setMinimumHeight(30);
    d->retoucheToolbar->installEventFilter(this);
    auto* barre = new QHBoxLayout(d->retoucheToolbar);
    barre->setContentsMargins(6, 3, 6, 3);
    barre->setSpacing(6);

    d->importAction = new QAction(tr("Importer des photos…"), this);
    d->importAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    d->importAction->setEnabled(false);
    addAction(d->importAction);
    connect(d->importAction, &QAction::triggered, this, &MainWindow::importFolder);
    d->importerSessionAction = new QAction(tr("Importer la session dans le catalogue maître…"), this);
    d->importerSessionAction->setEnabled(false);

    d->panelAction = new QAction(tr("Panneau"), this);
    d->panelAction->setCheckable(true);
    d->panelAction->setChecked(true);
    d->panelAction->setToolTip(tr("Afficher ou masquer la colonne latérale (Tab)"));
    connect(d->panelAction, &QAction::triggered, this, [this] { togglePanel(); });
    connect(d->panelAction, &QAction::toggled, this, [this] {
        majRevenirBibliotheque();
        majRetoursEspaces();
    });
    d->panelButton = new QToolButton(d->retoucheToolbar);
    d->panelButton->setObjectName(QStringLiteral("topPanel"));
    d->panelButton->setDefaultAction(d->panelAction);
    d->panelButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    d->panelButton->setIconSize(QSize(20, 20));
    d->panelButton->setAutoRaise(true);
    d->panelButton->setCursor(Qt::PointingHandCursor);

    d->searchField = new QLineEdit(this);
    d->searchField->setObjectName(QStringLiteral("topSearch"));
    d->searchField->setPlaceholderText(tr("Rechercher : nom, mot-clé, titre, légende, auteur, crédit"));
    d->searchField->setToolTip(tr("Cherche dans le nom, les mots-clés, le titre et la légende. Visez un champ avec "
                               "nom:, titre:, auteur:…"));
    d->searchField->setClearButtonEnabled(true);
    d->searchField->setMinimumWidth(120);
    d->searchField->setMaximumWidth(240);
    d->searchField->setMinimumHeight(28);
    d->searchField->setAlignment(Qt::AlignLeft);
    d->searchField->installEventFilter(this);
    d->searchTimer = new QTimer(this);
    d->searchTimer->setSingleShot(true);
    d->searchTimer->setInterval(300);
    connect(d->searchField, &QLineEdit::textChanged, d->searchTimer, qOverload<>(&QTimer::start));
    connect(d->searchTimer, &QTimer::timeout, this, [this] {
        if (d->filterDrawer != nullptr && d->searchModeCombo != nullptr && d->searchModeCombo->currentIndex() == 1) {
            FilterDrawer::Filter f = d->filterDrawer->filter();
            f.visualText = d->searchField->text();
            f.visualEnabled = true;
            d->filterDrawer->setFilter(f);
            updateFilterButton();
        }
        if (d->libraryModel != nullptr && d->sourceListe != nullptr) applyFilters();
    });

    d->countLabel = new QLabel(this);
    d->countLabel->setObjectName(QStringLiteral("topbar.count"));
    theme::reappliquerApparence(d->countLabel, [] {
        return QStringLiteral("color:%1; padding:0 10px;").arg(theme::detail::gJetons.txtdim.name());
    });

    d->retoucheAutoTopButton = new BoutonAuto(this);
    d->retoucheAutoTopButton->setObjectName(QStringLiteral("topRetoucheAuto"));
    d->retoucheAutoTopButton->setText(tr("Retouche auto"));
    d->retoucheAutoTopButton->setAutoRaise(true);
    d->retoucheAutoTopButton->setFocusPolicy(Qt::NoFocus);
    d->retoucheAutoTopButton->setCursor(Qt::PointingHandCursor);

    d->filterButton = new QToolButton(this);
    d->filterButton->setObjectName(QStringLiteral("topFilter"));
    d->filterButton->setAutoRaise(true);
    d->filterButton->setFocusPolicy(Qt::NoFocus);
    d->filterButton->setCursor(Qt::PointingHandCursor);
    theme::attacherGesteApparence(d->filterButton, [this] { updateFilterButton(); });
    connect(d->filterButton, &QToolButton::clicked, this, &MainWindow::showFilterPopup);

    d->infosButton = new QToolButton(this);
    d->infosButton->setObjectName(QStringLiteral("topInfos"));
    d->infosButton->setText(tr("Infos"));
    d->infosButton->setCheckable(true);
    d->infosButton->setAutoRaise(true);
    d->infosButton->setFocusPolicy(Qt::NoFocus);
    d->infosButton->setCursor(Qt::PointingHandCursor);
    d->infosButton->setToolTip(tr("Informations de la photo, mots-clés et IPTC (I)."));
    connect(d->infosButton, &QToolButton::toggled, this, &MainWindow::setInfosOpen);

    barre->addWidget(d->panelButton);
    barre->addStretch();
    barre->addWidget(d->searchField);
    barre->addWidget(d->countLabel);
    barre->addStretch();
    barre->addWidget(d->retoucheAutoTopButton);
    barre->addWidget(d->filterButton);
    barre->addWidget(d->infosButton);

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
        auto* action = new QAction(tr(r.texte), this);
        action->setShortcut(QKeySequence(QString::fromLatin1(r.touche)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        if (r.sens == -1 || r.sens == 1)
            d->rotationActions << action;
        else
            d->actionsDeveloppement << action;
    }
    d->masquesAction = new QAction(tr("Masques et retouches locales"), this);
    d->revenirBibliothequeAction = new QAction(tr("Revenir à la Bibliothèque"), this);
    d->revenirBibliothequeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    d->revenirBibliothequeAction->setShortcutContext(Qt::WindowShortcut);
    d->revenirBibliothequeAction->setEnabled(false);
    addAction(d->revenirBibliothequeAction);
    connect(d->revenirBibliothequeAction, &QAction::triggered, this, &MainWindow::revenirALaBibliotheque);
}

void MainWindow::construireColonneGauche() {
    d->grid = new JustifiedGridView(this);
    d->grid->setModel(d->libraryModel);
    d->grid->setTargetRowHeight(200);
    d->grid->installEventFilter(this);
    d->grid->viewport()->installEventFilter(this);
    d->grid->setContextMenuPolicy(Qt::CustomContextMenu);

    d->sourcesPanel = new SourcesPanel(this);
    d->sourcesPanel->setObjectName(QStringLiteral("sourcesPanel"));
    d->restrictionVolet = std::make_unique<RestrictionVolet>();
    d->foldersPanel = new FoldersPanel(this);
    d->sourcesPanel->logerDossiers(d->foldersPanel);
    d->sectionSourcesDossiers = d->sourcesPanel->sectionDossiers();

    d->importButton = new QPushButton(tr("Importer des photos"), this);
    d->importButton->setObjectName(QStringLiteral("sidebarImport"));
    d->importButton->setCursor(Qt::PointingHandCursor);
    d->importButton->setMinimumHeight(34);
    d->importButton->setEnabled(d->importAction->isEnabled());
    connect(d->importAction, &QAction::changed, d->importButton, [this] { d->importButton->setEnabled(d->importAction->isEnabled()); });
    connect(d->importButton, &QPushButton::clicked, this, &MainWindow::importFolder);
    d->partagerAlbumButton = new QPushButton(tr("Partager l'album…"), this);
    d->partagerAlbumButton->setToolTip(tr("Publie l'album affiché, ou à défaut les photos de la grille, en galerie client"));
    d->partagerAlbumButton->hide();
    d->galeriesPublieesButton = new QPushButton(tr("Galeries publiées…"), this);
    d->galeriesPublieesButton->setToolTip(tr("Rouvre une galerie publiée pour republier seulement ce qui a changé"));
    d->galeriesPublieesButton->hide();

    d->leftSidebar = new QWidget(this);
    d->leftSidebar->setObjectName(QStringLiteral("leftSidebar"));
    d->leftSidebar->setMinimumWidth(270);
    d->leftSidebar->setAttribute(Qt::WA_StyledBackground);
    d->leftSidebar->installEventFilter(this);
    d->leftSidebarLayout = new QVBoxLayout(d->leftSidebar);
    d->leftSidebarLayout->setContentsMargins(11, 48, 11, 9);
    d->leftSidebarLayout->setSpacing(6);
    d->leftSidebarLayout->addWidget(d->sourcesPanel, 1);
    d->leftSidebarLayout->addWidget(d->importButton);

    d->themeButton = new QPushButton(d->leftSidebar);
    d->themeButton->setObjectName(QStringLiteral("volet.theme"));
    d->themeButton->setFlat(true);
    d->themeButton->setCursor(Qt::PointingHandCursor);
    d->themeButton->setFixedWidth(34);
    theme::reappliquerApparence(d->themeButton, [] { return fenetreStyleBoutonVolet(); });
    theme::attacherGesteApparence(d->themeButton, [this] {
        using namespace theme::detail;
        const QColor muet = gJetons.txtdim;
        if (gTheme == 1 || gTheme == 2) {
            d->themeButton->setIcon(sf::iconeSf(gTheme == 1 ? QStringLiteral("sun.max") : QStringLiteral("moon"), 15,
                                             sf::Graisse::Regular, muet));
            d->themeButton->setProperty("themeVise", gTheme == 1 ? QStringLiteral("studio-clair") : QStringLiteral("studio"));
        } else {
            QPixmap image(40, 40);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            ToolRail::paintToolIcon(p, ToolRail::Moon, QRectF(0, 0, 20, 20), muet);
            p.end();
            d->themeButton->setIcon(QIcon(image));
            d->themeButton->setProperty("themeVise", QStringLiteral("studio"));
        }
        QString variante = tr("Noir");
        if (gTheme == 2)
            variante = tr("Blanc");
        else if (gTheme == 1)
            variante = gVerre ? tr("Verre") : (gNuit == 1 ? tr("Gris") : tr("Noir"));
        const QString texte = tr("Apparence%1: %2").arg(theme::kNbsp, variante);
        d->themeButton->setAccessibleName(texte);
        d->themeButton->setToolTip(texte);
    });
    connect(d->themeButton, &QPushButton::clicked, this, &MainWindow::ouvrirSelecteurTheme);
    auto* pied = new QFrame(d->leftSidebar);
    pied->setObjectName(QStringLiteral("sidebarFooter"));
    auto* piedLayout = new QHBoxLayout(pied);
    piedLayout->setContentsMargins(10, 12, 2, 0);
    piedLayout->addStretch();
    piedLayout->addWidget(d->themeButton);
    // The panel's settings button joins the theme button in the footer.
    d->reglagesButton = d->sourcesPanel->findChild<QPushButton*>(QStringLiteral("volet.reglages"));
    if (d->reglagesButton != nullptr) {
        d->reglagesButton->setParent(d->leftSidebar);
        d->reglagesButton->setText(QString());
        d->reglagesButton->setAccessibleName(tr("Réglages"));
        d->reglagesButton->setToolTip(tr("Réglages et apparence"));
        d->reglagesButton->setFixedWidth(34);
        theme::reappliquerApparence(d->reglagesButton, [] { return fenetreStyleBoutonVolet(); });
        d->themeButton->setIconSize(d->reglagesButton->iconSize());
        piedLayout->addWidget(d->reglagesButton);
        // The preferences dialog is not part of this build: no dead button.
        d->reglagesButton->hide();
    }
    d->leftSidebarLayout->addWidget(pied);
}

void MainWindow::construireInfos() {
    d->infosPanel = new QScrollArea(this);
    d->infosPanel->setObjectName(QStringLiteral("infosPanel"));
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(8, 8, 8, 8);
    colonne->setSpacing(6);
    // The keywords of the selection, so they can be assigned where they are read.
    d->keywordsPanel = new KeywordsPanel(this);
    auto* sectionMotsCles =
        new CollapsibleSection(QStringLiteral("infos-keywords"), tr("Mots-clés"), contenu, true);
    sectionMotsCles->setContent(d->keywordsPanel);
    colonne->addWidget(sectionMotsCles);
    d->metadataPanel = new MetadataPanel(contenu);
    colonne->addWidget(d->metadataPanel);
    colonne->addStretch();
    contenu->setAutoFillBackground(false);
    d->infosPanel->setWidget(contenu);
    d->infosPanel->setWidgetResizable(true);
    d->infosPanel->setFrameShape(QFrame::NoFrame);
    d->infosPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->infosPanel->setMinimumWidth(240);
    d->infosPanel->setAttribute(Qt::WA_StyledBackground);
    d->infosPanel->viewport()->setAutoFillBackground(false);
    d->infosPanel->hide();
}

void MainWindow::construirePages() {
    d->surveyView = new SurveyView(this);
    d->pageStack = new QStackedWidget(this);
    // Pages whose views are not part of this build stay empty, in their place.
    auto pageVide = [this](const char* nom) {
        auto* page = new QWidget(this);
        page->setObjectName(QString::fromLatin1(nom));
        return page;
    };
    d->welcomeView = new WelcomeView(this);
    d->welcomeView->setObjectName(QStringLiteral("welcomeView"));
    d->compareView = new CompareView(this);
    d->compareView->setObjectName(QStringLiteral("libraryCompare"));
    d->detailView = new CompareView(this);
    d->detailView->setObjectName(QStringLiteral("libraryDetail"));
    d->pageStack->addWidget(d->welcomeView);
    d->pageStack->addWidget(d->gridPage);
    d->pageStack->addWidget(construireVueDeveloppement());
    d->pageStack->addWidget(d->surveyView);
    d->pageStack->addWidget(d->compareView);
    d->pageStack->addWidget(d->detailView);
    d->pageStack->addWidget(pageVide("albumsPanel"));
    d->pageStack->addWidget(pageVide("galleriesPanel"));
    d->pageStack->setCurrentIndex(PageAccueil);
    connect(d->pageStack, &QStackedWidget::currentChanged, this, [this] { surPageChangee(); });
    brancherVuesRevue();
    if (d->gridToolbar != nullptr) d->gridToolbar->flotterSur(d->grid, [this] { return d->grid->hauteurContenu(); }, d->pageStack);

    // The develop toolbar's return and Auto buttons.
    auto* retour = new BoutonRetourBibliotheque(QStringLiteral("retoucheRetour"), d->retoucheToolbar);
    retour->passerEnCompact();
    connect(retour, &QToolButton::clicked, this, [this] { leaveDetail(); });
    static_cast<QHBoxLayout*>(d->retoucheToolbar->layout())->insertWidget(0, retour);
    d->retoucheRetourButton = retour;
    d->retoucheAutoButton = new BoutonAuto(d->retoucheToolbar);
    d->retoucheAutoButton->setObjectName(QStringLiteral("retoucheAuto"));
    d->retoucheAutoButton->setText(tr("Auto"));
    d->retoucheAutoButton->setAccessibleName(tr("Auto"));
    d->retoucheAutoButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    d->retoucheAutoButton->setFocusPolicy(Qt::TabFocus);
    d->retoucheAutoButton->setCursor(Qt::PointingHandCursor);
    d->retoucheToolbar->layout()->addWidget(d->retoucheAutoButton);
    verreflottant::habiller(d->retoucheAutoButton, 8);
}

void MainWindow::construireBandeaux() {
    d->sessionBanner = new QLabel(this);
    d->sessionBanner->setObjectName(QStringLiteral("sessionBanner"));
    d->sessionBanner->setContentsMargins(14, 4, 14, 4);
    theme::reappliquerApparence(d->sessionBanner, [] {
        return QStringLiteral("#sessionBanner { background: %2; color: %1; }")
            .arg(theme::detail::gJetons.acc.name(), fenetreFondBandeau());
    });
    d->sessionBanner->hide();
    d->importErrorsBanner = new QWidget(this);
    d->importErrorsBanner->setObjectName(QStringLiteral("importErrorsBanner"));
    theme::reappliquerApparence(d->importErrorsBanner, [] {
        return QStringLiteral("#importErrorsBanner { background: %1; }").arg(fenetreFondBandeau());
    });
    auto* rang = new QHBoxLayout(d->importErrorsBanner);
    rang->setContentsMargins(14, 4, 8, 4);
    rang->setSpacing(8);
    d->importErrorsLabel = new QLabel(d->importErrorsBanner);
    d->importErrorsLabel->setObjectName(QStringLiteral("importErrorsLabel"));
    theme::reappliquerApparence(d->importErrorsLabel, [] {
        return QStringLiteral("#importErrorsLabel { color: %1; }").arg(theme::detail::gJetons.txt.name());
    });
    d->importErrorsLabel->setWordWrap(true);
    d->importErrorsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rang->addWidget(d->importErrorsLabel, 1);
    auto* fermer = new QToolButton(d->importErrorsBanner);
    fermer->setText(tr("Fermer"));
    fermer->setToolTip(tr("Masquer ce rapport d'erreurs d'import"));
    rang->addWidget(fermer, 0, Qt::AlignTop);
    connect(fermer, &QToolButton::clicked, d->importErrorsBanner, &QWidget::hide);
    d->importErrorsBanner->hide();
}

// ---- commands whose features are built elsewhere

void MainWindow::signalerFermetureBrutale(const QString& dossier) {
    updateStatus(tr("La session précédente ne s'est pas terminée normalement. Rapports dans %1").arg(dossier),
                 Important);
}

} // namespace vantorel
