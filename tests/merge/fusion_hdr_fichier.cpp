// An HDR merge of bracketed photos written as the program writes it, for
// looking at the result in the program:
//   build/tests/arl_fusion_hdr_fichier <out-HDR.dng> <photo> <photo> [<photo>...]
#include <cstdio>
#include <string>

#include "merge/dng_fusion.h"
#include "merge/run_merge.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <out.dng> <photo> <photo> [<photo>...]\n", argv[0]);
        return 2;
    }
    vantorel::merge::MergeRequest r;
    for (int i = 2; i < argc; ++i) r.paths.emplace_back(argv[i]);
    const vantorel::merge::MergeOutput o = vantorel::merge::runMerge(r, {}, nullptr);
    if (!o.ok) {
        std::fprintf(stderr, "%s\n", o.error.c_str());
        return 1;
    }
    std::string e;
    if (!vantorel::merge::writeMergeDng(argv[1], o, vantorel::merge::MergeMode::Hdr, &e)) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    std::printf("%s: %d x %d, reference %d, plage dynamique %.2f IL\n", argv[1], o.image.width, o.image.height,
                int(o.referenceIndex), double(o.dynamicRangeEv));
    return 0;
}
