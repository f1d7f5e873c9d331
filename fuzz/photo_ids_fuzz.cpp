// Photo-id drag payloads as another program may drop them: decoded, the ids
// encoded again must give back the same list, and nothing may be reserved
// for a count the bytes cannot hold.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "ui/library/library_model.h"

ARL_FUZZ_SEEDS({
    using vantorel::LibraryModel;
    const auto octets = [](const QByteArray& b) { return b.toStdString(); };
    arl_fuzz::seed("vide", octets(LibraryModel::encodePhotoIds({})));
    arl_fuzz::seed("trois", octets(LibraryModel::encodePhotoIds({1, -1, 9007199254740993LL})));
    arl_fuzz::seed("etendu", octets(QByteArray::fromHex("fffffffe0000000000000001000000000000002a")));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<qint64> ids = vantorel::LibraryModel::decodePhotoIds(octets);
    if (!ids.isEmpty() && vantorel::LibraryModel::decodePhotoIds(vantorel::LibraryModel::encodePhotoIds(ids)) != ids)
        std::abort();
    return 0;
}
