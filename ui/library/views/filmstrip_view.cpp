/*
 * Runs a single row of thumbnails in a horizontal list, painted by a delegate from state this view
 * owns. The delegate holds the addresses of the current row, the height, the capture-strip flag
 * and the magnification table, so a change made after construction writes the member first and
 * then repaints the viewport. Pointer events reach eventFilter, which turns them into hover
 * animations, arrow fades, height steps and menu requests. The scroll bar decides whether an arrow
 * may appear at all; the pointer's position then decides its opacity.
 */
#include "ui/library/views/filmstrip_view.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/fenetre_native.h"
#include "ui/library/library_model.h"
#include "ui/library/views/filmstrip_delegate_p.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

constexpr char kCleHauteur[] = "filmstrip/hauteurVignette";
constexpr char kCleExif[] = "filmstrip/bandeauExif";

bool bandeAnimationsInstantanees() {
    static const bool preuve = modePreuveActif();
    return preuve || reglages::reduireLesAnimations();
}

// The list shows through: floating glass, or the studio light theme.
bool bandeFondTransparent() { return verreflottant::actif() || theme::detail::gTheme == 2; }

// Writes the colour as #AARRGGBB, which Qt style sheets accept: an alpha of 0.78 gives c7 as the
// first two digits. The colour is taken by value, so the theme's own entry keeps its alpha.
QString bandeArgb(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c.name(QColor::HexArgb);
}

}  // namespace

FilmstripView::FilmstripView(QWidget* parent) : QWidget(parent) {
    // A missing setting gives 124; a stored value that is no number converts to 0 and is clamped
    // to 64. The same 14 extra pixels are added in setThumbnailHeight, so 124 makes a strip 138
    // high.
    hauteurVignette_ = std::clamp(QSettings().value(QLatin1String(kCleHauteur), 124).toInt(), 64, 200);
    setFixedHeight(hauteurVignette_ + 14);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);

    liste_ = new QListView(this);
    liste_->setFlow(QListView::LeftToRight);
    liste_->setWrapping(false);
    liste_->setMovement(QListView::Static);
    liste_->setResizeMode(QListView::Adjust);
    // Cells differ in width with their photo's ratio; uniform sizes would let the list reuse one
    // cell's size for the others.
    liste_->setUniformItemSizes(false);
    liste_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    liste_->setSelectionRectVisible(true);
    liste_->setDragDropMode(QAbstractItemView::NoDragDrop);
    liste_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->setMouseTracking(true);
    liste_->setFocusPolicy(Qt::NoFocus);
    liste_->setFrameShape(QFrame::NoFrame);
    rangee->addWidget(liste_, 1);

    // The delegate gets addresses, not values, so it sees the flag loaded just below and later
    // changes without being told. Whoever changes one of these members has to ask for the repaint.
    delegue_ = new ThumbDelegate(&ligneCourante_, &hauteurVignette_, &bandeauExif_, &grossissements_, liste_);
    liste_->setItemDelegate(delegue_);
    liste_->viewport()->setAutoFillBackground(true);
    bandeauExif_ = QSettings().value(QLatin1String(kCleExif), false).toBool();

    theme::attacherGesteApparence(this, [this] {
        QPalette palette = liste_->viewport()->palette();
        palette.setColor(QPalette::All, QPalette::Base,
                         bandeFondTransparent() ? QColor(Qt::transparent) : theme::detail::gJetons.deep);
        liste_->viewport()->setPalette(palette);
    });
    theme::reappliquerApparence(liste_, [] {
        return bandeFondTransparent() ? QStringLiteral("QListView{background:transparent;border:none;}") : QString();
    });

    // Makes one arrow button and, through the reference, the animation of its opacity; effect and
    // animation are children of the button and go with it. The button covers the list's edge and
    // takes the pointer events there, hence the event filter on it too.
    auto fabriquer = [this](const char* nom, const QString& aide, Qt::ArrowType sens, QPropertyAnimation*& anim) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nom));
        b->setToolTip(aide);
        b->setAccessibleName(aide);
        b->setArrowType(sens);
        b->setAutoRaise(true);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setEnabled(false);
        b->hide();
        auto* effet = new QGraphicsOpacityEffect(b);
        effet->setOpacity(0.0);
        b->setGraphicsEffect(effet);
        anim = new QPropertyAnimation(effet, "opacity", b);
        anim->setEasingCurve(QEasingCurve::InOutQuad);
        b->installEventFilter(this);
        theme::reappliquerApparence(b, [] {
            const theme::Jetons& j = theme::detail::gJetons;
            return QStringLiteral("QToolButton{background:%1;border:none;border-radius:0;padding:0;margin:0;"
                                  "min-height:0;min-width:0;color:%2;}QToolButton:hover{background:%3;}")
                .arg(bandeArgb(j.panel, 0.78), j.txt.name(), bandeArgb(j.hoverbg, 0.9));
        });
        return b;
    };
    flechePrecedente_ =
        fabriquer("filmstripPrevious", tr("Faire défiler vers la gauche"), Qt::LeftArrow, animPrecedente_);
    flecheSuivante_ = fabriquer("filmstripNext", tr("Faire défiler vers la droite"), Qt::RightArrow, animSuivante_);
    placerFleches();

    QScrollBar* barre = liste_->horizontalScrollBar();
    connect(barre, &QScrollBar::rangeChanged, this, &FilmstripView::majFleches);
    connect(barre, &QScrollBar::valueChanged, this, &FilmstripView::majFleches);
    // Auto-repeat makes a held arrow emit clicked repeatedly, one page each time; the scroll bar
    // clamps the value to its range.
    connect(flechePrecedente_, &QToolButton::clicked, this, [this] {
        QScrollBar* b = liste_->horizontalScrollBar();
        b->setValue(b->value() - b->pageStep());
    });
    connect(flecheSuivante_, &QToolButton::clicked, this, [this] {
        QScrollBar* b = liste_->horizontalScrollBar();
        b->setValue(b->value() + b->pageStep());
    });

    setProperty("apparenceFondCatalogue", true);
    liste_->viewport()->setProperty("apparenceFondCatalogue", true);
    liste_->viewport()->setProperty("fondVerreTransparent", true);

    connect(liste_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        setCurrentRow(index.row());
        emit photoClicked(index.row());
    });
    liste_->viewport()->installEventFilter(this);
}

FilmstripView::~FilmstripView() = default;

void FilmstripView::setModel(QAbstractItemModel* model) {
    // The old model is cut from the delegate first; otherwise a reset of a model no longer shown
    // would wipe the ratios measured on the new one.
    if (QAbstractItemModel* ancien = liste_->model()) disconnect(ancien, nullptr, delegue_, nullptr);
    liste_->setModel(model);
    delegue_->oublierRapports();
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::modelReset, delegue_, &ThumbDelegate::oublierRapports);
        connect(model, &QAbstractItemModel::rowsRemoved, delegue_, &ThumbDelegate::elaguerRapports);
    }
    // The list makes a new selection model for a newly set model, so this connection can only be
    // made after setModel.
    if (QItemSelectionModel* s = liste_->selectionModel())
        connect(s, &QItemSelectionModel::selectionChanged, this, &FilmstripView::selectionChanged);
}

QAbstractItemModel* FilmstripView::model() const { return liste_->model(); }

void FilmstripView::setCurrentRow(int row) {
    ligneCourante_ = row;
    QAbstractItemModel* m = liste_->model();
    if (m != nullptr && row >= 0 && row < m->rowCount()) {
        const QModelIndex index = m->index(row, 0);
        QItemSelectionModel* s = liste_->selectionModel();
        // NoUpdate moves the current index without touching the selection; the plain
        // setCurrentIndex below would reduce a group of selected rows to this one.
        if (s != nullptr && s->isSelected(index) && s->selectedIndexes().size() > 1)
            s->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        else
            liste_->setCurrentIndex(index);
        liste_->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    liste_->viewport()->update();
}

QList<int> FilmstripView::selectedRows() const {
    QList<int> lignes;
    const QItemSelectionModel* s = liste_->selectionModel();
    if (s == nullptr) return lignes;
    for (const QModelIndex& i : s->selectedIndexes()) lignes.append(i.row());
    // The selection model gives no promise of row order, and selectedIds relies on this sort.
    std::sort(lignes.begin(), lignes.end());
    return lignes;
}

QList<qint64> FilmstripView::selectedIds() const {
    QList<qint64> ids;
    QAbstractItemModel* m = liste_->model();
    if (m == nullptr) return ids;
    for (const int ligne : selectedRows()) {
        const QVariant v = m->index(ligne, 0).data(LibraryModel::IdRole);
        // All or nothing: rows 2, 5 and 7 with ids 11, 0 and 13 give an empty list, not 11 and 13,
        // so a caller never works on part of the selection unknowingly.
        if (!v.isValid() || v.toLongLong() < 1) return {};
        ids.append(v.toLongLong());
    }
    return ids;
}

void FilmstripView::setThumbnailHeight(int px) {
    // Clamping comes before the comparison: at 200, a further step asks for 208, becomes 200 again
    // and returns without writing the setting or laying out.
    px = std::clamp(px, 64, 200);
    if (px == hauteurVignette_) return;
    hauteurVignette_ = px;
    QSettings().setValue(QLatin1String(kCleHauteur), px);
    setFixedHeight(px + 14);
    // Cell widths follow from the height, which the delegate reads in hauteurVignette_, so the
    // member is set before this layout. The current cell is brought back into view only
    // afterwards, since its position has changed.
    liste_->doItemsLayout();
    QAbstractItemModel* m = liste_->model();
    if (m != nullptr && liste_->currentIndex().isValid()) liste_->scrollTo(liste_->currentIndex());
    liste_->viewport()->update();
    updateGeometry();
    placerFleches();
    emit hauteurVignettesChangee(px);
}

void FilmstripView::setShowExif(bool on) {
    if (on == bandeauExif_) return;
    bandeauExif_ = on;
    QSettings().setValue(QLatin1String(kCleExif), on);
    liste_->viewport()->update();
}

QAction* FilmstripView::ajouterBasculeExif(QMenu* menu) {
    QAction* a = menu->addAction(tr("Bandeau EXIF (ISO \u00b7 focale \u00b7 ouverture)"));
    a->setCheckable(true);
    a->setChecked(bandeauExif_);
    // Connected after setChecked, so that giving the action its initial state does not call
    // setShowExif.
    connect(a, &QAction::toggled, this, &FilmstripView::setShowExif);
    return a;
}

void FilmstripView::survoler(int row) {
    if (row == ligneSurvolee_) return;
    const int ancienne = ligneSurvolee_;
    ligneSurvolee_ = row;
    // Without animations the running ones are stopped, so none can write to the table later, and
    // at most one row is left in it, at full magnification.
    if (bandeAnimationsInstantanees()) {
        for (const QPointer<QVariantAnimation>& a : std::as_const(animationsSurvol_))
            if (a) a->stop();
        animationsSurvol_.clear();
        grossissements_.clear();
        if (row >= 0) grossissements_.insert(row, 1.0);
        liste_->viewport()->update();
        return;
    }
    // Starts from the row's present magnification: a row left at 0.4 on its way up shrinks from
    // 0.4, without a jump. Its previous animation is stopped first, or both would write the same
    // entry.
    auto animer = [this](int ligne, double cible) {
        if (ligne < 0) return;
        if (QPointer<QVariantAnimation> a = animationsSurvol_.value(ligne)) a->stop();
        auto* a = new QVariantAnimation(this);
        a->setDuration(120);
        a->setEasingCurve(QEasingCurve::InOutQuad);
        a->setStartValue(grossissement(ligne));
        a->setEndValue(cible);
        connect(a, &QVariantAnimation::valueChanged, this, [this, ligne](const QVariant& v) {
            const double g = v.toDouble();
            // A row back at rest leaves the table instead of staying at 0, since grossissement
            // answers 0 for a row it does not find.
            if (g <= 0.0)
                grossissements_.remove(ligne);
            else
                grossissements_.insert(ligne, g);
            liste_->viewport()->update();
        });
        animationsSurvol_.insert(ligne, a);
        a->start(QAbstractAnimation::DeleteWhenStopped);
    };
    animer(ancienne, 0.0);
    animer(row, 1.0);
}

double FilmstripView::grossissement(int row) const { return grossissements_.value(row, 0.0); }

void FilmstripView::placerFleches() {
    const int h = height();
    flechePrecedente_->setGeometry(0, 0, 36, h);
    // The arrows lie outside the layout, over the list: in a strip 800 wide the right one starts
    // at 764. A strip of 36 or less puts it at 0, not at a negative position.
    flecheSuivante_->setGeometry(width() <= 36 ? 0 : width() - 36, 0, 36, h);
    flechePrecedente_->raise();
    flecheSuivante_->raise();
}

void FilmstripView::majFleches() {
    const QScrollBar* b = liste_->horizontalScrollBar();
    const bool gauche = b->value() > b->minimum();
    const bool droite = b->value() < b->maximum();
    for (auto [fleche, anim, actif] : {std::tuple{flechePrecedente_, animPrecedente_, gauche},
                                       std::tuple{flecheSuivante_, animSuivante_, droite}}) {
        fleche->setEnabled(actif);
        fleche->setVisible(actif);
        // At an end of the range the arrow goes at once, without a fade, and its opacity returns
        // to 0 so that it fades in from nothing next time.
        if (!actif) {
            anim->stop();
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(fleche->graphicsEffect())) e->setOpacity(0.0);
        }
    }
    // The list may have scrolled under a still pointer, so the fades are decided again from the
    // cursor's position.
    actualiserFleches(mapFromGlobal(QCursor::pos()));
}

void FilmstripView::actualiserFleches(const QPoint& point) {
    if (!rect().contains(point)) {
        fondreFleche(flechePrecedente_, animPrecedente_, false);
        fondreFleche(flecheSuivante_, animSuivante_, false);
        return;
    }
    // The zone is 48 pixels against 36 for the button, so the fade begins before the pointer is on
    // it: at a width of 800 the right arrow shows from x = 752.
    fondreFleche(flechePrecedente_, animPrecedente_, flechePrecedente_->isEnabled() && point.x() < 48);
    fondreFleche(flecheSuivante_, animSuivante_, flecheSuivante_->isEnabled() && point.x() >= width() - 48);
}

void FilmstripView::fondreFleche(QToolButton* fleche, QPropertyAnimation* animation, bool visible) {
    auto* effet = fleche != nullptr ? qobject_cast<QGraphicsOpacityEffect*>(fleche->graphicsEffect()) : nullptr;
    if (effet == nullptr || animation == nullptr) return;
    const double cible = visible ? 1.0 : 0.0;
    if (bandeAnimationsInstantanees()) {
        animation->stop();
        effet->setOpacity(cible);
        return;
    }
    // Mouse moves call this again and again, so a fade already heading for the same target is left
    // alone; restarting it each time would keep putting off its end.
    const bool enCours = animation->state() == QAbstractAnimation::Running;
    if (enCours && std::abs(animation->endValue().toDouble() - cible) < 0.001) return;
    if (!enCours && std::abs(effet->opacity() - cible) < 0.001) return;
    animation->stop();
    animation->setStartValue(effet->opacity());
    animation->setEndValue(cible);
    animation->setDuration(visible ? 120 : 180);
    animation->start();
}

bool FilmstripView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == liste_->viewport()) {
        if (type == QEvent::MouseMove || type == QEvent::HoverMove) {
            const QPoint p = type == QEvent::MouseMove ? static_cast<QMouseEvent*>(event)->position().toPoint()
                                                       : static_cast<QHoverEvent*>(event)->position().toPoint();
            const QModelIndex index = liste_->indexAt(p);
            survoler(index.isValid() ? index.row() : -1);
            actualiserFleches(liste_->viewport()->mapTo(this, p));
            return false;
        }
        if (type == QEvent::Leave) {
            survoler(-1);
            // The pointer may have left the viewport for an arrow lying over it, so its place is
            // checked against the whole strip and that arrow stays visible.
            actualiserFleches(mapFromGlobal(QCursor::pos()));
            return false;
        }
        if (type == QEvent::Wheel) {
            auto* roue = static_cast<QWheelEvent*>(event);
            if (roue->modifiers() & Qt::ControlModifier) {
                // Some devices fill only the pixel delta, hence the second reading. Only the sign
                // counts: one event moves the height by 8 whatever the delta, and it is consumed
                // so that the list does not scroll too.
                int pas = roue->angleDelta().y();
                if (pas == 0) pas = roue->pixelDelta().y();
                if (pas != 0) setThumbnailHeight(hauteurVignette_ + (pas > 0 ? 8 : -8));
                return true;
            }
        }
        if (type == QEvent::ContextMenu) {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            const QModelIndex index = liste_->indexAt(menu->pos());
            // A right click outside the selection first selects that row, so the menu applies to
            // what was clicked; inside it, the group is kept. Empty space still asks for the menu
            // and leaves the selection alone.
            if (index.isValid() && liste_->selectionModel() != nullptr && !liste_->selectionModel()->isSelected(index)) {
                setCurrentRow(index.row());
                emit photoClicked(index.row());
            }
            emit menuContextuelDemande(menu->globalPos());
            return true;
        }
    } else if (watched == flechePrecedente_ || watched == flecheSuivante_) {
        if (type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::Leave ||
            type == QEvent::HoverEnter || type == QEvent::HoverLeave || type == QEvent::HoverMove)
            actualiserFleches(mapFromGlobal(QCursor::pos()));
    }
    return QWidget::eventFilter(watched, event);
}

void FilmstripView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placerFleches();
}

void FilmstripView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    actualiserFleches(mapFromGlobal(QCursor::pos()));
}

}  // namespace vantorel

#include "moc_filmstrip_view.cpp"
