/*
 * Shows that a photo is loading: a waiting ring, with a cancel button beside it when the caller
 * says the file comes from the cloud. The caller sets the state with montrer, positions the widget
 * with placer and ends with cacher; nouvellePhoto resets what belongs to one photo. A separate
 * timer, one second by default, calls tic while armed. Two helpers work on the caller's widgets
 * instead: one draws the ring as a button's icon, the other feeds a progress bar.
 */
#include "ui/develop/indicateur_chargement.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ui/develop/toile_textes.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Looks texts up in the "vantorel::DevelopView" context, the one the literals are marked with;
// tr() would search this class's context and not find them.
QString texteIndicateur(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// Keeps a number and its unit on one line, as in "24,3 Mo".
const QString kNbspIndicateur = QStringLiteral("\u00a0");

}  // namespace

IndicateurChargement::IndicateurChargement(QWidget* parent) : QWidget(parent) {
    minuteur_ = new QTimer(this);
    minuteur_->setInterval(1000);
    connect(minuteur_, &QTimer::timeout, this, &IndicateurChargement::tic);

    setObjectName(QStringLiteral("indicateurChargement"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    // The ring sits in a fixed host because it is placed by hand; the layout manages the host
    // only. montrer reaches the host as the ring's parent.
    auto* hote = new QWidget(this);
    hote->setFixedSize(18, 18);
    auto* rond = new AttenteRonde(texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Chargement…")), hote, 14);
    rond->move(2, 2);
    rond->setObjectName(QStringLiteral("chargementRond"));
    rond->setFocusPolicy(Qt::TabFocus);
    rond_ = rond;
    poserAideWidget(hote, texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Chargement…")));
    poserAideWidget(this, texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Chargement…")));
    boutonStop_ = new QPushButton(texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Annuler")), this);
    boutonStop_->setObjectName(QStringLiteral("chargementStopBtn"));
    boutonStop_->setProperty("arAnnuler", true);
    boutonStop_->setCursor(Qt::PointingHandCursor);
    boutonStop_->setMinimumHeight(24);
    boutonStop_->hide();
    connect(boutonStop_, &QPushButton::clicked, this, &IndicateurChargement::arretDemande);
    l->addWidget(hote, 0, Qt::AlignVCenter);
    l->addWidget(boutonStop_, 0, Qt::AlignVCenter);
    hide();
}

void IndicateurChargement::armerMinuteur() {
    // Starting a running QTimer restarts its interval, so calls closer together than the interval
    // would keep putting off the tick.
    if (!minuteur_->isActive()) minuteur_->start();
}

void IndicateurChargement::arreterMinuteur() { minuteur_->stop(); }

bool IndicateurChargement::minuteurActif() const { return minuteur_->isActive(); }

void IndicateurChargement::poserIntervalleMinuteur(int ms) { minuteur_->setInterval(ms); }

void IndicateurChargement::nouvellePhoto() {
    etapeAffichee_[0] = etapeAffichee_[1] = -1;
    changementsObserves_.clear();
    boutonStop_->hide();
    // Undoes marquerArretDemande, so a cancel asked for the previous photo does not leave the
    // button grey.
    boutonStop_->setEnabled(true);
}

void IndicateurChargement::montrer(const QString& texte, bool nuage, qint64 taille) {
    poserAideWidget(rond_, texte);
    rond_->setAccessibleName(texte);
    poserAideWidget(rond_->parentWidget(), texte);
    poserAideWidget(this, texte);
    // isHidden reads the button's own flag; isVisible would also be false whenever this widget is
    // hidden. The button is enabled only as it appears, so repeated calls do not revive one that
    // marquerArretDemande has disabled.
    if (nuage && boutonStop_->isHidden()) {
        boutonStop_->show();
        boutonStop_->setEnabled(true);
    } else if (!nuage && !boutonStop_->isHidden()) {
        boutonStop_->hide();
    }
    if (modeDemo_ == QStringLiteral("nuage-annule") && boutonStop_->isEnabled()) {
        boutonStop_->setEnabled(false);
        boutonStop_->setToolTip(texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Annulation en cours…")));
    }
    // A disabled button keeps its "cancelling" tooltip. The size is in bytes and shown in
    // millions: 24300000 gives 24.3, with the locale's decimal sign. At 0 or less the text leaves
    // the size out.
    if (nuage && boutonStop_->isEnabled()) {
        boutonStop_->setToolTip(
            taille > 0 ? texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView",
                                                           "Téléchargement de l'original (fichier de %1%2Mo)"))
                             .arg(QLocale().toString(double(taille) / 1000000.0, 'f', 1), kNbspIndicateur)
                       : texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Téléchargement de l'original")));
    }
    if (isHidden()) setVisible(true);
}

void IndicateurChargement::cacher() {
    // Hiding the button too makes the next montrer with nuage show it afresh, enabled.
    boutonStop_->hide();
    if (!isHidden()) setVisible(false);
}

void IndicateurChargement::marquerArretDemande() {
    boutonStop_->setEnabled(false);
    poserAideWidget(boutonStop_, texteIndicateur(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Annulation en cours…")));
}

// Takes the rightmost gap of the bar that is wide enough or, without a visible bar, the zone's top
// right corner. The bar's geometry and the zone must be in the coordinates of this widget's
// parent. Call it after montrer, since the width depends on whether the button shows.
void IndicateurChargement::placer(const QWidget* barre, const QRect& zone) {
    const QSize s = sizeHint();
    QRect g;
    if (barre && !barre->isHidden()) {
        QList<QRect> enfants;
        for (QObject* o : barre->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && !w->isHidden() && !w->geometry().isEmpty()) enfants.append(w->geometry());
        }
        std::sort(enfants.begin(), enfants.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        // Stays at the bar's right end when no gap fits.
        int fin = barre->width() - 14;
        // Gap i lies before child i, the last one after all children, with 8 pixels kept free
        // beside each child. Bar 400 wide, children at 0 to 99 and 300 to 379, widget 60 wide: the
        // right gap runs from 388 to 386 and fails, the next from 108 to 292 fits, and the widget
        // takes 232 to 291.
        for (int i = int(enfants.size()); i >= 0; --i) {
            const int debut = i > 0 ? enfants[i - 1].right() + 9 : 0;
            const int bout = i < enfants.size() ? enfants[i].left() - 8 : barre->width() - 14;
            if (bout - debut >= s.width()) {
                fin = bout;
                break;
            }
        }
        const QRect b = barre->geometry();
        g = QRect(b.left() + fin - s.width(), b.top() + (b.height() - s.height()) / 2, s.width(), s.height());
    } else {
        g = QRect(zone.right() - s.width() - 13, zone.top() + 8, s.width(), s.height());
    }
    if (geometry() != g) setGeometry(g);
}

void IndicateurChargement::peindreRondCalcul(QAbstractButton* bouton) const {
    if (!bouton) return;
    const double dpr = bouton->devicePixelRatioF();
    // The pixmap is sized in device pixels, 21 at a ratio of 1.5, while the painter keeps working
    // in 14 x 14 units.
    const int cote = int(std::lround(14.0 * dpr));
    QPixmap pm(cote, cote);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::Jetons& j = theme::detail::gJetons;
        theme::peindreRondAttente(p, QRectF(0, 0, 14, 14), j.bord, j.txtdim, angleRondCalcul_, 1.5);
    }
    bouton->setIcon(QIcon(pm));
    bouton->setIconSize(QSize(14, 14));
}

void IndicateurChargement::poserAvancement(QProgressBar* barre, qint64 recus, qint64 total) {
    if (!barre) return;
    if (total > 0) {
        barre->setRange(0, 1000);
        // Byte counts can exceed the bar's int range, hence thousandths: 5000000 of 20000000 gives
        // 250. The clamp covers more bytes received than announced.
        barre->setValue(int(std::clamp<qint64>(recus * 1000 / total, 0, 1000)));
    } else {
        // An empty range makes the bar show activity without a value, for an unknown total.
        barre->setRange(0, 0);
    }
    barre->setAccessibleName(toile::texteInstallation(QString(), recus, total));
}

}  // namespace vantorel

#include "moc_indicateur_chargement.cpp"
