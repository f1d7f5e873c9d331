/*
 * Paints translucent panels that seem to blur what lies behind them. A view publishes an already
 * blurred image, kept with the list of dressed widgets in one state shared by the whole process.
 * An event filter catches the paint events of those widgets and draws the glass through
 * peindreSurface, which hands the published view and image to peindrePanneau; the widget then
 * paints its own content on top. Publishing again schedules a repaint of the dressed widgets.
 */
#include "ui/shell/widgets/verre_flottant.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/flou_boite.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// Paints the glass of a dressed widget before the widget's own paint event.
class FiltreHabillage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (evenement->type() == QEvent::Paint && vantorel::verreflottant::actif()) {
            if (auto* widget = qobject_cast<QWidget*>(objet)) {
                // The painter ends with this block, before the widget opens its own; two painters
                // cannot be active on one widget.
                QPainter painter(widget);
                vantorel::verreflottant::peindreSurface(painter, widget,
                                                         widget->property("verreRayon").toDouble(), QRectF());
            }
        }
        // Lets the event through, otherwise the widget's own content would never be painted.
        return false;
    }
};

struct EtatVerreFlottant {
    QPointer<QWidget> vue;
    // Borrowed from the publisher and never deleted here; it is read only while the view above
    // still exists.
    const QImage* scene = nullptr;
    QList<QPointer<QWidget>> habilles;
    QPointer<FiltreHabillage> filtre;  // a child of the application object
    QImage vide;
};

EtatVerreFlottant& etatVerreFlottant() {
    static EtatVerreFlottant etat;
    return etat;
}

} // namespace

namespace vantorel::verreflottant {

bool actif() {
    return theme::detail::gTheme == 1 && theme::detail::gVerre && !verre::detail::gOpaque;
}

QColor voile() { return theme::detail::gTheme == 2 ? QColor(250, 249, 247, 150) : QColor(28, 28, 30, 150); }

QColor lisere() { return theme::detail::gTheme == 2 ? QColor(0, 0, 0, 22) : QColor(255, 255, 255, 30); }

QColor carte() { return theme::detail::gTheme == 2 ? QColor(255, 255, 255, 110) : QColor(255, 255, 255, 14); }

QImage flouter(const QImage& image, int rayon) {
    if (rayon < 1 || image.isNull()) return image;
    // Premultiplied channels weight each colour by its opacity, so transparent pixels do not bleed
    // their hidden colour into the average.
    QImage resultat = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    vantorel::detail::flouBoite8(resultat, rayon, 3);
    return resultat;
}

void peindrePanneau(QPainter& painter, QWidget* surface, QWidget* vue, const QImage& scene, double rayon,
                    QRectF rect) {
    if (surface == nullptr) return;
    if (rect.width() == 0 && rect.height() == 0) rect = QRectF(0, 0, surface->width(), surface->height());
    const QRectF forme(rect.x() + 0.5, rect.y() + 0.5, rect.width() - 1, rect.height() - 1);
    // A negative radius becomes half the height: a 200 x 40 surface gives a 199 x 39 shape with
    // corners of 19.5.
    const double coin = rayon < 0 ? forme.height() / 2 : rayon;
    QPainterPath chemin;
    chemin.addRoundedRect(forme, coin, coin, Qt::AbsoluteSize);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipPath(chemin, Qt::ReplaceClip);
    // Offsets are compared in window coordinates, which only makes sense inside one window. If the
    // test fails, the veil and border are still painted.
    if (vue != nullptr && !scene.isNull() && vue->window() == surface->window()) {
        const double sx = double(scene.width()) / std::max(vue->width(), 1);
        const double sy = double(scene.height()) / std::max(vue->height(), 1);
        const QPoint d = surface->mapTo(surface->window(), QPoint(0, 0)) - vue->mapTo(vue->window(), QPoint(0, 0));
        // Maps the surface into image pixels. With a view 1000 wide and an image 500 wide, a
        // surface 200 wide lying 100 to the right of the view reads 100 pixels from x = 50.
        const QRectF source(sx * d.x(), sy * d.y(), sx * surface->width(), sy * surface->height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Draws over the whole surface even when a smaller rectangle was asked for; the clip cuts
        // it, and the scene stays aligned with the view.
        painter.drawImage(QRectF(0, 0, surface->width(), surface->height()), scene, source);
    }
    painter.fillPath(chemin, voile());
    // The border is centred on the path, so the clip would cut away its outer half.
    painter.setClipping(false);
    painter.setPen(QPen(QBrush(lisere()), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chemin);
    painter.restore();
}

void habiller(QWidget* widget, double rayon) {
    if (widget == nullptr) return;
    EtatVerreFlottant& etat = etatVerreFlottant();
    // One filter serves all dressed widgets. Installing it again on the same widget does not make
    // it run twice, so a second call just changes the radius.
    if (etat.filtre.isNull()) etat.filtre = new FiltreHabillage(QCoreApplication::instance());
    widget->setProperty("verreRayon", rayon);
    widget->installEventFilter(etat.filtre);
    // Entries of destroyed widgets go at the next dressing; a widget dressed
    // twice stays listed twice.
    etat.habilles.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    etat.habilles.append(QPointer<QWidget>(widget));
}

void publierScene(QWidget* vue, const QImage* scene) {
    EtatVerreFlottant& etat = etatVerreFlottant();
    etat.vue = vue;
    etat.scene = scene;
    for (const QPointer<QWidget>& w : std::as_const(etat.habilles))
        if (w) w->update();
}

QWidget* vuePubliee() { return etatVerreFlottant().vue.data(); }

void peindreSurface(QPainter& painter, QWidget* surface, double rayon, QRectF rect) {
    const EtatVerreFlottant& etat = etatVerreFlottant();
    QWidget* vue = etat.vue.data();
    // The image is dereferenced only while its view lives; otherwise the null image makes
    // peindrePanneau skip the scene.
    const QImage& scene = vue != nullptr && etat.scene != nullptr ? *etat.scene : etat.vide;
    peindrePanneau(painter, surface, vue, scene, rayon, rect);
}

} // namespace vantorel::verreflottant
