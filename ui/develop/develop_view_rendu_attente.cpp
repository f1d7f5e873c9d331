// Stand-in bodies of the render road (preview scheduling, gesture previews,
// zoom tiles, 1:1 master and render, neighbour prefetch) until its own
// sources land; they replace this file as a whole. Nothing here renders.

#include "ui/develop/develop_view.h"

namespace vantorel {

void DevelopView::scheduleRender() {}
void DevelopView::scheduleDragPreview() {}
void DevelopView::ensureFullMaster() {}
void DevelopView::scheduleFullRender() {}
void DevelopView::setNeighbors(const QList<PhotoRecord>& voisins) {
    voisinsRecords_ = voisins;
    voisins_.clear();
    for (const PhotoRecord& r : voisins) voisins_ << QString::fromStdString(r.file_path.str());
}
void DevelopView::lancerPrefetchVoisins() {}
std::shared_ptr<ImageBuffer> DevelopView::prefetchLire(const std::shared_ptr<MasterPrefetch>&, const QString&) {
    return nullptr;
}
void DevelopView::prefetchInserer(const std::shared_ptr<MasterPrefetch>&, const QString&, std::shared_ptr<ImageBuffer>) {}
bool DevelopView::tuileZoomPossible() const { return false; }
bool DevelopView::tileCompatibleGeometry() const { return false; }
bool DevelopView::affinageTuileUtile() const { return false; }
int DevelopView::plafondGestePx(const engine::DevelopParams::Geometry&) const { return 0; }
void DevelopView::startRender() {}
void DevelopView::onRenderFinished() {}
void DevelopView::launchPreview() {}
void DevelopView::onPreviewReady() {}
void DevelopView::flushPreviewStore() {}
void DevelopView::startDragPreview() {}
void DevelopView::onDragPreviewFinished() {}
void DevelopView::prechaufferApercuRapide() {}
void DevelopView::onMasterLoaded() {}
void DevelopView::startFullRender() {}
void DevelopView::onFullRenderFinished() {}

}  // namespace vantorel
