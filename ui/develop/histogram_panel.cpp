/*
 * Counts how often each 8-bit level occurs in the displayed image, draws the counts as curves, and
 * carries two corner lamps that report clipped blacks and highlights. An image enters through
 * setImage, is handed under a mutex to a worker thread, and comes back as a queued call to
 * recevoirResultat on the panel's thread. A generation number ties each result to the latest
 * request, so a late result is dropped. An accepted result becomes a target trace, which the
 * displayed one reaches by a short morph or at once. Painting reuses a cached layer of grid and
 * curves, keyed by a trace version that must be raised whenever the displayed trace changes.
 */
#include "ui/develop/histogram_panel.h"

#include "ui/develop/trace_calque.h"

#include "engine/compute/extremes_octets.h"
#include "platform/fenetre_native.h"
#include "platform/fil_calcul.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/fil_nomme.h"

#include <QCursor>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace vantorel {

namespace {

// Channel colours of the curves and the lamps.
const QColor kRougeHisto(224, 86, 82);
const QColor kVertHisto(104, 196, 108);
const QColor kBleuHisto(96, 148, 236);

// The computation's input is reduced to this side for the histogram.
constexpr int kCoteHistogramme = 512;

QColor avecAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// 1 234 567 with no-break spaces.
QString grouperParTrois(quint64 n) {
    // Separators go in from right to left, so an insertion never shifts the positions still to
    // come: 1234567 is cut at 4, then at 1. Three digits or fewer skip the loop.
    QString chiffres = QString::number(n);
    for (int i = int(chiffres.size()) - 3; i > 0; i -= 3) chiffres.insert(i, QChar(0x00A0));
    return chiffres;
}

// One decimal, no trailing ",0", a comma: 2,8; 8; 2,5.
QString nombreExif(double v) {
    QString t = QString::number(v, 'f', 1);
    if (t.endsWith(QLatin1String(".0"))) t.chop(2);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The image brought to fit in `cote` x `cote` (aspect kept) by taking the
// nearest pixel, as Qt's fast transformation does, but reading only the
// pixels kept: QImage::scaled first converts a whole RGB888 image.
QImage reduireHistogramme(const QImage& image, int cote) {
    // An image that already fits is not resampled, only brought to the 32-bit layout that
    // computeHistogram reads.
    if (std::max(image.width(), image.height()) <= cote) return image.convertToFormat(QImage::Format_RGB32);
    // A 6000 x 4000 image with a side of 512 gives 512 x 341.
    const QSize d = image.size().scaled(cote, cote, Qt::KeepAspectRatio);
    const QImage::Format f = image.format();
    // These three formats can be read pixel by pixel as they are; any other is converted whole
    // first.
    const bool direct = f == QImage::Format_RGB888 || f == QImage::Format_RGB32 || f == QImage::Format_ARGB32;
    const QImage source = direct ? image : image.convertToFormat(QImage::Format_RGB32);
    const bool triplets = source.format() == QImage::Format_RGB888;
    QImage reduite(d, QImage::Format_RGB32);
    // The source column of each output column is worked out once and reused on every row. Sampling
    // is at pixel centres: from 6000 to 512 columns, column 0 reads 5 and column 511 reads 5994.
    // The min keeps rounding from stepping past the last column.
    std::vector<int> colonnes(std::size_t(d.width()));
    for (int x = 0; x < d.width(); ++x)
        colonnes[std::size_t(x)] = std::min(int((x + 0.5) * source.width() / d.width()), source.width() - 1);
    for (int y = 0; y < d.height(); ++y) {
        const int sy = std::min(int((y + 0.5) * source.height() / d.height()), source.height() - 1);
        const uchar* ligne = source.constScanLine(sy);
        auto* sortie = reinterpret_cast<QRgb*>(reduite.scanLine(y));
        for (int x = 0; x < d.width(); ++x) {
            const int sx = colonnes[std::size_t(x)];
            // RGB888 has three bytes per pixel and no alpha. The 32-bit formats are copied as a
            // word with alpha forced to 255, since the output is RGB32.
            sortie[x] = triplets ? qRgb(ligne[3 * sx], ligne[3 * sx + 1], ligne[3 * sx + 2])
                                 : (reinterpret_cast<const QRgb*>(ligne)[sx] | 0xFF000000u);
        }
    }
    return reduite;
}

bool modePreuveHistogramme() {
    // Read once, at the first call; a later change of the mode is not seen by this panel.
    static const bool preuve = modePreuveActif();
    return preuve;
}

// Unlike the proof mode, the reduced-motion setting is asked again at each call, so it can take
// effect during a morph.
bool animationsCoupeesHistogramme() { return modePreuveHistogramme() || reglages::reduireLesAnimations(); }

// The panel's background: the deep token, see-through over glass.
QColor fondHistogramme() {
    QColor fond = theme::detail::gJetons.deep;
    // Only theme 1 with glass on, and not forced opaque, gets the 35% background. The constructor
    // and paintEvent test this alpha to decide whether the widget may claim to be opaque.
    if (theme::detail::gTheme == 1 && theme::detail::gVerre && !verre::detail::gOpaque) fond.setAlphaF(0.35f);
    return fond;
}

}  // namespace

HistogramPanel::HistogramPanel(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(128);
    setToolTip(tr("Cliquez un voyant pour voir les noirs bouchés ou les hautes lumières brûlées (J)."));
    // Without tracking, Qt sends move events only while a button is held, and the lamps would not
    // react to hovering.
    setMouseTracking(true);
    // An opaque background covers every pixel: the morph's repaints then
    // stop at the panel instead of repainting the view under it.
    theme::attacherGesteApparence(this, [this] { setAttribute(Qt::WA_OpaquePaintEvent, fondHistogramme().alpha() == 255); });
    morph.setDuration(200);
    morph.setEasingCurve(QEasingCurve::InOutQuad);
    // The animated value is the blend factor itself: 0 is fromTrace, 1 is targetTrace.
    morph.setStartValue(0.0);
    morph.setEndValue(1.0);
    connect(&morph, &QVariantAnimation::valueChanged, this, [this](const QVariant& valeur) {
        // Checked at every tick, so switching animations off halfway jumps straight to the target
        // instead of finishing the morph.
        if (animationsCoupeesHistogramme()) {
            morph.stop();
            displayedTrace = targetTrace;
            // paintEvent compares this counter with the one its cached layer was built from;
            // without the increment the old curves would stay on screen.
            ++versionTrace_;
            update();
            return;
        }
        const double t = valeur.toDouble();
        auto melanger = [t](const std::array<double, 256>& de, const std::array<double, 256>& vers,
                            std::array<double, 256>& sortie) {
            // Linear blend per bin: from 0.4 to 0.8 at t = 0.25 gives 0.5.
            for (int i = 0; i < 256; ++i) sortie[i] = de[i] + t * (vers[i] - de[i]);
        };
        melanger(fromTrace.red, targetTrace.red, displayedTrace.red);
        melanger(fromTrace.green, targetTrace.green, displayedTrace.green);
        melanger(fromTrace.blue, targetTrace.blue, displayedTrace.blue);
        melanger(fromTrace.luma, targetTrace.luma, displayedTrace.luma);
        ++versionTrace_;
        update();
    });
    connect(&morph, &QVariantAnimation::finished, this, [this] {
        // Ends on the exact target rather than on the last blended values, which may carry
        // rounding.
        displayedTrace = targetTrace;
        ++versionTrace_;
        update();
    });
}

// The worker, on a named thread of its own (marked as a computation's for
// its life): waits for an image, computes it and posts the result with the
// generation it was handed. It touches no member of the panel.
struct HistogramPanel::Calculateur {
    // Guards image, generation and arret, the three fields that both threads use.
    std::mutex verrou;
    std::condition_variable reveil;
    QImage image;  // the image handed over and not yet taken, or null
    quint64 generation = 0;
    bool arret = false;
    std::unique_ptr<taches::FilNomme> fil;

    void boucle(HistogramPanel* panneau) {
        reglages::marquerFilDeCalcul();
        for (;;) {
            QImage travail;
            quint64 depart = 0;
            {
                std::unique_lock<std::mutex> l(verrou);
                // The predicate covers spurious wake-ups, and also an image or a stop set before
                // the thread began to wait, whose notification nobody heard.
                reveil.wait(l, [this] { return arret || !image.isNull(); });
                // Tested before the image, so a stop wins over work that is still queued.
                if (arret) return;
                travail = std::move(image);
                // Made explicitly null, because the wait above takes a non-null image as new work.
                image = QImage();
                depart = generation;
            }
            // Clipping is counted on the full image, the curves on the reduced one: nearest-pixel
            // sampling skips most pixels of a large photo, so small clipped areas could vanish
            // from the counts.
            const ClipCounts c = countClipping(travail);
            const Histogram h = computeHistogram(reduireHistogramme(travail, kCoteHistogramme));
            // Drops the worker's reference to the pixels before it goes back to waiting, so an
            // idle thread does not keep a large image alive.
            travail = QImage();
            // The panel is the context: the call is dropped if it is gone.
            QMetaObject::invokeMethod(
                panneau, [panneau, h, c, depart] { panneau->recevoirResultat(h, c, depart); }, Qt::QueuedConnection);
        }
    }
};

HistogramPanel::~HistogramPanel() {
    ++generation;
    morph.stop();
    if (calculateur_) {
        {
            // The flag is set under the lock: otherwise it could change between the worker's test
            // and its sleep, the notification would be lost, and the thread would never end.
            std::lock_guard<std::mutex> l(calculateur_->verrou);
            calculateur_->arret = true;
            calculateur_->image = QImage();
        }
        calculateur_->reveil.notify_one();
        // The thread must be gone before the Calculateur is destroyed, since its loop uses the
        // mutex, the condition and the fields held there.
        calculateur_->fil.reset();  // a computation running ends first
    }
}

int HistogramPanel::filsRestants() const { return calculateur_ && calculateur_->fil && calculateur_->fil->enCours() ? 1 : 0; }

// ---- Computation

HistogramPanel::Histogram HistogramPanel::computeHistogram(const QImage& image) {
    Histogram h;
    if (image.isNull()) return h;
    // The loop reads each line as QRgb words, which needs a 32-bit layout.
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* ligne = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const int r = qRed(ligne[x]), g = qGreen(ligne[x]), b = qBlue(ligne[x]);
            ++h.red[r];
            ++h.green[g];
            ++h.blue[b];
            // Rec. 709 weights applied to the stored 8-bit values, with 0.5 added to round: pure
            // red gives 54.2, so bin 54. The clamp keeps the index inside the table whatever the
            // floating-point rounding.
            const int l = int((0.2126 * r + 0.7152 * g) + 0.0722 * b + 0.5);
            ++h.luma[std::clamp(l, 0, 255)];
        }
    }
    return h;
}

HistogramPanel::ClipCounts HistogramPanel::countClipping(const QImage& image) {
    ClipCounts c;
    if (image.isNull()) return c;
    // The total is in pixels, while the counts below are per channel: one black pixel adds to all
    // three shadow counts.
    c.total = quint64(image.width()) * quint64(image.height());
    // Indexed by byte position within the pixel and carried from line to line; only the first
    // three are used for three-byte pixels.
    std::uint64_t zeros[4] = {}, pleins[4] = {};
    const QImage::Format f = image.format();
    if (f == QImage::Format_RGB888) {
        const int octets = image.width() * 3;
        for (int y = 0; y < image.height(); ++y) engine::compterExtremesOctets(image.constScanLine(y), octets, 3, zeros, pleins);
        for (int k = 0; k < 3; ++k) {
            c.shadows[k] = zeros[k];
            c.highlights[k] = pleins[k];
        }
        return c;
    }
    const QImage lue = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    // Counts the pixels' bytes only, leaving out any padding at the end of a scan line.
    const int octets = lue.width() * 4;
    for (int y = 0; y < lue.height(); ++y) engine::compterExtremesOctets(lue.constScanLine(y), octets, 4, zeros, pleins);
    // 0xAARRGGBB in memory order: blue, green, red, alpha.
    for (int k = 0; k < 3; ++k) {
        // Turns memory order into red, green, blue: k = 0 (red) reads position 2. Position 3,
        // alpha, is never read.
        c.shadows[k] = zeros[2 - k];
        c.highlights[k] = pleins[2 - k];
    }
    return c;
}

HistogramPanel::ClipState HistogramPanel::clipState(const Histogram& h, double fraction) {
    ClipCounts c;
    // Each pixel adds exactly one to the luma table, so its sum is the number of pixels.
    for (quint32 n : h.luma) c.total += n;
    const std::array<quint32, 256>* canaux[3] = {&h.red, &h.green, &h.blue};
    for (int k = 0; k < 3; ++k) {
        c.shadows[k] = (*canaux[k])[0];
        c.highlights[k] = (*canaux[k])[255];
    }
    return clipState(c, fraction);
}

// A channel counts as clipped when strictly more than the given fraction of the pixels sits at the
// extreme. With 0.001 and 2,000,000 pixels, 2000 leaves it off and 2001 turns it on. A negative
// fraction acts as 0, where a single pixel is enough. With a total of 0 every flag stays false.
HistogramPanel::ClipState HistogramPanel::clipState(const ClipCounts& c, double fraction) {
    ClipState e;
    if (c.total == 0) return e;
    const double seuil = std::max(fraction, 0.0) * double(c.total);
    for (int k = 0; k < 3; ++k) {
        e.shadows[k] = double(c.shadows[k]) > seuil;
        e.highlights[k] = double(c.highlights[k]) > seuil;
        e.anyShadows = e.anyShadows || e.shadows[k];
        e.anyHighlights = e.anyHighlights || e.highlights[k];
    }
    return e;
}

// Scales the counts to 0..1 with one ceiling shared by the four curves, so their heights stay
// comparable.
HistogramPanel::Trace HistogramPanel::traceNormalisee(const Histogram& h) {
    Trace t;
    const std::array<quint32, 256>* sources[4] = {&h.red, &h.green, &h.blue, &h.luma};
    std::array<double, 256>* cibles[4] = {&t.red, &t.green, &t.blue, &t.luma};
    quint32 plafond = 0;
    // Bins 0 and 255 are left out of the ceiling, because a spike of clipped pixels would flatten
    // everything else.
    for (const auto* s : sources) plafond = std::max(plafond, *std::max_element(s->begin() + 1, s->end() - 1));
    // Reached when bins 1 to 254 are all empty, as for an image of pure black and white; the end
    // bins then set the scale.
    if (plafond == 0)
        for (const auto* s : sources) plafond = std::max(plafond, *std::max_element(s->begin(), s->end()));
    if (plafond == 0) return t;
    // The end bins may exceed the ceiling and are cut to 1. With a ceiling of 400, a bin of 9000
    // gives 1.0 and a bin of 100 gives 0.25.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i) (*cibles[c])[i] = double(std::min((*sources[c])[i], plafond)) / plafond;
    return t;
}

void HistogramPanel::setImage(const QImage& image) {
    // A null image also erases the curves and brings back the placeholder text, whereas
    // preparerNouvellePhoto alone leaves the old trace on screen.
    if (image.isNull()) {
        preparerNouvellePhoto();
        traceShown = false;
        displayedTrace = Trace();
        ++versionTrace_;
        update();
        return;
    }
    // From here on, the result of a computation still running is out of date and recevoirResultat
    // will discard it.
    ++generation;
    // There is one waiting slot, not a queue: images arriving while the worker is busy replace
    // each other, and only the last is computed.
    pendingImage = image;
    if (!busy) startWorker();
}

void HistogramPanel::startWorker() {
    // The thread is created with the first image, so a panel that never receives one has none.
    if (!calculateur_) {
        calculateur_ = std::make_unique<Calculateur>();
        calculateur_->fil = std::make_unique<taches::FilNomme>(QStringLiteral("Histogramme"),
                                                               [c = calculateur_.get(), this] { c->boucle(this); });
    }
    busy = true;
    {
        std::lock_guard<std::mutex> l(calculateur_->verrou);
        calculateur_->image = std::move(pendingImage);
        calculateur_->generation = generation;
    }
    // recevoirResultat tests this image for null to know whether more work is waiting, so the
    // moved-from value is replaced by a definite null.
    pendingImage = QImage();
    calculateur_->reveil.notify_one();
}

void HistogramPanel::recevoirResultat(const Histogram& h, const ClipCounts& c, quint64 generationCalcul) {
    // Cleared even for an outdated result, since the worker is free either way; otherwise no
    // further image would ever be started.
    busy = false;
    if (generationCalcul == generation) {
        histogram = h;
        counts = c;
        hasData = true;
        adopterTrace(histogram);
        update();
        emit histogrammeChange();
    }
    // Starts the image that arrived during the computation. After preparerNouvellePhoto the slot
    // is empty and the worker stays idle.
    if (!pendingImage.isNull()) {
        startWorker();
    }
}

void HistogramPanel::preparerNouvellePhoto() {
    // Discards a running computation's result. busy is left alone, because the worker is still
    // occupied until that result arrives.
    ++generation;
    pendingImage = QImage();
    // Freezes the trace where it stands, even in mid-morph; the next photo's curves then start
    // from that shape.
    morph.stop();
    // Until the next result the lamps ignore clicks and hovering and give no counts, though the
    // old curves are still drawn.
    hasData = false;
    histogram = Histogram();
    counts = ClipCounts();
    hoverLamp = -1;
    unsetCursor();
    QToolTip::hideText();
    update();
    emit histogrammeChange();
}

void HistogramPanel::adopterTrace(const Histogram& h) {
    morph.stop();
    // Starts from what is on screen, so a result arriving during a morph bends the curves without
    // a jump.
    fromTrace = displayedTrace;
    targetTrace = traceNormalisee(h);
    // The first trace, a hidden panel or disabled animations take the target at once.
    if (traceShown && isVisible() && !animationsCoupeesHistogramme()) {
        morph.start();
        return;
    }
    displayedTrace = targetTrace;
    ++versionTrace_;
    traceShown = true;
    update();
}

// ---- Texts

QString HistogramPanel::formatExif(double iso, double focale, double ouverture, double pose) {
    const QString tiret = QStringLiteral("\u2014");
    const QString partIso = iso > 0 ? QStringLiteral("ISO %1").arg(qint64(iso + 0.5)) : QStringLiteral("ISO ") + tiret;
    const QString partFocale = focale > 0 ? QStringLiteral("%1 mm").arg(qint64(focale + 0.5)) : tiret + QStringLiteral(" mm");
    const QString partOuverture = QStringLiteral("f/") + (ouverture > 0 ? nombreExif(ouverture) : tiret);
    QString partPose;
    // Zero or negative means unknown and gives a dash. Below one second the inverse is rounded:
    // 0.004 becomes 1/250 s. From one second on, decimals are kept: 1.3 becomes 1,3 s.
    if (pose <= 0)
        partPose = tiret + QStringLiteral(" s");
    else if (pose < 1)
        partPose = QStringLiteral("1/%1 s").arg(qint64(std::llround(1.0 / pose)));
    else
        partPose = nombreExif(pose) + QStringLiteral(" s");
    return QStringLiteral("%1 · %2 · %3 · %4").arg(partIso, partFocale, partOuverture, partPose);
}

QString HistogramPanel::clipToolTip(const ClipCounts& c, bool hautes, int canal) {
    auto ligne = [&](int k) {
        const quint64 n = hautes ? c.highlights[k] : c.shadows[k];
        const QString nomCanal = k == 0 ? tr("rouge") : k == 1 ? tr("vert") : tr("bleu");
        // Zero takes the singular too, as French requires.
        const QString modele = n <= 1 ? tr("%1 pixel à %2 sur le canal %3") : tr("%1 pixels à %2 sur le canal %3");
        return modele.arg(grouperParTrois(n), hautes ? QStringLiteral("255") : QStringLiteral("0"), nomCanal);
    };
    // A channel from 0 to 2 gives its single line; any other value, such as the -1 passed by
    // toolTipAt, gives the title with the total and all three lines.
    if (canal >= 0 && canal <= 2) return ligne(canal);
    const QString titre = hautes ? tr("Hautes lumières, sur %1 pixels de l'image affichée")
                                 : tr("Noirs, sur %1 pixels de l'image affichée");
    return QStringList{titre.arg(grouperParTrois(c.total)), ligne(0), ligne(1), ligne(2)}.join(QLatin1Char('\n'));
}

QString HistogramPanel::aideClic(bool actif) {
    return actif ? tr("Clic\u00a0: masque l'écrêtage affiché sur la photo (J).")
                 : tr("Clic\u00a0: noirs bouchés en bleu, hautes lumières brûlées en rouge, sur la photo (J).");
}

void HistogramPanel::setExif(const QString& texte) {
    if (texte == exif) return;
    exif = texte;
    update();
}

void HistogramPanel::setClippingActive(bool actif) {
    if (actif == clippingActive) return;
    clippingActive = actif;
    update();
}

// ---- Geometry and hit-testing

QRect HistogramPanel::clickZoneRect(bool hautes) const {
    // QRect built from two points includes both corners, so each zone is 21 x 26 pixels, and the
    // right one mirrors the left. It is slightly larger than the drawn button, to be easier to
    // hit.
    return hautes ? QRect(QPoint(width() - 21, 0), QPoint(width() - 1, 25)) : QRect(QPoint(0, 0), QPoint(20, 25));
}

QRect HistogramPanel::lampButtonRect(bool hautes) const {
    return hautes ? QRect(QPoint(width() - 18, 1), QPoint(width() - 2, 22)) : QRect(QPoint(1, 1), QPoint(17, 22));
}

QRect HistogramPanel::shadowLampRect() const { return QRect(QPoint(3, 3), QPoint(15, 15)); }

QRect HistogramPanel::highlightLampRect() const { return QRect(QPoint(width() - 16, 3), QPoint(width() - 4, 15)); }

QRect HistogramPanel::channelMarkRect(bool hautes, int canal) const {
    // Three 3-pixel marks every 5 pixels: on the left they start at 3, 8 and 13, so the last one
    // ends at 15, level with the triangle above.
    const int x = (hautes ? width() - 16 : 3) + 5 * canal;
    return QRect(QPoint(x, 18), QPoint(x + 2, 20));
}

// Returns 0 for shadows, 1 for highlights and -1 for neither, the same codes as hoverLamp. If a
// very narrow panel makes the zones overlap, shadows win.
int HistogramPanel::lampAt(const QPoint& p) const {
    if (clickZoneRect(false).contains(p)) return 0;
    if (clickZoneRect(true).contains(p)) return 1;
    return -1;
}

QString HistogramPanel::toolTipAt(const QPoint& p) const {
    if (!hasData) return {};
    for (bool hautes : {false, true}) {
        for (int k = 0; k < 3; ++k) {
            const int x = channelMarkRect(hautes, k).left();
            // One pixel wider than the mark on every side; at a spacing of 5 these areas touch
            // without overlapping. They lie inside the lamp button, so they must be tested before
            // it.
            if (QRect(QPoint(x - 1, 17), QPoint(x + 3, 21)).contains(p)) return clipToolTip(counts, hautes, k);
        }
        const QRect triangle = hautes ? highlightLampRect() : shadowLampRect();
        if (lampButtonRect(hautes).contains(p) || triangle.contains(p))
            return aideClic(clippingActive) + QLatin1Char('\n') + clipToolTip(counts, hautes, -1);
    }
    return {};
}

// ---- Events

bool HistogramPanel::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* aide = static_cast<QHelpEvent*>(e);
        const QString t = toolTipAt(aide->pos());
        // With no text of its own for this spot, the event goes on to QWidget, which shows the
        // general help set in the constructor.
        if (!t.isEmpty()) {
            QToolTip::showText(aide->globalPos(), t, this);
            return true;
        }
    }
    return QWidget::event(e);
}

void HistogramPanel::mousePressEvent(QMouseEvent* e) {
    if (hasData && e->button() == Qt::LeftButton && lampAt(e->position().toPoint()) >= 0) {
        QToolTip::hideText();
        // Both lamps send the same request and nothing changes here: the drawn state follows only
        // when setClippingActive is called.
        emit clippingToggleRequested();
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void HistogramPanel::mouseMoveEvent(QMouseEvent* e) {
    const int lampe = hasData ? lampAt(e->position().toPoint()) : -1;
    // Repaints only when the pointer enters or leaves a lamp, not at every move.
    if (lampe != hoverLamp) {
        hoverLamp = lampe;
        setCursor(lampe >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void HistogramPanel::leaveEvent(QEvent* e) {
    if (hoverLamp != -1) {
        hoverLamp = -1;
        unsetCursor();
        update();
    }
    QWidget::leaveEvent(e);
}

void HistogramPanel::peindreGrille(QPainter& p, int W, int f) const {
    const int mode = theme::detail::gTheme;
    const QColor trait = mode == 1 ? QColor(255, 255, 255, 23) : mode == 2 ? QColor(0, 0, 0, 23) : theme::detail::gJetons.bord;
    // The plot runs from x = 1 to W - 1. With W = 258, m is 256 and the quarter lines fall at 65,
    // 129 and 193.
    const double m = W - 2;
    for (int k = 1; k <= 3; ++k) {
        const double x = 1 + k * m / 4;
        if (mode != 0) {
            // Straight into the layer: QPainter hands a tall fill to its threads.
            QImage* calque = dynamic_cast<QImage*>(p.device());
            // The cast gives null when the painter is on the widget itself, as paintEvent does
            // before any trace exists; the grid then goes through fillRect.
            if (calque != nullptr && calque->format() == QImage::Format_ARGB32_Premultiplied)
                tracecalque::remplirColonnes(*calque, std::floor(x), std::floor(x) + 1, f, [f](double) { return f - 1.0; },
                                             trait);
            else
                p.fillRect(QRectF(std::floor(x), 1, 1, f - 1), trait);
        } else {
            p.setPen(QPen(QColor(70, 70, 78), 1, Qt::DotLine));
            p.drawLine(QPointF(x, 1), QPointF(x, f));
        }
    }

}

void HistogramPanel::peindreCourbes(QPainter& p, QImage& calque, int W, int f) const {
    const theme::Jetons& j = theme::detail::gJetons;
    const int mode = theme::detail::gTheme;
    const double m = W - 2;
    // A value of 1 peaks at y = 3, just under the top edge. The max prevents a negative height in
    // a very low panel.
    const double A = std::max(f - 3, 0);
    auto points = [&](const std::array<double, 256>& v) {
        QPolygonF poly;
        poly.reserve(256);
        // Bin 0 lands on x = 1 and bin 255 on W - 1; y grows downwards, hence the subtraction from
        // the baseline f.
        for (int i = 0; i < 256; ++i) poly.append(QPointF(1 + i * m / 255, f - A * v[i]));
        return poly;
    };
    const std::array<double, 256>* canaux[3] = {&displayedTrace.red, &displayedTrace.green, &displayedTrace.blue};
    const QColor couleurs[3] = {kRougeHisto, kVertHisto, kBleuHisto};
    tracecalque::Polyligne trait;
    auto tracerCosmetique = [&p](const QPolygonF& ligne, const QColor& couleur) {
        QPen contour(couleur, 1);
        // A cosmetic pen stays one device pixel wide even when the layer has a higher pixel ratio.
        contour.setCosmetic(true);
        p.setPen(contour);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(ligne);
    };
    for (int c = 0; c < 3; ++c) {
        // The area from (1, f) through the points to (W - 1, f), one pixel
        // column at a time, the bins joined by straight lines.
        const std::array<double, 256>& v = *canaux[c];
        tracecalque::remplirColonnes(
            calque, 1, W - 1, f,
            [&](double x) {
                // The inverse of the mapping in points: with m = 255, x = 101.5 gives t = 100.5,
                // half of bin 100 and half of bin 101.
                const double t = std::clamp((x - 1) / m, 0.0, 1.0) * 255.0;
                // Capped at 254 so that v[i + 1] exists; at the right edge the fraction becomes 1
                // and bin 255 is used whole.
                const int i = std::min(int(t), 254);
                const double fr = t - i;
                return A * (v[i] * (1 - fr) + v[i + 1] * fr);
            },
            avecAlpha(couleurs[c], mode != 0 ? 64 : 96));
        if (mode != 0) tracerCosmetique(points(v), avecAlpha(couleurs[c], 200));
    }
    // Qt's 1-pixel cosmetic stroke is quick; its wider strokes are not.
    if (mode != 0)
        tracerCosmetique(points(displayedTrace.luma), avecAlpha(j.txt, 150));
    else
        trait.tracer(calque, points(displayedTrace.luma), 1.2, false, avecAlpha(j.txt, 150));
}

// ---- Paint

void HistogramPanel::paintEvent(QPaintEvent*) {
    const theme::Jetons& j = theme::detail::gJetons;
    const int mode = theme::detail::gTheme;
    const int W = width(), H = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);

    const QColor fond = fondHistogramme();
    if (testAttribute(Qt::WA_OpaquePaintEvent) && fond.alpha() != 255) {
        // The appearance changed before its pass reached this panel: what
        // lies under it is painted from the next frame on.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        update();
    }
    p.fillRect(rect(), fond);
    // The baseline of the curves. A shooting-data line takes the 21 rows from H - 22 to H - 2,
    // above the border drawn at H - 1.
    const int f = exif.isEmpty() ? H - 1 : H - 23;
    const QColor trait = mode == 1 ? QColor(255, 255, 255, 23) : mode == 2 ? QColor(0, 0, 0, 23) : j.bord;
    p.setPen(QPen(trait, 1));
    p.drawLine(QPointF(0, H - 1), QPointF(W - 1, H - 1));
    if (!exif.isEmpty()) {
        QFont police = p.font();
        // Qt reports a point size of -1 for a font set in pixels, so the reduction is applied in
        // whichever unit is in use, never below 9.
        if (police.pointSizeF() > 0)
            police.setPointSizeF(std::max(9.0, police.pointSizeF() - 1));
        else
            police.setPixelSize(std::max(9, police.pixelSize() - 1));
        p.setFont(police);
        p.setPen(j.txtdim);
        p.drawText(QRect(QPoint(4, f + 1), QPoint(W - 5, f + 21)), Qt::AlignLeft | Qt::AlignVCenter, exif);
    }

    if (!traceShown) {
        peindreGrille(p, W, f);
        p.setPen(j.txtdim);
        p.drawText(QRect(QPoint(0, 0), QPoint(W - 1, f)), Qt::AlignCenter, tr("Histogramme"));
        return;
    }
    // The grid and the curves change with the trace, the size and the theme
    // only: hovering a lamp or a new shooting-data line repaints from them.
    const qreal ratio = devicePixelRatioF();
    // In device pixels, so the layer stays sharp on a scaled display.
    const QSize taille = size() * ratio;
    const bool verreActif = mode == 1 && theme::detail::gVerre && !verre::detail::gOpaque;
    // Whatever the layer's drawing depends on must be compared here and stored again below; a
    // missing item would leave an outdated layer on screen.
    if (calqueCourbes_.size() != taille || cleCalque_ != versionTrace_ || modeCalque_ != mode ||
        verreCalque_ != verreActif || basCalque_ != f || encreCalque_ != j.txt || bordCalque_ != j.bord) {
        calqueCourbes_ = QImage(taille, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is opened, so that the drawing below works in the widget's
        // logical coordinates.
        calqueCourbes_.setDevicePixelRatio(ratio);
        calqueCourbes_.fill(Qt::transparent);
        // The painter and the direct fills write the same pixels in turn.
        QPainter pc(&calqueCourbes_);
        pc.setRenderHint(QPainter::Antialiasing, true);
        peindreGrille(pc, W, f);
        peindreCourbes(pc, calqueCourbes_, W, f);
        cleCalque_ = versionTrace_;
        modeCalque_ = mode;
        verreCalque_ = verreActif;
        basCalque_ = f;
        encreCalque_ = j.txt;
        bordCalque_ = j.bord;
    }
    // The painter on the layer ended with the block above, so the image is complete when it is
    // copied.
    p.drawImage(QPointF(0, 0), calqueCourbes_);
    const QColor couleurs[3] = {kRougeHisto, kVertHisto, kBleuHisto};

    // The lamps light above 0.1% of the pixels. While a new photo is awaited the counts are zero,
    // so they go dark even though the old curves remain.
    const ClipState etat = clipState(counts, 0.001);
    for (bool hautes : {false, true}) {
        const QColor couleurLampe = hautes ? kRougeHisto : kBleuHisto;
        // The half-pixel offset centres the 1-pixel outline on whole pixels and keeps it crisp.
        const QRectF fondLampe = hautes ? QRectF(W - 17.5, 1.5, 16, 21) : QRectF(1.5, 1.5, 16, 21);
        const QRect r = hautes ? highlightLampRect() : shadowLampRect();
        QPolygonF triangle;
        if (hautes)
            triangle << QPointF(r.right(), (r.top() + r.bottom()) / 2.0) << QPointF(r.left(), r.top())
                     << QPointF(r.left(), r.bottom());
        else
            triangle << QPointF(r.left(), (r.top() + r.bottom()) / 2.0) << QPointF(r.right(), r.top())
                     << QPointF(r.right(), r.bottom());
        const bool survol = hoverLamp == (hautes ? 1 : 0);
        const bool ecrete = hautes ? etat.anyHighlights : etat.anyShadows;
        if (clippingActive) {
            p.setPen(QPen(avecAlpha(couleurLampe, 215), 1));
            p.setBrush(avecAlpha(couleurLampe, survol ? 84 : 52));
            p.drawRoundedRect(fondLampe, 3, 3);
            // In both modes a filled triangle means clipping was found and an outline means none;
            // colour and background tell whether the photo overlay is on.
            if (ecrete) {
                p.setPen(Qt::NoPen);
                p.setBrush(couleurLampe);
            } else {
                p.setPen(QPen(couleurLampe, 1));
                p.setBrush(Qt::NoBrush);
            }
        } else {
            if (survol) {
                p.setPen(QPen(avecAlpha(j.txtdim, 110), 1));
                p.setBrush(avecAlpha(j.txtdim, 40));
                p.drawRoundedRect(fondLampe, 3, 3);
            }
            if (ecrete) {
                p.setPen(Qt::NoPen);
                p.setBrush(j.txt);
            } else {
                p.setPen(QPen(avecAlpha(j.txtdim, survol ? 190 : 110), 1));
                p.setBrush(Qt::NoBrush);
            }
        }
        p.drawPolygon(triangle);
    }

    // The marks are 3-pixel squares on whole coordinates and need no smoothing.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (bool hautes : {false, true})
        for (int k = 0; k < 3; ++k) {
            const bool ecrete = hautes ? etat.highlights[k] : etat.shadows[k];
            p.fillRect(channelMarkRect(hautes, k), ecrete ? couleurs[k] : avecAlpha(j.txtdim, 70));
        }
}

}  // namespace vantorel

#include "moc_histogram_panel.cpp"
