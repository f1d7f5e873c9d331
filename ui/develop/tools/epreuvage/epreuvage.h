#pragma once
// Soft-proofing targets and their remembered options, shared by the develop
// view and the preferences: which target is current ("epreuvage/cible"), the
// ICC file of target 5 ("epreuvage/fichier"), the printer profile of target 4
// ("printdirect/icc") and per-target options under "epreuvage/cibles/<key>".
// Each function opens its own QSettings; UI thread.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantorel::epreuvage {

// 0 sRGB, 1 Display P3, 2 Adobe RGB, 3 ProPhoto RGB, 4 the printer profile,
// 5 a chosen ICC file.
using Cible = int;

struct ReglagesCible {
    int intention = 0;  // ColorTransform::IntentionRendu: 0 perceptual, 1 relative with black point
    bool alerte = false;  // gamut warning
    bool papier = false;  // paper simulation
    bool operator==(const ReglagesCible&) const = default;
};

struct ProfilCible {
    QByteArray icc;  // never empty
    QString nom;     // display name
    QString chemin;  // file path; empty for targets 0 to 3
};

// The saved target, 0 when unset.
Cible cibleRetenue();
// Resolves a target; `chemin` serves target 5 only. Nothing, with the
// message in `erreur`, when the profile cannot be had.
std::optional<ProfilCible> profilDeCible(Cible cible, const QString& chemin, QString* erreur);
// "srgb", "display-p3", "adobe-rgb", "prophoto"; for a file target "icc-"
// and 16 hex digits of the SHA-1 of its path, so two targets naming one
// file share their options.
QString cleDeCible(Cible cible, const QString& chemin);
ReglagesCible lireReglagesCible(const QString& cle);
void ecrireReglagesCible(const QString& cle, const ReglagesCible& reglages);
// The print dialog's profile path, trimmed; empty when unset.
QString profilImpressionRegle();

}  // namespace vantorel::epreuvage
