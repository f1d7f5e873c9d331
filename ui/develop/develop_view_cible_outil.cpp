// The targeted adjustment tool on the canvas (master curve or HSL band under
// the pressed colour) and the HSL tool's hint beside the pointer.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/masques/outil_masques.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>

#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/echantillonnage.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Returns true only when the tool has taken the press; each false leaves it to the caller. The
// sampled colour goes to the picker tool, which starts the gesture from it.
bool DevelopView::targetToolPressAt(const QPointF& p) {
    const QImage& affichee = rendus_->image();
    if (pipettes_->outilCible() == 0 || !session_.photo() || affichee.isNull()) return false;
    const std::array<double, 4> a = imagePointAtDev(p);
    if (a[0] < 0.0 || a[0] > 1.0 || a[1] < 0.0 || a[1] > 1.0) return false;
    double rgb[3];
    if (!echantillonnerImageAffichee(affichee, a[0], a[1], &rgb[0], &rgb[1], &rgb[2])) return false;
    // Queried from the keyboard at this moment, as the point passed in carries no modifier state.
    const bool alt = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    if (!pipettes_->appuyerOutilCible(p, rgb, alt)) return false;
    update();
    return true;
}

void DevelopView::targetToolDragTo(const QPointF& p) {
    // A false return means the drag changed nothing, so neither the panels nor the render are
    // disturbed.
    if (!pipettes_->glisserOutilCible(p)) return;
    // Tool 1 works on the curve and the other on the colour bands. The widget concerned takes the
    // new values before the controls are collected below.
    if (pipettes_->outilCible() == 1) {
        if (panneau_->courbe.courbes != nullptr) panneau_->courbe.courbes->setParams(session_.params());
    } else if (panneau_->couleur.couleurs != nullptr) {
        panneau_->couleur.couleurs->setParams(session_.params());
    }
    if (synchronisationControles_ || !session_.photo()) return;
    collectParamsFromSliders();
    session_.paramsApercu().reset();
    if (panneau_->film.films != nullptr) panneau_->film.films->differerVignettes(1500);
    scheduleRender();
    scheduleDragPreview();
}

// The drag only schedules renders; the commit waits for the release, so a whole gesture makes a
// single commit. An empty label means there is nothing to commit.
void DevelopView::targetToolRelease() {
    const QString label = pipettes_->relacherOutilCible();
    if (label.isEmpty()) return;
    onParamsCommitted(label);
    update();
}

// An empty string means no hint, and dessineEtatCibleTsl then draws nothing.
QString DevelopView::etatCibleTslTexte() const {
    if (pipettes_->outilCible() != 2 || recadrage_->actif() || masques_->modeActif() || correcteur_->actif() || montreAvant() ||
        !session_.photo())
        return QString();
    const int bande = pipettes_->bandeCible();
    // Until a band is under way, the hint explains the gesture. The test also keeps the index
    // within the eight names below.
    if (bande < 0 || bande > 7) return tr("Cliquez une couleur, puis glissez vers la gauche ou la droite");
    static const char* const kNoms[8] = {QT_TR_NOOP("Rouge"),        QT_TR_NOOP("Orange"), QT_TR_NOOP("Jaune"),
                                         QT_TR_NOOP("Vert"),         QT_TR_NOOP("Aigue-marine"),
                                         QT_TR_NOOP("Bleu"),         QT_TR_NOOP("Violet"), QT_TR_NOOP("Magenta")};
    const engine::HslBand& b = session_.params().hsl[size_t(bande)];
    const bool lum = pipettes_->luminanceCible();
    // The number follows the view's locale without decimals: band 2 with a saturation of 14.6
    // reads "Jaune  ·  saturation 15" untranslated.
    return QStringLiteral("%1  ·  %2 %3")
        .arg(tr(kNoms[bande]), lum ? tr("luminance") : tr("saturation"), locale().toString(lum ? b.lum : b.sat, 'f', 0));
}

void DevelopView::dessineEtatCibleTsl(QPainter& p, const QRect& zone) const {
    const QString texte = etatCibleTslTexte();
    if (texte.isEmpty() || zone.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QFont police = p.font();
    // A font sized in pixels reports a point size of -1, so it is enlarged through its pixel size
    // instead.
    if (police.pointSizeF() > 0)
        police.setPointSizeF(police.pointSizeF() + 0.5);
    else
        police.setPixelSize(police.pixelSize() + 1);
    p.setFont(police);
    const QFontMetrics fm(police);
    const int a = fm.horizontalAdvance(texte);
    const int h = fm.height();
    const QPointF pointeur = toile_.dernierPointeur();
    const bool dessus = toile_.pointeurDansZone() && zone.contains(pointeur.toPoint());
    // The box sits 18 pixels right of and below the pointer, or in the zone's top left corner when
    // the pointer is elsewhere.
    double x = dessus ? pointeur.x() + 18 : zone.left() + 12;
    double y = dessus ? pointeur.y() + 18 : zone.top() + 12;
    // A box that would overflow flips to the other side with the same gap: its width a + 16 plus
    // 18 gives 34. With the zone's right at 999, the pointer at 950 and a = 100, x goes from 968
    // to 816 and the box ends at 932. The lower bound keeps it from leaving on the left.
    if (zone.right() - 4 < x + a + 16) x = std::max(double(zone.left() + 4), pointeur.x() - a - 34);
    if (zone.bottom() - 4 < y + h + 8) y = std::max(double(zone.top() + 4), pointeur.y() - h - 26);
    const QRectF boite(x, y, a + 16, h + 8);
    QColor encre;
    if (theme::detail::gTheme != 0) {
        QColor fond = theme::detail::gJetons.fondalt;
        fond.setAlpha(225);
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawRoundedRect(boite, 4, 4);
        encre = theme::detail::gJetons.txt;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 185));
        p.drawRoundedRect(boite, 5, 5);
        // The outline is a second pass with the brush off, so the translucent fill isn't laid down
        // twice.
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(boite, 5, 5);
        encre = QColor(236, 236, 240);
    }
    p.setPen(encre);
    p.drawText(boite, Qt::AlignCenter, texte);
    p.restore();
}

}  // namespace vantorel
