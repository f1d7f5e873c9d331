/*
 * Paints overlay images while touching few pixels and keeping each draw call short. An image is
 * scanned once into rects: cellulesNonVides() finds the parts that hold something, and
 * decouperAplats() also separates large areas of one colour that a fill can paint.
 * peindreDecoupe() then fills those areas and blends the rest, through a one-byte coverage when
 * the target allows it and through melanger() when not. CalqueBandes keeps a drawn layer as small
 * images under a key: stable() is asked first, dessiner() builds the layer, and peindre() replays
 * it until the key changes or oublier() is called.
 */
#include "ui/shell/widgets/calque_bandes.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vantorel::bandes {

// Zones are in image pixels, so offsets are divided by the image's ratio to become painter units.
// A zone of 150 rows goes out as bands of 64, 64 and 22.
void melanger(QPainter& p, const QPointF& origine, const QImage& image, const QList<QRect>& zones) {
    const double dpr = image.devicePixelRatio();
    // Pixel for pixel, smoothing changes nothing but keeps Qt off its direct
    // blend (onto a span path at about half its speed).
    const QTransform t = p.deviceTransform();
    const QPointF o = t.map(origine);
    // The device transform includes the device's pixel ratio, so at ratio 2 it is a scale and the
    // smoothing hint is left as it was.
    const bool direct = t.type() <= QTransform::TxTranslate && o.x() == std::floor(o.x()) && o.y() == std::floor(o.y());
    const bool lisse = direct && p.testRenderHint(QPainter::SmoothPixmapTransform);
    if (lisse) p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& z : zones)
        for (int y = z.top(); y <= z.bottom(); y += kRangeesBande) {
            const QRect b(z.left(), y, z.width(), std::min(kRangeesBande, z.bottom() - y + 1));
            p.drawImage(origine + QPointF(b.left() / dpr, b.top() / dpr), image, b);
        }
    if (lisse) p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void remplir(QPainter& p, const QRectF& r, const QColor& couleur) {
    const QTransform t = p.deviceTransform();
    // Antialiased edges can cover part of a row, and a scale or rotation breaks the link between
    // units and rows, so these cases go to Qt in one call.
    if (t.type() > QTransform::TxTranslate || p.testRenderHint(QPainter::Antialiasing)) {
        p.fillRect(r, couleur);
        return;
    }
    // The rows an aliased fill covers: its edges rounded, as Qt does.
    const QRectF n = r.normalized();
    // Bands are counted in device rows and shifted back by dy when drawn. With dy 0, edges at 10.4
    // and 200.6 round to 10 and 201, giving bands of 64, 64 and 63 rows that neither overlap nor
    // leave a gap; an overlap would darken a translucent colour.
    const int haut = qRound(n.top() + t.dy()), bas = qRound(n.bottom() + t.dy());
    for (int y = haut; y < bas; y += kRangeesBande) {
        const int h = std::min(kRangeesBande, bas - y);
        p.fillRect(QRectF(n.left(), y - t.dy(), n.width(), h), couleur);
    }
}

QList<QRect> cellulesNonVides(const QImage& image) {
    QList<QRect> zones;
    if (image.isNull()) return zones;
    // The scan below reads pixels as 32-bit words with 0 meaning empty, which other formats do not
    // guarantee.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) {
        zones.append(image.rect());
        return zones;
    }
    const int w = image.width(), h = image.height();
    // Rounded up so that the last columns get a cell: 100 pixels make 7 cells, the last one 4
    // wide.
    const int cellules = (w + kLargeurCellule - 1) / kLargeurCellule;
    std::vector<int> premiere(static_cast<size_t>(cellules)), derniere(static_cast<size_t>(cellules));
    for (int y0 = 0; y0 < h; y0 += kHauteurCellule) {
        const int y1 = std::min(h, y0 + kHauteurCellule);
        std::fill(premiere.begin(), premiere.end(), INT_MAX);
        // A last row of -1 marks a cell with no non-zero pixel in this band.
        std::fill(derniere.begin(), derniere.end(), -1);
        for (int y = y0; y < y1; ++y) {
            const auto* ligne = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int c = 0; c < cellules; ++c) {
                const int x0 = c * kLargeurCellule, x1 = std::min(w, x0 + kLargeurCellule);
                std::uint32_t ou = 0;
                // Or-ing the pixels leaves 0 exactly when all of them are 0, without a branch for
                // each pixel.
                for (int x = x0; x < x1; ++x) ou |= ligne[x];
                if (ou != 0) {
                    premiere[size_t(c)] = std::min(premiere[size_t(c)], y);
                    derniere[size_t(c)] = y;
                }
            }
        }
        for (int c = 0; c < cellules;) {
            if (derniere[size_t(c)] < 0) {
                ++c;
                continue;
            }
            int haut = premiere[size_t(c)], bas = derniere[size_t(c)];
            // Neighbouring non-empty cells become one rect covering the rows of them all. Cells 2
            // and 3 holding rows 5 to 9 and 7 to 20 give x 32, y 5, 32 wide and 16 high.
            int fin = c + 1;
            for (; fin < cellules && derniere[size_t(fin)] >= 0; ++fin) {
                haut = std::min(haut, premiere[size_t(fin)]);
                bas = std::max(bas, derniere[size_t(fin)]);
            }
            const int x0 = c * kLargeurCellule, x1 = std::min(w, fin * kLargeurCellule);
            zones.append(QRect(x0, haut, x1 - x0, bas - haut + 1));
            c = fin;
        }
    }
    return zones;
}

std::int64_t Decoupe::pixelsAplats() const {
    std::int64_t n = 0;
    // Widened before the multiplication, so that a large area does not overflow int.
    for (const Aplat& a : aplats) n += std::int64_t(a.zone.width()) * a.zone.height();
    return n;
}

// Works band by band in two passes: the first gathers, for each cell, its filled rows and its
// differences from a reference pixel; the second walks the cells from left to right and sends each
// to a fill, to the open blend run, or to nothing. Fills and blend zones never overlap, so no
// pixel is painted twice.
Decoupe decouperAplats(const QImage& image) {
    Decoupe d;
    if (image.isNull()) return d;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        d.zones.append(image.rect());
        return d;
    }
    const int w = image.width(), h = image.height();
    const int cellules = (w + kLargeurCellule - 1) / kLargeurCellule;
    const auto n = static_cast<size_t>(cellules);
    std::vector<int> premiere(n), derniere(n);
    std::vector<std::uint32_t> reference(n), ecarts(n);
    // The fills of the band above, to carry on down while they line up.
    std::vector<size_t> dessus, ici;
    for (int y0 = 0; y0 < h; y0 += kHauteurCellule) {
        const int y1 = std::min(h, y0 + kHauteurCellule);
        std::fill(premiere.begin(), premiere.end(), INT_MAX);
        std::fill(derniere.begin(), derniere.end(), -1);
        std::fill(ecarts.begin(), ecarts.end(), 0u);
        const auto* haut = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y0));
        // The cell's top-left pixel stands for the cell. Every other pixel is XORed with it and
        // the results are or-ed together, so ecarts stays 0 only if they are all equal.
        for (int c = 0; c < cellules; ++c) reference[size_t(c)] = haut[c * kLargeurCellule];
        for (int y = y0; y < y1; ++y) {
            const auto* ligne = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int c = 0; c < cellules; ++c) {
                const int x0 = c * kLargeurCellule, x1 = std::min(w, x0 + kLargeurCellule);
                const std::uint32_t ref = reference[size_t(c)];
                std::uint32_t ou = 0, ecart = 0;
                for (int x = x0; x < x1; ++x) {
                    ou |= ligne[x];
                    ecart |= ligne[x] ^ ref;
                }
                ecarts[size_t(c)] |= ecart;
                if (ou != 0) {
                    premiere[size_t(c)] = std::min(premiere[size_t(c)], y);
                    derniere[size_t(c)] = y;
                }
            }
        }
        // A cell of one colour: every pixel its first one, and not empty.
        const auto unie = [&](int c) { return ecarts[size_t(c)] == 0 && reference[size_t(c)] != 0; };
        ici.clear();
        int debutMelange = -1, hautMelange = INT_MAX, basMelange = -1;
        // Ends the open blend run before cell fin and resets it; does nothing when no run is open,
        // so it can be called at every boundary.
        const auto fermerMelange = [&](int fin) {
            if (debutMelange < 0) return;
            const int x0 = debutMelange * kLargeurCellule, x1 = std::min(w, fin * kLargeurCellule);
            d.zones.append(QRect(x0, hautMelange, x1 - x0, basMelange - hautMelange + 1));
            debutMelange = -1, hautMelange = INT_MAX, basMelange = -1;
        };
        for (int c = 0; c < cellules;) {
            if (unie(c)) {
                int fin = c + 1;
                while (fin < cellules && unie(fin) && reference[size_t(fin)] == reference[size_t(c)]) ++fin;
                const int x0 = c * kLargeurCellule, x1 = std::min(w, fin * kLargeurCellule);
                // A run that is too narrow falls through and its first cell joins the blend run;
                // the next cell is then tried with what is left of the run, which is narrower
                // still.
                if (x1 - x0 >= kLargeurAplat) {
                    fermerMelange(c);
                    const QRgb couleur = reference[size_t(c)];
                    bool prolonge = false;
                    // A fill grows downwards only if colour, left and right edges match and it
                    // ends just above this band. An area 640 wide and 96 high in one colour thus
                    // becomes one fill, not three. Indexes are kept because push_back may move the
                    // elements.
                    for (size_t i : dessus) {
                        Decoupe::Aplat& a = d.aplats[i];
                        if (a.couleur == couleur && a.zone.left() == x0 && a.zone.right() == x1 - 1 &&
                            a.zone.bottom() == y0 - 1) {
                            a.zone.setBottom(y1 - 1);
                            ici.push_back(i);
                            prolonge = true;
                            break;
                        }
                    }
                    if (!prolonge) {
                        d.aplats.push_back({QRect(x0, y0, x1 - x0, y1 - y0), couleur});
                        ici.push_back(d.aplats.size() - 1);
                    }
                    c = fin;
                    continue;
                }
            }
            // An empty cell splits the blend run, so the gap is not blended.
            if (derniere[size_t(c)] < 0) {
                fermerMelange(c);
            } else {
                if (debutMelange < 0) debutMelange = c;
                hautMelange = std::min(hautMelange, premiere[size_t(c)]);
                basMelange = std::max(basMelange, derniere[size_t(c)]);
            }
            ++c;
        }
        fermerMelange(cellules);
        // This band's fills become the candidates for the next one; the old list is cleared when
        // that band starts.
        std::swap(dessus, ici);
    }
    return d;
}

QColor couleurDePremultiplie(QRgb premultiplie) {
    const int a = qAlpha(premultiplie);
    if (a == 0) return QColor(0, 0, 0, 0);
    // Sixteen bits a channel, so that Qt's own premultiplying lands back on
    // the very bytes.
    const auto canal = [a](int c) { return quint16(std::min(65535L, std::lround(c * 65535.0 / a))); };
    return QColor::fromRgba64(canal(qRed(premultiplie)), canal(qGreen(premultiplie)), canal(qBlue(premultiplie)),
                              quint16(a * 257));
}

// The result is filled in only after the last row has matched, so any early return gives an empty
// coverage.
Couverture couvertureDe(const QImage& image, const std::array<QRgb, 256>& teinte) {
    Couverture c;
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied || teinte[0] != 0) return c;
    for (const QRgb v : teinte)
        if (qRed(v) > qAlpha(v) || qGreen(v) > qAlpha(v) || qBlue(v) > qAlpha(v)) return c;
    const int w = image.width(), h = image.height();
    QImage alphas(w, h, QImage::Format_Alpha8);
    if (alphas.isNull()) return c;
    for (int y = 0; y < h; ++y) {
        const auto* l = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        auto* a = alphas.scanLine(y);
        std::uint32_t ecart = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = l[x];
            a[x] = std::uint8_t(v >> 24);
            // The pixel's alpha picks the entry it must equal: 0x80402010 passes only if
            // teinte[0x80] is that same value. Differences add up over a row and are tested once
            // at its end.
            ecart |= v ^ teinte[v >> 24];
        }
        if (ecart != 0) return c;
    }
    // melangerCouverture() compares this ratio with the painter's scale, so it has to follow the
    // image's.
    alphas.setDevicePixelRatio(image.devicePixelRatio());
    c.alphas = std::move(alphas);
    c.teinte = teinte;
    return c;
}


namespace {

// Tolerates the tiny error that mapping through a transform can leave on a whole number.
bool entier(double v) { return std::abs(v - std::round(v)) < 1e-6; }

}  // namespace

// Every refusal comes before the first write, so a caller that gets false can draw the same zones
// another way without blending them twice.
bool melangerCouverture(QPainter& p, const QPointF& origine, const Couverture& c, const QList<QRect>& zones) {
    if (c.vide() || !p.isActive()) return false;
    QPaintEngine* moteur = p.paintEngine();
    if (moteur == nullptr || moteur->type() != QPaintEngine::Raster) return false;
    QPaintDevice* appareil = moteur->paintDevice();
    if (appareil == nullptr || appareil->devType() != QInternal::Image) return false;
    auto* cible = static_cast<QImage*>(appareil);
    if (cible->format() != QImage::Format_ARGB32_Premultiplied && cible->format() != QImage::Format_RGB32)
        return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const double dpr = c.alphas.devicePixelRatio();
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != dpr || t.m22() != dpr) return false;
    const QPointF of = t.map(origine);
    if (of.x() != std::floor(of.x()) || of.y() != std::floor(of.y())) return false;
    // Device position of the coverage's pixel (0, 0); all later conversions between target and
    // coverage go through it.
    const QPoint o(int(of.x()), int(of.y()));

    // Where the painter may paint, in the target's pixels.
    QRegion clip(cible->rect());
    const QRegion systeme = moteur->systemClip();
    // An empty system clip means that none is set, not that nothing may be painted.
    if (!systeme.isEmpty()) clip &= systeme;
    if (p.hasClipping()) {
        const QRegion r = p.clipRegion();
        const QRectF b = t.mapRect(p.clipBoundingRect());
        if (r.rectCount() > 1) return false;
        if (!b.isEmpty()) {
            if (!entier(b.left()) || !entier(b.top()) || !entier(b.right()) || !entier(b.bottom())) return false;
            // QRect corners are inclusive, hence the -1: edges at 10 and 20 cover pixels 10 to 19.
            const QRect bi(QPoint(int(std::lround(b.left())), int(std::lround(b.top()))),
                           QPoint(int(std::lround(b.right())) - 1, int(std::lround(b.bottom())) - 1));
            // The clip must be that rect exactly, not a shape inside it.
            if (t.map(r).boundingRect() != bi) return false;
            clip &= bi;
        } else {
            // An empty clip leaves nothing to paint, which still counts as success below.
            clip = QRegion();
        }
    }

    // Qt's opacity on 256 levels, truncated, then on 255.
    const int opacite = int(std::clamp(p.opacity(), 0.0, 1.0) * 256);
    if (opacite <= 0) return true;
    const NoyauCouverture noyau(c.teinte, opacite);
    // constBits() does not detach, whereas bits() could move a shared image to a new buffer.
    auto* octets = const_cast<uchar*>(cible->constBits());  // painted in place, as the engine paints it
    const qsizetype pas = cible->bytesPerLine();
    const QRect champ = c.alphas.rect();
    // Expects a rect in target pixels that lies inside both the target and the coverage; the clip
    // and the cut to champ ensure this. With o at (100, 40), a rect starting at (110, 45) reads
    // byte 10 of coverage row 5.
    const auto rangees = [&](const QRect& k) {
        for (int y = k.top(); y <= k.bottom(); ++y) {
            const std::uint8_t* a = c.alphas.constScanLine(y - o.y()) + (k.left() - o.x());
            auto* d = reinterpret_cast<std::uint32_t*>(octets + y * pas) + k.left();
            noyau.ligne(a, k.width(), d);
        }
    };
    // A clip of one rect (the usual case) is met without region arithmetic.
    const bool unRect = clip.rectCount() <= 1;
    const QRect rectClip = clip.boundingRect();
    for (const QRect& z0 : zones) {
        const QRect z = z0 & champ;
        if (z.isEmpty()) continue;
        if (unRect) {
            const QRect k = rectClip & z.translated(o);
            if (!k.isEmpty()) rangees(k);
        } else {
            for (const QRect& k : clip & z.translated(o)) rangees(k);
        }
    }
    return true;
}

bool peindreDecoupe(QPainter& p, const QPointF& origine, const QImage& image, const Decoupe& d,
                    bool remplirAplats, const Couverture* couverture) {
    const double dpr = image.devicePixelRatio();
    const QTransform t = p.deviceTransform();
    const QPointF o = t.map(origine);
    // The scale must equal the image's ratio, so that one image pixel lands on one device pixel.
    const bool aligne = t.type() <= QTransform::TxScale && t.m11() == dpr && t.m22() == dpr &&
                        o.x() == std::floor(o.x()) && o.y() == std::floor(o.y());
    if (!aligne) {
        p.drawImage(origine, image);
        return false;
    }
    // Only the sizes are compared, so the caller must pass the coverage made from this very image.
    const bool propre = couverture != nullptr && couverture->alphas.size() == image.size();
    bool parCouverture = propre;
    const auto fondre = [&](const QList<QRect>& zones) {
        // One refusal is enough to turn the final result to false, even if other zones went
        // through the coverage.
        if (!propre || !melangerCouverture(p, origine, *couverture, zones)) {
            melanger(p, origine, image, zones);
            parCouverture = false;
        }
    };
    fondre(d.zones);
    if (d.aplats.empty()) return parCouverture;
    if (!remplirAplats) {
        QList<QRect> zones;
        for (const Decoupe::Aplat& a : d.aplats) zones.append(a.zone);
        fondre(zones);
        return parCouverture;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (const Decoupe::Aplat& a : d.aplats) {
        const QColor couleur = couleurDePremultiplie(a.couleur);
        // Cut here as well, because remplir() does not cut under a scale. At ratio 2, a fill of 96
        // rows goes out as 64 and 32 rows, which are 32 and 16 painter units high.
        for (int y = a.zone.top(); y <= a.zone.bottom(); y += kRangeesBande) {
            const int n = std::min(kRangeesBande, a.zone.bottom() - y + 1);
            remplir(p, QRectF(origine.x() + a.zone.left() / dpr, origine.y() + y / dpr, a.zone.width() / dpr, n / dpr),
                    couleur);
        }
    }
    p.restore();
    return parCouverture;
}

// Call it once per paint, before peindre(), since it also clears the flag that peintAuDernier()
// reads.
bool CalqueBandes::stable(std::uint64_t cle) {
    const bool meme = cle == derniere_;
    derniere_ = cle;
    peint_ = false;
    return meme;
}

void CalqueBandes::dessiner(std::uint64_t cle, const QPointF& origine, const QSize& pixels, double dpr,
                            const QTransform& t, const std::function<void(QPainter&)>& dessin) {
    // Dropped first, so that a failure below leaves the layer marked as not drawn.
    oublier();
    if (pixels.isEmpty()) return;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter q(&image);
        // Applies t first and the shift second, so that origine, already a transformed position,
        // falls on the image's pixel (0, 0).
        q.setTransform(t * QTransform::fromTranslate(-origine.x(), -origine.y()));
        dessin(q);
    }
    // The painter has ended with its block, so the pixels are complete here. Only the non-empty
    // cells are copied and the full image is freed on return.
    for (const QRect& z : cellulesNonVides(image)) {
        Bande b;
        b.image = image.copy(z);
        b.image.setDevicePixelRatio(dpr);
        b.position = origine + QPointF(z.left() / dpr, z.top() / dpr);
        bandes_.push_back(std::move(b));
    }
    cle_ = cle;
    // Set even when no cell was kept: an empty layer is a valid result and need not be drawn
    // again.
    pret_ = true;
}

void CalqueBandes::peindre(QPainter& p) {
    peint_ = true;
    p.save();
    // The stored positions already include the transform used in dessiner(), which would otherwise
    // apply twice. Kept images are at most kHauteurCellule rows high, so they need no further
    // cutting.
    p.resetTransform();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Bande& b : bandes_) p.drawImage(b.position, b.image);
    p.restore();
}

// The keys stay as they are; clearing pret_ is enough to make pret() false for any key.
void CalqueBandes::oublier() {
    bandes_.clear();
    pret_ = false;
}

std::int64_t CalqueBandes::pixelsGardes() const {
    std::int64_t n = 0;
    for (const Bande& b : bandes_) n += std::int64_t(b.image.width()) * b.image.height();
    return n;
}

}  // namespace vantorel::bandes
