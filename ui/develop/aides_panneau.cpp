/*
 * Builds the labels, dividers, scroll areas, icon buttons and slider rows of the develop panels
 * and keeps their colours in step with the appearance. The colour functions read the theme globals
 * at each call, and most builders hand theme a closure that calls them again on a restyle; a
 * colour captured in such a closure would stay frozen. pageOutilDefilante joins the page
 * background and the reserved scroll bar, and parents its area to a file-wide pointer that
 * HotePageOutil sets and puts back.
 */
#include "ui/develop/aides_panneau.h"

#include "engine/model/setting_fields.h"
#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/hauteur_contenu.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vantorel {

namespace {

const theme::Jetons& jetons() { return theme::detail::gJetons; }
int themeCourant() { return theme::detail::gTheme; }

}  // namespace

QColor couleurIndice() {
    switch (themeCourant()) {
    case 0: return QColor(0x83, 0x86, 0x8e);
    case 1: return QColor(0x99, 0x99, 0x99);
    default: return QColor(0x5a, 0x5a, 0x5a);
    }
}

QColor couleurLegende() { return themeCourant() == 0 ? QColor(0x9a, 0x9d, 0xa5) : jetons().txtdim; }

QColor couleurPoignee(bool survol) {
    if (themeCourant() == 0) return survol ? QColor(0x4a, 0x4a, 0x54) : QColor(0x3a, 0x3a, 0x42);
    return survol ? QColor(0x8d, 0x8d, 0x8d) : QColor(0x4b, 0x4b, 0x4b);
}

QString couleurSeparateurCss() {
    // 5911 / 65535, about 0.09: a faint white line in theme 1 and a faint black one in the default
    // case. Theme 0 uses a solid colour and ignores it.
    const double alpha = 0x1717 / 65535.0;
    switch (themeCourant()) {
    case 0: return QStringLiteral("#26262c");
    case 1: return theme::rgbaCss(QColor(255, 255, 255), alpha);
    default: return theme::rgbaCss(QColor(0, 0, 0), alpha);
    }
}

QString hintStyleSheet() { return theme::feuilleStyleTexte(QStringLiteral("QLabel"), couleurIndice(), 11, QString()); }

QLabel* hintLabel(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    theme::reappliquerApparence(l, [] { return hintStyleSheet(); });
    return l;
}

QLabel* flatCaption(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(false);
    theme::reappliquerApparence(l, [] {
        return theme::feuilleStyleTexte(QStringLiteral("QLabel"), couleurLegende(), 0,
                                        QStringLiteral("font-weight:600;padding:0;margin:0;"));
    });
    return l;
}

QFrame* softDivider(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFixedHeight(1);
    theme::reappliquerApparence(
        f, [] { return QStringLiteral("background:%1; border:none;").arg(couleurSeparateurCss()); });
    return f;
}

// The order of the tests matters: floating glass wins over everything, then theme 0 or opaque mode
// takes the plain panel colour, and only then is the glass colour considered.
QString couleurFondPageOutil() {
    if (verreflottant::actif()) return QStringLiteral("transparent");
    const theme::Jetons& j = jetons();
    if (themeCourant() == 0 || verre::detail::gOpaque) return j.panel.name();
    const QColor c = j.verre;
    if (c.alpha() == 255) return c.name();
    const double a = c.alphaF();
    // QColor::name() drops the alpha, so a translucent glass colour is first flattened over the
    // deep colour, channel by channel. With alpha 0.6, a glass value of 200 over 100 gives 0.6 *
    // 200 + 0.4 * 100 = 160.
    const auto canal = [a](int v, int fond) { return int(std::lround(a * v + (1.0 - a) * fond)); };
    return QColor(canal(c.red(), j.deep.red()), canal(c.green(), j.deep.green()), canal(c.blue(), j.deep.blue())).name();
}

void fondPageOutil(QWidget* page) {
    if (page == nullptr) return;
    // The sheet selects by "#name", which keeps the background off the child widgets; without a
    // name there would be nothing to select.
    if (page->objectName().isEmpty()) page->setObjectName(QStringLiteral("devPageOutil"));
    page->setAttribute(Qt::WA_StyledBackground);
    // The name is copied into the closure, so renaming the page afterwards would leave the rule
    // matching nothing.
    const QString nom = page->objectName();
    theme::reappliquerApparence(page, [nom] { return QStringLiteral("#%1{background:%2;}").arg(nom, couleurFondPageOutil()); });
}

// Placeholders: %1 the track, %2 the bar width (9), %3 and %4 the handle at rest and hovered, %5
// the corner radius (4), %6 an extra margin. Outside theme 0 that margin takes 2 px from each
// side, leaving a handle 5 px wide in the 9 px bar.
QString feuilleBarreReservee() {
    const QString fond = verreflottant::actif() ? QStringLiteral("transparent") : jetons().panel.name();
    return QStringLiteral(
               "QScrollArea{border:none;background:transparent;}QScrollBar:vertical{width:%2px;background:%1;margin:0;}"
               "QScrollBar::handle:vertical{background:%3;border-radius:%5px;min-height:28px;%6}"
               "QScrollBar::handle:vertical:hover{background:%4;}"
               "QScrollBar::handle:vertical:disabled{background:transparent;}"
               "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
               "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:%1;}")
        .arg(fond, QString::number(9), couleurPoignee(false).name(), couleurPoignee(true).name(), QString::number(4),
             themeCourant() != 0 ? QStringLiteral("margin:0 2px;") : QString());
}

void styleReservedScrollBar(QScrollArea* zone) {
    if (zone == nullptr) return;
    // With the bar shown permanently, the page keeps the same width when its content grows past
    // the visible height, so nothing in it reflows.
    zone->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    theme::reappliquerApparence(zone, [] { return feuilleBarreReservee(); });
}

namespace {
QWidget* gHotePageOutil = nullptr;  // the interface thread's only
}  // namespace

// Keeps the previous host so that scopes can nest: with A set and then B, the end of B gives A
// back. Instances must therefore end in the reverse order of their creation, as locals do.
HotePageOutil::HotePageOutil(QWidget* hote) : avant_(gHotePageOutil) { gHotePageOutil = hote; }
HotePageOutil::~HotePageOutil() { gHotePageOutil = avant_; }

QScrollArea* pageOutilDefilante(QWidget* page) {
    auto* zone = new QScrollArea(gHotePageOutil);
    fondPageOutil(page);
    // Styled before the page comes in: the page is restyled once, by its move.
    styleReservedScrollBar(zone);
    // The area takes ownership of the page here. The area itself belongs to the current host, or
    // to the caller when no host is set.
    zone->setWidget(page);
    zone->setWidgetResizable(true);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zone->setFrameShape(QFrame::NoFrame);
    return zone;
}

void styleListesPlates(QWidget* widget) {
    if (widget == nullptr || widget->property("arlListesPlates").toBool()) return;
    // The mark makes later calls return early; without it each call would append the same rules
    // again. The new rules go after the widget's own sheet, so they win where both are equally
    // specific.
    widget->setProperty("arlListesPlates", true);
    widget->setStyleSheet(
        widget->styleSheet() +
        QStringLiteral("QListWidget,QTreeWidget{border:none;background:transparent;}"
                       "QListWidget::item,QTreeWidget::item{border:none;padding:2px 2px;}"
                       "QTreeWidget::item:hover,QListWidget::item:hover{background:%1;}")
            .arg(theme::rgbaCss(QColor(255, 255, 255), 0.05)));
}

void compacterCombos(QWidget* racine) {
    if (racine == nullptr) return;
    for (QComboBox* combo : racine->findChildren<QComboBox*>()) {
        // The width must be read before the policy changes, since afterwards the hint describes
        // the seven-character box. For the same reason a second pass over the same combo would
        // hand the narrow width to its list.
        const int largeur = combo->sizeHint().width();
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(7);
        if (combo->view() != nullptr) combo->view()->setMinimumWidth(largeur);
    }
}

QIcon iconeOutilTeinte(ToolRail::Icon icone, const QColor& couleur, int taille) {
    // Twice the pixels with a ratio of 2 keeps the icon sharp on dense screens while the drawing
    // below stays in logical units: size 22 gives a 44 x 44 pixmap painted in a 22 x 22 rectangle.
    QPixmap pm(2 * taille, 2 * taille);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        ToolRail::paintToolIcon(p, icone, QRectF(0, 0, taille, taille), couleur);
    }
    return QIcon(pm);
}

QIcon iconeOutilRail(ToolRail::Icon icone) { return iconeOutilTeinte(icone, jetons().txt, 22); }

void poserBoutonIconeSeule(QPushButton* bouton, ToolRail::Icon icone, const QString& infobulle) {
    if (bouton == nullptr) return;
    theme::attacherGesteApparence(bouton, [bouton, icone] { bouton->setIcon(iconeOutilRail(icone)); });
    bouton->setIconSize(QSize(18, 18));
    bouton->setText(QString());
    bouton->setToolTip(infobulle);
    // The sheet at this moment is the fixed base: each restyle rebuilds from it, so the padding
    // rule is added once and not piled up at every theme change.
    const QString avant = bouton->styleSheet();
    theme::reappliquerApparence(
        bouton, [avant] { return avant + QStringLiteral("QPushButton{padding:0px;min-width:22px;min-height:22px;}"); });
    bouton->setFixedSize(22, 22);
}

void poserBoutonOutilGeo(QPushButton* bouton, ToolRail::Icon icone, const QString& infobulle) {
    if (bouton == nullptr) return;
    theme::attacherGesteApparence(bouton,
                                  [bouton, icone] { bouton->setIcon(iconeOutilTeinte(icone, jetons().txt, 22)); });
    bouton->setIconSize(QSize(22, 22));
    bouton->setText(QString());
    bouton->setToolTip(infobulle);
    const QString avant = bouton->styleSheet();
    theme::reappliquerApparence(
        bouton, [avant] { return avant + QStringLiteral("QPushButton{padding:0px;min-width:30px;min-height:30px;}"); });
    bouton->setMinimumWidth(30);
    // The button shares the spare width of its row, never below 30, while its height stays at the
    // size hint.
    bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Unlike the two functions above, leaves the button's text, tooltip and sheet alone and hands its
// height to suivreHauteurDuContenu.
void poserIconeBouton(QPushButton* bouton, ToolRail::Icon icone) {
    if (bouton == nullptr) return;
    theme::attacherGesteApparence(bouton, [bouton, icone] { bouton->setIcon(iconeOutilRail(icone)); });
    bouton->setIconSize(QSize(22, 22));
    suivreHauteurDuContenu(bouton);
}

int ajouterPageEmpilee(QStackedWidget* pile, const QList<QWidget*>& widgets) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    for (QWidget* w : widgets) l->addWidget(w);
    // The stretch takes the leftover height, so the widgets stay packed at the top when the stack
    // is taller than they need.
    l->addStretch(1);
    return pile->addWidget(page);
}

QList<std::pair<double, QColor>> degradeSaturationTeinte(double teinteDegres) {
    // The remainder keeps the sign of its operand, hence the correction: -30 becomes 330, with 150
    // as its complement. Rounding comes first, so 359.6 becomes 360 and then 0, inside the range
    // fromHsl accepts.
    int h = int(std::lround(teinteDegres)) % 360;
    if (h < 0) h += 360;
    const int complement = h < 180 ? h + 180 : h - 180;
    return {{0.0, QColor::fromHsl(complement, 170, 118, 255)},
            {0.5, QColor::fromHsl(h, 0, 118, 255)},
            {1.0, QColor::fromHsl(h, 170, 118, 255)}};
}

SliderRow* creerLigneReglage(const char* id, QWidget* parent) {
    // Looked up before anything is allocated, so an id that makes it throw leaves no half-built
    // row behind.
    const engine::SettingField& f = engine::champLignePanneau(id);
    auto* ligne = new SliderRow(QCoreApplication::translate("vantorel::DevelopView", f.libelle), f.minimum, f.maximum,
                                f.defaultValue, f.step, parent);
    ligne->setProperty("champReglage", QString::fromLatin1(id));
    return ligne;
}

}  // namespace vantorel
