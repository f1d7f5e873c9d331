#pragma once
// Files named from outside (settings, environment variables, catalogue
// folders): bounded reading of regular files, and replacing a file without
// ever writing through a link planted at its name. Any thread.

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace vantorel::engine {

enum class LectureFichier {
    ok,
    illisible,  // missing, not a regular file (FIFO, device, folder...) or a read error
    tropGrand,  // more than the bound, or grew past it while read
};

// The whole content of the regular file at chemin when it holds at most max
// bytes. The file is opened without blocking, so a FIFO or a device under
// that name is refused at once instead of stalling the caller, and it is
// checked on the opened descriptor: the file read is the file checked. A
// sparse file is refused by its size before anything is read. contenu is
// emptied on failure; etat (when not null) receives the file's status.
LectureFichier lireFichierRegulier(const std::string& chemin, std::size_t max, std::string& contenu,
                                   struct ::stat* etat = nullptr);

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
