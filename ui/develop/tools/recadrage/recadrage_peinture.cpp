// The crop frame over the photo: the veil around it, its guides and handles
// (kept in a layer of device pixels while they do not change), the upright
// guides, the straightening ruler and the magnifier.

#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/calque_bandes.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

void OutilRecadrage::poserImagePeinte(const QRect& image, bool voilee) {
    imagePeinte_ = image;
    voilePeint_ = voilee;
}

void OutilRecadrage::oublierImagePeinte() { imagePeinte_.reset(); }

std::int64_t OutilRecadrage::pixelsCadreGardes() const {
    return calqueCadre_.peintAuDernier() ? calqueCadre_.pixelsGardes() : 0;
}

QRectF OutilRecadrage::cadreSurEcran(const QRect& f) const {
    const Geometrie& g = brouillon_;
    return QRectF(f.left() + g.cropLeft * f.width(), f.top() + g.cropTop * f.height(),
                  (g.cropRight - g.cropLeft) * f.width(), (g.cropBottom - g.cropTop) * f.height());
}

void OutilRecadrage::peindreSurcouche(QPainter& p) const {
    if (!actif_ || !imagePeinte_) return;
    const QRect r = *imagePeinte_;
    const theme::Jetons& j = theme::detail::gJetons;
    const bool classique = theme::detail::gTheme == 0;
    const QRect f = liens_.cadre ? liens_.cadre() : QRect();
    const QRectF c = cadreSurEcran(f).translated(decalageImageGlisser(f));

    // The veil around the frame, unless the image was drawn veiled: four
    // solid bands (a path with a hole goes through the rasteriser), each
    // filled a few rows at a time.
    if (!voilePeint_) {
        const QRectF tout(r);
        const QRectF trou = c.intersected(tout);
        const QColor voile(0, 0, 0, kVoileRecadrage);
        if (trou.isEmpty()) {
            bandes::remplir(p, tout, voile);
        } else {
            bandes::remplir(p, QRectF(tout.left(), tout.top(), tout.width(), trou.top() - tout.top()), voile);
            bandes::remplir(p, QRectF(tout.left(), trou.bottom(), tout.width(), tout.bottom() - trou.bottom()), voile);
            bandes::remplir(p, QRectF(tout.left(), trou.top(), trou.left() - tout.left(), trou.height()), voile);
            bandes::remplir(p, QRectF(trou.right(), trou.top(), tout.right() - trou.right(), trou.height()), voile);
        }
    }

    const QColor trait = classique ? QColor(230, 230, 236) : j.acchi;
    // The frame, its guides and handles: unchanged (an inside drag keeps the
    // frame still), they are drawn once into device pixels and then only
    // blended through the cells along them; while they change, straight.
    const auto cadre = [&](QPainter& q) {
        if (classique) {
            q.setPen(QPen(trait, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        } else {
            QPen stylo(trait, 1);
            stylo.setCosmetic(true);
            q.setPen(stylo);
        }
        q.setBrush(Qt::NoBrush);
        q.drawRect(c);

        QList<QLineF> lignes;
        const auto verticales = [&](std::initializer_list<double> fr) {
            for (double f : fr) {
                lignes.append(QLineF(c.left() + f * c.width(), c.top(), c.left() + f * c.width(), c.bottom()));
                lignes.append(QLineF(c.left(), c.top() + f * c.height(), c.right(), c.top() + f * c.height()));
            }
        };
        switch (page_.choixSuperposition) {
        case 0: verticales({1.0 / 3.0, 2.0 / 3.0}); break;
        case 1: verticales({0.25, 0.5, 0.75}); break;
        case 2: verticales({0.382, 0.618}); break;
        case 3:
            lignes.append(QLineF(c.topLeft(), c.bottomRight()));
            lignes.append(QLineF(c.topRight(), c.bottomLeft()));
            break;
        default: break;
        }
        if (!lignes.isEmpty()) {
            q.save();
            // Level and upright guides fall on pixels; only diagonals need smoothing.
            q.setRenderHint(QPainter::Antialiasing, page_.choixSuperposition == 3);
            q.setPen(QPen(QColor(0, 0, 0, 120), 2));
            q.drawLines(lignes);
            QColor clair = trait;
            clair.setAlpha(210);
            q.setPen(QPen(clair, 1));
            q.drawLines(lignes);
            q.restore();
        }

        q.setPen(Qt::NoPen);
        q.setBrush(j.acc);
        const QPointF points[] = {c.topLeft(),    QPointF(c.center().x(), c.top()),    c.topRight(),
                                  QPointF(c.left(), c.center().y()),                    QPointF(c.right(), c.center().y()),
                                  c.bottomLeft(), QPointF(c.center().x(), c.bottom()), c.bottomRight()};
        for (const QPointF& pt : points) q.drawRect(QRectF(pt.x() - 4.0, pt.y() - 4.0, 8.0, 8.0));
    };
    {
        const QTransform t = p.worldTransform();
        const double dpr = liens_.ratioPixels ? liens_.ratioPixels() : 1.0;
        std::uint64_t cle = 1469598103934665603ull;
        const auto plier = [&](double v) {
            std::uint64_t b;
            std::memcpy(&b, &v, sizeof b);
            cle = (cle ^ b) * 1099511628211ull;
        };
        for (double v : {c.left(), c.top(), c.width(), c.height(), t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy(),
                         dpr, double(classique), double(trait.rgba()), double(j.acc.rgba()),
                         double(page_.choixSuperposition), double(int(p.renderHints()))})
            plier(v);
        // The handles reach 4 px past the frame, the pens 2.
        const QRect etendue = t.mapRect(c.adjusted(-6, -6, 6, 6)).toAlignedRect();
        const QSize pixels(int(std::lround(etendue.width() * dpr)), int(std::lround(etendue.height() * dpr)));
        if (calqueCadre_.stable(cle) && t.type() <= QTransform::TxTranslate && dpr == std::floor(dpr) &&
            !pixels.isEmpty() && pixels.width() <= 8192 && pixels.height() <= 8192) {
            if (!calqueCadre_.pret(cle)) {
                const QPainter::RenderHints indices = p.renderHints();
                calqueCadre_.dessiner(cle, QPointF(etendue.topLeft()), pixels, dpr, t, [&](QPainter& q) {
                    q.setRenderHints(q.renderHints(), false);
                    q.setRenderHints(indices);
                    cadre(q);
                });
            }
            calqueCadre_.peindre(p);
        } else {
            cadre(p);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(j.acc);
    }

    peindreGuides(p, trait);
}

// The upright guides, the one being drawn, the straightening ruler being
// drawn, and the magnifier.
void OutilRecadrage::peindreGuides(QPainter& p, const QColor& trait) const {
    const theme::Jetons& j = theme::detail::gJetons;
    if (outilGuides_ || !brouillon_.guides.empty()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(j.acchi, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.setBrush(j.acchi);
        for (const auto& guide : brouillon_.guides) {
            QPointF a, b;
            if (!pointSourceVersEcran(guide.x1, guide.y1, &a) || !pointSourceVersEcran(guide.x2, guide.y2, &b)) continue;
            p.drawLine(a, b);
            p.drawEllipse(a, 3.5, 3.5);
            p.drawEllipse(b, 3.5, 3.5);
        }
        if (guideEnCreation_) p.drawLine(debutRegle_, finRegle_);
        p.restore();
    }
    // The straightening ruler being drawn: a dark halo under a light line.
    if (regleEnTrace_) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        const QLineF ligne(debutRegle_, finRegle_);
        p.setPen(QPen(QColor(0, 0, 0, 150), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(ligne);
        p.setPen(QPen(trait, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(ligne);
        p.setPen(Qt::NoPen);
        p.setBrush(trait);
        p.drawEllipse(ligne.p1(), 3.5, 3.5);
        p.drawEllipse(ligne.p2(), 3.5, 3.5);
        p.restore();
    }
    if (rendus() != nullptr && liens_.rectImage && liens_.largeurVue) {
        const QImage& image = rendus()->image();
        peindreLoupeGuide(p, image, liens_.rectImage(image.size()), liens_.largeurVue());
    }
}

}  // namespace vantorel
