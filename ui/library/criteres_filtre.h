#pragma once
// Reading and writing the filter drawer's range and date fields: bounds typed
// as "1/250s", "f/2,8" or "35", numbers written back the French way, and the
// texts of ranges and capture days as the active criteria show them. Qt Core;
// any thread.

#include <QString>

#include <functional>
#include <optional>

namespace vantorel::criteres {

// A bound typed in a range field: a leading "f" or "F" (then "/"), a
// trailing lower-case "s", commas as decimal points, "a/b" as a quotient.
// Empty text gives no bound and is readable; anything that does not give a
// finite number above 0 gives no bound and sets *illisible.
std::optional<double> lireBorne(const QString& texte, bool* illisible = nullptr);

// The trimmed text when it is a valid "yyyy-MM-dd" day, else empty.
QString lireJour(const QString& texte);

// Two decimals, trailing zeros and point removed, comma as decimal sign:
// 12.5 -> "12,5", 35 -> "35", 1.999 -> "2".
QString formaterNombre(double valeur);
// 1 and above as formaterNombre; below 1 as "1/N" (0.004 -> "1/250").
QString formaterVitesse(double valeur);
// "f/" and formaterNombre.
QString formaterOuverture(double valeur);

// "24 à 70 mm", "50 mm", "2,8 ou moins", "100 ou plus" (a no-break space
// before the unit; an empty unit adds nothing). Empty when neither is set.
QString texteIntervalle(std::optional<double> min, std::optional<double> max,
                        const std::function<QString(double)>& format, const QString& unite);

// An ISO day as "dd/MM/yyyy"; any other text as it stands.
QString jourAffiche(const QString& texte);

}  // namespace vantorel::criteres
