// Workspace layouts: any bytes as a stored layout blob. Reading never fails
// (an unreadable blob gives the defaults), and what is read is written and
// read back unchanged.

#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "ui/shell/commands/workspace_manager.h"

namespace {

bool memesDispositions(const vantorel::WorkspaceLayout& a, const vantorel::WorkspaceLayout& b) {
    return a.sidebar == b.sidebar && a.infos == b.infos && a.fullscreen == b.fullscreen && a.density == b.density &&
           a.thumb == b.thumb && a.sizes == b.sizes && a.geometry == b.geometry;
}

}  // namespace

ARL_FUZZ_SEEDS({
    vantorel::WorkspaceLayout l;
    arl_fuzz::seed("defaut", vantorel::WorkspaceManager::serialize(l).toStdString());
    l.sidebar = false;
    l.fullscreen = true;
    l.density = "compact";
    l.thumb = 212;
    l.sizes = {240, 1180};
    l.geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6);
    arl_fuzz::seed("complet", vantorel::WorkspaceManager::serialize(l).toStdString());
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray blob = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const vantorel::WorkspaceLayout lue = vantorel::WorkspaceManager::deserialize(blob);
    const vantorel::WorkspaceLayout relue =
        vantorel::WorkspaceManager::deserialize(vantorel::WorkspaceManager::serialize(lue));
    if (!memesDispositions(lue, relue)) std::abort();
    return 0;
}
