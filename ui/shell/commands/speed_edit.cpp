/*
 * Turns key and mouse events into a drag that changes one parameter, with a label showing the
 * running total. The event filter is the entry point: a key press starts the drag through the
 * registry, mouse moves recompute the total, and a release, a timer or a loss of activation ends
 * it. The drag flag, held key, parameter, step, start position and total are shared state, filled
 * in when a drag begins and read until it ends. The endings shown here go through one private
 * method, which stops the timer, sends the final value if asked and hides the label.
 */
#include "ui/shell/commands/speed_edit.h"

#include "ui/shell/commands/command_registry.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <climits>
#include <cmath>

namespace vantorel {

namespace {

// A colour name carries no alpha, so a translucent colour takes the rgba form: black with alpha 23
// is about 9 % opaque, and its plain name would paint solid black.
QString couleurCssVitesse(const QColor& c) {
    return c.alpha() == 255 ? c.name() : theme::rgbaCss(c, c.alphaF());
}

// The theme globals are read on each call, so a sheet built after a theme change has the new
// colours. The selector has to match the object name given to the label in the constructor.
QString feuilleSurimpression() {
    using namespace theme::detail;
    QColor bord;
    if (gTheme == 0) {
        bord = gJetons.bord;
    } else {
        bord = gTheme == 2 ? QColor(0, 0, 0, 23) : QColor(255, 255, 255, 23);
    }
    return QStringLiteral("#speedEditOverlay { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                          "padding: 8px 16px; font-weight: 600; }")
        .arg(theme::rgbaCss(gJetons.island, 0.92), gJetons.txt.name(), couleurCssVitesse(bord));
}

// Typing is never taken over.
bool saisieEnCoursVitesse() {
    QWidget* f = QApplication::focusWidget();
    if (!f) return false;
    if (qobject_cast<QLineEdit*>(f) || qobject_cast<QAbstractSpinBox*>(f) || qobject_cast<QTextEdit*>(f) ||
        qobject_cast<QPlainTextEdit*>(f))
        return true;
    // A combo box counts as typing only when it is editable; on a fixed list, or with no focused
    // widget, speed edit may act.
    const auto* combo = qobject_cast<QComboBox*>(f);
    return combo && combo->isEditable();
}

// The bounds are tested before the cast because converting an out-of-range double to int is
// undefined. 1919.6 gives 1920 and -2.5 gives -3.
int xEntierVitesse(double x) {
    const double arrondi = std::round(x);  // halves away from zero
    if (arrondi >= double(INT_MAX)) return INT_MAX;
    if (arrondi <= double(INT_MIN)) return INT_MIN;
    return int(arrondi);
}

} // namespace

// The timer is created before the early return because ending a drag stops it even when there is
// no watched widget. In that case there is no label and no mouse grab, but drags still run.
SpeedEdit::SpeedEdit(CommandRegistry* registry, QWidget* watched, QObject* parent)
    : QObject(parent), registry_(registry), watched_(watched) {
    relachement_ = new QTimer(this);
    relachement_->setSingleShot(true);
    relachement_->setInterval(kAttenteRepetitionMs);
    connect(relachement_, &QTimer::timeout, this, &SpeedEdit::relacherMaintenant);
    if (!watched) return;
    auto* overlay = new QLabel(watched);
    overlay->setObjectName(QStringLiteral("speedEditOverlay"));
    // The label sits over the watched widget, so it lets mouse events through to what lies
    // beneath.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setAlignment(Qt::AlignCenter);
    overlay->hide();
    theme::reappliquerApparence(overlay, feuilleSurimpression);
    overlay_ = overlay;
}

void SpeedEdit::setActiveContextPredicate(std::function<bool()> predicate) { activeContext_ = std::move(predicate); }

void SpeedEdit::setAdjuster(std::function<void(const QString&, double, bool)> adjuster) {
    adjuster_ = std::move(adjuster);
}

bool SpeedEdit::contextActive() const { return activeContext_ && activeContext_(); }

// During a drag only a marked repeat of the held key is taken; other presses are left to the
// application. Outside one, a repeat never starts a drag, so a key already held when the context
// becomes active has to be pressed again.
bool SpeedEdit::keyPressed(const QKeySequence& key, bool autoRepeat, int x) {
    if (dragging_) return autoRepeat && key == heldKey_;
    if (autoRepeat || !contextActive() || !registry_) return false;
    const QString id = registry_->speedEditForKey(key);
    if (id.isEmpty()) return false;
    beginDrag(id, x);
    return dragging_;
}

bool SpeedEdit::keyReleased(const QKeySequence& key) {
    if (!dragging_ || key != heldKey_) return false;
    finir(true);
    return true;
}

// The command's fields are copied, so the drag doesn't depend on the registry entry after this
// call. The key to wait for is the command's own shortcut, which also holds for a drag started
// without a press. An unknown id changes nothing.
void SpeedEdit::beginDrag(const QString& commandId, int x) {
    const CommandRegistry::Command* c = registry_ ? registry_->find(commandId) : nullptr;
    if (!c) return;
    dragging_ = true;
    commandId_ = c->id;
    heldKey_ = c->shortcut;
    paramId_ = c->paramId;
    label_ = c->label;
    step_ = c->step;
    startX_ = x;
    accumulated_ = 0.0;
    updateOverlay();
}

// Checks what beginDrag doesn't: no drag running, an active context and a command whose kind is 1.
// The mouse is not grabbed here.
bool SpeedEdit::armCommand(const QString& commandId, int x) {
    if (dragging_ || !contextActive() || !registry_) return false;
    const CommandRegistry::Command* c = registry_->find(commandId);
    if (!c || c->kind != 1) return false;
    beginDrag(commandId, x);
    return dragging_;
}

void SpeedEdit::mouseMovedTo(int x) {
    if (!dragging_) return;
    // The total is always taken from the start position, not added up move by move, so no error
    // builds up: with step 0.01 and start 400, x = 460 gives 0.60 and a return to 400 gives 0.
    // Subtracting as doubles avoids int overflow at extreme positions.
    accumulated_ = step_ * (double(x) - double(startX_));
    updateOverlay();
    if (adjuster_) adjuster_(paramId_, accumulated_, false);
    emit adjusted(paramId_, accumulated_, false);
}

void SpeedEdit::endDrag(bool commit) {
    if (dragging_) finir(commit);
}

// Stopping the timer first keeps a pending release from ending a later drag. The receivers are
// called while the drag flag is still set; without a commit neither hears of the ending. A commit
// resends the last total, which is 0 if the mouse never moved.
void SpeedEdit::finir(bool commit) {
    relachement_->stop();
    if (commit) {
        if (adjuster_) adjuster_(paramId_, accumulated_, true);
        emit adjusted(paramId_, accumulated_, true);
    }
    dragging_ = false;
    if (overlay_) overlay_->hide();
}

void SpeedEdit::updateOverlay() {
    if (!overlay_ || !watched_) return;
    overlay_->setText(QStringLiteral("%1   Δ %2").arg(label_, QString::asprintf("%+0.2f", accumulated_)));
    // The size must follow the new text before the position is computed. In a 1000 x 800 widget, a
    // 200 x 40 label lands at (400, 620); the lower bound of 0 keeps a label wider than the widget
    // from starting off its left edge.
    overlay_->adjustSize();
    const int x = std::max(0, (watched_->width() - overlay_->width()) / 2);
    const int y = std::max(0, int(watched_->height() * 0.8) - overlay_->height() / 2);
    overlay_->move(x, y);
    overlay_->show();
    overlay_->raise();
}

void SpeedEdit::relacherMaintenant() {
    if (!dragging_) return;
    finir(true);
    // A drag armed without a key press holds no grab, and another widget may own the mouse, so
    // only the watched widget's own grab is released.
    if (watched_ && QWidget::mouseGrabber() == watched_) watched_->releaseMouse();
}

// The event must be a key press or a shortcut override, since the cast is unchecked. Shift+E is
// refused, while the keypad flag is ignored.
bool SpeedEdit::toucheSimple(const QEvent* evenement) const {
    const auto* touche = static_cast<const QKeyEvent*>(evenement);
    if (saisieEnCoursVitesse()) return false;
    return (touche->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool SpeedEdit::eventFilter(QObject* objet, QEvent* evenement) {
    switch (evenement->type()) {
    case QEvent::KeyPress: {
        if (!toucheSimple(evenement)) return false;
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        if (relachement_->isActive()) {
            // The held key pressed again at the instant of its release is a
            // repeat: the drag goes on. Anything else: the release was real.
            const bool repetition = QKeySequence(touche->key()) == heldKey_ &&
                                    (touche->isAutoRepeat() || touche->timestamp() == instantRelachement_);
            if (repetition) {
                relachement_->stop();
                return true;
            }
            // For a release stamped 5000, a press stamped 5000 continues the drag, but an unmarked
            // one at 5030 arrives here: the old drag is committed first, then the same press may
            // start a new one below.
            relacherMaintenant();
        }
        // keyPressed also returns true for repeats, so the earlier state tells a real start, the
        // only case that grabs the mouse.
        const bool avant = dragging_;
        if (!keyPressed(QKeySequence(touche->key()), touche->isAutoRepeat(), QCursor::pos().x())) return false;
        if (!avant && dragging_ && watched_) watched_->grabMouse();
        return true;
    }
    case QEvent::ShortcutOverride: {
        // Shortcuts are matched before the press is delivered: a speed-edit
        // key that is also an action's shortcut must still reach the press.
        if (!toucheSimple(evenement)) return false;
        auto* touche = static_cast<QKeyEvent*>(evenement);
        const QKeySequence sequence(touche->key());
        // Outside a drag these are the same conditions as in keyPressed, so an override is claimed
        // only for a press that would be taken.
        const bool nous = dragging_ ? sequence == heldKey_
                                    : !touche->isAutoRepeat() && registry_ && contextActive() &&
                                          !registry_->speedEditForKey(sequence).isEmpty();
        if (!nous) return false;
        touche->accept();
        return true;
    }
    case QEvent::KeyRelease: {
        if (!dragging_) return false;
        const auto* touche = static_cast<QKeyEvent*>(evenement);
        if (touche->isAutoRepeat()) return true;
        // Modifiers are not examined on release: letting go of the key with Shift down still ends
        // the drag.
        if (QKeySequence(touche->key()) != heldKey_) return false;
        if (touche->timestamp() != 0) {
            // May be the first half of an unmarked repeat: the next press says.
            instantRelachement_ = touche->timestamp();
            // The drag stays open while the timer runs; if no key press settles it first, the
            // timeout commits.
            relachement_->start();
            return true;
        }
        // No server time to pair it with: taken as it comes.
        relacherMaintenant();
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging_) return false;
        // After a release that may be real, the value no longer follows.
        if (!relachement_->isActive())
            mouseMovedTo(xEntierVitesse(static_cast<QMouseEvent*>(evenement)->globalPosition().x()));
        return true;
    }
    case QEvent::ApplicationStateChange:
    case QEvent::WindowDeactivate: {
        // The key release may never come: end without the commit.
        if (!dragging_) return false;
        // Any application state other than active counts as a loss, but a window deactivation
        // counts only for the watched widget's own top-level window, as this filter may see events
        // of others.
        const bool perdue =
            evenement->type() == QEvent::ApplicationStateChange
                ? static_cast<QApplicationStateChangeEvent*>(evenement)->applicationState() != Qt::ApplicationActive
                : watched_ && objet == watched_->window();
        if (perdue && relachement_->isActive()) {
            relacherMaintenant();  // the key was released before: its commit stands
        } else if (perdue) {
            finir(false);
            if (watched_ && QWidget::mouseGrabber() == watched_) watched_->releaseMouse();
        }
        // The event is only observed, so its normal receivers still get it.
        return false;
    }
    default:
        return false;
    }
}

} // namespace vantorel

#include "moc_speed_edit.cpp"
