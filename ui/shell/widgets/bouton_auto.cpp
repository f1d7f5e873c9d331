/*
 * Tells a click from a long press with a single-shot timer that a left press starts and the
 * release stops. If the timer fires first, it opens the menu and sets appuiLong_, which makes the
 * release end without a click. Right clicks and the menu keys open the same menu directly.
 */
#include "ui/shell/widgets/bouton_auto.h"
#include "ui/shell/widgets/options_widgets.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace vantorel {

BoutonAuto::BoutonAuto(QWidget* parent) : QToolButton(parent) {
    setMouseTracking(true);
    minuterie_ = new QTimer(this);
    minuterie_->setSingleShot(true);
    minuterie_->setInterval(450);
    connect(minuterie_, &QTimer::timeout, this, [this] {
        appuiLong_ = true;
        setDown(false);
        ouvrirMenu();
    });
}

BoutonAuto::~BoutonAuto() = default;

bool BoutonAuto::ouvrirMenu() {
    QMenu* menu = fournisseurMenu ? fournisseurMenu() : nullptr;
    if (menu == nullptr) return false;
    // popup returns at once, so the provider must keep the menu alive after this call.
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    return true;
}

void BoutonAuto::mousePressEvent(QMouseEvent* event) {
    // Cleared here as well as on release, because an open menu can receive the release in the
    // button's place.
    appuiLong_ = false;
    if (event->button() == Qt::LeftButton) {
        minuterie_->start();
    } else if (event->button() == Qt::RightButton) {
        ouvrirMenu();
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void BoutonAuto::mouseReleaseEvent(QMouseEvent* event) {
    minuterie_->stop();
    if (appuiLong_) {
        appuiLong_ = false;
        setDown(false);
        event->accept();
        return;  // the press opened the menu: no click
    }
    QToolButton::mouseReleaseEvent(event);
}

void BoutonAuto::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier))) {
        ouvrirMenu();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void BoutonAuto::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    // Proof hook of the screen tests, once per process.
    static bool fait = false;
    if (fait || objectName().isEmpty()) return;
    if (options_widgets::preuvePanneauAuto() != objectName()) return;
    // Set only once the name matches, so that other buttons shown earlier do not use up the single
    // run.
    fait = true;
    QPointer<BoutonAuto> moi(this);
    QTimer::singleShot(400, this, [moi] {
        if (moi && moi->isVisible()) moi->click();
    });
}

} // namespace vantorel

#include "moc_bouton_auto.cpp"
