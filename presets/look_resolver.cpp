/*
 * Answers fixed look names itself and passes the others to one process-wide function behind a
 * mutex. The mutex stays held while that function runs, so a replacement waits for it to return. A
 * per-thread flag, raised during the call, makes re-entry on the same thread return early instead
 * of locking a non-recursive mutex twice.
 */
#include "presets/look_resolver.h"

#include <mutex>

#include "engine/looks/look_profile.h"

namespace vantorel::presets {

namespace {

struct EmplacementResolveur {
    std::mutex verrou;
    ResolveurProfilLook resolveur;
};

// Made on first use, destroyed at exit.
EmplacementResolveur& emplacementResolveur() {
    static EmplacementResolveur e;
    return e;
}

// Set while this thread runs the resolver.
thread_local bool tDansResolveur = false;

struct DrapeauResolveur {
    DrapeauResolveur() { tDansResolveur = true; }
    ~DrapeauResolveur() { tDansResolveur = false; }
    DrapeauResolveur(const DrapeauResolveur&) = delete;
    DrapeauResolveur& operator=(const DrapeauResolveur&) = delete;
};

}  // namespace

void definirResolveurProfilLook(ResolveurProfilLook resolveur) {
    if (tDansResolveur) return;
    EmplacementResolveur& e = emplacementResolveur();
    ResolveurProfilLook ancien;
    {
        std::lock_guard<std::mutex> garde(e.verrou);
        ancien = std::move(e.resolveur);
        e.resolveur = std::move(resolveur);
    }
    // The former function (and what it captured) dies outside the lock.
}

std::string idProfilLookPourNom(const std::string& nom, const std::string& reference) {
    if (nom == "Leica Look on Sony" || nom == "Ardelune profile") return engine::looks::kIdArdelune;
    if (nom == "Sony To Leica V1 [Orvalis]" || nom == "Ardelune RGB") return engine::looks::kIdArdeluneRgb;
    // Must precede the lock, which this thread already holds here; the fixed names above still
    // resolve from inside the resolver.
    if (tDansResolveur) return std::string();
    EmplacementResolveur& e = emplacementResolveur();
    std::lock_guard<std::mutex> garde(e.verrou);
    if (!e.resolveur) return std::string();
    // Built after garde, so the flag drops before the mutex unlocks, on a return and on an
    // exception alike.
    const DrapeauResolveur dedans;
    try {
        return e.resolveur(nom, reference);
    } catch (...) {
        return std::string();
    }
}

}  // namespace vantorel::presets
