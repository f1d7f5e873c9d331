#pragma once
// The session cache's own vocabulary, for the facade and its tests: the file
// state and the key text a request is cached under, and counts that show
// what the fallback memory did.

#include <cstdint>
#include <string>

#include "ai/tenseur.h"

namespace vantorel::ai {

// A file's size and last-write time (nanoseconds since 1970, UTC); zeros
// when it cannot be read.
struct EtatFichier {
    uint64_t taille = 0;
    int64_t ecriture = 0;
};
EtatFichier etatDuFichier(const std::string& chemin);

// The cache key of a request: path, size, write time, backend name, thread
// count, format, specialisation and `extra` (the compute units, then "\n" and
// the options' suffix when there is one), joined by "\n".
std::string cleDeSession(const std::string& chemin, const EtatFichier& etat, Backend backend, int fils,
                         bool mlProgram, bool rapide, const std::string& extra);

// Requests whose fallback is remembered; CoreML sessions attempted since the
// process began.
std::size_t nombreDeReplisRetenus();
uint64_t nombreDeTentativesCoreMl();

}  // namespace vantorel::ai
