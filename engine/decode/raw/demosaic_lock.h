#pragma once
// Internal to decode/: the process-wide demosaic lock.

#include <shared_mutex>

namespace vantorel::detail {

// Held shared around every full-resolution demosaic of the process (each
// decode has its own LibRaw object and planes, so they run side by side),
// never while a file is read or unpacked and never for half-size decodes.
// Whoever holds it exclusively holds new full-resolution demosaics back.
std::shared_mutex& verrouDematricage();

}  // namespace vantorel::detail
