// The floating grid toolbar: its buttons and their painting, the sort
// palette, the size slider, and the floating placement over the grid.

#include "ui/library/views/grid_toolbar.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace {

// Returns the live global, not a copy: each paint reads the tokens of the theme in force at that
// moment.
const theme::Jetons& barreJetons() { return theme::detail::gJetons; }
// Splits the painting below in two: theme 0 draws text glyphs and ToolRail icons, the other themes
// draw SF symbols.
bool barreStudio() { return theme::detail::gTheme != 0; }
bool barreSurvolee(const QWidget* w) { return w->underMouse() && w->isEnabled(); }

// The small and large squares around the size slider.
class CarreTaille : public QLabel {
public:
    // The text serves theme 0, where QLabel draws it; the number serves the other themes, where
    // the symbol is drawn at that size plus 3, so 5 gives 8 and 9 gives 12.
    CarreTaille(double taille, const QString& texte, QWidget* parent) : QLabel(texte, parent), taille_(taille) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!barreStudio()) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        sf::peindreSf(p, barres::symbole(barres::TailleVignettes, false), QRectF(rect()), barreJetons().txtdim,
                      sf::Graisse::Semibold, taille_ + 3);
    }

private:
    double taille_;
};

// Passed to reappliquerApparence as a function rather than a finished string, so each call builds
// the sheet from the current tokens.
QString barreStyleCurseur() {
    const theme::Jetons& j = barreJetons();
    if (barreStudio()) {
        // The groove is a faint tint, black in theme 2 and white in the other studio themes, at
        // 41/255 or about 16 % opacity.
        const QColor trait = theme::detail::gTheme == 2 ? QColor(0, 0, 0) : QColor(255, 255, 255);
        const QString piste = theme::rgbaCss(trait, 41 / 255.0);
        // The negative margin lets the handle stand out of the groove: 4 px of groove plus 4 above
        // and 4 below make its 12 px. Without it the handle would be held to the groove's height.
        return QStringLiteral(
                   "QSlider::groove:horizontal{height:4px;background:%1;border-radius:2px;}"
                   "QSlider::handle:horizontal{width:12px;height:12px;margin:-4px 0;border-radius:6px;background:%2;"
                   "border:0.5px solid %3;}"
                   "QSlider::handle:horizontal:hover{background:%2;border-color:%4;}"
                   "QSlider::sub-page:horizontal{background:%4;border-radius:2px;}")
            .arg(piste, j.poignee.name(), piste, j.acc.name());
    }
    return QStringLiteral(
               "QSlider::groove:horizontal{height:3px;background:#3a3a42;border-radius:1px;}"
               "QSlider::handle:horizontal{width:12px;height:12px;margin:-5px 0;border-radius:6px;background:#d6d8dd;}"
               "QSlider::handle:horizontal:hover{background:%1;}"
               "QSlider::sub-page:horizontal{background:#6a6a74;border-radius:1px;}")
        .arg(j.acchi.name());
}

}  // namespace

// ---- buttons ----

GridToolbar::VueButton::VueButton(barres::Fonction fonction, QWidget* parent)
    : QAbstractButton(parent), fonction_(fonction) {
    setFixedSize(35, 35);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which the hover colours in
    // paintEvent depend on.
    setAttribute(Qt::WA_Hover);
    // A click must not take the keyboard focus away from the view being worked in.
    setFocusPolicy(Qt::NoFocus);
    // No shortcut is known yet; setRaccourciVue marks the button again with the real sequence.
    barres::marquer(this, fonction, QKeySequence());
}

void GridToolbar::VueButton::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = barreJetons();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF fond = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A 22 px square centred in the button: at 35 px wide it starts at 6.5.
    const QRectF carre(QPointF(width() / 2.0 - 11, height() / 2.0 - 11), QSizeF(22, 22));
    const bool coche = isChecked();
    const bool survol = barreSurvolee(this);
    if (barreStudio()) {
        if (coche || survol) {
            p.setPen(Qt::NoPen);
            p.setBrush(coche ? j.hoverbg : j.island);
            p.drawRoundedRect(fond, 4, 4);
        }
        // Checked wins over hovered, here and in the other branch, so pointing at the active view
        // does not change its colour.
        const QColor couleur = coche ? j.acchi : survol ? j.txt : j.txtdim;
        sf::peindreSf(p, barres::symbole(fonction_, false), carre, couleur, sf::Graisse::Regular, 15);
    } else {
        if (coche || survol) {
            QColor f = coche ? j.acc : QColor(255, 255, 255);
            f.setAlpha(coche ? 32 : 14);
            p.setPen(Qt::NoPen);
            p.setBrush(f);
            p.drawRoundedRect(fond, 6, 6);
        }
        const QColor couleur = coche ? j.acc : survol ? j.txt : j.txtdim;
        // A function with no rail icon of its own falls back on the Layout icon.
        const auto icone = barres::entree(fonction_).iconeRail.value_or(ToolRail::Layout);
        ToolRail::paintToolIcon(p, icone, carre, couleur);
    }
}

// Not checkable, unlike the view buttons: a rating lights several stars at once, so the bar drives
// the filled field from updateStars instead of letting a click toggle one star.
GridToolbar::StarButton::StarButton(int n, QWidget* parent) : QAbstractButton(parent), n_(n) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    barres::poserProprietes(this, barres::Noter);
    const QString aide = barres::infobulleNote(n);
    setToolTip(aide);
    setAccessibleName(aide);
}

void GridToolbar::StarButton::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = barreJetons();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor couleur = filled ? j.acc : barreSurvolee(this) ? j.txt : j.txtdim;
    if (barreStudio()) {
        sf::peindreSf(p, barres::symbole(barres::Noter, filled), QRectF(rect()), couleur, sf::Graisse::Regular, 13);
    } else {
        QFont f = font();
        f.setPointSizeF(13);
        p.setFont(f);
        p.setPen(couleur);
        // U+2605 is the solid star, U+2606 the outlined one.
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(filled ? 0x2605 : 0x2606)));
    }
}

GridToolbar::FlagButton::FlagButton(Genre genre, QWidget* parent) : QAbstractButton(parent), genre_(genre) {
    setFixedSize(26, 26);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // Removing a flag is an action with no state to show, so that button never stays down.
    setCheckable(genre != Enlever);
    const barres::Fonction f =
        genre == Retenir ? barres::Retenir : genre == Rejeter ? barres::Rejeter : barres::EnleverDrapeau;
    barres::marquer(this, f, QKeySequence());
}

void GridToolbar::FlagButton::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = barreJetons();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool coche = isChecked();
    const bool survol = barreSurvolee(this);
    if (barreStudio()) {
        const QColor couleur = coche ? j.acc : survol ? j.txt : j.txtdim;
        const QString nom = genre_ == Retenir   ? barres::symbole(barres::Retenir, coche)
                            : genre_ == Rejeter ? barres::symbole(barres::Rejeter, coche)
                                                : barres::symbole(barres::EnleverDrapeau, false);
        sf::peindreSf(p, nom, QRectF(rect()), couleur, sf::Graisse::Regular, 13);
    } else {
        QColor couleur = survol ? j.txt : j.txtdim;
        // Applied after the hover colour, so a set flag keeps its green or red under the pointer.
        // The studio branch uses the accent for both.
        if (coche && genre_ == Retenir) couleur = QColor(96, 176, 108);
        if (coche && genre_ == Rejeter) couleur = QColor(210, 75, 75);
        QFont f = font();
        f.setPointSizeF(13);
        p.setFont(f);
        p.setPen(couleur);
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(genre_ == Enlever ? 0x2690 : 0x2691)));
    }
}

// ---- the bar ----

GridToolbar::GridToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gridToolbar"));
    setAttribute(Qt::WA_StyledBackground, false);
    // 35 px of view button plus the 7 px margins above and below.
    setFixedHeight(49);
    rangee_ = new QHBoxLayout(this);
    rangee_->setContentsMargins(10, 7, 10, 7);
    rangee_->setSpacing(4);

    static const char* const kNomsVues[4] = {"gridtoolbar.vue.grillePhoto", "gridtoolbar.vue.grilleCarree",
                                             "gridtoolbar.vue.comparer", "gridtoolbar.vue.detail"};
    for (int v = 0; v < 4; ++v) {
        // The index serves as Fonction, as Vue and as position in kNomsVues and boutonsVue_, so
        // these four must keep the same order.
        auto* b = new VueButton(barres::Fonction(v), this);
        b->setObjectName(QLatin1String(kNomsVues[v]));
        // The click has already toggled the button. The request goes out first, so a slot may call
        // setVueActive at once; majVues then restores the checks from vueActive_, and a view
        // nobody activated does not stay lit.
        connect(b, &QAbstractButton::clicked, this, [this, v] {
            emit vueDemandee(Vue(v));
            majVues();
        });
        boutonsVue_[v] = b;
        rangee_->addWidget(b);
    }
    auto* ligne = new QFrame(this);
    ligne->setFrameShape(QFrame::VLine);
    ligne->setFixedHeight(21);
    rangee_->addWidget(ligne);

    selection_ = new QLabel(tr("0 sélectionnée"), this);
    selection_->setObjectName(QStringLiteral("gridtoolbar.selection"));
    // A fixed width keeps the controls to its right from shifting as the count grows.
    selection_->setFixedWidth(112);
    rangee_->addWidget(selection_);

    auto* tri = new QToolButton(this);
    tri->setObjectName(QStringLiteral("gridtoolbar.tri"));
    tri->setText(tr("Tri"));
    tri->setToolTip(tr("Notes et drapeaux"));
    rangee_->addWidget(tri);

    // A child of the bar for ownership, but a window of its own: as a popup it can extend beyond
    // the bar and closes on a click outside it.
    paletteTri_ = new QFrame(this, Qt::Popup);
    paletteTri_->setObjectName(QStringLiteral("gridtoolbar.paletteTri"));
    auto* rangPalette = new QHBoxLayout(paletteTri_);
    rangPalette->setContentsMargins(12, 8, 12, 8);
    rangPalette->setSpacing(4);
    for (int n = 1; n <= 5; ++n) {
        auto* e = new StarButton(n, paletteTri_);
        e->setObjectName(QStringLiteral("gridtoolbar.star.%1").arg(n));
        connect(e, &QAbstractButton::clicked, this, [this, n] { onStarClicked(n); });
        etoiles_[n - 1] = e;
        rangPalette->addWidget(e);
    }
    rangPalette->addSpacing(14);
    static const char* const kNomsDrapeaux[3] = {"gridtoolbar.flag.pick", "gridtoolbar.flag.reject",
                                                 "gridtoolbar.flag.unflag"};
    // Flag values in the order of FlagButton::Genre: 1 for Retenir, -1 for Rejeter, 0 for Enlever.
    // Being static, the array can be read by the click lambda long after the constructor has
    // returned.
    static const int kValeurs[3] = {1, -1, 0};
    for (int g = 0; g < 3; ++g) {
        auto* b = new FlagButton(FlagButton::Genre(g), paletteTri_);
        b->setObjectName(QLatin1String(kNomsDrapeaux[g]));
        connect(b, &QAbstractButton::clicked, this, [this, g] { onFlagClicked(kValeurs[g]); });
        drapeaux_[g] = b;
        rangPalette->addWidget(b);
    }
    rangPalette->addSpacing(14);
    rangPalette->addStretch(1);
    auto* exporter = new QToolButton(paletteTri_);
    exporter->setObjectName(QStringLiteral("gridtoolbar.export"));
    exporter->setText(tr("Exporter…"));
    connect(exporter, &QToolButton::clicked, this, &GridToolbar::exportDemande);
    rangPalette->addWidget(exporter);
    connect(tri, &QToolButton::clicked, this, &GridToolbar::ouvrirPalette);

    auto* petit = new CarreTaille(5, QStringLiteral("\u25aa"), this);
    barres::poserProprietes(petit, barres::TailleVignettes);
    petit->setToolTip(tr("Vignettes plus petites"));
    petit->setAlignment(Qt::AlignCenter);
    petit->setFixedWidth(12);
    rangee_->addWidget(petit);

    curseur_ = new QSlider(Qt::Horizontal, this);
    curseur_->setObjectName(QStringLiteral("gridtoolbar.sizeSlider"));
    // setThumbSize clamps to the same two bounds; change them together.
    curseur_->setRange(120, 380);
    curseur_->setSingleStep(1);
    curseur_->setPageStep(20);
    curseur_->setValue(200);
    curseur_->setFixedWidth(120);
    curseur_->setToolTip(tr("Taille des vignettes"));
    curseur_->setAccessibleName(tr("Taille des vignettes"));
    // Connected after the initial setValue, so building the bar emits no thumbSizeChanged.
    connect(curseur_, &QSlider::valueChanged, this, &GridToolbar::thumbSizeChanged);
    rangee_->addWidget(curseur_);

    auto* grand = new CarreTaille(9, QStringLiteral("\u25fc"), this);
    barres::poserProprietes(grand, barres::TailleVignettes);
    grand->setToolTip(tr("Vignettes plus grandes"));
    grand->setAlignment(Qt::AlignCenter);
    grand->setFixedWidth(16);
    rangee_->addWidget(grand);

    // These colours reach the squares through QLabel's own painting in theme 0; the studio branch
    // of paintEvent takes its colour from the tokens directly.
    theme::reappliquerApparence(petit,
                                [] { return QStringLiteral("color:%1;").arg(barreJetons().txtdim.name()); });
    theme::reappliquerApparence(
        grand, [] { return QStringLiteral("color:%1;font-size:15px;").arg(barreJetons().txtdim.name()); });
    theme::reappliquerApparence(curseur_, barreStyleCurseur);

    updateStars();
    updateFlags();
    majVues();
}

GridToolbar::~GridToolbar() = default;

void GridToolbar::ouvrirPalette() {
    // The size has to be settled first, since the position is computed from it. A palette 300 px
    // wide over a 660 px bar starts at x = 180, with its lower edge 8 px above the bar.
    paletteTri_->adjustSize();
    const QPoint coin((width() - paletteTri_->width()) / 2, -paletteTri_->height() - 8);
    paletteTri_->move(mapToGlobal(coin));
    paletteTri_->show();
}

QString GridToolbar::libelleVue(Vue vue) {
    if (vue == Vue::Aucune) return {};
    return barres::libelle(barres::Fonction(int(vue)));
}

// Returns null for a value outside 0 to 3, which setRaccourciVue then ignores.
GridToolbar::VueButton* GridToolbar::boutonVue(Vue vue) const {
    const int v = int(vue);
    return v >= 0 && v < 4 ? boutonsVue_[v] : nullptr;
}

void GridToolbar::setVueActive(Vue vue) {
    vueActive_ = vue;
    majVues();
}

void GridToolbar::setRaccourciVue(Vue vue, const QKeySequence& sequence) {
    VueButton* b = boutonVue(vue);
    if (b != nullptr) barres::marquer(b, b->fonction(), sequence);
}

void GridToolbar::setNombreSelection(int n) {
    // French takes the singular for 0 as well as for 1, hence the test on n > 1.
    selection_->setText(tr("%1 %2").arg(n).arg(n > 1 ? tr("sélectionnées") : tr("sélectionnée")));
    if (flottant_) repositionner();
}

// Shows the state of the selection without emitting a request; ratingRequested and flagRequested
// come from clicks alone.
void GridToolbar::setSelectionState(int note, int drapeau) {
    note_ = note;
    drapeau_ = drapeau;
    updateStars();
    updateFlags();
}

void GridToolbar::setThumbSize(int px) {
    // A size set by code must not come back as thumbSizeChanged. A request for 500 gives 380.
    const QSignalBlocker bloque(curseur_);
    curseur_->setValue(std::clamp(px, 120, 380));
}

int GridToolbar::thumbSize() const { return curseur_->value(); }

// Inserts before the last item of the row, the large square the constructor added, so a second
// widget lands to the right of the first. The max covers an empty row.
void GridToolbar::logerInfos(QWidget* widget) { rangee_->insertWidget(std::max(0, rangee_->count() - 1), widget); }

void GridToolbar::onStarClicked(int n) {
    // Clicking the star of the current rating clears it: at 3, a click on 3 gives 0 and a click on
    // 2 gives 2.
    note_ = n == note_ ? 0 : n;
    updateStars();
    emit ratingRequested(note_);
}

void GridToolbar::onFlagClicked(int f) {
    // No toggling here: a second click on the same flag asks for it again, and updateFlags checks
    // the button that the click had just unchecked.
    drapeau_ = f;
    updateFlags();
    emit flagRequested(f);
}

void GridToolbar::updateStars() {
    for (int i = 1; i <= 5; ++i) {
        StarButton* e = etoiles_[i - 1];
        // A rating of 3 fills stars 1 to 3, a rating of 0 none.
        e->filled = note_ >= i;
        e->setProperty("filled", e->filled);
        e->update();
    }
}

void GridToolbar::updateFlags() {
    // Enlever is left out because it is not checkable. The blocker keeps these updates from being
    // sent out as toggled signals.
    for (FlagButton* b : {drapeaux_[FlagButton::Retenir], drapeaux_[FlagButton::Rejeter]}) {
        const QSignalBlocker bloque(b);
        b->setChecked(b->genre() == FlagButton::Retenir ? drapeau_ == 1 : drapeau_ == -1);
        b->update();
    }
}

void GridToolbar::majVues() {
    for (int v = 0; v < 4; ++v) {
        const bool actif = v == int(vueActive_);
        // setChecked emits toggled but not clicked, so this cannot loop back into vueDemandee. A
        // vueActive_ outside 0 to 3 leaves the four buttons unlit.
        boutonsVue_[v]->setChecked(actif);
        boutonsVue_[v]->setProperty("actif", actif);
        boutonsVue_[v]->update();
    }
}

QSize GridToolbar::sizeHint() const { return QSize(660, 49); }

// ---- floating ----

int GridToolbar::largeurContenu() const { return layout() != nullptr ? layout()->sizeHint().width() : sizeHint().width(); }

// Takes effect once: when the bar already floats, a later call changes nothing. The host defaults
// to the area's parent and must be an ancestor of its viewport, because reserveBasse maps
// coordinates from one to the other.
void GridToolbar::flotterSur(QAbstractScrollArea* zone, std::function<int()> hauteurContenu, QWidget* hote) {
    if (zone == nullptr) return;
    if (hote == nullptr) hote = zone->parentWidget();
    if (hote == nullptr || flottant_) return;
    zone_ = zone;
    hauteurContenu_ = std::move(hauteurContenu);
    // setParent hides the widget, which is why show is called further down.
    if (parentWidget() != hote) setParent(hote);
    ombre_ = new Ombre(hote);
    // Set before show and repositionner, as the placement code does nothing without it.
    flottant_ = true;
    hote->installEventFilter(this);
    zone->viewport()->installEventFilter(this);
    // When the scroll area recomputes its own range it loses the extra room for the bar; this puts
    // it back.
    connect(zone->verticalScrollBar(), &QScrollBar::rangeChanged, this, &GridToolbar::ajusterDefilement);
    ombre_->show();
    show();
    repositionner();
}

void GridToolbar::repositionner() {
    QWidget* parent = parentWidget();
    if (!flottant_ || parent == nullptr) return;
    const int d = largeurContenu();
    // Leaves at least 12 px on each side of the bar. Raising the minimum can resize the host,
    // which leads back here through eventFilter; the comparison lets that settle.
    if (parent->minimumWidth() != d + 24) parent->setMinimumWidth(d + 24);
    // Centred, 16 px above the host's bottom: in a host of 1000 by 700, a bar 660 wide and 49 high
    // goes to x = 170, y = 635.
    const QRect cible((parent->width() - d) / 2, parent->height() - height() - 16, d, height());
    if (cible != geometry()) {
        fondAFaire_ = true;
        setGeometry(cible);
    }
    raise();
    if (ombre_) {
        ombre_->taille = QSize(d, height());
        // The shadow needs room around the bar, more below than above: 660 by 49 becomes 716 by
        // 105.
        const QRect zoneOmbre = cible.adjusted(-28, -20, 28, 36);
        if (ombre_->geometry() != zoneOmbre) ombre_->setGeometry(zoneOmbre);
        // After raise, so that the shadow sits directly beneath the bar and still above the grid.
        ombre_->stackUnder(this);
    }
    // Comes last because the reserve is measured from the bar's new y.
    ajusterDefilement();
}

int GridToolbar::reserveBasse() const {
    if (!flottant_ || !zone_ || parentWidget() == nullptr) return 0;
    QWidget* vue = zone_->viewport();
    const int basVue = vue->mapTo(parentWidget(), QPoint(0, vue->height())).y();
    // Height of the viewport hidden from the bar's top edge down: with its bottom at 700 and the
    // bar at y = 635, 65 px. A bar wholly below the viewport gives 0.
    return std::max(0, basVue - y());
}

int GridToolbar::maximumVoulu() const {
    if (!zone_ || !hauteurContenu_) return 0;
    const int h = hauteurContenu_();
    if (h <= 0) return 0;
    // Lets the last row scroll clear of the bar: 2000 px of content with a reserve of 65 in a 700
    // px viewport gives 1365. Content of 600 would give -35, so 0.
    return std::max(0, h + reserveBasse() - zone_->viewport()->height());
}

void GridToolbar::ajusterDefilement() {
    // Cleared before the early return, or eventFilter would never queue another adjustment.
    ajustementEnAttente_ = false;
    if (!flottant_ || !zone_) return;
    QScrollBar* barre = zone_->verticalScrollBar();
    const int voulu = maximumVoulu();
    // A changed range emits rangeChanged, which calls this method again; the second pass finds the
    // maximum already right and stops.
    if (barre->maximum() != voulu) barre->setRange(barre->minimum(), voulu);
}

void GridToolbar::observerFond(QWidget* widget) {
    // From then on a repaint of that widget raises fondAFaire_ in eventFilter, as long as the bar
    // floats, is visible and no capture is running.
    if (widget != nullptr) widget->installEventFilter(this);
}

bool GridToolbar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && !captureEnCours_ && flottant_ && isVisible()) fondAFaire_ = true;
    // The event type first: while the scroll area is being destroyed it still
    // sends events here, and is no longer a scroll area.
    if ((type == QEvent::Paint || type == QEvent::Resize) && flottant_ && zone_ && watched == zone_->viewport() &&
        !ajustementEnAttente_ && zone_->verticalScrollBar()->maximum() != maximumVoulu()) {
        // Queued, because the area is still handling its paint or resize and its range should not
        // change in the middle of it. The flag keeps a burst of events down to one pending call.
        ajustementEnAttente_ = true;
        QMetaObject::invokeMethod(this, &GridToolbar::ajusterDefilement, Qt::QueuedConnection);
    }
    if (flottant_ && watched == parentWidget() &&
        (type == QEvent::Resize || type == QEvent::Show || type == QEvent::LayoutRequest))
        repositionner();
    // The filter observes and never consumes: the watched widgets still receive their events.
    return false;
}

void GridToolbar::wheelEvent(QWheelEvent* event) {
    if (flottant_ && zone_) {
        // The bar covers part of the grid, so a wheel turn over it is passed on and scrolls the
        // grid as if the bar were not there.
        QCoreApplication::sendEvent(zone_->verticalScrollBar(), event);
        return;
    }
    QWidget::wheelEvent(event);
}

void GridToolbar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The shadow is a sibling of the bar, not its child, so it does not follow the bar's
    // visibility by itself. It is null until the bar floats.
    if (ombre_) ombre_->show();
}

void GridToolbar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hide event also comes when an ancestor is hidden; isHidden is then false, and the shadow
    // disappears and returns with the host.
    if (ombre_ && isHidden()) ombre_->hide();
}

}  // namespace vantorel

#include "moc_grid_toolbar.cpp"
