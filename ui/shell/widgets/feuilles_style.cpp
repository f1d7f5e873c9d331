/*
 * Builds style sheet text by filling {{name}} markers in a template with sizes, colours and image
 * references. The theme number selects the template; the tokens are read from the theme globals
 * during the call, so the result is a snapshot that has to be rebuilt after a theme, token or
 * density change. Blocks appended before their markers are filled may use {{name}}; blocks
 * appended afterwards take their values through numbered %n arguments instead. The application
 * sheet then concatenates the theme sheet and the more specific rules, where a later rule wins
 * over an earlier one of equal specificity.
 */
#include "ui/shell/widgets/feuilles_style.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/controles_peints.h"
#include "ui/shell/widgets/theme.h"

#include <QFile>

#include <array>

namespace {

// One density marker and its three values, indexed directly by the density number: "btnph" gives
// 8, 10 or 14 for densities 0, 1 and 2.
struct ValeurDensite {
    const char* nom;
    std::array<int, 3> valeurs;
};

constexpr ValeurDensite kDensites[] = {
    {"minh", {20, 22, 28}},   {"btnpv", {2, 3, 6}},    {"btnph", {8, 10, 14}},   {"inpv", {3, 4, 8}},
    {"inph", {8, 10, 12}},    {"toolpv", {2, 4, 7}},   {"toolph", {6, 8, 11}},   {"menupv", {4, 6, 9}},
    {"treepv", {2, 4, 6}},    {"gbmargin", {14, 20, 26}}, {"rowpadv", {1, 1, 1}},
};

// Returns a reference to the cached template, which callers copy before filling it; writing
// through the cache would freeze the first theme's colours into every later sheet. A resource that
// could not be read leaves the cache empty, so the next call tries again.
const QString& modeleFeuille(const char* ressource) {
    // Templates are read once; the sheet is rebuilt on every appearance change.
    static QString classique, studio;
    // Only "classique" selects the first cache; any other name shares the second one, so a third
    // template would need a cache of its own.
    QString& m = qstrcmp(ressource, "classique") == 0 ? classique : studio;
    if (m.isEmpty()) {
        QFile f(QStringLiteral(":/styles/%1.qss").arg(QLatin1String(ressource)));
        if (f.open(QIODevice::ReadOnly)) m = QString::fromUtf8(f.readAll());
    }
    return m;
}

// Writes #rrggbb and drops any alpha; a translucent colour has to go through rgbaCss instead.
QString hexFeuille(const QColor& c) { return c.name(QColor::HexRgb); }

// Replaces every occurrence, matching case. The closing braces are part of the searched text, so
// filling "acc" leaves {{acchi}} alone and short names may be filled before or after longer ones.
// A marker absent from the text is silently skipped, and a marker that nobody fills stays in the
// sheet as written.
void poser(QString& t, const char* nom, const QString& valeur) {
    t.replace(QLatin1String("{{") + QLatin1String(nom) + QLatin1String("}}"), valeur);
}
void poser(QString& t, const char* nom, const QColor& c) { poser(t, nom, hexFeuille(c)); }
void poser(QString& t, const char* nom, int n) { poser(t, nom, QString::number(n)); }

// Returns text that still holds markers: callers append it before they fill fontcmd, cmdh and
// bordsect, otherwise those three would remain unfilled.
QString blocCommandes() {
    return QStringLiteral(
        "\nQPushButton:default { font-size: {{fontcmd}}px; min-height: {{cmdh}}px; }\n"
        "QTabBar::tab { font-size: {{fontcmd}}px; }\n"
        "QSplitter::handle { background: {{bordsect}}; }\n");
}

// All three conditions are needed: glass switched on, theme 1, and no forced opacity. Theme 2
// therefore never gets the transparent panel rules or the hidden separators.
bool verreTransparent() {
    using namespace vantorel::theme::detail;
    return gVerre && gTheme == 1 && !vantorel::verre::detail::gOpaque;
}

} // namespace

namespace vantorel::theme {

// The number formatting ignores the locale, so the decimal separator is a dot, as style sheets
// require. An alpha of 23/255 is written 0.090.
QString rgbaCss(const QColor& c, double alpha) {
    const QColor r = c.toRgb();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(r.red())
        .arg(r.green())
        .arg(r.blue())
        .arg(alpha, 0, 'f', 3);
}

namespace detail {

void substituerDensite(QString& texte, int densite) {
    // An out-of-range density counts as 1, so a density of 7 gives a minh of 22. This also keeps
    // the array index within its three values.
    const int d = densite < 0 || densite > 2 ? 1 : densite;
    for (const ValeurDensite& v : kDensites) poser(texte, v.nom, v.valeurs[std::size_t(d)]);
}

// Sends a lone marker through the same substitution as the sheet, so both read one table. "treepv"
// at density 2 becomes "6", then 6; an unknown name keeps its braces, fails the conversion and
// gives 0.
int valeurDensite(int densite, const QString& nom) {
    QString t = QLatin1String("{{") + nom + QLatin1String("}}");
    substituerDensite(t, densite);
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : 0;
}

// The pairs of stops 0.0001 apart make hard edges; with a single stop at each edge the colour
// would fade into the transparent part.
QString ligneDegradee(const QColor& c) {
    return QStringLiteral(
               "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 transparent, stop:0.25 transparent, "
               "stop:0.2501 %1, stop:0.5 %1, stop:0.5001 transparent, stop:1 transparent)")
        .arg(hexFeuille(c));
}

} // namespace detail

// Works on a private copy of the template: density and spacing first, then the command block, then
// tokens and images, and last the rules that depend on the theme. It can also be called under
// theme 0, which the branches on gTheme below allow for.
QString feuilleStudio(int densite) {
    using namespace detail;
    const Jetons& j = gJetons;
    const bool clair = gTheme == 2;
    QString t = modeleFeuille("studio");
    // The names ending in + are separate markers holding the density value plus the theme's comp:
    // at density 1 this one is 4 + comp, while plain {{treepv}} stays 4.
    poser(t, "treepv+", valeurDensite(densite, QStringLiteral("treepv")) + j.comp);
    poser(t, "menupv+", valeurDensite(densite, QStringLiteral("menupv")) + j.comp);
    poser(t, "c4", 4 + j.comp);
    poser(t, "c5", 5 + j.comp);
    poser(t, "c6", 6 + j.comp);
    poser(t, "c7", 7 + j.comp);
    poser(t, "comp", j.comp);
    substituerDensite(t, densite);
    t += blocCommandes();

    using studio::EtatIndicateur;
    using studio::Indicateur;
    // These three markers also occur in the block just appended, so they are filled only now.
    poser(t, "fontcmd", j.fontcmd);
    poser(t, "cmdh", 26);
    poser(t, "bordsect", j.bordsect);
    // checked, hovered, disabled, indeterminate
    poser(t, "casenon", studio::imageIndicateur(Indicateur::Case, EtatIndicateur{false, false, false, false}));
    // Each state has its own image because a style sheet can only refer to finished pictures. The
    // four flags are positional, so swapping two of them compiles and merely shows the wrong
    // picture.
    poser(t, "casenonsurvol", studio::imageIndicateur(Indicateur::Case, EtatIndicateur{false, true, false, false}));
    poser(t, "caseoui", studio::imageIndicateur(Indicateur::Case, EtatIndicateur{true, false, false, false}));
    poser(t, "casemixte", studio::imageIndicateur(Indicateur::Case, EtatIndicateur{false, false, false, true}));
    poser(t, "casenoneteint", studio::imageIndicateur(Indicateur::Case, EtatIndicateur{false, false, true, false}));
    poser(t, "caseouieteint", studio::imageIndicateur(Indicateur::Case, EtatIndicateur{true, false, true, false}));
    poser(t, "radionon", studio::imageIndicateur(Indicateur::Radio, EtatIndicateur{false, false, false, false}));
    poser(t, "radionNonSurvol", studio::imageIndicateur(Indicateur::Radio, EtatIndicateur{false, true, false, false}));
    poser(t, "radiooui", studio::imageIndicateur(Indicateur::Radio, EtatIndicateur{true, false, false, false}));
    poser(t, "radiononeteint", studio::imageIndicateur(Indicateur::Radio, EtatIndicateur{false, false, true, false}));
    poser(t, "radioouieteint", studio::imageIndicateur(Indicateur::Radio, EtatIndicateur{true, false, true, false}));
    poser(t, "poignee", studio::imagePoignee(j.poignee, QStringLiteral("repos")));
    poser(t, "poigneesurvol", studio::imagePoignee(j.acchi, QStringLiteral("survol")));
    poser(t, "poigneeappui", studio::imagePoignee(j.acc, QStringLiteral("appui")));
    poser(t, "poigneedis", studio::imagePoignee(j.handledis, QStringLiteral("eteinte")));
    poser(t, "chevron", studio::imageChevron());
    // These four markers receive a whole gradient expression, not a colour, so the template can
    // use them only where a brush is accepted.
    poser(t, "piste", ligneDegradee(j.piste));
    poser(t, "parcouru", ligneDegradee(j.subp));
    poser(t, "pistedis", ligneDegradee(j.groovedis));
    poser(t, "parcourudis", ligneDegradee(j.subpdis));
    poser(t, "rctl", 6);
    poser(t, "rmenu", 6);
    poser(t, "rcarte", 4);
    poser(t, "rtrait", 2);
    poser(t, "eptrait", 4);
    poser(t, "annulerh", 24);
    poser(t, "annulerpx", 10);
    poser(t, "filetpx", 1);
    poser(t, "rchamp", 9);
    poser(t, "relem", 11);
    poser(t, "rpoignee", 3);
    poser(t, "rvolet", 17);
    poser(t, "rpanneau", 19);
    // True under theme 0 or when opacity is forced; the solid panel colour then replaces the glass
    // one. gVerre plays no part here, unlike in verreTransparent.
    const bool verreOpaque = !(gTheme != 0 && !vantorel::verre::detail::gOpaque);
    const QColor verre = verreOpaque ? j.panel : j.verre;
    // The plain colour overload would lose the alpha, so a translucent glass colour is written as
    // rgba and only a full alpha of 255 uses the short form.
    poser(t, "verre", verre.alpha() == 255 ? hexFeuille(verre) : rgbaCss(verre, verre.alphaF()));
    poser(t, "filetleger", gTheme == 0 ? hexFeuille(j.bord)
                                       : rgbaCss(clair ? QColor(0, 0, 0) : QColor(255, 255, 255), 23.0 / 255.0));
    // gNuit matters only outside theme 2: the value 1 gives the lighter grey 0x48, any other value
    // 0x3a.
    poser(t, "sel", clair ? QColor(0xd6, 0xd6, 0xd6) : gNuit == 1 ? QColor(0x48, 0x48, 0x48) : QColor(0x3a, 0x3a, 0x3a));
    poser(t, "fort", j.bordhi);
    poser(t, "accencre", j.accencre);
    poser(t, "panel", j.panel);
    poser(t, "island", j.island);
    poser(t, "deep", j.deep);
    poser(t, "raiseddis", rgbaCss(j.raised, 0.4));
    poser(t, "raised", j.raised);
    poser(t, "inputdis", rgbaCss(j.input, 0.4));
    poser(t, "input", j.input);
    poser(t, "hoverbg", j.hoverbg);
    poser(t, "pressbg", j.pressbg);
    poser(t, "filet", j.bord);
    poser(t, "txtdim", j.txtdim);
    poser(t, "txtdis", j.txtdis);
    poser(t, "txtsect", j.txtlab);
    poser(t, "txt", j.txt);
    poser(t, "lien", clair ? hexFeuille(j.txtdim) : QStringLiteral("#0a84ff"));
    poser(t, "acchi", j.acchi);
    poser(t, "acc", j.acc);
    poser(t, "fontbase", j.fontbase);
    poser(t, "fontsect", j.fontsect);
    poser(t, "selbg", rgbaCss(j.acc, 0.3));

    // Appended after the markers were filled, hence the %1; a {{panel}} written here would reach
    // Qt unreplaced.
    if (!clair)
        t += QStringLiteral("\nQGroupBox { background: %1; border-radius: 12px; }\n").arg(hexFeuille(j.panel));
    if (verreTransparent()) {
        // Qt style sheets write the :: of a namespaced class as --, hence
        // vantorel--CollapsibleSection; the class name and the object names must follow any
        // renaming in the widgets.
        QString bloc = QStringLiteral(
            "\nQWidget#filmstrip, QWidget#leftSidebar, QWidget#infoPanel, QWidget#topBar, QWidget#spaceSegments,"
            " QWidget#developPanel, QWidget#developPanel QScrollArea, QWidget#developPanel QScrollArea > QWidget > QWidget"
            " { background: transparent; }\n"
            "QWidget#developPanel vantorel--CollapsibleSection, QWidget[carteIA=\"true\"]"
            " { background: %1; border-radius: %2px; }\n"
            "QWidget#infoPanel QPushButton, QWidget#infoPanel QComboBox, QWidget#infoPanel QLineEdit,"
            " QWidget#infoPanel QSpinBox, QWidget#leftSidebar QPushButton, QWidget#leftSidebar QComboBox,"
            " QWidget#leftSidebar QLineEdit, QWidget#leftSidebar QSpinBox, QWidget#developPanel QPushButton,"
            " QWidget#developPanel QComboBox, QWidget#developPanel QLineEdit, QWidget#developPanel QSpinBox"
            " { background: %3; border-color: transparent; }\n"
            "QWidget#infoPanel QPushButton:hover, QWidget#infoPanel QComboBox:hover, QWidget#infoPanel QLineEdit:hover,"
            " QWidget#infoPanel QSpinBox:hover, QWidget#leftSidebar QPushButton:hover, QWidget#leftSidebar QComboBox:hover,"
            " QWidget#leftSidebar QLineEdit:hover, QWidget#leftSidebar QSpinBox:hover, QWidget#developPanel QPushButton:hover,"
            " QWidget#developPanel QComboBox:hover, QWidget#developPanel QLineEdit:hover, QWidget#developPanel QSpinBox:hover,"
            " QWidget#infoPanel QPushButton:checked, QWidget#leftSidebar QPushButton:checked,"
            " QWidget#developPanel QPushButton:checked, QWidget#spaceSegments QToolButton:checked"
            " { background: %4; }\n"
            "QWidget#spaceSegments QToolButton:disabled { color: %5; }\n"
            "QPushButton[lien=\"true\"]:focus { border: 1px solid %6; }\n"
            "QToolButton#topRetoucheAuto, QFrame#retoucheToolbar QToolButton#retoucheAuto { background: transparent; }\n"
            "QToolButton#topRetoucheAuto:hover, QFrame#retoucheToolbar QToolButton#retoucheAuto:hover"
            " { background: rgba(255, 255, 255, 0.100); }\n");
        // One call fills all six places at once, so an inserted value is never searched for
        // further % places. Eight-digit colours put alpha first: #17ffffff is white at 23/255, the
        // same share as filetleger uses.
        bloc = bloc.arg(QStringLiteral("#17ffffff"), QString::number(4), QStringLiteral("#ff121212"),
                        QStringLiteral("#ff2a2a2a"), rgbaCss(j.txt, 0.55), hexFeuille(j.acc));
        t += bloc;
    }
    return t;
}

// Theme 0 fills the classic template here; every other number goes to feuilleStudio, including
// numbers without a branch of their own.
QString feuilleTheme(int densite) {
    using namespace detail;
    if (gTheme != 0) return feuilleStudio(densite);
    const Jetons& j = gJetons;
    QString t = modeleFeuille("classique");
    substituerDensite(t, densite);
    t += blocCommandes();
    poser(t, "fontcmd", j.fontcmd);
    poser(t, "cmdh", 26);
    poser(t, "bordsect", j.bordsect);
    poser(t, "rmenu", 6);
    poser(t, "panel", j.panel);
    poser(t, "island", j.island);
    poser(t, "deep", j.deep);
    poser(t, "raised", j.raised);
    poser(t, "input", j.input);
    poser(t, "hoverbg", j.hoverbg);
    poser(t, "pressbg", j.pressbg);
    poser(t, "bordhi", j.bordhi);
    poser(t, "bord", j.bord);
    poser(t, "txtdim", j.txtdim);
    poser(t, "txtdis", j.txtdis);
    poser(t, "txtlab", j.txtlab);
    poser(t, "txt", j.txt);
    poser(t, "acchi", j.acchi);
    // Some classic markers have no token of the same name and borrow another: accdark takes deep,
    // handle takes txt, groove takes bordhi and scrollhi takes hoverbg. Changing one of those
    // tokens therefore changes both uses.
    poser(t, "accdark", j.deep);
    poser(t, "acc", j.acc);
    poser(t, "brandhi", j.brandhi);
    poser(t, "brand", j.brand);
    poser(t, "fontbase", j.fontbase);
    poser(t, "fontsect", j.fontsect);
    poser(t, "handledis", j.handledis);
    poser(t, "groovedis", j.groovedis);
    poser(t, "subpdis", j.subpdis);
    poser(t, "handle", j.txt);
    poser(t, "groove", j.bordhi);
    poser(t, "subp", j.subp);
    poser(t, "scrollhi", j.hoverbg);
    poser(t, "selbg", rgbaCss(j.acc, 0.22));
    poser(t, "hovi", rgbaCss(j.acc, 0.10));
    poser(t, "chevron", comboChevronPath());
    return t;
}

QString feuilleLienClassique() {
    using namespace detail;
    if (gTheme != 0) return {};
    const Jetons& j = gJetons;
    // The resting border is transparent but already one pixel wide, so gaining the focus recolours
    // it without shifting the text.
    return QStringLiteral(
               "\nQPushButton[lien=\"true\"] { background: transparent; border: 1px solid transparent;"
               " padding: 1px 2px; min-height: 0px; color: %1; text-decoration: underline; }\n"
               "QPushButton[lien=\"true\"]:hover, QPushButton[lien=\"true\"]:pressed { background: transparent; color: %2; }\n"
               "QPushButton[lien=\"true\"]:focus { border: 1px solid %3; }\n"
               "QPushButton[lien=\"true\"]:disabled { color: %4; }\n")
        .arg(hexFeuille(j.txtdim), hexFeuille(j.txt), hexFeuille(j.acc), hexFeuille(j.txtdis));
}

QString feuillePiluleAuto() {
    const Jetons& j = detail::gJetons;
    QString out;
    // v is the vertical padding. With 14px of content and a 1px border, the pill is 14 + 2*7 + 2 =
    // 30px high in the top bar and 14 + 2*4 + 2 = 24px in the toolbar.
    const struct {
        const char* selecteur;
        int v;
    } pilules[] = {{"QToolButton#topRetoucheAuto", 7}, {"QFrame#retoucheToolbar QToolButton#retoucheAuto", 4}};
    for (const auto& p : pilules) {
        const QString s = QLatin1String(p.selecteur);
        out += QStringLiteral(
                   "\n%1 { font-family: \"Hanken Grotesk\"; font-size: 11px; font-weight: 600; background: %2;"
                   " color: %3; border: 1px solid transparent; border-radius: 8px; padding: %4px 12px %4px 12px;"
                   " min-height: 14px; max-height: 14px; min-width: 0px; }\n")
                   .arg(s, hexFeuille(j.raised), hexFeuille(j.txt), QString::number(p.v));
        // Rule order matters, as these states have equal specificity: checked follows hover and
        // pressed so that it wins over them, and disabled comes last. The % numbers are counted
        // afresh here: %3 is pressbg, whereas it was the text colour above.
        out += QStringLiteral(
                   "%1:hover { background: %2; }\n%1:pressed { background: %3; }\n"
                   "%1:checked { background: %2; color: %4; }\n%1:focus { border: 1px solid %4; outline: none; }\n"
                   "%1:disabled { background: %5; color: %6; }\n")
                   .arg(s, hexFeuille(j.hoverbg), hexFeuille(j.pressbg), hexFeuille(j.acc), hexFeuille(j.raised),
                        hexFeuille(j.txtdis));
    }
    return out;
}

QString feuilleStyleApplication(int densite) {
    using namespace detail;
    const Jetons& j = gJetons;
    QString t = feuilleTheme(densite);
    t += feuilleLienClassique();
    // Names containing a dot are matched through [objectName="..."], because after # the dot would
    // start a class selector. No {{name}} marker may be used here, since the filling is already
    // done.
    t += QStringLiteral(
             "\nQWidget#topBar, QFrame#retoucheToolbar, QWidget#spaceSegments { background: transparent; border: none; }\n"
             "QWidget#spaceSegments QToolButton { border-radius: 15px; padding: 3px 18px; }\n"
             "QWidget#spaceSegments QToolButton:checked { background: %2; color: %3; }\n"
             "QFrame#retoucheToolbar QToolButton { background: %2; border: 1px solid %1; border-radius: 12px; padding: 6px 12px; }\n"
             "QFrame#retoucheToolbar QToolButton:checked { background: %4; color: %5; }\n"
             "QWidget#sidebarFooter { border-top: 1px solid %1; }\n"
             "QWidget#searchPopup { background: %6; border: 1px solid %1; border-radius: 16px; }\n"
             "QToolButton#topSearchToggle, QToolButton#topPanel { background: transparent; border-radius: 15px; }\n"
             "QToolButton#topSearchToggle:checked, QToolButton#topPanel:checked { background: %2; color: %3; }\n"
             "QLineEdit#topSearch { border: 1px solid %1; border-radius: 14px; padding: 3px 12px; }\n"
             "QToolButton[objectName=\"gridtoolbar.retouch\"] { background: %4; color: %5; border-radius: 15px; padding: 3px 18px; }\n"
             "QWidget[objectName=\"gridtoolbar.paletteTri\"] { background: %6; border: 1px solid %1; border-radius: 12px; }\n"
             "QWidget#leftSidebar { border-radius: 17px; }\n")
             .arg(hexFeuille(j.bord), hexFeuille(j.hoverbg), hexFeuille(j.txt), hexFeuille(j.acc), hexFeuille(j.deep),
                  hexFeuille(j.panel));
    if (verreTransparent())
        t += QStringLiteral(
            "\nQMainWindow::separator { width: 0px; height: 0px; background: none; image: none; border: none; }\n");
    // The toolbar rule above also matches the Auto button there; the pill's selector adds the
    // button's own id, so it is more specific and prevails.
    t += feuillePiluleAuto();
    return t;
}

} // namespace vantorel::theme
