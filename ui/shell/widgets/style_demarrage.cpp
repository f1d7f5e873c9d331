/*
 * Styles the application object in one pass at start-up: base style and tooltips, theme tokens,
 * fonts, colour scheme, palette, glass flags, then the style sheet. The order matters, because the
 * theme is set early and the font sizes, the scheme and the palette are read back from the state
 * it leaves in theme::detail. Two file-level variables remember the last colour scheme, so that a
 * repeated request can report no change. They have no lock, so calls belong on one thread.
 */
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/options_widgets.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/filtre_pictogrammes.h"
#include "ui/shell/widgets/infobulles.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QSettings>
#include <QStyleFactory>

namespace {

// Needed beside the stored scheme, which starts as Sombre: without it a first call asking for dark
// would look like no change and return false.
bool gApparencePosee = false;
vantorel::theme::SchemaCouleurs gDerniereApparence = vantorel::theme::SchemaCouleurs::Sombre;

// The face of the classic theme, registered once per process (the application
// font database outlives application objects).
QStringList famillesHanken() {
    static const QStringList familles = [] {
        QStringList f;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/HankenGrotesk.ttf"));
        if (id >= 0) f = QFontDatabase::applicationFontFamilies(id);
        // The family name comes from the first file alone; if that one fails, the list stays empty
        // even when these two load.
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/HankenGrotesk-SemiBold.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/HankenGrotesk-Bold.ttf"));
        return f;
    }();
    return familles;
}

} // namespace

namespace vantorel::theme {

// The match is exact and case-sensitive, so "Compact" gives 1, and the default "normale" gets its
// 1 from the last line.
int densiteDepuisNom(const QString& nom) {
    if (nom == QLatin1String("compact")) return 0;
    if (nom == QLatin1String("confortable")) return 2;
    return 1;
}

namespace detail {
int densiteDemarrage() {
    QString nom = QSettings().value(QStringLiteral("interface/densite"), QStringLiteral("normale")).toString();
    // A density given as an option replaces the stored setting.
    if (const std::optional<QString> donnee = options_widgets::densite()) nom = *donnee;
    return densiteDepuisNom(nom);
}

QString familleClassique() {
    const QStringList familles = famillesHanken();
    return familles.isEmpty() ? QString() : familles.constFirst();
}
} // namespace detail

bool poserApparenceNative() {
    const SchemaCouleurs voulu = detail::gTheme == 2 ? SchemaCouleurs::Clair : SchemaCouleurs::Sombre;
    if (gApparencePosee && gDerniereApparence == voulu) return false;
    gDerniereApparence = voulu;
    gApparencePosee = true;
    return true;
}

std::optional<SchemaCouleurs> apparenceNative() {
    if (!gApparencePosee) return std::nullopt;
    return gDerniereApparence;
}

void appliquerStyleApplication(QApplication* application, int theme, bool hanken) {
    if (application == nullptr) return;
    infobulles::installer(application, QStyleFactory::create(QStringLiteral("Fusion")));
    poserTheme(theme);
    if (theme == 1 && hanken) {
        // Starts again from the plain dark table for the current gNuit, so the accent colours
        // derived by poserTheme are not carried over.
        Jetons j = jetonsStudioSombre(detail::gNuit);
        j.fontbase = 13;
        j.fontsect = 11;
        j.fontpetite = 12;
        j.fontvaleur = 12;
        j.fontcmd = 14;
        // At 0, feuilleStyleTexte adds no compensating padding to labels.
        j.comp = 0;
        detail::gJetons = j;
    }
    installerFiltrePictogrammesStudio();
    const QStringList familles = famillesHanken();
    if (theme != 0 && !hanken) {
        // No OpenType feature call before Qt 6.7: the system font goes without
        // tabular figures.
        QFont police = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        police.setPixelSize(detail::gJetons.fontbase);
        police.setWeight(QFont::Normal);
        application->setFont(police);
    } else if (!familles.isEmpty()) {
        QFont police(familles.constFirst());
        police.setPixelSize(detail::gJetons.fontbase);
        application->setFont(police);
    }
    poserApparenceNative();
    application->setPalette(paletteDuTheme());
    const int densite = detail::densiteDemarrage();
    verre::detail::gSysteme = verre::systemeReduitLaTransparence();
    verre::detail::gOpaque = verre::detail::gSysteme;
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !options_widgets::verreHorsEcran())
        verre::detail::gOpaque = true;
    application->setStyleSheet(feuilleStyleApplication(densite));
}

} // namespace vantorel::theme
