/*
 * Finds exposure brackets among photos from their capture data, names an output for each and fuses
 * them one after another. Detection turns dates into seconds and exposure settings into a log2
 * value, sorts by time, then cuts the sequence where a bracket can't continue. The batch runner
 * reserves its output file before the costly merge and keeps it only once writing has succeeded.
 * Each task yields one result in task order, so a failed or cancelled task never shifts the
 * others.
 */
#include "merge/series_hdr.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "merge/dng_fusion.h"
#include "merge/run_merge.h"
#include "merge/sortie_reservee.h"

namespace vantorel::merge {

namespace {

// Reads n decimal digits starting at a. There is no bounds check, so the caller must ensure a + n
// <= t.size(); `*valeur` is written only on success.
bool chiffres(const std::string& t, std::size_t a, std::size_t n, int* valeur) {
    int v = 0;
    for (std::size_t i = a; i < a + n; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
    }
    *valeur = v;
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date (400-year eras,
// years starting in March).
int64_t joursDepuisCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count in the previous year, which puts the leap day at the year's end.
    // 1970-01-01 becomes year 1969, era 4, year 369 of the era, day 306: 584388 + 135080 - 719468
    // = 0.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted by 399 first to round down.
    const int64_t ere = (y >= 0 ? y : y - 399) / 400;
    const unsigned ye = unsigned(y - ere * 400);
    const unsigned jy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned je = ye * 365 + ye / 4 - ye / 100 + jy;
    return ere * 146097 + int64_t(je) - 719468;
}

// `index` points back into the caller's candidate list, since sorting reorders these entries.
struct Entree {
    int index;
    double t;
    double ev;
};

}  // namespace

// Returns -1 for text that doesn't parse. Whatever follows the seconds and their fraction, such as
// a zone suffix, is ignored, so times compare as written.
double secondesIso(const std::string& t) {
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters; this check makes every fixed index below valid.
    if (t.size() < 19) return -1;
    int an, mois, jour, h, mi, s;
    if (!chiffres(t, 0, 4, &an) || t[4] != '-' || !chiffres(t, 5, 2, &mois) || t[7] != '-' ||
        !chiffres(t, 8, 2, &jour) || (t[10] != 'T' && t[10] != ' ') || !chiffres(t, 11, 2, &h) || t[13] != ':' ||
        !chiffres(t, 14, 2, &mi) || t[16] != ':' || !chiffres(t, 17, 2, &s))
        return -1;
    if (mois < 1 || mois > 12 || jour < 1 || jour > 31) return -1;
    double fraction = 0;
    // Digits add up with falling weights: ".25" gives 2 × 0.1 + 5 × 0.01 = 0.25.
    if (t.size() >= 21 && (t[19] == '.' || t[19] == ',')) {
        double poids = 0.1;
        for (std::size_t i = 20; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            fraction += (t[i] - '0') * poids;
            poids *= 0.1;
        }
    }
    return double(joursDepuisCivil(an, unsigned(mois), unsigned(jour))) * 86400.0 + h * 3600.0 + mi * 60.0 + s +
           fraction;
}

std::vector<std::vector<int>> detecterSeriesHdr(const std::vector<CandidatSerie>& c, double ecartMax) {
    std::vector<Entree> e;
    e.reserve(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        const double t = secondesIso(c[i].dateCapture);
        // The negated test also drops a NaN speed. Skipped photos end up in no series.
        if (t < 0 || !(c[i].vitesse > 0)) continue;
        // Missing values fall back to ISO 100 and aperture 1, which are neutral in the formula
        // below.
        const double I = c[i].iso > 0 ? c[i].iso : 100.0;
        const double N = c[i].ouverture > 0 ? c[i].ouverture : 1.0;
        // One unit is a doubling of exposure: ISO 200, 1 s at aperture 2 gives log2(2 / 4) = -1.
        e.push_back({int(i), t, std::log2(I * double(c[i].vitesse) / 100.0 / (N * N))});
    }
    // Equal times are ordered by path, so shots stamped in the same second get a repeatable order.
    std::stable_sort(e.begin(), e.end(), [&](const Entree& a, const Entree& b) {
        if (a.t != b.t) return a.t < b.t;
        return c[std::size_t(a.index)].chemin < c[std::size_t(b.index)].chemin;
    });
    std::vector<std::vector<int>> series;
    // Pointers into `e`, valid because `e` is no longer changed after the sort.
    std::vector<const Entree*> courante;
    // A run of one photo is dropped, as a series needs at least two.
    const auto fermer = [&] {
        if (courante.size() >= 2) {
            std::vector<int> s;
            for (const Entree* x : courante) s.push_back(x->index);
            series.push_back(std::move(s));
        }
        courante.clear();
    };
    for (const Entree& x : e) {
        if (!courante.empty()) {
            const Entree& dernier = *courante.back();
            // The gap must be strictly below `ecartMax` and is measured from the previous shot, so
            // a series may last longer than that in all.
            bool coupe = !(x.t - dernier.t < ecartMax) ||
                         c[std::size_t(x.index)].boitier != c[std::size_t(dernier.index)].boitier;
            // Compared with every shot of the run, not just the last: after 0, -2, +2, another 0
            // repeats an exposure and opens the next bracket.
            for (std::size_t k = 0; !coupe && k < courante.size(); ++k)
                coupe = std::abs(x.ev - courante[k]->ev) < 0.2;
            if (coupe) fermer();
        }
        courante.push_back(&x);
    }
    // The last run has no following photo to close it.
    fermer();
    return series;
}

std::string cheminSortieHdr(const std::string& source, const std::vector<std::string>& reserves) {
    namespace fs = std::filesystem;
    const fs::path s(source);
    const fs::path base = s.parent_path() / (s.stem().string() + "-HDR");
    // A name is taken if it is in `reserves`, which may not exist on disk yet, or on disk. The
    // link itself is examined, so a dangling symlink counts as taken.
    const auto pris = [&](const std::string& p) {
        if (std::find(reserves.begin(), reserves.end(), p) != reserves.end()) return true;
        std::error_code ec;
        // Only a clear "nothing there" is free: an unreadable status is taken.
        return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
    };
    // The extension is appended as text, so dots in the stem survive: "a.b.cr2" gives
    // "a.b-HDR.dng", then "a.b-HDR-2.dng".
    std::string candidat = base.string() + ".dng";
    for (int n = 2; pris(candidat) && n < 10000; ++n) candidat = base.string() + "-" + std::to_string(n) + ".dng";
    return candidat;
}

std::vector<ResultatHdr> fusionnerSeriesHdr(const std::vector<TacheHdr>& taches, const HdrOptions& options,
                                            const ProgressionHdr& progression, const CancelToken* arret,
                                            const EtapeHdr& etape) {
    const int n = int(taches.size());
    std::vector<ResultatHdr> resultats;
    resultats.reserve(taches.size());
    for (int i = 0; i < n; ++i) {
        const TacheHdr& tache = taches[std::size_t(i)];
        ResultatHdr r;
        r.sortie = tache.sortie;
        // After a cancel the remaining tasks are still walked, each getting its own cancelled
        // result.
        if (cancelRequested(arret)) {
            r.annule = true;
            r.erreur = "fusion annulée";
            resultats.push_back(std::move(r));
            continue;
        }
        if (progression) progression(i, n, std::string());
        std::string erreur;
        bool reussi = false;
        // A supplied `etape` replaces the reservation, merge and writing altogether.
        if (etape) {
            reussi = etape(tache, &erreur, arret);
        } else if (tache.sources.empty()) {
            erreur = "échec de la fusion";
        } else {
            std::optional<SortieReservee> fichier = reserverPremiereLibre(
                tache.sortie, [&] { return cheminSortieHdr(tache.sources.front(), {}); }, &erreur);
            if (fichier) {
                // The reserved path may differ from the one requested, so the result reports the
                // real one.
                r.sortie = fichier->chemin();
                MergeRequest demande;
                demande.mode = MergeMode::Hdr;
                demande.paths = tache.sources;
                demande.hdr = options;
                const MergeOutput sortie = runMerge(
                    demande,
                    [&](const std::string& libelle, int32_t, int32_t) {
                        // The merge's own step counts are dropped; the caller sees the task's
                        // position in the batch with the step's label.
                        if (progression) progression(i, n, libelle);
                    },
                    arret);
                if (sortie.ok) {
                    reussi = writeMergeDng(fichier->descripteur(), sortie, MergeMode::Hdr, &erreur);
                } else {
                    erreur = sortie.error.empty() ? "échec de la fusion" : sortie.error;
                }
                // Kept only on success; otherwise the file made here goes.
                if (reussi) fichier->garder();
            }
        }
        // A cancel raised after the file was written doesn't undo a success, whereas any failure
        // under a raised cancel is reported as a cancel.
        if (cancelRequested(arret) && !reussi) {
            r.annule = true;
            r.erreur = "fusion annulée";
        } else {
            r.ok = reussi;
            r.erreur = reussi ? std::string() : erreur;
        }
        resultats.push_back(std::move(r));
    }
    if (progression) progression(n, n, std::string());
    return resultats;
}

}  // namespace vantorel::merge
