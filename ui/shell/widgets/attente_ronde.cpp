/*
 * Turns a small ring by real elapsed time. Showing the widget restarts the clock and a 40 ms
 * timer, so time spent hidden never moves the arc. Each tick adds to the angle and requests a
 * repaint, which draws with the current theme tokens.
 */
#include "ui/shell/widgets/attente_ronde.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantorel {

AttenteRonde::AttenteRonde(const QString& texte, QWidget* parent, int taille) : QWidget(parent) {
    setObjectName(QStringLiteral("attenteRonde"));
    setFixedSize(taille, taille);
    setAttribute(Qt::WA_StyledBackground, false);
    setToolTip(texte);
    setAccessibleName(texte);
    minuteur_.setInterval(40);
    connect(&minuteur_, &QTimer::timeout, this, &AttenteRonde::pas);
}

AttenteRonde::~AttenteRonde() = default;

bool AttenteRonde::inerte() {
    return FonduSuperposition::animationsInertes() || reglages::reduireLesAnimations();
}

void AttenteRonde::showEvent(QShowEvent* evenement) {
    QWidget::showEvent(evenement);
    if (inerte()) return;
    chrono_.start();
    minuteur_.start();
}

void AttenteRonde::hideEvent(QHideEvent* evenement) {
    minuteur_.stop();
    QWidget::hideEvent(evenement);
}

void AttenteRonde::pas() {
    // Tested again on each tick, so a ring already on screen stops when animations are switched
    // off; the next show may start it again.
    if (inerte()) {
        minuteur_.stop();
        return;
    }
    if (!chrono_.isValid()) chrono_.start();
    // A stalled interface thread turns the arc by at most 60 degrees.
    const qint64 etape = std::min<qint64>(chrono_.restart(), 250);
    if (etape < 1) return;
    // A normal 40 ms tick adds 40 x 360 / 1500 = 9.6 degrees; fmod brings 355 + 9.6 back to 4.6.
    angle_ = std::fmod(angle_ + double(etape) * 360.0 / 1500.0, 360.0);
    update();
}

void AttenteRonde::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const theme::Jetons& j = theme::detail::gJetons;
    theme::peindreRondAttente(p, QRectF(0, 0, width(), height()), j.bord, j.txtdim, angle_, 1.5);
}

} // namespace vantorel

#include "moc_attente_ronde.cpp"
