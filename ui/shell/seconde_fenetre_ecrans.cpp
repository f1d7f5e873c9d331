// The second window's screens (placement, moves, removal) and its painted
// bar, buttons and detail plane.
#include "ui/shell/seconde_fenetre.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace {

// Places the second window on the available screens and paints its bar, buttons and detail plane.
// Opening, the full-screen toggle, the move to the next screen and the fold-back after a screen is
// removed choose a target, then go through placerSur, which records it, moves the window and
// reapplies the page. Full screen is chosen only for a target other than the main window's screen.
// The painted widgets read the shared theme colours at each paint, and this helper selects the
// variant used for themes 1 and 2.
bool themeStudioSeconde() { return theme::detail::gTheme == 1 || theme::detail::gTheme == 2; }

}  // namespace

// ---- screens

QScreen* SecondeFenetre::ecranCourant() const {
    // The native window knows its screen once created; before that, the widget's own answer is
    // used.
    if (QWindow* w = windowHandle(); w != nullptr && w->screen() != nullptr) return w->screen();
    return screen();
}

QScreen* SecondeFenetre::ecranPrincipale() const {
    // The QPointer reads null once the main window is destroyed, and the primary screen then
    // stands in for its screen.
    if (fenetrePrincipale_ != nullptr) {
        if (QWindow* w = fenetrePrincipale_->windowHandle(); w != nullptr && w->screen() != nullptr) return w->screen();
        return fenetrePrincipale_->screen();
    }
    return QGuiApplication::primaryScreen();
}

bool SecondeFenetre::autreEcranDisponible() const {
    QScreen* principale = ecranPrincipale();
    const QList<QScreen*> ecrans = QGuiApplication::screens();
    return std::any_of(ecrans.begin(), ecrans.end(), [principale](QScreen* e) { return e != principale; });
}

void SecondeFenetre::placerSur(QScreen* ecran, bool pleinEcran) {
    if (ecran == nullptr) return;
    // Recorded before the move, so ecranRetire can still recognise the chosen screen if Qt has
    // since assigned the window to another one.
    ecranPlacement_ = ecran;
    // Full screen is left first, so the windowed geometry set below isn't applied to a full-screen
    // window.
    if (!pleinEcran && isFullScreen()) showNormal();
    // setScreen needs a native window, which doesn't exist before the first show; create() makes
    // it without showing anything.
    if (windowHandle() == nullptr) create();
    if (QWindow* w = windowHandle()) w->setScreen(ecran);
    if (pleinEcran) {
        setGeometry(ecran->geometry());
        showFullScreen();
    } else {
        const QRect dispo = ecran->availableGeometry();
        // About two thirds of the free area, capped at 1100 by 760: for 1920 by 1040 available,
        // the width 1281 is cut to 1100 and the height stays 694.
        const int l = std::min(2 * dispo.width() / 3 + 1, 1100);
        const int h = std::min(2 * dispo.height() / 3 + 1, 760);
        QRect r(0, 0, l, h);
        r.moveCenter(dispo.center());
        setGeometry(r);
        showNormal();
    }
    raise();
    appliquerMode();
}

void SecondeFenetre::placerALOuverture() {
    QScreen* principale = ecranPrincipale();
    for (QScreen* e : QGuiApplication::screens())
        if (e != principale) {
            placerSur(e, true);
            return;
        }
    placerSur(QGuiApplication::primaryScreen(), false);
}

void SecondeFenetre::basculerPleinEcran() {
    if (isFullScreen()) {
        placerSur(ecranCourant(), false);
        return;
    }
    QScreen* principale = ecranPrincipale();
    QScreen* cible = ecranCourant();
    // From the main window's screen, full screen jumps to the first other screen in Qt's list;
    // from elsewhere it stays where it is.
    if (cible == principale)
        for (QScreen* e : QGuiApplication::screens())
            if (e != principale) {
                cible = e;
                break;
            }
    if (cible == nullptr || cible == principale) {
        majBarre();  // never full screen over the main window
        return;
    }
    placerSur(cible, true);
}

void SecondeFenetre::deplacerSurEcranSuivant() {
    const QList<QScreen*> ecrans = QGuiApplication::screens();
    if (ecrans.size() < 2) return;
    const qsizetype i = ecrans.indexOf(ecranCourant());
    // Wraps round the list: with three screens, index 2 leads to (2 + 1) % 3 = 0. An unlisted
    // current screen gives -1 and goes to the second entry, which the size check above guarantees.
    QScreen* suivant = i < 0 ? ecrans.at(1) : ecrans.at((i + 1) % ecrans.size());
    placerSur(suivant, suivant != ecranPrincipale());
}

void SecondeFenetre::replierSurEcranPrincipal() {
    placerSur(QGuiApplication::primaryScreen(), false);
    activateWindow();
}

void SecondeFenetre::ecranRetire(QScreen* ecran) {
    // The null test matters because ecranPlacement_ clears itself when its screen is destroyed,
    // and a null argument would then match it.
    const bool concerne = ecran != nullptr && (ecran == ecranCourant() || ecran == ecranPlacement_.data());
    // With a single screen left, a full-screen window would cover the main one, so it folds back
    // even if the removed screen wasn't its own.
    if (concerne || (isFullScreen() && QGuiApplication::screens().size() < 2)) replierSurEcranPrincipal();
    else majBarre();
}

// ---- painting

SecondeFenetre::BarreHaute::BarreHaute(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("secondeFenetre.barre"));
    setFixedHeight(40);
    setAttribute(Qt::WA_StyledBackground, false);
}

void SecondeFenetre::BarreHaute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const theme::Jetons& j = theme::detail::gJetons;
    p.fillRect(rect(), themeStudioSeconde() && !verre::detail::gOpaque ? j.verre : j.panel);
    p.fillRect(QRect(0, height() - 1, width(), 1), j.bord);
}

SecondeFenetre::BoutonBarre::BoutonBarre(const QString& texte, qint32 pictogramme, bool avecPictogramme,
                                         QWidget* parent)
    : QAbstractButton(parent), pictogramme_(pictogramme), avecPictogramme_(avecPictogramme) {
    setText(texte);
    setAccessibleName(texte);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    setMouseTracking(true);
    // Clicking a bar button leaves keyboard focus where it was, so the current page keeps
    // receiving keys.
    setFocusPolicy(Qt::NoFocus);
    setProperty("arlPictogrammePeint", avecPictogramme);
    recalculer();
}

QSize SecondeFenetre::BoutonBarre::tailleCalculee() const {
    const QFontMetricsF fm(font());
    // Matches paintEvent: text starts at 32 after a pictogram or at 10 without, plus 10 on the
    // right, hence 42 or 20. Change both together.
    const int largeur = int(std::ceil(fm.horizontalAdvance(text()))) + (avecPictogramme_ ? 42 : 20);
    int hauteur = std::max(int(std::ceil(fm.ascent() + fm.descent())), avecPictogramme_ ? 22 : 0);
    // Content under 23 high gives 28, so buttons with and without a pictogram line up at usual
    // font sizes; taller text adds 6, so 30 gives 36.
    hauteur = hauteur < 23 ? 28 : hauteur + 6;
    return {largeur, hauteur};
}

void SecondeFenetre::BoutonBarre::recalculer() { setFixedSize(tailleCalculee()); }

bool SecondeFenetre::BoutonBarre::event(QEvent* event) {
    // The final font may only be known at polish, after the constructor measured the text, so the
    // fixed size is computed again.
    if (event->type() == QEvent::Polish) recalculer();
    return QAbstractButton::event(event);
}

void SecondeFenetre::BoutonBarre::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) recalculer();
}

void SecondeFenetre::BoutonBarre::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const theme::Jetons& j = theme::detail::gJetons;
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool survol = underMouse();
    const bool studio = themeStudioSeconde();
    // Stays invalid when neither checked nor hovered, and the background is then skipped.
    QColor fond;
    if (studio) {
        if (isChecked()) fond = j.hoverbg;
        else if (survol) fond = j.island;
    } else if (isChecked()) {
        fond = j.acc;
        fond.setAlpha(32);
    } else if (survol) {
        fond = QColor(255, 255, 255, 14);
    }
    if (fond.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        const qreal rayon = studio ? 4 : 6;
        p.drawRoundedRect(r, rayon, rayon);
    }
    // Order decides: disabled wins over checked, and checked over hovered.
    QColor encre = !isEnabled() ? j.txtdis : isChecked() ? (studio ? j.acchi : j.acc) : survol ? j.txt : j.txtdim;
    if (avecPictogramme_)
        ToolRail::paintToolIcon(p, ToolRail::Icon(pictogramme_), QRectF(4, (height() - 22) / 2.0, 22, 22), encre);
    p.setPen(encre);
    p.setFont(font());
    const int x = avecPictogramme_ ? 32 : 10;
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

SecondeFenetre::PlanDetail::PlanDetail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("secondeFenetre.detail"));
    setFocusPolicy(Qt::WheelFocus);
}

void SecondeFenetre::PlanDetail::poser(const QImage& image, const QString& texte) {
    // A non-null image hides the text, so a message shows only when poser receives a null image.
    image_ = image;
    texte_ = texte;
    update();
}

void SecondeFenetre::PlanDetail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const theme::Jetons& j = theme::detail::gJetons;
    p.fillRect(rect(), j.fondalt);
    if (!image_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Fits the whole image and also enlarges small ones: 3000 by 2000 in a 1280 by 720 plane
        // becomes 1080 by 720, centred with bands at the sides.
        QSizeF taille = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF cible(QPointF(0, 0), taille);
        cible.moveCenter(QRectF(rect()).center());
        p.drawImage(cible, image_);
        return;
    }
    if (!texte_.isEmpty()) {
        p.setPen(j.txtdim);
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, texte_);
    }
}

}  // namespace vantorel
