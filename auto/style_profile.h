#pragma once
// The learned style profile of the automatic editing and its JSON text, kept
// beside a catalogue (the catalogue path followed by ".profil-style.json").
// Every 12-value array follows the order of GlobalAdjustments (outputs) or of
// Features (image_stats.h). Texts are UTF-8. Any thread.

#include <array>
#include <string>

namespace vantorel::autoedit {

// The built-in display targets of the median, the 95th and the 5th
// percentile.
inline constexpr double kFactoryTargetV50 = 0.33;
inline constexpr double kFactoryTargetV95 = 0.85;
inline constexpr double kFactoryTargetV5 = 0.05;

// The base settings of a profile: hand-set targets and a base preset.
struct ReglagesBase {
    bool ciblesManuelles = false;
    double cibleV50 = kFactoryTargetV50;  // 0.005..0.95
    double cibleV95 = kFactoryTargetV95;  // 0.05..1
    double cibleV5 = kFactoryTargetV5;    // 0..0.5
    std::string prereglageNom;
    std::string prereglageParams;  // develop-settings JSON text of the preset

    bool operator==(const ReglagesBase&) const = default;
};

using Tableau12 = std::array<double, 12>;

// Fields named after their JSON keys; a default record is "no profile"
// (palier 0). How each is learned and used: style_learning.h, suggestion.h.
struct StyleProfile {
    int v = 1;  // format version
    int photos = 0;
    int photosDistinctes = 0;
    int refsRetouchees = 0;
    int refsRendues = 0;
    int palier = 0;  // 0 no usable profile, 1 Express, 2 complete
    std::string apprisLe;  // ISO 8601 date and time
    double cibleP50Log = -1.6;
    double cibleV5 = 0.05;
    double cibleV95 = 0.85;
    double wbTempPoids = 0;
    double wbTempBiais = 0;
    double wbTeintePoids = 0;
    double wbTeinteBiais = 0;
    Tableau12 medianes{};
    Tableau12 bornesBasses{};
    Tableau12 bornesHautes{};
    double grainQuantite = 0;
    double grainTaille = 25;
    double grainFrequence = 50;
    std::string simulationFilm;
    double simulationForce = 100;
    Tableau12 featMoyennes{};
    Tableau12 featEcarts{};
    Tableau12 sortiesMoyennes{};
    std::array<Tableau12, 12> coefficients{};  // [output][feature]
    double poidsRegression = 0;
    double fidelite = 100;  // percent, 0..100
    bool usine = false;
    bool baseSeule = false;
    ReglagesBase reglagesBase;

    bool operator==(const StyleProfile&) const = default;
};

// The profile as JSON: keys sorted at every level, 2-space indent, UTF-8;
// "refsRetouchees" and "refsRendues" only when above 0. A non-finite number
// is written as its field's default, so that the text always reads back.
std::string toJson(const StyleProfile& profil);

// Reads a profile: absent keys and nulls keep their defaults, then the floors
// and clamps apply. False with *out untouched and *error (when not null) set
// to a French message for text that is not a JSON object, a "v" other than 1
// or a wrong type or short array; false without a message for a null out.
bool profileFromJson(const std::string& json, StyleProfile* out, std::string* error = nullptr);

}  // namespace vantorel::autoedit
