// The floating glass behind the develop view's panels: a quarter-size,
// blurred copy of what the canvas shows, rebuilt only when what it shows
// changes; the glass-dependent spacing re-applied on an appearance change;
// and the stacking of the overlays that float over the canvas.

#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/indicateur_chargement.h"

#include <QLayout>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

// Can be called for each paint: the key built from the image, its rectangles, the view's size and
// the theme makes a call with nothing new end early, before any drawing or blurring.
void DevelopView::majSceneVerre(const QImage& image, const QRectF& cible, const QRectF& source) {
    if (!verreflottant::actif() || image.isNull() || width() <= 0 || height() <= 0) return;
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
                            .arg(width())
                            .arg(height())
                            .arg(theme::detail::gTheme);
    if (cle == toile_.cleSceneVerre()) {
        // Another view took the glass meanwhile: ours again, as it stands.
        if (verreflottant::vuePubliee() != this && !toile_.sceneVerre().isNull()) verreflottant::publierScene(this, &toile_.sceneVerre());
        return;
    }
    toile_.poserCleSceneVerre(cle);

    // A view 1200 x 800 gives a 300 x 200 scene. The minimum of 1 keeps a view under 4 pixels from
    // producing a null image.
    const QSize taille(std::max(1, width() / 4), std::max(1, height() / 4));
    QImage scene(taille, QImage::Format_ARGB32_Premultiplied);
    const theme::Jetons& j = theme::detail::gJetons;
    scene.fill(theme::detail::gTheme == 2 ? j.fond : j.fondalt);
    {
        // The painter lives in its own block so that it has finished with the scene before the
        // blur reads it.
        QPainter p(&scene);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // First the photo stretched over the whole scene so that no edge is
        // empty, then at its true place.
        const QSizeF quart = cible.size() * 0.25;
        // Enlarges the photo until it covers the scene: 200 x 200 in a 300 x 200 scene becomes 300
        // x 300, centred with 50 pixels cut above and below.
        const QSizeF couvre = quart.scaled(QSizeF(taille), Qt::KeepAspectRatioByExpanding);
        const QRectF fond((taille.width() - couvre.width()) / 2.0, (taille.height() - couvre.height()) / 2.0,
                          couvre.width(), couvre.height());
        p.drawImage(fond, image, source);
        p.drawImage(QRectF(cible.topLeft() * 0.25, quart), image, source);
    }
    toile_.poserSceneVerre(verreflottant::flouter(scene, 9));
    // What is published is a pointer to the canvas's own image, so the new scene must be stored
    // there first.
    verreflottant::publierScene(this, &toile_.sceneVerre());
    const DispositionDeveloppement& dispo = *disposition_;
    // These panels are repainted explicitly, as their own state hasn't changed although the glass
    // behind them has.
    for (QWidget* w : {dispo.barreOutils, dispo.panneauDev, dispo.colonnePresets, dispo.panneauFilmstrip})
        if (w != nullptr) w->update();
}

// Re-applies the spacings, margins and sizes that depend on the glass, for both its states, then
// lays out the image area again.
void DevelopView::actualiserVerre() {
    const DispositionDeveloppement& dispo = *disposition_;
    const bool g = verreflottant::actif();
    if (auto* onglet = findChild<QWidget*>(QStringLiteral("ongletStandard")); onglet && onglet->layout())
        onglet->layout()->setSpacing(g ? 6 : 0);
    if (auto* page = findChild<QWidget*>(QStringLiteral("devPageEdition")); page && page->layout())
        page->layout()->setSpacing(g ? 6 : 10);
    if (dispo.panneauFilmstrip != nullptr && dispo.panneauFilmstrip->layout() != nullptr) {
        const QMargins marges = g                                 ? QMargins(10, 2, 10, 1)
                                : dispo.barreFilmstrip != nullptr ? QMargins(12, 2, 12, 0)
                                                                  : QMargins(12, 2, 12, 4);
        dispo.panneauFilmstrip->layout()->setContentsMargins(marges);
    }
    if (dispo.basculeFilmstrip != nullptr) {
        dispo.basculeFilmstrip->setFixedSize(44, g ? 7 : 14);
        poserFlecheBandeau(filmstripVisible());
    }
    // Forgetting the key forces the next majSceneVerre to rebuild, even with the same image in the
    // same place.
    toile_.poserCleSceneVerre(QString());
    // majSceneVerre does nothing while the glass is off, so the last scene has to be withdrawn
    // here.
    if (!g) {
        toile_.poserSceneVerre(QImage());
        verreflottant::publierScene(nullptr, nullptr);
    }
    relayerZoneImage();
    update();
}

// Checks the stacking first and raises the overlays only if it is wrong, so a correct order costs
// no restacking.
void DevelopView::ordonnerSurcouches() {
    const QList<QWidget*> surcouches = {disposition_->barreOutils, disposition_->boutonEpreuvage, indicateur_};
    // Children are listed from the bottom of the stack to its top.
    int attendue = 0;
    bool correct = true;
    bool surcoucheVue = false;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w == nullptr || w->isWindow()) continue;
        const int rang = int(surcouches.indexOf(w));
        if (rang < 0) {
            // An ordinary sibling listed after an overlay lies above it, which is enough to make
            // the order wrong.
            if (surcoucheVue) {
                correct = false;
                break;
            }
            continue;
        }
        surcoucheVue = true;
        // Ranks must increase, though some may be absent: 0 then 2 passes, while 2 then 1 fails
        // because 3 was the least expected.
        if (rang < attendue) {
            correct = false;
            break;
        }
        attendue = rang + 1;
    }
    if (correct) return;
    // Each raise puts its widget on top, so the last in the list ends up highest.
    for (QWidget* w : surcouches)
        if (w != nullptr) w->raise();
}

}  // namespace vantorel
