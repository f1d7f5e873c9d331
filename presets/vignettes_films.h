#pragma once
// Thumbnails of the open photo through each film simulation: the photo with
// its develop settings, reduced to a proxy, one simulation applied at full
// strength. The renderer's own low-priority serial lane renders one film
// after another from one proxy and one engine render cache; results
// come back to the interface thread, are cached (600 at most) and dropped
// when they belong to an outdated request. Public operations and the signal:
// interface thread only.

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

class QImage;

namespace vantorel {

namespace engine {
struct RenderCache;
}

struct SourceApercuFilms {
    std::shared_ptr<const ImageBuffer> image;  // the linear source the develop view renders from
    engine::DevelopParams params;
    float iso = 0;
    qint64 photoId = -1;
};

class VignettesFilms : public QObject {
    Q_OBJECT

public:
    explicit VignettesFilms(QObject* parent = nullptr);
    ~VignettesFilms() override;

    // True when the source changed (a running job then stops); a source
    // without a valid image resets it.
    bool setSource(const SourceApercuFilms& source);
    // The thumbnails' long side in device pixels, rounded by arrondirGrandCote.
    void setGrandCoteProxy(int pixels);
    int grandCoteProxy() const;
    // Delivers cached thumbnails at once, queues the others (failed ones are
    // skipped) and starts the worker.
    void demander(const QList<QString>& ids);
    // Moves the queued ones among ids to the front, in the list's order.
    void prioriser(const QList<QString>& ids);
    // No render starts before now + ms; never shortens an earlier delay.
    void differer(int ms);
    void annuler();
    void purger();
    bool enCours() const;
    void lancerSiInactif();
    void recevoir(quint64 generation, const QString& id, const QImage& image);
    // "photo:serial:fingerprint:iso:side"; the serial numbers source images,
    // so that a later image at the same address is never taken for this one.
    QString cleDe(const SourceApercuFilms& source) const;

    // The queued ids, front first (for the panel's and tests' inspection).
    QList<QString> fileEnAttente() const;
    quint64 generationCourante() const;
    // Worker runs that built a proxy, and films rendered, since construction.
    int proxysConstruits() const;

    static QString empreinte(const engine::DevelopParams& params);
    static int arrondirGrandCote(int n);
    static engine::DevelopParams parametresDeBase(const engine::DevelopParams& params);
    static ImageBuffer proxyDe(const ImageBuffer& source, int grandCote);
    // The proxy through film `id` at full strength; null on failure or
    // cancellation. signature names the proxy for the render cache.
    static QImage rendreVignette(const ImageBuffer& proxy, const engine::DevelopParams& base, const QString& id,
                                 float iso, engine::RenderCache* cache, quint64 signature, const CancelToken* annule);
    static bool imageValide(const ImageBuffer& image);

signals:
    void vignettePrete(const QString& id, const QImage& image);

private:
    struct Etat;
    std::unique_ptr<Etat> d;
};

}  // namespace vantorel
