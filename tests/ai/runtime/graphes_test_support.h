#pragma once
// The ONNX graphs the build writes for these tests (tests/data/onnx), and
// scratch folders that go with the test.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <system_error>
#include <time.h>
#include <unistd.h>

#include "tests/support/chemin_construction.h"

namespace vantorel::ai::essai {

// A run stopped while it ran: its answer, its message, and the time from the
// stop to its end.
struct RunArretee {
    bool ok = true;
    std::string message;
    double secondesApresArret = 0;
};

// The processor time this process has used, in seconds.
inline double secondesProcesseur() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Starts lancer(&arret, &progression, &message) on a thread, asks its stop
// (an Arret with demander()) once its progress has reached 2 and the run
// has since used `complet / 8` seconds of processor time, its work under
// way (a loaded machine stretches the wall time, not the work), and halves
// that share for a new run while runs end before it; always joins. Empty
// when every run ended first.
template <class Arret, class Lancer>
std::optional<RunArretee> arreterPendantLExecution(double complet, Lancer lancer) {
    for (double part = complet / 8; part > 1e-4; part /= 2) {
        Arret arret;
        std::atomic<int> progression{0};
        std::atomic<bool> fini{false};
        RunArretee r;
        r.message = "x";
        std::thread t([&] {
            r.ok = lancer(&arret, &progression, &r.message);
            fini = true;
        });
        while (progression.load() < 2 && !fini.load()) std::this_thread::yield();
        const double debut = secondesProcesseur();
        while (!fini.load() && secondesProcesseur() - debut < part)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const bool finiAvant = fini.load();
        const auto demande = std::chrono::steady_clock::now();
        arret.demander();
        t.join();
        if (finiAvant) continue;
        r.secondesApresArret = std::chrono::duration<double>(std::chrono::steady_clock::now() - demande).count();
        return r;
    }
    return std::nullopt;
}

inline std::string graphe(const std::string& nom) {
    return vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/" + nom;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class DossierTemporaire {
public:
    explicit DossierTemporaire(const std::string& nom) {
        chemin_ = std::filesystem::temp_directory_path() /
                  ("arl-ia-" + nom + "-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(chemin_);
    }
    ~DossierTemporaire() {
        std::error_code ec;
        std::filesystem::remove_all(chemin_, ec);
    }
    const std::filesystem::path& chemin() const { return chemin_; }
    std::string operator/(const std::string& nom) const { return (chemin_ / nom).string(); }

private:
    std::filesystem::path chemin_;
};

// Copies a built graph to `destination` (parents made).
inline void copierGraphe(const std::string& nom, const std::string& destination) {
    std::filesystem::create_directories(std::filesystem::path(destination).parent_path());
    std::filesystem::copy_file(graphe(nom), destination, std::filesystem::copy_options::overwrite_existing);
}

// Sets an environment variable for the scope of the object, then restores it.
class Environnement {
public:
    Environnement(const char* nom, const char* valeur) : nom_(nom) {
        if (const char* v = std::getenv(nom)) {
            avait_ = true;
            ancien_ = v;
        }
        if (valeur != nullptr)
            ::setenv(nom, valeur, 1);
        else
            ::unsetenv(nom);
    }
    ~Environnement() {
        if (avait_)
            ::setenv(nom_, ancien_.c_str(), 1);
        else
            ::unsetenv(nom_);
    }

private:
    const char* nom_;
    bool avait_ = false;
    std::string ancien_;
};

}  // namespace vantorel::ai::essai
