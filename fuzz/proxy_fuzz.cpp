// Proxy files lie in a folder other programs can write: the header reader and
// the whole-file reader on arbitrary bytes. A file that reads must hold
// exactly the image its header declares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/proxy/proxy_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string erreur;
    const auto entete = vantorel::proxy::detail::lireEnteteOctets(data, size, &erreur);
    vantorel::proxy::EnteteProxy lu;
    const auto image = vantorel::proxy::detail::lireProxyOctets(data, size, &lu, &erreur);
    if (image) {
        if (!entete || image->width != lu.largeur || image->height != lu.hauteur || image->channels != 3 ||
            image->pixels.size() != size_t(lu.largeur) * size_t(lu.hauteur) * 3)
            std::abort();
    } else if (erreur.empty()) {
        std::abort();  // every refusal carries its message
    }
    return 0;
}
