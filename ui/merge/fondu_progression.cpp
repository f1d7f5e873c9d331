/*
 * Fills the bar, then hides it either at once or when an opacity animation ends.
 */
#include "ui/merge/fondu_progression.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/preuve.h"

namespace vantorel {

void estomperProgression(QProgressBar* barre) {
    if (!barre) return;
    barre->setValue(barre->maximum());
    // Proof mode is read once, on the first call, while the reduced-animation setting is read
    // again each time.
    static const bool preuve = modePreuveActif();
    if (preuve || reglages::reduireLesAnimations()) {
        barre->hide();
        return;
    }
    auto* effet = new QGraphicsOpacityEffect(barre);
    effet->setOpacity(1.0);
    barre->setGraphicsEffect(effet);
    auto* animation = new QPropertyAnimation(effet, "opacity", barre);
    animation->setDuration(180);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QProgressBar> suivie(barre);
    QPointer<QGraphicsOpacityEffect> effetSuivi(effet);
    QObject::connect(animation, &QPropertyAnimation::finished, barre, [suivie, effetSuivi] {
        // A new run may have removed or replaced this effect during the fade. The bar then belongs
        // to that run and must not be hidden here.
        if (!suivie || !effetSuivi || suivie->graphicsEffect() != effetSuivi) return;
        suivie->hide();
        suivie->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace vantorel
