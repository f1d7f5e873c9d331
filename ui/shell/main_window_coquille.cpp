// The library grid page and its header, the spaces bar with its search
// pop-up, and the shell that every space lives in, with the appearance chooser.
#include "ui/shell/main_window.h"

#include "metadata/formulation_comptes.h"
#include "platform/fenetre_native.h"
#include "ui/library/library_model.h"
#include "ui/library/views/active_criteria_bar.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/develop/develop_view.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_auto.h"
#include "ui/shell/widgets/fond_verre.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/icones_bascule.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace vantorel {

namespace {

int coquilleLargeurVolet() {
    return std::max(QSettings().value(QStringLiteral("volet/largeur"), 270).toInt(), 270);
}

} // namespace

// ---- grid page

void MainWindow::construirePageGrille() {
    gridSplitter = new QSplitter(Qt::Horizontal, this);
    gridSplitter->setHandleWidth(10);
    gridSplitter->setStyleSheet(QStringLiteral("QSplitter::handle{background:transparent;border:none;}"));
    gridSplitter->addWidget(leftSidebar);
    gridZone = new QWidget(this);
    gridZone->setObjectName(QStringLiteral("gridZone"));
    auto* zoneLayout = new QVBoxLayout(gridZone);
    zoneLayout->setContentsMargins(0, 0, 0, 0);
    zoneLayout->setSpacing(0);
    zoneLayout->addWidget(grid);
    gridSplitter->setStretchFactor(0, 0);
    gridSplitter->setCollapsible(0, false);
    gridSplitter->setSizes({coquilleLargeurVolet(), 900, 280});
    connect(gridSplitter, &QSplitter::splitterMoved, this, [this] {
        if (leftSidebar == nullptr || !leftSidebar->isVisible()) return;
        const QList<int> tailles = gridSplitter->sizes();
        QSettings().setValue(QStringLiteral("volet/largeur"), tailles.isEmpty() ? 0 : tailles.first());
    });

    gridToolbar = new GridToolbar(gridZone);
    connect(gridToolbar, &GridToolbar::thumbSizeChanged, this, &MainWindow::onThumbSizeChanged);
    const int taille = qEnvironmentVariableIsSet("ARL_TAILLE_VIGNETTE")
                           ? qEnvironmentVariable("ARL_TAILLE_VIGNETTE").toInt()
                           : QSettings().value(QStringLiteral("bibliotheque/tailleVignette"), 200).toInt();
    gridToolbar->setThumbSize(taille);
    grid->setTargetRowHeight(gridToolbar->thumbSize());
    grid->setDisposition(QSettings().value(QStringLiteral("grille/disposition")).toString() == QLatin1String("carree")
                             ? JustifiedGridView::Disposition::Carree
                             : JustifiedGridView::Disposition::Photo);
    connect(gridToolbar, &GridToolbar::vueDemandee, this, [this](GridToolbar::Vue vue) { basculerVue(int(vue)); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& courant) {
                if (!courant.isValid() || gridToolbar == nullptr) return;
                const int bande = gridToolbar->reserveBasse();
                if (bande < 1) return;
                const QRect r = grid->visualRect(courant);
                const int limite = grid->viewport()->height() - bande;
                if (r.isValid() && r.top() > 0 && r.bottom() >= limite)
                    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() +
                                                        std::min(r.bottom() - limite + 1, r.top()));
            },
            Qt::QueuedConnection);
    connect(gridToolbar, &GridToolbar::retoucheDemandee, this, &MainWindow::openDetailCurrent);

    gridPage = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(gridPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    criteriaBar = new ActiveCriteriaBar(filterDrawer, gridPage);
    criteriaBar->setContentsMargins(12, 6, 12, 6);
    libraryHeaderZone = new QWidget(this);
    auto* zoneEntete = new QVBoxLayout(libraryHeaderZone);
    zoneEntete->setContentsMargins(0, 0, 0, 0);
    zoneEntete->setSpacing(0);
    zoneEntete->addWidget(construireEnteteBibliotheque(criteriaBar));
    criteriaBar->installEventFilter(this);
    libraryHeader->setVisible(criteriaBar->isVisibleTo(gridPage));
    zoneLayout->setContentsMargins(28, 0, 28, 0);
    pageLayout->addWidget(gridZone, 1);
    if (auto* retouche = gridToolbar->findChild<QToolButton*>(QStringLiteral("gridtoolbar.retouch")))
        poserAideWidget(retouche, tr("Retoucher la photo sélectionnée%1: l’original reste intact.").arg(theme::kNbsp));
    gridToolbar->logerInfos(infosButton);
}

QWidget* MainWindow::construireEnteteBibliotheque(QWidget* contenu) {
    libraryHeader = new QWidget(this);
    libraryHeader->setObjectName(QStringLiteral("libraryHeader"));
    auto* rang = new QHBoxLayout(libraryHeader);
    rang->setContentsMargins(28, 10, 28, 10);
    rang->setSpacing(2);
    rang->addWidget(contenu, 1);
    countLabel->setParent(libraryHeader);
    rang->addWidget(countLabel);
    countLabel->hide();
    return libraryHeader;
}

void MainWindow::construireMenuTri() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("librarySort.menu"));
    buildSortMenu(menu);
}

QToolButton* MainWindow::construireBoutonTri(QWidget* parent) {
    sortButton = new QToolButton(parent);
    sortButton->setObjectName(QStringLiteral("librarySort"));
    sortButton->setText(tr("Date de prise de vue"));
    sortButton->setAccessibleName(tr("Trier les photos"));
    sortButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    sortButton->setPopupMode(QToolButton::InstantPopup);
    sortButton->setAutoRaise(true);
    sortButton->setFocusPolicy(Qt::NoFocus);
    sortButton->setCursor(Qt::PointingHandCursor);
    sortButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    construireMenuTri();
    sortButton->setMenu(sortMenu);
    theme::attacherGesteApparence(sortButton, [this] {
        using namespace theme::detail;
        if (gTheme == 1 || gTheme == 2) {
            sortButton->setIcon(sf::iconeSf(QStringLiteral("arrow.up.arrow.down"), 15, sf::Graisse::Regular, gJetons.txtdim));
            return;
        }
        QPixmap image(40, 40);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        ToolRail::paintToolIcon(p, ToolRail::Sort, QRectF(1, 1, 18, 18), gJetons.txt);
        p.end();
        sortButton->setIcon(QIcon(image));
    });
    actualiserEnteteBibliotheque();
    return sortButton;
}

void MainWindow::actualiserEnteteBibliotheque() {
    if (sortButton == nullptr || sortMenu == nullptr) return;
    for (QAction* a : sortMenu->actions())
        if (a->isChecked() && a->text() != tr("Ordre inversé")) sortButton->setText(a->text());
    sortButton->setToolTip(triInverse ? tr("Trier%1: %2, ordre inversé").arg(theme::kNbsp, sortButton->text())
                                      : tr("Trier%1: %2").arg(theme::kNbsp, sortButton->text()));
}

void MainWindow::updateFilterButton() {
    if (filterButton == nullptr) return;
    using namespace theme::detail;
    const int n = filterDrawer != nullptr ? filterDrawer->activeCount() : 0;
    const bool ouvert = filterPopup != nullptr && filterPopup->isVisible();
    const bool studio = gTheme == 1 || gTheme == 2;
    const QColor couleur = (!ouvert && n < 1) ? (studio ? gJetons.txtdim : gJetons.txt) : gJetons.acc;
    if (studio) {
        filterButton->setIcon(sf::iconeSf(n < 1 ? QStringLiteral("line.3.horizontal.decrease.circle")
                                                : QStringLiteral("line.3.horizontal.decrease.circle.fill"),
                                          16, sf::Graisse::Regular, couleur));
    } else {
        QPixmap image(20, 20);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(couleur, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath entonnoir;
        entonnoir.moveTo(3.5, 4);
        for (const QPointF& pt : {QPointF(16.5, 4), QPointF(11.5, 10.5), QPointF(11.5, 16), QPointF(8.5, 16),
                                  QPointF(8.5, 10.5)})
            entonnoir.lineTo(pt);
        entonnoir.closeSubpath();
        p.drawPath(entonnoir);
        if (n >= 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(gJetons.acc);
            p.drawEllipse(QRectF(12.5, 1.5, 6, 6));
        }
        p.end();
        filterButton->setIcon(QIcon(image));
    }
    filterButton->setToolTip(n < 1 ? tr("Filtres")
                                   : tr("Filtres%1: %2 %3").arg(theme::kNbsp).arg(n).arg(accorderAdjectif(n, tr("actif"))));
}

void MainWindow::onThumbSizeChanged(int size) {
    if (grid != nullptr) grid->setTargetRowHeight(size);
    QSettings().setValue(QStringLiteral("bibliotheque/tailleVignette"), size);
}

// ---- spaces bar

QFrame* MainWindow::construireBarreEspaces() {
    auto* barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("topBar"));
    barre->setMinimumHeight(60);
    barre->installEventFilter(this);
    auto* grille = new QGridLayout(barre);
    grille->setContentsMargins(24, 9, 24, 9);
    grille->setHorizontalSpacing(12);
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(2, 1);

    auto* gauche = new QWidget(barre);
    auto* gaucheLayout = new QHBoxLayout(gauche);
    gaucheLayout->setContentsMargins(0, 0, 0, 0);
    gaucheLayout->setSpacing(8);
    searchToggle = new QToolButton(gauche);
    searchToggle->setObjectName(QStringLiteral("topSearchToggle"));
    searchToggle->setAccessibleName(tr("Rechercher des photos"));
    const QString aideRecherche = tr("Rechercher des photos (%1)").arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText));
    searchToggle->setToolTip(aideRecherche);
    searchToggle->setCheckable(true);
    searchToggle->setFixedWidth(36);
    searchToggle->setMinimumHeight(36);
    theme::attacherGesteApparence(searchToggle, [this] { searchToggle->setIcon(theme::iconeDeBascule(searchToggle->objectName())); });
    theme::attacherGesteApparence(panelButton, [this] { panelAction->setIcon(theme::iconeDeBascule(panelButton->objectName())); });
    gaucheLayout->addWidget(panelButton);
    gaucheLayout->addWidget(searchToggle);
    grille->addWidget(gauche, 0, 0, Qt::AlignLeft);

    searchPopup = new QFrame(barre, Qt::Popup);
    searchPopup->setObjectName(QStringLiteral("searchPopup"));
    auto* popup = new QVBoxLayout(searchPopup);
    popup->setContentsMargins(12, 12, 12, 12);
    searchModeCombo = new QComboBox(searchPopup);
    searchModeCombo->setObjectName(QStringLiteral("topSearchMode"));
    searchModeCombo->addItems({tr("Texte et métadonnées"), tr("Contenu visuel")});
    searchModeCombo->setAccessibleName(tr("Mode de recherche"));
    placeholderTexte = searchField->placeholderText();
    infobulleTexte = searchField->toolTip();
    searchField->setMaximumWidth(QWIDGETSIZE_MAX);
    searchVisualStatus = new QLabel(searchPopup);
    searchVisualStatus->setObjectName(QStringLiteral("topSearchVisualStatus"));
    searchVisualStatus->setWordWrap(true);
    searchVisualManage = new QPushButton(tr("Modèle et index…"), searchPopup);
    searchVisualManage->setObjectName(QStringLiteral("topSearchVisualManage"));
    popup->addWidget(searchModeCombo);
    popup->addWidget(searchField);
    popup->addWidget(searchVisualStatus);
    popup->addWidget(searchVisualManage);
    connect(searchModeCombo, &QComboBox::currentIndexChanged, this, [this] {
        presentationRecherche();
        if (filterDrawer != nullptr) {
            const bool visuel = searchModeCombo->currentIndex() == 1;
            FilterDrawer::Filter f = filterDrawer->filter();
            f.visualEnabled = visuel;
            f.visualText = visuel ? searchField->text() : QString();
            filterDrawer->setFilter(f);
        }
        if (libraryModel != nullptr && sourceListe != nullptr) applyFilters();
        updateFilterButton();
    });
    if (filterDrawer != nullptr) {
        connect(filterDrawer, &FilterDrawer::visualStateChanged, this, [this] { presentationRecherche(); });
        connect(filterDrawer, &FilterDrawer::filterChanged, this, [this](const FilterDrawer::Filter& f) {
            suivreRechercheVisuelle(f.visualEnabled, f.visualText);
        });
    }
    connect(searchVisualManage, &QPushButton::clicked, this, [this] {
        searchPopup->hide();
        if (filterPopup != nullptr && !filterPopup->isVisible()) showFilterPopup();
        if (filterDrawer != nullptr)
            if (auto* champ = filterDrawer->findChild<QLineEdit*>(QStringLiteral("filterdrawer.visuel.description")))
                champ->setFocus(Qt::OtherFocusReason);
    });
    presentationRecherche();
    connect(searchToggle, &QToolButton::clicked, this, &MainWindow::ouvrirRecherche);
    connect(searchField, &QLineEdit::textChanged, this, [this, aideRecherche](const QString& texte) {
        searchToggle->setChecked(!texte.isEmpty());
        searchToggle->setToolTip(texte.isEmpty() ? aideRecherche : tr("Recherche active%1: %2").arg(theme::kNbsp, texte));
    });

    auto* segments = new QWidget(barre);
    segments->setObjectName(QStringLiteral("spaceSegments"));
    auto* segLayout = new QHBoxLayout(segments);
    segLayout->setContentsMargins(4, 4, 4, 4);
    segLayout->setSpacing(2);
    spaceLibraryButton = new QToolButton(segments);
    spaceLibraryButton->setObjectName(QStringLiteral("spaceLibrary"));
    spaceLibraryButton->setText(tr("Bibliothèque"));
    spaceEditButton = new QToolButton(segments);
    spaceEditButton->setObjectName(QStringLiteral("spaceEdit"));
    spaceEditButton->setText(tr("Retouche"));
    for (QToolButton* b : {spaceLibraryButton, spaceEditButton}) {
        b->setCheckable(true);
        b->setMinimumHeight(30);
        b->setCursor(Qt::PointingHandCursor);
        segLayout->addWidget(b);
    }
    poserAideWidget(spaceEditButton, tr("Retoucher la sélection, l’original reste intact."));
    spaceEditButton->setEnabled(false);
    connect(spaceLibraryButton, &QToolButton::clicked, this, &MainWindow::allerALaBibliotheque);
    connect(spaceEditButton, &QToolButton::clicked, this, &MainWindow::openDetailCurrent);
    grille->addWidget(segments, 0, 1, Qt::AlignCenter);

    retoucheAutoTopButton->setCheckable(true);
    retoucheAutoTopButton->setText(tr("Auto"));
    retoucheAutoTopButton->setAccessibleName(tr("Appliquer le mode auto"));
    retoucheAutoTopButton->setMinimumSize(44, 30);
    auto* droite = new QWidget(barre);
    auto* droiteLayout = new QHBoxLayout(droite);
    droiteLayout->setContentsMargins(0, 0, 0, 0);
    droiteLayout->setSpacing(8);
    auto* interne = new QWidget(droite);
    auto* interneLayout = new QHBoxLayout(interne);
    interneLayout->setContentsMargins(0, 0, 0, 0);
    interneLayout->setSpacing(2);
    interneLayout->addWidget(construireBoutonTri(interne), 0, Qt::AlignVCenter);
    interneLayout->addWidget(filterButton, 0, Qt::AlignVCenter);
    droiteLayout->addWidget(interne);
    droiteLayout->addWidget(retoucheAutoTopButton);
    grille->addWidget(droite, 0, 2, Qt::AlignRight);
    return barre;
}

void MainWindow::presentationRecherche() {
    const bool visuel = searchModeCombo->currentIndex() == 1;
    searchField->setPlaceholderText(visuel ? tr("Décrivez ce que vous cherchez dans les photos") : placeholderTexte);
    searchField->setToolTip(visuel ? tr("Classe les photos indexées par ressemblance avec votre description.")
                                   : infobulleTexte);
    searchVisualStatus->setVisible(visuel);
    searchVisualManage->setVisible(visuel);
    if (filterDrawer != nullptr) searchVisualStatus->setText(filterDrawer->visualStatusText());
    searchPopup->adjustSize();
}

void MainWindow::suivreRechercheVisuelle(bool visuelle, const QString& description) {
    int cible = -1;
    if (visuelle && !description.trimmed().isEmpty())
        cible = 1;
    else if (searchModeCombo->currentIndex() == 1)
        cible = 0;
    if (cible < 0) return;
    {
        const QSignalBlocker b1(searchModeCombo);
        const QSignalBlocker b2(searchField);
        searchModeCombo->setCurrentIndex(cible);
        searchField->setText(description);
    }
    searchTimer->stop();
    presentationRecherche();
    if (libraryModel != nullptr && sourceListe != nullptr) applyFilters();
}

void MainWindow::ouvrirRecherche() {
    if (searchPopup == nullptr || searchToggle == nullptr || !searchToggle->isVisible()) return;
    searchToggle->setChecked(!searchField->text().isEmpty());
    const int largeur = width() >= 528 ? 480 : width() - 48;
    searchPopup->setFixedWidth(largeur);
    const QPoint ancre = searchToggle->mapToGlobal(QPoint(0, searchToggle->height() + 8));
    const int limite = mapToGlobal(QPoint(width() - 24, 0)).x() - largeur;
    searchPopup->move(std::min(ancre.x(), limite), ancre.y());
    searchPopup->show();
    searchField->setFocus(Qt::OtherFocusReason);
    searchField->selectAll();
}

void MainWindow::allerALaBibliotheque() { showLibrarySpace(); }

// ---- shell

FondVerre* MainWindow::construireCoquille() {
    auto* centre = new QWidget(this);
    auto* colonne = new QVBoxLayout(centre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(barreEspaces);
    colonne->addWidget(sessionBanner);
    colonne->addWidget(importErrorsBanner);
    colonne->addWidget(libraryHeaderZone);
    colonne->addWidget(pageStack, 1);
    gridSplitter->addWidget(centre);
    gridSplitter->addWidget(infosPanel);
    gridSplitter->setCollapsible(1, false);
    gridSplitter->setCollapsible(2, true);
    gridSplitter->setStretchFactor(1, 1);
    gridSplitter->setSizes({coquilleLargeurVolet(), 1000, 280});

    centralWidget_ = new QWidget(this);
    auto* cadre = new QVBoxLayout(centralWidget_);
    cadre->addWidget(gridSplitter);
    cadre->setContentsMargins(9, 9, 9, 9);
    centralWidget_->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    setCentralWidget(centralWidget_);
    centralWidget_->installEventFilter(this);
    installEventFilter(this);
    verreflottant::habiller(leftSidebar, 19);
    verreflottant::habiller(infosPanel, 18);
    if (auto* segments = findChild<QWidget*>(QStringLiteral("spaceSegments"))) verreflottant::habiller(segments, -1);
    verreflottant::habiller(retoucheAutoTopButton, 8);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, centralWidget_, qOverload<>(&QWidget::update));
    connect(libraryModel, &QAbstractItemModel::modelReset, centralWidget_, qOverload<>(&QWidget::update));
    connect(libraryModel, &QAbstractItemModel::dataChanged, centralWidget_, [this] {
        if (verreflottant::actif()) centralWidget_->update();
    });
    centralWidget_->setAutoFillBackground(true);
    if (windowHandle() != nullptr) verre::poserMatiereFenetre(windowHandle(), false);
    ajusterChassisRetouche();
    syncRailToStack();
    const int page = pageStack->currentIndex();
    const bool vue = page == PageGrille || page == PageComparaison || page == PageDetail;
    gridToolbar->setVisible(vue);
    libraryHeaderZone->setVisible(vue);
    return new FondVerre(this);
}

void MainWindow::ajusterChassisRetouche() {
    if (centralWidget_ == nullptr || centralWidget_->layout() == nullptr || pageStack == nullptr) return;
    const bool serre = verreflottant::actif() && pageStack->currentIndex() == PageDeveloppement;
    const QMargins voulu = serre ? QMargins(0, 0, 0, 0) : QMargins(9, 9, 9, 9);
    if (centralWidget_->layout()->contentsMargins() != voulu) centralWidget_->layout()->setContentsMargins(voulu);
}

void MainWindow::syncRailToStack() {
    if (pageStack == nullptr) return;
    const int page = pageStack->currentIndex();
    const bool dev = page == PageDeveloppement;
    const bool galeries = page == PageGaleries;
    if (barreEspaces != nullptr) barreEspaces->setVisible(!dev);
    if (retoucheToolbar != nullptr) retoucheToolbar->setVisible(dev);
    if (leftSidebar != nullptr) leftSidebar->setVisible(!dev && panelAction->isChecked());
    if (infosPanel != nullptr)
        infosPanel->setVisible(!dev && (page == PageGrille || page == PageDetail || page == PageComparaison) &&
                               infosButton->isChecked());
    if (spaceLibraryButton != nullptr) spaceLibraryButton->setChecked(!dev);
    if (spaceEditButton != nullptr) spaceEditButton->setChecked(dev);
    if (retoucheAutoTopButton != nullptr) retoucheAutoTopButton->setChecked(false);
    // On the develop page the turns and mirrors act on the view's crop, and
    // only once the view can do them.
    const bool pivotDev = dev && developView != nullptr && developView->pivotMiroirDisponible();
    for (QAction* a : actionsDeveloppement) a->setEnabled(pivotDev);
    for (QAction* a : rotationActions) a->setEnabled(pivotDev || page == PageGrille);
    if (masquesAction != nullptr) masquesAction->setEnabled(!dev && page != PageEnquete && page != PageComparaison);
    if (searchToggle != nullptr) searchToggle->setVisible(!dev && !galeries);
    if ((dev || galeries) && searchPopup != nullptr) searchPopup->hide();
    if (infosButton != nullptr) infosButton->setVisible(!dev && !galeries);
    if (retoucheAutoTopButton != nullptr) {
        retoucheAutoTopButton->setVisible(!dev);
        retoucheAutoTopButton->setEnabled(bool(catalog));
    }
    majBoutonsAuto();
    if (panelButton != nullptr) panelButton->setVisible(!dev);
    actualiserReserveTitre();
}

void MainWindow::placerCapsule() {}

void MainWindow::actualiserReserveTitre() {
    const bool plein = isFullScreen();
    if (barreEspaces != nullptr && barreEspaces->layout() != nullptr) {
        const bool colonne = leftSidebar != nullptr && panelAction != nullptr && panelAction->isChecked();
        barreEspaces->layout()->setContentsMargins(colonne ? 24 : (plein ? 10 : 90), 9, 24, 9);
    }
    if (retoucheToolbar != nullptr && retoucheToolbar->layout() != nullptr) {
        const int gauche = plein ? 10 : 90;
        retoucheToolbar->layout()->setContentsMargins(gauche, 3, 24, 3);
        retoucheToolbar->setProperty("reserveGauche", gauche);
    }
    if (leftSidebarLayout != nullptr) leftSidebarLayout->setContentsMargins(11, plein ? 18 : 51, 11, 9);
}

void MainWindow::ouvrirSelecteurTheme() {
    if (themeButton == nullptr) return;
    const char* entrees[][2] = {{"blanc", "Blanc"}, {"noir", "Noir"}, {"gris", "Gris"}, {"verre", "Verre"}};
    if (themeMenu == nullptr) {
        themeMenu = new QMenu(this);
        themeMenu->setObjectName(QStringLiteral("volet.theme.menu"));
        auto* groupe = new QActionGroup(themeMenu);
        groupe->setExclusive(true);
        for (const auto& e : entrees) {
            QAction* a = themeMenu->addAction(tr(e[1]));
            a->setObjectName(QStringLiteral("volet.theme.") + QLatin1String(e[0]));
            a->setData(QLatin1String(e[0]));
            a->setCheckable(true);
            groupe->addAction(a);
            const QString cle = QLatin1String(e[0]);
            connect(a, &QAction::triggered, this, [this, cle] { choisirFondVolet(cle); });
        }
    }
    using namespace theme::detail;
    QString courant;
    if (gTheme == 2)
        courant = QStringLiteral("blanc");
    else if (gTheme == 1)
        courant = gVerre ? QStringLiteral("verre") : (gNuit == 1 ? QStringLiteral("gris") : QStringLiteral("noir"));
    for (QAction* a : themeMenu->actions()) a->setChecked(!courant.isEmpty() && a->data().toString() == courant);
    if (courant.isEmpty())
        if (QAction* coche = themeMenu->actions().isEmpty() ? nullptr : themeMenu->actions().first()->actionGroup()->checkedAction())
            coche->setChecked(false);
    themeMenu->popup(themeButton->mapToGlobal(QPoint(0, -themeMenu->sizeHint().height() - 4)));
}

void MainWindow::choisirFondVolet(const QString& cle) {
    int mode = 1;
    if (cle == QLatin1String("blanc")) mode = 0;
    else if (cle == QLatin1String("gris")) mode = 2;
    else if (cle == QLatin1String("verre")) mode = 4;
    theme::enregistrerModeApparence(mode);
    appliquerApparence();
}

void MainWindow::appliquerApparence() {
    theme::rafraichirApparence(QGuiApplication::platformName() != QLatin1String("offscreen"));
    if (centralWidget_ != nullptr) centralWidget_->setAutoFillBackground(true);
    if (windowHandle() != nullptr) verre::poserMatiereFenetre(windowHandle(), false);
    ajusterChassisRetouche();
    updateFilterButton();
    for (QWidget* w : QApplication::allWidgets()) w->update();
    if (fondVerre != nullptr) fondVerre->actualiser();
    if (developView != nullptr) developView->actualiserVerre();
}

} // namespace vantorel
