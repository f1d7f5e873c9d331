// The targeted adjustment tool on the canvas (master curve or HSL band under
// the pressed colour) and the HSL tool's hint beside the pointer.

#include "ui/develop/tools/pipettes/outil_pipettes.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>

#include <algorithm>

#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The tool's texts, in the develop view's translation context.
QString texteCible(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

// Returns true only when a drag has really begun. Without a tool, a photo, a scheduler or the link
// to the picture the press is refused before anything is changed.
bool OutilPipettes::appuyerCibleA(const QPointF& p) {
    if (outilCible() == 0 || !session().photo() || rendus() == nullptr || !liens_.pointImage) return false;
    const QImage& affichee = rendus()->image();
    if (affichee.isNull()) return false;
    const std::array<double, 4> a = liens_.pointImage(p);
    // The link gives -1 when it has no picture to map to, so this range test also rejects that
    // answer. Only the first two values are used here.
    if (a[0] < 0.0 || a[0] > 1.0 || a[1] < 0.0 || a[1] > 1.0) return false;
    double rgb[3];
    // Samples the displayed image, not the base: the tool acts on the colour the user sees, and
    // the curve branch of `appuyerOutilCible` treats these bytes as the curve's output.
    if (!echantillonnerImageAffichee(affichee, a[0], a[1], &rgb[0], &rgb[1], &rgb[2])) return false;
    // The modifier is read at the press and stored with the drag, so releasing Alt midway does not
    // switch from luminance to saturation.
    const bool alt = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    if (!appuyerOutilCible(p, rgb, alt)) return false;
    if (liens_.rafraichir) liens_.rafraichir();
    return true;
}

void OutilPipettes::glisserCibleVers(const QPointF& p) {
    // False when no drag is running or its point or band is out of range; the page is then not
    // told of a change that did not happen.
    if (!glisserOutilCible(p)) return;
    if (liens_.cibleModifiee) liens_.cibleModifiee(outilCible());
}

void OutilPipettes::relacherCible() {
    const QString label = relacherOutilCible();
    // An empty label means no drag was running, so nothing is committed. The moves themselves
    // commit nothing, which makes a whole drag one step in the history.
    if (label.isEmpty()) return;
    session().commit(label);
    if (liens_.rafraichir) liens_.rafraichir();
}

QString OutilPipettes::texteEtatTsl() const {
    // The hint belongs to the HSL tool (2) alone and gives way to the other modes of the canvas.
    // An empty string tells `peindreEtatTsl` to draw nothing.
    if (outilCible() != 2 || (liens_.autreModeActif && liens_.autreModeActif()) || !session().photo())
        return QString();
    const int bande = bandeCible();
    // Arming the tool sets the band to -1, so the instruction shows until a first colour is
    // pressed. The upper bound protects both arrays indexed below.
    if (bande < 0 || bande > 7)
        return texteCible(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                            "Cliquez une couleur, puis glissez vers la gauche ou la droite"));
    // Same order as the centres in `bandeDeTeinte`: index 3 is green there (120 degrees) and here.
    // Changing one order without the other would name the wrong band.
    static const char* const kNoms[8] = {
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Rouge"),  QT_TRANSLATE_NOOP("vantorel::DevelopView", "Orange"),
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Jaune"),  QT_TRANSLATE_NOOP("vantorel::DevelopView", "Vert"),
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Aigue-marine"),
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Bleu"),   QT_TRANSLATE_NOOP("vantorel::DevelopView", "Violet"),
        QT_TRANSLATE_NOOP("vantorel::DevelopView", "Magenta")};
    const engine::HslBand& b = session().params().hsl[size_t(bande)];
    // Shows the value the drag is changing, without decimals: a saturation moved from 0 by 25
    // pixels is 33.33 and reads 33.
    const bool lum = luminanceCible();
    return QStringLiteral("%1  ·  %2 %3")
        .arg(texteCible(kNoms[bande]),
             lum ? texteCible(QT_TRANSLATE_NOOP("vantorel::DevelopView", "luminance"))
                 : texteCible(QT_TRANSLATE_NOOP("vantorel::DevelopView", "saturation")),
             QLocale().toString(lum ? b.lum : b.sat, 'f', 0));
}

void OutilPipettes::peindreEtatTsl(QPainter& p, const QRect& zone) const {
    const QString texte = texteEtatTsl();
    if (texte.isEmpty() || zone.isEmpty() || toile() == nullptr) return;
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
    const QPointF pointeur = toile()->dernierPointeur();
    // Without a pointer over the picture the text sits in the zone's top left corner, 12 pixels
    // in.
    const bool dessus = toile()->pointeurDansZone() && zone.contains(pointeur.toPoint());
    double x = dessus ? pointeur.x() + 18 : zone.left() + 12;
    double y = dessus ? pointeur.y() + 18 : zone.top() + 12;
    // Too close to the right edge, the box flips to the other side of the pointer, keeping the 18
    // pixel gap. With the zone from 0 to 1000, a text 200 wide and the pointer at 900, it would
    // end at 1134; it moves to 666 and ends at 882.
    if (zone.right() - 4 < x + a + 16) x = std::max(double(zone.left() + 4), pointeur.x() - a - 34);
    // The same flip vertically: the box is h + 8 high, so starting at h + 26 above the pointer
    // leaves 18 pixels free.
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
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        // No brush for the second pass, otherwise the translucent black would be laid over itself
        // and darken the box.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(boite, 5, 5);
        encre = QColor(236, 236, 240);
    }
    p.setPen(encre);
    p.drawText(boite, Qt::AlignCenter, texte);
    p.restore();
}

}  // namespace vantorel
