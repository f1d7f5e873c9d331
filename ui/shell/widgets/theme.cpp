/*
 * Holds the current theme as shared state and derives style text and the palette from it. Setting
 * a theme picks one of the fixed token tables, using the appearance mode to choose the dark
 * variant, and for the studio themes then overwrites the accent tokens with the system accent. The
 * style and palette functions read the tokens when called, so text or palettes made before a theme
 * change keep the old colours.
 */
#include "ui/shell/widgets/theme.h"

#include "ui/shell/widgets/modes_apparence.h"

#include <QCoreApplication>

namespace {

// The hex strings carry no alpha, so it is given apart: 204 out of 255 is 80 % opaque.
QColor cTheme(const char* hex, int alpha = 255) {
    QColor c = QColor::fromString(QLatin1String(hex));
    c.setAlpha(alpha);
    return c;
}

} // namespace

namespace vantorel::theme {

// Values are matched to the fields of Jetons by position. Two colours exchanged by mistake still
// compile, so a change of field order must be repeated in each table below.
Jetons jetonsClassiques() {
    return Jetons{
        cTheme("#1a1a1a"), cTheme("#161615"), cTheme("#1e1e1d"), cTheme("#232322"), cTheme("#232322"),
        cTheme("#121211"), cTheme("#2b2b29"), cTheme("#181817"), cTheme("#121211"), cTheme("#2b2b29"),
        cTheme("#3a3a37"), cTheme("#272725"), cTheme("#e6e4e0"), cTheme("#9a9a96"), cTheme("#b0afaa"),
        cTheme("#6b6b68"), cTheme("#c9ccd4"), cTheme("#e4e6ec"), cTheme("#7a7d85"), cTheme("#4a7a8f"),
        cTheme("#5d94ac"), cTheme("#c9ccd4"), cTheme("#64666f"), cTheme("#c9ccd4"), cTheme("#e6e4e0"),
        cTheme("#3a3a37"), cTheme("#6b6b68"), cTheme("#2b2b29"), cTheme("#3a3a37"), cTheme("#1e1e1d"),
        cTheme("#161615"), cTheme("#1a1a1a"),
        13, 11, 12, 12, 14, 2, 0};
}

Jetons jetonsStudioSombre(int nuit) {
    // Value 1 selects the dark grey table, starting at #1c1c1c; any other value falls through to
    // the black one.
    if (nuit == 1) {
        return Jetons{
            cTheme("#1c1c1c"), cTheme("#1c1c1c"), cTheme("#2c2c2c"), cTheme("#2c2c2c"), cTheme("#3a3a3a"),
            cTheme("#3a3a3a"), cTheme("#484848"), cTheme("#2c2c2c"), cTheme("#3a3a3a"), cTheme("#484848"),
            cTheme("#666666"), cTheme("#484848"), cTheme("#ffffff"), cTheme("#9f9f9f"), cTheme("#bcbcbc"),
            cTheme("#666666"), cTheme("#f4f4f4"), cTheme("#ffffff"), cTheme("#909090"), cTheme("#f4f4f4"),
            cTheme("#ffffff"), cTheme("#f4f4f4"), cTheme("#9f9f9f"), cTheme("#f4f4f4"), cTheme("#ffffff"),
            cTheme("#666666"), cTheme("#808080"), cTheme("#434343"), cTheme("#5a5a5a"), cTheme("#303030", 204),
            cTheme("#1c1c1c"), cTheme("#1c1c1c"),
            12, 12, 11, 11, 13, 4, 1};
    }
    return Jetons{
        cTheme("#000000"), cTheme("#000000"), cTheme("#1c1c1c"), cTheme("#1c1c1c"), cTheme("#2c2c2c"),
        cTheme("#2c2c2c"), cTheme("#3a3a3a"), cTheme("#1c1c1c"), cTheme("#2c2c2c"), cTheme("#383838"),
        cTheme("#5a5a5a"), cTheme("#383838"), cTheme("#ffffff"), cTheme("#999999"), cTheme("#b8b8b8"),
        cTheme("#5a5a5a"), cTheme("#f4f4f4"), cTheme("#ffffff"), cTheme("#888888"), cTheme("#f4f4f4"),
        cTheme("#ffffff"), cTheme("#f4f4f4"), cTheme("#999999"), cTheme("#f4f4f4"), cTheme("#ffffff"),
        cTheme("#5a5a5a"), cTheme("#777777"), cTheme("#353535"), cTheme("#4e4e4e"), cTheme("#232323", 204),
        cTheme("#000000"), cTheme("#000000"),
        12, 12, 11, 11, 13, 4, 1};
}

Jetons jetonsStudioClair() {
    return Jetons{
        cTheme("#f4f4f4"), cTheme("#f4f4f4"), cTheme("#e8e8e8"), cTheme("#e8e8e8"), cTheme("#dedede"),
        cTheme("#e4e4e4"), cTheme("#d9d9d9"), cTheme("#e8e8e8"), cTheme("#e4e4e4"), cTheme("#d6d6d6"),
        cTheme("#777777"), cTheme("#d6d6d6"), cTheme("#262626"), cTheme("#636363"), cTheme("#5e5e5e"),
        cTheme("#b1b1b1"), cTheme("#303030"), cTheme("#181818"), cTheme("#8c8c8c"), cTheme("#303030"),
        cTheme("#181818"), cTheme("#303030"), cTheme("#636363"), cTheme("#303030"), cTheme("#262626"),
        cTheme("#777777"), cTheme("#9a9a9a"), cTheme("#bbbbbb"), cTheme("#b3b3b3"), cTheme("#f4f4f4", 173),
        cTheme("#ffffff"), cTheme("#f4f4f4"),
        12, 12, 11, 11, 13, 4, 1};
}

namespace detail {

int gTheme = 0;
int gNuit = 0;
bool gVerre = false;
// A negative value means no session choice; from 0 up it replaces the stored mode in poserTheme.
int gModeSession = -1;
// Matches gTheme = 0, so tokens read before the first poserTheme call are the classic ones.
Jetons gJetons = jetonsClassiques();

// Needs a filled table, because accmix is the average of the panel colour and the accent: red 28
// with red 200 gives 114. The highlight goes darker on a light theme and lighter on a dark one, to
// stand out from the base accent.
void deriverAccent(Jetons& j, bool clair) {
    const QColor a = gAccentSysteme.toRgb();
    j.acc = j.brand = j.accpoint = j.accfocus = a;
    j.acchi = j.brandhi = clair ? a.darker(112) : a.lighter(118);
    j.accmix = QColor((j.panel.red() + a.red()) / 2, (j.panel.green() + a.green()) / 2,
                      (j.panel.blue() + a.blue()) / 2);
    j.accencre = QColor(255, 255, 255);
}

} // namespace detail

void poserTheme(int theme) {
    using namespace detail;
    gTheme = theme;
    if (QCoreApplication::instance() != nullptr) {
        int mode = lireModeApparence();
        if (gModeSession >= 0) mode = gModeSession;
        // Modes other than 1, 2 and 4 leave gNuit at its previous value.
        if (mode == 2) gNuit = 1;
        else if (mode == 1 || mode == 4) gNuit = 0;
        // Mode 4 uses the black table and turns glass on, but for studio dark alone.
        gVerre = mode == 4 && theme == 1;
    } else {
        gVerre = false;
    }
    if (theme == 2) {
        gJetons = jetonsStudioClair();
    } else if (theme == 1) {
        gJetons = jetonsStudioSombre(gNuit);
    } else {
        gJetons = jetonsClassiques();
        // The classic table keeps its own accent colours, so the derivation below is skipped.
        return;
    }
    deriverAccent(gJetons, theme == 2);
}

QString feuilleStyleTexte(const QString& selecteur, const QColor& couleur, int px, const QString& extra) {
    QString texte = extra;
    // Without the separator, the declarations appended below would run into the last one of
    // `extra`.
    if (!texte.isEmpty() && !texte.endsWith(QLatin1Char(';'))) texte += QLatin1Char(';');
    const int comp = detail::gJetons.comp;
    // The compensation applies to the exact selector "QLabel". With comp = 1 and px = 12 it adds a
    // bottom padding of 1px, unless `extra` already mentions padding; with px = 0 it replaces
    // "padding:0;" by 1px above and below.
    if (comp > 0 && selecteur == QLatin1String("QLabel")) {
        if (px >= 1 && !texte.contains(QLatin1String("padding")))
            texte += QStringLiteral("padding-top:0px;padding-bottom:%1px;").arg(comp);
        else if (px == 0 && texte.contains(QLatin1String("padding:0;")))
            texte.replace(QLatin1String("padding:0;"), QStringLiteral("padding-top:%1px;padding-bottom:%1px;").arg(comp));
    }
    if (px > 0) texte += QStringLiteral("font-size:%1px;").arg(px);
    // The four values are substituted in one call, so a percent sign inside `texte` is not taken
    // for a placeholder. name() writes #rrggbb, without the alpha.
    return QStringLiteral("%1{%2color:%3;}%1:disabled{%2color:%4;}")
        .arg(selecteur, texte, couleur.name(), detail::gJetons.txtdis.name());
}

QPalette paletteDuTheme() {
    const Jetons& j = detail::gJetons;
    QPalette p;
    p.setColor(QPalette::Window, j.deep);
    p.setColor(QPalette::WindowText, j.txt);
    p.setColor(QPalette::Base, j.input);
    p.setColor(QPalette::AlternateBase, j.panel);
    p.setColor(QPalette::Text, j.txt);
    p.setColor(QPalette::Button, j.raised);
    p.setColor(QPalette::ButtonText, j.txt);
    p.setColor(QPalette::Highlight, j.acc);
    p.setColor(QPalette::HighlightedText, j.deep);
    p.setColor(QPalette::ToolTipBase, j.raised);
    p.setColor(QPalette::ToolTipText, j.txt);
    p.setColor(QPalette::PlaceholderText, j.txtdim);
    // Setting a role without a group fills every group, so the disabled colours must come after
    // the general ones.
    p.setColor(QPalette::Disabled, QPalette::Text, j.txtdis);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, j.txtdis);
    p.setColor(QPalette::Disabled, QPalette::WindowText, j.txtdis);
    return p;
}

} // namespace vantorel::theme
