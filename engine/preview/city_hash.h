#pragma once
// CityHash64 in its version 1.0 form (the CityHash 1.0.x releases, not 1.1,
// whose results differ for inputs of up to 64 bytes). A stable 64-bit hash
// for names of cached files; never a security hash. Any thread.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantorel {

uint64_t cityHash64(const void* octets, size_t taille);
inline uint64_t cityHash64(std::string_view texte) { return cityHash64(texte.data(), texte.size()); }

}  // namespace vantorel
