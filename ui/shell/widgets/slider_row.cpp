/*
 * Joins a label, a slider track and a value box into one row, and turns mouse, keyboard and
 * accessibility input into live valueChanged signals and at most one editingFinished per gesture.
 * SliderRow holds the value in valeur and mirrors it into both controls, with syncing set so that
 * these writes don't come back as edits. beginUserGestureAt() commits the window's other pending
 * rows and then opens a gesture; flushPendingCommit() closes it on release, at the end of editing
 * or after a 600 ms timer. Track positions are hundredths of the value.
 */
#include "ui/shell/widgets/slider_row.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// textFromValue() writes this sign and normaliserSaisieCurseur() turns it back into a hyphen, so
// displayed text can be parsed again.
const QString kMoinsTypographique = QStringLiteral("\u2212");

// Typed or pasted text in the C locale's form: typographic minus and commas
// as "-" and ".", no-break spaces (thousands) gone, ends trimmed.
QString normaliserSaisieCurseur(const QString& texte) {
    // A text such as "−1 234,5", with a no-break space between the thousands, becomes "-1234.5".
    // An ordinary space inside the number stays and is left to the validator.
    QString t = texte;
    t.replace(QChar(0x2212), QLatin1Char('-'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    return t.trimmed();
}

// The application font with tabular figures where Qt can ask for them
// (OpenType features came with Qt 6.6).
QFont policeChiffresCurseur() {
    QFont f = QApplication::font();
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Digits of equal width keep the right-aligned value from shifting sideways while it changes.
    f.setFeature(QFont::Tag("tnum"), 1);
#endif
    return f;
}

// Keys are complete label texts, matched exactly by abbreviate(). A label worded otherwise misses
// the table and goes through the general word shortening.
const QHash<QString, QString>& formesCourtesCurseur() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("Hautes lumières"), QStringLiteral("H. lumières")},
        {QStringLiteral("Contraste sigmoïde"), QStringLiteral("C. sigmoïde")},
        {QStringLiteral("Corr. du voile"), QStringLiteral("Corr. voile")},
        {QStringLiteral("Exposition (IL)"), QStringLiteral("Exposition IL")},
        {QStringLiteral("Réserve (IL)"), QStringLiteral("Réserve IL")},
        {QStringLiteral("Contour progressif"), QStringLiteral("Contour prog.")},
        {QStringLiteral("Plage lum. min"), QStringLiteral("Plage min")},
        {QStringLiteral("Plage lum. max"), QStringLiteral("Plage max")},
        {QStringLiteral("Saturation min"), QStringLiteral("Sat. min")},
        {QStringLiteral("Décalage luminosité"), QStringLiteral("Décal. lumin.")},
        {QStringLiteral("Décalage saturation"), QStringLiteral("Décal. satur.")},
        {QStringLiteral("Décalage teinte"), QStringLiteral("Décal. teinte")},
        {QStringLiteral("Étendue luminosité"), QStringLiteral("Étend. lumin.")},
        {QStringLiteral("Étendue saturation"), QStringLiteral("Étend. satur.")},
        {QStringLiteral("Étendue teinte"), QStringLiteral("Étend. teinte")},
        {QStringLiteral("Uniformité chroma"), QStringLiteral("Unif. chroma")},
        {QStringLiteral("Uniformité luminosité"), QStringLiteral("Unif. lumin.")},
        {QStringLiteral("Uniformité teinte"), QStringLiteral("Unif. teinte")},
        {QStringLiteral("Teinte des ombres"), QStringLiteral("Teinte ombres")},
        {QStringLiteral("Aigue-marine"), QStringLiteral("Cyan")},
        {QStringLiteral("Netteté de capture"), QStringLiteral("Netteté capt.")},
        {QStringLiteral("Rayon de capture"), QStringLiteral("Rayon capt.")},
        {QStringLiteral("Bruit luminance"), QStringLiteral("Bruit lumin.")},
        {QStringLiteral("Bruit couleur"), QStringLiteral("Bruit coul.")},
        {QStringLiteral("Adoucissement"), QStringLiteral("Adouciss.")},
        {QStringLiteral("Fidélité au style"), QStringLiteral("Fidélité")},
        {QStringLiteral("Force du profil"), QStringLiteral("Force profil")},
    };
    return table;
}

// The rows of one window whose commit is pending (an open gesture or a
// running deferred commit): a child of the window, reached through one of
// its properties, so that a press commits the others without walking the
// window's widgets.
class RangeesEnAttente : public QObject {
public:
    // Being a child of the window, the list is destroyed with it.
    explicit RangeesEnAttente(QObject* fenetre) : QObject(fenetre) {}
    // A row destroyed while listed leaves a null pointer here, which readers must skip; the row's
    // destructor does not remove its entry.
    QList<QPointer<SliderRow>> rangees;
};

const char* const kProprieteRangeesEnAttente = "arlRangeesEnAttente";

RangeesEnAttente* rangeesEnAttente(QWidget* fenetre, bool creer) {
    if (fenetre == nullptr) return nullptr;
    // The class has no Q_OBJECT, so the cast is unchecked: this property must hold nothing but a
    // RangeesEnAttente.
    if (auto* o = fenetre->property(kProprieteRangeesEnAttente).value<QObject*>())
        return static_cast<RangeesEnAttente*>(o);
    if (!creer) return nullptr;
    auto* r = new RangeesEnAttente(fenetre);
    fenetre->setProperty(kProprieteRangeesEnAttente, QVariant::fromValue<QObject*>(r));
    return r;
}

// The accessibility factory is process-wide, so the first row built installs it for the later
// ones.
bool gFabriquePisteInstallee = false;

}  // namespace

// ---- The track

// The row's track: hundredths of the value, a press that puts the handle
// under the pointer, a tenth of the speed with Alt, no wheel, and its own
// paint in the classic and studio styles.
class TrackSlider : public QSlider {
public:
    explicit TrackSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

    // True on a mouse press, which commits an open gesture before starting its own; false for keys
    // and accessibility actions, whose successive steps join the open gesture.
    std::function<void(bool flushFirst)> onGestureBegin;
    // Called after a key or accessibility step, to start or restart the deferred commit, since no
    // release event will close such a gesture.
    std::function<void()> onStep;
    std::function<void()> onReset;
    QList<std::pair<double, QColor>> gradientStops;
    // Set when focus comes by Tab, Backtab or a shortcut, so a click shows no ring.
    bool focusRingShown = false;
    // A drag places the handle's left edge at anchorHandle + (x - anchorX) × speed, in widget
    // pixels. Both anchors must change together, or the handle jumps.
    double anchorX = 0.0;
    double anchorHandle = 0.0;
    // Kept as a fraction of a pixel, so that the tenths gained with Alt are not lost when the drag
    // is re-anchored.
    double handlePos = 0.0;
    double lastX = 0.0;
    bool fineDrag = false;
    // Set by a double-click reset and cleared on release: the pointer's small moves in between
    // must not alter the value just reset.
    bool swallowMoves = false;

    // Computed from the current slider position, so a rectangle must be asked for again once the
    // handle has moved.
    QRect rectStyle(QStyle::SubControl partie) const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_Slider, &opt, partie, this);
    }

    void debutGeste(bool flushFirst) {
        if (onGestureBegin) onGestureBegin(flushFirst);
    }
    void pas() {
        if (onStep) onStep();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || minimum() == maximum()) {
            QSlider::mousePressEvent(e);
            return;
        }
        // Opened before the handle moves, so that the gesture's start is the value from before the
        // jump.
        debutGeste(true);
        QRect poignee = rectStyle(QStyle::SC_SliderHandle);
        const int largeurPoignee = poignee.width();
        int gauche = poignee.left(), droite = poignee.right();
        // A narrow handle gets a grab zone of 20 px: one 10 px wide with its left edge at 50 is
        // caught from 45 to 64. A press in that zone does not move it.
        if (largeurPoignee < 20) {
            gauche = poignee.left() - (20 - largeurPoignee) / 2;
            droite = gauche + 19;
        }
        const int x = int(std::lround(e->position().x()));
        if (x < gauche || x > droite) {
            const QRect rainure = rectStyle(QStyle::SC_SliderGroove);
            QStyleOptionSlider opt;
            initStyleOption(&opt);
            // Half the handle is taken off so that its centre lands under the pointer. With a
            // groove of 110 px starting at 0 and a 10 px handle, a press at 55 gives 50 out of
            // 100, the middle of the range.
            setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(),
                                                              x - rainure.left() - largeurPoignee / 2,
                                                              rainure.width() - largeurPoignee, opt.upsideDown));
            // The handle has moved, and the anchors below need its new place.
            poignee = rectStyle(QStyle::SC_SliderHandle);
        }
        anchorX = lastX = e->position().x();
        anchorHandle = handlePos = poignee.left();
        fineDrag = e->modifiers().testFlag(Qt::AltModifier);
        // The base class receives a press at the handle's centre rather than the real one. It
        // therefore starts a handle drag, whatever the style does with clicks on the groove.
        const QPointF centre(poignee.center());
        QMouseEvent appui(QEvent::MouseButtonPress, centre, mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          e->modifiers(), QPointingDevice::primaryPointingDevice());
        QSlider::mousePressEvent(&appui);
        e->accept();
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        swallowMoves = false;
        QSlider::mouseReleaseEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onReset) {
            // The base class is not called: its default double-click handling acts as another
            // press, which would open a gesture and start a drag over the reset value.
            swallowMoves = true;
            onReset();
            e->accept();
            return;
        }
        QSlider::mouseDoubleClickEvent(e);
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (swallowMoves) {
            e->accept();
            return;
        }
        if (!isSliderDown() || minimum() == maximum() || !e->buttons().testFlag(Qt::LeftButton)) {
            QSlider::mouseMoveEvent(e);
            return;
        }
        const bool fin = e->modifiers().testFlag(Qt::AltModifier);
        if (fin != fineDrag) {
            // Re-anchored where the handle is, so it does not jump.
            anchorX = lastX;
            // Distances now count from the last pointer position, at the new speed.
            anchorHandle = handlePos;
            fineDrag = fin;
        }
        const double x = e->position().x();
        lastX = x;
        const QRect rainure = rectStyle(QStyle::SC_SliderGroove);
        const int largeurPoignee = rectStyle(QStyle::SC_SliderHandle).width();
        const int etendue = rainure.width() - largeurPoignee;
        // Without travel there is nothing to map, and the fine branch below would divide by zero.
        if (etendue < 1) {
            QSlider::mouseMoveEvent(e);
            return;
        }
        // Pressing at 100 with the handle at 50, then moving to 140, puts it at 90. Holding Alt
        // from there and moving on to 160 adds 20 × 0.1, so it ends at 92. The clamp keeps the
        // handle inside the groove.
        const double pos = std::clamp(anchorHandle + (x - anchorX) * (fin ? 0.1 : 1.0), double(rainure.left()),
                                      double(rainure.left() + etendue));
        handlePos = pos;
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        int position;
        // With Alt the value comes from the fractional position, so it can fall between two
        // pixels. Over 100 px of travel and a range of 0 to 10000, one pixel of pointer movement
        // changes the position by 10, that is 0.10, instead of 100.
        if (fin) {
            const double t = (pos - rainure.left()) / etendue;
            const double ecart = double(maximum()) - double(minimum());
            position = opt.upsideDown ? int(std::lround(maximum() - t * ecart)) : int(std::lround(minimum() + t * ecart));
        } else {
            position = QStyle::sliderValueFromPosition(minimum(), maximum(), int(std::lround(pos)) - rainure.left(),
                                                       etendue, opt.upsideDown);
        }
        setSliderPosition(position);
        e->accept();
    }

    // An ignored wheel event goes on to the parent, so a scrolling panel keeps scrolling when the
    // pointer crosses a track.
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }

    void keyPressEvent(QKeyEvent* e) override {
        const int k = e->key();
        const bool pilotee = k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Left || k == Qt::Key_Up ||
                             k == Qt::Key_Right || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
        // Other keys, and a track without range, go to the base class without opening a gesture.
        if (!pilotee || minimum() == maximum()) {
            QAbstractSlider::keyPressEvent(e);
            return;
        }
        // A run of key presses stays in one gesture, whose start is the value before the first of
        // them.
        debutGeste(false);
        const bool fleche = k == Qt::Key_Left || k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Down;
        if (fleche && e->modifiers().testFlag(Qt::ShiftModifier)) {
            // With Shift an arrow moves by a page step, which the row sets to ten single steps.
            triggerAction(k == Qt::Key_Up || k == Qt::Key_Right ? SliderPageStepAdd : SliderPageStepSub);
            pas();
            e->accept();
            return;
        }
        QAbstractSlider::keyPressEvent(e);
        // Comes after the step, so that the commit delay is counted from the latest key press.
        pas();
    }

    void focusInEvent(QFocusEvent* e) override {
        const Qt::FocusReason r = e->reason();
        focusRingShown = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
        QSlider::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        focusRingShown = false;
        QSlider::focusOutEvent(e);
        update();
    }
    void enterEvent(QEnterEvent* e) override {
        QSlider::enterEvent(e);
        // The handle's colour depends on underMouse(), hence a repaint on entering and on leaving.
        update();
    }
    void leaveEvent(QEvent* e) override {
        QSlider::leaveEvent(e);
        update();
    }

    void paintEvent(QPaintEvent*) override;
};

void TrackSlider::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = theme::detail::gJetons;
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect G = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect H = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int cx = (H.left() + H.right()) / 2;
    const int cy = (H.top() + H.bottom()) / 2;
    const int largeurPoignee = H.width();
    const int mini = minimum(), maxi = maximum();
    // In hundredths, the range must go below zero and reach at least 1. A range of -100 to 0 is
    // drawn as one-sided.
    const bool bipolaire = mini < 0 && maxi >= 1;
    const bool actif = isEnabled();
    const bool degrade = !gradientStops.isEmpty() && actif;
    // The handle's travel, which leaves out its own width.
    const int span0 = G.width() - largeurPoignee;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    auto remplirDegrade = [&](const QRectF& barre, double rayon, QPointF de, QPointF a) {
        QLinearGradient g(de, a);
        // QGradient refuses stops outside 0 to 1, so positions are clamped first.
        for (const auto& [position, couleur] : gradientStops) g.setColorAt(std::clamp(position, 0.0, 1.0), couleur);
        p.setBrush(g);
        p.drawRoundedRect(barre, rayon, rayon);
    };
    QRectF rectPoignee;
    if (theme::detail::gTheme != 0) {
        // The fill starts at zero on a bipolar track, otherwise at the left edge. For -100 to 100
        // on a 110 px groove starting at 0 with a 10 px handle, zero is at 5 + 50 = 55; a handle
        // centred on 80 fills 55 to 80, and one on 30 fills 30 to 55.
        const int z = bipolaire && span0 > 0
                          ? G.left() + largeurPoignee / 2 +
                                QStyle::sliderPositionFromValue(mini, maxi, 0, span0, opt.upsideDown)
                          : G.left();
        p.setRenderHint(QPainter::Antialiasing, true);
        const QRectF barre(G.left(), cy - 1, G.width(), 3);
        if (degrade) {
            remplirDegrade(barre, 1.5, QPointF(G.left(), 0), QPointF(G.right() + 1, 0));
        } else {
            p.setBrush(actif ? j.piste : j.groovedis);
            p.drawRoundedRect(barre, 1.5, 1.5);
            const int bas = std::min(z, cx), haut = std::max(z, cx);
            if (haut > bas) {
                p.setBrush(actif ? j.subp : j.subpdis);
                p.drawRoundedRect(QRectF(bas, cy - 1, haut - bas, 3), 1.5, 1.5);
            }
        }
        // Ticks are one pixel wide and would blur with antialiasing.
        p.setRenderHint(QPainter::Antialiasing, false);
        const int span1 = G.width() - largeurPoignee - 1;
        if (actif && span1 >= 1) {
            // Ticks mark the minimum, the two thirds and the maximum: -100, -33, 33 and 100 for a
            // range of -100 to 100. A bipolar track gets a longer mark at zero as well.
            const double valeurs[] = {double(mini), mini + (double(maxi) - mini) / 3.0,
                                      mini + 2.0 * (double(maxi) - mini) / 3.0, double(maxi)};
            for (double v : valeurs) {
                const int x = G.left() + largeurPoignee / 2 +
                              QStyle::sliderPositionFromValue(mini, maxi, int(std::lround(v)), span1, opt.upsideDown);
                p.fillRect(QRect(x, cy + 3, 1, 3), j.piste);
            }
            if (bipolaire) p.fillRect(QRect(z, cy + 3, 1, 5), j.txtdim);
        }
        rectPoignee = QRectF(cx - 1, cy - 5, 3, 11);
    } else {
        p.setRenderHint(QPainter::Antialiasing, true);
        const int gy = (G.top() + G.bottom()) / 2;
        const QRectF barre(G.left(), gy - 1.5, G.width(), 4);
        if (degrade) {
            remplirDegrade(barre, 2.0, barre.topLeft(), barre.topRight());
        } else {
            p.setBrush(actif ? j.piste : j.groovedis);
            p.drawRoundedRect(barre, 2, 2);
            // Here the fill starts at the left edge even on a bipolar track, where zero gets a
            // mark of its own below. Widths up to 2 px are skipped.
            if (cx - G.left() > 2) {
                p.setBrush(actif ? j.subp : j.subpdis);
                p.drawRoundedRect(QRectF(G.left(), barre.top(), cx - G.left(), 4), 2, 2);
            }
        }
        if (actif && bipolaire && span0 >= 1) {
            p.setRenderHint(QPainter::Antialiasing, false);
            const int x = int(std::floor(largeurPoignee / 2.0 + G.left() +
                                         QStyle::sliderPositionFromValue(mini, maxi, 0, span0, opt.upsideDown)));
            const int haut = int(std::floor(barre.top()));
            p.fillRect(QRect(x, haut - 1, 1, 6), j.accmix);
            // Restored because the handle below sits on half pixels.
            p.setRenderHint(QPainter::Antialiasing, true);
        }
        rectPoignee = QRectF(cx - 1.5, cy - 5, 3, 11);
    }
    // The first match wins: disabled, dragged, hovered, then at rest.
    QColor couleurPoignee = !actif ? j.handledis : isSliderDown() ? j.acc : underMouse() ? j.acchi : j.poignee;
    p.setBrush(couleurPoignee);
    p.drawRect(rectPoignee);
    if (hasFocus() && focusRingShown) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(j.accfocus, 1.0));
        p.drawRect(rectPoignee.adjusted(-2.5, -2.5, 2.5, 2.5));
    }
}

// ---- The track's accessibility

// The track as a value control: values in the row's units, increase and
// decrease actions committed like key steps.
class AccessibleTrack : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleTrack(TrackSlider* piste) : QAccessibleWidget(piste, QAccessible::Slider) {}

    TrackSlider* piste() const { return static_cast<TrackSlider*>(widget()); }

    QString text(QAccessible::Text t) const override {
        // A step of 0.05 is 5 hundredths, so values read with two decimals; a step of 1 is 100, so
        // they read without any.
        if (t == QAccessible::Value)
            return QLocale().toString(piste()->value() / 100.0, 'f', piste()->singleStep() < 100 ? 2 : 0);
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The value interface is a second base class with its own address inside the object. The
        // cast adjusts the pointer before it becomes void*; a plain this would point to the wrong
        // base.
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }
    void doAction(const QString& nom) override {
        if (nom == increaseAction() || nom == decreaseAction()) {
            // Same order as a key step: open the gesture, move, then arm the deferred commit, so
            // repeated actions end in one editingFinished.
            piste()->debutGeste(false);
            piste()->triggerAction(nom == increaseAction() ? QAbstractSlider::SliderSingleStepAdd
                                                           : QAbstractSlider::SliderSingleStepSub);
            piste()->pas();
            return;
        }
        QAccessibleWidget::doAction(nom);
    }
    QVariant currentValue() const override { return piste()->value() / 100.0; }
    void setCurrentValue(const QVariant& valeur) override {
        piste()->debutGeste(false);
        // Comes in the row's units; 1.5 becomes position 150, and the slider bounds the result to
        // its range.
        piste()->setValue(int(std::lround(valeur.toDouble() * 100.0)));
        piste()->pas();
    }
    QVariant maximumValue() const override { return piste()->maximum() / 100.0; }
    QVariant minimumValue() const override { return piste()->minimum() / 100.0; }
    QVariant minimumStepSize() const override { return piste()->singleStep() / 100.0; }
};

namespace {

QAccessibleInterface* fabriquePisteCurseur(const QString& classe, QObject* objet) {
    // TrackSlider has no Q_OBJECT, so Qt asks for it under the name "QSlider". The dynamic_cast
    // then tells the row's tracks from ordinary sliders, for which null leaves the choice to Qt's
    // other factories.
    if (classe != QLatin1String("QSlider")) return nullptr;
    if (auto* piste = dynamic_cast<TrackSlider*>(objet)) return new AccessibleTrack(piste);
    return nullptr;
}

}  // namespace

// ---- The value box

// The row's value box: a comma for the decimals, an explicit sign on
// bipolar rows, typed text read with a comma or a point, the typographic
// minus and no-break spaces, no wheel, and a discreet field in the studio
// themes.
class SignedSpin : public QDoubleSpinBox {
public:
    explicit SignedSpin(QWidget* parent) : QDoubleSpinBox(parent) {}

    // Set by the row when its minimum is negative.
    bool showSign = false;
    bool outlined = false;

    // Gives the row access to lineEdit(), which is protected in the base class.
    QLineEdit* edition() const { return lineEdit(); }

protected:
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }

    void paintEvent(QPaintEvent* e) override {
        if (outlined) {
            QRect zone = rect();
            // The field is cut to the part of the box that lies inside the parent, so its rounded
            // corners stay visible if the box overflows.
            if (parentWidget() != nullptr) zone &= parentWidget()->rect().translated(-pos());
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            const bool verre = theme::detail::gTheme == 1 && theme::detail::gVerre && !verre::detail::gOpaque;
            p.setBrush(verre ? QColor(255, 255, 255, 18) : theme::detail::gJetons.input);
            p.drawRoundedRect(QRectF(zone), 4, 4);
        }
        // Painted after the field so that the text lies over it.
        QAbstractSpinBox::paintEvent(e);
    }

    QValidator::State validate(QString& saisie, int& pos) const override {
        // The base class judges a normalised copy, so the text and the cursor are not changed
        // under the user while typing. The copy can be shorter than the input, hence the bounded
        // cursor.
        QString copie = normaliserSaisieCurseur(saisie);
        int p = std::clamp(pos, 0, int(copie.size()));
        return QDoubleSpinBox::validate(copie, p);
    }
    void fixup(QString& saisie) const override {
        QString copie = normaliserSaisieCurseur(saisie);
        QDoubleSpinBox::fixup(copie);
        // Unlike validate(), this hands the normalised text back to the box.
        saisie = copie;
    }
    double valueFromText(const QString& texte) const override {
        // The box uses the C locale, which would not read a decimal comma or the typographic
        // minus.
        return QDoubleSpinBox::valueFromText(normaliserSaisieCurseur(texte));
    }
    QString textFromValue(double v) const override {
        if (v == 0.0) v = 0.0;  // no "-0"
        if (showSign && v != 0.0) {
            // The absolute value is formatted so that the sign can be written separately: with two
            // decimals, 1.5 gives "+ 1,50" and -1.5 gives "− 1,50", with a no-break space. Zero
            // carries no sign.
            const QString t = QDoubleSpinBox::textFromValue(std::abs(v)).replace(QLatin1Char('.'), QLatin1Char(','));
            return (v > 0 ? QStringLiteral("+") : kMoinsTypographique) + QChar(0x00A0) + t;
        }
        return QDoubleSpinBox::textFromValue(v).replace(QLatin1Char('.'), QLatin1Char(','));
    }
};

// ---- The row

SliderRow::SliderRow(const QString& texte, double mini, double maxi, double defaut, double pas, QWidget* parent)
    : QWidget(parent), labelText(texte), minimum(mini), maximum(std::max(mini, maxi)), step(pas) {
    // std::clamp in borner() needs ordered bounds, so the maximum has been raised to at least the
    // minimum; a range given as 5 to 2 collapses to 5. The default is then brought into range.
    defaultValue = borner(defaut);
    setFixedHeight(theme::kSliderDeuxLignes ? 40 : 20);

    // On two lines, the label and the value share a strip above the track:
    // both are made in it, so that neither is restyled by a move.
    QWidget* bandeau = nullptr;
    if (theme::kSliderDeuxLignes) {
        bandeau = new QWidget(this);
        bandeau->setFixedHeight(18);
    }
    QWidget* hoteLibelle = bandeau != nullptr ? bandeau : this;
    labelArea = new QWidget(hoteLibelle);
    auto* lLibelle = new QHBoxLayout(labelArea);
    lLibelle->setContentsMargins(0, 0, 0, 0);
    lLibelle->setSpacing(6);
    dot = new QLabel(labelArea);
    dot->setObjectName(QStringLiteral("sliderRowDot"));
    dot->setFixedSize(10, 10);
    dot->hide();
    label = new QLabel(labelArea);
    label->setObjectName(QStringLiteral("sliderRowLabel"));
    lLibelle->addWidget(dot, 0, Qt::AlignVCenter);
    // The label takes the area's width (so that it can be measured and
    // shortened) and never widens the row.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lLibelle->addWidget(label, 1, Qt::AlignVCenter);
    // On one line the label column has a fixed width, so that the tracks of stacked rows line up.
    if (!theme::kSliderDeuxLignes) labelArea->setFixedWidth(84);
    theme::reappliquerApparence(label, [] {
        const theme::Jetons& j = theme::detail::gJetons;
        return theme::feuilleStyleTexte(QStringLiteral("QLabel"), j.txtlab, j.fontpetite, QString());
    });
    // The filter catches resizes and font changes, to shorten the text again, and the double-click
    // that resets.
    label->installEventFilter(this);

    if (!gFabriquePisteInstallee) {
        gFabriquePisteInstallee = true;
        QAccessible::installFactory(fabriquePisteCurseur);
    }

    track = new TrackSlider(this);
    track->setRange(position(minimum), position(maximum));
    // A step of 0.05 becomes 5 positions. A step under half a hundredth would round to 0 and leave
    // the arrow keys without effect, hence the minimum of 1.
    track->setSingleStep(std::max(1, int(std::lround(step * 100.0))));
    track->setPageStep(10 * track->singleStep());
    // value() is read when the callback runs, before the track applies its move.
    track->onGestureBegin = [this](bool flushFirst) { beginUserGestureAt(flushFirst, value()); };
    track->onStep = [this] { armDeferredCommit(); };
    track->onReset = [this] { resetToDefault(); };

    spin = new SignedSpin(hoteLibelle);
    // textFromValue() swaps the point for a comma, and typed text is brought back to this locale's
    // form before parsing.
    spin->setLocale(QLocale::c());
    spin->showSign = minimum < 0;
    spin->setDecimals(step < 1 ? 2 : 0);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setFixedWidth(46);
    spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The box then reports a typed number once it is complete, on Enter or loss of focus, rather
    // than at each digit. changementBoite() counts on this, since it commits at once.
    spin->setKeyboardTracking(false);
    spin->setFont(policeChiffresCurseur());
    spinEdit = spin->edition();
    SignedSpin* boite = spin;
    theme::attacherGesteApparence(spin, [boite] {
        boite->outlined = theme::detail::gTheme != 0;
        if (QLineEdit* e = boite->edition())
            e->setTextMargins(boite->outlined ? QMargins(0, -2, 4, 2) : QMargins(0, 0, 0, 0));
        boite->setFont(policeChiffresCurseur());
        boite->update();
    });

    if (theme::kSliderDeuxLignes) {
        auto* colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(0, 1, 0, 1);
        colonne->setSpacing(0);
        auto* lBandeau = new QHBoxLayout(bandeau);
        lBandeau->setContentsMargins(0, 0, 0, 0);
        lBandeau->setSpacing(6);
        lBandeau->addWidget(labelArea, 1);
        lBandeau->addWidget(spin, 0);
        colonne->addWidget(bandeau);
        colonne->addWidget(track, 1);
    } else {
        auto* ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(0, 1, 0, 1);
        ligne->setSpacing(0);
        ligne->addWidget(labelArea, 0);
        ligne->addSpacing(6);
        ligne->addWidget(track, 1);
        ligne->addSpacing(6);
        ligne->addWidget(spin, 0);
    }

    applyLabelText();
    refreshLabelToolTip();
    refreshAccessibility();

    syncing = true;
    valeur = defaultValue;
    spin->setValue(valeur);
    track->setValue(position(valeur));
    syncing = false;
    refreshValueTint();

    commitTimer = new QTimer(this);
    commitTimer->setSingleShot(true);
    commitTimer->setInterval(600);
    // Connected after the initial values are set, so building a row emits no valueChanged.
    connect(track, &QSlider::valueChanged, this, &SliderRow::syncFromSlider);
    connect(track, &QSlider::sliderReleased, this, &SliderRow::flushPendingCommit);
    connect(track, &QSlider::sliderPressed, this, [this] {
        // Rows without a clipping side don't poll the keyboard during a drag.
        if (clipSide == ecretage::Aucun) return;
        majOptionGeste();
        if (clipPollTimer != nullptr) clipPollTimer->start();
    });
    // Connected after flushPendingCommit(), so on release the value is committed before the
    // clipping preview ends.
    connect(track, &QSlider::sliderReleased, this, &SliderRow::majOptionGeste);
    connect(commitTimer, &QTimer::timeout, this, &SliderRow::flushPendingCommit);
    connect(spin, &QDoubleSpinBox::valueChanged, this, &SliderRow::changementBoite);
    connect(spin, &QAbstractSpinBox::editingFinished, this, &SliderRow::flushPendingCommit);
    spin->installEventFilter(this);
    // The inner line edit receives its own mouse and key events, so watching the box alone would
    // miss them.
    if (spinEdit != nullptr) spinEdit->installEventFilter(this);
}

SliderRow::~SliderRow() = default;

double SliderRow::borner(double v) const { return std::clamp(v, minimum, maximum); }

// Rounds rather than truncates: 0.29 × 100 is 28.999999999999996 in floating point and must give
// 29.
int SliderRow::position(double v) const { return int(std::lround(v * 100.0)); }

double SliderRow::value() const { return valeur; }

// For values set by the program: bounded, shown in both controls, without a signal or a gesture.
// An open gesture stays open and keeps its start value.
void SliderRow::setValue(double v) {
    syncing = true;
    valeur = borner(v);
    spin->setValue(valeur);
    track->setValue(position(valeur));
    syncing = false;
    refreshValueTint();
}

QString SliderRow::displayedLabel() const { return label->text(); }

void SliderRow::setLabel(const QString& texte) {
    if (texte == labelText) return;
    labelText = texte;
    applyLabelText();
    // The visible label may be shortened, so the tooltip and the accessible names must follow the
    // full text.
    refreshLabelToolTip();
    refreshAccessibility();
}

void SliderRow::poserOutilAvantLibelle(QWidget* outil) {
    auto* l = qobject_cast<QHBoxLayout*>(labelArea->layout());
    if (outil == nullptr || l == nullptr) return;
    outil->setParent(labelArea);
    l->insertWidget(0, outil, 0, Qt::AlignVCenter);
    // Reparenting a widget hides it, so it is shown again; the label then has less room and is
    // shortened anew.
    outil->show();
    applyLabelText();
}

void SliderRow::setBandColor(const QColor& couleur) {
    if (!couleur.isValid()) {
        dot->hide();
    } else {
        const QString nom = couleur.name(QColor::HexRgb);
        theme::reappliquerApparence(dot, [nom] { return QStringLiteral("background:%1; border-radius:%2px;").arg(nom).arg(5); });
        dot->show();
    }
    // Showing or hiding the dot changes the width left for the text.
    applyLabelText();
}

void SliderRow::setTrackGradient(const QList<std::pair<double, QColor>>& stops) {
    track->gradientStops = stops;
    track->update();
}

QList<std::pair<double, QColor>> SliderRow::trackGradient() const { return track->gradientStops; }

void SliderRow::setDefaultValue(double v) {
    // The current value stays as it is; what may change is whether it counts as modified.
    defaultValue = borner(v);
    refreshValueTint();
}

void SliderRow::resetToDefault() {
    // A value already at its default opens no gesture and emits nothing.
    if (valeur == defaultValue) return;
    // A pending gesture is committed first, so the reset is an edit of its own, starting from the
    // value shown now.
    beginUserGestureAt(true, value());
    syncing = true;
    valeur = defaultValue;
    spin->setValue(valeur);
    track->setValue(position(valeur));
    syncing = false;
    refreshValueTint();
    // valueChanged comes first; the flush then emits editingFinished, because the value differs
    // from the gesture's start.
    emit valueChanged(defaultValue);
    flushPendingCommit();
}

// ---- Gestures

void SliderRow::montrerSansSignal(double v) {
    // The track is left alone: beginUserGestureAt() puts the other value back before it returns.
    valeur = v;
    const QSignalBlocker bloque(spin);
    spin->setValue(v);
}

// Opens a gesture whose start value is `start`. With flushFirst, a gesture still open is committed
// before; without it, the open gesture goes on.
void SliderRow::beginUserGestureAt(bool flushFirst, double start) {
    if (flushFirst && gestureOpen) flushPendingCommit();
    // Here `start` is dropped in favour of the earlier one: two key steps from 1.0 to 1.1 and 1.2
    // form one gesture started at 1.0.
    if (gestureOpen) return;
    const double courante = valeur;
    // While the other rows commit, this row shows its value from before the
    // gesture: an owner reading every row then reads that one.
    if (courante != start) montrerSansSignal(start);
    // Runs before this gesture opens, so the other rows' editingFinished signals come out ahead of
    // this row's.
    commitDesAutresRangees();
    if (courante != start) montrerSansSignal(courante);
    gestureStart = start;
    gestureOpen = true;
    inscrire();
}

void SliderRow::beginUserGesture(bool flushFirst) { beginUserGestureAt(flushFirst, value()); }

void SliderRow::flushPendingCommit() {
    // The timer and the gesture are cleared first because desinscrireSiLibre() keeps a row listed
    // while either is active. It also means that a slot of editingFinished finds the gesture
    // closed and may start another.
    commitTimer->stop();
    if (gestureOpen) {
        gestureOpen = false;
        desinscrireSiLibre();
        // A drag from 1 to 3 and back to 1 ends without a commit.
        if (valeur != gestureStart) emit editingFinished();
        return;
    }
    desinscrireSiLibre();
}

void SliderRow::finishUserGesture() { flushPendingCommit(); }

// Drops the commit, not the value: valeur and both controls keep what they show, and
// editingFinished is not emitted.
void SliderRow::cancelPendingCommit() {
    commitTimer->stop();
    gestureOpen = false;
    desinscrireSiLibre();
}

void SliderRow::armDeferredCommit() {
    // Starting a running timer restarts it, so steps less than 600 ms apart share one commit.
    commitTimer->start();
    inscrire();
}

void SliderRow::commitDesAutresRangees() {
    QWidget* fenetre = window();
    RangeesEnAttente* attente = rangeesEnAttente(fenetre, false);
    if (attente == nullptr) return;
    // Iterates over a copy, because desinscrireSiLibre() removes rows from the list and slots of
    // editingFinished may add some.
    const QList<QPointer<SliderRow>> rangees = attente->rangees;
    for (const QPointer<SliderRow>& r : rangees) {
        // Skips rows already destroyed, this row, and rows that have since moved to another
        // window.
        if (r.isNull() || r == this || r->window() != fenetre) continue;
        r->commitTimer->stop();
        if (r->gestureOpen) {
            r->gestureOpen = false;
            r->desinscrireSiLibre();
            // The signal is the last use of the row in this pass, with its state already closed.
            if (r->valeur != r->gestureStart) emit r->editingFinished();
        } else {
            r->desinscrireSiLibre();
        }
    }
    // Rows destroyed while listed are cleared out here.
    attente->rangees.removeIf([](const QPointer<SliderRow>& r) { return r.isNull(); });
}

void SliderRow::inscrire() {
    QWidget* fenetre = window();
    // A row has one entry in its window's list, however often it opens a gesture or arms the
    // timer.
    if (inscrite && fenetreInscrite == fenetre) return;
    if (inscrite) desinscrireSiLibre();
    if (RangeesEnAttente* attente = rangeesEnAttente(fenetre, true)) {
        attente->rangees.append(this);
        inscrite = true;
        fenetreInscrite = fenetre;
    }
}

void SliderRow::desinscrireSiLibre() {
    // The row stays listed while its gesture is open or its timer runs, provided it is still in
    // the window where it was listed. After a move it leaves the old list even with a commit
    // pending.
    if (!inscrite || (gestureOpen && fenetreInscrite == window()) ||
        (commitTimer->isActive() && fenetreInscrite == window()))
        return;
    if (RangeesEnAttente* attente = rangeesEnAttente(fenetreInscrite, false)) attente->rangees.removeAll(this);
    inscrite = false;
    fenetreInscrite = nullptr;
}

void SliderRow::syncFromSlider(int pos) {
    if (syncing) return;
    syncing = true;
    spin->setValue(pos / 100.0);
    syncing = false;
    // Read back from the box, so the value is rounded to its decimals: with a step of 1, track
    // position 240 is 2.4 and becomes 2.
    valeur = spin->value();
    refreshValueTint();
    emit valueChanged(valeur);
}

void SliderRow::syncFromSpin(double v) {
    syncing = true;
    valeur = borner(v);
    spin->setValue(valeur);
    track->setValue(position(valeur));
    syncing = false;
    refreshValueTint();
    emit valueChanged(valeur);
}

void SliderRow::changementBoite(double v) {
    if (syncing) return;
    const double precedente = valeur;
    // Set before the gesture opens: beginUserGestureAt() shows `precedente` while the other rows
    // commit, then restores the value it found here.
    valeur = v;
    beginUserGestureAt(false, precedente);
    syncing = true;
    track->setValue(position(v));
    syncing = false;
    refreshValueTint();
    emit valueChanged(v);
    // A change from the box is a finished entry or step, so it is committed now, without the 600
    // ms delay.
    flushPendingCommit();
}

// ---- Appearance, label, tooltips

void SliderRow::refreshValueTint() {
    // Half a unit of the last decimal shown: 0.005 with two decimals, 0.5 with none. A value of
    // 1.003 against a default of 1 shows the same digits and is not tinted.
    const double seuil = 0.5 * std::pow(10.0, -spin->decimals());
    const bool modifie = std::abs(valeur - defaultValue) >= seuil;
    const QColor couleur = modifie ? theme::detail::gJetons.brandhi : theme::detail::gJetons.txt;
    // A drag calls this at each change, so the style is applied again when the colour differs and
    // not otherwise.
    if (couleur == tint) return;
    tint = couleur;
    theme::reappliquerApparence(spin, [modifie] {
        const theme::Jetons& j = theme::detail::gJetons;
        return theme::feuilleStyleTexte(QStringLiteral("QDoubleSpinBox"), modifie ? j.brandhi : j.txt, j.fontvaleur,
                                        QStringLiteral("background:transparent;border:none;padding:0;"));
    });
}

void SliderRow::applyLabelText() {
    int largeur = label->contentsRect().width();
    // Before the first layout the label has no useful width. The fallback is the 84 px column, or
    // 68 once the dot (10) and the spacing (6) are taken off.
    if (largeur <= 1) largeur = dot->isHidden() ? 84 : 68;
    // Starts from the full label rather than the displayed one, so a wider row gets its complete
    // text back.
    const QString texte = abbreviate(labelText, largeur, label->fontMetrics());
    if (label->text() != texte) label->setText(texte);
}

void SliderRow::refreshLabelToolTip() {
    QStringList lignes{labelText};
    // The row's own tooltip follows the full label, unless it repeats it. Setting the label's
    // tooltip sends no ToolTipChange to the row, so event() is not entered again.
    if (!toolTip().isEmpty() && toolTip() != labelText) lignes << toolTip();
    lignes << tr("Double-clic\u00a0: réinitialiser");
    label->setToolTip(lignes.join(QLatin1Char('\n')));
}

void SliderRow::refreshAccessibility() {
    track->setAccessibleName(labelText);
    spin->setAccessibleName(labelText);
    track->setAccessibleDescription(
        !toolTip().isEmpty() && toolTip() != labelText
            ? toolTip()
            : tr("Glisser pour régler, avec Alt pour un réglage fin, flèches pour un cran, Maj et flèches pour un pas "
                 "large, double-clic sur le libellé ou la piste pour réinitialiser."));
    spin->setAccessibleDescription(
        tr("Valeur numérique du réglage, saisie directe au clavier, avec virgule ou point, flèches haut et bas pour "
           "un cran."));
}

bool SliderRow::focusRingVisible() const { return track->hasFocus() && track->focusRingShown; }

// Tries the full text, then the known short form, then initials, then three-letter words, and
// returns the first that fits; an ellipsis is the last resort. A width of zero or less returns the
// text untouched.
QString SliderRow::abbreviate(const QString& text, int width, const QFontMetrics& metrics) {
    auto tient = [&](const QString& t) { return metrics.horizontalAdvance(t) <= width; };
    if (width <= 0 || tient(text)) return text;
    QString t = text;
    const auto connue = formesCourtesCurseur().constFind(text);
    if (connue != formesCourtesCurseur().constEnd() && !connue->isEmpty()) {
        if (tient(*connue)) return *connue;
        // Too wide even so, but the cuts below start from this shorter form.
        t = *connue;
    }
    QStringList mots = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int n = int(mots.size());
    if (n >= 2) {
        // Words are cut to their initial from the left, sparing the last and those under three
        // letters. "Teinte des ombres" has the short form "Teinte ombres", which becomes "T.
        // ombres" here.
        for (int i = 0; i < n - 1; ++i) {
            if (mots[i].size() < 3) continue;
            mots[i] = mots[i].left(1) + QLatin1Char('.');
            const QString joint = mots.join(QLatin1Char(' '));
            if (tient(joint)) return joint;
        }
    }
    // Still too wide: words of five letters or more are cut to three, from the right, so "T.
    // ombres" becomes "T. omb.".
    for (int i = n - 1; i >= 0; --i) {
        if (mots[i].size() < 5) continue;
        mots[i] = mots[i].left(3) + QLatin1Char('.');
        const QString joint = mots.join(QLatin1Char(' '));
        if (tient(joint)) return joint;
    }
    return metrics.elidedText(mots.join(QLatin1Char(' ')), Qt::ElideRight, width);
}

// ---- Clipping view while dragging

void SliderRow::setEcretageAuGeste(ecretage::Cote cote) {
    clipSide = cote;
    if (cote != ecretage::Aucun && clipPollTimer == nullptr) {
        clipPollTimer = new QTimer(this);
        // Pressing or releasing Alt with the mouse still sends the track no move event, so the
        // keyboard is polled during the drag.
        clipPollTimer->setInterval(40);
        connect(clipPollTimer, &QTimer::timeout, this, &SliderRow::majOptionGeste);
    }
    // Applied at once, so removing the side during a drag ends a preview on show.
    majOptionGeste();
}

void SliderRow::poserLecteurModificateurs(std::function<Qt::KeyboardModifiers()> lecteur) {
    // Replaces the system's keyboard query in majOptionGeste(); an empty function brings that
    // query back.
    lecteurModificateurs = std::move(lecteur);
}

void SliderRow::majOptionGeste() {
    // A track hidden or disabled in mid-drag counts as released, which ends the preview.
    const bool tenue = track->isSliderDown() && track->isVisible() && track->isEnabled();
    bool voulu = false;
    if (tenue && clipSide != ecretage::Aucun) {
        // queryKeyboardModifiers() asks for the keyboard's present state, whereas
        // keyboardModifiers() would give the one known from the last event.
        const Qt::KeyboardModifiers m =
            lecteurModificateurs ? lecteurModificateurs() : QGuiApplication::queryKeyboardModifiers();
        voulu = m.testFlag(Qt::AltModifier);
    }
    // The poll started on sliderPressed ends here.
    if (!tenue && clipPollTimer != nullptr) clipPollTimer->stop();
    // The signal marks changes of state, not each poll.
    if (voulu == clipPreviewShown) return;
    clipPreviewShown = voulu;
    emit apercuEcretageGeste(voulu ? clipSide : ecretage::Aucun);
}

// ---- Events

bool SliderRow::event(QEvent* e) {
    if (e->type() == QEvent::ToolTipChange) {
        refreshLabelToolTip();
        refreshAccessibility();
    } else if (e->type() == QEvent::ParentChange && inscrite && fenetreInscrite != window()) {
        // Moved to another window with its commit pending: listed there.
        QPointer<QWidget> ancienne = fenetreInscrite;
        if (RangeesEnAttente* attente = rangeesEnAttente(ancienne, false)) attente->rangees.removeAll(this);
        inscrite = false;
        fenetreInscrite = nullptr;
        // A commit still pending is found by gestures that begin in the new window.
        inscrire();
    }
    return QWidget::event(e);
}

// Sends the undo and redo keys to the window's actions instead of the line edit's own text
// history. Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress, and the action
// runs at that second event.
bool SliderRow::toucheAnnulerRetablir(QObject* watched, QEvent* e) {
    auto* touche = static_cast<QKeyEvent*>(e);
    const QKeySequence sequence(QKeyCombination(touche->modifiers(), Qt::Key(touche->key())));
    const QList<QKeySequence> annuler = QKeySequence::keyBindings(QKeySequence::Undo);
    const QList<QKeySequence> retablir = QKeySequence::keyBindings(QKeySequence::Redo);
    const QList<QKeySequence>* liaisons = nullptr;
    const char* nom = nullptr;
    if (annuler.contains(sequence)) {
        liaisons = &annuler;
        nom = "menuAnnuler";
    } else if (retablir.contains(sequence)) {
        liaisons = &retablir;
        nom = "menuRetablir";
    } else {
        return false;
    }
    auto porteLaTouche = [liaisons](const QAction* a) {
        for (const QKeySequence& s : a->shortcuts())
            if (liaisons->contains(s)) return true;
        return false;
    };
    QAction* action = nullptr;
    if (QWidget* fenetre = window()) {
        QAction* nommee = fenetre->findChild<QAction*>(QLatin1String(nom));
        // The named action is taken if it carries the key; otherwise the search climbs from the
        // row through its parents' actions.
        if (nommee != nullptr && porteLaTouche(nommee)) action = nommee;
    }
    for (QWidget* w = this; action == nullptr && w != nullptr; w = w->parentWidget()) {
        for (QAction* a : w->actions())
            if (porteLaTouche(a)) {
                action = a;
                break;
            }
    }
    // Without a matching action the key is left to the line edit.
    if (action == nullptr) return false;
    e->accept();
    if (e->type() == QEvent::KeyPress) {
        Q_UNUSED(watched);
        // The order matters: typed text becomes the value and is committed before the action runs,
        // so an undo sees this edit as done.
        spin->interpretText();
        flushPendingCommit();
        action->trigger();
    }
    return true;
}

bool SliderRow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == label) {
        if (e->type() == QEvent::Resize || e->type() == QEvent::FontChange) {
            // The abbreviation depends on both the width and the font.
            applyLabelText();
        } else if (e->type() == QEvent::MouseButtonDblClick &&
                   static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            resetToDefault();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    if (watched == spin || (spinEdit != nullptr && watched == spinEdit)) {
        switch (e->type()) {
            case QEvent::ShortcutOverride:
                if (toucheAnnulerRetablir(watched, e)) return true;
                break;
            case QEvent::KeyPress: {
                if (toucheAnnulerRetablir(watched, e)) return true;
                const Qt::KeyboardModifiers m = static_cast<QKeyEvent*>(e)->modifiers();
                // The filter runs before the box handles the key, so the gesture starts from the
                // old value. Ctrl, Alt and Meta combinations, such as copying, open none.
                if (!(m & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) beginUserGestureAt(false, value());
                break;
            }
            case QEvent::MouseButtonPress:
                // A click in the box commits an open gesture first, as a press on the track does.
                if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) beginUserGestureAt(true, value());
                break;
            case QEvent::Wheel:
                beginUserGestureAt(false, value());
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace vantorel

#include "moc_slider_row.cpp"
