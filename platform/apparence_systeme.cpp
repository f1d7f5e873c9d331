/*
 * Asks the desktop portal over the session bus for the accent colour and the colour scheme,
 * decodes the answers and keeps the results in two globals. A reading goes from a bounded blocking
 * call, through the removal of nested variants, to a decoder that accepts only the exact types it
 * expects. Any failure on the way travels as an invalid QVariant, which the decoders turn into an
 * invalid colour or "not dark". Change signals only trigger a fresh reading through a delay timer;
 * their payload is not used here.
 */
#include "platform/apparence_systeme.h"

#include "platform/suivi_portail.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace vantorel::theme::detail {
QColor gAccentSysteme = QColor(0, 122, 255);
bool gSystemeSombre = true;
} // namespace vantorel::theme::detail

namespace {

const QString kServicePortail = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kCheminPortail = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterfaceReglages = QStringLiteral("org.freedesktop.portal.Settings");
const QString kEspaceApparence = QStringLiteral("org.freedesktop.appearance");

// A portal that does not answer must not hold the interface up.
constexpr int kDelaiPortailMs = 250;

// Peels at most four variant layers, so the loop ends whatever the reply holds. A value nested
// deeper comes out still wrapped and then fails the decoders' type checks; one that is not wrapped
// passes through unchanged.
QVariant deballer(QVariant v) {
    for (int i = 0; i < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

QVariant lirePortail(const QString& cle) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    QDBusConnectionInterface* iface = bus.interface();
    // Asked before the call because a method call to an absent but activatable service would make
    // the bus start it.
    if (iface == nullptr || !iface->isServiceRegistered(kServicePortail).value()) return {};
    QDBusMessage appel = QDBusMessage::createMethodCall(kServicePortail, kCheminPortail, kInterfaceReglages,
                                                        QStringLiteral("Read"));
    appel << kEspaceApparence << cle;
    const QDBusMessage reponse = bus.call(appel, QDBus::Block, kDelaiPortailMs);
    if (reponse.type() != QDBusMessage::ReplyMessage || reponse.arguments().isEmpty()) return {};
    return deballer(reponse.arguments().constFirst());
}

} // namespace

namespace vantorel::theme::mac {

namespace detail {

// Takes either the structure still in its D-Bus form or a plain list. For example (0.0, 0.5, 1.0)
// gives red 0, green 128, blue 255, while (0.0, 0.5, 1.2) gives an invalid colour.
QColor accentDepuisPortail(const QVariant& brut) {
    const QVariant v = deballer(brut);
    double c[3] = {-1, -1, -1};
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        if (arg.currentType() != QDBusArgument::StructureType) return {};
        arg.beginStructure();
        for (double& x : c) {
            if (arg.atEnd() || arg.currentSignature() != QLatin1String("d")) return {};
            arg >> x;
        }
        // Must be asked before endStructure, after which atEnd no longer speaks of this structure;
        // a fourth member refuses the whole value.
        const bool reste = !arg.atEnd();
        arg.endStructure();
        if (reste) return {};
    } else if (v.canConvert<QVariantList>() && v.metaType() != QMetaType::fromType<QString>()) {
        const QVariantList l = v.toList();
        if (l.size() != 3) return {};
        for (int i = 0; i < 3; ++i) {
            if (l[i].metaType() != QMetaType::fromType<double>()) return {};
            c[i] = l[i].toDouble();
        }
    } else {
        return {};
    }
    // Out of range means "no accent chosen" for the portal.
    for (double x : c)
        if (!std::isfinite(x) || x < 0.0 || x > 1.0) return {};
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), 1.0f).toRgb();
}

bool sombreDepuisPortail(const QVariant& brut) {
    const QVariant v = deballer(brut);
    // toUInt alone would also turn a string "1" or a true into 1, hence the type check first.
    if (v.metaType() != QMetaType::fromType<uint>() && v.metaType() != QMetaType::fromType<int>()) return false;
    return v.toUInt() == 1;
}

} // namespace detail

QColor lireAccentSysteme() { return detail::accentDepuisPortail(lirePortail(QStringLiteral("accent-color"))); }

bool lireApparenceSombre() { return detail::sombreDepuisPortail(lirePortail(QStringLiteral("color-scheme"))); }

void releverSysteme() {
    const QColor accent = lireAccentSysteme();
    if (accent.isValid()) theme::detail::gAccentSysteme = accent.toRgb();
    // Unlike the accent, this is overwritten even when the portal gives nothing, and then becomes
    // false.
    theme::detail::gSystemeSombre = lireApparenceSombre();
}

// Reads nothing at once: the globals keep their values until a change arrives or releverSysteme is
// called separately.
void suivreChangementsSysteme(QObject* recepteur, std::function<void()> rappel) {
    if (recepteur == nullptr) return;
    auto* minuterie = new QTimer(recepteur);
    minuterie->setSingleShot(true);
    minuterie->setInterval(150);
    QObject::connect(minuterie, &QTimer::timeout, recepteur, [rappel = std::move(rappel)] {
        // Runs before `rappel` so that it finds the new values in the globals; they are refreshed
        // even when `rappel` is empty.
        releverSysteme();
        if (rappel) rappel();
    });
    // The listener lives under the timer, so both end with the receiver and a
    // late signal finds nothing to restart.
    auto* suivi = new vantorel::plateforme::SuiviPortail(minuterie);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Matched on path, interface and member from any sender: a change only
    // makes us read the portal again by its name, so a stray sender can cause
    // no more than a re-read.
    if (bus.isConnected())
        bus.connect(QString(), kCheminPortail, kInterfaceReglages, QStringLiteral("SettingChanged"), suivi,
                    SLOT(reglageChange(QString, QString, QDBusVariant)));
}

} // namespace vantorel::theme::mac
