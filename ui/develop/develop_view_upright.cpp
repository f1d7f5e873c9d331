// Straightening and upright from the photo's lines: the reduced analysis
// render, the automatic straightening and the line analysis on the global
// pool (one analysis per photo and orientation, reused by every automatic
// mode), the modes applied with the frame held on the same scene point, the
// guided upright from drawn guides, and the magnifier that follows the
// pointer while guides are drawn.

#include "ui/develop/develop_view.h"
#include "ui/develop/etat_geometrie.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

using Geometrie = engine::DevelopParams::Geometry;
// The 3x3 identity, which moves no point: stored for mode 0 and when the drawn guides give no
// matrix.
constexpr std::array<double, 9> kIdentite{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

// Copies everything the render needs while still on the calling thread and returns a closure that
// a pool thread can run without touching the view. avecUpright keeps the draft's upright matrix in
// the analysed image: the automatic straightening measures what tilt remains after it, while the
// upright analysis needs the photo without it, because its result replaces that matrix.
std::function<engine::ImageF32()> DevelopView::preparerImageAnalyse(bool avecUpright) const {
    engine::DevelopParams p = session_.params();
    if (session_.photo())
        engine::lierRessourcesCatalogue(&p, contexteRessources(), session_.photo()->id,
                                        session_.photo()->file_path.str());
    const Geometrie& brouillon = recadrage_->brouillon();
    // Starting from a fresh geometry drops the crop, the angle and the manual corrections; just
    // the flips and quarter turns are carried over. Lines are thus measured in the oriented,
    // uncropped photo, and the results can replace the draft's values instead of adding to them.
    Geometrie g;
    g.flipH = brouillon.flipH;
    g.flipV = brouillon.flipV;
    g.quarterTurns = brouillon.quarterTurns;
    if (avecUpright) g.uprightH = brouillon.uprightH;
    p.geometry = g;
    const engine::DevelopParams defaut;
    p.masks.clear();
    p.genFills.clear();
    p.grain = defaut.grain;
    p.vignette = defaut.vignette;
    p.flouObjectif = defaut.flouObjectif;
    p.lumiereProfondeur = defaut.lumiereProfondeur;
    p.atmosphere = defaut.atmosphere;
    p.detourage = defaut.detourage;
    const float iso = session_.photo() ? session_.photo()->iso : 0.0f;
    // The lambda holds the base and the settings by value, so a photo change during the job can't
    // alter its input. Each failure gives an empty image, which goes on to the analysis like any
    // other.
    return [base = rendus_->base(), p = std::move(p), iso]() -> engine::ImageF32 {
        if (!base) return {};
        const ImageBuffer reduite = engine::makeDragPreviewBase(*base, 1600);
        const engine::RenderOutput r =
            engine::render(reduite, p, nullptr, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        // The size test protects the loop below, which walks the whole byte buffer and writes as
        // many floats: width * height * 3.
        if (!r.error.empty() || r.width <= 0 || r.height <= 0 ||
            r.rgb.size() != size_t(r.width) * size_t(r.height) * 3)
            return {};
        engine::ImageF32 image = engine::ImageF32::sansZeros(r.width, r.height);
        for (size_t i = 0; i < r.rgb.size(); ++i) image.data[i] = float(r.rgb[i]) * (1.0f / 255.0f);
        return image;
    };
}

std::shared_ptr<const resources::CatalogResources> DevelopView::contexteRessources() const { return ressourcesLiees(); }

// Ties both watchers to their handlers. It has to run before the first setFuture, or the end of a
// quick job could go unnoticed.
void DevelopView::connecterAnalysesGeometrie() {
    connect(&geometrie_->observateurRedressement, &QFutureWatcherBase::finished, this,
            &DevelopView::onAutoDeskewReady);
    connect(&geometrie_->observateurUpright, &QFutureWatcherBase::finished, this, &DevelopView::onUprightPret);
}

// Starts the straightening analysis and returns at once; onAutoDeskewReady applies the angle. The
// button stays disabled in between, so it can't start a second run.
void DevelopView::runAutoDeskew() {
    if (!session_.photo() || !rendus_->base()) return;
    if (!recadrage_->actif()) enterCropMode();
    if (auto* b = findChild<QPushButton*>(QStringLiteral("cropDesinclinerAuto")); b != nullptr) b->setEnabled(false);
    rendus_->messageRendu() = tr("Redressement automatique…");
    update();
    EtatGeometrie& e = *geometrie_;
    // These two stamps tell onAutoDeskewReady whether the result still belongs to the photo and
    // the automatic generation it was asked for.
    e.photoRedressement = session_.photoGen();
    e.relectureRedressement = session_.generationAuto();
    // The producer is built here, not inside the job, because it reads the session and the draft.
    auto producteur = preparerImageAnalyse(true);
    e.observateurRedressement.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [producteur] {
        return engine::ops::autoDeskew(producteur());
    }));
}

// Re-enables the button and clears the message before looking at the result, so that an outdated
// or empty one still leaves the controls usable.
void DevelopView::onAutoDeskewReady() {
    EtatGeometrie& e = *geometrie_;
    const engine::ops::RedressementAuto r = e.observateurRedressement.result();
    if (auto* b = findChild<QPushButton*>(QStringLiteral("cropDesinclinerAuto")); b != nullptr) b->setEnabled(true);
    rendus_->messageRendu().clear();
    if (session_.photo() && e.photoRedressement == session_.photoGen() &&
        e.relectureRedressement == session_.generationAuto()) {
        if (r.trouve) {
            // Crop mode may have been left during the analysis. Entering it can fail, hence the
            // second test before the draft is touched.
            if (!recadrage_->actif()) enterCropMode();
            if (recadrage_->actif()) {
                // The angle replaces the draft's own, since the analysed image was rendered
                // without it. A result of 50 degrees is held to 45.
                recadrage_->brouillon().angleDeg = std::clamp(r.angle, -45.0, 45.0);
                recadrage_->poserAnglePage();
                // The frame is limited after the angle changes and before the gesture is
                // validated, so the validated state already holds the final frame.
                recadrage_->limiterCadreSiDemande();
                recadrage_->validerGesteGeometrie(tr("Redressement automatique"));
                scheduleRender();
            }
        } else {
            rendus_->messageRendu() = tr("Aucune inclinaison franche détectée");
        }
    }
    update();
}

// Entry point of the upright modes. Mode 0 removes the correction, mode 2 works from the drawn
// guides, and 1, 3, 4 and 5 share one line analysis, either reused at once or started here and
// applied by onUprightPret.
void DevelopView::lancerUpright(int mode) {
    if (mode < 0 || mode > 5) return;
    if (!recadrage_->actif() && session_.photo() && rendus_->base()) enterCropMode();
    if (!recadrage_->actif() || !rendus_->base()) {
        recadrage_->majUprightUi();  // the clicked button goes back to the draft's mode
        return;
    }
    ControlesRecadrage& pg = recadrage_->page();
    EtatGeometrie& e = *geometrie_;
    pg.messageUpright.clear();
    // Choosing a mode other than 2 also puts the guide tool away, and a guide still held is let go
    // in every case.
    recadrage_->poserOutilGuides(mode == 2);
    pg.guideSaisi = -1;
    setCursor(mode == 2 ? Qt::CrossCursor : Qt::ArrowCursor);
    if (mode == 0) {
        appliquerUpright(0);
        return;
    }
    if (mode == 2) {
        recalculerUprightGuide(true);
        return;
    }
    // Recorded before the test for a running analysis: if mode 1 started it and mode 4 is chosen
    // meanwhile, no second job starts and mode 4 is applied at the end.
    e.modeUprightDemande = mode;
    // One analysis holds a matrix per mode, so it stays good while the photo generation and the
    // orientation key match; changing the angle or the crop doesn't call for another.
    if (e.analyseUprightValide && e.photoAnalyseUpright == session_.photoGen() &&
        e.orientationAnalyseUpright == cleOrientation(recadrage_->brouillon())) {
        appliquerUpright(mode);
        return;
    }
    if (pg.uprightEnCours) return;
    // The key of the running job is kept apart from that of the stored analysis and takes its
    // place only when the result is accepted.
    e.photoDemandeUpright = session_.photoGen();
    e.orientationDemandeUpright = cleOrientation(recadrage_->brouillon());
    pg.messageUpright = tr("Analyse des lignes de la photo…");
    pg.uprightEnCours = true;
    ++e.analysesUpright;
    recadrage_->majUprightUi();
    auto producteur = preparerImageAnalyse(false);
    e.observateurUpright.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [producteur] {
        return engine::ops::analyserUpright(producteur());
    }));
}

// Receives the line analysis. The result is dropped if the photo changed or crop mode was left;
// otherwise it is stored with its key and the requested mode is applied.
void DevelopView::onUprightPret() {
    EtatGeometrie& e = *geometrie_;
    ControlesRecadrage& pg = recadrage_->page();
    const engine::ops::UprightResult r = e.observateurUpright.result();
    pg.messageUpright.clear();
    // The analysis is over before anything is applied or started again: a
    // relaunch would otherwise find it still running and start nothing.
    pg.uprightEnCours = false;
    if (session_.photo() && e.photoDemandeUpright == session_.photoGen() && recadrage_->actif()) {
        e.analyseUpright = r;
        e.analyseUprightValide = true;
        e.photoAnalyseUpright = e.photoDemandeUpright;
        e.orientationAnalyseUpright = e.orientationDemandeUpright;
        if (e.orientationDemandeUpright == cleOrientation(recadrage_->brouillon())) {
            appliquerUpright(e.modeUprightDemande);
            terminerTransitionGeometrieSiPrete();
        } else {
            // The photo was turned or flipped during the analysis, so its matrices describe
            // another orientation. lancerUpright starts again with the draft's present one.
            e.analyseUprightValide = false;
            lancerUpright(e.modeUprightDemande);
        }
        return;
    }
    recadrage_->majUprightUi();
}

// Writes a mode into the draft and validates it as one gesture. Modes other than 0 need a valid
// stored analysis with a matrix for that mode; without one the draft keeps its values and a
// message says why.
void DevelopView::appliquerUpright(int mode) {
    if (!recadrage_->actif()) enterCropMode();
    if (!recadrage_->actif()) return;
    ControlesRecadrage& pg = recadrage_->page();
    EtatGeometrie& e = *geometrie_;
    Geometrie& g = recadrage_->brouillon();
    // g refers to the draft itself and is overwritten below, so the old geometry is copied first:
    // it is needed to find which scene point the frame was centred on.
    const Geometrie ancienne = g;
    const double t = recadrage_->lockedCropRatio();
    const QSizeF taille = recadrage_->tailleOrienteeCadre();
    const double W = taille.width(), H = taille.height();
    if (mode == 0) {
        g.upright = 0;
        g.uprightH = kIdentite;
    } else {
        const size_t m = size_t(std::clamp(mode, 0, 5));
        if (!e.analyseUprightValide || !e.analyseUpright.valides[m]) {
            pg.messageUpright = tr("Aucune ligne franche dans la photo%1: elle n'est pas modifiée.").arg(theme::kNbsp);
            recadrage_->majUprightUi();
            update();
            return;
        }
        // The matrix was computed on an image without these manual corrections, so they go back to
        // neutral; left in place, they would distort the corrected image a second time.
        g.perspVert = g.perspHorz = g.rotation = g.aspect = g.decalageX = g.decalageY = g.angleDeg = 0.0;
        g.echelle = 100.0;
        g.upright = mode;
        g.uprightH = e.analyseUpright.matrices[m];
        // Modes 4 and 5 still apply when some lines are lacking, and the message says what the
        // correction is reduced to. Missing verticals are reported before missing horizontals.
        if ((mode == 4 || mode == 5) && e.analyseUpright.verticales == 0)
            pg.messageUpright = tr("Pas de verticales franches%1: niveau seul.").arg(theme::kNbsp);
        else if (mode == 5 && e.analyseUpright.horizontales == 0)
            pg.messageUpright = tr("Pas d'horizontales franches%1: niveau et verticales.").arg(theme::kNbsp);

        // The frame stays on the same scene point, at the locked ratio.
        if (W > 0.0 && H > 0.0) {
            // Centre and half-sizes in fractions of the image: edges at 0.2 and 0.8 give a centre
            // of 0.5 and a half-width of 0.3. The absolute value accepts swapped edges.
            double cx = (ancienne.cropLeft + ancienne.cropRight) / 2.0;
            double cy = (ancienne.cropTop + ancienne.cropBottom) / 2.0;
            double hw = std::abs(ancienne.cropRight - ancienne.cropLeft) / 2.0;
            double hh = std::abs(ancienne.cropBottom - ancienne.cropTop) / 2.0;
            double sx = 0.0, sy = 0.0, u = 0.0, v = 0.0;
            // The old centre goes back to the source through the old geometry, then forward
            // through the new one. If either step fails or gives a non-finite point, the centre
            // stays where it was.
            if (engine::ops::pointSourceDepuisSortie(ancienne, W, H, cx, cy, &sx, &sy) &&
                engine::ops::pointSortieDepuisSource(g, W, H, sx, sy, &u, &v) && std::isfinite(u) &&
                std::isfinite(v)) {
                cx = std::clamp(u, 0.0, 1.0);
                cy = std::clamp(v, 0.0, 1.0);
            }
            // Restores the locked ratio by shrinking one side, never by growing the other. With W
            // = 3000, H = 2000 and both halves at 0.5, the ratio is 1.5: a lock of 1 brings hw to
            // 0.333 (2000 x 2000 pixels), a lock of 2 brings hh to 0.375 (3000 x 1500).
            if (t > 0.0 && hw > 0.0 && hh > 0.0) {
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
            // The edges may lie outside 0..1 at this point: a centre of 0.9 with a half-width of
            // 0.3 puts the right edge at 1.2. The adjustment therefore needs all four edges set.
            engine::ops::ajusterCadreALImage(&g, W, H);
        }
    }
    // Mode 0 joins here too. The controls and labels are read from the draft once its frame is
    // final, and the gesture is validated after that.
    recadrage_->limiterCadreSiDemande();
    syncCropControlsFromDraft();
    recadrage_->majRatioActuelLabel();
    recadrage_->majLibellesFormat();
    recadrage_->validerGesteGeometrie(tr("Correction automatique"));
    scheduleRender();
    update();
}

// Recomputes the matrix from the draft's guides, without the stored analysis. With valider false
// the renders are still scheduled but no gesture is validated.
void DevelopView::recalculerUprightGuide(bool valider) {
    if (!recadrage_->actif()) enterCropMode();
    if (!recadrage_->actif()) return;
    Geometrie& g = recadrage_->brouillon();
    g.upright = 2;
    const QSizeF taille = recadrage_->tailleOrienteeCadre();
    std::array<double, 9> h{};
    // When the guides give no matrix the image falls back to the identity, yet the mode stays 2 so
    // that more guides can be drawn.
    g.uprightH = engine::ops::uprightDepuisGuides(g.guides, taille.width(), taille.height(), &h) ? h : kIdentite;
    recadrage_->limiterCadreSiDemande();
    recadrage_->majUprightUi();
    if (valider) recadrage_->validerGesteGeometrie(tr("Correction automatique"));
    scheduleRender();
    scheduleDragPreview();
    update();
}

// Turns a drawn stroke into a guide. A stroke under 8 screen pixels counts as a slip and leaves
// only a repaint, which removes its trace.
void DevelopView::ajouterGuideUpright(const QPointF& a, const QPointF& b) {
    if (QLineF(a, b).length() < 8.0) {
        update();
        return;
    }
    Geometrie& g = recadrage_->brouillon();
    if (g.guides.size() >= 4) {
        rendus_->messageRendu() = tr("Quatre guides au plus%1: effacez-les pour en tracer d'autres.").arg(theme::kNbsp);
        update();
        return;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Guides are kept in source coordinates, so they stay on the same photo lines when the
    // correction they cause moves the image. If one end has no source point, nothing is added.
    if (!pointEcranVersSource(a, &x1, &y1) || !pointEcranVersSource(b, &x2, &y2)) return;
    g.guides.push_back({x1, y1, x2, y2});
    recalculerUprightGuide(true);
}

// Finds the guide end nearest to the pointer, strictly within 8 screen pixels. Returns the guide's
// index, or -1, and sets extremite to 0 for its first end or 1 for its second.
int DevelopView::guideSousPointeur(const QPointF& p, int* extremite) const {
    int trouve = -1, bout = 0;
    double meilleure = 8.0;
    const auto& guides = recadrage_->brouillon().guides;
    for (size_t i = 0; i < guides.size(); ++i) {
        QPointF a, b;
        if (!pointSourceVersEcran(guides[i].x1, guides[i].y1, &a) || !pointSourceVersEcran(guides[i].x2, guides[i].y2, &b))
            continue;
        const double da = QLineF(p, a).length(), db = QLineF(p, b).length();
        if (da < meilleure) {
            trouve = int(i);
            bout = 0;
        }
        // Both ends are compared with the same previous best, which is updated only afterwards.
        // With da = 5 and db = 3, the first test picks end 0 and this one corrects it to end 1. On
        // a tie the earlier guide, or the first end, is kept.
        if (db < meilleure && db < da) {
            trouve = int(i);
            bout = 1;
        }
        meilleure = std::min({meilleure, da, db});
    }
    if (extremite != nullptr) *extremite = trouve < 0 ? 0 : bout;
    return trouve;
}

// The magnifier hides while an existing guide is being moved and while the ruler is armed, even
// with the guide tool on.
bool DevelopView::loupeGuideVisible() const {
    return recadrage_->actif() && recadrage_->outilGuides() && toile_.pointeurDansZone() &&
           recadrage_->guideDeplace() < 0 && !recadrage_->regleArmee();
}

QRect DevelopView::rectLoupeGuide() const {
    const QPoint p = toile_.dernierPointeur().toPoint();
    // QRect includes both corners, so this is a 120 x 120 square (137 - 18 + 1), above and to the
    // right of the pointer.
    QRect r(QPoint(p.x() + 18, p.y() - 137), QPoint(p.x() + 137, p.y() - 18));
    // 155 is 18 + 137: the shift mirrors the square to the other side of the pointer with the same
    // 18-pixel gap.
    if (p.y() - 137 < 0) r.translate(0, 155);
    if (p.x() + 137 >= width()) r.translate(-155, 0);
    return r;
}

void DevelopView::dessinerLoupeGuide(QPainter& p, const QImage& image, const QRect& cible) {
    const QRect loupe = geometrie_->rectLoupe;
    if (!loupe.isValid() || image.isNull() || cible.isEmpty()) return;
    const QPointF pointeur = toile_.dernierPointeur();
    // A 120-pixel magnifier gives s = 20, so 40 screen pixels fill it: an enlargement of 3, the
    // factor agrandi must share for the guides to fall on the photo's lines.
    const double s = loupe.width() / 6.0;
    // Image pixels per screen pixel: a 2400-pixel image shown 1200 wide gives 2, and the 40 screen
    // pixels become 80 in the image.
    const double kx = double(image.width()) / cible.width(), ky = double(image.height()) / cible.height();
    const QRectF source((pointeur.x() - s - cible.left()) * kx, (pointeur.y() - s - cible.top()) * ky, 2 * s * kx,
                        2 * s * ky);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath cercle;
    cercle.addEllipse(QRectF(loupe));
    p.setClipPath(cercle);
    // Near the photo's edge the source square reaches past the image; this dark fill is what shows
    // there.
    p.fillRect(loupe, QColor(0, 0, 0, 200));
    p.drawImage(QRectF(loupe), image, source);
    const QPointF centre = QRectF(loupe).center();
    const auto agrandi = [&](const QPointF& q) { return centre + (q - pointeur) * 3.0; };
    p.setPen(QPen(theme::detail::gJetons.acchi, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (const auto& guide : recadrage_->brouillon().guides) {
        QPointF a, b;
        if (pointSourceVersEcran(guide.x1, guide.y1, &a) && pointSourceVersEcran(guide.x2, guide.y2, &b))
            p.drawLine(agrandi(a), agrandi(b));
    }
    if (recadrage_->guideEnCreation()) p.drawLine(agrandi(recadrage_->debutTrace()), agrandi(recadrage_->finTrace()));
    p.setPen(QPen(QColor(255, 255, 255, 230), 1));
    // Four strokes running from 12 to 4 pixels from the centre leave the aimed point itself
    // uncovered.
    for (const QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
        p.drawLine(centre + d * 12.0, centre + d * 4.0);
    // Clipping ends before the rim is drawn, otherwise the outer half of its strokes would be cut
    // off.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 160), 3));
    p.drawEllipse(QRectF(loupe));
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.2));
    p.drawEllipse(QRectF(loupe));
    p.restore();
}

void DevelopView::peindreLoupeGuide(QPainter& p) {
    // The rectangle is stored before drawing because dessinerLoupeGuide reads it from there; an
    // invalid one means the magnifier is hidden.
    geometrie_->rectLoupe = loupeGuideVisible() ? rectLoupeGuide() : QRect();
    if (geometrie_->rectLoupe.isValid())
        dessinerLoupeGuide(p, rendus_->image(), imageTargetRect(rendus_->image().size()));
}

QString DevelopView::texteEtatUprightPourTest() const { return recadrage_->page().messageUpright; }
const EtatGeometrie& DevelopView::etatGeometrie() const { return *geometrie_; }

}  // namespace vantorel
