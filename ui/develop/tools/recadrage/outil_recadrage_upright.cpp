// Straightening and upright from the photo's lines: the reduced analysis
// render, the automatic straightening and the line analysis on Qt's global
// pool (one analysis per photo and orientation, reused by every automatic
// mode), the modes applied with the frame held on the same scene point, the
// guided upright from drawn guides, and the magnifier that follows the
// pointer while guides are drawn.

#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QCoreApplication>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The identity matrix: upright leaves the picture unchanged.
constexpr std::array<double, 9> kIdentiteUpright{1, 0, 0, 0, 1, 0, 0, 0, 1};

QString texteUpright(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

// Gathers everything the render needs on the calling thread and returns a function that touches
// neither the tool nor the session, so it can run on a worker. That function gives an empty image
// when there is no base or the render fails.
std::function<engine::ImageF32()> OutilRecadrage::preparerImageAnalyse(bool avecUpright) const {
    engine::DevelopParams p = session().params();
    if (session().photo())
        engine::lierRessourcesCatalogue(&p, liens_.ressources ? liens_.ressources() : nullptr, session().photo()->id,
                                        session().photo()->file_path.str());
    // Starting from a default geometry drops the crop, the angle and the manual perspective, so
    // lines are measured on the whole photo. Only mirrors and quarter turns are kept.
    Geometrie g;
    g.flipH = brouillon_.flipH;
    g.flipV = brouillon_.flipV;
    g.quarterTurns = brouillon_.quarterTurns;
    // Straightening adds its angle on top of the present upright, so it must see that correction.
    // The line analysis must not, or its result could not be reused once another mode is applied.
    if (avecUpright) g.uprightH = brouillon_.uprightH;
    p.geometry = g;
    const engine::DevelopParams defaut;
    // Local edits and effects are left out of the analysed picture; the global adjustments stay.
    p.masks.clear();
    p.genFills.clear();
    p.grain = defaut.grain;
    p.vignette = defaut.vignette;
    p.flouObjectif = defaut.flouObjectif;
    p.lumiereProfondeur = defaut.lumiereProfondeur;
    p.atmosphere = defaut.atmosphere;
    p.detourage = defaut.detourage;
    const float iso = session().photo() ? session().photo()->iso : 0.0f;
    return [base = rendus() != nullptr ? rendus()->base() : nullptr, p = std::move(p), iso]() -> engine::ImageF32 {
        if (!base) return {};
        const ImageBuffer reduite = engine::makeDragPreviewBase(*base, 1600);
        const engine::RenderOutput r =
            engine::render(reduite, p, nullptr, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        // The size check also guards the copy below, which writes one float per byte into an image
        // of width x height x 3 values.
        if (!r.error.empty() || r.width <= 0 || r.height <= 0 ||
            r.rgb.size() != size_t(r.width) * size_t(r.height) * 3)
            return {};
        engine::ImageF32 image = engine::ImageF32::sansZeros(r.width, r.height);
        // Bytes become floats from 0 to 1, so 255 gives 1.0.
        for (size_t i = 0; i < r.rgb.size(); ++i) image.data[i] = float(r.rgb[i]) * (1.0f / 255.0f);
        return image;
    };
}

// Must run before an analysis is started or the magnifier is painted: those methods dereference
// geometrie_ without a test.
void OutilRecadrage::relierAnalyses() {
    geometrie_ = std::make_unique<EtatGeometrie>();
    geometrie_->tacheRedressement = std::make_unique<taches::DerniereTache>(this);
    geometrie_->tacheUpright = std::make_unique<taches::DerniereTache>(this);
    // The analyses hold only copies: they end unseen when the tool goes.
    geometrie_->tacheRedressement->attendreALaFin(false);
    geometrie_->tacheUpright->attendreALaFin(false);
}

// Starts the analysis and returns at once; recevoirRedressement applies the angle. The base test
// also proves that rendus() is not null for the message below.
void OutilRecadrage::runAutoDeskew() {
    if (!session().photo() || !baseDecodee()) return;
    if (!actif()) entrerParLeProprietaire();
    if (page_.desinclinerAuto != nullptr) page_.desinclinerAuto->setEnabled(false);
    rendus()->messageRendu() = texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redressement automatique…"));
    emit vueARepeindre();
    EtatGeometrie& e = *geometrie_;
    // These two stamps are compared when the result arrives, so an angle found for another photo
    // or an older state of the session is dropped.
    e.photoRedressement = session().photoGen();
    e.relectureRedressement = session().generationAuto();
    auto producteur = preparerImageAnalyse(true);
    e.tacheRedressement->lancer([producteur](const CancelToken&) { return engine::ops::autoDeskew(producteur()); },
                                [this](const engine::ops::RedressementAuto& r) { recevoirRedressement(r); });
}

void OutilRecadrage::recevoirRedressement(const engine::ops::RedressementAuto& r) {
    EtatGeometrie& e = *geometrie_;
    // The button and the message are restored before the stamps are checked, so a dropped result
    // does not leave the button disabled.
    if (page_.desinclinerAuto != nullptr) page_.desinclinerAuto->setEnabled(true);
    if (rendus() != nullptr) rendus()->messageRendu().clear();
    if (session().photo() && e.photoRedressement == session().photoGen() &&
        e.relectureRedressement == session().generationAuto()) {
        if (r.trouve) {
            if (!actif()) entrerParLeProprietaire();
            if (actif()) {
                // The angle replaces the draft's instead of adding to it, because the analysed
                // render was made without the draft's angle.
                brouillon().angleDeg = std::clamp(r.angle, -45.0, 45.0);
                poserAnglePage();
                limiterCadreSiDemande();
                validerGesteGeometrie(texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redressement automatique")));
                emit renduDemande();
            }
        } else {
            if (rendus() != nullptr) rendus()->messageRendu() = texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aucune inclinaison franche détectée"));
        }
    }
    emit vueARepeindre();
}

// Mode 0 removes the correction, 2 works from drawn guides, and 1, 3, 4 and 5 share one line
// analysis. A valid analysis of the same photo and orientation is applied at once; otherwise one
// is started and recevoirUpright continues.
void OutilRecadrage::lancerUpright(int mode) {
    if (mode < 0 || mode > 5) return;
    if (!actif() && session().photo() && baseDecodee()) entrerParLeProprietaire();
    if (!actif() || !baseDecodee()) {
        majUprightUi();  // the clicked button goes back to the draft's mode
        return;
    }
    ControlesRecadrage& pg = page();
    EtatGeometrie& e = *geometrie_;
    pg.messageUpright.clear();
    poserOutilGuides(mode == 2);
    pg.guideSaisi = -1;
    emit curseurDemande(mode == 2 ? Qt::CrossCursor : Qt::ArrowCursor);
    if (mode == 0) {
        appliquerUpright(0);
        return;
    }
    if (mode == 2) {
        recalculerUprightGuide(true);
        return;
    }
    // Recorded before the test for a running analysis: if mode 4 is asked for while the one
    // started for mode 1 still runs, no second one starts and the result is applied as mode 4.
    e.modeUprightDemande = mode;
    if (e.analyseUprightValide && e.photoAnalyseUpright == session().photoGen() &&
        e.orientationAnalyseUpright == cleOrientation(brouillon())) {
        appliquerUpright(mode);
        return;
    }
    if (pg.uprightEnCours) return;
    // The photo and orientation are noted at the start, as both may change before the result
    // arrives.
    e.photoDemandeUpright = session().photoGen();
    e.orientationDemandeUpright = cleOrientation(brouillon());
    pg.messageUpright = texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Analyse des lignes de la photo…"));
    pg.uprightEnCours = true;
    ++e.analysesUpright;
    majUprightUi();
    auto producteur = preparerImageAnalyse(false);
    e.tacheUpright->lancer([producteur](const CancelToken&) { return engine::ops::analyserUpright(producteur()); },
                           [this](const engine::ops::UprightResult& r) { recevoirUpright(r); });
}

// Stores the result under the photo and orientation it was asked for, then applies the latest
// requested mode. A result for another photo, or one that arrives after the tool was left, is not
// stored.
void OutilRecadrage::recevoirUpright(const engine::ops::UprightResult& r) {
    EtatGeometrie& e = *geometrie_;
    ControlesRecadrage& pg = page();
    pg.messageUpright.clear();
    // The analysis is over before anything is applied or started again: a
    // relaunch would otherwise find it still running and start nothing.
    pg.uprightEnCours = false;
    if (session().photo() && e.photoDemandeUpright == session().photoGen() && actif()) {
        e.analyseUpright = r;
        e.analyseUprightValide = true;
        e.photoAnalyseUpright = e.photoDemandeUpright;
        e.orientationAnalyseUpright = e.orientationDemandeUpright;
        if (e.orientationDemandeUpright == cleOrientation(brouillon())) {
            appliquerUpright(e.modeUprightDemande);
            if (liens_.transitionPrete) liens_.transitionPrete();
        } else {
            // The photo was turned or mirrored meanwhile, so these matrices do not fit the draft.
            // The result is marked invalid and the same mode is asked for again, this time with
            // the present orientation.
            e.analyseUprightValide = false;
            lancerUpright(e.modeUprightDemande);
        }
        return;
    }
    majUprightUi();
}

// Writes the mode and its matrix into the draft, moves the frame to follow the scene, then
// commits. Mode 0 only clears the upright and leaves the frame and the manual settings alone.
void OutilRecadrage::appliquerUpright(int mode) {
    if (!actif()) entrerParLeProprietaire();
    if (!actif()) return;
    ControlesRecadrage& pg = page();
    EtatGeometrie& e = *geometrie_;
    Geometrie& g = brouillon();
    // The old geometry is copied before any change, since the frame's centre must be traced back
    // through it. The locked ratio is read here too, as a format's orientation depends on the
    // draft's frame.
    const Geometrie ancienne = g;
    const double t = lockedCropRatio();
    const QSizeF taille = tailleOrienteeCadre();
    const double W = taille.width(), H = taille.height();
    if (mode == 0) {
        g.upright = 0;
        g.uprightH = kIdentiteUpright;
    } else {
        const size_t m = size_t(std::clamp(mode, 0, 5));
        // Without a usable matrix the method leaves before writing to the draft, so nothing is
        // committed; the page is refreshed with the message.
        if (!e.analyseUprightValide || !e.analyseUpright.valides[m]) {
            pg.messageUpright = texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aucune ligne franche dans la photo%1: elle n'est pas modifiée.")).arg(theme::kNbsp);
            majUprightUi();
            emit vueARepeindre();
            return;
        }
        // An automatic mode replaces the manual perspective, rotation, shift, scale and angle,
        // which would otherwise add to its matrix.
        g.perspVert = g.perspHorz = g.rotation = g.aspect = g.decalageX = g.decalageY = g.angleDeg = 0.0;
        g.echelle = 100.0;
        g.upright = mode;
        g.uprightH = e.analyseUpright.matrices[m];
        if ((mode == 4 || mode == 5) && e.analyseUpright.verticales == 0)
            pg.messageUpright = texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Pas de verticales franches%1: niveau seul.")).arg(theme::kNbsp);
        else if (mode == 5 && e.analyseUpright.horizontales == 0)
            pg.messageUpright = texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Pas d'horizontales franches%1: niveau et verticales.")).arg(theme::kNbsp);

        // The frame stays on the same scene point, at the locked ratio.
        if (W > 0.0 && H > 0.0) {
            double cx = (ancienne.cropLeft + ancienne.cropRight) / 2.0;
            double cy = (ancienne.cropTop + ancienne.cropBottom) / 2.0;
            double hw = std::abs(ancienne.cropRight - ancienne.cropLeft) / 2.0;
            double hh = std::abs(ancienne.cropBottom - ancienne.cropTop) / 2.0;
            double sx = 0.0, sy = 0.0, u = 0.0, v = 0.0;
            // The old centre goes from output to source through the old geometry, then from source
            // to output through the new one. If either step fails or the result is not finite, the
            // frame keeps its former centre.
            if (engine::ops::pointSourceDepuisSortie(ancienne, W, H, cx, cy, &sx, &sy) &&
                engine::ops::pointSortieDepuisSource(g, W, H, sx, sy, &u, &v) && std::isfinite(u) &&
                std::isfinite(v)) {
                cx = std::clamp(u, 0.0, 1.0);
                cy = std::clamp(v, 0.0, 1.0);
            }
            if (t > 0.0 && hw > 0.0 && hh > 0.0) {
                // The ratio is compared in pixels, and the frame only shrinks to reach it. On 3000
                // x 2000 with both half-sides at 0.5 it is 1.5: a locked 1.0 cuts hw to 0.333,
                // while a locked 16:9 cuts hh to 0.422.
                const double w = (W * hw) / (H * hh);
                if (std::abs(w - t) > t * 0.0001) {
                    if (t < w)
                        hw = t * H * hh / W;
                    else
                        hh = W * hw / (t * H);
                }
            }
            g.cropLeft = cx - hw;
            g.cropTop = cy - hh;
            g.cropRight = cx + hw;
            g.cropBottom = cy + hh;
            // The moved frame can pass the image's edges, as with a centre at 1.0 and a half-side
            // of 0.3, so it is handed on for fitting only once all four sides are set.
            engine::ops::ajusterCadreALImage(&g, W, H);
        }
    }
    limiterCadreSiDemande();
    syncCropControlsFromDraft();
    majRatioActuelLabel();
    majLibellesFormat();
    validerGesteGeometrie(texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correction automatique")));
    emit renduDemande();
    emit vueARepeindre();
}

// Solves the correction from the draft's guides. With valider false the draft and the preview
// change but nothing is committed.
void OutilRecadrage::recalculerUprightGuide(bool valider) {
    if (!actif()) entrerParLeProprietaire();
    if (!actif()) return;
    Geometrie& g = brouillon();
    g.upright = 2;
    const QSizeF taille = tailleOrienteeCadre();
    std::array<double, 9> h{};
    // The solver may find no correction, for instance from too few guides. The mode stays 2 and
    // the identity takes the matrix's place, so no earlier correction remains.
    g.uprightH = engine::ops::uprightDepuisGuides(g.guides, taille.width(), taille.height(), &h) ? h : kIdentiteUpright;
    limiterCadreSiDemande();
    majUprightUi();
    if (valider) validerGesteGeometrie(texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Correction automatique")));
    emit renduDemande();
    emit apercuGesteDemande();
    emit vueARepeindre();
}

// Takes two screen points. A stroke under 8 pixels is treated as a slip, and a fifth guide is
// refused with a message.
void OutilRecadrage::ajouterGuideUpright(const QPointF& a, const QPointF& b) {
    if (QLineF(a, b).length() < 8.0) {
        emit vueARepeindre();
        return;
    }
    Geometrie& g = brouillon();
    if (g.guides.size() >= 4) {
        if (rendus() != nullptr)
            rendus()->messageRendu() =
                texteUpright(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Quatre guides au plus%1: effacez-les pour en tracer d'autres.")).arg(theme::kNbsp);
        emit vueARepeindre();
        return;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Guides are stored in source coordinates, so they keep to the same scene lines when the
    // correction they produce moves the picture. If either end cannot be converted, no guide is
    // added.
    if (!pointEcranVersSource(a, &x1, &y1) || !pointEcranVersSource(b, &x2, &y2)) return;
    g.guides.push_back({x1, y1, x2, y2});
    recalculerUprightGuide(true);
}

// Finds the nearest guide end strictly within 8 pixels, not the nearest point along a line.
// Returns the guide's index or -1, and writes 0 for the first end or 1 for the second; on equal
// distances the earlier guide wins.
int OutilRecadrage::guideSousPointeur(const QPointF& p, int* extremite) const {
    int trouve = -1, bout = 0;
    double meilleure = 8.0;
    const auto& guides = brouillon().guides;
    for (size_t i = 0; i < guides.size(); ++i) {
        QPointF a, b;
        // A guide with an end that has no screen position is passed over.
        if (!pointSourceVersEcran(guides[i].x1, guides[i].y1, &a) || !pointSourceVersEcran(guides[i].x2, guides[i].y2, &b))
            continue;
        const double da = QLineF(p, a).length(), db = QLineF(p, b).length();
        if (da < meilleure) {
            trouve = int(i);
            bout = 0;
        }
        // The best distance is updated only after both tests, so the second end must also beat the
        // first: with da 5 and db 3, end 0 is taken and then replaced by end 1.
        if (db < meilleure && db < da) {
            trouve = int(i);
            bout = 1;
        }
        meilleure = std::min({meilleure, da, db});
    }
    if (extremite != nullptr) *extremite = trouve < 0 ? 0 : bout;
    return trouve;
}

// Shown while the guide tool is on and the pointer is over the canvas, but not while a guide is
// being moved or the ruler is armed.
bool OutilRecadrage::loupeGuideVisible() const {
    return actif() && outilGuides() && toile() != nullptr && toile()->pointeurDansZone() &&
           guideDeplace() < 0 && !regleArmee();
}

QRect OutilRecadrage::rectLoupeGuide(int largeurVue) const {
    const QPoint p = toile() != nullptr ? toile()->dernierPointeur().toPoint() : QPoint();
    // QRect includes both corner points, so this is 137 - 18 + 1 = 120 pixels a side, above and to
    // the right of the pointer with a gap of 18.
    QRect r(QPoint(p.x() + 18, p.y() - 137), QPoint(p.x() + 137, p.y() - 18));
    // Near the top or the right edge the square flips to the other side of the pointer. The shift
    // is 137 + 18 = 155, which turns the span -137..-18 into 18..137 and keeps the gap.
    if (p.y() - 137 < 0) r.translate(0, 155);
    if (p.x() + 137 >= largeurVue) r.translate(-155, 0);
    return r;
}

void OutilRecadrage::dessinerLoupeGuide(QPainter& p, const QImage& image, const QRect& cible) const {
    const QRect loupe = geometrie_->rectLoupe;
    if (!loupe.isValid() || image.isNull() || cible.isEmpty()) return;
    const QPointF pointeur = toile() != nullptr ? toile()->dernierPointeur() : QPointF();
    // Half the view area shown: for a side of 120, s is 20, so 40 view pixels fill 120 and the
    // enlargement is 3. The factor in agrandi must stay equal to it, or the guides drift off the
    // picture.
    const double s = loupe.width() / 6.0;
    // View pixels to image pixels: an image 3000 wide shown over 1500 gives kx 2, so those 40 view
    // pixels read 80 image pixels.
    const double kx = double(image.width()) / cible.width(), ky = double(image.height()) / cible.height();
    const QRectF source((pointeur.x() - s - cible.left()) * kx, (pointeur.y() - s - cible.top()) * ky, 2 * s * kx,
                        2 * s * ky);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath cercle;
    cercle.addEllipse(QRectF(loupe));
    p.setClipPath(cercle);
    // The dark ground shows where the source rectangle runs past the image.
    p.fillRect(loupe, QColor(0, 0, 0, 200));
    p.drawImage(QRectF(loupe), image, source);
    const QPointF centre = QRectF(loupe).center();
    const auto agrandi = [&](const QPointF& q) { return centre + (q - pointeur) * 3.0; };
    p.setPen(QPen(theme::detail::gJetons.acchi, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const auto& guide : brouillon().guides) {
        QPointF a, b;
        if (pointSourceVersEcran(guide.x1, guide.y1, &a) && pointSourceVersEcran(guide.x2, guide.y2, &b))
            p.drawLine(agrandi(a), agrandi(b));
    }
    // The guide being drawn is not in the draft's list yet, so it is drawn from the trace's two
    // ends.
    if (guideEnCreation()) p.drawLine(agrandi(debutTrace()), agrandi(finTrace()));
    p.setPen(QPen(QColor(255, 255, 255, 230), 1));
    // Each arm runs from 12 to 4 pixels from the centre, leaving the aimed point itself uncovered.
    for (const QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
        p.drawLine(centre + d * 12.0, centre + d * 4.0);
    // Clipping ends before the rim is drawn, otherwise the outer half of its strokes would be cut.
    // The wide dark ring goes under the thin light one so that the rim shows on both light and
    // dark pictures.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 160), 3));
    p.drawEllipse(QRectF(loupe));
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.2));
    p.drawEllipse(QRectF(loupe));
    p.restore();
}

void OutilRecadrage::peindreLoupeGuide(QPainter& p, const QImage& image, const QRect& cible, int largeurVue) const {
    // The rectangle is stored before drawing because dessinerLoupeGuide reads it from there. A
    // hidden magnifier stores a null rectangle, which clears the previous place.
    geometrie_->rectLoupe = loupeGuideVisible() ? rectLoupeGuide(largeurVue) : QRect();
    if (geometrie_->rectLoupe.isValid()) dessinerLoupeGuide(p, image, cible);
}

bool OutilRecadrage::baseDecodee() const { return rendus() != nullptr && rendus()->base() != nullptr; }

}  // namespace vantorel
