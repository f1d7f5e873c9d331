/*
 * Builds and paints an icon-only return button whose size follows font and density and whose
 * colours follow the theme. The constructor registers a callback that redraws the icon and a style
 * sheet that strips the standard frame. Painting bypasses QToolButton: paintEvent gathers the
 * state, teintesBouton turns it into colours and peindreBoutonRetour draws them. Hover and
 * keyboard focus live in flags kept by the event handlers.
 */
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace vantorel {

// Reads the settings on each call, so a newly saved density counts the next time the size is
// computed; a missing key means "normale".
int densiteInterface() {
    return theme::densiteDepuisNom(
        QSettings().value(QStringLiteral("interface/densite"), QStringLiteral("normale")).toString());
}

BoutonRetourBibliotheque::BoutonRetourBibliotheque(const QString& nomObjet, QWidget* parent) : QToolButton(parent) {
    setObjectName(nomObjet);
    setText(tr("Bibliothèque"));
    setAccessibleName(tr("Retour à la Bibliothèque"));
    setToolTip(tr("Revenir à la bibliothèque"));
    setProperty("arlRetourBibliotheque", true);
    setIconSize(QSize(22, 22));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(tailleFixe());
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* ancien, QWidget* maintenant) {
        // When the focused widget is hidden, Qt can pass the focus on with a tab reason, which
        // focusInEvent takes for the keyboard. This signal comes after that event, so the ring is
        // dropped again here.
        if (maintenant == this && ancien != nullptr && !ancien->isVisible() && focusClavier_) {
            focusClavier_ = false;
            update();
        }
    });
    // The icon is a pixmap with the text colour painted in, so it must be rebuilt after each theme
    // change. Attaching also runs the callback at once, which sets the first icon.
    theme::attacherGesteApparence(this, [this] { setIcon(iconeGlyphe()); });
    // The zero paddings and minimum sizes keep an application sheet's tool button rules from
    // enlarging the button beyond tailleFixe.
    theme::reappliquerApparence(this, [] {
        return QStringLiteral("QToolButton { background: transparent; border: none; padding: 0px; margin: 0px; "
                              "min-height: 0px; min-width: 0px; }");
    });
}

BoutonRetourBibliotheque::~BoutonRetourBibliotheque() = default;

QSize BoutonRetourBibliotheque::tailleFixe() const {
    const int densite = densiteInterface();
    constexpr int cadre = 1;
    constexpr int texte = 5;
    const int icone = iconSize().width();
    // With the 22 px icon the width is 22 + 2 + 20 = 44; in compact form, 18 + 2 + 20 = 40.
    const int largeur = icone + 2 * cadre + 20;
    if (compact_) return {largeur, 24};
    const int minimum = densite == 0 ? 26 : (densite == 2 ? 48 : 30);
    const int parPolice = int(std::ceil(QFontMetricsF(font()).height())) + 2 * texte;
    // The largest need wins. At a density other than 0 and 2, a font 15.3 px high asks for 16 + 10
    // = 26 and the minimum of 30 holds; a font 24.2 px high asks for 35 and decides.
    return {largeur, std::max({minimum, parPolice, iconSize().height() + 2 * cadre})};
}

QIcon BoutonRetourBibliotheque::iconeGlyphe() const {
    const int s = compact_ ? 18 : 22;
    // Twice the pixels with a ratio of 2: a 22 px glyph gets 44 x 44 real pixels, while the
    // drawing below keeps coordinates from 0 to 22.
    QPixmap pixmap(2 * s, 2 * s);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    ToolRail::paintToolIcon(p, ToolRail::Icon(glyphe_), QRectF(0, 0, s, s), theme::detail::gJetons.txt);
    p.end();
    return QIcon(pixmap);
}

void BoutonRetourBibliotheque::passerEnCompact() {
    if (compact_) return;
    // The flag and icon size change before the icon and fixed size are recomputed, since
    // iconeGlyphe reads the first and tailleFixe both. Nothing here leads back to the normal size.
    compact_ = true;
    setIconSize(QSize(18, 18));
    setIcon(iconeGlyphe());
    setFixedSize(tailleFixe());
    update();
}

void BoutonRetourBibliotheque::poserGlyphe(int glyphe, const QString& infobulle) {
    if (glyphe == glyphe_ && infobulle == toolTip()) return;
    // The number is cast to ToolRail::Icon when painted, so callers must pass one of its values.
    glyphe_ = glyphe;
    setToolTip(infobulle);
    setIcon(iconeGlyphe());
    update();
}

BoutonRetourBibliotheque::Teintes BoutonRetourBibliotheque::teintesBouton(const Etat& etat) {
    using namespace theme::detail;
    const theme::Jetons& j = gJetons;
    Teintes t;
    t.encre = j.txt;
    const bool verre = gTheme == 1 && gVerre && !verre::detail::gOpaque;
    // The order of the cases matters: disabled wins over any look, then glass, then the other
    // themes. Inside each themed case pressed is written last, so it replaces the hover fill but
    // keeps the hover border.
    if (!etat.active) {
        if (gTheme != 0) {
            t.fond = j.raised;
            // Scales the token's own alpha instead of replacing it: an opaque colour ends at 0.4,
            // a half-transparent one at 0.2.
            t.fond.setAlphaF(t.fond.alphaF() * 0.4);
        } else {
            t.fond = j.raised;
        }
        t.bord = j.bord;
        t.encre = j.txtdis;
    } else if (verre) {
        t.bord = Qt::transparent;
        // Glass gets a white veil, about 16 % when pressed and 9 % under the pointer; at rest the
        // alpha is 0 and peindreBoutonRetour skips the fill.
        t.fond = etat.presse ? QColor(255, 255, 255, 40)
                             : (etat.survol ? QColor(255, 255, 255, 22) : QColor(Qt::transparent));
    } else if (gTheme != 0) {
        t.fond = j.raised;
        t.bord = j.bord;
        if (etat.survol) {
            t.fond = j.hoverbg;
            t.bord = j.bordhi;
        }
        if (etat.presse) t.fond = j.pressbg;
    } else {
        t.fond = j.hoverbg;
        t.bord = j.bordhi;
        if (etat.survol) {
            t.fond = j.bordhi;
            t.bord = j.txtdim;
        }
        if (etat.presse) t.fond = j.pressbg;
    }
    // Applied last so that the accent replaces the border of every enabled look, including glass,
    // which otherwise has none.
    if (etat.anneauFocus && etat.active) {
        t.bord = j.acc;
        t.epaisseurBord = 1.0;
    }
    return t;
}

void BoutonRetourBibliotheque::peindreBoutonRetour(QPainter& painter, const QRectF& zone, const Etat& etat,
                                                   int tailleGlyphe, int glyphe) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Teintes t = teintesBouton(etat);
    // Half the height is the ceiling: at theme 0 a 24 px compact button gets 12 and fully round
    // ends.
    const double r = std::min(zone.height() / 2.0, theme::detail::gTheme == 0 ? 12.0 : 9.0);
    if (t.fond.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(t.fond);
        painter.drawRoundedRect(zone, r, r);
    }
    if (t.bord.alpha() > 0) {
        const double w = t.epaisseurBord;
        QPen stylo(t.bord, w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(stylo);
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on its path, so the path moves in by half a width and its radius
        // shrinks as much: radius 9 with a 1 px pen gives 8.5, and the border stays inside the
        // zone.
        const double rr = std::max(r - w / 2.0, 0.0);
        painter.drawRoundedRect(zone.adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0), rr, rr);
    }
    const QPointF centre = zone.center();
    // Whole coordinates keep the glyph from being smeared across pixels: 22 px in a 44 x 31 button
    // would start at y = 4.5 and is moved to 5.
    const QRectF carre(std::round(centre.x() - tailleGlyphe / 2.0), std::round(centre.y() - tailleGlyphe / 2.0),
                       tailleGlyphe, tailleGlyphe);
    ToolRail::paintToolIcon(painter, ToolRail::Icon(glyphe), carre, t.encre);
    painter.restore();
}

bool BoutonRetourBibliotheque::event(QEvent* evenement) {
    const bool resultat = QToolButton::event(evenement);
    switch (evenement->type()) {
    case QEvent::Polish:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // Computed after the base class has handled the event, as the height depends on the font
        // now in force; the density is read again too.
        setFixedSize(tailleFixe());
        break;
    default:
        break;
    }
    return resultat;
}

void BoutonRetourBibliotheque::focusInEvent(QFocusEvent* evenement) {
    const Qt::FocusReason r = evenement->reason();
    // Only keyboard reasons light the ring. A mouse click or a return to the window carries
    // another reason and leaves it off.
    focusClavier_ = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    QToolButton::focusInEvent(evenement);
    update();
}

void BoutonRetourBibliotheque::focusOutEvent(QFocusEvent* evenement) {
    focusClavier_ = false;
    QToolButton::focusOutEvent(evenement);
    update();
}

void BoutonRetourBibliotheque::enterEvent(QEnterEvent* evenement) {
    survol_ = true;
    update();
    QToolButton::enterEvent(evenement);
}

void BoutonRetourBibliotheque::leaveEvent(QEvent* evenement) {
    survol_ = false;
    update();
    QToolButton::leaveEvent(evenement);
}

void BoutonRetourBibliotheque::paintEvent(QPaintEvent*) {
    Etat etat;
    etat.active = isEnabled();
    etat.survol = etat.active && (survol_ || underMouse());
    etat.presse = etat.active && isDown();
    // Focus alone shows nothing: the ring also needs the keyboard flag set by focusInEvent.
    etat.anneauFocus = hasFocus() && focusClavier_;
    QPainter p(this);
    // The button's icon is not used here; the glyph is drawn directly, so its ink can follow the
    // disabled state.
    peindreBoutonRetour(p, QRectF(0, 0, width(), height()), etat, compact_ ? 18 : 22, glyphe_);
}

} // namespace vantorel

#include "moc_bouton_retour_bibliotheque.cpp"
