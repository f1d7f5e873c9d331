#pragma once
// A gate a test double's work waits at until the test opens it, in place of
// a sleep that hopes the test is done meanwhile: the test sees the work
// held (arrivees, enAttente), does what it tests while it is, then opens.
// Open from the start unless closed. Every wait is bounded, so a gate the
// test forgets to open fails the case instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

namespace arl_essai {

class Porte {
public:
    explicit Porte(bool ouverte = true) : ouverte_(ouverte) {}
    ~Porte() { ouvrir(); }
    Porte(const Porte&) = delete;
    Porte& operator=(const Porte&) = delete;

    void fermer() {
        std::lock_guard<std::mutex> l(m_);
        ouverte_ = false;
    }
    void ouvrir() {
        {
            std::lock_guard<std::mutex> l(m_);
            ouverte_ = true;
        }
        cv_.notify_all();
    }
    // On the double's thread: waits until the gate opens; false when
    // `borne` ran out first.
    bool passer(std::chrono::milliseconds borne = std::chrono::seconds(30)) {
        std::unique_lock<std::mutex> l(m_);
        ++arrivees_;
        ++enAttente_;
        cv_.notify_all();
        const bool ok = cv_.wait_for(l, borne, [this] { return ouverte_; });
        --enAttente_;
        cv_.notify_all();
        return ok;
    }
    // Works that reached the gate so far, and those held at it now.
    int arrivees() const {
        std::lock_guard<std::mutex> l(m_);
        return arrivees_;
    }
    int enAttente() const {
        std::lock_guard<std::mutex> l(m_);
        return enAttente_;
    }
    // Any thread: waits until `n` works have reached the gate (in all);
    // false when `borne` ran out first.
    bool attendreArrivees(int n, std::chrono::milliseconds borne = std::chrono::seconds(30)) const {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, borne, [&] { return arrivees_ >= n; });
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool ouverte_;
    int arrivees_ = 0;
    int enAttente_ = 0;
};

// The kernel's number of the calling thread.
inline pid_t filCourant() { return static_cast<pid_t>(::gettid()); }

// Whether thread `fil` of this process is asleep in the kernel (state S or
// D of /proc): it has entered a blocking wait, on a lock or a condition.
// The proof that a call on that thread now waits for the work it holds.
inline bool filEndormi(pid_t fil) {
    const std::string chemin = "/proc/self/task/" + std::to_string(fil) + "/stat";
    FILE* f = std::fopen(chemin.c_str(), "re");
    if (f == nullptr) return false;
    char ligne[1024] = {};
    const size_t n = std::fread(ligne, 1, sizeof ligne - 1, f);
    std::fclose(f);
    ligne[n] = '\0';
    const char* fin = std::strrchr(ligne, ')');  // the name may hold spaces and parentheses
    return fin != nullptr && fin[1] == ' ' && (fin[2] == 'S' || fin[2] == 'D');
}

// Waits on this thread until thread `fil` is asleep (filEndormi) and stays
// so over two reads; false when `borne` ran out first.
inline bool attendreFilEndormi(pid_t fil, std::chrono::milliseconds borne = std::chrono::seconds(30)) {
    const auto fin = std::chrono::steady_clock::now() + borne;
    while (std::chrono::steady_clock::now() < fin) {
        if (filEndormi(fil) && filEndormi(fil)) return true;
        std::this_thread::yield();
    }
    return false;
}

}  // namespace arl_essai
