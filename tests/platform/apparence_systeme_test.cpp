#include "platform/apparence_systeme.h"
#include "platform/suivi_portail.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantorel::theme;

namespace {

QVariant dansVariant(const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); }

} // namespace

TEST(ApparenceSysteme, PortalAccentDecoding) {
    struct Case {
        const char* nom;
        QVariant valeur;
        const char* attendu;  // nullptr: invalid
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"list", QVariantList{0.0, 122.0 / 255.0, 1.0}, "#007aff"},
        {"nested list", dansVariant(dansVariant(QVariantList{1.0, 0.5, 0.0})), "#ff8000"},
        {"unset (out of range)", QVariantList{-1.0, -1.0, -1.0}, nullptr},
        {"above one", QVariantList{0.5, 1.5, 0.5}, nullptr},
        {"not a number", QVariantList{nan, 0.5, 0.5}, nullptr},
        {"two components", QVariantList{0.5, 0.5}, nullptr},
        {"integers", QVariantList{0, 1, 1}, nullptr},
        {"text", QVariant(QStringLiteral("#ff0000")), nullptr},
        {"nothing", QVariant(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        const QColor couleur = mac::detail::accentDepuisPortail(c.valeur);
        if (c.attendu == nullptr) {
            EXPECT_FALSE(couleur.isValid());
        } else {
            ASSERT_TRUE(couleur.isValid());
            EXPECT_EQ(couleur.name(), c.attendu);
            EXPECT_EQ(couleur.spec(), QColor::Rgb);
        }
    }
}

TEST(ApparenceSysteme, PortalColourSchemeDecoding) {
    struct Case {
        QVariant valeur;
        bool sombre;
    } const cases[] = {
        {QVariant(uint(1)), true},  {dansVariant(QVariant(uint(1))), true}, {QVariant(uint(0)), false},
        {QVariant(uint(2)), false}, {QVariant(QStringLiteral("1")), false}, {QVariant(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(mac::detail::sombreDepuisPortail(c.valeur), c.sombre);
}

TEST(ApparenceSysteme, WithoutPortalTheAccentStaysAndTheSystemIsLight) {
    static char nom[] = "vt_platform_tests";
    static char* argv[] = {nom, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);
    // No session bus here: nothing answers.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/arl-bus");
    detail::gAccentSysteme = QColor(10, 20, 30);
    detail::gSystemeSombre = true;
    mac::releverSysteme();
    EXPECT_EQ(detail::gAccentSysteme, QColor(10, 20, 30));
    EXPECT_FALSE(detail::gSystemeSombre);
    EXPECT_FALSE(mac::lireAccentSysteme().isValid());
}

TEST(ApparenceSysteme, BurstOfChangesGivesOneCallback) {
    static char nom[] = "vt_platform_tests";
    static char* argv[] = {nom, nullptr};
    int argc = 1;
    QCoreApplication app(argc, argv);
    mac::suivreChangementsSysteme(nullptr, [] {});
    int appels = 0;
    auto recepteur = std::make_unique<QObject>();
    mac::suivreChangementsSysteme(recepteur.get(), [&] { ++appels; });
    auto* suivi = recepteur->findChild<vantorel::plateforme::SuiviPortail*>();
    auto* minuterie = recepteur->findChild<QTimer*>();
    ASSERT_NE(suivi, nullptr);
    ASSERT_NE(minuterie, nullptr);
    EXPECT_EQ(minuterie->interval(), 150);
    const QDBusVariant v(QVariant(uint(1)));
    suivi->reglageChange("org.freedesktop.appearance", "color-scheme", v);
    suivi->reglageChange("org.freedesktop.appearance", "accent-color", v);
    QCoreApplication::processEvents();
    suivi->reglageChange("org.freedesktop.appearance", "color-scheme", v);
    suivi->reglageChange("org.gnome.desktop.interface", "gtk-theme", v);  // ignored
    ASSERT_TRUE(QTest::qWaitFor([&] { return appels > 0; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(appels, 1);
    EXPECT_FALSE(minuterie->isActive());
    // Another namespace or key starts nothing.
    suivi->reglageChange("org.freedesktop.appearance", "contrast", v);
    QCoreApplication::processEvents();
    EXPECT_FALSE(minuterie->isActive());
    // The receiver gone, its timer and listener go with it.
    QPointer<QTimer> garde(minuterie);
    recepteur.reset();
    EXPECT_TRUE(garde.isNull());
}
