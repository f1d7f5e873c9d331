/*
 * Drives a widget's opacity from an animated scalar. Each change of the value in
 * FonduSuperposition, animated or immediate, runs its callback, which for FonduSurface is suivre:
 * it passes the value to the opacity effect and hides the widget once a requested fade-out reaches
 * its end. The flags must therefore be set before the value moves, since a jump runs suivre before
 * the call returns.
 */
#include "ui/shell/widgets/fondu_surface.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/preuve.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <mutex>

namespace vantorel {

FonduSuperposition::FonduSuperposition(std::function<void()> rappel) : rappel_(std::move(rappel)) {
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, &animation_, [this](const QVariant& v) {
        valeur_ = v.toDouble();
        if (rappel_) rappel_();
    });
}

FonduSuperposition::~FonduSuperposition() {
    // The animation goes first: no callback may run on a half-destroyed owner.
    animation_.stop();
    QObject::disconnect(&animation_, nullptr, nullptr, nullptr);
}

bool FonduSuperposition::animationsInertes() {
    static std::once_flag once;
    static bool inertes = false;
    std::call_once(once, [] { inertes = modePreuveActif(); });
    return inertes;
}

void FonduSuperposition::poser(double valeur) {
    animation_.stop();
    valeur_ = cible_ = valeur;
    if (rappel_) rappel_();
}

void FonduSuperposition::animerVers(int ms, double cible) {
    // A value already at its target still goes through poser, so the callback runs and a pending
    // hide is carried out.
    if (ms <= 0 || animationsInertes() || reglages::reduireLesAnimations() || valeur_ == cible) {
        poser(cible);
        return;
    }
    animation_.stop();
    cible_ = cible;
    // Starting from the present value lets a fade reverse without a jump: a fade-out caught at 0.6
    // goes back from 0.6 to 1.
    animation_.setStartValue(valeur_);
    animation_.setEndValue(cible);
    animation_.setDuration(ms);
    animation_.start();
}

FonduSurface::FonduSurface(QWidget* widget)
    : QObject(widget), widget_(widget), fondu_([this] { suivre(); }) {
    effet_ = new QGraphicsOpacityEffect(widget);
    effet_->setOpacity(1.0);
    effet_->setEnabled(false);
    widget->setGraphicsEffect(effet_);
    // Comes after the effect is created, because poser calls suivre, which uses effet_.
    fondu_.poser(1.0);
}

FonduSurface::~FonduSurface() = default;

void FonduSurface::suivre() {
    const double v = fondu_.valeur();
    effet_->setOpacity(v);
    effet_->setEnabled(v < 0.999);
    if (masquerApresFondu_ && v <= 0.004) {
        // Cleared before hide, so that code reacting to the hiding sees the final state and later
        // values do not hide the widget again.
        masquerApresFondu_ = false;
        enDisparition = false;
        widget_->hide();
        widget_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

void FonduSurface::apparaitre() {
    enDisparition = false;
    // Cancelled before the value moves: poser(0.0) below would otherwise look to suivre like the
    // end of a fade-out.
    masquerApresFondu_ = false;
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (widget_->isHidden()) {
        if (!FonduSuperposition::animationsInertes() && !reglages::reduireLesAnimations()) fondu_.poser(0.0);
        widget_->show();
    }
    fondu_.animerVers(120, 1.0);
}

void FonduSurface::disparaitre() {
    if (widget_->isHidden()) return;
    enDisparition = true;
    masquerApresFondu_ = true;
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    fondu_.animerVers(180, 0.0);
}

void FonduSurface::masquerAussitot() {
    enDisparition = false;
    // With the pending hide cancelled, suivre only updates the effect, and the hiding is done
    // once, below.
    masquerApresFondu_ = false;
    fondu_.poser(0.0);
    widget_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    widget_->hide();
}

} // namespace vantorel
