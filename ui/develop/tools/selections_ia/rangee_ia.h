#pragma once
// The clickable header row of a module card (and of the depth-light block's
// foldable rows): a title, an open/closed mark, an activity mark and a hover
// fill that eases in and out, painted to line up with the collapsible section
// headers in every theme. It only paints and reports clicks. Interface thread
// only.

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>

namespace vantorel {

class RangeeIA : public QAbstractButton {
    Q_OBJECT

public:
    // Fixed height 30, pointing hand, tab focus, expanding horizontally.
    explicit RangeeIA(const QString& titre, QWidget* parent = nullptr);
    ~RangeeIA() override;

    const QString& titre() const { return titre_; }
    bool ouverte() const { return ouverte_; }
    bool point() const { return point_; }
    // Hover amount 0..1 as painted.
    double survol() const { return survol_; }
    bool animationEnCours() const { return animSurvol_.state() == QAbstractAnimation::Running; }

    // Each repaints when the value changes.
    void setOuverte(bool ouverte);
    void setPoint(bool point);

    // Application font at size token 1: studio weight 500 as written;
    // classic weight 700 in capitals, letter spacing 104 %.
    QFont policeTitre() const;

    // Eases the hover amount to `cible` over 120 ms; at once in proof mode or
    // with reduced animations.
    void viserSurvol(double cible);

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString titre_;
    bool ouverte_ = false;
    bool point_ = false;
    double survol_ = 0.0;
    QVariantAnimation animSurvol_;
};

} // namespace vantorel
