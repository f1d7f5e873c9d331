// The haze colour pipette: while the atmosphere's pipette button is
// checked, a left click on the photo takes the fog's hue and saturation
// from the displayed image, with the fog already added there removed;
// Escape leaves it.

#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "engine/ops/effects/depth_light.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"

namespace vantorel {

namespace {

// Finds the button by its object name in the whole child tree; without a root the result is null
// too, so callers handle both cases with one test.
QPushButton* boutonPipetteVoile(const QWidget* racine) {
    return racine != nullptr ? racine->findChild<QPushButton*>(QStringLiteral("atmospherePipette")) : nullptr;
}

QPoint arrondi(const QPointF& p) { return {int(std::lround(p.x())), int(std::lround(p.y()))}; }

}  // namespace

// Returns true only for an event the pipette used up: Escape while it is checked, or a left click
// that lands on the photo. Anything else returns false and stays available to the caller.
bool OutilSelectionsIA::filtrerEvenementPipetteVoile(QEvent* event) {
    // Every event of the view passes here (each paint of a drag too), and the
    // button's lookup walks the whole view: only these two concern the pipette.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::MouseButtonPress) return false;
    QPushButton* bouton = boutonPipetteVoile(liens_.racine);
    if (bouton == nullptr || !bouton->isChecked() || !session().photo()) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        bouton->setChecked(false);
        liens_.racine->unsetCursor();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton) return false;
        QPointF affiche, photo;
        // A click beside the photo leaves the button checked, so the user can aim again.
        if (!pointPipetteVoile(m->position(), &affiche, &photo)) return false;
        prendreCouleurVoile(affiche, &photo);
        return true;
    }
    return false;
}

// Turns a view position into two fractions: one of the displayed image's rectangle, one of the
// mask target's rectangle. The point must lie inside both, and the outputs are written only on
// success. Either output pointer may be null.
bool OutilSelectionsIA::pointPipetteVoile(const QPointF& position, QPointF* affiche, QPointF* photo) const {
    if (!liens_.affiche || !liens_.cibleMasques || !liens_.versRepereMasques) return false;
    const QRect A = liens_.affiche(), B = liens_.cibleMasques();
    if (A.width() < 1 || A.height() < 1 || B.width() < 1 || B.height() < 1) return false;
    // The test uses the rounded point but the fraction uses the exact one: with a left edge at
    // 100, position 99.6 rounds to 100 and passes, yet gives a slightly negative fraction. The
    // reader of the fraction therefore has to clamp its pixel index.
    if (!A.contains(arrondi(position))) return false;
    const QPointF M = liens_.versRepereMasques(position);
    if (!B.contains(arrondi(M))) return false;
    if (affiche)
        *affiche = QPointF((position.x() - A.left()) / A.width(), (position.y() - A.top()) / A.height());
    if (photo)
        *photo = QPointF(std::clamp((M.x() - B.left()) / B.width(), 0.0, 1.0),
                         std::clamp((M.y() - B.top()) / B.height(), 0.0, 1.0));
    return true;
}

void OutilSelectionsIA::prendreCouleurVoile(const QPointF& affiche, const QPointF* photo) {
    if (rendus() == nullptr || !session().photo() || rendus()->image().isNull()) return;
    const QImage& image = rendus()->image();
    // The depth lookup needs a place in the photo, while the pixels are read at the place on the
    // display. Without a photo point the display fraction serves for both.
    const QPointF ou = photo ? *photo : affiche;
    const int x = std::clamp(int(affiche.x() * image.width()), 0, image.width() - 1);
    const int y = std::clamp(int(affiche.y() * image.height()), 0, image.height() - 1);
    double somme[3] = {0, 0, 0};
    int n = 0;
    // Averages a 5 by 5 block to even out noise, cut off at the borders: a corner pixel gives 3 by
    // 3, so n is 9. The centre was clamped into the image, so n is at least 1.
    for (int j = std::max(0, y - 2); j <= std::min(image.height() - 1, y + 2); ++j)
        for (int i = std::max(0, x - 2); i <= std::min(image.width() - 1, x + 2); ++i) {
            const QColor c = image.pixelColor(i, j);
            somme[0] += c.redF();
            somme[1] += c.greenF();
            somme[2] += c.blueF();
            ++n;
        }
    double rgb[3] = {somme[0] / n, somme[1] / n, somme[2] / n};

    engine::DevelopParams::Atmosphere& atmo = session().params().atmosphere;
    if (atmo.densite > 0 && liens_.chargerCarte) {
        const std::shared_ptr<const engine::ops::CarteFlou> carte = liens_.chargerCarte(atmo.carte);
        if (engine::ops::carteFlouValide(carte.get())) {
            const int W = carte->largeur, H = carte->hauteur;
            const int cx = std::clamp(int(ou.x() * W), 0, W - 1);
            const int cy = std::clamp(int(ou.y() * H), 0, H - 1);
            // The map has its own size, hence the rescaled cx and cy; rows follow each other, and
            // the index is computed in size_t so that a large map cannot overflow an int.
            const float d = carte->profondeurs[std::size_t(cy) * std::size_t(W) + std::size_t(cx)];
            // Capped so that the division by 1 - a stays finite.
            const double a = std::min(double(engine::ops::voileAtmosphere(d, float(ou.y()), atmo)), 0.9);
            if (a > 0) {
                float K[3];
                // Needs the hue and saturation the displayed fog was made with, so it must run
                // before both are overwritten below.
                engine::ops::couleurVoile(atmo.teinte, atmo.saturation, K);
                // Undoes the blend shown = (1 - a) * l + a * K, after taking the pixel out of its
                // 2.2 gamma. With a = 0.5, K = 0.6 and a linear pixel of 0.4, l is (0.4 - 0.3) /
                // 0.5 = 0.2. A negative l becomes 0, since a fractional power of it would be NaN.
                for (int c = 0; c < 3; ++c) {
                    const double l = (std::pow(rgb[c], 2.2) - a * K[c]) / (1.0 - a);
                    rgb[c] = l < 0 ? 0.0 : std::pow(std::min(l, 1.0), 1.0 / 2.2);
                }
            }
        }
    }

    const QColor couleur = QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.f);
    // Qt reports a hue of -1 for a grey; the previous hue is then kept and only the saturation
    // drops to 0.
    if (couleur.hsvHueF() >= 0) atmo.teinte = couleur.hsvHueF() * 360.0;
    // An HSV saturation of 0.6 already counts as 100: 0.3 gives 50, and 0.9 is held at 100.
    atmo.saturation = std::clamp(couleur.hsvSaturationF() / 0.6 * 100.0, 0.0, 100.0);
    if (atmo.densite > 0 && liens_.poserCarte) liens_.poserCarte(&atmo.carte, &atmo.empreinteCarte);

    if (QPushButton* bouton = boutonPipetteVoile(liens_.racine)) {
        // No toggled signal leaves the button here, so the cursor is restored by hand just after.
        const QSignalBlocker bloque(bouton);
        bouton->setChecked(false);
    }
    if (liens_.racine != nullptr) liens_.racine->unsetCursor();
    if (liens_.valider) liens_.valider(tr("Atmosphère · couleur prise sur la photo"));
}

}  // namespace vantorel
