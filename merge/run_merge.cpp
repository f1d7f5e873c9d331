/*
 * Turns a merge request into one output by decoding the source files and passing them to the
 * fusion that the mode selects. HDR and panorama modes read the flat path list, while the
 * remaining mode decodes one series per group. A decoding failure or a cancel stops the run early,
 * and the output returned then carries just the error text. Decoded pixels are moved from step to
 * step, so the metadata wanted for the result is copied before they leave.
 */
#include "merge/run_merge.h"

#include <algorithm>
#include <optional>

#include "engine/compute/row_pool.h"

namespace vantorel::merge {

namespace {

// Sources decode two at a time on the engine's pool (one LibRaw decode runs
// on one thread); progress is reported from the calling thread before each
// pair, and the first failure in order ends the run.
bool decodeSources(const std::vector<std::string>& paths, bool preview, const MergeProgress& progress,
                   const CancelToken* cancel, std::vector<DecodedExposure>& out, MergeOutput& pending) {
    const int32_t n = static_cast<int32_t>(paths.size());
    for (int32_t i = 0; i < n; i += 2) {
        if (cancelRequested(cancel)) {
            pending.error = kAnnule;
            return false;
        }
        // The last round takes one source when the count is odd: with n = 5, i runs 0, 2, 4 and m
        // is 2, 2, 1.
        const int32_t m = std::min<int32_t>(2, n - i);
        for (int32_t k = 0; k < m; ++k)
            if (progress) progress("Decodage des sources", i + k, n);
        // One slot per source, so the two workers never write to the same element.
        std::optional<DecodedExposure> d[2];
        std::string error[2];
        engine::parallelForRows(m, [&](int a, int b) {
            for (int k = a; k < b; ++k) d[k] = decodeSource(paths[std::size_t(i + k)], preview, &error[k]);
        }, engine::ParallelOptions{2, 0, 1, 1});
        // Read in path order whatever order the workers ended in, which keeps `out` aligned with
        // `paths`.
        for (int32_t k = 0; k < m; ++k) {
            if (!d[k]) {
                pending.error = std::move(error[k]);
                return false;
            }
            out.push_back(std::move(*d[k]));
        }
    }
    // Catches a cancel raised while the last pair was decoding. An empty path list also gets here
    // and succeeds with nothing decoded.
    if (cancelRequested(cancel)) {
        pending.error = kAnnule;
        return false;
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
        // Must come before the loop below, which moves the images out of the sources. An empty
        // list gives a default reference.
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
        // The reference comes from the first series that has a source; an empty series is still
        // pushed, so positions keep the order of the groups.
        if (!reference && !serie.empty()) reference = metadataCopy(serie.front());
        series.push_back(std::move(serie));
    }
    MergeOutput out = fuseHdrPanorama(std::move(series), request.hdr, request.pano, progress, cancel);
    if (reference) out.reference = std::move(*reference);
    return out;
}

}  // namespace vantorel::merge
