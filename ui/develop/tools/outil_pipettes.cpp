// The pickers, the targeted-adjustment tool and the colour loupe.

#include "ui/develop/tools/outil_pipettes.h"

#include <QAbstractButton>
#include <QImage>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "ui/develop/develop_session.h"
#include "ui/shell/widgets/color_loupe.h"

namespace vantorel {

namespace {

// Checks a button without echoing its toggle back into the page.
void masquerBulle(ColorLoupe* bulle) {
    // The bubble is null until majLoupe first needs it.
    if (bulle != nullptr) bulle->masquerBulle();
}

void suivreBoutonPipette(QAbstractButton* bouton, bool coche) {
    if (bouton == nullptr || bouton->isChecked() == coche) return;
    // With toggled let through, a page that answers it by calling the toggle method would flip the
    // mode straight back.
    const QSignalBlocker bloque(bouton);
    bouton->setChecked(coche);
}

}  // namespace

OutilPipettes::OutilPipettes(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {
    // Opening and closing both reset everything, so a picker armed on one photo does not act on
    // the next.
    connect(&session_, &DevelopSession::photoOpened, this, &OutilPipettes::oublierPhoto);
    connect(&session_, &DevelopSession::photoClosed, this, &OutilPipettes::oublierPhoto);
}

OutilPipettes::~OutilPipettes() = default;

// Returns the new state. The four toggles share this shape and are independent: switching one on
// leaves the others as they are. Only the bubble is hidden; loupeVisible_ and pixelLoupe_ keep
// their values, unlike in masquerLoupe.
bool OutilPipettes::basculerBlancs() {
    masquerBulle(loupeCouleur_);
    blancs_ = !blancs_;
    suivreBoutonPipette(boutonBlancs_, blancs_);
    return blancs_;
}

bool OutilPipettes::basculerCiblee() {
    masquerBulle(loupeCouleur_);
    ciblee_ = !ciblee_;
    suivreBoutonPipette(boutonCiblee_, ciblee_);
    return ciblee_;
}

bool OutilPipettes::basculerHarmonisation() {
    masquerBulle(loupeCouleur_);
    harmonisation_ = !harmonisation_;
    suivreBoutonPipette(boutonHarmonisation_, harmonisation_);
    return harmonisation_;
}

bool OutilPipettes::basculerNegatif() {
    masquerBulle(loupeCouleur_);
    negatif_ = !negatif_;
    suivreBoutonPipette(boutonNegatif_, negatif_);
    return negatif_;
}

OutilPipettes::TargetTool OutilPipettes::armerOutilCible(TargetTool t) {
    masquerBulle(loupeCouleur_);
    // Asking for the armed tool disarms it: from 1, asking for 2 gives 2, and asking for 2 again
    // gives 0. Both buttons are then set from the result, so at most one of them stays checked.
    outilCible_ = (t == outilCible_) ? 0 : t;
    outilCibleGlisse_ = false;
    suivreBoutonPipette(boutonOutilCourbe_, outilCible_ == 1);
    suivreBoutonPipette(boutonOutilTsl_, outilCible_ == 2);
    return outilCible_;
}

void OutilPipettes::preleverCiblee(const QPointF&) {}
void OutilPipettes::preleverHarmonisation(const QPointF&) {}
void OutilPipettes::preleverNegatif(const QPointF&) {}
void OutilPipettes::preleverBlancs(const QPointF&) {}
bool OutilPipettes::appuyerOutilCible(const QPointF&) { return false; }
void OutilPipettes::glisserOutilCible(const QPointF&) {}
void OutilPipettes::relacherOutilCible() { outilCibleGlisse_ = false; }

void OutilPipettes::masquerLoupe() {
    masquerBulle(loupeCouleur_);
    loupeVisible_ = false;
    pixelLoupe_ = QPoint(-1, -1);
}

void OutilPipettes::majLoupe(const QImage& image, double x, double y, std::optional<QPoint> pointeurGlobal) {
    // Written as a negated range so that a NaN coordinate, which fails every comparison, also
    // hides the loupe.
    if (image.isNull() || !(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0)) {
        masquerLoupe();
        return;
    }
    const int w = image.width();
    const int h = image.height();
    // The clamp serves the far edge: x = 1.0 on a width of 100 gives 100, brought back to 99.
    const int px = std::clamp(int(std::floor(x * w)), 0, w - 1);
    const int py = std::clamp(int(std::floor(y * h)), 0, h - 1);
    // Mean of the 5 x 5 neighbourhood the picker will take.
    long r = 0, g = 0, b = 0, n = 0;
    // The window is cut at the borders, not shifted: at pixel (0, 0) it holds 3 x 3 = 9 pixels.
    // The centre is always inside, so n is at least 1 and the division below is defined.
    for (int j = std::max(0, py - 2); j <= std::min(h - 1, py + 2); ++j)
        for (int i = std::max(0, px - 2); i <= std::min(w - 1, px + 2); ++i) {
            const QRgb c = image.pixel(i, j);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++n;
        }
    pixelLoupe_ = QPoint(px, py);
    // Adding n / 2 rounds to nearest: a sum of 2563 over 25 pixels gives 2575 / 25 = 103, where
    // plain division gives 102.
    couleurLoupe_ = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
    loupeVisible_ = true;
    // Without a screen position the colour and pixel are still updated, but the bubble is neither
    // created nor moved.
    if (!pointeurGlobal) return;
    if (loupeCouleur_ == nullptr) {
        // The bubble is built on first use and needs a QWidget as this tool's parent; without one
        // the method ends here with the sample kept.
        auto* vue = qobject_cast<QWidget*>(parent());
        if (vue == nullptr) return;
        loupeCouleur_ = new ColorLoupe(ColorLoupe::Bulle, vue);
    }
    loupeCouleur_->poserEchantillon(image, pixelLoupe_, 2);
    loupeCouleur_->suivrePointeur(*pointeurGlobal);
}

void OutilPipettes::oublierPhoto() {
    blancs_ = ciblee_ = harmonisation_ = negatif_ = false;
    for (QAbstractButton* b :
         {boutonBlancs_, boutonCiblee_, boutonHarmonisation_, boutonNegatif_, boutonOutilCourbe_, boutonOutilTsl_})
        if (b != nullptr) b->setChecked(false);
    pipetteCible_ = -1;
    masquerLoupe();
    outilCible_ = 0;
    outilCibleGlisse_ = false;
}

}  // namespace vantorel
