/*
 * Converts between what is typed or shown in the filter fields and plain numbers or ISO days.
 * lireBorne strips photo notation down to a number or a quotient, and the format functions go the
 * other way. texteIntervalle receives one of these as its `format`, so the same range wording
 * serves every kind of value.
 */
#include "ui/library/criteres_filtre.h"

#include <QCoreApplication>
#include <QDate>

#include <cmath>

namespace vantorel::criteres {

namespace {

std::optional<double> criteresNombreC(const QString& texte) {
    bool ok = false;
    const double v = texte.toDouble(&ok);  // QString::toDouble reads the C locale
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

std::optional<double> lireBorne(const QString& texte, bool* illisible) {
    if (illisible) *illisible = false;
    QString t = texte.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // "f/2,8" loses its "/" here too, so it is read as 2.8 and not as a quotient.
    if (t.startsWith(QLatin1Char('f')) || t.startsWith(QLatin1Char('F'))) {
        t.remove(0, 1);
        if (t.startsWith(QLatin1Char('/'))) t.remove(0, 1);
    }
    // "1/250 s" still ends with a space after this, hence the second trim.
    if (t.endsWith(QLatin1Char('s'))) t.chop(1);
    t = t.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    std::optional<double> valeur;
    const qsizetype barre = t.indexOf(QLatin1Char('/'));
    // "1/250" gives 0.004. A leading "/", a zero divisor or a second "/" leaves no value and ends
    // as unreadable.
    if (barre > 0) {
        const auto haut = criteresNombreC(t.left(barre).trimmed());
        const auto bas = criteresNombreC(t.mid(barre + 1).trimmed());
        if (haut && bas && *bas > 0) valeur = *haut / *bas;
    } else if (barre < 0) {
        valeur = criteresNombreC(t);
    }
    if (valeur && std::isfinite(*valeur) && *valeur > 0) return valeur;
    if (illisible) *illisible = true;
    return std::nullopt;
}

// The length test refuses a day followed by more text. A day that does not exist, such as
// 2024-02-30, gives an empty text.
QString lireJour(const QString& texte) {
    const QString t = texte.trimmed();
    const QDate jour = QDate::fromString(t, Qt::ISODate);
    if (!jour.isValid() || t.size() != 10) return {};
    return t;
}

QString formaterNombre(double valeur) {
    // The trimming stops once the point is gone, so "100.00" becomes "100" and keeps its own
    // zeros.
    QString t = QString::number(valeur, 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// Needs a value above 0, as lireBorne gives, because of the division.
QString formaterVitesse(double valeur) {
    if (valeur >= 1) return formaterNombre(valeur);
    return QStringLiteral("1/") + QString::number(std::round(1.0 / valeur), 'f', 0);
}

QString formaterOuverture(double valeur) {
    return QStringLiteral("f/") + formaterNombre(valeur);
}

QString texteIntervalle(std::optional<double> min, std::optional<double> max,
                        const std::function<QString(double)>& format, const QString& unite) {
    const QString suffixe = unite.isEmpty() ? QString() : QStringLiteral("\u00a0") + unite;
    if (!min && max) return QCoreApplication::translate("QObject", "%1%2 ou moins").arg(format(*max), suffixe);
    if (min && max) {
        // Bounds that differ only by rounding read as one value.
        if (std::abs(*min - *max) < 1e-9) return format(*min) + suffixe;
        return QCoreApplication::translate("QObject", "%1 à %2").arg(format(*min), format(*max)) + suffixe;
    }
    if (min) return QCoreApplication::translate("QObject", "%1%2 ou plus").arg(format(*min), suffixe);
    return {};
}

QString jourAffiche(const QString& texte) {
    const QDate jour = QDate::fromString(texte, Qt::ISODate);
    return jour.isValid() ? jour.toString(QStringLiteral("dd/MM/yyyy")) : texte;
}

}  // namespace vantorel::criteres
