#pragma once
// The AI zones under the develop sliders: while a slider whose effect is
// confined to an analysed or depth-derived region moves, that region is
// tinted red on the canvas; the semantic zones are also measured, and a
// slider whose zone covers under 2 % of the photo is disabled with an
// advice line. The pure pieces (zone bytes, tint, measure, advice text,
// sizes, crop) are free functions here so that they are tested and timed
// without a view.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "engine/decode/carte_flou.h"
#include "engine/model/develop_params.h"
#include "engine/model/raster_mask.h"

class QLabel;

namespace vantorel {

class SliderRow;

// A zone image at a size: Grayscale8 of exactly that size, 0 outside,
// 255 inside; null while the zone has no data.
using FonctionZone = std::function<QImage(int largeur, int hauteur)>;
// A weight from a depth (0 near, 1 far) at normalised (u, v).
using PoidsProfondeur = std::function<float(float profondeur, float u, float v)>;

struct ZoneCurseur {
    QPointer<SliderRow> curseur;
    QString nom;
    FonctionZone image;
    bool avis = false;  // measured, may carry an advice line
    QPointer<QLabel> etiquetteAvis;
    double part = -1;   // last measured part of the photo, 0..1; -1 unknown
};

// Zone bytes of a raster mask sampled bilinearly at pixel centres; all 0
// for an empty mask; `inverse` takes 1 - weight.
QImage imageMasqueZone(const engine::ops::RasterMaskData& raster, int largeur, int hauteur, bool inverse);
// Zone bytes from a usable depth map, the depth sampled bilinearly at
// pixel centres (edges clamped). Null for an unusable map. `poids` may be
// called from several threads at once.
QImage imageZoneProfondeur(const engine::ops::CarteFlou& carte, int largeur, int hauteur,
                           const PoidsProfondeur& poids);
// The lens blur's radius field as zone bytes: r / rmax ("Zone floue"), or
// 1 - r / rmax with `nette`; the group taken active at intensity 100.
QImage imageZoneFlou(const engine::ops::CarteFlou& carte, engine::DevelopParams::FlouObjectif flou, int largeur,
                     int hauteur, bool nette);
// The red tint of a zone: premultiplied ARGB, alpha = a * 110 / 255,
// colour RGB 255, 70, 70 premultiplied, integer divisions.
QImage teinterZone(const QImage& zone);
// Sum of the bytes over width * height * 255; -1 for a null image.
double partCouverte(const QImage& zone);
// "%1 sur %2 de la photo%3: effet à peine visible." for a zone's part.
QString texteAvisZone(const QString& nom, double part);
// The zone size for a source of w x h: long side 512, the short one at least 2.
QSize tailleZonePour(int largeur, int hauteur);
// The image cropped as a plain crop shows the photo; unchanged in crop
// mode, for a transformed geometry or a full-frame crop.
QImage recadrerCommeAffichage(const QImage& image, const engine::DevelopParams::Geometry& g, bool modeRecadrage);

}  // namespace vantorel
