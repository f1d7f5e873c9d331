// The library grid page and its header, the spaces bar with its search
// pop-up, and the shell that every space lives in, with the appearance chooser.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/options_fenetre.h"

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
    d->gridSplitter = new QSplitter(Qt::Horizontal, this);
    d->gridSplitter->setHandleWidth(10);
    d->gridSplitter->setStyleSheet(QStringLiteral("QSplitter::handle{background:transparent;border:none;}"));
    d->gridSplitter->addWidget(d->leftSidebar);
    d->gridZone = new QWidget(this);
    d->gridZone->setObjectName(QStringLiteral("gridZone"));
    auto* zoneLayout = new QVBoxLayout(d->gridZone);
    zoneLayout->setContentsMargins(0, 0, 0, 0);
    zoneLayout->setSpacing(0);
    zoneLayout->addWidget(d->grid);
    d->gridSplitter->setStretchFactor(0, 0);
    d->gridSplitter->setCollapsible(0, false);
    d->gridSplitter->setSizes({coquilleLargeurVolet(), 900, 280});
    connect(d->gridSplitter, &QSplitter::splitterMoved, this, [this] {
        if (d->leftSidebar == nullptr || !d->leftSidebar->isVisible()) return;
        const QList<int> tailles = d->gridSplitter->sizes();
        QSettings().setValue(QStringLiteral("volet/largeur"), tailles.isEmpty() ? 0 : tailles.first());
    });

    d->gridToolbar = new GridToolbar(d->gridZone);
    connect(d->gridToolbar, &GridToolbar::thumbSizeChanged, this, &MainWindow::onThumbSizeChanged);
    const int taille = optionsFenetre().tailleVignette
                           ? *optionsFenetre().tailleVignette
                           : QSettings().value(QStringLiteral("bibliotheque/tailleVignette"), 200).toInt();
    d->gridToolbar->setThumbSize(taille);
    d->grid->setTargetRowHeight(d->gridToolbar->thumbSize());
    d->grid->setDisposition(QSettings().value(QStringLiteral("grille/disposition")).toString() == QLatin1String("carree")
                             ? JustifiedGridView::Disposition::Carree
                             : JustifiedGridView::Disposition::Photo);
    connect(d->gridToolbar, &GridToolbar::vueDemandee, this, [this](GridToolbar::Vue vue) { basculerVue(int(vue)); });
    connect(d->grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& courant) {
                if (!courant.isValid() || d->gridToolbar == nullptr) return;
                const int bande = d->gridToolbar->reserveBasse();
                if (bande < 1) return;
                const QRect r = d->grid->visualRect(courant);
                const int limite = d->grid->viewport()->height() - bande;
                if (r.isValid() && r.top() > 0 && r.bottom() >= limite)
                    d->grid->verticalScrollBar()->setValue(d->grid->verticalScrollBar()->value() +
                                                        std::min(r.bottom() - limite + 1, r.top()));
            },
            Qt::QueuedConnection);
    connect(d->gridToolbar, &GridToolbar::retoucheDemandee, this, &MainWindow::openDetailCurrent);

    d->gridPage = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(d->gridPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    d->criteriaBar = new ActiveCriteriaBar(d->filterDrawer, d->gridPage);
    d->criteriaBar->setContentsMargins(12, 6, 12, 6);
    d->libraryHeaderZone = new QWidget(this);
    auto* zoneEntete = new QVBoxLayout(d->libraryHeaderZone);
    zoneEntete->setContentsMargins(0, 0, 0, 0);
    zoneEntete->setSpacing(0);
    zoneEntete->addWidget(construireEnteteBibliotheque(d->criteriaBar));
    d->criteriaBar->installEventFilter(this);
    d->libraryHeader->setVisible(d->criteriaBar->isVisibleTo(d->gridPage));
    zoneLayout->setContentsMargins(28, 0, 28, 0);
    pageLayout->addWidget(d->gridZone, 1);
    if (auto* retouche = d->gridToolbar->findChild<QToolButton*>(QStringLiteral("gridtoolbar.retouch")))
        poserAideWidget(retouche, tr("Retoucher la photo sélectionnée%1: l’original reste intact.").arg(theme::kNbsp));
    d->gridToolbar->logerInfos(d->infosButton);
}

QWidget* MainWindow::construireEnteteBibliotheque(QWidget* contenu) {
    d->libraryHeader = new QWidget(this);
    d->libraryHeader->setObjectName(QStringLiteral("libraryHeader"));
    auto* rang = new QHBoxLayout(d->libraryHeader);
    rang->setContentsMargins(28, 10, 28, 10);
    rang->setSpacing(2);
    rang->addWidget(contenu, 1);
    d->countLabel->setParent(d->libraryHeader);
    rang->addWidget(d->countLabel);
    d->countLabel->hide();
    return d->libraryHeader;
}

void MainWindow::construireMenuTri() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("librarySort.menu"));
    buildSortMenu(menu);
}

QToolButton* MainWindow::construireBoutonTri(QWidget* parent) {
    d->sortButton = new QToolButton(parent);
    d->sortButton->setObjectName(QStringLiteral("librarySort"));
    d->sortButton->setText(tr("Date de prise de vue"));
    d->sortButton->setAccessibleName(tr("Trier les photos"));
    d->sortButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    d->sortButton->setPopupMode(QToolButton::InstantPopup);
    d->sortButton->setAutoRaise(true);
    d->sortButton->setFocusPolicy(Qt::NoFocus);
    d->sortButton->setCursor(Qt::PointingHandCursor);
    d->sortButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    construireMenuTri();
    d->sortButton->setMenu(d->sortMenu);
    theme::attacherGesteApparence(d->sortButton, [this] {
        using namespace theme::detail;
        if (gTheme == 1 || gTheme == 2) {
            d->sortButton->setIcon(sf::iconeSf(QStringLiteral("arrow.up.arrow.down"), 15, sf::Graisse::Regular, gJetons.txtdim));
            return;
        }
        QPixmap image(40, 40);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        ToolRail::paintToolIcon(p, ToolRail::Sort, QRectF(1, 1, 18, 18), gJetons.txt);
        p.end();
        d->sortButton->setIcon(QIcon(image));
    });
    actualiserEnteteBibliotheque();
    return d->sortButton;
}

void MainWindow::actualiserEnteteBibliotheque() {
    if (d->sortButton == nullptr || d->sortMenu == nullptr) return;
    for (QAction* a : d->sortMenu->actions())
        if (a->isChecked() && a->text() != tr("Ordre inversé")) d->sortButton->setText(a->text());
    d->sortButton->setToolTip(d->bibliotheque.inverse() ? tr("Trier%1: %2, ordre inversé").arg(theme::kNbsp, d->sortButton->text())
                                      : tr("Trier%1: %2").arg(theme::kNbsp, d->sortButton->text()));
}

void MainWindow::updateFilterButton() {
    if (d->filterButton == nullptr) return;
    using namespace theme::detail;
    const int n = d->filterDrawer != nullptr ? d->filterDrawer->activeCount() : 0;
    const bool ouvert = d->filterPopup != nullptr && d->filterPopup->isVisible();
    const bool studio = gTheme == 1 || gTheme == 2;
    const QColor couleur = (!ouvert && n < 1) ? (studio ? gJetons.txtdim : gJetons.txt) : gJetons.acc;
    if (studio) {
        d->filterButton->setIcon(sf::iconeSf(n < 1 ? QStringLiteral("line.3.horizontal.decrease.circle")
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
        d->filterButton->setIcon(QIcon(image));
    }
    d->filterButton->setToolTip(n < 1 ? tr("Filtres")
                                   : tr("Filtres%1: %2 %3").arg(theme::kNbsp).arg(n).arg(accorderAdjectif(n, tr("actif"))));
}

void MainWindow::onThumbSizeChanged(int size) {
    if (d->grid != nullptr) d->grid->setTargetRowHeight(size);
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
    d->searchToggle = new QToolButton(gauche);
    d->searchToggle->setObjectName(QStringLiteral("topSearchToggle"));
    d->searchToggle->setAccessibleName(tr("Rechercher des photos"));
    const QString aideRecherche = tr("Rechercher des photos (%1)").arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText));
    d->searchToggle->setToolTip(aideRecherche);
    d->searchToggle->setCheckable(true);
    d->searchToggle->setFixedWidth(36);
    d->searchToggle->setMinimumHeight(36);
    theme::attacherGesteApparence(d->searchToggle, [this] { d->searchToggle->setIcon(theme::iconeDeBascule(d->searchToggle->objectName())); });
    theme::attacherGesteApparence(d->panelButton, [this] { d->panelAction->setIcon(theme::iconeDeBascule(d->panelButton->objectName())); });
    gaucheLayout->addWidget(d->panelButton);
    gaucheLayout->addWidget(d->searchToggle);
    grille->addWidget(gauche, 0, 0, Qt::AlignLeft);

    d->searchPopup = new QFrame(barre, Qt::Popup);
    d->searchPopup->setObjectName(QStringLiteral("searchPopup"));
    auto* popup = new QVBoxLayout(d->searchPopup);
    popup->setContentsMargins(12, 12, 12, 12);
    d->searchModeCombo = new QComboBox(d->searchPopup);
    d->searchModeCombo->setObjectName(QStringLiteral("topSearchMode"));
    d->searchModeCombo->addItems({tr("Texte et métadonnées"), tr("Contenu visuel")});
    d->searchModeCombo->setAccessibleName(tr("Mode de recherche"));
    d->placeholderTexte = d->searchField->placeholderText();
    d->infobulleTexte = d->searchField->toolTip();
    d->searchField->setMaximumWidth(QWIDGETSIZE_MAX);
    d->searchVisualStatus = new QLabel(d->searchPopup);
    d->searchVisualStatus->setObjectName(QStringLiteral("topSearchVisualStatus"));
    d->searchVisualStatus->setWordWrap(true);
    d->searchVisualManage = new QPushButton(tr("Modèle et index…"), d->searchPopup);
    d->searchVisualManage->setObjectName(QStringLiteral("topSearchVisualManage"));
    popup->addWidget(d->searchModeCombo);
    popup->addWidget(d->searchField);
    popup->addWidget(d->searchVisualStatus);
    popup->addWidget(d->searchVisualManage);
    connect(d->searchModeCombo, &QComboBox::currentIndexChanged, this, [this] {
        presentationRecherche();
        if (d->filterDrawer != nullptr) {
            const bool visuel = d->searchModeCombo->currentIndex() == 1;
            FilterDrawer::Filter f = d->filterDrawer->filter();
            f.visualEnabled = visuel;
            f.visualText = visuel ? d->searchField->text() : QString();
            d->filterDrawer->setFilter(f);
        }
        if (d->libraryModel != nullptr && d->sourceListe != nullptr) applyFilters();
        updateFilterButton();
    });
    if (d->filterDrawer != nullptr) {
        connect(d->filterDrawer, &FilterDrawer::visualStateChanged, this, [this] { presentationRecherche(); });
        connect(d->filterDrawer, &FilterDrawer::filterChanged, this, [this](const FilterDrawer::Filter& f) {
            suivreRechercheVisuelle(f.visualEnabled, f.visualText);
        });
    }
    connect(d->searchVisualManage, &QPushButton::clicked, this, [this] {
        d->searchPopup->hide();
        if (d->filterPopup != nullptr && !d->filterPopup->isVisible()) showFilterPopup();
        if (d->filterDrawer != nullptr)
            if (auto* champ = d->filterDrawer->findChild<QLineEdit*>(QStringLiteral("filterdrawer.visuel.description")))
                champ->setFocus(Qt::OtherFocusReason);
    });
    presentationRecherche();
    connect(d->searchToggle, &QToolButton::clicked, this, &MainWindow::ouvrirRecherche);
    connect(d->searchField, &QLineEdit::textChanged, this, [this, aideRecherche](const QString& texte) {
        d->searchToggle->setChecked(!texte.isEmpty());
        d->searchToggle->setToolTip(texte.isEmpty() ? aideRecherche : tr("Recherche active%1: %2").arg(theme::kNbsp, texte));
    });

    auto* segments = new QWidget(barre);
    segments->setObjectName(QStringLiteral("spaceSegments"));
    auto* segLayout = new QHBoxLayout(segments);
    segLayout->setContentsMargins(4, 4, 4, 4);
    segLayout->setSpacing(2);
    d->spaceLibraryButton = new QToolButton(segments);
    d->spaceLibraryButton->setObjectName(QStringLiteral("spaceLibrary"));
    d->spaceLibraryButton->setText(tr("Bibliothèque"));
    d->spaceEditButton = new QToolButton(segments);
    d->spaceEditButton->setObjectName(QStringLiteral("spaceEdit"));
    d->spaceEditButton->setText(tr("Retouche"));
    for (QToolButton* b : {d->spaceLibraryButton, d->spaceEditButton}) {
        b->setCheckable(true);
        b->setMinimumHeight(30);
        b->setCursor(Qt::PointingHandCursor);
        segLayout->addWidget(b);
    }
    poserAideWidget(d->spaceEditButton, tr("Retoucher la sélection, l’original reste intact."));
    d->spaceEditButton->setEnabled(false);
    connect(d->spaceLibraryButton, &QToolButton::clicked, this, &MainWindow::allerALaBibliotheque);
    connect(d->spaceEditButton, &QToolButton::clicked, this, &MainWindow::openDetailCurrent);
    grille->addWidget(segments, 0, 1, Qt::AlignCenter);

    d->retoucheAutoTopButton->setCheckable(true);
    d->retoucheAutoTopButton->setText(tr("Auto"));
    d->retoucheAutoTopButton->setAccessibleName(tr("Appliquer le mode auto"));
    d->retoucheAutoTopButton->setMinimumSize(44, 30);
    auto* droite = new QWidget(barre);
    auto* droiteLayout = new QHBoxLayout(droite);
    droiteLayout->setContentsMargins(0, 0, 0, 0);
    droiteLayout->setSpacing(8);
    auto* interne = new QWidget(droite);
    auto* interneLayout = new QHBoxLayout(interne);
    interneLayout->setContentsMargins(0, 0, 0, 0);
    interneLayout->setSpacing(2);
    interneLayout->addWidget(construireBoutonTri(interne), 0, Qt::AlignVCenter);
    interneLayout->addWidget(d->filterButton, 0, Qt::AlignVCenter);
    droiteLayout->addWidget(interne);
    droiteLayout->addWidget(d->retoucheAutoTopButton);
    grille->addWidget(droite, 0, 2, Qt::AlignRight);
    return barre;
}

void MainWindow::presentationRecherche() {
    const bool visuel = d->searchModeCombo->currentIndex() == 1;
    d->searchField->setPlaceholderText(visuel ? tr("Décrivez ce que vous cherchez dans les photos") : d->placeholderTexte);
    d->searchField->setToolTip(visuel ? tr("Classe les photos indexées par ressemblance avec votre description.")
                                   : d->infobulleTexte);
    d->searchVisualStatus->setVisible(visuel);
    d->searchVisualManage->setVisible(visuel);
    if (d->filterDrawer != nullptr) d->searchVisualStatus->setText(d->filterDrawer->visualStatusText());
    d->searchPopup->adjustSize();
}

void MainWindow::suivreRechercheVisuelle(bool visuelle, const QString& description) {
    int cible = -1;
    if (visuelle && !description.trimmed().isEmpty())
        cible = 1;
    else if (d->searchModeCombo->currentIndex() == 1)
        cible = 0;
    if (cible < 0) return;
    {
        const QSignalBlocker b1(d->searchModeCombo);
        const QSignalBlocker b2(d->searchField);
        d->searchModeCombo->setCurrentIndex(cible);
        d->searchField->setText(description);
    }
    d->searchTimer->stop();
    presentationRecherche();
    if (d->libraryModel != nullptr && d->sourceListe != nullptr) applyFilters();
}

void MainWindow::ouvrirRecherche() {
    if (d->searchPopup == nullptr || d->searchToggle == nullptr || !d->searchToggle->isVisible()) return;
    d->searchToggle->setChecked(!d->searchField->text().isEmpty());
    const int largeur = width() >= 528 ? 480 : width() - 48;
    d->searchPopup->setFixedWidth(largeur);
    const QPoint ancre = d->searchToggle->mapToGlobal(QPoint(0, d->searchToggle->height() + 8));
    const int limite = mapToGlobal(QPoint(width() - 24, 0)).x() - largeur;
    d->searchPopup->move(std::min(ancre.x(), limite), ancre.y());
    d->searchPopup->show();
    d->searchField->setFocus(Qt::OtherFocusReason);
    d->searchField->selectAll();
}

void MainWindow::allerALaBibliotheque() { showLibrarySpace(); }

// ---- shell

FondVerre* MainWindow::construireCoquille() {
    auto* centre = new QWidget(this);
    auto* colonne = new QVBoxLayout(centre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(d->barreEspaces);
    colonne->addWidget(d->sessionBanner);
    colonne->addWidget(d->importErrorsBanner);
    colonne->addWidget(d->libraryHeaderZone);
    colonne->addWidget(d->pageStack, 1);
    d->gridSplitter->addWidget(centre);
    d->gridSplitter->addWidget(d->infosPanel);
    d->gridSplitter->setCollapsible(1, false);
    d->gridSplitter->setCollapsible(2, true);
    d->gridSplitter->setStretchFactor(1, 1);
    d->gridSplitter->setSizes({coquilleLargeurVolet(), 1000, 280});

    d->centralWidget_ = new QWidget(this);
    auto* cadre = new QVBoxLayout(d->centralWidget_);
    cadre->addWidget(d->gridSplitter);
    cadre->setContentsMargins(9, 9, 9, 9);
    d->centralWidget_->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    setCentralWidget(d->centralWidget_);
    d->centralWidget_->installEventFilter(this);
    installEventFilter(this);
    verreflottant::habiller(d->leftSidebar, 19);
    verreflottant::habiller(d->infosPanel, 18);
    if (auto* segments = findChild<QWidget*>(QStringLiteral("spaceSegments"))) verreflottant::habiller(segments, -1);
    verreflottant::habiller(d->retoucheAutoTopButton, 8);
    connect(d->grid->selectionModel(), &QItemSelectionModel::currentChanged, d->centralWidget_, qOverload<>(&QWidget::update));
    connect(d->libraryModel, &QAbstractItemModel::modelReset, d->centralWidget_, qOverload<>(&QWidget::update));
    connect(d->libraryModel, &QAbstractItemModel::dataChanged, d->centralWidget_, [this] {
        if (verreflottant::actif()) d->centralWidget_->update();
    });
    d->centralWidget_->setAutoFillBackground(true);
    if (windowHandle() != nullptr) verre::poserMatiereFenetre(windowHandle(), false);
    ajusterChassisRetouche();
    syncRailToStack();
    const int page = d->pageStack->currentIndex();
    const bool vue = page == PageGrille || page == PageComparaison || page == PageDetail;
    d->gridToolbar->setVisible(vue);
    d->libraryHeaderZone->setVisible(vue);
    return new FondVerre(this);
}

void MainWindow::ajusterChassisRetouche() {
    if (d->centralWidget_ == nullptr || d->centralWidget_->layout() == nullptr || d->pageStack == nullptr) return;
    const bool serre = verreflottant::actif() && d->pageStack->currentIndex() == PageDeveloppement;
    const QMargins voulu = serre ? QMargins(0, 0, 0, 0) : QMargins(9, 9, 9, 9);
    if (d->centralWidget_->layout()->contentsMargins() != voulu) d->centralWidget_->layout()->setContentsMargins(voulu);
}

void MainWindow::syncRailToStack() {
    if (d->pageStack == nullptr) return;
    const int page = d->pageStack->currentIndex();
    const bool dev = page == PageDeveloppement;
    const bool galeries = page == PageGaleries;
    if (d->barreEspaces != nullptr) d->barreEspaces->setVisible(!dev);
    if (d->retoucheToolbar != nullptr) d->retoucheToolbar->setVisible(dev);
    if (d->leftSidebar != nullptr) d->leftSidebar->setVisible(!dev && d->panelAction->isChecked());
    if (d->infosPanel != nullptr)
        d->infosPanel->setVisible(!dev && (page == PageGrille || page == PageDetail || page == PageComparaison) &&
                               d->infosButton->isChecked());
    if (d->spaceLibraryButton != nullptr) d->spaceLibraryButton->setChecked(!dev);
    if (d->spaceEditButton != nullptr) d->spaceEditButton->setChecked(dev);
    if (d->retoucheAutoTopButton != nullptr) d->retoucheAutoTopButton->setChecked(false);
    // On the develop page the turns and mirrors act on the view's crop, and
    // only once the view can do them.
    const bool pivotDev = dev && d->developView != nullptr && d->developView->pivotMiroirDisponible();
    for (QAction* a : d->actionsDeveloppement) a->setEnabled(pivotDev);
    for (QAction* a : d->rotationActions) a->setEnabled(pivotDev || page == PageGrille);
    if (d->masquesAction != nullptr) d->masquesAction->setEnabled(!dev && page != PageEnquete && page != PageComparaison);
    if (d->searchToggle != nullptr) d->searchToggle->setVisible(!dev && !galeries);
    if ((dev || galeries) && d->searchPopup != nullptr) d->searchPopup->hide();
    if (d->infosButton != nullptr) d->infosButton->setVisible(!dev && !galeries);
    if (d->retoucheAutoTopButton != nullptr) {
        d->retoucheAutoTopButton->setVisible(!dev);
        d->retoucheAutoTopButton->setEnabled(bool(d->catalog));
    }
    majBoutonsAuto();
    if (d->panelButton != nullptr) d->panelButton->setVisible(!dev);
    actualiserReserveTitre();
}

void MainWindow::placerCapsule() {}

void MainWindow::actualiserReserveTitre() {
    const bool plein = isFullScreen();
    if (d->barreEspaces != nullptr && d->barreEspaces->layout() != nullptr) {
        const bool colonne = d->leftSidebar != nullptr && d->panelAction != nullptr && d->panelAction->isChecked();
        d->barreEspaces->layout()->setContentsMargins(colonne ? 24 : (plein ? 10 : 90), 9, 24, 9);
    }
    if (d->retoucheToolbar != nullptr && d->retoucheToolbar->layout() != nullptr) {
        const int gauche = plein ? 10 : 90;
        d->retoucheToolbar->layout()->setContentsMargins(gauche, 3, 24, 3);
        d->retoucheToolbar->setProperty("reserveGauche", gauche);
    }
    if (d->leftSidebarLayout != nullptr) d->leftSidebarLayout->setContentsMargins(11, plein ? 18 : 51, 11, 9);
}

void MainWindow::ouvrirSelecteurTheme() {
    if (d->themeButton == nullptr) return;
    const char* entrees[][2] = {{"blanc", "Blanc"}, {"noir", "Noir"}, {"gris", "Gris"}, {"verre", "Verre"}};
    if (d->themeMenu == nullptr) {
        d->themeMenu = new QMenu(this);
        d->themeMenu->setObjectName(QStringLiteral("volet.theme.menu"));
        auto* groupe = new QActionGroup(d->themeMenu);
        groupe->setExclusive(true);
        for (const auto& e : entrees) {
            QAction* a = d->themeMenu->addAction(tr(e[1]));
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
    for (QAction* a : d->themeMenu->actions()) a->setChecked(!courant.isEmpty() && a->data().toString() == courant);
    if (courant.isEmpty())
        if (QAction* coche = d->themeMenu->actions().isEmpty() ? nullptr : d->themeMenu->actions().first()->actionGroup()->checkedAction())
            coche->setChecked(false);
    d->themeMenu->popup(d->themeButton->mapToGlobal(QPoint(0, -d->themeMenu->sizeHint().height() - 4)));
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
    if (d->centralWidget_ != nullptr) d->centralWidget_->setAutoFillBackground(true);
    if (windowHandle() != nullptr) verre::poserMatiereFenetre(windowHandle(), false);
    ajusterChassisRetouche();
    updateFilterButton();
    for (QWidget* w : QApplication::allWidgets()) w->update();
    if (d->fondVerre != nullptr) d->fondVerre->actualiser();
    if (d->developView != nullptr) d->developView->actualiserVerre();
}

} // namespace vantorel
