#include "ui/shell/service_tri.h"

namespace vantorel {

namespace {
FabriqueTriAssiste& fabrique() {
    static FabriqueTriAssiste f;
    return f;
}
}  // namespace

void installerFabriqueTriAssiste(FabriqueTriAssiste f) { fabrique() = std::move(f); }
const FabriqueTriAssiste& fabriqueTriAssiste() { return fabrique(); }

}  // namespace vantorel
