#pragma once
// Shared by the people tests: a private scratch folder, files written in
// code, faces to record, and a second raw SQLite connection to look at what
// the index wrote.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "people/index_personnes.h"

namespace vantorel::people::essai {

// A fresh folder under the system's temporary folder, removed afterwards.
class Dossier {
public:
    Dossier() {
        std::string modele = (std::filesystem::temp_directory_path() / "arl-personnes-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) std::abort();
        chemin_ = modele;
    }
    ~Dossier() {
        std::error_code ec;
        std::filesystem::remove_all(chemin_, ec);
    }
    Dossier(const Dossier&) = delete;
    Dossier& operator=(const Dossier&) = delete;
    std::string operator/(const std::string& nom) const { return (chemin_ / nom).string(); }
    const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::filesystem::path chemin_;
};

inline void ecrireOctets(const std::string& chemin, const std::string& octets) {
    std::ofstream(chemin, std::ios::binary | std::ios::trunc).write(octets.data(), std::streamsize(octets.size()));
}

inline std::string lireOctets(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// n pseudo-random bytes of a seed.
inline std::string octetsAleatoires(std::size_t n, uint32_t graine) {
    std::mt19937 gen(graine);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen() & 0xff);
    return s;
}

// A face of the given vector, box and points derived from `k`.
inline Visage visage(std::vector<float> vecteur, int k = 0) {
    Visage v;
    v.x0 = 0.1f + 0.01f * float(k);
    v.y0 = 0.2f;
    v.x1 = 0.3f;
    v.y1 = 0.4f;
    for (int i = 0; i < 10; ++i) v.points[std::size_t(i)] = 0.05f * float(i + 1);
    v.vecteur = std::move(vecteur);
    v.qualite = 0.75f;
    return v;
}

inline PhotoIndexee photo(int64_t photoId, const std::string& empreinte) {
    PhotoIndexee p;
    p.photoId = photoId;
    p.chemin = "/photos/" + std::to_string(photoId) + ".jpg";
    p.empreinte = empreinte;
    return p;
}

// A 64-digit fingerprint made from a number.
inline std::string empreinte(int n) {
    std::string e(64, '0');
    const std::string chiffres = std::to_string(n);
    e.replace(64 - chiffres.size(), chiffres.size(), chiffres);
    return e;
}

// The 2-D unit vector at `degres`.
inline std::vector<float> angle(double degres) {
    const double r = degres * M_PI / 180.0;
    return {float(std::cos(r)), float(std::sin(r))};
}

// What a child process reported, how it ended and what it used.
struct Enfant {
    std::string rapport;
    int statut = -1;
    struct rusage usage {};
};

// Runs travail() in a forked child, which writes its answer back and exits.
inline Enfant dansUnEnfant(const std::function<std::string()>& travail) {
    Enfant e;
    int tube[2];
    if (::pipe(tube) != 0) return e;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(tube[0]);
        const std::string rapport = travail();
        [[maybe_unused]] const ssize_t n = ::write(tube[1], rapport.data(), rapport.size());
        ::_exit(0);
    }
    ::close(tube[1]);
    char tampon[512];
    for (ssize_t n; pid > 0 && (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) e.rapport.append(tampon, std::size_t(n));
    ::close(tube[0]);
    if (pid > 0) ::wait4(pid, &e.statut, 0, &e.usage);
    return e;
}

inline bool finiSansErreur(const Enfant& e) { return WIFEXITED(e.statut) && WEXITSTATUS(e.statut) == 0; }

// A person as "name state faces confirmed", or "absente".
inline std::string fiche(const IndexPersonnes& index, int64_t id) {
    Personne p;
    if (!index.personne(id, &p)) return "absente";
    return p.nom + " " + std::to_string(p.etat) + " " + std::to_string(p.nbVisages) + " " +
           std::to_string(p.nbConfirmes);
}

// A second connection on an index file, for the tests' own queries.
class Brut {
public:
    explicit Brut(const std::string& chemin) { sqlite3_open_v2(chemin.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    ~Brut() { sqlite3_close_v2(db_); }
    Brut(const Brut&) = delete;
    Brut& operator=(const Brut&) = delete;
    sqlite3* db() const { return db_; }
    // The first column of every row, as text.
    std::vector<std::string> colonne(const std::string& sql) const {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.push_back(t != nullptr ? t : "NULL");
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string valeur(const std::string& sql) const {
        const auto v = colonne(sql);
        return v.empty() ? std::string() : v.front();
    }
    bool exec(const std::string& sql) const { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace vantorel::people::essai
