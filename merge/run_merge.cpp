#include "merge/run_merge.h"

namespace vantorel::merge {

namespace {

bool decodeSources(const std::vector<std::string>& paths, bool preview, const MergeProgress& progress,
                   const CancelToken* cancel, std::vector<DecodedExposure>& out, MergeOutput& pending) {
    const int32_t n = static_cast<int32_t>(paths.size());
    for (int32_t i = 0; i < n; ++i) {
        if (cancelRequested(cancel)) {
            pending.error = kAnnule;
            return false;
        }
        if (progress) progress("Decodage des sources", i, n);
        std::string error;
        std::optional<DecodedExposure> d = decodeSource(paths[std::size_t(i)], preview, &error);
        if (!d) {
            pending.error = std::move(error);
            return false;
        }
        out.push_back(std::move(*d));
    }
    return true;
}

}  // namespace

MergeOutput runMerge(const MergeRequest& request, const MergeProgress& progress, const CancelToken* cancel) {
    MergeOutput pending;
    if (request.mode == MergeMode::Hdr) {
        std::vector<DecodedExposure> sources;
        if (!decodeSources(request.paths, request.preview, progress, cancel, sources, pending)) return pending;
        return fuseHdr(std::move(sources), request.hdr, progress, cancel);
    }
    if (request.mode == MergeMode::Panorama) {
        std::vector<DecodedExposure> sources;
        if (!decodeSources(request.paths, request.preview, progress, cancel, sources, pending)) return pending;
        DecodedExposure reference = sources.empty() ? DecodedExposure{} : metadataCopy(sources.front());
        std::vector<MergeImage> images;
        images.reserve(sources.size());
        for (DecodedExposure& s : sources) images.push_back(std::move(s.image));
        sources.clear();
        MergeOutput out = fusePanorama(std::move(images), request.pano, progress, cancel);
        out.reference = std::move(reference);
        return out;
    }
    std::vector<std::vector<DecodedExposure>> series;
    std::optional<DecodedExposure> reference;
    for (const std::vector<std::string>& groupe : request.groups) {
        std::vector<DecodedExposure> serie;
        if (!decodeSources(groupe, request.preview, progress, cancel, serie, pending)) return pending;
        if (!reference && !serie.empty()) reference = metadataCopy(serie.front());
        series.push_back(std::move(serie));
    }
    MergeOutput out = fuseHdrPanorama(std::move(series), request.hdr, request.pano, progress, cancel);
    if (reference) out.reference = std::move(*reference);
    return out;
}

}  // namespace vantorel::merge
