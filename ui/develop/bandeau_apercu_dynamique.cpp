// The banner over a photo developed on its dynamic preview, the proxy
// description of the history panel and the colour text shared with other
// views.

#include "ui/develop/bandeau_apercu_dynamique.h"
#include "ui/develop/develop_session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>

#include <algorithm>

#include "engine/proxy/proxy_store.h"
#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

const QChar kInsecable(0x00A0);

// Decimal digits grouped by three from the right with no-break spaces.
QString groupe(int n) {
    // The sign is left out while grouping, so that it never counts as a digit. For 1234567 the
    // insertions fall at 4, then 1, giving 1 234 567; working from the right keeps the earlier
    // positions valid. With three digits or fewer the loop does not run.
    QString chiffres = QString::number(std::abs(n));
    for (int i = int(chiffres.size()) - 3; i > 0; i -= 3) chiffres.insert(i, kInsecable);
    return n < 0 ? QStringLiteral("-") + chiffres : chiffres;
}

}  // namespace

QString couleurCss(const QColor& c) {
    // Converted first, so that a colour held in another model, such as HSV, also yields red, green
    // and blue.
    const QColor rgb = c.toRgb();
    if (rgb.alpha() == 255) return QStringLiteral("rgb(%1,%2,%3)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue());
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue()).arg(rgb.alpha());
}

QString texteApercuDynamique(int largeur, int hauteur, const QString& construitLe) {
    QDateTime quand = QDateTime::fromString(construitLe, Qt::ISODate);
    // A text that does not parse as an ISO date is shown as it came.
    const QString date = quand.isValid() ? QLocale().toString(quand.toLocalTime(), QLocale::ShortFormat) : construitLe;
    // The four texts go in through one call, so a percent sign inside one of them is not taken for
    // a placeholder. %2 is the no-break space, used three times to keep the dimensions and their
    // unit on one line.
    return QCoreApplication::translate("vantorel::DevelopView", "Aperçu dynamique de %1%2×%2%3%2px, construit le %4.")
        .arg(groupe(largeur), kInsecable, groupe(hauteur), date);
}

QString texteApercuDynamique(qint64 photoId) {
    if (photoId < 0) return {};
    // The local shared pointer keeps the store alive through the lookup, even if another one
    // becomes active meanwhile.
    const std::shared_ptr<proxy::MagasinProxys> magasin = proxy::magasinActif();
    if (!magasin) return {};
    const std::optional<proxy::EnteteProxy> entree = magasin->trouverParId(photoId);
    if (!entree)
        return QCoreApplication::translate("vantorel::DevelopView", "Aucun aperçu dynamique pour cette photo.");
    return texteApercuDynamique(entree->largeur, entree->hauteur, QString::fromStdString(entree->construitLe));
}

QString styleBandeauApercuDynamique() {
    const int theme = theme::detail::gTheme;
    const bool verre = theme::detail::gVerre;
    // These opaque dark colours stand unless a branch below replaces them: in glass mode when it
    // is set opaque, and without glass for a night variant other than 0. Themes 0 and 2 are tested
    // first, so glass mode does not affect them.
    QColor texte(255, 255, 255), fond(28, 28, 28), bord(56, 56, 56);
    if (theme == 0) {
        texte = QColor(232, 232, 236);
        fond = QColor(20, 20, 24, 200);
        bord = QColor(210, 210, 216, 90);
    } else if (theme == 2) {
        texte = QColor(28, 28, 28);
        fond = QColor(244, 244, 244);
        bord = QColor(208, 208, 208);
    } else if (verre && !verre::detail::gOpaque) {
        fond = QColor(28, 28, 28, 230);
        bord = QColor(255, 255, 255, 26);
    } else if (!verre && theme::detail::gNuit == 0) {
        fond = QColor(44, 44, 44);  // the black night variant
    }
    // The first call fills %1 to %3 with the colours; each later one fills the lowest number left,
    // so 1, 8 and 12 become border width, radius and side padding. Their order matters.
    return QStringLiteral("QLabel { color: %1; background: %2; border: %4px solid %3; border-radius: %5px; "
                          "padding: 3px %6px; }")
        .arg(couleurCss(texte), couleurCss(fond), couleurCss(bord))
        .arg(1)
        .arg(8)
        .arg(12);
}

void placerBandeauApercuDynamique(QWidget* bandeau, const QRect& zone) {
    // Tests the explicit hidden state, not visibility on screen, so a banner in a window not yet
    // shown is still placed.
    if (bandeau == nullptr || bandeau->isHidden()) return;
    bandeau->adjustSize();
    const QSize s = bandeau->sizeHint();
    // In a zone 800 wide, a banner of 300 starts 250 in. In a zone of 200 the offset stops at 0
    // and the width is cut to 200, so it does not spill over the sides.
    bandeau->setGeometry(zone.left() + std::max((zone.width() - s.width()) / 2, 0), zone.top() + 34,
                         std::min(s.width(), zone.width()), s.height());
    bandeau->raise();
}

QLabel* creerBandeauApercuDynamique(QWidget* parent) {
    auto* bandeau = new QLabel(
        QCoreApplication::translate("vantorel::DevelopView", "Original introuvable%1: retouche sur l'aperçu dynamique")
            .arg(kInsecable),
        parent);
    // The update function finds the banner by this name; the two must stay equal.
    bandeau->setObjectName(QStringLiteral("bandeauApercuDynamique"));
    bandeau->setToolTip(QCoreApplication::translate(
        "vantorel::DevelopView",
        "Vous retouchez une copie réduite. Reconnectez l'original pour la pleine résolution."));
    // An explicit hide also keeps the banner from appearing along with its parent.
    bandeau->hide();
    theme::reappliquerApparence(bandeau, styleBandeauApercuDynamique);
    return bandeau;
}

bool majBandeauApercuDynamique(QWidget* vue, const DevelopSession& session, bool baseDecodee) {
    const auto& photo = session.photo();
    bool surProxy = false;
    if (auto* bandeau = vue->findChild<QLabel*>(QStringLiteral("bandeauApercuDynamique"))) {
        // The proxy lookup comes last, and runs only once a base is decoded and a photo is
        // present.
        surProxy = baseDecodee && photo && proxy::apercuPourOriginalAbsent(photo->file_path.str()).has_value();
        bandeau->setVisible(surProxy);
    }
    // Without a photo the id is -1, which gives an empty text and so clears the label.
    if (auto* etat = vue->findChild<QLabel*>(QStringLiteral("apercuDynamiqueEtat")))
        etat->setText(texteApercuDynamique(photo ? qint64(photo->id) : -1));
    return surProxy;
}

}  // namespace vantorel
