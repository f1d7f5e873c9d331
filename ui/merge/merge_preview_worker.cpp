/*
 * Runs one merge synchronously and translates its outcome into Qt signals. run() forwards each
 * stage as progress, then emits either failed, or ready with the picture from toImage and the line
 * from summary. Both helpers are static and use no worker state.
 */
#include "ui/merge/merge_preview_worker.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Applies the sRGB curve, then rounds by adding 0.5 before truncating: 0.5 encodes to about 0.735,
// times 255 gives 187.5, hence 188.
uchar versOctet(float v) {
    const double c = std::clamp(double(v), 0.0, 1.0);
    const double e = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return uchar(std::clamp(int(e * 255.0 + 0.5), 0, 255));
}

}  // namespace

MergePreviewWorker::MergePreviewWorker(merge::MergeRequest request, std::shared_ptr<const CancelToken> cancel)
    : request_(std::move(request)), cancel_(std::move(cancel)) {}

QString MergePreviewWorker::summary(const merge::MergeOutput& o, merge::MergeMode mode) {
    QString texte;
    if (mode == merge::MergeMode::Panorama || mode == merge::MergeMode::HdrPanorama) {
        long long points = 0;
        // Summed in 64 bits, so that many 32-bit counts cannot overflow.
        for (int32_t n : o.seamInliers) points += n;
        texte = tr("Panorama %1×%2, %3 raccords (%4 points), écart %5")
                    .arg(o.image.width)
                    .arg(o.image.height)
                    .arg(qsizetype(o.seamInliers.size()))
                    .arg(points)
                    .arg(o.seamError, 0, 'f', 4);
    }
    // An HDR panorama passes through both blocks and gets both parts, joined by a comma.
    if (mode == merge::MergeMode::Hdr || mode == merge::MergeMode::HdrPanorama) {
        if (!texte.isEmpty()) texte += QStringLiteral(", ");
        texte += tr("plage dynamique ≈ %1 IL").arg(o.dynamicRangeEv, 0, 'f', 1);
    }
    return texte;
}

QImage MergePreviewWorker::toImage(const merge::MergeImage& m) {
    if (!merge::isValid(m)) return {};
    QImage image(m.width, m.height, QImage::Format_RGB888);
    for (int y = 0; y < m.height; ++y) {
        uchar* ligne = image.scanLine(y);
        // The source rows are packed, whereas QImage pads its own to 4 bytes (15 bytes become 16
        // at width 5), hence scanLine for each row.
        const float* source = m.pixels.data() + std::size_t(y) * std::size_t(m.width) * 3;
        for (int x = 0; x < m.width * 3; ++x) ligne[x] = versOctet(source[x]);
    }
    return image;
}

void MergePreviewWorker::run() {
    const merge::MergeOutput sortie = merge::runMerge(
        request_,
        [this](const std::string& etape, int32_t fait, int32_t total) {
            emit progress(QString::fromStdString(etape), int(fait), int(total));
        },
        cancel_.get());
    // A merge reported as ok but without a valid picture also counts as failed.
    if (!sortie.ok || !merge::isValid(sortie.image)) {
        emit failed(sortie.error.empty() ? tr("Échec de la fusion") : QString::fromStdString(sortie.error));
        return;
    }
    emit ready(toImage(sortie.image), summary(sortie, request_.mode));
}

}  // namespace vantorel

#include "moc_merge_preview_worker.cpp"
