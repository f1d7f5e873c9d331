#pragma once
// The automatic crop's settings: the record with its defaults and JSON, the
// described settings a settings widget lists, the target aspect ratio, and
// the crop presets (three built in, the user's in the settings store) with
// the last used settings. Stateless; any thread.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantorel::recadrageauto {

enum class Format : int32_t { Original = 0, F4x5 = 1, F1x1 = 2, F3x2 = 3, F2x3 = 4, F16x9 = 5, F9x16 = 6, Perso = 7 };
enum class Orientation : int32_t { Garder = 0, Portrait = 1, Paysage = 2 };
enum class ModeYeux : int32_t { Fixe = 0, Composition = 1 };

// Fields named after their JSON keys.
struct Reglages {
    Format format = Format::Original;
    double persoL = 5;
    double persoH = 7;
    Orientation orientation = Orientation::Garder;
    ModeYeux modeYeux = ModeYeux::Fixe;
    double hauteurYeux = 1.0 / 3.0;  // eye line from the frame's top, share of its height
    double margeVisages = 0.3;       // room around each face, share of its height
    double surfaceMinimale = 0.5;    // least share of the photo's area kept
    bool redresser = false;
    bool garderRecadrages = false;

    bool operator==(const Reglages&) const = default;
};

// One setting as a settings widget shows it.
struct ReglageDecrit {
    QString cle;
    QString libelle;
    QString aide;
    QString valeurParDefaut;
};

Reglages reglagesParDefaut();
// "Original", "4/5" ... "Personnalisé"; empty for an unknown value.
QString nomDuFormat(Format format);
// The eight described settings, in display order.
std::vector<ReglageDecrit> listeDesReglages();
// Width over height of the frame for a photo of that size.
double rapportCible(const Reglages& reglages, double largeur, double hauteur);
QJsonObject versJson(const Reglages& reglages);
// Starts from the defaults; texts compared case-sensitively, numbers clamped.
Reglages depuisJson(const QJsonObject& objet);

namespace preferences {

inline constexpr const char* kCleReglages = "recadrageAuto/preferences";
inline constexpr const char* kCleDerniers = "recadrageAuto/dernier";

// One of "Instagram 4/5", "Carré 1/1", "Story 9/16", case-sensitive.
bool estFournie(const QString& nom);
// The translated built-in name while its settings are unchanged, else nom.
QString libelleFourni(const QString& nom, const QJsonObject& reglages);
// The built-in names, then the saved ones not already listed.
QStringList noms();
// The saved preset of that name, else the built-in one, else nothing.
std::optional<Reglages> lire(const QString& nom);
// Saves under the trimmed name; an empty trimmed name does nothing.
void enregistrer(const QString& nom, const Reglages& reglages);
// Removes the saved preset of exactly that name; true when it is gone from
// noms() (a built-in name stays listed, so false).
bool supprimer(const QString& nom);
Reglages derniers();
void retenirDerniers(const Reglages& reglages);

}  // namespace preferences

}  // namespace vantorel::recadrageauto

Q_DECLARE_METATYPE(vantorel::recadrageauto::Reglages)
