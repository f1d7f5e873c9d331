// The automatic crop's settings as any program may have left them in the
// settings store: any bytes read as a settings record. What is read always
// lies within the reading ranges and reads back the same.

#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QJsonDocument>

#include "auto/recadrage_auto.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("reglages", R"({"format":"4x5","persoL":3,"persoH":2,"orientation":"portrait",)"
                               R"("modeYeux":"composition","hauteurYeux":0.4,"margeVisages":0.2,)"
                               R"("surfaceMinimale":0.6,"redresser":true,"garderRecadrages":false})");
    arl_fuzz::seed("hors_bornes", R"({"format":"4X5","hauteurYeux":-7,"persoH":"x","surfaceMinimale":1e308})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::recadrageauto;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const Reglages r = depuisJson(doc.object());
    if (!(r.hauteurYeux >= 0.1 && r.hauteurYeux <= 0.9) || !(r.margeVisages >= 0 && r.margeVisages <= 1) ||
        !(r.surfaceMinimale >= 0.2 && r.surfaceMinimale <= 1) || !(r.persoL >= 0.01) || !(r.persoH >= 0.01))
        std::abort();
    if (!(depuisJson(versJson(r)) == r)) std::abort();
    return 0;
}
