/*
 * Draws thin bars and waiting rings, and gives plain QProgressBars that look without subclassing
 * them. An application filter catches their polish and show events and has each bar prepared:
 * fixed height, no text, and one attached painter object that answers paint events in the bar's
 * place. That painter also starts and stops its own timer according to the range it finds, so code
 * that owns a bar only sets range and value. Child object names serve as markers against
 * installing anything twice.
 */
#include "ui/shell/widgets/barres_progression.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <algorithm>

namespace {

const QString kNomFiltreBarres = QStringLiteral("arlFiltreBarres");
const QString kNomAttente = QStringLiteral("arlAttenteProgression");

bool mouvementCoupe() {
    return vantorel::FonduSuperposition::animationsInertes() || vantorel::reglages::reduireLesAnimations();
}

// Equal bounds other than zero, such as 5..5, do not count as busy: they are painted as an empty
// track.
bool barreOccupee(const QProgressBar* b) { return b->minimum() == 0 && b->maximum() == 0; }

} // namespace

namespace vantorel::theme {

void peindreBarreProgression(QPainter& p, const QRectF& zone, double fraction) {
    const Jetons& j = detail::gJetons;
    // Without the save and restore, the clip set below would also cut whatever the caller paints
    // next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const qreal t = std::min<qreal>(zone.height(), 4.0);
    const QRectF piste(zone.x(), zone.y() + zone.height() / 2 - t / 2, zone.width(), t);
    const qreal r = std::min<qreal>(t / 2, 2.0);
    p.setBrush(j.bord);
    p.drawRoundedRect(piste, r, r);
    const double f = std::clamp(fraction, 0.0, 1.0);  // NaN gives the bare track below
    const qreal largeur = f > 0 ? f * zone.width() : 0.0;
    if (largeur > 0) {
        QPainterPath clip;
        clip.addRoundedRect(piste, r, r);
        p.setClipPath(clip);
        p.setBrush(j.txt);
        p.drawRoundedRect(QRectF(piste.x(), piste.y(), largeur, t), r, r);
    }
    p.restore();
}

void peindreRondAttente(QPainter& p, const QRectF& zone, const QColor& piste, const QColor& arc, double angle,
                        double epaisseur) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal d = epaisseur / 2;
    // The pen is centred on its path: in a 14 px zone a 1.5 px pen needs a 12.5 px circle for its
    // stroke to end at the zone's edge.
    const QRectF cercle = zone.adjusted(d, d, -d, -d);
    QPen stylo(piste, epaisseur, Qt::SolidLine, Qt::RoundCap);
    p.setPen(stylo);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(cercle);
    stylo.setColor(arc);
    p.setPen(stylo);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. Angle 0 thus
    // starts at the top and angle 90 at three o'clock, and the negative span runs clockwise.
    p.drawArc(cercle, qRound((90.0 - angle) * 16), -270 * 16);
    p.restore();
}

FiltreBarresProgression::FiltreBarresProgression(QObject* parent) : QObject(parent) {
    setObjectName(kNomFiltreBarres);
}

bool FiltreBarresProgression::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type type = evenement->type();
    // A bar gets both events, and Show again each time it reappears, so the preparation has to
    // bear being repeated.
    if ((type == QEvent::Polish || type == QEvent::Show) && objet->isWidgetType())
        if (auto* barre = qobject_cast<QProgressBar*>(objet)) detail::preparerBarreProgression(barre);
    return false;
}

// The bar owns this object, which is why barre_ can be a plain pointer.
AttenteProgression::AttenteProgression(QProgressBar* barre) : QObject(barre), barre_(barre) {
    setObjectName(kNomAttente);
    barre->installEventFilter(this);
    minuteur_.setInterval(40);
    connect(&minuteur_, &QTimer::timeout, this, &AttenteProgression::pas);
}

void AttenteProgression::pas() {
    // The tick only asks for a repaint; the angle is worked out during the paint. A bar that is
    // hidden, measured or motionless ends the timer here.
    if (barre_->isVisible() && barreOccupee(barre_) && !mouvementCoupe()) barre_->update();
    else minuteur_.stop();
}

bool AttenteProgression::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet != barre_) return false;
    if (evenement->type() == QEvent::Hide) {
        minuteur_.stop();
        return false;
    }
    if (evenement->type() != QEvent::Paint) return false;
    // Painting on the bar from a filter works because its paint event is being delivered at this
    // moment.
    QPainter p(barre_);
    const QRectF tout(barre_->rect());
    if (barre_->minimum() != 0 || barre_->maximum() != 0) {
        minuteur_.stop();
        const double etendue = double(barre_->maximum()) - barre_->minimum();
        // Range 10..30 with value 15 gives 5 / 20 = 0.25. A value below the minimum gives a
        // negative fraction, which the painter clamps to an empty bar.
        const double fraction = etendue < 1 ? 0.0 : (double(barre_->value()) - barre_->minimum()) / etendue;
        peindreBarreProgression(p, tout, fraction);
    } else if (barre_->property("arPassagerCoin").toBool()) {
        peindreBarreProgression(p, tout, 0.0);
    } else {
        if (mouvementCoupe()) {
            angle_ = 0.0;
        } else {
            // The first busy paint starts the clock, so the ring begins at the top each time the
            // bar becomes busy or is shown again.
            if (!minuteur_.isActive()) {
                chrono_.start();
                minuteur_.start();
            }
            // Taken from the clock rather than summed per tick, so late ticks cause no drift: 1875
            // ms leaves 375, hence 90 degrees.
            angle_ = double(chrono_.elapsed() % 1500) * 360.0 / 1500.0;
        }
        const Jetons& j = detail::gJetons;
        peindreRondAttente(p, QRectF(0, (tout.height() - 14) / 2, 14, 14), j.bord, j.txtdim, angle_, 1.5);
    }
    // Consuming the event keeps QProgressBar from drawing its own look over this one.
    return true;
}

namespace detail {

void installerFiltreBarres() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->findChild<QObject*>(kNomFiltreBarres, Qt::FindDirectChildrenOnly) != nullptr) return;
    app->installEventFilter(new FiltreBarresProgression(app));
    if (qobject_cast<QApplication*>(app) == nullptr) return;
    // Bars polished or shown before the filter existed will not necessarily send those events
    // again, so they are prepared directly.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* barre = qobject_cast<QProgressBar*>(w)) preparerBarreProgression(barre);
}

void preparerBarreProgression(QProgressBar* barre) {
    // The class name carries its namespace, hence the test on its ending. A loading bar prepared
    // here would lose its own paintEvent to the attached painter.
    if (barre == nullptr || QByteArray(barre->metaObject()->className()).endsWith("BarreChargement")) return;
    barre->setTextVisible(false);
    const int h = barre->property("arPassagerCoin").toBool() ? 10 : 18;
    if (barre->minimumHeight() != h || barre->maximumHeight() != h) barre->setFixedHeight(h);
    QSizePolicy politique = barre->sizePolicy();
    if (politique.verticalPolicy() != QSizePolicy::Fixed) {
        politique.setVerticalPolicy(QSizePolicy::Fixed);
        barre->setSizePolicy(politique);
    }
    // One painter per bar: a second would filter the same events with its own clock and timer.
    if (barre->findChild<QObject*>(kNomAttente, Qt::FindDirectChildrenOnly) == nullptr) new AttenteProgression(barre);
}

} // namespace detail

} // namespace vantorel::theme

#include "moc_barres_progression.cpp"
