/*
 * Translates between mode numbers, stored names and themes, and brings older settings to the
 * single key "apparence/mode". Reading is not passive: lireModeApparence may rewrite the mode and
 * delete the older keys, so a second read finds the settled value. Saving a mode also updates the
 * shared theme state before poserTheme is called.
 */
#include "ui/shell/widgets/modes_apparence.h"

#include "ui/shell/widgets/theme.h"

#include <QSettings>

namespace {

const QString kCleMode = QStringLiteral("apparence/mode");
const QString kCleJour = QStringLiteral("apparence/jourParDefaut");
const QString kAnciennesCles[] = {QStringLiteral("apparence/theme"), QStringLiteral("apparence/themeAutomatique"),
                                  QStringLiteral("apparence/nuit"), QStringLiteral("apparence/fondVerre")};

// An unreadable boolean reads as false.
bool booleenModes(const QSettings& r, const QString& cle) {
    // Some settings formats hand a boolean back as text, so both a real bool and "true" or "1" are
    // accepted.
    const QVariant v = r.value(cle);
    if (v.metaType() == QMetaType::fromType<bool>()) return v.toBool();
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1");
}

void retirerAnciennesCles(QSettings& r) {
    for (const QString& cle : kAnciennesCles) r.remove(cle);
}

} // namespace

namespace vantorel::theme {

int modeDepuisNom(const QString& nom) {
    if (nom == QLatin1String("jour")) return 0;
    if (nom == QLatin1String("gris")) return 2;
    if (nom == QLatin1String("classique")) return 3;
    if (nom == QLatin1String("verre")) return 4;
    return 1;
}

QString nomDuMode(int mode) {
    switch (mode) {
    case 0: return QStringLiteral("jour");
    case 2: return QStringLiteral("gris");
    case 3: return QStringLiteral("classique");
    case 4: return QStringLiteral("verre");
    default: return QStringLiteral("nuit");
    }
}

int themeDepuisNom(const QString& nom) {
    if (nom == QLatin1String("studio-clair")) return 2;
    if (nom == QLatin1String("classique")) return 0;
    return 1;
}

int themeDuMode(int mode) {
    if (mode == 3) return 0;
    if (mode == 0) return 2;
    return 1;
}

void migrerJourParDefaut() {
    QSettings r;
    if (booleenModes(r, kCleJour)) return;
    // The flag is written whatever follows, so the change happens once; enregistrerModeApparence
    // writes it too, so that a "nuit" chosen by the user is not turned into "jour" later.
    r.setValue(kCleJour, true);
    if (r.contains(kCleMode)) {
        if (r.value(kCleMode).toString() == QLatin1String("nuit")) r.setValue(kCleMode, QStringLiteral("jour"));
    } else {
        r.setValue(kCleMode, QStringLiteral("verre"));
    }
}

int lireModeApparence() {
    QSettings r;
    const bool present = r.contains(kCleMode);
    const QString nom = r.value(kCleMode).toString();
    // A stored "verre" wins outright: the older keys are dropped without being consulted.
    if (present && nom == QLatin1String("verre")) {
        retirerAnciennesCles(r);
        return 4;
    }
    // An absent mode counts as 0 for the takeover below, which makes "studio-clair" the default
    // for a missing older theme.
    const int mode = present ? modeDepuisNom(nom) : 0;
    bool anciennes = false;
    for (const QString& cle : kAnciennesCles) anciennes = anciennes || r.contains(cle);
    if (anciennes) {
        const int migre = detail::migrerAnciennesCles(r, detail::gSystemeSombre, mode);
        // The result is stored before the older keys go, and their removal keeps the takeover from
        // running again.
        r.setValue(kCleMode, nomDuMode(migre));
        retirerAnciennesCles(r);
        return migre;
    }
    if (!present) {
        r.setValue(kCleMode, QStringLiteral("verre"));
        return 4;
    }
    return mode;
}

namespace detail {

int migrerAnciennesCles(QSettings& r, bool systemeSombre, int mode) {
    const QString defautTheme = mode == 3 ? QStringLiteral("classique")
                                : mode == 0 ? QStringLiteral("studio-clair")
                                            : QStringLiteral("studio");
    const int ancienTheme = themeDepuisNom(r.value(QStringLiteral("apparence/theme"), defautTheme).toString());
    // The tests run by priority: classic, then glass, then automatic, then the plain theme. With
    // theme "studio" and night "gris" the result is 2; if the automatic key is also true, it is 2
    // under a dark system and 0 under a light one.
    if (ancienTheme == 0) return 3;
    if (booleenModes(r, QStringLiteral("apparence/fondVerre"))) return 1;
    const QString nuit =
        r.value(QStringLiteral("apparence/nuit"), mode == 2 ? QStringLiteral("gris") : QStringLiteral("noir"))
            .toString();
    const int variante = nuit == QLatin1String("gris") ? 2 : 1;
    if (booleenModes(r, QStringLiteral("apparence/themeAutomatique"))) return systemeSombre ? variante : 0;
    return ancienTheme == 2 ? 0 : variante;
}

} // namespace detail

void enregistrerModeApparence(int mode) {
    detail::gModeSession = -1;
    QSettings reglages;
    reglages.setValue(QStringLiteral("apparence/mode"), nomDuMode(mode));
    reglages.setValue(QStringLiteral("apparence/jourParDefaut"), true);
    // Modes 0 and 3 leave the night variant as it was.
    if (mode == 1 || mode == 4) detail::gNuit = 0;
    else if (mode == 2) detail::gNuit = 1;
    poserTheme(themeDuMode(mode));
}

} // namespace vantorel::theme
