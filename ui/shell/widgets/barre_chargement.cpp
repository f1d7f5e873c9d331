/*
 * Carries a self-painted progress bar from waiting through measured progress to completion. Value
 * changes, raised floors and timer steps all pass through avancerDe, which only ever raises the
 * shown fill and locks the bar once it is full. Only a restart unlocks it. Painting merely reads
 * that state and draws either the ring or the thin bar.
 */
#include "ui/shell/widgets/barre_chargement.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantorel {

BarreChargement::BarreChargement(const QString& libelle, QWidget* parent, int dureeAttendue, int hauteur)
    : QProgressBar(parent) {
    setTextVisible(false);
    const int h = std::max(hauteur, 1);
    // The widget's own sheet takes precedence over conflicting rules of an application sheet, so a
    // general progress bar height there cannot replace this one.
    setStyleSheet(QStringLiteral("min-height: %1px; max-height: %1px; background: transparent; border: none;").arg(h));
    setFixedHeight(h);
    setAttribute(Qt::WA_StyledBackground, false);
    setAttribute(Qt::WA_Hover, true);
    setRange(0, 0);
    setValue(0);
    definirDureeAttendue(dureeAttendue);
    definirLibelle(libelle);
    minuteur_.setInterval(40);
    connect(&minuteur_, &QTimer::timeout, this, &BarreChargement::pas);
    // A step of 0 ms refreshes the fill without turning the ring.
    connect(this, &QProgressBar::valueChanged, this, [this](int) { avancerDe(0); });
}

BarreChargement::~BarreChargement() = default;

void BarreChargement::definirDureeAttendue(int ms) { dureeAttendue_ = ms > 1000 ? ms : 1000; }

void BarreChargement::definirLibelle(const QString& libelle) {
    libelle_ = libelle;
    setToolTip(libelle);
    setAccessibleName(libelle);
}

void BarreChargement::definirAuDemarrage(std::function<void(BarreChargement&)> f) { auDemarrage_ = std::move(f); }

void BarreChargement::definirRedemarrageALAffichage(bool oui) { redemarrageALAffichage_ = oui; }

// A floor is enough to leave the waiting state even with the range still at 0..0: relever(0.2)
// shows a bar filled to 20 %.
bool BarreChargement::enAttente() const { return !termine_ && minimum() >= maximum() && plancher_ <= 0.0; }

// A bar built 4 px high counts as a corner bar even without the property: it shows an empty track
// while waiting, never the ring.
bool BarreChargement::duCoin() const { return property("arPassagerCoin").toBool() || height() < 18; }

bool BarreChargement::animationReduite() {
    return FonduSuperposition::animationsInertes() || reglages::reduireLesAnimations();
}

void BarreChargement::redemarrer() {
    // The callback runs before the reset, so it still sees the previous run's state, and any
    // range, value or floor it sets is wiped below.
    if (auDemarrage_) auDemarrage_(*this);
    termine_ = false;
    affiche_ = 0.0;
    // Cleared before setValue, whose valueChanged can run avancerDe at once: an old floor would
    // fill the bar again.
    plancher_ = 0.0;
    setRange(0, 0);
    setValue(0);
    // A hidden bar gets its timer from showEvent instead.
    if (isVisible()) lancerMinuteur();
    update();
}

void BarreChargement::demarrer() { redemarrer(); }

void BarreChargement::demarrer(const QString& libelle, int dureeAttendue) {
    definirLibelle(libelle);
    definirDureeAttendue(dureeAttendue);
    redemarrer();
}

void BarreChargement::lancerMinuteur() {
    if (termine_ || animationReduite()) return;
    if (enAttente() && !duCoin()) {
        chrono_.restart();
        minuteur_.start();
    }
}

void BarreChargement::pas() {
    if (!chrono_.isValid()) chrono_.start();
    const qint64 ms = chrono_.restart();
    // A late tick turns the ring by at most 60 degrees.
    avancerDe(int(std::min<qint64>(ms, 250)));
}

void BarreChargement::avancerDe(int ms) {
    if (termine_) return;
    if (maximum() > minimum()) {
        // Range 0..200 with value 50 gives 0.25, but a fill already at 0.4 stays at 0.4.
        // Subtracting as doubles avoids integer overflow on very wide ranges, and the clamp turns
        // a value below the minimum into 0.
        const double r = (double(value()) - minimum()) / (double(maximum()) - minimum());
        affiche_ = std::max(affiche_, std::clamp(r, 0.0, 1.0));
    }
    affiche_ = std::max(affiche_, plancher_);
    // Reaching full through a value or a floor has the same effect as terminer: the early return
    // above then ignores later steps until redemarrer.
    if (affiche_ >= 1.0) {
        affiche_ = 1.0;
        termine_ = true;
        minuteur_.stop();
    }
    // Evaluated after the fill is updated, because a bar that has just completed no longer waits.
    const bool attente = enAttente();
    if (ms > 0 && attente && !duCoin() && !animationReduite())
        angle_ = std::fmod(angle_ + double(ms) * 360.0 / 1500.0, 360.0);
    if (!(attente && !termine_ && !duCoin())) minuteur_.stop();
    update();
}

void BarreChargement::relever(double fraction) {
    if (!std::isfinite(fraction)) return;
    // The floor only rises too: 0.5 followed by 0.3 leaves 0.5.
    plancher_ = std::max(plancher_, std::clamp(fraction, 0.0, 1.0));
    avancerDe(0);
}

void BarreChargement::terminer() {
    setRange(0, 1);
    setValue(1);
    // Set by hand because setValue emits nothing when the value was already 1, for example at 1
    // out of 10, and avancerDe would then not run.
    affiche_ = 1.0;
    termine_ = true;
    minuteur_.stop();
    update();
}

void BarreChargement::setVisible(bool visible) {
    if (!visible) {
        QProgressBar::setVisible(false);
        return;
    }
    // Read before the base call, which clears the hidden state. Showing a bar that is already
    // shown therefore keeps its progress.
    const bool etaitCache = isHidden();
    QProgressBar::setVisible(true);
    if (etaitCache && redemarrageALAffichage_) redemarrer();
}

void BarreChargement::showEvent(QShowEvent* evenement) {
    QProgressBar::showEvent(evenement);
    lancerMinuteur();
    avancerDe(0);
}

void BarreChargement::hideEvent(QHideEvent* evenement) {
    minuteur_.stop();
    QProgressBar::hideEvent(evenement);
}

void BarreChargement::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const theme::Jetons& j = theme::detail::gJetons;
    const qreal w = width();
    const qreal h = height();
    if (enAttente() && !duCoin()) {
        theme::peindreRondAttente(p, QRectF(0, (h - 14) / 2, 14, 14), j.bord, j.txtdim, angle_, 1.5);
        return;
    }
    const qreal t = std::min<qreal>(h, 4.0);
    // A corner or low bar puts its track on the bottom edge (10 px high: from 6 to 10), a taller
    // one centres it (18 px high: from 7 to 11).
    const qreal y = (property("arPassagerCoin").toBool() || h <= 17) ? h - t : (h - t) / 2;
    const qreal r = std::min<qreal>(t / 2, 2.0);
    const QRectF piste(0, y, w, t);
    p.setBrush(j.bord);
    p.drawRoundedRect(piste, r, r);
    const double f = std::clamp(affiche_, 0.0, 1.0);
    if (w * f > 0) {
        // The clip keeps a very short fill, such as 1 px, inside the rounded end of the track.
        QPainterPath clip;
        clip.addRoundedRect(piste, r, r);
        p.setClipPath(clip);
        p.setBrush(j.txt);
        p.drawRoundedRect(QRectF(0, y, w * f, t), r, r);
    }
}

void demarrerChargement(QProgressBar* barre) {
    if (barre == nullptr) return;
    if (auto* chargement = qobject_cast<BarreChargement*>(barre)) {
        chargement->demarrer();
        return;
    }
    barre->setRange(0, 0);
    barre->setValue(0);
}

} // namespace vantorel

#include "moc_barre_chargement.cpp"
