#pragma once
// Internal to decode/: the process-wide demosaic lock.

#include <mutex>

namespace vantorel::detail {

// Held around every full-resolution demosaic of the process, never while a
// file is read or unpacked and never for half-size decodes.
std::mutex& verrouDematricage();

}  // namespace vantorel::detail
