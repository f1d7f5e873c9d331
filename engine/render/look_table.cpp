#include "engine/render/look_table.h"

#include <cmath>

#include "engine/compute/row_pool.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/camera/dcp_pixel.h"

namespace vantorel::engine::looks {

void rappelTableLook(const void* context, float* rgb) {
    const auto* c = static_cast<const ContexteTableLook*>(context);
    if (c == nullptr || c->look == nullptr) return;
    dcp::appliquerTableHsv(c->look->table, c->intensite, rgb);
}

void appliquerTable(ImageF32& image, const ProfilLookDonnees& look, double intensity) {
    const float i = float(intensity);
    if (!(i > 0.0f) || !look.table.valide() || image.width <= 0 || image.height <= 0) return;
    const dcp::pixel::TablePrete t = dcp::pixel::preparer(look.table);
    const std::size_t w = std::size_t(image.width);
    const auto& vers = ops::kRec2020VersProPhoto;
    const auto& retour = ops::kProPhotoVersRec2020;
    auto lignes = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* px = image.row(y);
            for (std::size_t x = 0; x < w; ++x, px += 3) {
                float p[3];
                for (int k = 0; k < 3; ++k) p[k] = vers[3 * k] * px[0] + vers[3 * k + 1] * px[1] + vers[3 * k + 2] * px[2];
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
                dcp::pixel::appliquer(t, i, p);
                for (int k = 0; k < 3; ++k) px[k] = retour[3 * k] * p[0] + retour[3 * k + 1] * p[1] + retour[3 * k + 2] * p[2];
            }
        }
    };
    parallelForRows(image.height, lignes);
}

}  // namespace vantorel::engine::looks
