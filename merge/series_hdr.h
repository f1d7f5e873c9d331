#pragma once
// Batch HDR: the bracketed series of a mixed selection found from capture
// times, cameras and exposures, their output names, and their merges one
// after the other through the merge driver and the DNG writer. No Qt; every
// text is UTF-8.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/model/cancel_token.h"
#include "merge/merge_types.h"

namespace vantorel::merge {

// One photo offered to series detection.
struct CandidatSerie {
    int64_t id = 0;
    std::string chemin;       // also the tie-break of equal times
    std::string dateCapture;  // as the catalogue stores it
    std::string boitier;      // make + " " + model
    float vitesse = 0;        // shutter, seconds
    float ouverture = 0;      // f-number
    float iso = 0;
};

struct TacheHdr {
    std::vector<std::string> sources;  // in time order
    std::string sortie;
};

struct ResultatHdr {
    bool ok = false;
    bool annule = false;
    std::string sortie;  // the file written (the task's, or the next free name when it was taken meanwhile)
    std::string erreur;
};

// Seconds since 1970-01-01 of "YYYY-MM-DD[T ]hh:mm:ss[.,fraction]" read as
// UTC (anything after ignored); −1 for any other form.
double secondesIso(const std::string& texte);

// Series of two or more candidates (indices into the list, in time order):
// same camera, gaps below ecartMax seconds, exposures 0.2 EV apart or more.
std::vector<std::vector<int>> detecterSeriesHdr(const std::vector<CandidatSerie>& candidats, double ecartMax);

// "<stem>-HDR.dng" next to the source, or "-HDR-n.dng" past every reserved
// or taken name; an unreadable status counts as taken. Creates nothing.
std::string cheminSortieHdr(const std::string& source, const std::vector<std::string>& reserves);

// (done, total, step text).
using ProgressionHdr = std::function<void(int, int, const std::string&)>;
// A replacement of one merge: (task, error text, stop) → success.
using EtapeHdr = std::function<bool(const TacheHdr&, std::string*, const CancelToken*)>;

// Merges each task in order on the calling thread, one result per task.
// The default step creates the output exclusively before the merge and, on
// failure or stop, removes only that file; the stop reaches the fusion's
// row bands.
std::vector<ResultatHdr> fusionnerSeriesHdr(const std::vector<TacheHdr>& taches, const HdrOptions& options,
                                            const ProgressionHdr& progression, const CancelToken* arret,
                                            const EtapeHdr& etape);

}  // namespace vantorel::merge
