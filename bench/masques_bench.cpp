// The develop view's local masks on the UI thread: the field of the
// selected mask at 1536 x 1024 (linear, radial, luminance, colour, a brush
// of 500 dabs), one overlay paint at 2560 x 1440 with the field cached
// (radial, linear, the linear lines alone, the floors of the field's
// copy and blend), one gradient drag move (handle moved, field rebuilt,
// overlay painted), the frame conversion, one brush pointer event and the
// list's thumbnails; the drag move also with its field faded out.
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "ui/shell/widgets/calque_bandes.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/tools/masques/champ_masque.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/trait_pinceau.h"

namespace banc_masques {

namespace {

using vantorel::DevelopView;
using LocalMask = vantorel::engine::LocalMask;

QImage rendu(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) ligne[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    return image;
}

LocalMask masque(LocalMask::Type type) {
    LocalMask m;
    m.type = type;
    m.x1 = 0.2, m.y1 = 0.3, m.x2 = 0.7, m.y2 = 0.8;
    m.cx = 0.5, m.cy = 0.45, m.rx = 0.3, m.ry = 0.25, m.feather = 0.6;
    m.lumMin = 0.3, m.lumMax = 0.8, m.lumFeather = 0.1;
    m.hueDeg = 20, m.hueRange = 40, m.satMin = 0.1;
    if (type == LocalMask::Type::Brush) {
        for (int i = 0; i < 500; ++i) {
            LocalMask::BrushDab d;
            d.x = 0.1 + 0.8 * (i % 50) / 50.0;
            d.y = 0.2 + 0.6 * (i / 50) / 10.0;
            d.radius = 0.05;
            m.dabs.push_back(d);
        }
    }
    return m;
}

// A view with one selected mask and a displayed render.
struct Vue {
    explicit Vue(LocalMask m, QSize taille = {1600, 1100}) {
        vue.resize(taille);
        vue.show();
        arl_dev::poserImageAffichee(vue, rendu(1536, 1024));
        vue.session().params().masks = {std::move(m)};
        vue.outil<vantorel::OutilMasques>().selectionner(0);
        vue.outil<vantorel::OutilMasques>().poserModeActif(true);
        // ARL_BENCH_AVANT=1: the kept field blended through Qt, not one byte a
        // pixel by our own code (its runs of one tint filled either way).
        if (qEnvironmentVariableIntValue("ARL_BENCH_AVANT") == 1) vue.outil<vantorel::OutilMasques>().etat().couverture = false;
    }
    DevelopView vue;
};

void champ(benchmark::State& state, LocalMask::Type type) {
    Vue v(masque(type));
    for (auto _ : state) {
        QImage f = v.vue.outil<vantorel::OutilMasques>().rasterizeMaskField(QSize(1536, 1024));
        benchmark::DoNotOptimize(f.constBits());
    }
}
void BM_ChampLineaire(benchmark::State& s) { champ(s, LocalMask::Type::Linear); }
void BM_ChampRadial(benchmark::State& s) { champ(s, LocalMask::Type::Radial); }
void BM_ChampLuminance(benchmark::State& s) { champ(s, LocalMask::Type::Luminance); }
void BM_ChampCouleur(benchmark::State& s) { champ(s, LocalMask::Type::Color); }
void BM_ChampPinceau500(benchmark::State& s) { champ(s, LocalMask::Type::Brush); }

void superpositionEnCache(benchmark::State& state, LocalMask m) {
    Vue v(std::move(m), {2560, 1440});
    v.vue.outil<vantorel::OutilMasques>().basculerAffichageMasque(0);
    v.vue.calques().fonduMaskField().poser(1.0);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    const QRect r(0, 0, 2560, 1440);
    {
        QPainter p(&toile);
        v.vue.outil<vantorel::OutilMasques>().paintMaskOverlay(p, r);  // the field is made once
    }
    for (auto _ : state) {
        QPainter p(&toile);
        v.vue.outil<vantorel::OutilMasques>().paintMaskOverlay(p, r);
        p.end();
        benchmark::DoNotOptimize(toile.constBits());
    }
    state.counters["part_aplats"] = double(v.vue.outil<vantorel::OutilMasques>().etat().pixelsAplats) / (2560.0 * 1440.0);
}

// The outline and handles alone, the field faded out (the lines of a linear
// gradient drawn once, then blended through their cells).
void BM_LignesLineairesEnCache2560x1440(benchmark::State& state) {
    Vue v(masque(LocalMask::Type::Linear), {2560, 1440});
    v.vue.calques().fonduMaskField().poser(0.0);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    toile.fill(Qt::black);
    const QRect r(0, 0, 2560, 1440);
    for (int i = 0; i < 2; ++i) {
        QPainter p(&toile);
        v.vue.outil<vantorel::OutilMasques>().paintMaskOverlay(p, r);  // the lines are kept from the second paint
    }
    for (auto _ : state) {
        QPainter p(&toile);
        v.vue.outil<vantorel::OutilMasques>().paintMaskOverlay(p, r);
        p.end();
        benchmark::DoNotOptimize(toile.constBits());
    }
}

void BM_SuperpositionEnCache2560x1440(benchmark::State& s) { superpositionEnCache(s, masque(LocalMask::Type::Radial)); }
void BM_SuperpositionLineaireEnCache2560x1440(benchmark::State& s) {
    superpositionEnCache(s, masque(LocalMask::Type::Linear));
}
// A sky's graduated filter: nearly level lines a quarter of the frame apart
// (the far side one tint, filled).
void BM_SuperpositionLineaireCielEnCache2560x1440(benchmark::State& s) {
    LocalMask m = masque(LocalMask::Type::Linear);
    m.x1 = 0.5, m.y1 = 0.55, m.x2 = 0.52, m.y2 = 0.3;
    superpositionEnCache(s, m);
}

// The floor of the linear overlay: its tinted zones' bytes copied once into
// the canvas on one thread (a blend reads the canvas too, so it costs more).
void BM_PlancherSuperpositionLineaire(benchmark::State& state) {
    Vue v(masque(LocalMask::Type::Linear), {2560, 1440});
    const QImage champ = v.vue.outil<vantorel::OutilMasques>().rasterizeMaskField(QSize(2560, 1440));
    const QList<QRect> zones = vantorel::bandes::cellulesNonVides(champ);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    toile.fill(Qt::black);
    double pixels = 0;
    for (const QRect& z : zones) pixels += double(z.width()) * z.height();
    for (auto _ : state) {
        for (const QRect& z : zones)
            for (int y = z.top(); y <= z.bottom(); ++y)
                std::memcpy(toile.scanLine(y) + z.left() * 4, champ.constScanLine(y) + z.left() * 4,
                            size_t(z.width()) * 4);
        benchmark::DoNotOptimize(toile.constBits());
    }
    state.counters["part_zones"] = pixels / (2560.0 * 1440.0);
}

// The floor of the linear overlay as it is painted: its tinted zones
// blended by QPainter in bands of at most 64 rows (the field alone, no line).
void BM_PlancherMelangeSuperpositionLineaire(benchmark::State& state) {
    Vue v(masque(LocalMask::Type::Linear), {2560, 1440});
    const QImage champ = v.vue.outil<vantorel::OutilMasques>().rasterizeMaskField(QSize(2560, 1440));
    const QList<QRect> zones = vantorel::bandes::cellulesNonVides(champ);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    toile.fill(Qt::black);
    double pixels = 0;
    for (const QRect& z : zones) pixels += double(z.width()) * z.height();
    for (auto _ : state) {
        QPainter p(&toile);
        vantorel::bandes::melanger(p, QPointF(0, 0), champ, zones);
        p.end();
        benchmark::DoNotOptimize(toile.constBits());
    }
    state.counters["part_zones"] = pixels / (2560.0 * 1440.0);
}

// The floor of the linear overlay blended one byte a pixel: the rows of
// its tinted parts (not the fills) through the coverage kernel alone.
void BM_PlancherCouvertureSuperpositionLineaire(benchmark::State& state) {
    Vue v(masque(LocalMask::Type::Linear), {2560, 1440});
    QImage champ = v.vue.outil<vantorel::OutilMasques>().rasterizeMaskField(QSize(2560, 1440))
                       .scaled(2560, 1440, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::array<QRgb, 256> teinte{};
    for (std::uint32_t a = 0; a < 256; ++a) teinte[a] = vantorel::champ::pixelTeinte(a);
    for (int y = 0; y < champ.height(); ++y) {
        auto* l = reinterpret_cast<QRgb*>(champ.scanLine(y));
        for (int x = 0; x < champ.width(); ++x) l[x] = teinte[l[x] >> 24];
    }
    const vantorel::bandes::Couverture c = vantorel::bandes::couvertureDe(champ, teinte);
    const vantorel::bandes::Decoupe d = vantorel::bandes::decouperAplats(champ);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    toile.fill(Qt::black);
    double pixels = 0;
    for (const QRect& z : d.zones) pixels += double(z.width()) * z.height();
    const vantorel::bandes::NoyauCouverture noyau(c.teinte, 256);
    for (auto _ : state) {
        for (const QRect& z : d.zones)
            for (int y = z.top(); y <= z.bottom(); ++y)
                noyau.ligne(c.alphas.constScanLine(y) + z.left(), z.width(),
                            reinterpret_cast<std::uint32_t*>(toile.scanLine(y)) + z.left());
        benchmark::DoNotOptimize(toile.constBits());
    }
    state.counters["part_zones"] = pixels / (2560.0 * 1440.0);
}

// What no blend of the linear overlay avoids: the canvas under its tinted
// parts read and written back once (no field read at all).
void BM_PlancherToileSuperpositionLineaire(benchmark::State& state) {
    Vue v(masque(LocalMask::Type::Linear), {2560, 1440});
    const QImage champ = v.vue.outil<vantorel::OutilMasques>().rasterizeMaskField(QSize(2560, 1440))
                             .scaled(2560, 1440, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const vantorel::bandes::Decoupe d = vantorel::bandes::decouperAplats(champ);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    toile.fill(Qt::black);
    double pixels = 0;
    for (const QRect& z : d.zones) pixels += double(z.width()) * z.height();
    for (auto _ : state) {
        for (const QRect& z : d.zones)
            for (int y = z.top(); y <= z.bottom(); ++y) {
                auto* l = reinterpret_cast<std::uint32_t*>(toile.scanLine(y)) + z.left();
                for (int x = 0; x < z.width(); ++x) l[x] ^= 0x00010101u;
            }
        benchmark::DoNotOptimize(toile.constBits());
    }
    state.counters["part_zones"] = pixels / (2560.0 * 1440.0);
}

void glisse(benchmark::State& state, double fondu) {
    Vue v(masque(LocalMask::Type::Linear), {2560, 1440});
    v.vue.calques().fonduMaskField().poser(fondu);
    v.vue.outil<vantorel::OutilMasques>().poserPartie(1);
    QImage toile(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    const QRect r = v.vue.outil<vantorel::OutilMasques>().maskTargetRect();
    const QPointF a = v.vue.outil<vantorel::OutilMasques>().depuisRepereMasques(QPointF(r.left() + 0.3 * r.width(), r.top() + 0.3 * r.height()));
    double t = 0;
    for (auto _ : state) {
        t = t > 200 ? 0 : t + 1;
        v.vue.outil<vantorel::OutilMasques>().dragMaskTo(a + QPointF(t, t / 2));
        QPainter p(&toile);
        p.setTransform(v.vue.outil<vantorel::OutilMasques>().maskTransform());
        v.vue.outil<vantorel::OutilMasques>().paintMaskOverlay(p, r);
        p.end();
        benchmark::DoNotOptimize(toile.constBits());
    }
}

void BM_GlisseDegradeLineaire(benchmark::State& s) { glisse(s, 1.0); }
// The same move with the field faded out: the field rebuilt, not painted;
// the lines and handles drawn straight.
void BM_GlisseDegradeLineaireLignesSeules(benchmark::State& s) { glisse(s, 0.0); }

void BM_ConversionRepere(benchmark::State& state) {
    Vue v(masque(LocalMask::Type::Radial));
    auto& g = v.vue.session().params().geometry;
    g.quarterTurns = 1, g.angleDeg = 7, g.cropLeft = 0.1, g.cropRight = 0.85;
    const QPointF a(612.5, 388.25);
    const QPointF b(700.25, 500.5);
    bool pair = false;
    for (auto _ : state) {
        QPointF q = v.vue.outil<vantorel::OutilMasques>().versRepereMasques(pair ? a : b);
        pair = !pair;
        benchmark::DoNotOptimize(q);
    }
}

void BM_EvenementPinceau(benchmark::State& state) {
    std::vector<LocalMask::BrushDab> dabs;
    dabs.reserve(1 << 20);
    vantorel::TraitPinceau trait;
    LocalMask::BrushDab modele;
    modele.radius = 0.05;
    vantorel::debuterTraitPinceau(trait, dabs, modele, 0.1, 0.5, 0.0125, 0.66);
    double x = 0.1;
    for (auto _ : state) {
        x += 0.01;  // a fast pointer: about one dab an event
        if (x > 0.9) {
            x = 0.1;
            dabs.clear();
        }
        vantorel::prolongerTraitPinceau(trait, dabs, x, 0.5 + 0.1 * std::sin(x * 20));
        benchmark::DoNotOptimize(dabs.data());
    }
}

void vignettes(benchmark::State& state, bool froides) {
    Vue v(masque(LocalMask::Type::Radial));
    std::vector<LocalMask> liste;
    for (int i = 0; i < 20; ++i) {
        LocalMask m = masque(i % 3 == 0 ? LocalMask::Type::Linear : i % 3 == 1 ? LocalMask::Type::Radial
                                                                               : LocalMask::Type::Brush);
        m.cx = 0.2 + 0.03 * i;
        liste.push_back(m);
    }
    v.vue.session().params().masks = liste;
    benchmark::DoNotOptimize(v.vue.outil<vantorel::OutilMasques>().vignettesMasques().size());
    double o = 100;
    for (auto _ : state) {
        if (froides) {
            o = o == 100 ? 99 : 100;  // every field changes
            for (auto& m : v.vue.session().params().masks) m.opacity = o;
        }
        benchmark::DoNotOptimize(v.vue.outil<vantorel::OutilMasques>().vignettesMasques().size());
    }
}
void BM_Vignettes20Froides(benchmark::State& s) { vignettes(s, true); }
void BM_Vignettes20EnCache(benchmark::State& s) { vignettes(s, false); }

BENCHMARK(BM_ChampLineaire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChampRadial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChampLuminance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChampCouleur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChampPinceau500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuperpositionEnCache2560x1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuperpositionLineaireEnCache2560x1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuperpositionLineaireCielEnCache2560x1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlancherSuperpositionLineaire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlancherMelangeSuperpositionLineaire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlancherCouvertureSuperpositionLineaire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlancherToileSuperpositionLineaire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesLineairesEnCache2560x1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlisseDegradeLineaire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlisseDegradeLineaireLignesSeules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConversionRepere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvenementPinceau)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vignettes20Froides)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vignettes20EnCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "masques"); }

}  // namespace banc_masques
