// DNG files with JPEG XL tiles come from anywhere: the structure readers on
// the bytes as a buffer, and the whole rewrite on the bytes as a file. A
// rewrite that succeeds keeps the original bytes and only grows the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ops/dng_jxl.h"

namespace {

const std::string& dngJxlFuzzChemin() {
    static const std::string chemin = "/tmp/arl-dng-jxl-fuzz-" + std::to_string(::getpid()) + ".dng";
    return chemin;
}

}  // namespace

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
    std::FILE* f = std::fopen(dngJxlFuzzChemin().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        const auto copie = reecrireDngJxl(dngJxlFuzzChemin());
        if (copie.size() < size || copie.size() > (size_t(1) << 30)) std::abort();
    } catch (const std::exception& e) {
        if (e.what()[0] == '\0') std::abort();  // every refusal carries its message
    }
    return 0;
}
