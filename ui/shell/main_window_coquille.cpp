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
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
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

// Builds the library page, the top bar with its search pop-up and the frame around the page stack,
// then keeps them in step with the page and the theme. construireCadre comes first:
// construirePageGrille tunes the splitter it makes, and construireCoquille puts the finished bars
// above the stack. From then on syncRailToStack turns the current page into visible, checked and
// enabled states, and appliquerApparence carries a theme change through the window. The visual
// search lives both in the search field and in the filter drawer, and each side copies the other's
// changes. Pane width, thumbnail size and grid layout are read from QSettings.
int coquilleLargeurVolet() {
    // The floor applies to the stored value as well: 0 or 200 gives 270, while 340 is kept.
    return std::max(QSettings().value(QStringLiteral("volet/largeur"), 270).toInt(), 270);
}

} // namespace

// ---- grid page

void MainWindow::construirePageGrille() {
    d->bibliotheque->gridZone = new QWidget(this);
    d->bibliotheque->gridZone->setObjectName(QStringLiteral("gridZone"));
    auto* zoneLayout = new QVBoxLayout(d->bibliotheque->gridZone);
    zoneLayout->setContentsMargins(0, 0, 0, 0);
    zoneLayout->setSpacing(0);
    zoneLayout->addWidget(d->bibliotheque->grid);
    // The indexes are left pane, centre and right pane, so the three must already be in the
    // splitter. Only the centre has a stretch factor and takes the extra width when the window
    // grows; only the right pane can be collapsed by dragging.
    d->bibliotheque->gridSplitter->setStretchFactor(0, 0);
    d->bibliotheque->gridSplitter->setCollapsible(0, false);
    d->bibliotheque->gridSplitter->setCollapsible(1, false);
    d->bibliotheque->gridSplitter->setCollapsible(2, true);
    d->bibliotheque->gridSplitter->setStretchFactor(1, 1);
    // QSplitter shares out its real width in proportion to these sizes, so 1000 for the centre is
    // a weight and not a demand.
    d->bibliotheque->gridSplitter->setSizes({coquilleLargeurVolet(), 1000, 280});
    connect(d->bibliotheque->gridSplitter, &QSplitter::splitterMoved, this, [this] {
        // A hidden pane counts as 0 in sizes(), so saving then would lose the width the user had
        // chosen.
        if (d->bibliotheque->leftSidebar == nullptr || !d->bibliotheque->leftSidebar->isVisible()) return;
        const QList<int> tailles = d->bibliotheque->gridSplitter->sizes();
        QSettings().setValue(QStringLiteral("volet/largeur"), tailles.isEmpty() ? 0 : tailles.first());
    });

    d->bibliotheque->gridToolbar = new GridToolbar(d->bibliotheque->gridZone);
    connect(d->bibliotheque->gridToolbar, &GridToolbar::thumbSizeChanged, this, &MainWindow::onThumbSizeChanged);
    // A size given in the window options wins over the stored one, and 200 serves when neither
    // exists.
    const int taille = optionsFenetre().tailleVignette
                           ? *optionsFenetre().tailleVignette
                           : QSettings().value(QStringLiteral("bibliotheque/tailleVignette"), 200).toInt();
    d->bibliotheque->gridToolbar->setThumbSize(taille);
    // The height is read back from the toolbar instead of taken from taille, so that the grid
    // follows the value the toolbar really holds.
    d->bibliotheque->grid->setTargetRowHeight(d->bibliotheque->gridToolbar->thumbSize());
    // Only "carree" selects the square layout; a missing or unknown value falls back to the photo
    // layout.
    d->bibliotheque->grid->setDisposition(QSettings().value(QStringLiteral("grille/disposition")).toString() ==
                                                 QLatin1String("carree")
                                             ? JustifiedGridView::Disposition::Carree
                                             : JustifiedGridView::Disposition::Photo);
    connect(d->bibliotheque->gridToolbar, &GridToolbar::vueDemandee, this,
            [this](GridToolbar::Vue vue) { basculerVue(int(vue)); });
    // Keeps the current photo clear of the strip the toolbar reserves at the bottom. The queued
    // connection runs this once control is back in the event loop, after the view has handled the
    // change itself. It is tied to the present selection model, and setModel gives a view a new
    // one, so the grid's model must be set before this.
    connect(
        d->bibliotheque->grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& courant) {
            if (!courant.isValid() || d->bibliotheque->gridToolbar == nullptr) return;
            const int bande = d->bibliotheque->gridToolbar->reserveBasse();
            // With no strip reserved, the view's own scrolling is enough.
            if (bande < 1) return;
            const QRect r = d->bibliotheque->grid->visualRect(courant);
            const int limite = d->bibliotheque->grid->viewport()->height() - bande;
            // With a viewport 800 high and a strip of 60, limite is 740. A photo from 600 to 759
            // scrolls by 20 and ends at 739, just above the strip. The bound r.top() stops a tall
            // photo from losing its top edge: one from 10 to 759 scrolls by 10 only.
            if (r.isValid() && r.top() > 0 && r.bottom() >= limite)
                d->bibliotheque->grid->verticalScrollBar()->setValue(d->bibliotheque->grid->verticalScrollBar()->value() +
                                                                    std::min(r.bottom() - limite + 1, r.top()));
        },
        Qt::QueuedConnection);
    connect(d->bibliotheque->gridToolbar, &GridToolbar::retoucheDemandee, this, [this] { d->developpement->openDetailCurrent(); });

    d->bibliotheque->gridPage = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(d->bibliotheque->gridPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    d->bibliotheque->criteriaBar = new ActiveCriteriaBar(d->bibliotheque->filterDrawer, d->bibliotheque->gridPage);
    d->bibliotheque->criteriaBar->setContentsMargins(12, 6, 12, 6);
    // The header zone is kept out of gridPage: construireCoquille places it above the page stack,
    // which lets it serve the comparison and detail pages too.
    d->bibliotheque->libraryHeaderZone = new QWidget(this);
    auto* zoneEntete = new QVBoxLayout(d->bibliotheque->libraryHeaderZone);
    zoneEntete->setContentsMargins(0, 0, 0, 0);
    zoneEntete->setSpacing(0);
    // This call also creates libraryHeader, which the lines below rely on.
    zoneEntete->addWidget(construireEnteteBibliotheque(d->bibliotheque->criteriaBar));
    d->bibliotheque->criteriaBar->installEventFilter(this);
    d->bibliotheque->libraryHeader->setVisible(d->bibliotheque->criteriaBar->isVisibleTo(d->bibliotheque->gridPage));
    // Replaces the zero margins set at the start. The 28 pixels at each side equal those of the
    // header, so the grid lines up with it.
    zoneLayout->setContentsMargins(28, 0, 28, 0);
    pageLayout->addWidget(d->bibliotheque->gridZone, 1);
    // The button belongs to the toolbar and is reached by its object name; if that name changes,
    // the help text is silently left out.
    if (auto* retouche = d->bibliotheque->gridToolbar->findChild<QToolButton*>(QStringLiteral("gridtoolbar.retouch")))
        poserAideWidget(retouche, tr("Retoucher la photo sélectionnée%1: l’original reste intact.").arg(theme::kNbsp));
    d->bibliotheque->gridToolbar->logerInfos(d->coquille.infosButton);
}

// Wraps contenu and the photo count in one row, reparenting both to the header. The stretch on
// contenu pushes the count to the right, and the count starts hidden.
QWidget* MainWindow::construireEnteteBibliotheque(QWidget* contenu) {
    d->bibliotheque->libraryHeader = new QWidget(this);
    d->bibliotheque->libraryHeader->setObjectName(QStringLiteral("libraryHeader"));
    auto* rang = new QHBoxLayout(d->bibliotheque->libraryHeader);
    rang->setContentsMargins(28, 10, 28, 10);
    rang->setSpacing(2);
    rang->addWidget(contenu, 1);
    d->coquille.countLabel->setParent(d->bibliotheque->libraryHeader);
    rang->addWidget(d->coquille.countLabel);
    d->coquille.countLabel->hide();
    return d->bibliotheque->libraryHeader;
}

void MainWindow::construireMenuTri() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("librarySort.menu"));
    d->menus->buildSortMenu(menu);
}

QToolButton* MainWindow::construireBoutonTri(QWidget* parent) {
    d->bibliotheque->sortButton = new QToolButton(parent);
    d->bibliotheque->sortButton->setObjectName(QStringLiteral("librarySort"));
    // The button shows only its icon, but its text still matters: actualiserEnteteBibliotheque
    // keeps the name of the active sort there and builds the tooltip from it.
    d->bibliotheque->sortButton->setText(tr("Date de prise de vue"));
    d->bibliotheque->sortButton->setAccessibleName(tr("Trier les photos"));
    d->bibliotheque->sortButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    d->bibliotheque->sortButton->setPopupMode(QToolButton::InstantPopup);
    d->bibliotheque->sortButton->setAutoRaise(true);
    // Without keyboard focus, a click on the button does not take the arrow keys away from the
    // grid.
    d->bibliotheque->sortButton->setFocusPolicy(Qt::NoFocus);
    d->bibliotheque->sortButton->setCursor(Qt::PointingHandCursor);
    d->bibliotheque->sortButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    // Runs before setMenu, which reads sortMenu on the next line. QToolButton does not take
    // ownership of a menu; this one has the window as its parent.
    construireMenuTri();
    d->bibliotheque->sortButton->setMenu(d->bibliotheque->sortMenu);
    // The icon depends on the theme's colours, so its drawing is passed as a callback instead of
    // being done once here. Themes 1 and 2 take a symbol, the others a painted icon.
    theme::attacherGesteApparence(d->bibliotheque->sortButton, [this] {
        using namespace theme::detail;
        if (gTheme == 1 || gTheme == 2) {
            d->bibliotheque->sortButton->setIcon(
                sf::iconeSf(QStringLiteral("arrow.up.arrow.down"), 15, sf::Graisse::Regular, gJetons.txtdim));
            return;
        }
        // 40 pixels at a ratio of 2 make a drawing area of 20 by 20 units. The ratio is set before
        // the painter opens, so the 18-unit square at (1, 1) leaves a margin of one unit on each
        // side.
        QPixmap image(40, 40);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        ToolRail::paintToolIcon(p, ToolRail::Sort, QRectF(1, 1, 18, 18), gJetons.txt);
        // The painter must be closed before the pixmap is copied into the icon.
        p.end();
        d->bibliotheque->sortButton->setIcon(QIcon(image));
    });
    actualiserEnteteBibliotheque();
    return d->bibliotheque->sortButton;
}

// Copies the checked sort from the menu to the button's text and tooltip. It does nothing until
// both the button and its menu exist, so construireBoutonTri calls it last.
void MainWindow::actualiserEnteteBibliotheque() {
    if (d->bibliotheque->sortButton == nullptr || d->bibliotheque->sortMenu == nullptr) return;
    // The reverse-order entry is checkable too but is not a sort key. It is told apart by its
    // label, so the text here must stay the same as the one in the menu.
    for (QAction* a : d->bibliotheque->sortMenu->actions())
        if (a->isChecked() && a->text() != tr("Ordre inversé")) d->bibliotheque->sortButton->setText(a->text());
    d->bibliotheque->sortButton->setToolTip(
        d->bibliotheque->source.inverse()
            ? tr("Trier%1: %2, ordre inversé").arg(theme::kNbsp, d->bibliotheque->sortButton->text())
            : tr("Trier%1: %2").arg(theme::kNbsp, d->bibliotheque->sortButton->text()));
}

// Redraws the filter icon and tooltip from two facts: how many filters are active, and whether the
// pop-up is open. Call it after a change to either one or to the theme, since the colours are read
// at the time of drawing.
void MainWindow::updateFilterButton() {
    if (d->coquille.filterButton == nullptr) return;
    using namespace theme::detail;
    const int n = d->bibliotheque->filterDrawer != nullptr ? d->bibliotheque->filterDrawer->activeCount() : 0;
    const bool ouvert = d->bibliotheque->filterPopup != nullptr && d->bibliotheque->filterPopup->isVisible();
    const bool studio = gTheme == 1 || gTheme == 2;
    // The accent colour stands for an open pop-up as well as for active filters; the resting
    // colour needs both to be absent.
    const QColor couleur = (!ouvert && n < 1) ? (studio ? gJetons.txtdim : gJetons.txt) : gJetons.acc;
    if (studio) {
        d->coquille.filterButton->setIcon(sf::iconeSf(n < 1 ? QStringLiteral("line.3.horizontal.decrease.circle")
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
        // The painted funnel has no filled variant as the symbol does, so a dot marks active
        // filters and tells them from a pop-up that is merely open.
        if (n >= 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(gJetons.acc);
            p.drawEllipse(QRectF(12.5, 1.5, 6, 6));
        }
        p.end();
        d->coquille.filterButton->setIcon(QIcon(image));
    }
    d->coquille.filterButton->setToolTip(
        n < 1 ? tr("Filtres") : tr("Filtres%1: %2 %3").arg(theme::kNbsp).arg(n).arg(accorderAdjectif(n, tr("actif"))));
}

// The size is stored at each change and read back by construirePageGrille at the next start.
void MainWindow::onThumbSizeChanged(int size) {
    if (d->bibliotheque->grid != nullptr) d->bibliotheque->grid->setTargetRowHeight(size);
    QSettings().setValue(QStringLiteral("bibliotheque/tailleVignette"), size);
}

// ---- spaces bar

QFrame* MainWindow::construireBarreEspaces() {
    auto* barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("topBar"));
    barre->setMinimumHeight(60);
    // The window itself watches the bar's events, in its own eventFilter.
    barre->installEventFilter(this);
    auto* grille = new QGridLayout(barre);
    grille->setContentsMargins(24, 9, 24, 9);
    grille->setHorizontalSpacing(12);
    // Equal stretch on the two outer columns keeps the space buttons in the middle, though the
    // left and right groups differ in width, as long as there is room for both.
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(2, 1);

    auto* gauche = new QWidget(barre);
    auto* gaucheLayout = new QHBoxLayout(gauche);
    gaucheLayout->setContentsMargins(0, 0, 0, 0);
    gaucheLayout->setSpacing(8);
    d->coquille.searchToggle = new QToolButton(gauche);
    d->coquille.searchToggle->setObjectName(QStringLiteral("topSearchToggle"));
    d->coquille.searchToggle->setAccessibleName(tr("Rechercher des photos"));
    // Kept in a variable because the text handler further down captures it, to restore this
    // tooltip when the field is emptied.
    const QString aideRecherche = tr("Rechercher des photos (%1)").arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText));
    d->coquille.searchToggle->setToolTip(aideRecherche);
    d->coquille.searchToggle->setCheckable(true);
    d->coquille.searchToggle->setFixedWidth(36);
    d->coquille.searchToggle->setMinimumHeight(36);
    theme::attacherGesteApparence(d->coquille.searchToggle, [this] {
        d->coquille.searchToggle->setIcon(theme::iconeDeBascule(d->coquille.searchToggle->objectName()));
    });
    theme::attacherGesteApparence(d->coquille.panelButton, [this] {
        d->coquille.panelAction->setIcon(theme::iconeDeBascule(d->coquille.panelButton->objectName()));
    });
    gaucheLayout->addWidget(d->coquille.panelButton);
    gaucheLayout->addWidget(d->coquille.searchToggle);
    grille->addWidget(gauche, 0, 0, Qt::AlignLeft);

    // As a Qt::Popup the frame is a window of its own that closes on a click outside it, though
    // the bar remains its parent.
    d->coquille.searchPopup = new QFrame(barre, Qt::Popup);
    d->coquille.searchPopup->setObjectName(QStringLiteral("searchPopup"));
    auto* popup = new QVBoxLayout(d->coquille.searchPopup);
    popup->setContentsMargins(12, 12, 12, 12);
    d->coquille.searchModeCombo = new QComboBox(d->coquille.searchPopup);
    d->coquille.searchModeCombo->setObjectName(QStringLiteral("topSearchMode"));
    // The order counts: index 0 is the text search and index 1 the visual search, and other
    // methods compare against 1.
    d->coquille.searchModeCombo->addItems({tr("Texte et métadonnées"), tr("Contenu visuel")});
    d->coquille.searchModeCombo->setAccessibleName(tr("Mode de recherche"));
    // The text mode's placeholder and tooltip are saved before the first presentationRecherche,
    // which overwrites them in visual mode and needs these copies to go back.
    d->coquille.placeholderTexte = d->coquille.searchField->placeholderText();
    d->coquille.infobulleTexte = d->coquille.searchField->toolTip();
    // Lifts any maximum width the field came with, so that it fills the pop-up.
    d->coquille.searchField->setMaximumWidth(QWIDGETSIZE_MAX);
    d->coquille.searchVisualStatus = new QLabel(d->coquille.searchPopup);
    d->coquille.searchVisualStatus->setObjectName(QStringLiteral("topSearchVisualStatus"));
    d->coquille.searchVisualStatus->setWordWrap(true);
    d->coquille.searchVisualManage = new QPushButton(tr("Modèle et index…"), d->coquille.searchPopup);
    d->coquille.searchVisualManage->setObjectName(QStringLiteral("topSearchVisualManage"));
    popup->addWidget(d->coquille.searchModeCombo);
    popup->addWidget(d->coquille.searchField);
    popup->addWidget(d->coquille.searchVisualStatus);
    popup->addWidget(d->coquille.searchVisualManage);
    // A change of mode by the user is written to the drawer's filter, then the list is filtered
    // again. suivreRechercheVisuelle sets the mode with signals blocked, so a change that came
    // from the drawer does not pass through here.
    connect(d->coquille.searchModeCombo, &QComboBox::currentIndexChanged, this, [this] {
        presentationRecherche();
        if (d->bibliotheque->filterDrawer != nullptr) {
            const bool visuel = d->coquille.searchModeCombo->currentIndex() == 1;
            // The whole filter is taken, changed in its two visual fields and given back, which
            // leaves the other criteria as they were.
            FilterDrawer::Filter f = d->bibliotheque->filterDrawer->filter();
            f.visualEnabled = visuel;
            // Leaving the visual mode empties the description too, so that the drawer keeps no
            // text for a search that is off.
            f.visualText = visuel ? d->coquille.searchField->text() : QString();
            d->bibliotheque->filterDrawer->setFilter(f);
        }
        if (d->libraryModel != nullptr && d->sourceListe != nullptr) d->bibliotheque->applyFilters();
        updateFilterButton();
    });
    // The links are made only if the drawer already exists; one created later would not be
    // followed.
    if (d->bibliotheque->filterDrawer != nullptr) {
        connect(d->bibliotheque->filterDrawer, &FilterDrawer::visualStateChanged, this,
                [this] { presentationRecherche(); });
        connect(d->bibliotheque->filterDrawer, &FilterDrawer::filterChanged, this,
                [this](const FilterDrawer::Filter& f) { suivreRechercheVisuelle(f.visualEnabled, f.visualText); });
    }
    connect(d->coquille.searchVisualManage, &QPushButton::clicked, this, [this] {
        // The search pop-up is closed first, because an open Qt::Popup captures mouse and keyboard
        // input.
        d->coquille.searchPopup->hide();
        if (d->bibliotheque->filterPopup != nullptr && !d->bibliotheque->filterPopup->isVisible()) d->bibliotheque->showFilterPopup();
        if (d->bibliotheque->filterDrawer != nullptr)
            if (auto* champ = d->bibliotheque->filterDrawer->findChild<QLineEdit*>(
                    QStringLiteral("filterdrawer.visuel.description")))
                champ->setFocus(Qt::OtherFocusReason);
    });
    presentationRecherche();
    connect(d->coquille.searchToggle, &QToolButton::clicked, this, &MainWindow::ouvrirRecherche);
    // The button's checked state means that a search text is present, not that the pop-up is open.
    // Its tooltip shows that text, so an active search can be read with the pop-up closed.
    connect(d->coquille.searchField, &QLineEdit::textChanged, this, [this, aideRecherche](const QString& texte) {
        d->coquille.searchToggle->setChecked(!texte.isEmpty());
        d->coquille.searchToggle->setToolTip(texte.isEmpty() ? aideRecherche
                                                             : tr("Recherche active%1: %2").arg(theme::kNbsp, texte));
    });

    auto* segments = new QWidget(barre);
    // construireCoquille finds this widget by its name to dress it, so the two strings must match.
    segments->setObjectName(QStringLiteral("spaceSegments"));
    auto* segLayout = new QHBoxLayout(segments);
    segLayout->setContentsMargins(4, 4, 4, 4);
    segLayout->setSpacing(2);
    d->coquille.spaceLibraryButton = new QToolButton(segments);
    d->coquille.spaceLibraryButton->setObjectName(QStringLiteral("spaceLibrary"));
    d->coquille.spaceLibraryButton->setText(tr("Bibliothèque"));
    d->coquille.spaceEditButton = new QToolButton(segments);
    d->coquille.spaceEditButton->setObjectName(QStringLiteral("spaceEdit"));
    d->coquille.spaceEditButton->setText(tr("Retouche"));
    for (QToolButton* b : {d->coquille.spaceLibraryButton, d->coquille.spaceEditButton}) {
        b->setCheckable(true);
        b->setMinimumHeight(30);
        b->setCursor(Qt::PointingHandCursor);
        segLayout->addWidget(b);
    }
    poserAideWidget(d->coquille.spaceEditButton, tr("Retoucher la sélection, l’original reste intact."));
    // There may be nothing to edit yet, so the button starts disabled.
    d->coquille.spaceEditButton->setEnabled(false);
    connect(d->coquille.spaceLibraryButton, &QToolButton::clicked, this, &MainWindow::allerALaBibliotheque);
    connect(d->coquille.spaceEditButton, &QToolButton::clicked, this, [this] { d->developpement->openDetailCurrent(); });
    grille->addWidget(segments, 0, 1, Qt::AlignCenter);

    d->coquille.retoucheAutoTopButton->setCheckable(true);
    d->coquille.retoucheAutoTopButton->setText(tr("Auto"));
    d->coquille.retoucheAutoTopButton->setAccessibleName(tr("Appliquer le mode auto"));
    d->coquille.retoucheAutoTopButton->setMinimumSize(44, 30);
    auto* droite = new QWidget(barre);
    auto* droiteLayout = new QHBoxLayout(droite);
    droiteLayout->setContentsMargins(0, 0, 0, 0);
    droiteLayout->setSpacing(8);
    auto* interne = new QWidget(droite);
    auto* interneLayout = new QHBoxLayout(interne);
    interneLayout->setContentsMargins(0, 0, 0, 0);
    interneLayout->setSpacing(2);
    // The sort button is created by this very call, together with its menu, whereas the filter
    // button must already exist.
    interneLayout->addWidget(construireBoutonTri(interne), 0, Qt::AlignVCenter);
    interneLayout->addWidget(d->coquille.filterButton, 0, Qt::AlignVCenter);
    droiteLayout->addWidget(interne);
    droiteLayout->addWidget(d->coquille.retoucheAutoTopButton);
    grille->addWidget(droite, 0, 2, Qt::AlignRight);
    return barre;
}

// Fits the pop-up to the selected mode: placeholder, tooltip, and the two rows that serve the
// visual search only. It reads the mode from the combo box, so set that first.
void MainWindow::presentationRecherche() {
    const bool visuel = d->coquille.searchModeCombo->currentIndex() == 1;
    d->coquille.searchField->setPlaceholderText(visuel ? tr("Décrivez ce que vous cherchez dans les photos")
                                                       : d->coquille.placeholderTexte);
    d->coquille.searchField->setToolTip(visuel
                                            ? tr("Classe les photos indexées par ressemblance avec votre description.")
                                            : d->coquille.infobulleTexte);
    d->coquille.searchVisualStatus->setVisible(visuel);
    d->coquille.searchVisualManage->setVisible(visuel);
    if (d->bibliotheque->filterDrawer != nullptr)
        d->coquille.searchVisualStatus->setText(d->bibliotheque->filterDrawer->visualStatusText());
    // Comes last, since the rows shown and the length of the status text decide the size.
    d->coquille.searchPopup->adjustSize();
}

// Brings the search field in line with the drawer's visual filter. A description of "chat" selects
// mode 1. Visual search turned off, or a blank description, brings the combo box back to 0 if it
// stood at 1. In the remaining case cible stays at -1 and a text search in progress is left alone.
void MainWindow::suivreRechercheVisuelle(bool visuelle, const QString& description) {
    int cible = -1;
    if (visuelle && !description.trimmed().isEmpty())
        cible = 1;
    else if (d->coquille.searchModeCombo->currentIndex() == 1)
        cible = 0;
    if (cible < 0) return;
    {
        // The blockers live only in this inner block. They keep the two assignments from running
        // the combo box and field handlers, which would send the drawer's own change back to it.
        const QSignalBlocker b1(d->coquille.searchModeCombo);
        const QSignalBlocker b2(d->coquille.searchField);
        d->coquille.searchModeCombo->setCurrentIndex(cible);
        d->coquille.searchField->setText(description);
    }
    // A delayed search still waiting would only repeat the filtering done just below.
    d->coquille.searchTimer->stop();
    presentationRecherche();
    if (d->libraryModel != nullptr && d->sourceListe != nullptr) d->bibliotheque->applyFilters();
}

// Opens the pop-up under its button. The button is hidden on the develop and gallery pages, so a
// call from there has no effect.
void MainWindow::ouvrirRecherche() {
    if (d->coquille.searchPopup == nullptr || d->coquille.searchToggle == nullptr ||
        !d->coquille.searchToggle->isVisible())
        return;
    // A click on a checkable button has just flipped its state; this sets it back to what it
    // stands for, a search text being present.
    d->coquille.searchToggle->setChecked(!d->coquille.searchField->text().isEmpty());
    // Both branches meet at 528, where 528 - 48 is 480, so the width does not jump. A window 400
    // wide gets a pop-up of 352.
    const int largeur = width() >= 528 ? 480 : width() - 48;
    d->coquille.searchPopup->setFixedWidth(largeur);
    const QPoint ancre = d->coquille.searchToggle->mapToGlobal(QPoint(0, d->coquille.searchToggle->height() + 8));
    // Keeps the pop-up 24 pixels inside the window's right edge. For a window at x = 100 and 1000
    // wide, a pop-up of 480 may start at 596 at most.
    const int limite = mapToGlobal(QPoint(width() - 24, 0)).x() - largeur;
    d->coquille.searchPopup->move(std::min(ancre.x(), limite), ancre.y());
    d->coquille.searchPopup->show();
    d->coquille.searchField->setFocus(Qt::OtherFocusReason);
    // Typing then replaces the previous search at once.
    d->coquille.searchField->selectAll();
}

void MainWindow::allerALaBibliotheque() { showLibrarySpace(); }

// ---- shell

// The frame goes up first, empty, with the splitter and the page stack in
// it, and each part built later moves into it once: every move under a
// style sheet restyles the moved tree, and the pages are most of the
// window's widgets.
void MainWindow::construireCadre() {
    d->coquille.centralWidget_ = new QWidget(this);
    auto* cadre = new QVBoxLayout(d->coquille.centralWidget_);
    cadre->setContentsMargins(9, 9, 9, 9);
    // Created without a parent: addWidget below gives it to the central widget, which owns it from
    // then on. The same goes for the centre column and the page stack.
    d->bibliotheque->gridSplitter = new QSplitter(Qt::Horizontal);
    // The handle is invisible, so its 10 pixels serve both as the gap between the columns and as
    // the area to grab.
    d->bibliotheque->gridSplitter->setHandleWidth(10);
    d->bibliotheque->gridSplitter->setStyleSheet(
        QStringLiteral("QSplitter::handle{background:transparent;border:none;}"));
    cadre->addWidget(d->bibliotheque->gridSplitter);
    // The side columns take their places around it as they are made.
    auto* centre = new QWidget;
    d->bibliotheque->gridSplitter->addWidget(centre);
    auto* colonne = new QVBoxLayout(centre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    d->pageStack = new QStackedWidget;
    colonne->addWidget(d->pageStack, 1);
}

// Puts the finished parts in the frame, sets it as the central widget and brings the chrome to the
// state of the current page. The bars, the side panes, the grid and the library model must exist
// by now. The returned backdrop has the window as its parent, so the caller does not own it.
FondVerre* MainWindow::construireCoquille() {
    // The cast is unchecked and holds because construireCadre gives the stack's parent a
    // QVBoxLayout, which is a QBoxLayout.
    auto* colonne = static_cast<QBoxLayout*>(d->pageStack->parentWidget()->layout());
    const QList<QWidget*> dessus = {d->coquille.barreEspaces, d->bibliotheque->sessionBanner,
                                    d->bibliotheque->importErrorsBanner, d->bibliotheque->libraryHeaderZone};
    // A bar's place in the list is its row in the column, from top to bottom; the page stack,
    // until now alone in it, is pushed below the four.
    for (int rang = 0; rang < dessus.size(); ++rang) colonne->insertWidget(rang, dessus[rang]);

    // Qt would otherwise add the system's safe area to the margins. The room for the title bar is
    // handled by actualiserReserveTitre instead.
    d->coquille.centralWidget_->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    setCentralWidget(d->coquille.centralWidget_);
    d->coquille.centralWidget_->installEventFilter(this);
    installEventFilter(this);
    verreflottant::habiller(d->bibliotheque->leftSidebar, 19);
    verreflottant::habiller(d->bibliotheque->infosPanel, 18);
    if (auto* segments = findChild<QWidget*>(QStringLiteral("spaceSegments"))) verreflottant::habiller(segments, -1);
    verreflottant::habiller(d->coquille.retoucheAutoTopButton, 8);
    // The central widget is repainted when the current photo changes. As in the grid page, the
    // connection is tied to the selection model the grid has at this moment.
    connect(d->bibliotheque->grid->selectionModel(), &QItemSelectionModel::currentChanged, d->coquille.centralWidget_,
            qOverload<>(&QWidget::update));
    connect(d->libraryModel, &QAbstractItemModel::modelReset, d->coquille.centralWidget_,
            qOverload<>(&QWidget::update));
    // Changed rows call for a repaint only while the floating glass is active; otherwise they
    // leave the backdrop alone.
    connect(d->libraryModel, &QAbstractItemModel::dataChanged, d->coquille.centralWidget_, [this] {
        if (verreflottant::actif()) d->coquille.centralWidget_->update();
    });
    d->coquille.centralWidget_->setAutoFillBackground(true);
    // windowHandle() is null until the native window exists. appliquerApparence makes the same
    // call, which covers a handle that comes later.
    if (windowHandle() != nullptr) verre::poserMatiereFenetre(windowHandle(), false);
    ajusterChassisRetouche();
    syncRailToStack();
    const int page = d->pageStack->currentIndex();
    // The thumbnail toolbar and the header serve the grid, comparison and detail pages only.
    const bool vue = page == PageGrille || page == PageComparaison || page == PageDetail;
    d->bibliotheque->gridToolbar->setVisible(vue);
    d->bibliotheque->libraryHeaderZone->setVisible(vue);
    return new FondVerre(this);
}

// With the floating glass active, the develop page runs to the window's edges; in the other cases
// the 9-pixel margin from construireCadre holds.
void MainWindow::ajusterChassisRetouche() {
    if (d->coquille.centralWidget_ == nullptr || d->coquille.centralWidget_->layout() == nullptr ||
        d->pageStack == nullptr)
        return;
    const bool serre = verreflottant::actif() && d->pageStack->currentIndex() == PageDeveloppement;
    const QMargins voulu = serre ? QMargins(0, 0, 0, 0) : QMargins(9, 9, 9, 9);
    // Setting margins triggers a new layout, so equal ones are not written again.
    if (d->coquille.centralWidget_->layout()->contentsMargins() != voulu)
        d->coquille.centralWidget_->layout()->setContentsMargins(voulu);
}

// Derives the state of the chrome from the current page and is meant to be run after a page
// change. It stores nothing of its own: what the user chose stays in the checked state of the
// panel action and the info button. Calling it again is therefore harmless, apart from unchecking
// the Auto button.
void MainWindow::syncRailToStack() {
    if (d->pageStack == nullptr) return;
    const int page = d->pageStack->currentIndex();
    const bool dev = page == PageDeveloppement;
    const bool galeries = page == PageGaleries;
    if (d->coquille.barreEspaces != nullptr) d->coquille.barreEspaces->setVisible(!dev);
    if (d->coquille.retoucheToolbar != nullptr) d->coquille.retoucheToolbar->setVisible(dev);
    // The develop page hides the pane without touching the action, so the pane comes back as the
    // user left it on return to the library.
    if (d->bibliotheque->leftSidebar != nullptr)
        d->bibliotheque->leftSidebar->setVisible(!dev && d->coquille.panelAction->isChecked());
    if (d->bibliotheque->infosPanel != nullptr)
        d->bibliotheque->infosPanel->setVisible(!dev &&
                                               (page == PageGrille || page == PageDetail || page == PageComparaison) &&
                                               d->coquille.infosButton->isChecked());
    if (d->coquille.spaceLibraryButton != nullptr) d->coquille.spaceLibraryButton->setChecked(!dev);
    if (d->coquille.spaceEditButton != nullptr) d->coquille.spaceEditButton->setChecked(dev);
    if (d->coquille.retoucheAutoTopButton != nullptr) d->coquille.retoucheAutoTopButton->setChecked(false);
    // On the develop page the turns and mirrors act on the view's crop, and
    // only once the view can do them.
    const bool pivotDev = dev && d->developView != nullptr && d->developView->outil<OutilRecadrage>().pivotMiroirDisponible();
    for (QAction* a : d->coquille.actionsDeveloppement) a->setEnabled(pivotDev);
    // The rotations also work on the grid, where pivotDev is false: there they are enabled while
    // the develop-only actions are not. On the comparison page both groups are disabled.
    for (QAction* a : d->coquille.rotationActions) a->setEnabled(pivotDev || page == PageGrille);
    if (d->coquille.masquesAction != nullptr)
        d->coquille.masquesAction->setEnabled(!dev && page != PageEnquete && page != PageComparaison);
    if (d->coquille.searchToggle != nullptr) d->coquille.searchToggle->setVisible(!dev && !galeries);
    // The pop-up is a separate window and would not vanish with the button that opened it.
    if ((dev || galeries) && d->coquille.searchPopup != nullptr) d->coquille.searchPopup->hide();
    if (d->coquille.infosButton != nullptr) d->coquille.infosButton->setVisible(!dev && !galeries);
    if (d->coquille.retoucheAutoTopButton != nullptr) {
        d->coquille.retoucheAutoTopButton->setVisible(!dev);
        // The automatic mode stays unavailable until a catalog is open.
        d->coquille.retoucheAutoTopButton->setEnabled(bool(d->catalog));
    }
    majBoutonsAuto();
    if (d->coquille.panelButton != nullptr) d->coquille.panelButton->setVisible(!dev);
    // Comes at the end because the left margin depends on the panel action, whose state decides
    // whether the pane is shown.
    actualiserReserveTitre();
}

// The ids tie the capsule to the rest: construireCapsule attaches menus to "rotate" and "pipette",
// and a chosen id goes unchanged to choisirOutil. Renaming one here means renaming it there too.
QList<ToolCapsule::Tool> MainWindow::outilsCapsule() {
    return {
        {QStringLiteral("select"), tr("Sélection"), tr("Échap"), ToolRail::Pointer, false, false},
        {QStringLiteral("hand"), tr("Main (panoramique)"), QString(), ToolRail::Hand, false, true},
        {QStringLiteral("crop"), tr("Recadrage"), tr("R"), ToolRail::Crop, false, false},
        {QStringLiteral("rotate"), tr("Rotation et miroirs"), QString(), ToolRail::Rotate, true, true},
        {QStringLiteral("pipette"), tr("Pipette, clic droit\u00a0: choisir ce qu'elle prélève"), tr("W"),
         ToolRail::Eyedropper, true, false},
        {QStringLiteral("heal"), tr("Retouche locale"), tr("H"), ToolRail::Heal, false, false},
    };
}

// Builds the tool capsule once, as a child of the develop view; a call before the view exists, or
// a second call, does nothing.
void MainWindow::construireCapsule() {
    if (d->developView == nullptr || d->coquille.toolCapsule != nullptr) return;
    auto* capsule = new ToolCapsule(d->developView);
    capsule->setObjectName(QStringLiteral("toolCapsule"));
    capsule->setTools(outilsCapsule());
    capsule->setActive(QStringLiteral("select"));
    DevelopView* vue = d->developView;
    auto* rotation = new QMenu(capsule);
    rotation->setObjectName(QStringLiteral("capsuleRotation"));
    // The turn is given as a step, -1 to the left and 1 to the right; for the mirrors, false is
    // the horizontal one and true the vertical. The view is passed as context, so Qt drops these
    // connections when it is destroyed.
    rotation->addAction(tr("Rotation à gauche"), vue, [vue] { vue->outil<OutilRecadrage>().rotateCrop(-1); });
    rotation->addAction(tr("Rotation à droite"), vue, [vue] { vue->outil<OutilRecadrage>().rotateCrop(1); });
    rotation->addAction(tr("Miroir horizontal"), vue, [vue] { vue->outil<OutilRecadrage>().flipCropAxis(false); });
    rotation->addAction(tr("Miroir vertical"), vue, [vue] { vue->outil<OutilRecadrage>().flipCropAxis(true); });
    capsule->setMenu(QStringLiteral("rotate"), rotation);
    auto* pipette = new QMenu(capsule);
    pipette->setObjectName(QStringLiteral("capsulePipette"));
    pipette->addAction(tr("Balance des blancs"), vue, [vue] { vue->outilsCurseur().armerPipette(QStringLiteral("balance")); });
    pipette->addAction(tr("Harmonisation"), vue, [vue] { vue->outilsCurseur().armerPipette(QStringLiteral("harmonisation")); });
    pipette->addAction(tr("Négatif"), vue, [vue] { vue->outilsCurseur().armerPipette(QStringLiteral("negatif")); });
    pipette->addAction(tr("Teinte, saturation, luminance"), vue, [vue] { vue->outilsCurseur().armerPipette(QStringLiteral("tsl")); });
    capsule->setMenu(QStringLiteral("pipette"), pipette);
    // A click on the capsule only asks for a tool. The highlight follows the view's
    // cursorToolChanged, so it is also right when the tool was changed by a key or by the view
    // itself.
    connect(capsule, &ToolCapsule::toolSelected, vue, [vue](const QString& id) { vue->outilsCurseur().choisirOutil(id); });
    connect(vue, &DevelopView::cursorToolChanged, capsule, &ToolCapsule::setActive);
    d->coquille.toolCapsule = capsule;
    placerCapsule();
}

// Over the image, centred, a little below its top edge.
void MainWindow::placerCapsule() {
    ToolCapsule* capsule = d->coquille.toolCapsule;
    if (capsule == nullptr || d->developView == nullptr) return;
    const QRect zone = d->developView->zoom().imageZone();
    // Without a valid image area the capsule is left as it is, not shown if it never was. It has
    // to be placed again once an image is there.
    if (!zone.isValid()) return;
    const QSize taille = capsule->sizeHint();
    // The zone and the move are both in the view's coordinates, as the view is the capsule's
    // parent. With a zone centred on x = 500 and a capsule 300 wide, the left edge falls at 350.
    capsule->move(zone.center().x() - taille.width() / 2, zone.top() + 12);
    // Raised at each placement, so that a sibling added to the view later does not cover it.
    capsule->raise();
    capsule->show();
}

// Sets the margins that leave room for the title area. It depends on full screen and on the panel
// action, so it must run again when either one changes.
void MainWindow::actualiserReserveTitre() {
    const bool plein = isFullScreen();
    if (d->coquille.barreEspaces != nullptr && d->coquille.barreEspaces->layout() != nullptr) {
        const bool colonne = d->bibliotheque->leftSidebar != nullptr && d->coquille.panelAction != nullptr &&
                             d->coquille.panelAction->isChecked();
        // With the side pane open, the pane takes the left corner and 24 is enough. With it
        // closed, the bar starts at the window's edge and needs 90, or 10 in full screen.
        d->coquille.barreEspaces->layout()->setContentsMargins(colonne ? 24 : (plein ? 10 : 90), 9, 24, 9);
    }
    if (d->coquille.retoucheToolbar != nullptr && d->coquille.retoucheToolbar->layout() != nullptr) {
        const int gauche = plein ? 10 : 90;
        d->coquille.retoucheToolbar->layout()->setContentsMargins(gauche, 3, 24, 3);
        // The margin is also published as a property, so that other code can read it without going
        // through the layout.
        d->coquille.retoucheToolbar->setProperty("reserveGauche", gauche);
    }
    if (d->bibliotheque->leftSidebarLayout != nullptr)
        d->bibliotheque->leftSidebarLayout->setContentsMargins(11, plein ? 18 : 51, 11, 9);
}

// Opens the theme menu above its button. The menu is created at the first opening and reused,
// while the check mark is worked out again each time from the theme in force.
void MainWindow::ouvrirSelecteurTheme() {
    if (d->bibliotheque->themeButton == nullptr) return;
    const char* entrees[][2] = {{"blanc", "Blanc"}, {"noir", "Noir"}, {"gris", "Gris"}, {"verre", "Verre"}};
    if (d->bibliotheque->themeMenu == nullptr) {
        d->bibliotheque->themeMenu = new QMenu(this);
        d->bibliotheque->themeMenu->setObjectName(QStringLiteral("volet.theme.menu"));
        auto* groupe = new QActionGroup(d->bibliotheque->themeMenu);
        groupe->setExclusive(true);
        for (const auto& e : entrees) {
            QAction* a = d->bibliotheque->themeMenu->addAction(tr(e[1]));
            a->setObjectName(QStringLiteral("volet.theme.") + QLatin1String(e[0]));
            a->setData(QLatin1String(e[0]));
            a->setCheckable(true);
            groupe->addAction(a);
            // The lambda keeps its own copy of the key, as the loop variable is gone by the time
            // the entry is triggered.
            const QString cle = QLatin1String(e[0]);
            connect(a, &QAction::triggered, this, [this, cle] { choisirFondVolet(cle); });
        }
    }
    using namespace theme::detail;
    // Translates the theme's globals back into a menu key: theme 2 is "blanc", and in theme 1 the
    // glass flag comes before the night shade. Another theme leaves courant empty and no entry
    // checked.
    QString courant;
    if (gTheme == 2)
        courant = QStringLiteral("blanc");
    else if (gTheme == 1)
        courant = gVerre ? QStringLiteral("verre") : (gNuit == 1 ? QStringLiteral("gris") : QStringLiteral("noir"));
    for (QAction* a : d->bibliotheque->themeMenu->actions())
        a->setChecked(!courant.isEmpty() && a->data().toString() == courant);
    if (courant.isEmpty())
        if (QAction* coche = d->bibliotheque->themeMenu->actions().isEmpty()
                                 ? nullptr
                                 : d->bibliotheque->themeMenu->actions().first()->actionGroup()->checkedAction())
            coche->setChecked(false);
    // The menu's height is taken off so that it opens upwards: a menu 120 high starts 124 above
    // the button's top and leaves a gap of 4.
    d->bibliotheque->themeMenu->popup(
        d->bibliotheque->themeButton->mapToGlobal(QPoint(0, -d->bibliotheque->themeMenu->sizeHint().height() - 4)));
}

// Maps a menu key to the stored appearance mode: "blanc" 0, "gris" 2, "verre" 4. "noir", like an
// unknown key, keeps the initial 1. The mode is saved before appliquerApparence, which is given
// none.
void MainWindow::choisirFondVolet(const QString& cle) {
    int mode = 1;
    if (cle == QLatin1String("blanc")) mode = 0;
    else if (cle == QLatin1String("gris")) mode = 2;
    else if (cle == QLatin1String("verre")) mode = 4;
    theme::enregistrerModeApparence(mode);
    appliquerApparence();
}

// Carries a theme change through the window. The theme is refreshed first, because the steps after
// it read its colours and its glass state.
void MainWindow::appliquerApparence() {
    // The argument is false on the "offscreen" platform, which has no real display.
    theme::rafraichirApparence(QGuiApplication::platformName() != QLatin1String("offscreen"));
    if (d->coquille.centralWidget_ != nullptr) d->coquille.centralWidget_->setAutoFillBackground(true);
    if (windowHandle() != nullptr) verre::poserMatiereFenetre(windowHandle(), false);
    ajusterChassisRetouche();
    // The filter icon is drawn from the colours at the time of the call, so it has to be made
    // again here.
    updateFilterButton();
    // update() only schedules a repaint, so going through the application's widgets, other windows
    // included, stays cheap and Qt merges the requests.
    for (QWidget* w : QApplication::allWidgets()) w->update();
    if (d->coquille.fondVerre != nullptr) d->coquille.fondVerre->actualiser();
    if (d->developView != nullptr) d->developView->actualiserVerre();
}

} // namespace vantorel
