#pragma once
// What every export entry point reports: the stage it has reached (to the
// caller's stage callback) and its result.

#include <QString>

#include <cstdint>
#include <functional>

namespace vantorel::exporter {

// The stage of an export, passed to the caller's callback on the exporting
// thread (possibly several times with the same value).
enum class Etape : int32_t {
    Rendu = 0,             // the output render starts, or resumes after an AI upscale
    AgrandissementIA = 1,  // an AI upscale of the output picture starts
    Ecriture = 2,          // the final name is known; the file is about to be written
};

// The caller's stage callback: a pointer that may be null to a function
// that may be empty.
using RappelEtape = std::function<void(Etape)>;

inline void signalerEtape(const RappelEtape* rappel, Etape etape) {
    if (rappel != nullptr && *rappel) (*rappel)(etape);
}

struct ExportResult {
    bool ok = false;     // written, or skipped because the planned file existed
    QString outputPath;  // the written file; the existing one when skipped; empty on failure
    QString error;       // French message when !ok
    QString warnings;    // French notes of steps left out, joined by " | "
    bool skipped = false;  // nothing written: the planned file existed (resume without overwrite)
};

}  // namespace vantorel::exporter
