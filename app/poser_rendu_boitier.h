#pragma once
// The camera-rendering switch of a closed catalogue: every eligible photo
// moves to render version 13 in one batch, after checks that nobody else
// has the file open, that its SQLite journal is empty and that it is the
// same file from the first check to the write, with a verified backup made
// by the catalogue store before the first row changes. Calling thread,
// before any event loop.

#include <QString>

#include <cstdint>
#include <ostream>
#include <string>

namespace vantorel::demarrage {

// Exit codes: 0 written, or a dry run or nothing to change without refusal;
// 2 not an existing regular file, a symbolic link, a second hard link or an
// unreadable catalogue; 3 a photo refused (nothing written); 4 another
// process has the catalogue open, its journal holds data or it changed
// during the preparation; 5 the openers cannot be established, or the
// catalogue cannot be opened for writing or written. `essai`: a dry run.
int runPoserRenduBoitier(const QString& catalogue, bool essai);

// The same, writing to the given streams.
int runPoserRenduBoitier(const QString& catalogue, bool essai, std::ostream& sortie, std::ostream& erreurs);

// Whether another process has the catalogue at the canonical path, its
// "-wal" or its "-shm" open (every descriptor of every other process, read
// from /proc), or holds its writer's lock: 0 no, 4 yes ("Catalogue ouvert
// par un autre processus, bascule refusée."), 5 when it cannot be
// established, a process whose descriptors cannot be read included
// ("Contrôle des ouvertures du catalogue impossible."). Kernel threads,
// which hold no files, are passed over. Prints its message on `erreurs`.
int controlerOuverturesCatalogue(const std::string& cheminCanonique, std::ostream& erreurs);

}  // namespace vantorel::demarrage
