// Stand-in bodies of the canvas (painting, loading stages, zoom and
// coordinates) until its own sources land; they replace this file as a
// whole. The canvas paints the displayed image fitted, nothing more.

#include "ui/develop/develop_view.h"

#include <QMutexLocker>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

#include <chrono>

namespace vantorel {

// Paints the displayed image, or the quick preview when there is none, and answers most layout,
// zoom and text queries with fixed or empty values. The zoom setters record their value and emit
// zoomChange, but painting does not read it. Loading stages go through publierChargement() into a
// state that keeps the current stage and its time in atomics and the history in a list under a
// mutex. The loading state and its timer may be null, so the methods here test them before use.
void DevelopView::EtatChargement::publier(int piste, int etape) {
    QMutexLocker verrouille(&verrou);
    std::atomic<int32_t>& e = piste == 1 ? etapePleineRes : etapeApercu;
    // Repeating the current stage changes neither the time nor the history, so the time tells
    // since when the stage has held and the list contains only real changes.
    if (e.load() == etape) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    (piste == 1 ? changementPleineResMs : changementApercuMs).store(ms);
    // Stored after the time, so a reader that sees the new stage without taking the lock does not
    // pair it with the previous stage's time.
    e.store(etape);
    // Any track other than 1 counts as the preview: track 5 at stage 3 is recorded as {0, 3}.
    publiees.append({piste == 1 ? 1 : 0, etape});
}

QRect DevelopView::imageZone() const { return rect(); }
// An 800 x 600 view leaves a 760 x 560 area starting at (20, 20).
QRect DevelopView::zoneLibre() const { return imageZone().adjusted(20, 20, -20, -20); }
QRect DevelopView::zoneZoom() const { return imageZone(); }
bool DevelopView::pleineResAuCadre() const { return false; }
// (-1, -1) signals that there is no image. Otherwise the size is doubled: 1500 x 1000 gives 3000 x
// 2000.
QSize DevelopView::referenceFullOutSize() const { return image_.isNull() ? QSize(-1, -1) : image_.size() * 2; }
double DevelopView::fitFactor() const { return 1.0; }
double DevelopView::zoomFactor() const { return 1.0; }
// Either form of zoom is enough: a level above 0 or a continuous factor above 0.
bool DevelopView::zoomActive() const { return zoomIndex_ > 0 || zoomContinu_ > 0.0; }
QString DevelopView::zoomLabel() const { return QString(); }
std::array<double, 4> DevelopView::imagePointAtDev(const QPointF&) const { return {0.0, 0.0, 0.0, 0.0}; }
QRect DevelopView::annotTargetRect() const { return QRect(); }
QRectF DevelopView::zoomDisplayRect() const { return QRectF(); }
void DevelopView::setZoom(int niveau, const QPointF*) {
    // Levels outside 0 to 3 are clamped, so 7 becomes 3 and -1 becomes 0. The continuous factor is
    // then cleared, leaving zoomActive() to depend on the level alone.
    zoomIndex_ = std::clamp(niveau, 0, 3);
    zoomContinu_ = 0.0;
    emit zoomChange();
}
void DevelopView::setZoomContinuous(double facteur, const QPointF*) {
    zoomContinu_ = facteur;
    emit zoomChange();
}
void DevelopView::zoomBy(double) {}
void DevelopView::clampFocus() {}
void DevelopView::synchroniserCurseurZoom() {}
void DevelopView::alignerPanneauImage() {}
void DevelopView::relayerZoneImage() {}
QString DevelopView::badgeText() const { return QString(); }
QString DevelopView::aideCanevas() const { return QString(); }
bool DevelopView::cadrePortrait() const { return false; }
QRectF DevelopView::cropRectOnScreen() const { return QRectF(); }
QPoint DevelopView::decalageImageGlisser(const QRect&) const { return QPoint(); }
int DevelopView::largeurEpreuvage() const { return 0; }
// Returns a reference to its own argument, so the caller's image must outlive the use of the
// result; a temporary would not.
const QImage& DevelopView::minifieeEnAire(const QImage& image, const QSize&) const { return image; }
void DevelopView::peindreLegendeAvant(QPainter&, const QRectF&) {}
void DevelopView::paintAnnotOverlay(QPainter&, const QRectF&) const {}
QString DevelopView::texteInfoOptique() const { return QString(); }
QString DevelopView::texteInfoNegatif() const { return QString(); }
QString DevelopView::texteInfoLcc() const { return QString(); }
QStringList DevelopView::sectionIdsInOrder() const { return {}; }
QString DevelopView::libelleEtapeChargement(int) { return QString(); }
void DevelopView::publierChargement(int piste, int etape) {
    if (!etatChargement_) return;
    etatChargement_->publier(piste, etape);
    majZoneChargement();
}
void DevelopView::armerMinuteurChargement() {
    // A timer already running is not restarted, so repeated calls do not push its deadline back.
    if (minuteurChargement_ != nullptr && !minuteurChargement_->isActive()) minuteurChargement_->start();
}
void DevelopView::majZoneChargement() {}
void DevelopView::placerIndicateurChargement() {}
bool DevelopView::chargementEnCours() const { return false; }
void DevelopView::relayerStatut() {}
void DevelopView::afficherRefusRendu(const std::string& raison) {
    // The epoch advances with each refusal, which lets a value noted earlier be recognised as
    // older than it.
    ++epoqueRefus_;
    image_ = QImage();
    messageRendu_ = QString::fromStdString(raison);
    update();
}
QString DevelopView::texteInstallation(const QString& libelle, qint64, qint64) { return libelle; }
void DevelopView::poserAvancementInstallation(QProgressBar*, qint64, qint64) {}
void DevelopView::peindreRondCalculBouton(QAbstractButton*) {}
QList<std::pair<int, int>> DevelopView::etapesPublieesPourTest() const {
    if (!etatChargement_) return {};
    // The lock is held while the list is copied, because publier() may be appending to it from
    // another thread.
    QMutexLocker verrouille(&etatChargement_->verrou);
    return etatChargement_->publiees;
}
bool DevelopView::minuteurChargementActifPourTest() const {
    return minuteurChargement_ != nullptr && minuteurChargement_->isActive();
}
void DevelopView::intervalleMinuteurChargementPourTest(int ms) {
    if (minuteurChargement_ != nullptr) minuteurChargement_->setInterval(ms);
}
QPoint DevelopView::decalageImagePourTest() const { return QPoint(); }
QRect DevelopView::rectImagePourTest() const { return QRect(); }
void DevelopView::demanderArretChargement() {
    // Only raises the flag; it does not wait for the loading to stop.
    if (etatChargement_) etatChargement_->arretDemande.store(true);
}
void DevelopView::publierEtapeBase() {}
void DevelopView::publierEtapeMaster() {}

void DevelopView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // Bound by reference, so no image is copied. After a refusal has emptied the main image, the
    // quick preview is painted if it holds a picture.
    const QImage& img = image_.isNull() ? apercuRapide_ : image_;
    if (img.isNull()) return;
    const QRect zone = zoneLibre();
    QSize taille = img.size();
    // The largest size that fits with its proportions kept: 1520 x 800 in a 760 x 560 area becomes
    // 760 x 400. Smaller pictures are enlarged in the same way.
    taille.scale(zone.size(), Qt::KeepAspectRatio);
    const QRect cible(zone.center() - QPoint(taille.width() / 2, taille.height() / 2), taille);
    // Has to be set before drawImage(), since it affects only later drawing.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(cible, img);
}

}  // namespace vantorel
