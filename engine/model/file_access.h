#pragma once
// Files named from outside (settings, environment variables, catalogue
// folders): bounded reading of regular files, and replacing a file without
// ever writing through a link planted at its name. Any thread.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantorel::engine {

// An open regular file named from outside: its descriptor (closed with the
// object), its size when it was opened and its status. Move-only.
class FichierRegulier {
public:
    FichierRegulier() = default;
    FichierRegulier(int fd, const struct ::stat& etat) : fd_(fd), etat_(etat) {}
    ~FichierRegulier();
    FichierRegulier(FichierRegulier&& autre) noexcept;
    FichierRegulier& operator=(FichierRegulier&& autre) noexcept;
    FichierRegulier(const FichierRegulier&) = delete;
    FichierRegulier& operator=(const FichierRegulier&) = delete;

    bool ouvert() const { return fd_ >= 0; }
    int descripteur() const { return fd_; }
    std::uint64_t taille() const { return std::uint64_t(etat_.st_size); }
    const struct ::stat& etat() const { return etat_; }
    // Gives the descriptor away (to a QFile, a FILE*...): the caller closes it.
    int liberer();

private:
    int fd_ = -1;
    struct ::stat etat_ {};
};

enum class LectureFichier {
    ok,
    illisible,  // missing, not a regular file (FIFO, device, folder...) or a read error
    tropGrand,  // more than the bound, or grew past it while read
};

enum class LiensSymboliques {
    suivis,    // a link at the name is followed to its target (which must be a regular file)
    refuses,   // a link at the name is refused (O_NOFOLLOW): where reading a link is not the job
};

// Opens the file at chemin for reading when it is a regular file of at most
// max bytes. It is opened with O_NONBLOCK, so a FIFO or a device under that
// name is refused at once instead of stalling the caller, checked with fstat
// on the descriptor (the file read is the file checked), then O_NONBLOCK is
// cleared for ordinary reads. Returns a closed object on failure, with etat
// set to illisible or tropGrand and raison (when not null) to a French reason.
FichierRegulier ouvrirFichierRegulier(const std::string& chemin, std::uint64_t max, LectureFichier* etat = nullptr,
                                      std::string* raison = nullptr,
                                      LiensSymboliques liens = LiensSymboliques::suivis);

// The whole content of the regular file at chemin when it holds at most max
// bytes. The file is opened without blocking, so a FIFO or a device under
// that name is refused at once instead of stalling the caller, and it is
// checked on the opened descriptor: the file read is the file checked. A
// sparse file is refused by its size before anything is read. contenu is
// emptied on failure; etat (when not null) receives the file's status, and
// raison (when not null) the French reason of a failure, as
// ouvrirFichierRegulier gives it.
LectureFichier lireFichierRegulier(const std::string& chemin, std::size_t max, std::string& contenu,
                                   struct ::stat* etat = nullptr, std::string* raison = nullptr);

enum class EcritureFichier {
    ok,
    creationImpossible,  // the folder or the new file could not be made
    ecritureImpossible,  // writing, syncing or renaming failed (a full disk...)
};

// Replaces the file at chemin with the bytes. They go to a new file created
// exclusively beside it, synced, then renamed over the name: a symbolic link
// planted at the name is replaced, never followed, and a reader sees the old
// file or the whole new one. Missing folders are created with their parent's
// permissions less group and other write (so never writable by others,
// whatever the umask); the file gets its folder's read permissions, owner
// write only. On failure nothing is left behind and raison (when not null)
// receives the system's reason.
EcritureFichier remplacerFichier(const std::string& chemin, const void* octets, std::size_t taille,
                                 std::string* raison);

}  // namespace vantorel::engine
