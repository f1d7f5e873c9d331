#include "engine/compute/block_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace vantorel::engine {

namespace {

using Horloge = std::chrono::steady_clock;

struct Bloc {
    void* p = nullptr;
    std::size_t longueur = 0;
    Horloge::time_point garde;
};

struct Cache {
    std::mutex mutex;
    std::condition_variable reveil;
    std::map<std::uintptr_t, Bloc> blocs;  // by address, adjacent ones merged
    std::size_t octets = 0;
    std::size_t plafond = std::size_t{1} << 30;
    Horloge::duration delai = std::chrono::seconds(20);
    bool concierge = false;  // the idle-trimming thread runs
};

// Never destroyed: blocks may be freed by static destructors and by threads
// still running at exit.
Cache& cache() {
    static Cache* c = new Cache;
    return *c;
}

void demapper(const std::vector<Bloc>& blocs) {
    for (const Bloc& b : blocs) munmap(b.p, b.longueur);
}

std::uintptr_t adresse(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Moves out the blocks kept longest ago until the cache holds at most
// `plafond` bytes, or, with `avant`, every block kept before it. Caller
// holds the lock.
void rogner(Cache& c, std::size_t plafond, std::vector<Bloc>& sortis,
            std::optional<Horloge::time_point> avant = std::nullopt) {
    while (!c.blocs.empty()) {
        auto plusVieux = c.blocs.begin();
        for (auto it = c.blocs.begin(); it != c.blocs.end(); ++it)
            if (it->second.garde < plusVieux->second.garde) plusVieux = it;
        const bool trop = c.octets > plafond;
        const bool expire = avant && plusVieux->second.garde <= *avant;
        if (!trop && !expire) break;
        c.octets -= plusVieux->second.longueur;
        sortis.push_back(plusVieux->second);
        c.blocs.erase(plusVieux);
    }
}

// Unmaps the blocks left idle for the delay; sleeps while the cache is empty.
void concierge(Cache& c) {
    std::unique_lock<std::mutex> lock(c.mutex);
    for (;;) {
        if (c.blocs.empty()) {
            c.reveil.wait(lock);
            continue;
        }
        std::vector<Bloc> sortis;
        rogner(c, c.plafond, sortis, Horloge::now() - c.delai);
        if (!sortis.empty()) {
            lock.unlock();
            demapper(sortis);
            lock.lock();
            continue;
        }
        Horloge::time_point prochain = Horloge::time_point::max();
        for (const auto& [a, b] : c.blocs) prochain = std::min(prochain, b.garde + c.delai);
        c.reveil.wait_until(lock, prochain);
    }
}

// Moves kept blocks, in the order given, into [bloc + fait, bloc +
// longueur): their pages move, uncopied; the last one moved is split when
// longer than the room left, its remainder staying kept. Returns how many
// bytes of the block are then kept pages. Caller holds the lock.
std::size_t rassembler(Cache& c, const std::vector<std::map<std::uintptr_t, Bloc>::iterator>& blocs, char* bloc,
                       std::size_t fait, std::size_t longueur, std::vector<Bloc>& sortis) {
    for (const auto& it : blocs) {
        const Bloc b = it->second;
        const std::size_t pris = std::min(b.longueur, longueur - fait);
        if (pris == 0) break;
        if (mremap(b.p, pris, pris, MREMAP_MAYMOVE | MREMAP_FIXED, bloc + fait) == MAP_FAILED) break;
        c.blocs.erase(it);
        c.octets -= b.longueur;
        if (pris < b.longueur) {
            const Bloc reste{static_cast<char*>(b.p) + pris, b.longueur - pris, b.garde};
            try {
                c.blocs.emplace(adresse(reste.p), reste);
                c.octets += reste.longueur;
            } catch (const std::bad_alloc&) {
                sortis.push_back(reste);
            }
        }
        fait += pris;
    }
    return fait;
}

}  // namespace

void* mapperAligne(std::size_t longueur) noexcept {
    constexpr std::size_t kGrande = std::size_t{2} << 20;
    void* brut = mmap(nullptr, longueur + kGrande, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (brut == MAP_FAILED) return nullptr;
    const std::uintptr_t debut = adresse(brut);
    const std::uintptr_t aligne = (debut + kGrande - 1) & ~(std::uintptr_t{kGrande} - 1);
    if (aligne > debut) munmap(brut, aligne - debut);
    const std::size_t queue = (debut + longueur + kGrande) - (aligne + longueur);
    if (queue > 0) munmap(reinterpret_cast<void*>(aligne + longueur), queue);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligne), longueur, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligne);
}

void* reprendreBloc(std::size_t longueur, std::size_t* frais) noexcept {
    if (frais != nullptr) *frais = 0;
    if (longueur < kBlocGardableMin) return nullptr;
    Cache& c = cache();
    std::vector<Bloc> sortis;
    std::unique_lock<std::mutex> lock(c.mutex);
    // The shortest block that fits, the most recently kept among equals; a
    // longer one is split, its remainder staying kept.
    auto meilleur = c.blocs.end();
    for (auto it = c.blocs.begin(); it != c.blocs.end(); ++it) {
        const Bloc& b = it->second;
        if (b.longueur < longueur) continue;
        if (meilleur == c.blocs.end() || b.longueur < meilleur->second.longueur ||
            (b.longueur == meilleur->second.longueur && b.garde > meilleur->second.garde))
            meilleur = it;
    }
    if (meilleur == c.blocs.end()) {
        // None fits: the longest kept blocks, a few at most, grown in place
        // where the addresses after them are free; a block that is part of
        // a larger mapping, or ends where another begins, cannot grow.
        std::vector<std::map<std::uintptr_t, Bloc>::iterator> parLongueur;
        try {
            for (auto it = c.blocs.begin(); it != c.blocs.end(); ++it) parLongueur.push_back(it);
        } catch (const std::bad_alloc&) {
            parLongueur.clear();
        }
        std::sort(parLongueur.begin(), parLongueur.end(),
                  [](const auto& a, const auto& b) { return a->second.longueur > b->second.longueur; });
        // The other kept blocks then move into the grown part, as below:
        // every kept page is used before a fresh one.
        for (std::size_t i = 0; i < parLongueur.size() && i < 4; ++i) {
            const Bloc b = parLongueur[i]->second;
            if (mremap(b.p, b.longueur, longueur, 0) == MAP_FAILED) continue;
            c.blocs.erase(parLongueur[i]);
            c.octets -= b.longueur;
            parLongueur.erase(parLongueur.begin() + std::ptrdiff_t(i));
            const std::size_t fait = rassembler(c, parLongueur, static_cast<char*>(b.p), b.longueur, longueur, sortis);
            lock.unlock();
            demapper(sortis);
            if (frais != nullptr) *frais = longueur - fait;
            return b.p;
        }
        // Otherwise the kept blocks, longest first, moved side by side into
        // one new mapping of the length asked: their pages move with them,
        // uncopied, and only the rest of it is fresh. The last one moved may
        // be split, its remainder staying kept.
        if (!parLongueur.empty()) {
            if (char* bloc = static_cast<char*>(mapperAligne(longueur))) {
                const std::size_t fait = rassembler(c, parLongueur, bloc, 0, longueur, sortis);
                // Nothing moved: a fresh block, in the place of kept ones.
                if (fait == 0) {
                    try {
                        rogner(c, c.octets > longueur ? c.octets - longueur : 0, sortis);
                    } catch (const std::bad_alloc&) {
                    }
                }
                lock.unlock();
                demapper(sortis);
                if (frais != nullptr) *frais = longueur - fait;
                return bloc;
            }
        }
        // No room for one: as many bytes kept longest ago go, so that the
        // fresh mapping the caller tries next takes their place instead of
        // adding to them.
        try {
            rogner(c, c.octets > longueur ? c.octets - longueur : 0, sortis);
        } catch (const std::bad_alloc&) {
        }
        lock.unlock();
        demapper(sortis);
        return nullptr;
    }
    const Bloc pris = meilleur->second;
    c.blocs.erase(meilleur);
    c.octets -= pris.longueur;
    if (pris.longueur > longueur) {
        Bloc reste{static_cast<char*>(pris.p) + longueur, pris.longueur - longueur, pris.garde};
        try {
            c.blocs.emplace(adresse(reste.p), reste);
            c.octets += reste.longueur;
        } catch (const std::bad_alloc&) {
            munmap(reste.p, reste.longueur);
        }
    }
    return pris.p;
}

void garderBloc(void* bloc, std::size_t longueur) noexcept {
    if (bloc == nullptr) return;
    Cache& c = cache();
    std::vector<Bloc> sortis;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (longueur < kBlocGardableMin || longueur > c.plafond) {
            munmap(bloc, longueur);
            return;
        }
        Bloc b{bloc, longueur, Horloge::now()};
        // Merged with the kept blocks just before and just after it, so that
        // the parts of a split block make it whole again.
        auto suivant = c.blocs.lower_bound(adresse(bloc));
        if (suivant != c.blocs.begin()) {
            auto precedent = std::prev(suivant);
            if (adresse(precedent->second.p) + precedent->second.longueur == adresse(bloc)) {
                b.p = precedent->second.p;
                b.longueur += precedent->second.longueur;
                c.octets -= precedent->second.longueur;
                c.blocs.erase(precedent);
            }
        }
        if (suivant != c.blocs.end() && adresse(bloc) + longueur == suivant->first) {
            b.longueur += suivant->second.longueur;
            c.octets -= suivant->second.longueur;
            c.blocs.erase(suivant);
        }
        try {
            c.blocs.emplace(adresse(b.p), b);
            c.octets += b.longueur;
            rogner(c, c.plafond, sortis);
        } catch (const std::bad_alloc&) {
            sortis.push_back(b);  // no room to list it: not kept
        }
        if (!c.concierge) {
            try {
                std::thread(concierge, std::ref(c)).detach();
                c.concierge = true;
            } catch (const std::system_error&) {
                // No thread: the cap alone bounds the cache; tried again later.
            }
        }
        c.reveil.notify_one();
    }
    demapper(sortis);
}

EtatBlocsGardes etatBlocsGardes() {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return {c.blocs.size(), c.octets, c.plafond};
}

void plafonnerBlocsGardes(std::size_t octets) {
    Cache& c = cache();
    std::vector<Bloc> sortis;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.plafond = octets;
        rogner(c, octets, sortis);
    }
    demapper(sortis);
}

void fixerDelaiBlocsGardes(std::chrono::milliseconds delai) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.delai = delai;
    c.reveil.notify_one();
}

void viderBlocsGardes() {
    Cache& c = cache();
    std::vector<Bloc> sortis;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        for (const auto& [a, b] : c.blocs) sortis.push_back(b);
        c.blocs.clear();
        c.octets = 0;
    }
    demapper(sortis);
}

void rendreBlocsGardes(std::size_t octets) {
    Cache& c = cache();
    std::vector<Bloc> sortis;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        rogner(c, c.octets > octets ? c.octets - octets : 0, sortis);
    }
    demapper(sortis);
}

}  // namespace vantorel::engine
