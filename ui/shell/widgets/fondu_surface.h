#pragma once
// Fades of floating surfaces (job cards, passengers, bubbles): an animated
// scalar from 0 to 1, and the fader of one widget through an opacity effect
// that hides the widget at the end of a fade-out. Interface thread only.

#include <QObject>
#include <QVariantAnimation>

#include <functional>

class QGraphicsOpacityEffect;
class QWidget;

namespace vantorel {

// A value in 0..1 animated with an in-out quadratic curve; `rappel` runs after
// every change of the value.
class FonduSuperposition {
public:
    explicit FonduSuperposition(std::function<void()> rappel = {});
    ~FonduSuperposition();
    FonduSuperposition(const FonduSuperposition&) = delete;
    FonduSuperposition& operator=(const FonduSuperposition&) = delete;

    // Animates from the current value to `cible` over `ms` milliseconds. With
    // inert or reduced animations, or a duration of 0 or less, the value jumps
    // to the target at once (one call of the callback).
    void animerVers(int ms, double cible);
    // Stops any animation and sets the value at once (one call of the callback).
    void poser(double valeur);

    double valeur() const { return valeur_; }
    double cible() const { return cible_; }
    bool anime() const { return animation_.state() == QAbstractAnimation::Running; }

    // True in the proof and snapshot modes; decided once per process.
    static bool animationsInertes();

private:
    std::function<void()> rappel_;
    QVariantAnimation animation_;
    double valeur_ = 0.0;
    double cible_ = 0.0;
};

// The fader of one widget, a child of that widget (destroyed with it). Its
// opacity effect is enabled only while the opacity is below 0.999.
class FonduSurface : public QObject {
public:
    explicit FonduSurface(QWidget* widget);
    ~FonduSurface() override;

    // Shows the widget (from opacity 0 when it was hidden and animations run)
    // and fades it in over 120 ms; cancels a running fade-out.
    void apparaitre();
    // Fades out over 180 ms, letting clicks through, then hides the widget.
    // Nothing when the widget is already hidden.
    void disparaitre();
    // Hides at once, opacity 0, no animation.
    void masquerAussitot();

    QWidget* widget() const { return widget_; }
    double opacite() const { return fondu_.valeur(); }
    QGraphicsOpacityEffect* effet() const { return effet_; }

    // True from disparaitre until the widget is hidden, or until apparaitre
    // or masquerAussitot.
    bool enDisparition = false;

private:
    void suivre();

    QWidget* widget_;
    QGraphicsOpacityEffect* effet_ = nullptr;
    FonduSuperposition fondu_;
    bool masquerApresFondu_ = false;
};

} // namespace vantorel
