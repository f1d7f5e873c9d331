#pragma once
// The automatic editing's two side files beside a catalogue file C: the
// reference photo of the metered Auto (C + ".auto-reference.json") and the
// fingerprints of the settings the last Auto pass wrote (C +
// ".auto-rendus.json"). Each operation reads or writes a whole file; writes
// go through a save file, so a failed one leaves the previous file whole.
// Any thread (see noterEcriture).

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "auto/posemetre.h"

namespace vantorel {

// The reference photo the metered Auto is calibrated on.
struct ReferenceAuto {
    bool valide = false;  // 0 < medianeNeutre < 1 and reglages reads as develop settings
    int64_t photoId = -1;
    QString nomFichier;
    QString chemin;
    QString reglages;  // develop-settings JSON text, compact
    double medianeNeutre = 0;  // neutral render's median, 0..1 exclusive
    double exposition = 0;     // the reference's exposure (EV) and white balance sliders
    double temperature = 0;
    double tint = 0;

    static QString cheminPourCatalogue(const QString& cheminCatalogue);
    // Invalid for an empty path or a missing, unreadable or malformed file.
    static ReferenceAuto charger(const QString& cheminCatalogue);
    // {"version": 1, "photoId", "nomFichier", "chemin", "reglages" (an
    // object), "medianeNeutre", "exposition", "temperature", "tint"}.
    QJsonObject versJson() const;
    // An invalid record (photoId -1) for an empty object or one without
    // "reglages"; otherwise its fields, valid by the rule above.
    static ReferenceAuto depuisJson(const QJsonObject& objet);
    // The record as the metering takes it; memePhoto false.
    autoedit::ReferenceTons versTons() const;
    // False for an empty path, an invalid record or a failed write.
    bool enregistrer(const QString& cheminCatalogue) const;
    // True when no reference file remains; false for an empty path.
    static bool effacer(const QString& cheminCatalogue);
};

// The photos whose settings the Auto last wrote, each with the fingerprint
// of those settings.
struct RendusAuto {
    QHash<int64_t, QString> rendus;

    static QString cheminPourCatalogue(const QString& cheminCatalogue);
    // Empty for an empty path or a missing or unreadable file; keys that are
    // not decimal integers are skipped.
    static RendusAuto charger(const QString& cheminCatalogue);
    // {"rendus": {id: fingerprint}}; false for an empty path or a failed write.
    bool enregistrer(const QString& cheminCatalogue) const;
    // SHA-1 of the settings written with geometry and render version at their
    // defaults, 40 lower-case hexadecimal digits; empty for unreadable text.
    // An empty text and "{}" are the default settings.
    static QString empreinte(const std::string& developJson);
    // Why a record failed on a damaged side file.
    struct Signalement {
        bool illisible = false;  // the side file exists but is damaged (left as it is)
        bool premier = false;    // the first time this process found it so
    };
    // Records that the Auto wrote these settings for the photo, under one
    // process-wide lock. False for an empty path, a negative id, unreadable
    // settings, a damaged side file (left as it is) or a failed save. The
    // first call of the process to find a catalogue's file damaged writes
    // "<path> illisible, laissé tel quel" to stderr and sets
    // signalement->premier (may be null), so that its caller reports
    // texteRendusIllisibles() once; later ones set only ->illisible.
    static bool noterEcriture(const QString& cheminCatalogue, int64_t idPhoto, const std::string& developJson,
                              Signalement* signalement = nullptr);
    // noterEcriture of many photos with one read and one save of the file,
    // under the same lock; one outcome per entry, in order.
    static std::vector<bool> noterEcritures(const QString& cheminCatalogue,
                                            const std::vector<std::pair<int64_t, std::string>>& ecritures,
                                            Signalement* signalement = nullptr);
    // "Provenance du rendu Auto non enregistrée : fichier des rendus illisible".
    static QString texteRendusIllisibles();
};

}  // namespace vantorel
