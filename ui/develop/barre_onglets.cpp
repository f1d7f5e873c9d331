/*
 * Paints one rounded capsule inside the layout's margins, in colours chosen from the current theme
 * at every paint.
 */
#include "ui/develop/barre_onglets.h"

#include <QLayout>
#include <QPainter>

#include "ui/shell/widgets/theme.h"

namespace vantorel {

BarreOnglets::BarreOnglets(QWidget* parent) : QWidget(parent) { setFixedHeight(26); }

BarreOnglets::~BarreOnglets() = default;

void BarreOnglets::paintEvent(QPaintEvent*) {
    using namespace theme::detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QMargins m = layout() != nullptr ? layout()->contentsMargins() : QMargins();
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp. At
    // height 26 without margins the rectangle is 25 high, and the radius of 12.5 makes both ends
    // half circles.
    const QRectF r(m.left() + 0.5, m.top() + 0.5, width() - m.left() - m.right() - 1,
                   height() - m.top() - m.bottom() - 1);
    QColor fond, bord;
    if (gTheme == 2) {
        fond = QColor(0, 0, 0, 15);
        bord = QColor(0, 0, 0, 23);
    } else if (gTheme == 1) {
        fond = QColor(255, 255, 255, 15);
        bord = QColor(255, 255, 255, 23);
    } else {
        fond = gJetons.input;
        bord = gJetons.bord;
    }
    const double rayon = r.height() / 2;
    p.setPen(QPen(bord, 1));
    p.setBrush(fond);
    p.drawRoundedRect(r, rayon, rayon);
}

} // namespace vantorel

#include "moc_barre_onglets.cpp"
