#pragma once
// The face indexing run: a list of photo files walked in order, each
// recognised by a content fingerprint so that a file already in the people
// index is skipped, the others analysed and recorded with their faces. A
// stopped or failed run keeps what it recorded; the next resumes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "people/analyse_visages.h"

namespace vantorel::people {

class IndexPersonnes;

// 64 lower-case hex digits: the SHA-256 of the file's size (8 bytes,
// little-endian), its first MiB and its last MiB (a file of at most 2 MiB
// whole). Empty with "fichier illisible : " path when the file is not a
// readable regular file or shrinks while read. Any thread.
std::string empreinteFichier(const std::string& chemin, std::string* erreur);

struct EntreeIndexation {
    std::string chemin;
    int64_t photoId = 0;  // catalogue photo id
};

struct BilanIndexation {
    int32_t examinees = 0;     // entries taken up
    int32_t dejaIndexees = 0;  // skipped: fingerprint already in the index
    int32_t enregistrees = 0;  // analysed and recorded
    int32_t echecs = 0;
    int32_t visages = 0;       // faces recorded
    bool annulee = false;      // stopped on the flag
    double secondesAnalyse = 0;
    std::vector<std::string> erreurs;  // one per failure, in entry order
};

// One run at a time, on one thread with its index connection and analysis
// function; only `arret` is touched from other threads.
class Indexeur {
public:
    // The index stays open and outlives the run; `analyse` may be empty
    // (every entry to analyse then fails with "aucun analyseur").
    Indexeur(IndexPersonnes& index, FonctionAnalyse analyse);

    // Clears `arret`, then takes the entries in order, checking `arret`
    // before each: the photo under analysis is finished and recorded first.
    // `progression` (when set) gets (entries done, total) after each entry.
    BilanIndexation indexer(const std::vector<EntreeIndexation>& entrees,
                            const std::function<void(int, int)>& progression);

    std::atomic<bool> arret{false};

private:
    IndexPersonnes& index_;
    FonctionAnalyse analyse_;
};

}  // namespace vantorel::people
