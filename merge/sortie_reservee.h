#pragma once
// An output file created exclusively (never an existing name, never through
// a link), removed again unless kept: a merge writes into the file it
// created and, on failure or stop, removes only that file.

#include <sys/types.h>

#include <optional>
#include <string>

namespace vantorel::merge {

class SortieReservee {
public:
    // Creates `chemin` with O_CREAT | O_EXCL | O_NOFOLLOW. Nothing, with the
    // French reason in *erreur (may be null) and errno set, when it cannot;
    // errno EEXIST when the name is taken.
    static std::optional<SortieReservee> creer(const std::string& chemin, std::string* erreur);

    SortieReservee(SortieReservee&& autre) noexcept;
    SortieReservee& operator=(SortieReservee&&) = delete;
    SortieReservee(const SortieReservee&) = delete;
    // Closes; removes the file unless kept, and only while the name still
    // leads to the file created here.
    ~SortieReservee();

    const std::string& chemin() const { return chemin_; }
    int descripteur() const { return fd_; }
    // The file stays once closed.
    void garder() { garde_ = true; }

private:
    SortieReservee(std::string chemin, int fd, dev_t dev, ino_t ino) : chemin_(std::move(chemin)), fd_(fd), dev_(dev), ino_(ino) {}
    std::string chemin_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool garde_ = false;
};

// Reserves the first free name that `suivant` proposes: `chemin` first,
// then suivant() each time the name is taken (at most 100 names).
template <class Suivant>
std::optional<SortieReservee> reserverPremiereLibre(std::string chemin, const Suivant& suivant, std::string* erreur);

}  // namespace vantorel::merge

#include <cerrno>

namespace vantorel::merge {

template <class Suivant>
std::optional<SortieReservee> reserverPremiereLibre(std::string chemin, const Suivant& suivant, std::string* erreur) {
    for (int essai = 0; essai < 100; ++essai) {
        std::optional<SortieReservee> s = SortieReservee::creer(chemin, erreur);
        if (s || errno != EEXIST) return s;
        std::string autre = suivant();
        if (autre == chemin) return std::nullopt;
        chemin = std::move(autre);
    }
    return std::nullopt;
}

}  // namespace vantorel::merge
