/*
 * Holds the state of the develop view's canvas and makes the scaled and blurred images that its
 * painting needs. Zoom geometry and labels come from the toile functions, which are fed the
 * canvas's own level, factor, focus and 1:1 render size. Derived images are remembered by
 * QImage::cacheKey and size, so a repaint with unchanged inputs reuses the blurred background, the
 * glass scene or one of two reduced copies. Loading stages live in a shared object: publier
 * changes them under its mutex and etapesPubliees copies the list under the same mutex.
 */
#include "ui/develop/develop_canvas.h"

#include <QMutexLocker>
#include <QPainter>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "ui/develop/toile_geometrie.h"
#include "ui/develop/toile_textes.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

bool fondFlouRetoucheRegle() {
    return QSettings().value(QStringLiteral("apparence/fondFlouRetouche"), false).toBool();
}

namespace {

qint64 horlogeMs() {
    // The steady clock never steps back, so these values serve to measure elapsed time and are not
    // calendar dates.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One box blur of radius r along rows then columns; ends repeat.
void flouBoiteFond(QImage& img, int r) {
    const int w = img.width(), h = img.height();
    std::vector<QRgb> ligne(size_t(std::max(w, h)));
    // The line is copied into `ligne` before anything is written, because `ecrire` overwrites the
    // same pixels that the window still has to read.
    auto passe = [&](int n, auto&& lire, auto&& ecrire) {
        for (int i = 0; i < n; ++i) ligne[size_t(i)] = lire(i);
        const int fenetre = 2 * r + 1;
        long sr = 0, sg = 0, sb = 0;
        auto px = [&](int i) { return ligne[size_t(std::clamp(i, 0, n - 1))]; };
        // Fills the window centred on pixel 0. With r = 2, positions -2 and -1 clamp to pixel 0,
        // which therefore counts three times among the five.
        for (int k = -r; k <= r; ++k) {
            const QRgb c = px(k);
            sr += qRed(c);
            sg += qGreen(c);
            sb += qBlue(c);
        }
        for (int i = 0; i < n; ++i) {
            ecrire(i, qRgba(int(sr / fenetre), int(sg / fenetre), int(sb / fenetre), 255));
            // Sliding by one drops pixel i - r and adds pixel i + r + 1, both clamped, so the sums
            // keep exactly 2r + 1 terms and the cost per pixel does not grow with r.
            const QRgb sort = px(i - r), entre = px(i + r + 1);
            sr += qRed(entre) - qRed(sort);
            sg += qGreen(entre) - qGreen(sort);
            sb += qBlue(entre) - qBlue(sort);
        }
    };
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        passe(w, [p](int i) { return p[i]; }, [p](int i, QRgb c) { p[i] = c; });
    }
    // The columns work on the output of the rows; the two passes together give the square box
    // blur.
    for (int x = 0; x < w; ++x)
        passe(h, [&img, x](int i) { return reinterpret_cast<const QRgb*>(img.constScanLine(i))[x]; },
              [&img, x](int i, QRgb c) { reinterpret_cast<QRgb*>(img.scanLine(i))[x] = c; });
}

}  // namespace

void EtatChargement::publier(int piste, int etape) {
    // One lock covers the comparison, the stores and the append, so the list keeps the order in
    // which the stages really changed.
    QMutexLocker verrouille(&verrou);
    const bool pleine = piste == 1;
    std::atomic<int32_t>& courante = pleine ? etapePleineRes : etapeApercu;
    // Repeating the current stage adds no entry and keeps the time at which that stage began.
    if (courante.load() == etape) return;
    (pleine ? changementPleineResMs : changementApercuMs).store(horlogeMs());
    // Stored after the time: a reader without the lock that sees the new stage also finds a time
    // at least as recent.
    courante.store(etape);
    publiees.append({pleine ? 1 : 0, etape});
}

QList<std::pair<int, int>> DevelopCanvas::etapesPubliees() const {
    if (!chargement_) return {};
    QMutexLocker verrouille(&chargement_->verrou);
    QList<std::pair<int, int>> copie;
    for (const auto& [piste, etape] : chargement_->publiees) copie.append({piste, etape});
    return copie;
}

bool DevelopCanvas::demanderArretChargement() {
    if (!chargement_) return false;
    // Only raises the flag; nothing here waits for the jobs to end.
    chargement_->arretDemande.store(true);
    return true;
}

bool DevelopCanvas::majSceneVerre(QWidget* vue, const QImage& image, const QRectF& cible, const QRectF& source) {
    if (!verreflottant::actif() || image.isNull() || vue == nullptr || vue->width() <= 0 || vue->height() <= 0)
        return false;
    // The key gathers what the scene is built from: the image, both rectangles, the view's size
    // and the theme. A change in one of them leads to a rebuild, and a plain repaint stops at the
    // comparison below.
    const QString cle = QStringLiteral("%1|%2,%3,%4,%5|%6,%7,%8,%9|%10x%11|%12")
                            .arg(image.cacheKey())
                            .arg(cible.x(), 0, 'g', -1)
                            .arg(cible.y(), 0, 'g', -1)
                            .arg(cible.width(), 0, 'g', -1)
                            .arg(cible.height(), 0, 'g', -1)
                            .arg(source.x(), 0, 'g', -1)
                            .arg(source.y(), 0, 'g', -1)
                            .arg(source.width(), 0, 'g', -1)
                            .arg(source.height(), 0, 'g', -1)
                            .arg(vue->width())
                            .arg(vue->height())
                            .arg(theme::detail::gTheme);
    if (cle == cleSceneVerre_) {
        // Another view took the glass meanwhile: ours again, as it stands.
        if (verreflottant::vuePubliee() != vue && !sceneVerre_.isNull()) verreflottant::publierScene(vue, &sceneVerre_);
        return false;
    }
    cleSceneVerre_ = cle;

    // Quarter scale on each side, at least one pixel: a 1600 x 900 view gives a 400 x 225 scene.
    // Every coordinate drawn into it must be multiplied by 0.25 too.
    const QSize taille(std::max(1, vue->width() / 4), std::max(1, vue->height() / 4));
    QImage scene(taille, QImage::Format_ARGB32_Premultiplied);
    const theme::Jetons& j = theme::detail::gJetons;
    scene.fill(theme::detail::gTheme == 2 ? j.fond : j.fondalt);
    {
        // The painter lives in its own block so that it has finished with `scene` before the blur
        // reads it.
        QPainter p(&scene);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // First the photo stretched over the whole scene so that no edge is
        // empty, then at its true place.
        const QSizeF quart = cible.size() * 0.25;
        // Example: a photo drawn at 800 x 600 in a 1600 x 900 view is 200 x 150 here. Covering 400
        // x 225 takes a factor of 2, hence 400 x 300, placed at y = -37.5 so that the overflow is
        // shared between top and bottom.
        const QSizeF couvre = quart.scaled(QSizeF(taille), Qt::KeepAspectRatioByExpanding);
        const QRectF fond((taille.width() - couvre.width()) / 2.0, (taille.height() - couvre.height()) / 2.0,
                          couvre.width(), couvre.height());
        p.drawImage(fond, image, source);
        p.drawImage(QRectF(cible.topLeft() * 0.25, quart), image, source);
    }
    sceneVerre_ = verreflottant::flouter(scene, 9);
    verreflottant::publierScene(vue, &sceneVerre_);
    return true;
}

void DevelopCanvas::ancrerFocus(QPointF point, const QPointF* ancre, const QRect& libre, double facteur,
                                QSize reference) {
    const QPointF q = ancre ? *ancre : toile::centre(libre);
    poserFocus(toile::focusAncre(point, q, libre, facteur, reference, focus()));
}

bool DevelopCanvas::pleineResAuCadre(QSize affichee) const {
    return toile::pleineResAuCadre(pleineRes_.size(), affichee);
}

QSize DevelopCanvas::tailleReference(QSize affichee) const {
    return toile::tailleReference(pleineRes_.size(), affichee, pleineResAuCadre(affichee));
}

bool DevelopCanvas::etapeStatutEnCours(bool auDelaAjuste) const {
    if (!chargement_) return false;
    if (toile::etapeEnCours(chargement_->etapeApercu.load())) return true;
    return auDelaAjuste && toile::etapeEnCours(chargement_->etapePleineRes.load());
}

double DevelopCanvas::facteurZoom(double ajuste) const { return toile::facteurZoom(niveau_, continu_, ajuste); }

QString DevelopCanvas::libelleZoom() const { return toile::libelleZoom(niveau_, continu_); }

bool DevelopCanvas::decalerFocus(QPointF d, double facteur, QSize reference) {
    // Written as a negated test so that a NaN factor is refused as well; past this point both
    // divisors are above zero.
    if (!(facteur * reference.width() > 0.0 && facteur * reference.height() > 0.0)) return false;
    // Dragging right shows what lies further left, hence the minus. A move of 100 pixels at factor
    // 0.5 on a 4000 pixel wide reference lowers focusX_ by 100 / 2000 = 0.05.
    focusX_ -= d.x() / (facteur * reference.width());
    focusY_ -= d.y() / (facteur * reference.height());
    return true;
}

QRectF DevelopCanvas::rectZoom(double facteur, const QRect& libre, QSize reference) const {
    return toile::rectZoom(facteur, libre, QPointF(focusX_, focusY_), reference);
}

QImage DevelopCanvas::flouFond(const QImage& source, int tw, int th, double dpr) {
    if (source.isNull() || tw <= 0 || th <= 0) return QImage();
    QImage img = source;
    // The result is heavily blurred, so a fast reduction to 512 pixels on the long side is enough
    // and bounds the cost of the later steps.
    if (std::max(img.width(), img.height()) > 512) img = img.scaled(512, 512, Qt::KeepAspectRatio, Qt::FastTransformation);
    img = img.convertToFormat(QImage::Format_RGB32);
    const double cible = double(tw) / th;
    // Crops around the centre to the window's proportions so that the final stretch does not
    // distort. A 512 x 341 image for a square window keeps 341 columns, starting at column 85.
    if (double(img.width()) / img.height() > cible) {
        const int w = std::max(1, int(std::lround(cible * img.height())));
        img = img.copy((img.width() - w) / 2, 0, w, img.height());
    } else {
        const int h = std::max(1, int(std::lround(img.width() * double(th) / tw)));
        img = img.copy(0, (img.height() - h) / 2, img.width(), h);
    }
    // The blur runs with the window's long side brought to 256 pixels: 2560 x 1440 becomes 256 x
    // 144.
    QSize travail;
    if (tw >= th)
        travail = QSize(256, std::max(1, int(std::lround(th * 256.0 / tw))));
    else
        travail = QSize(std::max(1, int(std::lround(tw * 256.0 / th))), 256);
    img = img.scaled(travail, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    // Converts 50 logical pixels to the working scale. A 2560 pixel wide window gives 5 at ratio 1
    // and 10 at ratio 2; very large windows stop at 2.
    const int r = std::max(2, int(std::lround(std::max(dpr, 1.0) * 50.0 * travail.width() / tw)));
    // Three box blurs in a row come close to a Gaussian one.
    for (int i = 0; i < 3; ++i) flouBoiteFond(img, r);
    {
        QPainter p(&img);
        // White at 71 / 255, about 28 %, laid over the blurred photo.
        p.fillRect(img.rect(), QColor(255, 255, 255, 71));
    }
    return img.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

const QImage& DevelopCanvas::fondFlou(const QImage& source, QSize taille, double dpr, quint64 photoGen, bool geste) {
    CacheFondFlou& c = cacheFondFlou_;
    // The return is a reference, so the empty answer needs an object that outlives the call.
    if (source.isNull()) return c.vide;
    const bool memes = !c.image.isNull() && c.taille == taille && c.ratio == dpr && c.photoGen == photoGen;
    // During a gesture the old background is returned without updating c.cle, so the first call
    // after the gesture sees the different key and rebuilds. A change of size, ratio or photo
    // rebuilds even during the gesture.
    if (memes && (c.cle == source.cacheKey() || geste)) return c.image;
    c.image = flouFond(source, taille.width(), taille.height(), dpr);
    c.cle = source.cacheKey();
    c.taille = taille;
    c.ratio = dpr;
    c.photoGen = photoGen;
    ++c.reconstructions;
    return c.image;
}

const QImage& DevelopCanvas::minifiee(const QImage& image, const QSize& cible) const {
    if (image.isNull() || cible.width() <= 0 || cible.height() <= 0) return image;
    // Both sides must be large enough to skip the work: a 1000 x 500 image asked for at 1200 x 400
    // is still scaled.
    if (cible.width() >= image.width() && cible.height() >= image.height()) return image;
    const qint64 cle = image.cacheKey();
    for (const CacheMiniature& c : cacheMiniature_)
        if (!c.image.isNull() && c.cleSource == cle && c.taille == cible) return c.image;
    // The two slots are written in turn, whichever was read last. The returned reference points
    // into a slot, so a later miss or deposit can replace the image behind it.
    CacheMiniature& slot = cacheMiniature_[std::size_t(cacheMiniatureSuivant_)];
    cacheMiniatureSuivant_ = 1 - cacheMiniatureSuivant_;
    slot.image = reduire(image, cible);
    slot.cleSource = cle;
    slot.taille = cible;
    ++miniaturesCalculees_;
    // A failed scaling falls back to the full image, and its null slot never counts as a hit.
    return slot.image.isNull() ? image : slot.image;
}

void DevelopCanvas::deposerMiniature(const QImage& image, const QImage& reduite) {
    if (image.isNull() || reduite.isNull()) return;
    const qint64 cle = image.cacheKey();
    // An equal copy already held is kept; depositing it again would needlessly push out the other
    // slot.
    for (const CacheMiniature& c : cacheMiniature_)
        if (!c.image.isNull() && c.cleSource == cle && c.taille == reduite.size()) return;
    CacheMiniature& slot = cacheMiniature_[std::size_t(cacheMiniatureSuivant_)];
    cacheMiniatureSuivant_ = 1 - cacheMiniatureSuivant_;
    slot.image = reduite;
    slot.cleSource = cle;
    slot.taille = reduite.size();
}

QSize DevelopCanvas::tailleMiniature(QSize image, const QRect& zone, double dpr) {
    // The rounding decides the cache key: a 300 x 200 fit at ratio 1.5 gives 450 x 300, and a
    // deposited copy is found only if painting asks for that very size.
    const QRect d = toile::rectAjuste(image, zone);
    return QSize(std::max(1, int(std::lround(dpr * d.width()))), std::max(1, int(std::lround(dpr * d.height()))));
}

QImage DevelopCanvas::reduire(const QImage& image, const QSize& cible) {
    if (image.isNull() || cible.width() <= 0 || cible.height() <= 0) return image;
    if (cible.width() >= image.width() && cible.height() >= image.height()) return image;
    // The aspect ratio is ignored so that the copy has exactly the size asked for, which the cache
    // lookups compare.
    return image.scaled(cible, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void DevelopCanvas::oublierMiniatures() {
    for (CacheMiniature& c : cacheMiniature_) c = CacheMiniature();
}

void DevelopCanvas::poserTuile(const QImage& tuile, const std::array<double, 4>& rect, quint64 revision,
                               bool fidele) {
    tuile_ = tuile;
    rectTuile_ = rect;
    revisionTuile_ = revision;
    tuileFidele_ = fidele;
}

}  // namespace vantorel
