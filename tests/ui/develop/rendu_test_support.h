#pragma once
// Shared by the render tests of the develop view: one offscreen application
// (reused when another test file made it first), temporary settings, and an
// engine double whose renders the tests make slow, failing or counted.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/render_cache.h"
#include "tests/support/porte_essai.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view_rendu_outils.h"

namespace arl_rendu {

// The one application of the develop tests.
inline void application() { arl_dev::application(); }

// Processes events until `fini` holds or `ms` pass; true when it held.
inline bool attendreRendu(const std::function<bool()>& fini, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!fini()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A uniform image whose grey follows the exposure setting.
inline vantorel::engine::RenderOutput sortieUnie(int w, int h, double exposition) {
    vantorel::engine::RenderOutput o;
    o.width = w;
    o.height = h;
    o.rgb.assign(size_t(w) * size_t(h) * 3, uint8_t(std::clamp(100 + int(exposition * 40), 0, 255)));
    return o;
}

inline vantorel::ImageBuffer tamponUni(int w, int h) {
    vantorel::ImageBuffer b;
    b.width = w;
    b.height = h;
    b.pixels.assign(size_t(w) * size_t(h) * 3, 20000);
    return b;
}

// The engine double. Every call is counted; `delaiMs` makes renders slow
// (polling the cancel token), `erreur` makes them fail; a closed
// `porteDecode` holds every decode, a closed `porteRendu` every render,
// until the test opens it.
struct MoteurTest {
    std::atomic<int> rendus{0}, rendusHdr{0}, rendusCache{0}, tuiles{0}, decodes{0}, annules{0};
    std::atomic<int> delaiMs{0};
    arl_essai::Porte porteDecode;  // where each decode waits
    arl_essai::Porte porteRendu;   // where each render waits
    std::atomic<int> enCours{0}, maxEnCours{0};
    std::atomic<int> gestesEnCours{0}, maxGestesEnCours{0};  // reduced previews and tiles
    std::atomic<int> rendusPendantGeste{0};  // half-size renders begun while a reduced preview ran
    std::mutex verrou;
    std::string erreur;                           // under verrou
    std::vector<vantorel::engine::DevelopParams> reglagesVus;  // under verrou
    std::vector<std::pair<int, const void*>> basesGestes;      // under verrou: width and pixels of each reduced preview's base
    // Under verrou: the base width of each reduced preview and the count of
    // renders its cache had served with it (the double counts them in the
    // cache's misses).
    std::vector<std::pair<int, uint64_t>> cachesGestes;
    std::vector<vantorel::rendu::CleDematricage> dematricagesVus;   // under verrou
    std::function<void()> pendantDecode;          // under verrou; run inside each decode
    std::function<std::string()> pendantApercu;   // under verrou; the quick preview's error
    std::atomic<int> apercus{0};
    std::atomic<bool> epuise{false};  // renders throw std::bad_alloc, as the engine does
    std::atomic<const void*> octetsDernierRendu{nullptr};  // the bytes of the last plain render's output
    // The bytes of the last plain render of each width: a later render of
    // another size does not hide which one a shown picture came from.
    std::mutex verrouOctets;
    std::map<int, const void*> octetsParLargeur;
    const void* octetsDeLargeur(int largeur) {
        std::lock_guard<std::mutex> l(verrouOctets);
        const auto it = octetsParLargeur.find(largeur);
        return it == octetsParLargeur.end() ? nullptr : it->second;
    }
    int largeur = 120, hauteur = 80;              // decoded size (full size twice that)

    vantorel::engine::RenderOutput rendre(const vantorel::ImageBuffer& b, const vantorel::engine::DevelopParams& p,
                                          const vantorel::CancelToken* c) {
        const int n = ++enCours;
        for (int m = maxEnCours.load(); n > m && !maxEnCours.compare_exchange_weak(m, n);) {
        }
        struct Fin {
            std::atomic<int>& e;
            ~Fin() { --e; }
        } fin{enCours};
        if (epuise.load()) throw std::bad_alloc();
        porteRendu.passer();
        std::string err;
        {
            std::lock_guard<std::mutex> l(verrou);
            reglagesVus.push_back(p);
            err = erreur;
        }
        for (int i = 0; i < delaiMs.load(); ++i) {
            if (vantorel::cancelRequested(c)) {
                ++annules;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (vantorel::cancelRequested(c)) {
            ++annules;
            return {};
        }
        if (!err.empty()) {
            vantorel::engine::RenderOutput o;
            o.error = err;
            return o;
        }
        return sortieUnie(b.width, b.height, p.exposure);
    }

    std::shared_ptr<const vantorel::rendu::MoteurRendu> moteur() {
        auto m = std::make_shared<vantorel::rendu::MoteurRendu>();
        m->rendre = [this](const vantorel::ImageBuffer& b, const vantorel::engine::DevelopParams& p,
                           const vantorel::CancelToken* c, float) {
            ++rendus;
            if (gestesEnCours.load() > 0) ++rendusPendantGeste;
            vantorel::engine::RenderOutput o = rendre(b, p, c);
            octetsDernierRendu = o.rgb.data();
            {
                std::lock_guard<std::mutex> l(verrouOctets);
                octetsParLargeur[o.width] = o.rgb.data();
            }
            return o;
        };
        m->rendreHdr = [this](const vantorel::ImageBuffer& b, const vantorel::engine::DevelopParams& p, float,
                              const vantorel::CancelToken* c, float) {
            ++rendusHdr;
            if (gestesEnCours.load() > 0) ++rendusPendantGeste;
            const vantorel::engine::RenderOutput o = rendre(b, p, c);
            vantorel::engine::RenderOutputHdr h;
            h.width = o.width;
            h.height = o.height;
            h.rgb = o.rgb;
            h.error = o.error;
            h.gain.assign(size_t(o.width) * size_t(o.height), 1.5f);
            h.gainMax = 1.5f;
            return h;
        };
        m->rendreCache = [this](const vantorel::ImageBuffer& b, const vantorel::engine::DevelopParams& p,
                                vantorel::engine::RenderCache& cache, uint64_t, float) {
            ++rendusCache;
            {
                std::lock_guard<std::mutex> l(verrou);
                basesGestes.emplace_back(b.width, static_cast<const void*>(b.pixels.data()));
                cachesGestes.emplace_back(b.width, ++cache.rates);
            }
            const int n = ++gestesEnCours;
            for (int m = maxGestesEnCours.load(); n > m && !maxGestesEnCours.compare_exchange_weak(m, n);) {
            }
            vantorel::engine::RenderOutput o = rendre(b, p, nullptr);
            --gestesEnCours;
            return o;
        };
        m->rendreTuile = [this](const vantorel::ImageBuffer& b, const vantorel::engine::DevelopParams& p,
                                const vantorel::engine::ContexteTuile&, vantorel::engine::RenderCache&, uint64_t,
                                const vantorel::CancelToken* c, float) {
            ++tuiles;
            return rendre(b, p, c);
        };
        m->apercuFidele = [this](const std::string&, const std::string&, int, const std::string&, std::string* e,
                                 std::shared_ptr<const vantorel::resources::CatalogResources>, long long,
                                 unsigned long long* g) {
            ++apercus;
            std::function<std::string()> f;
            {
                std::lock_guard<std::mutex> l(verrou);
                f = pendantApercu;
            }
            if (g != nullptr) *g = 0;
            if (e != nullptr) *e = f ? f() : std::string();
            return vantorel::ImageRgb{};
        };
        m->decoder = [this](const std::string&, bool demi, const vantorel::rendu::CleDematricage& cle)
            -> std::optional<vantorel::ImageBuffer> {
            ++decodes;
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> l(verrou);
                dematricagesVus.push_back(cle);
                f = pendantDecode;
            }
            if (f) f();
            porteDecode.passer();
            return demi ? tamponUni(largeur, hauteur) : tamponUni(largeur * 2, hauteur * 2);
        };
        return m;
    }
};

}  // namespace arl_rendu
