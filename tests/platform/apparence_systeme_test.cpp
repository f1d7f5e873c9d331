/*
 * Tests how the accent colour and the dark scheme are decoded from portal values, read over D-Bus
 * and followed as they change. The fixture puts a fake settings portal on the private bus, and
 * application() points the session bus at that same address, so the code under test finds the fake
 * by its usual name. What is read lands in two globals, gAccentSysteme and gSystemeSombre, which
 * SetUp puts back to known values before each fixture test.
 */
#include "platform/apparence_systeme.h"
#include "platform/suivi_portail.h"

#include "tests/platform/application_plateforme.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "tests/support/attente_evenements.h"

using namespace vantorel::theme;

namespace {

// Adds one variant layer; applied twice, it gives the double wrapping that the fake portal below
// sends back from Read.
QVariant dansVariant(const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); }

} // namespace

TEST(ApparenceSysteme, PortalAccentDecoding) {
    struct Case {
        const char* nom;
        QVariant valeur;
        const char* attendu;  // nullptr: invalid
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Components run from 0 to 1: 122/255 comes back as 7a, and 0.5 ends as 80 in hexadecimal. One
    // component out of range, a NaN, a wrong count or integer elements makes the whole colour
    // invalid; nothing is clamped.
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
            // name() converts to RGB by itself, so it would not show a colour held in another
            // spec.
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
    // Among these values only the unsigned 1, bare or wrapped, reads as dark; the text "1" is not
    // converted to a number.
    for (const Case& c : cases) EXPECT_EQ(mac::detail::sombreDepuisPortail(c.valeur), c.sombre);
}

namespace {

constexpr const char* kPortailService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortailChemin = "/org/freedesktop/portal/desktop";
constexpr const char* kPortailReglages = "org.freedesktop.portal.Settings";

// A settings portal on the private bus, answering Read from its own thread
// the way the desktop portal does (the value wrapped in two variants).
class PortailFactice : public QDBusVirtualObject {
public:
    // Called from the test's thread while the portal answers in its own, hence the lock. It also
    // sets present_, without which each Read for a setting gets an error.
    void poser(double r, double g, double b, uint schema) {
        QMutexLocker verrou(&mutex_);
        accent_[0] = r;
        accent_[1] = g;
        accent_[2] = b;
        schema_ = schema;
        present_ = true;
    }
    // Counts the reads answered with an error too, since the counter goes up before the key is
    // examined.
    int lectures() {
        QMutexLocker verrou(&mutex_);
        return lectures_;
    }
    QString introspect(const QString&) const override { return {}; }
    // Returning false tells Qt D-Bus that the message was not handled here; after an error reply
    // the result is still true, because an answer was sent. Within the appearance namespace, a key
    // other than accent-color gets the scheme number.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (m.interface() != QLatin1String(kPortailReglages) || m.member() != QLatin1String("Read")) return false;
        QMutexLocker verrou(&mutex_);
        ++lectures_;
        const QString espace = m.arguments().value(0).toString(), cle = m.arguments().value(1).toString();
        if (!present_ || espace != QLatin1String("org.freedesktop.appearance")) {
            c.send(m.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("absent")));
            return true;
        }
        QVariant valeur;
        if (cle == QLatin1String("accent-color")) {
            // The three doubles travel as one D-Bus structure, which the reader receives as a
            // QDBusArgument and not as the QVariantList used in the decoding test. This is the
            // path that covers that form.
            QDBusArgument arg;
            arg.beginStructure();
            arg << accent_[0] << accent_[1] << accent_[2];
            arg.endStructure();
            valeur = QVariant::fromValue(arg);
        } else {
            valeur = QVariant::fromValue(schema_);
        }
        c.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(valeur))))));
        return true;
    }

private:
    // Guards the fields below, shared between the test's thread and the portal's.
    QMutex mutex_;
    double accent_[3] = {0, 0, 0};
    uint schema_ = 0;
    bool present_ = false;
    int lectures_ = 0;
};

class PortailTest : public ::testing::Test {
protected:
    void SetUp() override {
        arl_plateforme::application();
        if (arl_plateforme::busPrive().isEmpty()) GTEST_SKIP() << "dbus-daemon missing";
        serveur_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(arl_plateforme::busPrive(), QStringLiteral("arl-portail-factice")));
        ASSERT_TRUE(serveur_->isConnected());
        fil_.start();
        // The portal needs an event loop of its own: the readers return their value directly, so
        // the test's thread cannot serve the request while it waits for the answer.
        portail_.moveToThread(&fil_);
        ASSERT_TRUE(serveur_->registerVirtualObject(QString::fromLatin1(kPortailChemin), &portail_));
        ASSERT_TRUE(serveur_->registerService(QString::fromLatin1(kPortailService)));
        // Known starting values, #007aff and dark, let a test tell a kept accent from one that was
        // read, and a scheme that fell to light from one left alone.
        detail::gAccentSysteme = QColor(0, 122, 255);
        detail::gSystemeSombre = true;
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when no connection was made.
        if (serveur_) {
            serveur_->unregisterService(QString::fromLatin1(kPortailService));
            serveur_->unregisterObject(QString::fromLatin1(kPortailChemin));
            // The handle goes first: a named connection stays open while a QDBusConnection still
            // refers to it, and the next test connects again under this name.
            serveur_.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("arl-portail-factice"));
        }
        // The object is off the bus before its thread stops. The wait matters because destroying a
        // QThread that is still running aborts the program.
        fil_.quit();
        fil_.wait();
    }
    // The value sent is the unsigned 1 whatever the key, even for accent-color. The signal
    // therefore serves as a notice, and the new colour has to come from another Read.
    void signaler(const char* cle) {
        QDBusMessage s = QDBusMessage::createSignal(QString::fromLatin1(kPortailChemin), QString::fromLatin1(kPortailReglages),
                                                    QStringLiteral("SettingChanged"));
        s << QStringLiteral("org.freedesktop.appearance") << QString::fromLatin1(cle)
          << QVariant::fromValue(QDBusVariant(QVariant(uint(1))));
        serveur_->send(s);
    }

    std::unique_ptr<QDBusConnection> serveur_;
    QThread fil_;
    PortailFactice portail_;
};

} // namespace

TEST_F(PortailTest, ReadsAccentAndSchemeFromThePortal) {
    portail_.poser(1.0, 0.5, 0.0, 1);
    EXPECT_EQ(mac::lireAccentSysteme().name(), "#ff8000");
    EXPECT_TRUE(mac::lireApparenceSombre());
    mac::releverSysteme();
    EXPECT_EQ(detail::gAccentSysteme.name(), "#ff8000");
    EXPECT_TRUE(detail::gSystemeSombre);
    // "No accent chosen" (out of range) keeps the previous accent; light scheme.
    portail_.poser(-1.0, -1.0, -1.0, 2);
    mac::releverSysteme();
    EXPECT_EQ(detail::gAccentSysteme.name(), "#ff8000");
    EXPECT_FALSE(detail::gSystemeSombre);
}

TEST_F(PortailTest, PortalWithoutTheKeysReadsAsNoAccentAndLight) {
    mac::releverSysteme();
    // poser was not called, so each Read gets NotFound; the count shows that the portal was really
    // asked. The two failures differ in effect: the accent is kept, while the scheme falls to
    // light.
    EXPECT_GE(portail_.lectures(), 2);
    EXPECT_EQ(detail::gAccentSysteme, QColor(0, 122, 255));
    EXPECT_FALSE(detail::gSystemeSombre);
}

TEST_F(PortailTest, BurstOfChangesGivesOneCallbackAfterTheLastOne) {
    // The call without a receiver only has to return; nothing later looks at its callback.
    mac::suivreChangementsSysteme(nullptr, [] {});
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, hence the #336699 expected further down.
    portail_.poser(0.2, 0.4, 0.6, 1);
    mac::releverSysteme();  // as at start-up, before the tracker
    int appels = 0;
    QColor vu;
    auto recepteur = std::make_unique<QObject>();
    mac::suivreChangementsSysteme(recepteur.get(), [&] {
        ++appels;
        vu = detail::gAccentSysteme;
    });
    auto* minuterie = recepteur->findChild<QTimer*>();
    ASSERT_NE(minuterie, nullptr);
    EXPECT_EQ(minuterie->interval(), 150);
    // The listener's match rule reaches the bus asynchronously: one change,
    // sent again every 400 ms, must come through first.
    QElapsedTimer depuis;
    ASSERT_TRUE(arl_attente::attendreQue(
        [&] {
            if (appels == 0 && (!depuis.isValid() || depuis.elapsed() > 400)) {
                signaler("color-scheme");
                depuis.start();
            }
            return appels > 0;
        },
        5000));
    // A signal sent again may have restarted the timer. It must run out before the counter returns
    // to 0, or its late callback would be counted with the burst.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !minuterie->isActive(); }, 2000));
    QCoreApplication::processEvents();
    appels = 0;
    vu = QColor();
    signaler("accent-color");
    signaler("color-scheme");
    signaler("contrast");  // not ours
    signaler("accent-color");
    ASSERT_TRUE(arl_attente::attendreQue([&] { return appels > 0; }, 3000));
    // Three of the four signals carry a followed key. One more turn of the event loop, then the
    // stopped timer, show that no second callback is on its way.
    QCoreApplication::processEvents();
    EXPECT_EQ(appels, 1);
    EXPECT_FALSE(minuterie->isActive());
    // The callback runs after the globals were read again.
    EXPECT_EQ(vu.name(), "#336699");
    EXPECT_TRUE(detail::gSystemeSombre);
    // Other namespaces or keys start nothing.
    auto* suivi = recepteur->findChild<vantorel::plateforme::SuiviPortail*>();
    ASSERT_NE(suivi, nullptr);
    // Calling the listener directly avoids the wait for bus delivery, so a stopped timer right
    // afterwards really means that the key was ignored.
    suivi->reglageChange("org.gnome.desktop.interface", "gtk-theme", QDBusVariant(QVariant(uint(1))));
    suivi->reglageChange("org.freedesktop.appearance", "contrast", QDBusVariant(QVariant(uint(1))));
    QCoreApplication::processEvents();
    EXPECT_FALSE(minuterie->isActive());
    // The receiver gone, its timer and listener go with it; a late signal is harmless.
    QPointer<QTimer> garde(minuterie);
    recepteur.reset();
    EXPECT_TRUE(garde.isNull());
    signaler("accent-color");
    QCoreApplication::processEvents();
}

TEST(ApparenceSysteme, WithoutPortalTheAccentStaysAndTheSystemIsLight) {
    arl_plateforme::application();
    // Both starting values make the outcome visible: the accent must survive and true must become
    // false. The fixture tests share this process and bus, so this relies on their TearDown having
    // released the portal's name.
    detail::gAccentSysteme = QColor(10, 20, 30);
    detail::gSystemeSombre = true;
    mac::releverSysteme();  // no portal on the bus (or no bus)
    EXPECT_EQ(detail::gAccentSysteme, QColor(10, 20, 30));
    EXPECT_FALSE(detail::gSystemeSombre);
    EXPECT_FALSE(mac::lireAccentSysteme().isValid());
}
