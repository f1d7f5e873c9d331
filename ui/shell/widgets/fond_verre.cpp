/*
 * Turns a photo into a soft backdrop for a host widget: shrink and pad, blur, tone, then stretch
 * to the host's size. montrer chooses between the cache and a background blur, adopter receives
 * the blur, and both end in poserFlou, which replaces flou_ and derives ton_ and the average
 * colour from it. The stretched pixmap is made later, when fondSousHote asks for it. The ticket
 * jeton_ orders the requests: a result that carries an older ticket goes to the cache without
 * being shown.
 */
#include "ui/shell/widgets/fond_verre.h"

#include "ui/shell/widgets/flou_boite.h"
#include "ui/shell/widgets/theme.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QMetaObject>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vantorel::fondverre {

QImage flouter(const QImage& image) {
    if (image.isNull()) return {};
    const QImage petit =
        image.scaled(192, 192, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    if (petit.isNull()) return {};
    const int w = petit.width();
    const int h = petit.height();
    // The margin gives the blur room beyond the photo's edges. A 3000 x 2000 photo shrinks to 192
    // x 128, the margin is round(34.56) = 35, and the padded image measures 262 x 198.
    const int marge = int(std::lround(0.18 * std::max(w, h)));
    QImage borde(w + 2 * marge, h + 2 * marge, QImage::Format_RGB32);
    if (borde.isNull()) return {};
    for (int y = 0; y < borde.height(); ++y) {
        // Rows outside the photo repeat its first or last row: with a margin of 35 and h = 128, y
        // = 10 reads row 0 and y = 170 reads row 127.
        const auto* source = reinterpret_cast<const QRgb*>(petit.constScanLine(std::clamp(y - marge, 0, h - 1)));
        auto* ligne = reinterpret_cast<QRgb*>(borde.scanLine(y));
        for (int x = 0; x < marge; ++x) ligne[x] = source[0];
        std::copy(source, source + w, ligne + marge);
        for (int x = marge + w; x < borde.width(); ++x) ligne[x] = source[w - 1];
    }
    // RGB32 keeps its alpha byte at 255 through the passes.
    vantorel::detail::flouBoite8(borde, 16, 3);
    return borde;
}

QImage tonner(const QImage& image, bool clair) {
    if (image.isNull()) return {};
    const double decalage = clair ? 165.0 : 0.0;
    const double pente = clair ? 0.35 : 0.45;
    std::array<std::uint32_t, 256> table{};
    // The largest entry is 254 (165 + 89.25 + 0.5, truncated) in the light theme and 115
    // otherwise, so each fits in one byte and the shifts below cannot spill into the next channel.
    for (int v = 0; v < 256; ++v) table[std::size_t(v)] = std::uint32_t(int(decalage + pente * v + 0.5));
    QImage resultat = image.convertToFormat(QImage::Format_RGB32);
    if (resultat.isNull()) return {};
    for (int y = 0; y < resultat.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(resultat.scanLine(y));
        for (int x = 0; x < resultat.width(); ++x) {
            const QRgb p = ligne[x];
            ligne[x] = 0xFF000000u | (table[qRed(p)] << 16) | (table[qGreen(p)] << 8) | table[qBlue(p)];
        }
    }
    return resultat;
}

} // namespace vantorel::fondverre

namespace vantorel {

FondVerre::FondVerre(QWidget* hote) : QObject(hote), hote_(hote) {
    clair_ = theme::detail::gTheme == 2;
    fondu_.setStartValue(0.0);
    fondu_.setEndValue(1.0);
    fondu_.setDuration(200);
    fondu_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&fondu_, &QVariantAnimation::valueChanged, this, [this](const QVariant& valeur) {
        opacite_ = valeur.toDouble();
        repeindreSurfaces();
    });
    connect(&fondu_, &QVariantAnimation::finished, this, [this] {
        opacite_ = 1.0;
        flouPrecedent_ = QImage();
        tonPrecedent_ = QImage();
        etirementPrecedent_ = QPixmap();
        tailleEtirementPrecedent_ = QSize(-1, -1);
        // repeindreSurfaces leaves the children's areas out of flagged surfaces at each step, so
        // those surfaces get one full repaint at the end.
        for (auto it = surfaces_.cbegin(); it != surfaces_.cend(); ++it)
            if (it.value() && it.key()->isVisible()) it.key()->update();
    });
}

FondVerre::~FondVerre() {
    if (filtreApplication_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

void FondVerre::inscrire(QWidget* surface, bool epargnerEnfants) {
    if (surface == nullptr) return;
    if (!surfaces_.contains(surface)) {
        surface->installEventFilter(this);
        // The pointer serves only as a key here. Removing it keeps the repaint loops from
        // dereferencing a destroyed widget.
        connect(surface, &QObject::destroyed, this, [this, surface] { surfaces_.remove(surface); });
    }
    surfaces_.insert(surface, epargnerEnfants);
}

void FondVerre::exclure(QWidget* widget, std::function<QRect()> zone) {
    exclusions_.append(Exclusion{QPointer<QWidget>(widget), std::move(zone)});
}

void FondVerre::suivreLesSurgissantes() {
    // Without an application the flag stays false, so a later call can still install the filter.
    if (filtreApplication_ || QCoreApplication::instance() == nullptr) return;
    QCoreApplication::instance()->installEventFilter(this);
    filtreApplication_ = true;
}

bool FondVerre::fonduEnCours() const { return fondu_.state() == QAbstractAnimation::Running; }

void FondVerre::montrer(long long cle, const QImage& image, bool forcer) {
    if (forcer) {
        if (image.isNull()) return;
    } else {
        if (cle == cleAffichee_ && !flou_.isNull()) return;
        if (const QImage* dejaFait = flous_.object(cle)) {
            // The shared copy keeps the pixels alive: poserFlou emits fondChange, and a slot that
            // led to a cache insertion could evict this entry.
            const QImage copie = *dejaFait;
            cleEnCours_ = -1;
            // Outdates a blur still running for another key, which would otherwise replace this
            // backdrop on arrival.
            ++jeton_;
            cleAffichee_ = cle;
            poserFlou(copie);
            return;
        }
        if (image.isNull() || cle == cleEnCours_) return;
    }
    ++calculsLances_;
    cleEnCours_ = cle;
    const unsigned long long ticket = ++jeton_;
    // The task holds its own QImage, so the caller may change or drop its image while the blur
    // runs.
    calculsFlou_.lancer([source = image](const CancelToken&) { return fondverre::flouter(source); },
                        [this, ticket, cle](QImage resultat) { adopter(ticket, cle, resultat); });
}

void FondVerre::adopter(unsigned long long jeton, long long cle, const QImage& flou) {
    if (flou.isNull()) return;
    // Cached before the ticket test, so a late result still serves the next request for its key.
    // Each entry costs 1, which lets the cache own up to 24 images.
    flous_.insert(cle, new QImage(flou), 1);
    if (jeton != jeton_) return;
    cleAffichee_ = cle;
    cleEnCours_ = -1;
    poserFlou(flou);
}

void FondVerre::aucune() {
    cleAffichee_ = -1;
    cleEnCours_ = -1;
    // Raised even when nothing is shown, so a blur still running cannot bring a backdrop back.
    ++jeton_;
    if (flou_.isNull()) return;
    poserFlou(QImage());
}

void FondVerre::poserFlou(const QImage& flou, bool) {
    const QImage nouveau = flou;  // `flou` may be flou_ itself
    // Stopping a fade midway does not emit finished, so the leftovers which that handler clears
    // are cleared here too.
    fondu_.stop();
    flouPrecedent_ = QImage();
    tonPrecedent_ = QImage();
    etirementPrecedent_ = QPixmap();
    tailleEtirementPrecedent_ = QSize(-1, -1);
    opacite_ = 1.0;
    clair_ = theme::detail::gTheme == 2;
    flou_ = nouveau;
    ton_ = fondverre::tonner(flou_, clair_);
    // etire does not compare source images: with an unchanged host, only a null pixmap makes it
    // rebuild from the new tone.
    etirement_ = QPixmap();
    tailleEtirement_ = QSize(-1, -1);
    // Smooth scaling down to a single pixel averages the toned image; without a backdrop the
    // colour is invalid.
    couleurMoyenne_ = ton_.isNull()
                          ? QColor()
                          : QColor(ton_.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0));
    for (auto it = surfaces_.cbegin(); it != surfaces_.cend(); ++it)
        if (it.key()->isVisible()) it.key()->update();
    emit fondChange();
}

void FondVerre::repeindreSurfaces() {
    for (auto it = surfaces_.cbegin(); it != surfaces_.cend(); ++it) {
        QWidget* surface = it.key();
        if (!surface->isVisible()) continue;
        if (!it.value()) {
            surface->update();
            continue;
        }
        QRegion zone(surface->rect());
        for (QWidget* enfant : surface->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (enfant->isVisible() && !enfant->isWindow()) zone -= enfant->geometry();
        surface->update(zone);
    }
}

void FondVerre::actualiser() {
    fondu_.stop();
    opacite_ = 1.0;
    flouPrecedent_ = QImage();
    tonPrecedent_ = QImage();
    etirementPrecedent_ = QPixmap();
    tailleEtirementPrecedent_ = QSize(-1, -1);
    poserFlou(flou_);
}

void FondVerre::etire(const QImage& image, QPixmap& pixmap, QSize& taille) {
    const int w = hote_ ? hote_->width() : -1;
    const int h = hote_ ? hote_->height() : -1;
    if (image.isNull() || w < 1 || h < 1) {
        pixmap = QPixmap();
        return;
    }
    const double ratio = hote_->devicePixelRatioF();
    // The spare size avoids a rescale at each step of a resize. A host 1000 wide gets a pixmap
    // 1150 wide, kept while the host's width stays between 767 and 1150.
    if (!pixmap.isNull() && qFuzzyCompare(pixmap.devicePixelRatio(), ratio) && w <= taille.width() &&
        taille.width() <= w + w / 2 && h <= taille.height() && taille.height() <= h + h / 2)
        return;
    const int lw = w * 115 / 100;
    const int lh = h * 115 / 100;
    const int tw = int(std::ceil(ratio * lw));
    const int th = int(std::ceil(ratio * lh));
    // The larger factor makes the image cover the target on both axes, and the excess is cropped
    // equally on both sides. A 262 x 198 image for 1150 x 690 pixels grows to a height of 870 and
    // loses 90 rows at the top and 90 at the bottom.
    const double f = std::max(double(tw) / image.width(), double(th) / image.height());
    const QImage mise = image.scaled(int(std::ceil(f * image.width())), int(std::ceil(f * image.height())),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap = QPixmap::fromImage(mise.copy((mise.width() - tw) / 2, (mise.height() - th) / 2, tw, th));
    pixmap.setDevicePixelRatio(ratio);
    taille = QSize(lw, lh);
}

void FondVerre::peindreSous(QPainter&, QWidget*, const QRect&) {}

QImage FondVerre::fondSousHote() {
    etire(ton_, etirement_, tailleEtirement_);
    if (etirement_.isNull() || !hote_) return {};
    const double ratio = etirement_.devicePixelRatio();
    const QSizeF logique = etirement_.deviceIndependentSize();
    // Centres the host in the spare area: 1150 x 690 over a host of 1000 x 600 gives an offset of
    // (75, 45), converted to device pixels for the copy.
    const int ox = int((logique.width() - hote_->width()) / 2);
    const int oy = int((logique.height() - hote_->height()) / 2);
    return etirement_
        .copy(QRect(qRound(ox * ratio), qRound(oy * ratio), qRound(hote_->width() * ratio),
                    qRound(hote_->height() * ratio)))
        .toImage();
}

bool FondVerre::eventFilter(QObject*, QEvent*) { return false; }

} // namespace vantorel

#include "moc_fond_verre.cpp"
