/*
 * Creates an output file under a name nothing held, notes its device and inode numbers, and on
 * destruction unlinks the name if the file was not kept and the name still leads to that inode.
 */
#include "merge/sortie_reservee.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vantorel::merge {

std::optional<SortieReservee> SortieReservee::creer(const std::string& chemin, std::string* erreur) {
    const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Saved before the message is built, since those calls may change errno, and restored for
        // callers that test for EEXIST.
        const int e = errno;
        if (erreur)
            *erreur = (e == EEXIST ? "le fichier existe déjà : " : "impossible de créer le fichier : ") + chemin + " (" +
                      std::strerror(e) + ")";
        errno = e;
        return std::nullopt;
    }
    struct stat st {};
    ::fstat(fd, &st);
    return SortieReservee(chemin, fd, st.st_dev, st.st_ino);
}

SortieReservee::SortieReservee(SortieReservee&& autre) noexcept
    : chemin_(std::move(autre.chemin_)), fd_(autre.fd_), dev_(autre.dev_), ino_(autre.ino_), garde_(autre.garde_) {
    // With fd_ at −1 the moved-from destructor returns at once, so one object alone closes and
    // removes the file.
    autre.fd_ = -1;
    autre.garde_ = true;
}

SortieReservee::~SortieReservee() {
    if (fd_ < 0) return;
    if (!garde_) {
        struct stat st {};
        if (::lstat(chemin_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(chemin_.c_str());
    }
    ::close(fd_);
}

}  // namespace vantorel::merge
