/*
 * Assembles two Qt style sheets as text, one for the panel and one for the review bar, by
 * appending rules to a local string and filling the numbered places with colours. Both read the
 * shared theme tokens during the call and keep nothing, so a theme or glass change shows only once
 * the string is built and set again. The panel sheet swaps its surface colours when glass is on,
 * while the review sheet picks its border by theme number. Order matters: between equally specific
 * selectors, the later rule wins.
 */
#include "auto/vues/panneau_auto_styles.h"

#include <QColor>
#include <QStringList>

#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

// Drops the alpha, so it suits opaque tokens; a translucent colour has to go through argbAuto.
QString rgbAuto(const QColor& c) { return c.name(QColor::HexRgb); }
// Puts the alpha first, the order Qt style sheets read: white at alpha 42 becomes #2affffff.
QString argbAuto(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace

bool styleVerreActif() { return verreflottant::actif(); }

QString feuillePanneauAuto() {
    const theme::Jetons& j = theme::detail::gJetons;
    const bool verre = styleVerreActif();
    // About 16 percent opaque (42 of 255). In glass mode it fills both the inputs and the hover
    // state, so hovering over a checked mode button leaves its fill unchanged.
    const QString blancVerre = argbAuto(QColor(255, 255, 255, 42));
    const QString a1 = verre ? QStringLiteral("transparent") : rgbAuto(j.panel);
    const QString a2 = verre ? argbAuto(verreflottant::carte()) : rgbAuto(j.island);
    const QString a3 = verre ? blancVerre : rgbAuto(j.input);
    const QString a5 = verre ? argbAuto(verreflottant::lisere()) : rgbAuto(j.bord);
    const QString a6 = verre ? blancVerre : rgbAuto(j.hoverbg);
    // Text and accent colours come from the tokens whether glass is on or off. lighter(110) raises
    // the brightness of the accent by a tenth for the hover state of the apply button.
    const QString a4 = rgbAuto(j.txt), a7 = rgbAuto(j.txtdis), a8 = rgbAuto(j.txtdim), a9 = rgbAuto(j.acc),
                  a10 = rgbAuto(j.acc.lighter(110));
    // The state is spelled out on each selector in the three lists below, because a pseudo-state
    // appended to a comma-separated list would apply to its last selector only.
    const QString deux = QStringLiteral(
        "QWidget#autoPanneau QPushButton#autoRevoirResultats,QWidget#autoPanneau QPushButton#autoAnnulerPassage");
    const QString deuxSurvol = QStringLiteral(
        "QWidget#autoPanneau QPushButton#autoRevoirResultats:hover,QWidget#autoPanneau "
        "QPushButton#autoAnnulerPassage:hover");
    const QString deuxInactifs = QStringLiteral(
        "QWidget#autoPanneau QPushButton#autoRevoirResultats:disabled,QWidget#autoPanneau "
        "QPushButton#autoAnnulerPassage:disabled");
    QString f;
    f += QStringLiteral("QWidget#autoPanneau QWidget{font-family:\"Hanken Grotesk\";}");
    f += QStringLiteral(
             "QWidget#autoPanneau,QWidget#autoReglages,QStackedWidget#autoPages,QScrollArea#autoDefile{background:%1;"
             "border:0;}")
             .arg(a1);
    // The scroll area's viewport is a child widget with its own background, so the fill has to be
    // repeated for it.
    f += QStringLiteral("QScrollArea#autoDefile > QWidget{background:%1;}").arg(a1);
    // Matches a dynamic property. Changing the property after the sheet is applied needs a
    // repolish of the widget before the rule takes effect.
    f += QStringLiteral("QWidget[autoBody=\"true\"]{background:%1;border:0;border-radius:8px;}").arg(a2);
    f += QStringLiteral("QWidget#autoPanneau QLabel{font-size:11px;font-weight:400;border:0;background:transparent;}");
    f += QStringLiteral(
        "QWidget#autoPanneau QCheckBox{font-size:12px;font-weight:400;spacing:8px;background:transparent;border:0;"
        "padding:2px 0;min-height:18px;}");
    // Equal minimum and maximum pin the content height at 33px; the two 1px borders come on top,
    // which makes 35px.
    f += QStringLiteral(
             "QWidget#autoPanneau QComboBox,QWidget#autoPanneau QSpinBox,QWidget#autoPanneau QDoubleSpinBox{"
             "font-size:12px;font-weight:400;background:%1;color:%2;border:1px solid %3;border-radius:6px;"
             "padding:0 9px;min-height:33px;max-height:33px;}")
             .arg(a3, a4, a5);
    // Base look for the panel's buttons. The rules further down that name a button carry a second
    // id, so they override only the properties they repeat and inherit the rest from here.
    f += QStringLiteral(
             "QWidget#autoPanneau QPushButton{font-size:12px;font-weight:400;background:transparent;color:%1;"
             "border:1px solid %2;border-radius:8px;padding:8px 10px;min-height:16px;}")
             .arg(a4, a5);
    f += QStringLiteral("QWidget#autoPanneau QPushButton:hover{background:%1;}").arg(a6);
    f += QStringLiteral("QWidget#autoPanneau QPushButton:disabled{color:%1;border-color:%2;}").arg(a7, a5);
    f += QStringLiteral(
             "QWidget#autoModes QToolButton{font-size:11px;font-weight:400;background:transparent;color:%1;border:0;"
             "border-radius:8px;padding:8px 6px;min-height:14px;max-height:14px;min-width:0;}")
             .arg(a8);
    f += QStringLiteral("QWidget#autoModes QToolButton:checked{font-weight:600;background:%1;color:%2;}").arg(a3, a4);
    // As specific as the checked rule and placed after it, so a checked button under the pointer
    // takes this background but keeps its bold weight and text colour.
    f += QStringLiteral("QWidget#autoModes QToolButton:hover{background:%1;}").arg(a6);
    f += QStringLiteral("QWidget#autoSourceRendu{background:transparent;border:0;border-bottom:1px solid %1;}").arg(a5);
    // The transparent bottom border holds its pixel in advance, so checking a button only
    // recolours the line and the text does not shift.
    f += QStringLiteral(
             "QWidget#autoSourceRendu QToolButton{font-size:12px;font-weight:400;background:transparent;color:%1;"
             "border:0;border-bottom:1px solid transparent;border-radius:0;padding:0 0 9px;min-height:16px;"
             "max-height:16px;min-width:0;}")
             .arg(a8);
    f += QStringLiteral("QWidget#autoSourceRendu QToolButton:checked{color:%1;font-weight:600;border-bottom-color:%2;}")
             .arg(a4, a9);
    f += QStringLiteral("QWidget#autoSourceRendu QToolButton:disabled{color:%1;}").arg(a7);
    f += QStringLiteral("QWidget#autoPied{background:%1;border:0;border-top:1px solid %2;}").arg(a1, a5);
    f += QStringLiteral(
             "QWidget#autoPanneau QLabel#autoResumePied,QWidget#autoPanneau QLabel#autoProtectionPied{font-size:10px;"
             "color:%1;}")
             .arg(a8);
    f += QStringLiteral(
             "QWidget#autoPanneau QPushButton#autoAppliquerLot{font-size:13px;font-weight:600;background:%1;"
             "color:white;border:0;padding:11px 10px;min-height:17px;}")
             .arg(a9);
    // The apply button's base rule has two ids and outranks the general hover and disabled rules,
    // which have one, so both states have to be restated for it.
    f += QStringLiteral("QWidget#autoPanneau QPushButton#autoAppliquerLot:hover{background:%1;}").arg(a10);
    f += QStringLiteral("QWidget#autoPanneau QPushButton#autoAppliquerLot:disabled{background:%1;color:%2;}")
             .arg(a3, a7);
    f += deux +
         QStringLiteral(
             "{font-size:11px;font-weight:400;background:transparent;color:%1;border:0;border-radius:0;padding:0;"
             "min-height:16px;max-height:16px;min-width:0;}")
             .arg(a8);
    f += deuxSurvol + QStringLiteral("{color:%1;}").arg(a4);
    f += deuxInactifs + QStringLiteral("{color:%1;}").arg(a7);
    f += QStringLiteral(
        "QWidget#autoPanneau QPushButton#autoJeuEnregistrer,QWidget#autoPanneau QPushButton#autoJeuSupprimer{"
        "font-size:11px;}");
    f += QStringLiteral("QWidget#autoPanneau QPushButton#autoJeuSupprimer{background:transparent;border:0;color:%1;}")
             .arg(a8);
    f += QStringLiteral(
        "QWidget#autoPanneau QToolButton#autoRevenirDefaut{background:transparent;border:0;padding:2px;margin:0;"
        "min-width:16px;max-width:16px;min-height:16px;max-height:16px;}");
    f += QStringLiteral("QWidget#autoPanneau QToolButton#autoRevenirDefaut:hover{background:%1;border-radius:4px;}")
             .arg(a6);
    f += QStringLiteral("QWidget#autoPanneau QPushButton#autoChoisirReference{font-size:11px;}");
    f += QStringLiteral("QWidget#autoPanneau QPushButton#autoArreter{font-size:11px;padding:4px 8px;min-height:14px;}");
    return f;
}

QString feuilleRevueAuto() {
    const theme::Jetons& j = theme::detail::gJetons;
    QColor bord = j.bord;
    // Themes 2 and 1 replace the token with black or white at about 16 percent opacity; with any
    // other theme number the token's own border stays.
    if (theme::detail::gTheme == 2) bord = QColor(0, 0, 0, 41);
    if (theme::detail::gTheme == 1) bord = QColor(255, 255, 255, 41);
    // An opaque border is written as plain hex, which would lose the alpha of a translucent one;
    // that goes through rgbaCss instead, with 41 of 255 passed as about 0.16.
    const QString a3 = bord.alpha() == 255 ? bord.name(QColor::HexRgb) : theme::rgbaCss(bord, bord.alphaF());
    // a4 is the corner radius shared by the combo and the buttons, held as bare digits because the
    // templates add the px unit themselves.
    const QString a1 = j.txt.name(QColor::HexRgb), a2 = j.txtdim.name(QColor::HexRgb), a4 = QStringLiteral("6"),
                  a5 = j.acc.name(QColor::HexRgb);
    QString f;
    f += QStringLiteral("QWidget#autoRevueBibliotheque{background:transparent;border-bottom:1px solid %1;}").arg(a3);
    f += QStringLiteral("QLabel#autoBilan{color:%1;font-weight:600;}").arg(a1);
    f += QStringLiteral("QLabel#autoMotifSelection{color:%1;}").arg(a2);
    f += QStringLiteral(
             "QComboBox#autoRelecture{background:transparent;border:1px solid %1;border-radius:%2px;padding:3px 10px;"
             "color:%3;}")
             .arg(a3, a4, a1);
    f += QStringLiteral(
             "QPushButton[arRevueChoix=\"true\"]{background:transparent;border:1px solid %1;border-radius:%2px;"
             "padding:3px 10px;color:%3;}")
             .arg(a3, a4, a1);
    // Only the border colour changes on hover, so the button keeps its size and fill.
    f += QStringLiteral("QPushButton[arRevueChoix=\"true\"]:hover{border-color:%1;}").arg(a2);
    f += QStringLiteral(
             "QPushButton#autoValiderTri{background:%1;border:0;border-radius:%2px;padding:4px 14px;color:white;"
             "font-weight:600;}")
             .arg(a5, a4);
    f += QStringLiteral(
             "QPushButton#autoQuitterRevue{background:transparent;border:0;color:%1;font-size:17px;padding:0 6px;}")
             .arg(a2);
    f += QStringLiteral("QPushButton#autoQuitterRevue:hover{color:%1;}").arg(a1);
    return f;
}

}  // namespace vantorel
