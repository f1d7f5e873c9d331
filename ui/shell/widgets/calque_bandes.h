#pragma once
// Overlays blended or filled in bands of a few rows. QPainter hands the spans
// of one blend or fill of 96 rows or more (a long antialiased line makes
// several a row) to its thread pool and waits for it; on a loaded machine the
// wake-ups cost more than the pixels. A layer that stays the same is drawn
// once into device pixels and then only blended through the small cells that
// hold its pixels, each blend at most kRangeesBande rows tall.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/compute/composition_encre.h"

class QPainter;

namespace vantorel::bandes {

inline constexpr int kRangeesBande = 64;
// A cell of cellulesNonVides: small, so that a thin diagonal line keeps
// few pixels around it, yet not so small that the blends' own cost adds up.
inline constexpr int kLargeurCellule = 16;
inline constexpr int kHauteurCellule = 32;
static_assert(kHauteurCellule <= kRangeesBande);

// `image` (device pixels, at its own ratio) drawn with its top-left at
// `origine` (painter coordinates) through `zones` (rects of its pixels),
// each cut in bands of at most kRangeesBande rows. With a transform of at
// most a translation and whole device pixels per unit, the same pixels as
// one drawImage of those zones.
void melanger(QPainter& p, const QPointF& origine, const QImage& image, const QList<QRect>& zones);

// `r` filled with `couleur` in bands of whole device rows: the same pixels as
// one aliased fillRect under a transform of at most a translation (elsewhere
// it is that fillRect).
void remplir(QPainter& p, const QRectF& r, const QColor& couleur);

// The parts of a premultiplied 32-bit image that hold every non-zero pixel:
// in each band of kHauteurCellule rows, the runs of neighbouring cells of
// kLargeurCellule columns holding one, each cut to the rows of the band that
// hold one. Any other format: one zone, the whole image.
QList<QRect> cellulesNonVides(const QImage& image);

// A premultiplied 32-bit image cut for painting: the runs of cells of one
// colour, at least kLargeurAplat columns wide, that a fill paints as a
// blend would (`aplats`, merged down the bands while they line up), and
// the parts that hold the other non-zero pixels, to blend (`zones`).
inline constexpr int kLargeurAplat = 4 * kLargeurCellule;
struct Decoupe {
    struct Aplat {
        QRect zone;
        QRgb couleur = 0;  // premultiplied
    };
    std::vector<Aplat> aplats;
    QList<QRect> zones;
    std::int64_t pixelsAplats() const;
};
// Any other format: no fill, one zone, the whole image.
Decoupe decouperAplats(const QImage& image);

// The colour whose fill, source over at full opacity, gives the
// premultiplied pixel `premultiplie` exactly as blending it does.
QColor couleurDePremultiplie(QRgb premultiplie);

// A premultiplied field of one tint kept as its coverage: one byte a pixel
// (Format_Alpha8) and the premultiplied pixel of each coverage value.
struct Couverture {
    QImage alphas;
    std::array<QRgb, 256> teinte{};
    bool vide() const { return alphas.isNull(); }
};
// The coverage of `image` when each of its pixels is the entry of its alpha
// in `teinte` (each entry premultiplied, 0 for alpha 0); empty otherwise, or
// for any format but premultiplied 32-bit.
Couverture couvertureDe(const QImage& image, const std::array<QRgb, 256>& teinte);

// Rows of a coverage blended at one opacity, Qt's rounding (the engine's kernel).
using NoyauCouverture = engine::NoyauCouverture;

// `c` blended through `zones` (its pixels) with its top-left at `origine`,
// byte for byte as melanger blends the image of its pixels, by our own
// code (one byte read a pixel). False, nothing painted, unless the painter
// paints a 32-bit image in memory source over, whole device pixels per
// unit at whole pixels, clipped to whole-pixel rects at most.
bool melangerCouverture(QPainter& p, const QPointF& origine, const Couverture& c, const QList<QRect>& zones);

// `image` as melanger draws it through all its non-zero pixels, its
// runs of one colour filled (blended instead with `remplirAplats` false).
// Without whole device pixels per unit and a translation at most, the
// whole image is drawn. With `couverture` (image's own), the blends go
// through melangerCouverture where it can; true when they all went that way.
bool peindreDecoupe(QPainter& p, const QPointF& origine, const QImage& image, const Decoupe& d,
                    bool remplirAplats = true, const Couverture* couverture = nullptr);

// A layer drawn once into device pixels and then only blended through its
// non-empty cells, for as long as its key stays the same.
class CalqueBandes {
public:
    // True when `cle` is the key of the previous call too (then the layer
    // stays the same and is worth drawing once); remembers `cle`.
    bool stable(std::uint64_t cle);
    // True when the layer is drawn for `cle`.
    bool pret(std::uint64_t cle) const { return pret_ && cle_ == cle; }
    // True when the layer was blended since the last call to stable() (the
    // last paint took it, not a straight drawing).
    bool peintAuDernier() const { return peint_; }
    // Draws the layer for `cle`: `pixels` device pixels at ratio `dpr` whose
    // top-left is `origine` (painter coordinates without transform, on a
    // device pixel); `dessin` paints into it under `t` (the painter's
    // transform of the moment), as it would into the painter.
    void dessiner(std::uint64_t cle, const QPointF& origine, const QSize& pixels, double dpr, const QTransform& t,
                  const std::function<void(QPainter&)>& dessin);
    // Blends the layer (painter transform set aside meanwhile).
    void peindre(QPainter& p);
    void oublier();
    // Device pixels kept and blended at each paint.
    std::int64_t pixelsGardes() const;
    bool vide() const { return bandes_.empty(); }

private:
    struct Bande {
        QImage image;
        QPointF position;
    };
    std::vector<Bande> bandes_;
    std::uint64_t cle_ = 0;
    std::uint64_t derniere_ = 0;
    bool pret_ = false;
    bool peint_ = false;
};

}  // namespace vantorel::bandes
