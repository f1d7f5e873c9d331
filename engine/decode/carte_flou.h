#pragma once
// Loading depth-map files into CarteFlou records, with a process-wide cache
// of the last three files.

#include <memory>
#include <string>

#include "engine/model/depth_map.h"

namespace vantorel::engine::ops {

// A usable map: sizes of at least 1 and largeur * hauteur depths. Null is not.
bool carteFlouValide(const CarteFlou* carte);

// The depth map stored in the grey PNG file at chemin: largeur, hauteur and
// profondeurs from the file, empreinte the FNV-1a 64 of the very bytes that
// were decoded, mediane their upper median. A file whose path, size and
// modification time match one of the three most recently used entries is
// not read again. Null for an empty path, a missing or unreadable file,
// anything but a regular file (read without blocking, at most
// kCarteProfondeurOctetsMax bytes) and an invalid map; the cache is then
// left as it was. Never throws for a bad file; reports no message. Any
// thread: one mutex guards the cache, never held while a file is read.
std::shared_ptr<const CarteFlou> chargerCarteFlou(const std::string& chemin);

}  // namespace vantorel::engine::ops
