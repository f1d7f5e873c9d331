/*
 * Works out an automatic crop in two stages. The first renders a small uncropped version of the
 * photo with its develop settings, then records in an Analyse the faces, the sharpest area and the
 * zone the frame may occupy, in pixels of that rendering. The second, calculerCadrage, is pure
 * arithmetic on the Analyse: it can be run again with another format or eye height without
 * rendering anew, whereas straightening takes effect in the first stage. The frame comes out as
 * shares of the rendered image, so it belongs with the geometry returned by the same analysis.
 * Without a face detector the sharp area, then the centre, guides the frame.
 */
#include "auto/recadrage_auto_cadrage.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ai/face_models.h"
#include "ai/face_regions.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "engine/compute/image_f32.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/ops/geometry/geometry.h"
#include "engine/ops/geometry/upright.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"

namespace vantorel::recadrageauto {

namespace {

constexpr int kCellule = 16;
constexpr int kVisagesMax = 8;
constexpr double kScoreDetection = 0.8;
constexpr double kScoreMaillage = 0.5;
// Faces shorter than this share of the tallest one are ignored: with a tallest face of 200 pixels,
// those under 60 do not count.
constexpr double kPartVisageMinimale = 0.3;
// Largest vertical gap, in frame heights, at which the eyes still count as placed: 3 pixels for a
// frame of 600.
constexpr double kManqueAdmis = 0.005;
constexpr double kPasEchelle = 0.005;
// 200 steps of 0.005 would bring the scale down to 0; the surface floor normally ends the search
// long before.
constexpr int kEchellesMax = 200;
constexpr int kCoteAnalyse = 1024;
constexpr ai::ModelId kModeleDetection = 8;
constexpr ai::ModelId kModeleMaillage = 9;

// Finds the centre of gravity of the most detailed cells, using the energy of a Laplacian over
// 16-pixel squares. An image under 32 pixels on a side, or one without detail, leaves netTrouve
// false.
void mesurerZoneNette(const Image3& image, Analyse* a) {
    a->netTrouve = false;
    a->netX = 0;
    a->netY = 0;
    const int w = image.largeur, h = image.hauteur;
    if (w < 32 || h < 32) return;
    // Integer division drops the incomplete cells at the right and bottom: 1024 by 683 gives 64 by
    // 42 cells, and the last 11 rows are not read.
    const int colonnes = w / kCellule, rangees = h / kCellule;
    std::vector<double> energie(static_cast<std::size_t>(colonnes) * rangees, 0.0);
    // Luminance of the cells' rows and columns, once per pixel.
    const int lc = kCellule * colonnes, lr = kCellule * rangees;
    std::vector<double> lum(static_cast<std::size_t>(lc) * lr);
    for (int y = 0; y < lr; ++y) {
        const float* p = image.pixels.data() + static_cast<std::size_t>(y) * w * 3;
        double* l = lum.data() + static_cast<std::size_t>(y) * lc;
        for (int x = 0; x < lc; ++x) l[x] = 0.2126 * p[3 * x] + 0.7152 * p[3 * x + 1] + 0.0722 * p[3 * x + 2];
    }
    // The outermost pixels are skipped because the filter reads the four neighbours of each pixel.
    for (int y = 1; y <= lr - 2; ++y) {
        double* ligne = energie.data() + static_cast<std::size_t>(y / kCellule) * colonnes;
        const double* l = lum.data() + static_cast<std::size_t>(y) * lc;
        const double* haut = l - lc;
        const double* bas = l + lc;
        for (int x = 1; x <= lc - 2; ++x) {
            // This difference is zero on flat areas and even gradients and large on fine detail;
            // squaring makes its sign irrelevant.
            const double d = 4 * l[x] - l[x - 1] - l[x + 1] - haut[x] - bas[x];
            ligne[x / kCellule] += d * d;
        }
    }
    std::vector<double> triees = energie;
    std::sort(triees.begin(), triees.end());
    if (triees.back() <= 1e-9) return;
    // Threshold for about the top fifth of the cells: with 2688 of them, the index is 2150.
    const double seuil = triees[static_cast<std::size_t>(0.8 * double(triees.size()))];
    double poids = 0, sx = 0, sy = 0;
    for (int r = 0; r < rangees; ++r) {
        for (int c = 0; c < colonnes; ++c) {
            const double e = energie[static_cast<std::size_t>(r) * colonnes + c];
            // When more than four fifths of the cells are flat the threshold is itself 0, and the
            // second test keeps those cells out.
            if (e >= seuil && e > 0) {
                poids += e;
                sx += e * (c + 0.5) * kCellule;
                sy += e * (r + 0.5) * kCellule;
            }
        }
    }
    if (poids > 0) {
        a->netX = sx / poids;
        a->netY = sy / poids;
        a->netTrouve = true;
    }
}

struct Placement {
    bool ok = false;
    double gauche = 0, haut = 0, manque = 0;
};

// The frame's top-left held in the zone and around the box, nearest to the
// wanted place; the miss is the vertical gap in frame heights.
struct Placeur {
    QRectF z;
    double cx = 0, cy = 0, ye = 0, n = 0;
    bool yeux = false;

    // Returns a refused Placement when the box is larger than the frame or when no position holds
    // it inside the zone. An empty box leaves the zone as the sole constraint.
    Placement placer(double fw, double fh, const QRectF& b) const {
        double minG = z.x(), minH = z.y();
        double maxG = z.x() + z.width() - fw, maxH = z.y() + z.height() - fh;
        if (b.width() > 0 && b.height() > 0) {
            if (b.width() > fw + 1e-6 || b.height() > fh + 1e-6) return {};
            // To contain the box, the frame's left edge may lie no further left than the box's
            // right edge minus the frame width, and no further right than the box's left edge. The
            // vertical bounds follow the same reasoning.
            minG = std::max(z.x(), b.right() - fw);
            maxG = std::min(b.left(), maxG);
            minH = std::max(z.y(), b.bottom() - fh);
            maxH = std::min(b.top(), maxH);
        }
        if (minG > maxG + 1e-6 || minH > maxH + 1e-6) return {};
        const double vouluG = cx - fw / 2;
        // With eyes at 300, a frame 600 high and n at 1/3, the wanted top is 300 - 200 = 100.
        const double vouluH = yeux ? ye - n * fh : cy - fh / 2;
        Placement p;
        p.ok = true;
        // The minimum may exceed the maximum by up to 1e-6 here, a case std::clamp does not allow,
        // hence the nested min and max.
        p.gauche = std::max(std::min(vouluG, maxG), minG);
        p.haut = std::max(std::min(vouluH, maxH), minH);
        p.manque = std::abs(p.haut - vouluH) / fh;
        return p;
    }
};

// Picks the nearest of 1/3, 1/2 and 2/3: 0.42 is 0.087 from the first and 0.08 from the second, so
// it gives 0.5.
double ligneDeComposition(double p) {
    double choix = 1.0 / 3.0;
    if (std::abs(p - 0.5) < std::abs(p - choix)) choix = 0.5;
    if (std::abs(p - 2.0 / 3.0) < std::abs(p - choix)) choix = 2.0 / 3.0;
    return choix;
}

// The pool's face detector over one store.
class DetecteurDuMagasin final : public ai::DetecteurVisage {
public:
    explicit DetecteurDuMagasin(std::string racine) : magasin(std::move(racine)) {}
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* visages, std::string* erreur,
                  int maxVisages) override {
        if (visages != nullptr) visages->clear();
        std::string message;
        // The detector is requested from the pool at each call, and the shared pointer keeps it
        // alive until detection ends.
        const std::shared_ptr<ai::DetecteurVisage> d =
            ai::ReserveModeles::instance()->detecteurVisage(magasin, &message, nullptr);
        if (!d) {
            if (erreur != nullptr) *erreur = message;
            return false;
        }
        return d->detecter(rgb, visages, erreur, maxVisages);
    }

private:
    ai::ModelStore magasin;
};

// The program's own detector, shared, behind an owned handle.
class DetecteurDuProgramme final : public ai::DetecteurVisage {
public:
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* visages, std::string* erreur,
                  int maxVisages) override {
        return ai::detecteurVisageProgramme().detecter(rgb, visages, erreur, maxVisages);
    }
};

// Exact comparisons: the smallest correction makes the geometry non-neutral. The crop is not
// examined, since analyserPourRecadrage has already reset it to the whole image.
bool geometrieNeutre(const engine::DevelopParams::Geometry& g) {
    static const std::array<double, 9> identite{1, 0, 0, 0, 1, 0, 0, 0, 1};
    return g.angleDeg == 0 && g.perspVert == 0 && g.perspHorz == 0 && g.uprightH == identite && g.rotation == 0 &&
           g.aspect == 0 && g.echelle == 100 && g.decalageX == 0 && g.decalageY == 0;
}

bool rendrePourAnalyse(const ImageBuffer& base, const engine::DevelopParams& p, float iso, Image3* sortie) {
    const engine::RenderOutput r = engine::render(base, p, nullptr, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // The size test matters because later loops index the pixels from width and height alone. On
    // failure sortie is left untouched.
    if (!r.error.empty() || r.width < 1 || r.height < 1 ||
        r.rgb.size() != static_cast<std::size_t>(r.width) * r.height * 3)
        return false;
    sortie->largeur = r.width;
    sortie->hauteur = r.height;
    sortie->pixels.resize(r.rgb.size());
    for (std::size_t i = 0; i < r.rgb.size(); ++i) sortie->pixels[i] = float(r.rgb[i]) / 255.0f;
    return true;
}

void poser(QString* sortie, const QString& texte) {
    if (sortie != nullptr) *sortie = texte;
}

// The develop's half-size linear image, a JPEG read at the DCT reduction
// the halvings down to the analysis size would reach (at least 1/2).
std::optional<ImageBuffer> lireBaseAnalyse(const std::string& chemin, std::string* message) {
    std::error_code ec;
    // Raw files and paths that do not exist both go to the develop loader below, which also
    // supplies the message on failure. Passing ec keeps exists from throwing.
    if (!RawDecoder::isRawFile(chemin) && std::filesystem::exists(chemin, ec)) {
        OptionsImageRendue options;
        options.demiTaille = true;
        options.coteJpegMinimal = kCoteAnalyse / 2 + 1;
        auto rendue = decoderImageRendue(chemin, engine::PrimairesSortie::Srgb, options, message);
        if (!rendue) return std::nullopt;
        return std::move(rendue->image);
    }
    return loadLinearForDevelop(chemin, true, message, DecodeOptions::Auto, false, nullptr);
}

}  // namespace

QString nomDeSource(Source source) {
    switch (source) {
    case Source::LigneDesYeux: return QObject::tr("ligne des yeux");
    case Source::Visage: return QObject::tr("visage");
    case Source::ZoneNette: return QObject::tr("zone nette");
    default: return QObject::tr("centre");
    }
}

// analyse must not be null. A usable zone already set by the caller is kept; otherwise the whole
// image serves. A null detecteur skips the faces but still measures the sharp area, while a
// failing one returns false before that measurement.
bool analyserImage(const Image3& image, ai::DetecteurVisage* detecteur, Analyse* analyse, QString* erreur) {
    Analyse& a = *analyse;
    a.largeur = image.largeur;
    a.hauteur = image.hauteur;
    if (!(a.zone.width() > 0 && a.zone.height() > 0)) a.zone = QRectF(0, 0, a.largeur, a.hauteur);
    a.visages.clear();
    if (detecteur != nullptr) {
        ai::PlanF32 plan{image.largeur, image.hauteur, 3, image.pixels};
        std::vector<ai::Visage> trouves;
        std::string message;
        if (!detecteur->detecter(plan, &trouves, &message, kVisagesMax)) {
            poser(erreur, QString::fromStdString(message));
            return false;
        }
        // The first mesh index of each iris region stands for that eye; the midpoint of the two
        // becomes the face's eye position.
        const int irisD = ai::indicesDeRegion(ai::RegionVisage::IrisDroit).front();
        const int irisG = ai::indicesDeRegion(ai::RegionVisage::IrisGauche).front();
        const QRectF image0(0, 0, a.largeur, a.hauteur);
        for (const ai::Visage& v : trouves) {
            if (v.score < kScoreDetection || v.scoreMaillage < kScoreMaillage) continue;
            // The face box is the extent of all mesh points, stored as triples of which the first
            // two are x and y.
            double x0 = v.points[0], x1 = v.points[0], y0 = v.points[1], y1 = v.points[1];
            for (int n = 1; n < ai::kPointsMaillage; ++n) {
                x0 = std::min<double>(x0, v.points[3 * n]);
                x1 = std::max<double>(x1, v.points[3 * n]);
                y0 = std::min<double>(y0, v.points[3 * n + 1]);
                y1 = std::max<double>(y1, v.points[3 * n + 1]);
            }
            const QRectF boite = QRectF(QPointF(x0, y0), QPointF(x1, y1)).intersected(image0);
            if (!(boite.width() > 0 && boite.height() > 0)) continue;
            VisageCadrage f;
            f.boite = boite;
            f.yeuxX = (double(v.points[3 * irisD]) + v.points[3 * irisG]) / 2;
            f.yeuxY = (double(v.points[3 * irisD + 1]) + v.points[3 * irisG + 1]) / 2;
            a.visages.push_back(f);
        }
    }
    mesurerZoneNette(image, &a);
    return true;
}

Cadrage calculerCadrage(const Analyse& a, const Reglages& reglages) {
    Cadrage c;
    c.angle = a.angle;
    const double W = a.largeur, H = a.hauteur;
    if (!(W > 0) || !(H > 0)) {
        c.raison = QObject::tr("image vide");
        return c;
    }
    const QRectF z = a.zone.width() > 0 && a.zone.height() > 0 ? a.zone : QRectF(0, 0, W, H);
    const double r = rapportCible(reglages, W, H);
    // Largest frame of ratio r that fits the zone. For a zone of 1024 by 683 and r = 0.8, cw is
    // 546.4 and ch 683.
    const double cw = std::min(r * z.height(), z.width()), ch = cw / r;
    const double s = std::clamp(reglages.surfaceMinimale, 0.0, 1.0);
    // Smallest linear scale that keeps the share s of the photo's area, hence the square root. In
    // the same example with s = 0.5, kmin is about 0.968. When the largest frame is already below
    // that share, kmin is 1 and no shrinking is allowed.
    const double kmin = std::min(1.0, std::sqrt(W * H * s / (cw * ch)));

    double hmax = 0;
    for (const VisageCadrage& v : a.visages) hmax = std::max(hmax, v.boite.height());
    std::vector<const VisageCadrage*> gardes;
    for (const VisageCadrage& v : a.visages)
        if (v.boite.height() >= kPartVisageMinimale * hmax && v.boite.height() > 0) gardes.push_back(&v);
    if (gardes.empty()) c.notes << QObject::tr("Aucun visage détecté");
    if (gardes.size() >= 2) c.notes << QObject::tr("Photo de groupe");

    // f joins the bare faces and e the faces with their margin. e is tried first, and f is the
    // fallback when the margins do not fit.
    QRectF f, e;
    double somme = 0, sommeY = 0;
    for (const VisageCadrage* v : gardes) {
        f = f.isEmpty() ? v->boite : f.united(v->boite);
        const double m = reglages.margeVisages * v->boite.height();
        const QRectF grande = v->boite.adjusted(-m, -m, m, m);
        e = e.isEmpty() ? grande : e.united(grande);
        if (v->yeuxY) {
            somme += v->boite.height();
            // Eye heights are averaged with face height as weight: eyes at 300 on a 200-pixel face
            // and at 360 on a 100-pixel one give 320.
            sommeY += *v->yeuxY * v->boite.height();
        }
    }
    // Clipping to the zone keeps a margin that runs past the edge from making the placement
    // impossible.
    e = e.intersected(z);
    f = f.intersected(z);
    const bool visages = !gardes.empty() && f.width() > 0 && f.height() > 0;
    const bool yeux = somme > 0;

    Placeur pl;
    pl.z = z;
    pl.yeux = yeux;
    pl.ye = yeux ? sommeY / somme : 0;
    pl.n = reglages.hauteurYeux;
    if (yeux && reglages.modeYeux == ModeYeux::Composition) {
        // The composition line is chosen once, from where the eyes fall in the full-size frame
        // centred vertically in the zone. It then stays fixed while the search below changes the
        // scale.
        const double t0 = std::clamp(z.y() + (z.height() - ch) / 2, z.y(), z.y() + z.height() - ch);
        pl.n = ligneDeComposition((pl.ye - t0) / ch);
    }
    if (visages) {
        pl.cx = f.center().x();
        // A lone face is centred on its eyes rather than on its box; a group uses the centre of
        // the joined boxes.
        if (gardes.size() == 1 && gardes.front()->yeuxX) pl.cx = *gardes.front()->yeuxX;
        pl.cy = f.center().y();
        c.source = yeux ? Source::LigneDesYeux : Source::Visage;
    } else if (a.netTrouve) {
        pl.cx = a.netX;
        pl.cy = a.netY;
        c.source = Source::ZoneNette;
    } else {
        pl.cx = z.center().x();
        pl.cy = z.center().y();
        c.source = Source::Centre;
    }

    Placement pris;
    double echelle = 1;
    if (visages && yeux) {
        pris = pl.placer(cw, ch, e);
        // The search is skipped when the eyes are already placed, or when a first step of 0.005
        // would go under the surface floor.
        if (pris.ok && !(pris.manque <= kManqueAdmis || kmin - 1e-9 > 0.995)) {
            // A smaller frame has more room to move, so the scale drops step by step until the
            // eyes reach their line. In a 1024 by 683 zone with the photo's own ratio, eyes at 200
            // and n at 1/3, the full frame would need its top at -27.7 and misses by 0.04; the
            // search ends at 0.89, where the miss is about 0.0043, if the faces still fit.
            for (int i = 1; i <= kEchellesMax; ++i) {
                const double k = 1 - i * kPasEchelle;
                const double sc = std::max(k, kmin);
                const Placement p = pl.placer(sc * cw, sc * ch, e);
                // Once the box no longer fits, smaller frames cannot hold it either.
                if (!p.ok) break;
                // A strict gain is required, so among equal misses the largest frame is kept.
                if (p.manque < pris.manque - 1e-9) {
                    pris = p;
                    echelle = sc;
                }
                if (!(p.manque > kManqueAdmis && k - kPasEchelle >= kmin - 1e-9)) break;
            }
        }
    } else if (visages) {
        pris = pl.placer(cw, ch, e);
    } else {
        pris = pl.placer(cw, ch, QRectF());
    }
    if (!pris.ok) {
        if (visages) pris = pl.placer(cw, ch, f);
        // The fallback placement uses the full-size frame, so the scale has to return to 1 with
        // it.
        echelle = 1;
        if (!pris.ok) {
            c.raison = QObject::tr("les visages ne tiennent pas ensemble dans ce format");
            return c;
        }
    }
    c.ok = true;
    c.echelle = echelle;
    if (echelle <= kmin + 0.005) c.notes << QObject::tr("Limite de surface conservée atteinte");
    c.yeuxPlaces = yeux && pris.manque <= kManqueAdmis;
    const double fw = echelle * cw, fh = echelle * ch;
    // Dividing by the analysed size makes the frame independent of the rendering's resolution; the
    // intersection removes rounding that would pass the 0 to 1 range.
    c.cadre = QRectF(pris.gauche / W, pris.haut / H, fw / W, fh / H).intersected(QRectF(0, 0, 1, 1));
    return c;
}

// The output pointers may be null and are written after the last step that can fail, so a false
// return leaves them unchanged. reglagesPhoto is copied, not modified.
bool analyserPourRecadrage(const QString& chemin, const engine::DevelopParams& reglagesPhoto, float iso,
                           const Reglages& reglages, ai::DetecteurVisage* detecteur, Analyse* analyse,
                           engine::DevelopParams::Geometry* geometrie, QString* erreur, Image3* image) {
    std::string message;
    const std::optional<ImageBuffer> lineaire = lireBaseAnalyse(chemin.toStdString(), &message);
    if (!lineaire) {
        poser(erreur, message.empty() ? QObject::tr("fichier illisible") : QString::fromStdString(message));
        return false;
    }
    const ImageBuffer base = engine::makeDragPreviewBase(*lineaire, kCoteAnalyse);

    engine::DevelopParams p = reglagesPhoto;
    auto& g = p.geometry;
    // The crop is opened to the full image so that the new frame can reach areas the present crop
    // excludes.
    g.cropLeft = 0;
    g.cropTop = 0;
    g.cropRight = 1;
    g.cropBottom = 1;
    // Grain in particular would count as fine detail in mesurerZoneNette. These effects are reset
    // in the copy used for the analysis.
    p.grain = decltype(p.grain){};
    p.vignette = decltype(p.vignette){};
    p.masks.clear();
    p.genFills.clear();
    p.flouObjectif = decltype(p.flouObjectif){};
    p.lumiereProfondeur = decltype(p.lumiereProfondeur){};
    p.atmosphere = decltype(p.atmosphere){};
    p.detourage = decltype(p.detourage){};

    Image3 rendu;
    bool dejaRendu = false;
    if (reglages.redresser && g.upright == 0) {
        engine::DevelopParams droit = p;
        // The tilt is measured on an unrotated rendering, so the angle found replaces the photo's
        // angle instead of adding to it. If none is found, the photo's own angle stays.
        droit.geometry.angleDeg = 0;
        if (!rendrePourAnalyse(base, droit, iso, &rendu)) {
            poser(erreur, QObject::tr("rendu impossible"));
            return false;
        }
        engine::ImageF32 f(rendu.largeur, rendu.hauteur);
        std::copy(rendu.pixels.begin(), rendu.pixels.end(), f.data.begin());
        const engine::ops::RedressementAuto redresse = engine::ops::autoDeskew(f);
        if (redresse.trouve) g.angleDeg = std::clamp(redresse.angle, -45.0, 45.0);
        // The rendering just made had an angle of 0, so it can serve for the analysis just when
        // the final angle is 0 too.
        dejaRendu = g.angleDeg == 0;
    }
    if (!dejaRendu && !rendrePourAnalyse(base, p, iso, &rendu)) {
        poser(erreur, QObject::tr("rendu impossible"));
        return false;
    }

    Analyse a;
    const double w = rendu.largeur, h = rendu.hauteur;
    a.zone = QRectF(0, 0, w, h);
    if (!geometrieNeutre(g)) {
        // The limit is applied to a copy: its crop becomes the zone in pixels, while the geometry
        // handed back keeps the full crop.
        engine::DevelopParams::Geometry copie = g;
        engine::ops::limiterCadreALImage(&copie, w, h);
        a.zone = QRectF(copie.cropLeft * w, copie.cropTop * h, (copie.cropRight - copie.cropLeft) * w,
                        (copie.cropBottom - copie.cropTop) * h);
    }
    if (!analyserImage(rendu, detecteur, &a, erreur)) return false;
    a.angle = g.angleDeg;
    if (analyse != nullptr) *analyse = std::move(a);
    if (geometrie != nullptr) *geometrie = g;
    if (image != nullptr) *image = std::move(rendu);
    return true;
}

// A null return is a usable outcome: passed on as the detector, it makes the analysis rely on the
// sharp area, and message says why. Both models must be present.
std::unique_ptr<ai::DetecteurVisage> creerDetecteur(QString* message, const std::string& dossierModeles) {
    const std::string racine = dossierModeles.empty() ? ai::ModelStore::racineParDefaut() : dossierModeles;
    const ai::ModelStore magasin(racine);
    if (magasin.present(kModeleDetection) && magasin.present(kModeleMaillage)) {
        // The default folder shares the program's detector; a folder given explicitly gets one
        // bound to its own store.
        if (dossierModeles.empty()) return std::make_unique<DetecteurDuProgramme>();
        return std::make_unique<DetecteurDuMagasin>(racine);
    }
    poser(message, QObject::tr("Modèle de visages absent%1: le cadrage suit la zone nette. Installez «\u00a0Repères du "
                               "visage\u00a0» dans les préférences, rubrique IA.")
                       .arg(QChar(0x00a0)));
    return nullptr;
}

}  // namespace vantorel::recadrageauto
