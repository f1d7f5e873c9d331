// The name listing a gallery server answers, on arbitrary bytes.

#include <cstdint>

#include "fuzz_support.h"
#include "publish/transport.h"

// Seeds mix CRLF and LF line ends, blank lines, padded names and paths, including lines with
// nothing but a slash.
ARL_FUZZ_SEEDS({
    arl_fuzz::seed("noms.txt", "index.html\r\nma galerie\r\npub/nouvelle\n\n  /x/y/z \n");
    arl_fuzz::seed("vide.txt", "/\n\n\r\n");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList names =
        vantorel::publish::namesInListing(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // A listing without names passes; each name kept must be one path component.
    for (const QString& n : names)
        if (n.isEmpty() || n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\n'))) __builtin_trap();
    return 0;
}
