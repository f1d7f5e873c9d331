#include "ui/shell/main_window.h"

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

MainWindow::MainWindow() : QMainWindow(nullptr) {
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
    rouvrirDernierCatalogue = reglages.value(QStringLiteral("general/rouvrirDernierCatalogue"), true).toBool();
    if (rouvrirDernierCatalogue) {
        if (!dernier.isEmpty() && QFileInfo::exists(dernier)) dernierCatalogue = dernier;
    } else {
        updateStatus(tr("Créez ou ouvrez un catalogue pour commencer"), Ordinaire);
    }
    brancherSauvegarde();
    appliquerRaccourcisPersonnalises();
    reglages.remove(QStringLiteral("profils/rawTherapee"));
}

MainWindow::~MainWindow() {
    rappelRevueAuto = {};
    rappelApresListe = {};
    pilotageLocal = nullptr;
    removeEventFilter(this);
    if (verreflottant::vuePubliee() == this) verreflottant::publierScene(nullptr, nullptr);
    if (filImport != nullptr) {
        fileImports.clear();
        if (travailleurImport != nullptr) travailleurImport->arret.store(true, std::memory_order_release);
        filImport->quit();
        filImport->wait();
        delete std::exchange(travailleurImport, nullptr);
    }
    for (Travailleur* t : {&lotThread_, &lrcatThread_, &doublonsThread_, &autoThread_}) {
        if (t->thread == nullptr) continue;
        if (t->worker != nullptr && t->annulation != nullptr) t->annulation->store(true);
        t->thread->quit();
        t->thread->wait();
        delete t->worker;
        t->worker = nullptr;
    }
    remplissageEmpreintes.reset();
    // Views and tasks let go of the catalogue before the window does.
    if (sourceListe != nullptr) sourceListe->setCatalog(nullptr);
    if (pageStack != nullptr) pageStack->blockSignals(true);
    // The develop view stores what it still holds into the catalogue first.
    delete std::exchange(developView, nullptr);  // the filmstrip bar goes with it
    backupCatalogOnClose();
    if (libraryModel != nullptr) libraryModel->setCatalog(nullptr);
    // The side panels' count and load threads hold the catalogue until they
    // end; the panels' destructors wait for them.
    QPointer<FoldersPanel> dossiers(foldersPanel);
    delete std::exchange(sourcesPanel, nullptr);
    delete dossiers.data();
    foldersPanel = nullptr;
    // Its queued keyword writes complete with the handle they hold.
    delete std::exchange(keywordsPanel, nullptr);
    sectionSourcesDossiers = nullptr;
    catalogueAReparer.reset();
    catalog.reset();
}

bool MainWindow::importEnCours() const { return filImport != nullptr || !fileImports.empty(); }

void MainWindow::appliquerThemeSysteme(int) {}

void MainWindow::brancherSauvegarde() {
    // The backup service is built with the upkeep features; the session
    // timer is kept so that its cadence is in place when it lands.
    sauvegardeSessionTimer = new QTimer(this);
    sauvegardeSessionTimer->setInterval(300000);
    connect(sauvegardeSessionTimer, &QTimer::timeout, this, &MainWindow::tourSauvegardeSession);
    sauvegardeSessionTimer->start();
}

void MainWindow::tourSauvegardeSession() {
    if (!catalog || sauvegarde == nullptr) return;
}

void MainWindow::backupCatalogOnClose() {
    if (!catalog || sauvegarde == nullptr) return;
}

// ---- construction

void MainWindow::buildUi() {
    thumbLoader = new ThumbnailLoader(this, 3, QString());
    libraryModel = new LibraryModel(thumbLoader, this);
    commandRegistry = new CommandRegistry(this);
    sourceListe = new SourceListe(this);

    construireBarreRetouche();
    construireColonneGauche();
    construireInfos();
    // The filter pop-up; the drawer lodges in it and serves every list.
    filterDrawer = new FilterDrawer(this);
    filterPopup = new QFrame(this);
    filterPopup->setObjectName(QStringLiteral("filterPopup"));
    filterPopup->setFrameShape(QFrame::NoFrame);
    auto* popupLayout = new QVBoxLayout(filterPopup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(filterDrawer);
    filterPopup->hide();
    sourceListe->brancherTiroir(filterDrawer);
    construirePageGrille();
    construirePages();
    barreEspaces = construireBarreEspaces();
    construireBandeaux();
    fondVerre = construireCoquille();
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
    retoucheToolbar = new QFrame(this);
    retoucheToolbar->setObjectName(QStringLiteral("retoucheToolbar"));
    retoucheToolbar->setAttribute(Qt::WA_StyledBackground);
    retoucheToolbar->setMinimumHeight(30);
    retoucheToolbar->installEventFilter(this);
    auto* barre = new QHBoxLayout(retoucheToolbar);
    barre->setContentsMargins(6, 3, 6, 3);
    barre->setSpacing(6);

    importAction = new QAction(tr("Importer des photos…"), this);
    importAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    importAction->setEnabled(false);
    addAction(importAction);
    connect(importAction, &QAction::triggered, this, &MainWindow::importFolder);
    importerSessionAction = new QAction(tr("Importer la session dans le catalogue maître…"), this);
    importerSessionAction->setEnabled(false);

    panelAction = new QAction(tr("Panneau"), this);
    panelAction->setCheckable(true);
    panelAction->setChecked(true);
    panelAction->setToolTip(tr("Afficher ou masquer la colonne latérale (Tab)"));
    connect(panelAction, &QAction::triggered, this, [this] { togglePanel(); });
    connect(panelAction, &QAction::toggled, this, [this] {
        majRevenirBibliotheque();
        majRetoursEspaces();
    });
    panelButton = new QToolButton(retoucheToolbar);
    panelButton->setObjectName(QStringLiteral("topPanel"));
    panelButton->setDefaultAction(panelAction);
    panelButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    panelButton->setIconSize(QSize(20, 20));
    panelButton->setAutoRaise(true);
    panelButton->setCursor(Qt::PointingHandCursor);

    searchField = new QLineEdit(this);
    searchField->setObjectName(QStringLiteral("topSearch"));
    searchField->setPlaceholderText(tr("Rechercher : nom, mot-clé, titre, légende, auteur, crédit"));
    searchField->setToolTip(tr("Cherche dans le nom, les mots-clés, le titre et la légende. Visez un champ avec "
                               "nom:, titre:, auteur:…"));
    searchField->setClearButtonEnabled(true);
    searchField->setMinimumWidth(120);
    searchField->setMaximumWidth(240);
    searchField->setMinimumHeight(28);
    searchField->setAlignment(Qt::AlignLeft);
    searchField->installEventFilter(this);
    searchTimer = new QTimer(this);
    searchTimer->setSingleShot(true);
    searchTimer->setInterval(300);
    connect(searchField, &QLineEdit::textChanged, searchTimer, qOverload<>(&QTimer::start));
    connect(searchTimer, &QTimer::timeout, this, [this] {
        if (filterDrawer != nullptr && searchModeCombo != nullptr && searchModeCombo->currentIndex() == 1) {
            FilterDrawer::Filter f = filterDrawer->filter();
            f.visualText = searchField->text();
            f.visualEnabled = true;
            filterDrawer->setFilter(f);
            updateFilterButton();
        }
        if (libraryModel != nullptr && sourceListe != nullptr) applyFilters();
    });

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("topbar.count"));
    theme::reappliquerApparence(countLabel, [] {
        return QStringLiteral("color:%1; padding:0 10px;").arg(theme::detail::gJetons.txtdim.name());
    });

    retoucheAutoTopButton = new BoutonAuto(this);
    retoucheAutoTopButton->setObjectName(QStringLiteral("topRetoucheAuto"));
    retoucheAutoTopButton->setText(tr("Retouche auto"));
    retoucheAutoTopButton->setAutoRaise(true);
    retoucheAutoTopButton->setFocusPolicy(Qt::NoFocus);
    retoucheAutoTopButton->setCursor(Qt::PointingHandCursor);

    filterButton = new QToolButton(this);
    filterButton->setObjectName(QStringLiteral("topFilter"));
    filterButton->setAutoRaise(true);
    filterButton->setFocusPolicy(Qt::NoFocus);
    filterButton->setCursor(Qt::PointingHandCursor);
    theme::attacherGesteApparence(filterButton, [this] { updateFilterButton(); });
    connect(filterButton, &QToolButton::clicked, this, &MainWindow::showFilterPopup);

    infosButton = new QToolButton(this);
    infosButton->setObjectName(QStringLiteral("topInfos"));
    infosButton->setText(tr("Infos"));
    infosButton->setCheckable(true);
    infosButton->setAutoRaise(true);
    infosButton->setFocusPolicy(Qt::NoFocus);
    infosButton->setCursor(Qt::PointingHandCursor);
    infosButton->setToolTip(tr("Informations de la photo, mots-clés et IPTC (I)."));
    connect(infosButton, &QToolButton::toggled, this, &MainWindow::setInfosOpen);

    barre->addWidget(panelButton);
    barre->addStretch();
    barre->addWidget(searchField);
    barre->addWidget(countLabel);
    barre->addStretch();
    barre->addWidget(retoucheAutoTopButton);
    barre->addWidget(filterButton);
    barre->addWidget(infosButton);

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
            rotationActions << action;
        else
            actionsDeveloppement << action;
    }
    masquesAction = new QAction(tr("Masques et retouches locales"), this);
    revenirBibliothequeAction = new QAction(tr("Revenir à la Bibliothèque"), this);
    revenirBibliothequeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    revenirBibliothequeAction->setShortcutContext(Qt::WindowShortcut);
    revenirBibliothequeAction->setEnabled(false);
    addAction(revenirBibliothequeAction);
    connect(revenirBibliothequeAction, &QAction::triggered, this, &MainWindow::revenirALaBibliotheque);
}

void MainWindow::construireColonneGauche() {
    grid = new JustifiedGridView(this);
    grid->setModel(libraryModel);
    grid->setTargetRowHeight(200);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);

    sourcesPanel = new SourcesPanel(this);
    sourcesPanel->setObjectName(QStringLiteral("sourcesPanel"));
    restrictionVolet = std::make_unique<RestrictionVolet>();
    foldersPanel = new FoldersPanel(this);
    sourcesPanel->logerDossiers(foldersPanel);
    sectionSourcesDossiers = sourcesPanel->sectionDossiers();

    importButton = new QPushButton(tr("Importer des photos"), this);
    importButton->setObjectName(QStringLiteral("sidebarImport"));
    importButton->setCursor(Qt::PointingHandCursor);
    importButton->setMinimumHeight(34);
    importButton->setEnabled(importAction->isEnabled());
    connect(importAction, &QAction::changed, importButton, [this] { importButton->setEnabled(importAction->isEnabled()); });
    connect(importButton, &QPushButton::clicked, this, &MainWindow::importFolder);
    partagerAlbumButton = new QPushButton(tr("Partager l'album…"), this);
    partagerAlbumButton->setToolTip(tr("Publie l'album affiché, ou à défaut les photos de la grille, en galerie client"));
    partagerAlbumButton->hide();
    galeriesPublieesButton = new QPushButton(tr("Galeries publiées…"), this);
    galeriesPublieesButton->setToolTip(tr("Rouvre une galerie publiée pour republier seulement ce qui a changé"));
    galeriesPublieesButton->hide();

    leftSidebar = new QWidget(this);
    leftSidebar->setObjectName(QStringLiteral("leftSidebar"));
    leftSidebar->setMinimumWidth(270);
    leftSidebar->setAttribute(Qt::WA_StyledBackground);
    leftSidebar->installEventFilter(this);
    leftSidebarLayout = new QVBoxLayout(leftSidebar);
    leftSidebarLayout->setContentsMargins(11, 48, 11, 9);
    leftSidebarLayout->setSpacing(6);
    leftSidebarLayout->addWidget(sourcesPanel, 1);
    leftSidebarLayout->addWidget(importButton);

    themeButton = new QPushButton(leftSidebar);
    themeButton->setObjectName(QStringLiteral("volet.theme"));
    themeButton->setFlat(true);
    themeButton->setCursor(Qt::PointingHandCursor);
    themeButton->setFixedWidth(34);
    theme::reappliquerApparence(themeButton, [] { return fenetreStyleBoutonVolet(); });
    theme::attacherGesteApparence(themeButton, [this] {
        using namespace theme::detail;
        const QColor muet = gJetons.txtdim;
        if (gTheme == 1 || gTheme == 2) {
            themeButton->setIcon(sf::iconeSf(gTheme == 1 ? QStringLiteral("sun.max") : QStringLiteral("moon"), 15,
                                             sf::Graisse::Regular, muet));
            themeButton->setProperty("themeVise", gTheme == 1 ? QStringLiteral("studio-clair") : QStringLiteral("studio"));
        } else {
            QPixmap image(40, 40);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            ToolRail::paintToolIcon(p, ToolRail::Moon, QRectF(0, 0, 20, 20), muet);
            p.end();
            themeButton->setIcon(QIcon(image));
            themeButton->setProperty("themeVise", QStringLiteral("studio"));
        }
        QString variante = tr("Noir");
        if (gTheme == 2)
            variante = tr("Blanc");
        else if (gTheme == 1)
            variante = gVerre ? tr("Verre") : (gNuit == 1 ? tr("Gris") : tr("Noir"));
        const QString texte = tr("Apparence%1: %2").arg(theme::kNbsp, variante);
        themeButton->setAccessibleName(texte);
        themeButton->setToolTip(texte);
    });
    connect(themeButton, &QPushButton::clicked, this, &MainWindow::ouvrirSelecteurTheme);
    auto* pied = new QFrame(leftSidebar);
    pied->setObjectName(QStringLiteral("sidebarFooter"));
    auto* piedLayout = new QHBoxLayout(pied);
    piedLayout->setContentsMargins(10, 12, 2, 0);
    piedLayout->addStretch();
    piedLayout->addWidget(themeButton);
    // The panel's settings button joins the theme button in the footer.
    reglagesButton = sourcesPanel->findChild<QPushButton*>(QStringLiteral("volet.reglages"));
    if (reglagesButton != nullptr) {
        reglagesButton->setParent(leftSidebar);
        reglagesButton->setText(QString());
        reglagesButton->setAccessibleName(tr("Réglages"));
        reglagesButton->setToolTip(tr("Réglages et apparence"));
        reglagesButton->setFixedWidth(34);
        theme::reappliquerApparence(reglagesButton, [] { return fenetreStyleBoutonVolet(); });
        themeButton->setIconSize(reglagesButton->iconSize());
        piedLayout->addWidget(reglagesButton);
        // The preferences dialog is not part of this build: no dead button.
        reglagesButton->hide();
    }
    leftSidebarLayout->addWidget(pied);
}

void MainWindow::construireInfos() {
    infosPanel = new QScrollArea(this);
    infosPanel->setObjectName(QStringLiteral("infosPanel"));
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(8, 8, 8, 8);
    colonne->setSpacing(6);
    // The keywords of the selection, so they can be assigned where they are read.
    keywordsPanel = new KeywordsPanel(this);
    auto* sectionMotsCles =
        new CollapsibleSection(QStringLiteral("infos-keywords"), tr("Mots-clés"), contenu, true);
    sectionMotsCles->setContent(keywordsPanel);
    colonne->addWidget(sectionMotsCles);
    metadataPanel = new MetadataPanel(contenu);
    colonne->addWidget(metadataPanel);
    colonne->addStretch();
    contenu->setAutoFillBackground(false);
    infosPanel->setWidget(contenu);
    infosPanel->setWidgetResizable(true);
    infosPanel->setFrameShape(QFrame::NoFrame);
    infosPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infosPanel->setMinimumWidth(240);
    infosPanel->setAttribute(Qt::WA_StyledBackground);
    infosPanel->viewport()->setAutoFillBackground(false);
    infosPanel->hide();
}

void MainWindow::construirePages() {
    surveyView = new SurveyView(this);
    pageStack = new QStackedWidget(this);
    // Pages whose views are not part of this build stay empty, in their place.
    auto pageVide = [this](const char* nom) {
        auto* page = new QWidget(this);
        page->setObjectName(QString::fromLatin1(nom));
        return page;
    };
    welcomeView = new WelcomeView(this);
    welcomeView->setObjectName(QStringLiteral("welcomeView"));
    compareView = new CompareView(this);
    compareView->setObjectName(QStringLiteral("libraryCompare"));
    detailView = new CompareView(this);
    detailView->setObjectName(QStringLiteral("libraryDetail"));
    pageStack->addWidget(welcomeView);
    pageStack->addWidget(gridPage);
    pageStack->addWidget(construireVueDeveloppement());
    pageStack->addWidget(surveyView);
    pageStack->addWidget(compareView);
    pageStack->addWidget(detailView);
    pageStack->addWidget(pageVide("albumsPanel"));
    pageStack->addWidget(pageVide("galleriesPanel"));
    pageStack->setCurrentIndex(PageAccueil);
    connect(pageStack, &QStackedWidget::currentChanged, this, [this] { surPageChangee(); });
    brancherVuesRevue();
    if (gridToolbar != nullptr) gridToolbar->flotterSur(grid, [this] { return grid->hauteurContenu(); }, pageStack);

    // The develop toolbar's return and Auto buttons.
    auto* retour = new BoutonRetourBibliotheque(QStringLiteral("retoucheRetour"), retoucheToolbar);
    retour->passerEnCompact();
    connect(retour, &QToolButton::clicked, this, [this] { leaveDetail(); });
    static_cast<QHBoxLayout*>(retoucheToolbar->layout())->insertWidget(0, retour);
    retoucheRetourButton = retour;
    retoucheAutoButton = new BoutonAuto(retoucheToolbar);
    retoucheAutoButton->setObjectName(QStringLiteral("retoucheAuto"));
    retoucheAutoButton->setText(tr("Auto"));
    retoucheAutoButton->setAccessibleName(tr("Auto"));
    retoucheAutoButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    retoucheAutoButton->setFocusPolicy(Qt::TabFocus);
    retoucheAutoButton->setCursor(Qt::PointingHandCursor);
    retoucheToolbar->layout()->addWidget(retoucheAutoButton);
    verreflottant::habiller(retoucheAutoButton, 8);
}

void MainWindow::construireBandeaux() {
    sessionBanner = new QLabel(this);
    sessionBanner->setObjectName(QStringLiteral("sessionBanner"));
    sessionBanner->setContentsMargins(14, 4, 14, 4);
    theme::reappliquerApparence(sessionBanner, [] {
        return QStringLiteral("#sessionBanner { background: %2; color: %1; }")
            .arg(theme::detail::gJetons.acc.name(), fenetreFondBandeau());
    });
    sessionBanner->hide();
    importErrorsBanner = new QWidget(this);
    importErrorsBanner->setObjectName(QStringLiteral("importErrorsBanner"));
    theme::reappliquerApparence(importErrorsBanner, [] {
        return QStringLiteral("#importErrorsBanner { background: %1; }").arg(fenetreFondBandeau());
    });
    auto* rang = new QHBoxLayout(importErrorsBanner);
    rang->setContentsMargins(14, 4, 8, 4);
    rang->setSpacing(8);
    importErrorsLabel = new QLabel(importErrorsBanner);
    importErrorsLabel->setObjectName(QStringLiteral("importErrorsLabel"));
    theme::reappliquerApparence(importErrorsLabel, [] {
        return QStringLiteral("#importErrorsLabel { color: %1; }").arg(theme::detail::gJetons.txt.name());
    });
    importErrorsLabel->setWordWrap(true);
    importErrorsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rang->addWidget(importErrorsLabel, 1);
    auto* fermer = new QToolButton(importErrorsBanner);
    fermer->setText(tr("Fermer"));
    fermer->setToolTip(tr("Masquer ce rapport d'erreurs d'import"));
    rang->addWidget(fermer, 0, Qt::AlignTop);
    connect(fermer, &QToolButton::clicked, importErrorsBanner, &QWidget::hide);
    importErrorsBanner->hide();
}

// ---- commands whose features are built elsewhere

void MainWindow::signalerFermetureBrutale(const QString& dossier) {
    updateStatus(tr("La session précédente ne s'est pas terminée normalement. Rapports dans %1").arg(dossier),
                 Important);
}

} // namespace vantorel
