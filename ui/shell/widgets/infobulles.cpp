/*
 * Replaces tooltip timing and placement for the whole application. installer sets the proxy style,
 * which answers the delay hints, and hangs one event filter on the application. That filter
 * remembers the last pressed widget until the pointer leaves it, and takes over tooltip requests:
 * it either drops them or sends them on to the widget itself, then moves the label Qt has shown.
 * Placement therefore runs after delivery, because the label's size is known only then.
 */
#include "ui/shell/widgets/infobulles.h"

#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {

// True when a is b itself or one of its ancestors; the caller tries both directions.
bool parenteDirecte(const QWidget* a, const QWidget* b) {
    for (const QWidget* w = b; w != nullptr; w = w->parentWidget())
        if (w == a) return true;
    return false;
}

// Qt offers no public access to its tooltip label, so it is looked up by class name among the
// top-level widgets; null when no tooltip came up.
QWidget* etiquetteVisible() {
    const QWidgetList fenetres = QApplication::topLevelWidgets();
    for (QWidget* w : fenetres)
        if (w->isVisible() && w->inherits("QTipLabel")) return w;
    return nullptr;
}

// The widget that compact clusters (tool bars, button strips) share as the
// tooltip's reference.
QWidget* referenceInfobulle(QWidget* widget) {
    // Climbs at most three parents while the parent's short side stays within 2.5 times the
    // widget's size on that axis. A button 28 high accepts a bar 40 high (limit 70) but not a
    // panel 90 high.
    QWidget* ref = widget;
    for (int i = 0; i < 3; ++i) {
        QWidget* parent = ref->parentWidget();
        if (parent == nullptr || parent->isWindow()) break;
        const bool haut = parent->height() > parent->width();
        const int cotePetit = std::min(parent->width(), parent->height());
        const int coteWidget = haut ? widget->width() : widget->height();
        if (cotePetit > 2.5 * coteWidget) break;
        ref = parent;
    }
    return ref;
}

} // namespace

namespace vantorel::infobulles {

Style::Style(QStyle* base) : QProxyStyle(base) {}

int Style::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                     QStyleHintReturn* retour) const {
    if (hint == SH_ToolTip_WakeUpDelay) return 2000;
    if (hint == SH_ToolTip_FallAsleepDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, retour);
}

QIcon Style::standardIcon(StandardPixmap icone, const QStyleOption* option, const QWidget* widget) const {
    if (icone == SP_LineEditClearButton && !QIcon::hasThemeIcon(QStringLiteral("edit-clear"))) {
        // Built once, on first need; if neither size could be read the icon stays null and the
        // base style answers.
        static const QIcon effacer = [] {
            QIcon i;
            for (const char* taille : {"16", "32"}) {
                QImageReader lecteur(
                    QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-%1.png").arg(QLatin1String(taille)),
                    "png");
                lecteur.setAutoDetectImageFormat(false);
                const QImage image = lecteur.read();
                if (!image.isNull()) i.addPixmap(QPixmap::fromImage(image));
            }
            return i;
        }();
        if (!effacer.isNull()) return effacer;
    }
    return QProxyStyle::standardIcon(icone, option, widget);
}

Garde::Garde(QObject* parent) : QObject(parent) {}

bool Garde::supprimer(QWidget* widget, const QPoint& pointeur) const {
    QWidget* appuye = appuye_.data();
    if (appuye == nullptr) return false;
    // A press on a child also silences its ancestors, and the reverse, since the tooltip may be
    // asked of either.
    if (!parenteDirecte(widget, appuye) && !parenteDirecte(appuye, widget)) return false;
    // A small control is silenced as a whole; on a larger one only requests within 16 px of the
    // press are, counted as |dx| + |dy|: 10 + 6 is dropped, 10 + 7 is shown.
    if (appuye->width() <= 48 && appuye->height() <= 48) return true;
    return (pointeur - positionAppui_).manhattanLength() <= 16;
}

QPoint Garde::placeInfobulle(QWidget* widget, const QPoint& pointeur, const QSize& etiquette, const QPoint& actuelle) {
    if (!(widget->width() < 81 || widget->height() <= 80)) return actuelle;
    QWidget* ref = referenceInfobulle(widget);
    const QRect r(ref->mapToGlobal(QPoint(0, 0)), ref->size());
    const QRect w(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    QScreen* ecran = widget->screen();
    const QRect dispo = ecran ? ecran->availableGeometry() : QRect();
    int x, y;
    if (r.height() > r.width()) {
        // QRect::right() is the last pixel inside, hence the + 1: a bar at 0, 40 wide, gives 39 +
        // 1 + 5 = 45. Without room on that side the label flips to the other.
        x = r.right() + 1 + 5;
        y = std::max(w.top(), pointeur.y() - 8);
        if (ecran && x + etiquette.width() > dispo.right() + 1) x = r.left() - etiquette.width() - 4;
    } else {
        y = r.bottom() + 1 + 5;
        x = std::max(w.left(), pointeur.x() - 8);
        if (ecran && y + etiquette.height() > dispo.bottom() + 1) y = r.top() - etiquette.height() - 4;
    }
    if (ecran) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // forbids, when the label is wider than the screen.
        x = std::clamp(x, dispo.left(), std::max(dispo.left(), dispo.right() + 1 - etiquette.width()));
        y = std::max(y, dispo.top());
    }
    return {x, y};
}

bool Garde::eventFilter(QObject* objet, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (objet->isWidgetType()) {
            QToolTip::hideText();
            appuye_ = static_cast<QWidget*>(objet);
            positionAppui_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        }
        break;
    case QEvent::Leave:
        if (objet == appuye_.data()) appuye_.clear();
        break;
    case QEvent::ToolTip: {
        if (enTransit_ || !objet->isWidgetType()) break;
        auto* widget = static_cast<QWidget*>(objet);
        auto* aide = static_cast<QHelpEvent*>(e);
        if (supprimer(widget, aide->globalPos())) {
            QToolTip::hideText();
        } else {
            // sendEvent passes through this same application filter again; the flag lets that
            // inner event reach the widget instead of recursing.
            enTransit_ = true;
            QApplication::sendEvent(widget, e);
            enTransit_ = false;
            if (QWidget* etiquette = etiquetteVisible()) {
                const QPoint place = placeInfobulle(widget, aide->globalPos(), etiquette->size(), etiquette->pos());
                if (place != etiquette->pos()) etiquette->move(place);
            }
        }
        // The widget has already had the event, so it is accepted and stopped here, which also
        // keeps Qt from offering it to the parents.
        e->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(objet, e);
}

void installer(QApplication* application, QStyle* base) {
    if (application == nullptr) return;
    application->setStyle(new Style(base));
    // The guard is a child of the application and dies with it; the QPointer then reads null, so a
    // later application gets a new one.
    static QPointer<Garde> garde;
    if (garde.isNull()) {
        garde = new Garde(application);
        application->installEventFilter(garde);
    }
}

} // namespace vantorel::infobulles

#include "moc_infobulles.cpp"
