// The reader of client selection files on arbitrary bytes.

#include <cstdint>

#include "fuzz_support.h"
#include "publish/selection_file.h"

// Parses the input as a selection file and walks the photos of every list, trapping on an id below
// 1. The second seed aims at that rule with an id of 0 and a photo that has a file but an id of
// 1e300, far beyond any integer type.
ARL_FUZZ_SEEDS({
    arl_fuzz::seed("selection.json",
                   R"({"arl":"selection","v":1,"slug":"s","title":"T","client":"","date":"2026-01-01T00:00:00.000Z",)"
                   R"("lists":[{"name":"Ma sélection","quota":2,"photos":[{"id":3,"n":1,"f":"a.jpg","c":"x"}]}]})");
    arl_fuzz::seed("sans_id.json", R"({"arl":"selection","v":1,"lists":[{"name":"","photos":[{"id":0},{"file":"b","id":1e300}]}]})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vantorel::gallery::ImportedSelection s =
        vantorel::gallery::parseSelection(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    int photos = 0;
    for (const auto& l : s.lists)
        for (const auto& p : l.photos) {
            // Holds for every photo returned, whatever the text gave as its id.
            if (p.id < 1) __builtin_trap();
            ++photos;
        }
    (void)photos;
    return 0;
}
