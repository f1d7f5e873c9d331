/*
 * Keeps the settings of each Auto mode in QSettings as JSON bytes; reader and writer build the key
 * through cleModeAuto, so they always meet.
 */
#include "ui/library/reglages_mode_auto.h"

#include <QJsonDocument>
#include <QSettings>

namespace vantorel {

QString cleModeAuto(const QString& mode, const QString& nom) {
    return QStringLiteral("autoModes/") + mode + QLatin1Char('/') + nom;
}

QJsonObject lireObjetJsonReglage(const QString& cle) {
    const QByteArray octets = QSettings().value(cle).toByteArray();
    if (octets.isEmpty()) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(octets);
    // Bytes that do not parse give a null document, for which isObject() is false.
    return doc.isObject() ? doc.object() : QJsonObject();
}

QJsonObject reglagesCourantsModeAuto(const QString& mode) {
    return lireObjetJsonReglage(cleModeAuto(mode, QStringLiteral("courant")));
}

void ecrireReglagesModeAuto(const QString& mode, const QJsonObject& reglages) {
    QSettings().setValue(cleModeAuto(mode, QStringLiteral("courant")),
                         QJsonDocument(reglages).toJson(QJsonDocument::Compact));
}

}  // namespace vantorel
