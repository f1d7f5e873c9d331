// The AI zones under the develop sliders: their declarations, the red
// overlay shown while one moves (with its hide delay and fade), and the
// measure that disables a slider whose zone barely covers the photo.

#include "ui/develop/tools/selections_ia/zones_ia.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/ops/effects/depth_light.h"
#include "engine/ops/effects/lens_blur.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/tools/detourage/designation_detourage.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Long side, in pixels, of the zone image drawn for the overlay. It is stretched to the target
// rectangle when painted, so its cost stays about the same whatever the size of the photo.
constexpr int kCoteZone = 512;
// The coverage measure uses a smaller fixed grid. The result is a mean over positions given as
// fractions of the photo, so the grid need not follow the photo's aspect ratio.
constexpr int kMesureL = 128;
constexpr int kMesureH = 96;
// Mean coverage below which a measured slider is disabled. On the 128 by 96 grid, 12288 pixels,
// 245 pixels at full weight give 0.0199 and disable it, while 246 give 0.0200 and leave it alone.
constexpr double kPartMin = 0.02;
// Fade level at or below which the overlay counts as gone. The strongest tint has alpha 110, so at
// 0.004 it contributes less than half of one byte level.
constexpr double kFonduVisible = 0.004;

inline uchar octetPoids(float w) { return uchar(std::clamp(w, 0.f, 1.f) * 255.f + 0.5f); }

bool rasterPresent(const engine::ops::RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && !m.weights.empty();
}

// An event filter that hands every event to a function.
class FiltrePipette : public QObject {
public:
    FiltrePipette(QObject* parent, std::function<bool(QEvent*)> fonction)
        : QObject(parent), fonction_(std::move(fonction)) {}
    // Returning true stops the event from reaching the watched object. With an empty function the
    // result is false and the event goes on as usual.
    bool eventFilter(QObject*, QEvent* e) override { return fonction_ && fonction_(e); }

private:
    std::function<bool(QEvent*)> fonction_;
};

// Bilinear taps of one axis: for each output index, the two source
// indices and the weight of the second.
struct Taps {
    std::vector<int> i0, i1;
    std::vector<float> f;
};

// Output pixel centres are mapped to source pixel centres, hence the two half-pixel shifts. For
// sortie 4 and source 2 the positions are -0.25, 0.25, 0.75 and 1.25, clamped to 0, 0.25, 0.75 and
// 1. The source must have at least one sample, or the clamp range would be reversed.
Taps taps(int sortie, int source) {
    Taps t;
    t.i0.resize(std::size_t(sortie));
    t.i1.resize(std::size_t(sortie));
    t.f.resize(std::size_t(sortie));
    for (int i = 0; i < sortie; ++i) {
        const float u = (float(i) + 0.5f) / float(sortie);
        const float s = std::clamp(u * float(source) - 0.5f, 0.f, float(source - 1));
        const int a = int(std::floor(s));
        t.i0[std::size_t(i)] = a;
        // On the last source sample both taps name the same index, so a reader never steps past
        // the end. The weight is 0 there, so the value is unchanged.
        t.i1[std::size_t(i)] = std::min(a + 1, source - 1);
        t.f[std::size_t(i)] = s - float(a);
    }
    return t;
}

}  // namespace

// ---- Pure pieces

QImage imageMasqueZone(const engine::ops::RasterMaskData& raster, int largeur, int hauteur, bool inverse) {
    // Weights are sampled at the centre of each output row and written as grey bytes. With
    // inverse, each weight is replaced by its complement before rounding. A size below 1 gives a
    // null image, which later steps treat as no zone.
    if (largeur < 1 || hauteur < 1) return {};
    QImage image(largeur, hauteur, QImage::Format_Grayscale8);
    // A missing raster stands for weight 0 everywhere, so its inverse covers the whole photo. A
    // caller for whom a missing mask means no zone must test for that before calling.
    if (!rasterPresent(raster)) {
        image.fill(inverse ? 255 : 0);
        return image;
    }
    const engine::ops::RasterEchantillonneur echantillon(raster);
    std::vector<float> ligne(std::size_t(largeur), 0.f);
    for (int y = 0; y < hauteur; ++y) {
        echantillon.ligne(0, largeur, largeur, (float(y) + 0.5f) / float(hauteur), ligne.data());
        uchar* o = image.scanLine(y);
        for (int x = 0; x < largeur; ++x) {
            const float w = ligne[std::size_t(x)];
            o[x] = octetPoids(inverse ? 1.f - w : w);
        }
    }
    return image;
}

// Each output pixel gets a bilinearly interpolated depth, which poids turns into a weight along
// with the pixel's horizontal and vertical position, both as fractions between 0 and 1. Since
// poids is called from several threads at once, it must not modify shared state.
QImage imageZoneProfondeur(const engine::ops::CarteFlou& carte, int largeur, int hauteur,
                           const PoidsProfondeur& poids) {
    if (!engine::ops::carteFlouValide(&carte) || largeur < 1 || hauteur < 1 || !poids) return {};
    const int W = carte.largeur, H = carte.hauteur;
    const Taps tx = taps(largeur, W), ty = taps(hauteur, H);
    std::vector<float> us(static_cast<std::size_t>(largeur));
    for (int x = 0; x < largeur; ++x) us[std::size_t(x)] = (float(x) + 0.5f) / float(largeur);
    const float* d = carte.profondeurs.data();
    QImage image(largeur, hauteur, QImage::Format_Grayscale8);
    // The pixel pointer and row stride are taken once, before the rows are shared out, so that the
    // workers write through a plain pointer. The non-const accessors of QImage may detach the
    // image and do not belong inside the parallel loop.
    uchar* octets = image.bits();
    const qsizetype pas = image.bytesPerLine();
    // Rows are independent (the weight functions are pure): spread over the
    // pool, the bytes are those of one thread.
    engine::ParallelOptions options;
    // Work is counted in pixels here. A 512 by 341 overlay amounts to 174592, about ten times this
    // minimum, while a 128 by 96 image amounts to 12288 and stays below it.
    options.minWorkPerThread = 16384;
    options.workPerRow = largeur;
    engine::parallelForRows(hauteur, [&](int ya, int yb) {
        for (int y = ya; y < yb; ++y) {
            const float v = (float(y) + 0.5f) / float(hauteur);
            const float* l0 = d + std::size_t(ty.i0[std::size_t(y)]) * std::size_t(W);
            const float* l1 = d + std::size_t(ty.i1[std::size_t(y)]) * std::size_t(W);
            const float fy = ty.f[std::size_t(y)];
            uchar* o = octets + qsizetype(y) * pas;
            for (int x = 0; x < largeur; ++x) {
                const int x0 = tx.i0[std::size_t(x)], x1 = tx.i1[std::size_t(x)];
                const float fx = tx.f[std::size_t(x)];
                const float a = l0[x0] * (1.f - fx) + l0[x1] * fx;
                const float b = l1[x0] * (1.f - fx) + l1[x1] * fx;
                o[x] = octetPoids(poids(a * (1.f - fy) + b * fy, us[std::size_t(x)], v));
            }
        }
    }, options);
    return image;
}

// The weight is the blur radius of the pixel divided by the largest radius, so 1 is the most
// blurred. With nette the complement is returned and the sharp area stands out instead.
QImage imageZoneFlou(const engine::ops::CarteFlou& carte, engine::DevelopParams::FlouObjectif flou, int largeur,
                     int hauteur, bool nette) {
    if (!engine::ops::carteFlouValide(&carte) || largeur < 1 || hauteur < 1) return {};
    // flou is a copy, so forcing it on at full intensity leaves the session untouched. The zone
    // then shows where blur would fall even while the effect is off or its intensity is 0.
    flou.actif = true;
    flou.intensite = 100;
    const std::vector<float> r = engine::ops::champDesRayons(flou, carte, largeur, hauteur);
    // The loop below indexes the field by row and column, so a field of any other size is refused
    // rather than read out of bounds.
    if (r.size() != std::size_t(largeur) * std::size_t(hauteur)) return {};
    const float rmax = engine::ops::resoudreFlou(flou, carte, largeur, hauteur).rayonMax;
    QImage image(largeur, hauteur, QImage::Format_Grayscale8);
    for (int y = 0; y < hauteur; ++y) {
        const float* ry = r.data() + std::size_t(y) * std::size_t(largeur);
        uchar* o = image.scanLine(y);
        for (int x = 0; x < largeur; ++x) {
            // A maximum radius of 0 means no blur anywhere. The weight is then set to 0 instead of
            // dividing by zero, which makes the sharp zone fully white and the blurred zone black.
            const float w = rmax > 0.f ? ry[x] / rmax : 0.f;
            o[x] = octetPoids(nette ? 1.f - w : w);
        }
    }
    return image;
}

// Turns weights into a translucent red. Transparent pixels mark weight 0, so the photo shows
// through unchanged outside the zone.
QImage teinterZone(const QImage& zone) {
    if (zone.isNull()) return {};
    const QImage g = zone.format() == QImage::Format_Grayscale8 ? zone : zone.convertToFormat(QImage::Format_Grayscale8);
    QImage t(g.size(), QImage::Format_ARGB32_Premultiplied);
    // One entry per zone byte: the tint is a pure function of it.
    QRgb table[256];
    for (int a = 0; a < 256; ++a) {
        // The colours are premultiplied, so no channel may exceed alpha. Red equals alpha, and
        // green and blue are a fraction of it: byte 255 gives alpha 110, red 110, green and blue
        // 30, while byte 128 gives 55, 55 and 15.
        const int alpha = a * 110 / 255;
        const int gb = alpha * 70 / 255;
        table[a] = qRgba(alpha, gb, gb, alpha);
    }
    const int w = g.width(), h = g.height();
    for (int y = 0; y < h; ++y) {
        const uchar* s = g.constScanLine(y);
        auto* o = reinterpret_cast<QRgb*>(t.scanLine(y));
        for (int x = 0; x < w; ++x) o[x] = table[s[x]];
    }
    return t;
}

// Returns the mean weight from 0 to 1, so half-weighted pixels count for half. The value -1 means
// there was nothing to measure, and callers must keep it apart from a real coverage of 0.
double partCouverte(const QImage& zone) {
    if (zone.isNull() || zone.width() < 1 || zone.height() < 1) return -1;
    const QImage g = zone.format() == QImage::Format_Grayscale8 ? zone : zone.convertToFormat(QImage::Format_Grayscale8);
    quint64 somme = 0;
    const int w = g.width(), h = g.height();
    for (int y = 0; y < h; ++y) {
        const uchar* s = g.constScanLine(y);
        for (int x = 0; x < w; ++x) somme += s[x];
    }
    return double(somme) / (double(g.width()) * double(g.height()) * 255.0);
}

QString texteAvisZone(const QString& nom, double part) {
    const QString nbsp = theme::kNbsp;
    QString pourcent;
    if (part < 0.005) {
        pourcent = QCoreApplication::translate("vantorel::DevelopView", "moins de 1%1%").arg(nbsp);
    } else {
        const QLocale fr(QLocale::French);
        // Rounded to a whole percent, with 1 as the floor: 0.014 reads as 1 and 0.016 as 2. Shares
        // under 0.005 took the other branch, so 0 is never displayed.
        const long n = std::max(std::lround(part * 100.0), 1L);
        pourcent = QStringLiteral("%1%2%").arg(fr.toString(qlonglong(n)), nbsp);
    }
    // The three values go through a single arg call, which substitutes them together. Chained
    // calls could take a percent sign followed by a digit inside the name for a placeholder.
    return QCoreApplication::translate("vantorel::DevelopView", "%1 sur %2 de la photo%3: effet à peine visible.")
        .arg(nom, pourcent, nbsp);
}

// Scales the long side to 512 and keeps the aspect ratio, enlarging small sizes as well: 6000 by
// 4000 and 3 by 2 both give 512 by 341. The floor of 2 keeps a very elongated photo from producing
// an empty side.
QSize tailleZonePour(int largeur, int hauteur) {
    const int cote = std::max(std::max(largeur, hauteur), 1);
    const double s = double(kCoteZone) / double(cote < 2 ? 1 : cote);
    return {std::max(2, int(std::lround(s * largeur))), std::max(2, int(std::lround(s * hauteur)))};
}

// Cuts the zone image to the crop so that it lines up with the displayed photo. In crop mode, or
// when the geometry has a rotation, flip or perspective change, the image is returned whole.
QImage recadrerCommeAffichage(const QImage& image, const engine::DevelopParams::Geometry& g, bool modeRecadrage) {
    if (image.isNull() || modeRecadrage) return image;
    if (g.angleDeg != 0 || g.flipH || g.flipV || g.quarterTurns != 0 || g.perspVert != 0 || g.perspHorz != 0)
        return image;
    if (g.cropLeft <= 0 && g.cropTop <= 0 && g.cropRight >= 1 && g.cropBottom >= 1) return image;
    const int W = image.width(), H = image.height();
    // The origin is rounded down and the size up, so that partly covered edge pixels are kept.
    // With width 512, left 0.1 and right 0.9, the copy starts at 51 and is 410 wide.
    const int x = int(std::floor(g.cropLeft * W)), y = int(std::floor(g.cropTop * H));
    const int w = std::max(1, int(std::ceil((g.cropRight - g.cropLeft) * W)));
    const int h = std::max(1, int(std::ceil((g.cropBottom - g.cropTop) * H)));
    return image.copy(x, y, w, h);
}

// ---- The tool's zones

void OutilSelectionsIA::declarerZoneCurseur(SliderRow* curseur, const QString& nom, FonctionZone image, bool avis) {
    if (curseur == nullptr) return;
    ZoneCurseur z;
    z.curseur = curseur;
    z.nom = nom;
    z.image = std::move(image);
    z.avis = avis;
    if (avis && curseur->parentWidget() != nullptr) {
        QWidget* parent = curseur->parentWidget();
        if (auto* l = qobject_cast<QBoxLayout*>(parent->layout())) {
            auto* ligne = new QLabel(parent);
            ligne->setWordWrap(true);
            ligne->hide();
            ligne->setObjectName(curseur->objectName() + QStringLiteral("Avis"));
            theme::reappliquerApparence(ligne, [] {
                // The theme is read inside the function, so each run picks the colour of the theme
                // in force at that moment.
                const int t = theme::detail::gTheme;
                const QColor c = t == 1 ? QColor(153, 153, 153) : t == 2 ? QColor(90, 90, 90) : QColor(131, 134, 142);
                return theme::feuilleStyleTexte(QStringLiteral("QLabel"), c, 11, QString());
            });
            const int i = l->indexOf(curseur);
            // If the slider is not a direct item of this layout, indexOf returns -1 and the notice
            // goes at the end.
            l->insertWidget(i >= 0 ? i + 1 : l->count(), ligne);
            z.etiquetteAvis = ligne;
        }
    }
    // The connection captures the index rather than a reference, because appending later zones may
    // move the entries in memory. Entries must therefore keep their position: removing or
    // reordering them would make sliders show another zone.
    const int index = int(zonesCurseurs_.size());
    zonesCurseurs_.append(std::move(z));
    connect(curseur, &SliderRow::valueChanged, this, [this, index] { montrerZoneDuCurseur(index); });
    connect(curseur, &SliderRow::editingFinished, this, [this] { relancerZone(); });
}

// Draws the zone of the slider that has just moved. Nothing happens without a photo or while the
// synchronisation link answers true, and a null image leaves the current overlay as it was.
void OutilSelectionsIA::montrerZoneDuCurseur(int index) {
    if ((liens_.synchronisation && liens_.synchronisation()) || !session().photo()) return;
    if (index < 0 || index >= zonesCurseurs_.size() || !zonesCurseurs_[index].image) return;
    // Only the proportions matter, since tailleZonePour rescales them. They come from the base
    // buffer if it has a size, otherwise from the rendered image, and otherwise stay at 3 to 2.
    int W = 3, H = 2;
    if (rendus() != nullptr) {
        if (const std::shared_ptr<ImageBuffer>& base = rendus()->base(); base && base->width > 0 && base->height > 0) {
            W = base->width;
            H = base->height;
        } else if (!rendus()->image().isNull()) {
            W = rendus()->image().width();
            H = rendus()->image().height();
        }
    }
    const QSize t = tailleZonePour(W, H);
    const QImage image = zonesCurseurs_[index].image(t.width(), t.height());
    if (!image.isNull()) afficherZone(image, zonesCurseurs_[index].nom, false);
}

void OutilSelectionsIA::afficherZone(const QImage& zone, const QString& nom, bool maintenue) {
    if (zone.isNull()) return;
    montrerZone(recadrerPourAffichage(teinterZone(zone)), nom, maintenue);
    if (liens_.fondu != nullptr) liens_.fondu->animerVers(120, 1.0);
    emit repeindre();
}

void OutilSelectionsIA::retirerZone(bool immediat) {
    // The visible state is read before the calls below change it. An overlay still fading out
    // counts as shown, and the signal passes this answer on.
    const bool montree = zoneVisible() || (liens_.fondu != nullptr && liens_.fondu->valeur() > kFonduVisible);
    cacherZone();
    if (immediat) {
        if (liens_.fondu != nullptr) liens_.fondu->animerVers(0, 0.0);
        masquerZone();
    } else if (liens_.fondu != nullptr) {
        // On a gradual removal the image is kept so that the fade has something to draw.
        // peindreZone releases it once the level has dropped far enough.
        liens_.fondu->animerVers(350, 0.0);
    }
    emit zoneRetiree(montree);
}

QImage OutilSelectionsIA::masqueCarteProfondeur(int largeur, int hauteur, const PoidsProfondeur& poids) const {
    // The shared pointer is held for the whole computation, so the map stays alive even if the
    // link starts returning another one. Without a map the result is a null image, meaning no
    // zone.
    const std::shared_ptr<const engine::ops::CarteFlou> carte =
        liens_.carteProfondeur ? liens_.carteProfondeur() : nullptr;
    return carte ? imageZoneProfondeur(*carte, largeur, hauteur, poids) : QImage();
}

QImage OutilSelectionsIA::recadrerPourAffichage(const QImage& image) const {
    return recadrerCommeAffichage(image, session().params().geometry,
                                  liens_.recadrageActif && liens_.recadrageActif());
}

void OutilSelectionsIA::peindreZone(QPainter& p, const QRect& cible) {
    const QImage& calque = imageZone();
    if (calque.isNull()) return;
    const double fondu = liens_.fondu != nullptr ? liens_.fondu->valeur() : 1.0;
    // Being hidden is not enough to stop drawing: the fade must also have run down. This is where
    // the image memory is given back after a gradual removal.
    if (!zoneVisible() && fondu <= kFonduVisible) {
        libererImageZone();
        return;
    }
    p.save();
    // The fade multiplies the opacity already set on the painter, and the save and restore pair
    // gives the caller its state back.
    p.setOpacity(p.opacity() * fondu);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(cible, calque);
    p.restore();
}

// Measures the zones declared with avis and disables the sliders whose zone is too small. It never
// enables a slider again, and it skips entries whose slider no longer exists.
void OutilSelectionsIA::majZonesCurseurs() {
    for (ZoneCurseur& z : zonesCurseurs_) {
        if (!z.curseur || !z.avis) continue;
        bool petite = false;
        if (session().photo() && z.image) {
            z.part = partCouverte(z.image(kMesureL, kMesureH));
            // A coverage of -1 means no zone could be drawn, for example before an analysis. It
            // must not be taken for a tiny zone, so the slider is left as it is and the notice
            // stays hidden.
            if (z.part >= 0 && z.part < kPartMin) {
                z.curseur->setEnabled(false);
                petite = true;
            }
        } else {
            z.part = -1;
        }
        if (z.etiquetteAvis) {
            if (petite) z.etiquetteAvis->setText(texteAvisZone(z.nom, z.part));
            z.etiquetteAvis->setVisible(petite);
        }
    }
}

// ---- The table of zones

void OutilSelectionsIA::declarerTableZones() {
    // A slider is declared once; one that its section builds later is
    // declared by the next call.
    const auto nouveau = [this](SliderRow* s) -> SliderRow* {
        for (const ZoneCurseur& d : std::as_const(zonesCurseurs_))
            if (d.curseur == s) return nullptr;
        return s;
    };
    // Finds a slider by object name under the root widget, so the names in the tables must match
    // those names exactly. It refers to the local function above and is valid only during this
    // call, whereas the zone functions are stored and capture this.
    const std::function<SliderRow*(const char*)> curseur = [this, &nouveau](const char* nom) -> SliderRow* {
        return liens_.racine != nullptr ? nouveau(liens_.racine->findChild<SliderRow*>(QLatin1String(nom))) : nullptr;
    };

    // Semantic zones, measured.
    const QList<SliderRow*> paysage = liens_.curseursPaysage ? liens_.curseursPaysage() : QList<SliderRow*>();
    // The list is read by position, sky first and vegetation second, so its order matters. The
    // masks are read from the session at each call and thus follow later analyses.
    if (paysage.size() > 1) {
        declarerZoneCurseur(nouveau(paysage[0]), tr("Ciel"), [this](int l, int h) {
            const engine::DevelopParams::Paysage& p = session().params().paysage;
            return p.analyse ? imageMasqueZone(p.masqueCiel, l, h, false) : QImage();
        }, true);
        declarerZoneCurseur(nouveau(paysage[1]), tr("Végétation"), [this](int l, int h) {
            const engine::DevelopParams::Paysage& p = session().params().paysage;
            return p.analyse ? imageMasqueZone(p.masqueVegetation, l, h, false) : QImage();
        }, true);
    }
    declarerZoneCurseur(curseur("fondFlou"), tr("Fond"), [this](int l, int h) {
        const engine::ops::RasterMaskData& s = session().params().detourage.sujet;
        // The background is the inverse of the subject, so an absent subject would come out as a
        // zone covering the whole photo. Requiring a complete mask returns a null image instead,
        // which is neither displayed nor measured.
        if (s.width <= 0 || s.height <= 0 || s.weights.size() != std::size_t(s.width) * std::size_t(s.height))
            return QImage();
        return imageMasqueZone(s, l, h, true);
    }, true);
    declarerZonesPortrait(curseur);
    declarerZonesProfondeur(curseur);
    // This function may run several times, but the filter must be installed once, or each event
    // would be handled repeatedly. The tool is its parent and destroys it, so the captured this
    // stays valid.
    if (!filtrePipette_ && liens_.racine != nullptr) {
        filtrePipette_ = new FiltrePipette(this, [this](QEvent* ev) { return filtrerEvenementPipetteVoile(ev); });
        liens_.racine->installEventFilter(filtrePipette_);
    }
}

// Portrait zones, once a face analysis found a face.
void OutilSelectionsIA::declarerZonesPortrait(const std::function<SliderRow*(const char*)>& curseur) {
    using Raster = engine::ops::RasterMaskData engine::DevelopParams::Portrait::*;
    struct LignePortrait {
        const char* curseur;
        Raster raster;
        const char* nom;
    };
    static const LignePortrait kPortrait[] = {
        {"portraitLissage", &engine::DevelopParams::Portrait::peau, QT_TR_NOOP("Peau")},
        {"portraitBrillance", &engine::DevelopParams::Portrait::peau, QT_TR_NOOP("Peau")},
        {"portraitImperfections", &engine::DevelopParams::Portrait::peau, QT_TR_NOOP("Peau")},
        {"portraitEclairer", &engine::DevelopParams::Portrait::visage, QT_TR_NOOP("Visage")},
        {"portraitBlancYeux", &engine::DevelopParams::Portrait::blancs, QT_TR_NOOP("Blanc des yeux")},
        {"portraitIris", &engine::DevelopParams::Portrait::masqueIris, QT_TR_NOOP("Iris")},
        {"portraitDents", &engine::DevelopParams::Portrait::masqueDents, QT_TR_NOOP("Dents")},
        {"portraitCernes", &engine::DevelopParams::Portrait::masqueCernes, QT_TR_NOOP("Cernes")},
        {"portraitYeuxRouges", &engine::DevelopParams::Portrait::masqueIris, QT_TR_NOOP("Pupilles")},
    };
    for (const LignePortrait& r : kPortrait) {
        const Raster raster = r.raster;
        declarerZoneCurseur(curseur(r.curseur), tr(r.nom), [this, raster](int l, int h) {
            const engine::DevelopParams::Portrait& p = session().params().portrait;
            // With no face found the result is a null image, so moving the slider shows no
            // overlay. The final false means these zones are not measured and get no notice.
            return p.visages > 0 ? imageMasqueZone(p.*raster, l, h, false) : QImage();
        }, false);
    }
}

// Depth light, fog and lens blur.
void OutilSelectionsIA::declarerZonesProfondeur(const std::function<SliderRow*(const char*)>& curseur) {
    const FonctionZone avantPlan = [this](int l, int h) {
        const engine::DevelopParams::LumiereProfondeur g = session().params().lumiereProfondeur;
        // The foreground weight is the complement of the background weight, so at any depth the
        // two zones add up to 1. The parameters are copied locally and stay alive until the row
        // loop has finished.
        return masqueCarteProfondeur(
            l, h, [&g](float d, float, float) { return 1.f - engine::ops::poidsArrierePlan(d, g); });
    };
    const FonctionZone arrierePlan = [this](int l, int h) {
        const engine::DevelopParams::LumiereProfondeur g = session().params().lumiereProfondeur;
        return masqueCarteProfondeur(l, h, [&g](float d, float, float) { return engine::ops::poidsArrierePlan(d, g); });
    };
    // The map is read once: its aspect and its depths.
    const FonctionZone eclairee = [this](int l, int h) {
        const std::shared_ptr<const engine::ops::CarteFlou> carte =
            liens_.carteProfondeur ? liens_.carteProfondeur() : nullptr;
        if (!carte) return QImage();
        const engine::ops::PoidsSourcePrepare source(session().params().lumiereProfondeur,
                                                     float(carte->largeur) / float(carte->hauteur));
        // The arguments are reordered here: the zone function receives depth first, then the
        // position, while the light source takes the position first and depth last.
        return imageZoneProfondeur(*carte, l, h, [&source](float d, float u, float v) { return source(u, v, d); });
    };
    const FonctionZone brouillard = [this](int l, int h) {
        engine::DevelopParams::Atmosphere g = session().params().atmosphere;
        // The fog is drawn with a density of at least 60, so that its extent remains visible on a
        // low setting: 10 becomes 60, while 80 stays 80. Only the local copy changes.
        g.densite = std::max(g.densite, 60.0);
        const engine::ops::VoileAtmospherePrepare voile(g);
        return masqueCarteProfondeur(l, h, [&voile](float d, float, float v) { return voile(d, v); });
    };
    const auto zoneFlou = [this](bool nette) -> FonctionZone {
        // nette is captured by value because the returned function is stored and runs long after
        // zoneFlou has returned.
        return [this, nette](int l, int h) {
            const std::shared_ptr<const engine::ops::CarteFlou> carte =
                liens_.carteProfondeur ? liens_.carteProfondeur() : nullptr;
            return carte ? imageZoneFlou(*carte, session().params().flouObjectif, l, h, nette) : QImage();
        };
    };
    struct LigneProfondeur {
        const char* curseur;
        const char* nom;
        FonctionZone image;
    };
    // Several sliders share one zone function, because they adjust the same area in different
    // ways. Unlike the portrait table this one is not static: its functions capture this tool and
    // must be rebuilt for each instance.
    const LigneProfondeur profondeur[] = {
        {"lumiereAvantPlan", QT_TR_NOOP("Avant-plan"), avantPlan},
        {"lumiereArrierePlan", QT_TR_NOOP("Arrière-plan"), arrierePlan},
        {"lumiereTransition", QT_TR_NOOP("Arrière-plan"), arrierePlan},
        {"lumiereDouceur", QT_TR_NOOP("Arrière-plan"), arrierePlan},
        {"lumiereChaleur", QT_TR_NOOP("Avant-plan"), avantPlan},
        {"lumiereIntensite", QT_TR_NOOP("Zone éclairée"), eclairee},
        {"lumiereDouceurSource", QT_TR_NOOP("Zone éclairée"), eclairee},
        {"lumiereChaleurSource", QT_TR_NOOP("Zone éclairée"), eclairee},
        {"lumierePorteeImage", QT_TR_NOOP("Zone éclairée"), eclairee},
        {"lumierePorteeProfondeur", QT_TR_NOOP("Zone éclairée"), eclairee},
        {"atmosphereDensite", QT_TR_NOOP("Brouillard"), brouillard},
        {"atmospherePortee", QT_TR_NOOP("Brouillard"), brouillard},
        {"flouObjectifPlan", QT_TR_NOOP("Zone nette"), zoneFlou(true)},
        {"flouObjectifPdc", QT_TR_NOOP("Zone nette"), zoneFlou(true)},
        {"flouObjectifTransition", QT_TR_NOOP("Zone nette"), zoneFlou(true)},
        {"flouObjectifIntensite", QT_TR_NOOP("Zone floue"), zoneFlou(false)},
    };
    for (const LigneProfondeur& r : profondeur) declarerZoneCurseur(curseur(r.curseur), tr(r.nom), r.image, false);
}

}  // namespace vantorel
