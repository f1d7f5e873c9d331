/*
 * Adjusts widgets across the application as their polish, show and paint events pass through one
 * filter: popups lose their frame, question boxes their icon, and buttons get a minimum width that
 * fits their text. Widths are applied at once for push buttons being polished or shown, and one
 * event loop turn later from a paint. Minimum widths are only ever raised, so the corrections
 * settle instead of repeating.
 */
#include "ui/shell/widgets/filtre_pictogrammes.h"

#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Dynamic property set on a button while a deferred correction is queued, so that repeated paints
// queue only one.
constexpr const char* kMesureEnVol = "arlMesureBoutonEnVol";

// The combo box's popup container is a private Qt class, so it is recognised by its class name.
bool popupAArrondir(QWidget* w) {
    return w->isWindow() && (qobject_cast<QMenu*>(w) != nullptr || w->inherits("QComboBoxPrivateContainer"));
}

// At polish and show: at once, so the first layout (a message box fixes its
// size when shown) already gives the button its width.
void corrigerLargeurMaintenant(QAbstractButton* bouton) {
    const int besoin = vantorel::theme::FiltrePictogrammesStudio::largeurNecessaire(bouton);
    if (besoin <= 0 || bouton->minimumWidth() >= besoin) return;
    // A maximum below the need would contradict the new minimum, so it is lifted altogether.
    if (bouton->maximumWidth() < besoin) bouton->setMaximumWidth(QWIDGETSIZE_MAX);
    bouton->setMinimumWidth(besoin);
}

// While painting: one turn later, outside the paint.
void corrigerLargeur(QAbstractButton* bouton) {
    const int besoin = vantorel::theme::FiltrePictogrammesStudio::largeurNecessaire(bouton);
    if (besoin <= 0 || bouton->minimumWidth() >= besoin || bouton->property(kMesureEnVol).toBool()) return;
    bouton->setProperty(kMesureEnVol, true);
    QPointer<QAbstractButton> garde(bouton);
    // The button is the timer's context, so destroying it cancels the call. The width is the one
    // measured during the paint; if the text changes meanwhile, a later paint measures again.
    QTimer::singleShot(0, bouton, [garde, besoin] {
        if (garde.isNull()) return;
        if (garde->maximumWidth() < besoin) garde->setMaximumWidth(QWIDGETSIZE_MAX);
        garde->setMinimumWidth(besoin);
        garde->setProperty(kMesureEnVol, false);
    });
}

} // namespace

namespace vantorel::theme {

// Returns 0 for a button without text, which callers read as nothing to correct. The button must
// be a QPushButton or a QToolButton, the two kinds the filter passes.
int FiltrePictogrammesStudio::largeurNecessaire(QAbstractButton* bouton) {
    if (bouton->text().isEmpty()) return 0;
    QFont police = bouton->font();
    auto* poussoir = qobject_cast<QPushButton*>(bouton);
    // A dialog's buttons become its default (bold, larger) when they take
    // the focus: they keep room for that text.
    const bool defaut = poussoir != nullptr && (poussoir->isDefault() || poussoir->autoDefault());
    if (defaut) {
        police.setPixelSize(detail::gJetons.fontcmd);
        police.setWeight(QFont::DemiBold);
    }
    const QFontMetrics fm(police);
    QSize contenu(fm.horizontalAdvance(bouton->text()), fm.height());
    // Room for the icon and a gap of 6: an 80px text with a 16px icon needs 102px before the style
    // adds its margins.
    if (!bouton->icon().isNull()) contenu.rwidth() += bouton->iconSize().width() + 6;
    if (poussoir != nullptr) {
        QStyleOptionButton opt;
        opt.initFrom(bouton);
        opt.text = bouton->text();
        opt.icon = bouton->icon();
        opt.iconSize = bouton->iconSize();
        // Makes the style measure the default state even while another button holds it.
        if (defaut) opt.features |= QStyleOptionButton::DefaultButton;
        return bouton->style()->sizeFromContents(QStyle::CT_PushButton, &opt, contenu, bouton).width();
    }
    auto* outil = qobject_cast<QToolButton*>(bouton);
    QStyleOptionToolButton opt;
    opt.initFrom(bouton);
    opt.text = bouton->text();
    opt.icon = bouton->icon();
    opt.iconSize = bouton->iconSize();
    opt.toolButtonStyle = outil->toolButtonStyle();
    return bouton->style()->sizeFromContents(QStyle::CT_ToolButton, &opt, contenu, bouton).width();
}

bool FiltrePictogrammesStudio::eventFilter(QObject* objet, QEvent* e) {
    if (!objet->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(objet);
    const QEvent::Type type = e->type();
    if (type == QEvent::Polish && popupAArrondir(w)) {
        // Changing a window flag can hide and recreate the window, so it is done only when the
        // flag is missing.
        if (!(w->windowFlags() & Qt::FramelessWindowHint)) w->setWindowFlag(Qt::FramelessWindowHint, true);
        w->setAttribute(Qt::WA_TranslucentBackground, true);
        w->setAutoFillBackground(false);
    }
    if (type == QEvent::Polish || type == QEvent::Show) {
        // Checked at show as well, because the icon may be set after the polish.
        if (auto* boite = qobject_cast<QMessageBox*>(w); boite && boite->icon() == QMessageBox::Question)
            boite->setIcon(QMessageBox::NoIcon);
    }
    if (type == QEvent::Polish || type == QEvent::Show) {
        if (auto* poussoir = qobject_cast<QPushButton*>(w); poussoir && !poussoir->text().isEmpty())
            corrigerLargeurMaintenant(poussoir);
    }
    // Paint catches texts and fonts changed after the show. A push button already widened above
    // leaves corrigerLargeur at its first test.
    if (type == QEvent::Show || type == QEvent::Paint) {
        if (auto* poussoir = qobject_cast<QPushButton*>(w); poussoir && !poussoir->text().isEmpty()) {
            corrigerLargeur(poussoir);
        } else if (auto* outil = qobject_cast<QToolButton*>(w); outil && !outil->text().isEmpty()) {
            const bool texteVisible =
                outil->toolButtonStyle() != Qt::ToolButtonIconOnly || outil->icon().isNull();
            if (texteVisible) corrigerLargeur(outil);
        }
    }
    // A label with its own sheet is left alone; that same test stops a second pass once this sheet
    // is set.
    if (type == QEvent::Polish && detail::gTheme != 0) {
        if (auto* etiquette = qobject_cast<QLabel*>(w); etiquette && etiquette->text().isEmpty() &&
                                                         !etiquette->pixmap().isNull() &&
                                                         etiquette->styleSheet().isEmpty())
            etiquette->setStyleSheet(QStringLiteral("QLabel{padding-top:0px;padding-bottom:0px;}"));
    }
    // Never consumes the event, so the widget still handles it normally.
    return false;
}

void installerFiltrePictogrammesStudio() {
    static QPointer<FiltrePictogrammesStudio> filtre;
    // The pointer clears itself when the application deletes the filter, so a later application
    // can install a new one; repeated calls otherwise do nothing.
    if (!filtre.isNull() || qApp == nullptr) return;
    filtre = new FiltrePictogrammesStudio(qApp);
    qApp->installEventFilter(filtre);
}

} // namespace vantorel::theme

#include "moc_filtre_pictogrammes.cpp"
