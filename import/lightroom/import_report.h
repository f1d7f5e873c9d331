#pragma once
// What one Lightroom import did: the report record, its plain-text form (the
// report window shows it), its durable save beside the catalogue as a JSON
// manifest and a text file, and the wording helpers of the import messages.
// Texts are UTF-8; user-facing ones go through the "LrImportReport" context.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/lightroom/lrcat_reader.h"
#include "presets/masque_ia_a_calculer.h"

namespace vantorel::lrcat {

// One photo or virtual copy whose develop settings were considered.
struct LrImportItem {
    std::string label;
    std::vector<std::string> faithful;
    std::vector<std::string> approximated;
    std::vector<std::string> ignored;
    std::string error;
    std::int64_t targetId = -1;
    std::string status;  // "applied", "proposed", "refused"... (statusLabel)
    std::string action;
    std::string asset;
    std::string version;
    std::string identity;
    std::string originalHash;
    std::string xmpHash;
    std::string lookId;
    std::string tableDigest;
    std::string tableSha256;
    std::string recipe;
    std::string qualification;
    double amountRequested = 0;
    double amountEffective = 0;
    bool pointColorsNeutreReconnu = false;
    bool colorVarianceNeutreReconnue = false;
};

// The AI masks one photo still needs after the import.
struct MasquesIAEnAttente {
    std::int64_t photoId = -1;
    std::string path;
    std::string label;
    std::size_t decalage = 0;  // index of the first of these masks in the photo's mask list
    std::vector<MasqueIAACalculer> masques;
};

// Four forms of a counted phrase, each with "%1".
struct PluralForms {
    std::string frSingular;
    std::string frPlural;
    std::string enSingular;
    std::string enPlural;
};

struct LrImportReport {
    bool measured = false;
    double lockHeldMillis = 0;
    double archiveMillis = 0;
    double originalValidationMillis = 0;
    std::int64_t photosAdded = 0;
    std::int64_t photosAlreadyPresent = 0;
    std::int64_t missingOriginals = 0;
    std::int64_t missingOriginalsSkipped = 0;
    std::int64_t virtualCopies = 0;
    std::int64_t collections = 0;
    std::int64_t collectionSets = 0;
    std::int64_t smartCollectionsNotImported = 0;
    std::int64_t systemCollectionsSkipped = 0;
    std::int64_t collectionLinks = 0;
    std::int64_t keywordPaths = 0;
    std::int64_t keywordAssignments = 0;
    std::int64_t stacks = 0;
    std::int64_t ratings = 0;
    std::int64_t flags = 0;
    std::int64_t colorLabels = 0;
    std::int64_t photosWithIptc = 0;
    std::int64_t unknownColorLabels = 0;
    std::vector<std::string> missingOriginalPaths;
    std::vector<std::string> notImported;  // not in the manifest
    std::vector<std::string> warnings;
    std::int64_t applied = 0;
    std::int64_t refusedOrFailed = 0;
    std::int64_t proposed = 0;
    std::int64_t ambiguousMatches = 0;
    std::int64_t fadedPresetsKept = 0;
    std::int64_t snapshots = 0;
    std::int64_t historySteps = 0;
    bool snapshotsRead = true;
    bool historyRead = true;
    std::vector<LrImportItem> photos;
    std::int64_t smartCollectionsImported = 0;
    std::vector<std::string> smartCollectionsTaken;
    std::vector<std::string> smartCollectionsRefused;
    std::string archive;
    std::string textReportPath;
    std::string manifestPath;
    bool reportIncomplete = false;
    std::int64_t total = 0;
    std::int64_t notVisited = 0;
    bool originalsVerified = true;
    bool ok = false;
    std::string error;
    std::vector<LrSkippedImage> skipped;
    std::vector<MasquesIAEnAttente> pendingMasks;
    std::vector<std::string> masksComputed;
    std::vector<std::string> masksNotComputed;

    // The text report, every line ended by "\n"; an empty version leaves its
    // line out.
    std::string toText(const std::string& source, const std::string& catalogVersion,
                       const std::string& cameraRawVersion) const;
};

// The manifest's JSON text (2-space indent, keys sorted, no final newline).
// Bytes that are not UTF-8 are written as U+FFFD; never throws.
std::string manifestJson(const LrImportReport& report, const std::string& targetCatalogPath,
                         const std::string& sourcePath);

// Writes "Rapport Lightroom <µs>.json" then ".txt" beside the catalogue file,
// each created exclusively with mode 0600 and synced. False, with
// reportIncomplete set, a warning and textReportPath emptied, when either
// could not be written. Never throws.
bool persistImportReport(LrImportReport& report, const std::string& targetCatalogPath, const std::string& sourcePath);

// The count in its phrase for the interface language (French: singular
// below 2; otherwise singular for exactly 1).
QString countPhrase(const PluralForms& forms, int count);

// An internal French report message in the interface language; unchanged in
// the French interface.
QString localizeReportMessage(const std::string& message);

// The label of a status or action key ("applied" -> "Appliqué"), any other
// key through localizeReportMessage.
QString statusLabel(const std::string& key);

}  // namespace vantorel::lrcat
