/*
 * Paints one tab of a segmented bar and keeps the hover and keyboard-focus flags that the painting
 * reads. Qt's checkable, auto-exclusive button logic decides which sibling is checked. The event
 * handlers set their flag, ask for a repaint and pass the event on to QAbstractButton. paintEvent
 * reads the theme globals afresh and draws capsule, label and focus ring in that order.
 */
#include "ui/develop/segment_onglet.h"

#include <QFocusEvent>
#include <QPainter>

#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

SegmentOnglet::SegmentOnglet(const QString& texte, QWidget* parent) : QAbstractButton(parent) {
    setText(texte);
    setCheckable(true);
    setAutoExclusive(true);
    setFixedHeight(26);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SegmentOnglet::~SegmentOnglet() = default;

QSize SegmentOnglet::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 32, 26}; }

void SegmentOnglet::enterEvent(QEnterEvent* event) {
    survol_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SegmentOnglet::leaveEvent(QEvent* event) {
    survol_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SegmentOnglet::focusInEvent(QFocusEvent* event) {
    // Focus that comes back for another reason, such as window activation, clears the flag, so no
    // ring is drawn then.
    focusClavier_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void SegmentOnglet::focusOutEvent(QFocusEvent* event) {
    focusClavier_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void SegmentOnglet::paintEvent(QPaintEvent*) {
    using namespace theme::detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int W = width(), H = height();
    // The half-pixel inset centres the 1-pixel outline on whole pixels. At height 26 the capsule
    // is 21 high and r is 10.5, which makes the ends full half circles.
    const QRectF capsule(2.5, 2.5, W - 5, H - 5);
    const double r = (H - 5) / 2.0;
    const bool studio = gTheme != 0;
    const bool clair = gTheme == 2;

    // Both colours start invalid, and invalid means "do not draw": an unchecked segment without
    // hover gets no capsule.
    QColor fond, contour;
    if (isChecked()) {
        if (studio) {
            fond = verreflottant::actif() ? QColor(255, 255, 255, 42) : gJetons.raised;
            contour = clair ? QColor(0, 0, 0, 23) : QColor(255, 255, 255, 23);
        } else {
            fond = gJetons.acc;
        }
    } else if (survol_) {
        fond = studio ? (clair ? QColor(0, 0, 0, 13) : QColor(255, 255, 255, 13)) : gJetons.hoverbg;
    }
    if (fond.isValid() || contour.isValid()) {
        p.setPen(contour.isValid() ? QPen(contour, 1) : QPen(Qt::NoPen));
        p.setBrush(fond.isValid() ? QBrush(fond) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(capsule, r, r);
    }

    QFont f = font();
    f.setPixelSize(gJetons.fontbase);
    f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
    p.setFont(f);
    if (isChecked())
        p.setPen(studio ? gJetons.txt : gJetons.deep);
    else
        p.setPen(survol_ ? gJetons.txt : gJetons.txtdim);
    p.drawText(rect(), Qt::AlignCenter, text());

    if (hasFocus() && focusClavier_) {
        // A checked segment outside the studio themes is filled with acc, on which an acc ring
        // would not show.
        p.setPen(QPen(isChecked() && !studio ? gJetons.deep : gJetons.acc, 1));
        p.setBrush(Qt::NoBrush);
        // The ring lies 1.5 further in than the capsule (4 against 2.5), so its radius shrinks by
        // the same 1.5 and the curves stay parallel.
        p.drawRoundedRect(QRectF(4, 4, W - 8, H - 8), r - 1.5, r - 1.5);
    }
}

} // namespace vantorel

#include "moc_segment_onglet.cpp"
