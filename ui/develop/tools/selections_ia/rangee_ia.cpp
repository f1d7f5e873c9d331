/*
 * Paints a clickable header row and eases its hover fill, leaving the click handling to the button
 * base class. Entering or leaving the row calls viserSurvol, whose animation writes the hover
 * amount step by step and asks for a repaint. The setters for the open and activity marks likewise
 * only store a value and repaint. paintEvent then draws everything from that state and the current
 * theme, from the background up to the focus ring.
 */
#include "ui/develop/tools/selections_ia/rangee_ia.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

bool rangeePreuve() {
    // Read once, on the first call; a later change of the mode is not seen by the rows.
    static const bool preuve = modePreuveActif();
    return preuve;
}

}  // namespace

RangeeIA::RangeeIA(const QString& titre, QWidget* parent) : QAbstractButton(parent), titre_(titre) {
    setText(titre);
    setAccessibleName(titre);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    animSurvol_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&animSurvol_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The animation's sole effect is on survol_, so painting never has to ask whether an
        // animation is running.
        survol_ = v.toDouble();
        update();
    });
}

RangeeIA::~RangeeIA() = default;

void RangeeIA::setOuverte(bool ouverte) {
    if (ouverte == ouverte_) return;
    ouverte_ = ouverte;
    update();
}

void RangeeIA::setPoint(bool point) {
    if (point == point_) return;
    point_ = point;
    update();
}

QFont RangeeIA::policeTitre() const {
    QFont f = QApplication::font(this);
    f.setPixelSize(theme::detail::gJetons.fontsect);
    if (theme::detail::gTheme != 0) {
        f.setWeight(QFont::Medium);
        f.setCapitalization(QFont::MixedCase);
        f.setLetterSpacing(QFont::PercentageSpacing, 100);
    } else {
        f.setWeight(QFont::Bold);
        f.setCapitalization(QFont::AllUppercase);
        f.setLetterSpacing(QFont::PercentageSpacing, 104);
    }
    return f;
}

void RangeeIA::viserSurvol(double cible) {
    if (rangeePreuve() || reglages::reduireLesAnimations()) {
        // A running animation must stop first, or its next step would overwrite the value set
        // here.
        animSurvol_.stop();
        survol_ = cible;
        update();
        return;
    }
    // Restarting toward the same target would stretch the fade, so a run already heading there is
    // left alone.
    if (animSurvol_.state() == QAbstractAnimation::Running && animSurvol_.endValue().toDouble() == cible) return;
    animSurvol_.stop();
    // Starts from the amount now painted, so a reversal does not jump: leaving at 0.4 eases from
    // 0.4 down to 0, still over the full duration.
    animSurvol_.setStartValue(survol_);
    animSurvol_.setEndValue(cible);
    animSurvol_.setDuration(120);
    animSurvol_.start();
}

QSize RangeeIA::sizeHint() const { return {200, 30}; }

void RangeeIA::enterEvent(QEnterEvent* event) {
    viserSurvol(1.0);
    QAbstractButton::enterEvent(event);
}

void RangeeIA::leaveEvent(QEvent* event) {
    viserSurvol(0.0);
    QAbstractButton::leaveEvent(event);
}

void RangeeIA::paintEvent(QPaintEvent*) {
    using namespace theme::detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width(), H = height();
    const bool studio = gTheme != 0;
    // An open row shows neither hover nor press, whatever the pointer does.
    const double h = ouverte_ ? 0.0 : survol_;
    const bool presse = isDown() && !ouverte_;

    QColor fond;
    // The studio themes blend the fill with the hover amount; the classic theme has two flat
    // colours and switches at half way, or at once on a press.
    if (studio)
        fond = couleurFondRangee(presse, h);
    else
        fond = (h >= 0.5 || presse) ? gJetons.hoverbg : gJetons.island;
    if (fond.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawRoundedRect(rect(), 8, 8);
    }

    QColor separateur;
    if (!studio)
        separateur = gJetons.bordsect;
    else if (gTheme == 2)
        separateur = QColor(208, 208, 208);
    else if (verreflottant::actif())
        separateur = QColor(255, 255, 255, 26);
    else
        separateur = QColor(56, 56, 56);
    p.setPen(QPen(separateur, 1));
    // The half pixel centres the 1 px line on the last pixel row: 29.5 for a height of 30.
    p.drawLine(QPointF(8, H - 0.5), QPointF(W - 8, H - 0.5));

    const int R = CollapsibleSection::largeurReinit();
    if (studio) {
        CollapsibleSection::peindreIndex(p, QRect(6, (H - 14) / 2, 14, 14), ouverte_);
        if (point_) CollapsibleSection::peindreTraitModifie(p, rect(), 8);
    } else {
        const double c = H / 2.0;
        QPainterPath chevron;
        if (ouverte_) {
            chevron.moveTo(10, c - 1.5);
            chevron.lineTo(13, c + 1.5);
            chevron.lineTo(16, c - 1.5);
        } else {
            chevron.moveTo(11.5, c - 3);
            chevron.lineTo(14.5, c);
            chevron.lineTo(11.5, c + 3);
        }
        p.setPen(QPen(gJetons.txtdim, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
    }

    const QFont police = policeTitre();
    p.setFont(police);
    p.setPen(!isEnabled() ? gJetons.txtdis : (studio ? gJetons.txt : gJetons.txtdim));
    // The title ends at W - R - 23 and the classic activity dot starts at W - R - 17, which leaves
    // 6 px between them. With W = 200 and R = 20 that is 157 and 163. Longer titles are elided to
    // this width.
    const QRect zoneTitre(26, 0, W - R - 49, H);
    p.drawText(zoneTitre, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(police).elidedText(titre_, Qt::ElideRight, zoneTitre.width()));

    if (!studio && point_) {
        p.setPen(Qt::NoPen);
        p.setBrush(gJetons.brand);
        p.drawEllipse(QRectF(W - 17 - R, (H - 5) / 2.0, 5, 5));
    }

    if (hasFocus()) {
        // The ring is inset by 1.5 px so that its 1 px stroke stays inside the row and is not
        // clipped.
        p.setPen(QPen(gJetons.acc, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 1.5, W - 3, H - 3), 6.5, 6.5);
    }
}

} // namespace vantorel

#include "moc_rangee_ia.cpp"
