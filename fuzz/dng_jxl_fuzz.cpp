// DNG files with JPEG XL tiles come from anywhere: the structure readers on
// the bytes as a buffer, and the whole rewrite, at full or half size, on the
// bytes as a file. A rewrite that succeeds keeps the original bytes and only
// grows the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/decode/dng_jxl.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    const std::vector<uint8_t> octets(data, data + size);
    if (size >= 8) {
        const bool be = data[0] == 'M';
        try {
            const uint32_t pos = be ? uint32_t(data[4]) << 24 | uint32_t(data[5]) << 16 | uint32_t(data[6]) << 8 | data[7]
                                    : uint32_t(data[7]) << 24 | uint32_t(data[6]) << 16 | uint32_t(data[5]) << 8 | data[4];
            for (const auto& [tag, entree] : lireIfd(octets, be, pos)) {
                if (entree.position > size) std::abort();
                try {
                    lireValeursTag(octets, be, entree);
                } catch (const std::runtime_error&) {
                }
            }
        } catch (const std::runtime_error&) {
        }
    }
    const std::filesystem::path chemin = arl_fuzz::scratchDir() / "entree.dng";
    if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
    try {
        // Whole or half size, by the last byte.
        const bool demi = size > 0 && (data[size - 1] & 1) != 0;
        const auto copie = reecrireDngJxl(chemin.string(), demi);
        if (copie.size() < size || copie.size() > (size_t(1) << 30)) std::abort();
    } catch (const std::exception& e) {
        if (e.what()[0] == '\0') std::abort();  // every refusal carries its message
    }
    return 0;
}
