#pragma once
// What the control handler's files share: the reading of a request's
// arguments and the refusal without a catalogue.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>

namespace vantorel::pilotage_arguments {

inline const QString kAucunCatalogue = QStringLiteral("Aucun catalogue ouvert.");

// The string argument, empty when missing or of another type.
inline QString texteArg(const QJsonObject& a, const char* cle) { return a.value(QLatin1String(cle)).toString(); }

// A whole JSON number, else the default.
inline qint64 entierArg(const QJsonValue& v, qint64 defaut) {
    if (!v.isDouble()) return defaut;
    const double x = v.toDouble();
    if (!std::isfinite(x) || std::floor(x) != x || std::fabs(x) > 9.007199254740992e15) return defaut;
    return qint64(x);
}

inline bool boolArg(const QJsonObject& a, const char* cle, bool defaut) {
    const QJsonValue v = a.value(QLatin1String(cle));
    return v.isBool() ? v.toBool() : defaut;
}

}  // namespace vantorel::pilotage_arguments
