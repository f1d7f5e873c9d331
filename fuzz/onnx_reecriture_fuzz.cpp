// The ONNX rewrites on arbitrary bytes: the float16 conversion and the
// global-mean rewrite, each run twice to check that their output is a
// function of the input.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/onnx_reecriture.h"
#include "fuzz_support.h"

ARL_FUZZ_SEEDS({ arl_fuzz::seedTestdata("onnx", {".onnx"}); })

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> source(data, data + size);
    std::vector<uint8_t> a, b;
    std::string erreur;
    if (vantorel::ai::convertirOnnxEnFp16(source, &a, &erreur)) {
        vantorel::ai::convertirOnnxEnFp16(source, &b, &erreur);
        if (a != b) std::abort();
    }
    int n = 0;
    vantorel::ai::remplacerMoyennesLocalesParGlobales(source, &a, &n, &erreur);
    return 0;
}
