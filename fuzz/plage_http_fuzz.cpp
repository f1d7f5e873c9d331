// The Content-Range checks of the HTTP package transport on arbitrary text:
// never crash, and an accepted range is one the transport can append.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai/installation/transport_reseau_qt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    qint64 decalage = 0, longueur = 0;
    std::memcpy(&decalage, data, 8);
    std::memcpy(&longueur, data + 8, 8);
    if (longueur < -1) longueur = -1;
    const QString plage = QString::fromUtf8(reinterpret_cast<const char*>(data + 16), static_cast<qsizetype>(size - 16));
    qint64 n = -7, total = -7;
    if (vantorel::plagePartielleCoherente(plage, decalage, longueur, &n, &total)) {
        if (n < 1 || decalage < 0 || (longueur != -1 && longueur != n)) std::abort();
        if (total != -1 && total < decalage + n) std::abort();
    } else if (n != -7 || total != -7) {
        std::abort();
    }
    if (vantorel::tailleAnnonceePar416(plage) < -1) std::abort();
    return 0;
}
