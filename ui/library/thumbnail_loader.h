#pragma once
// Thumbnails of catalogue photos for every view that shows photos. Each owner
// makes its own loader (a Qt child) and asks it for images; the answers come
// later, by signal, on the loader's thread. A thumbnail comes from the
// cheapest source that has it: the memory cache of rendered thumbnails, a
// rendered-thumbnail JPEG in the cache folder, for a quick first picture the
// photo's embedded preview or a cached pyramid level, and else a decode of
// the photo into a linear master, a render with its develop settings at
// thumbnail size and the writing of the result as a rendered-thumbnail file.
//
// Calls may come from any thread (owners call from the interface thread);
// signals are emitted on the loader's thread. Work runs on two pools: requests
// and preloads on max(idealThreadCount, 4) - 2 threads, fast previews on 2.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/model/cancel_token.h"
#include "engine/model/image_buffer.h"

class QFileSystemWatcher;

namespace vantorel {

namespace resources {
class CatalogResources;
}
namespace engine {
struct DevelopParams;
}
class PlacesDeLectureNuage;
class PreviewPyramid;
struct EnteteNatif;

class ThumbnailLoader : public QObject {
    Q_OBJECT

public:
    // One queued or running request or preload; never reused.
    struct JetonRequete {
        std::shared_ptr<const resources::CatalogResources> ressources;
        quint64 generationRessources = 0;  // the resources' generation when made
        // Cancelled: raised under the state mutex, read by the task and by
        // the render as its cancel token.
        CancelToken annule;
        quint64 generationDependance = 0;  // the photo's dependency generation when made
        bool prechargement = false;
        bool garderEnMemoire = true;       // the image goes into the memory cache
        bool demarre = false;              // a preload task began (state mutex)
        bool livrer = true;                // delivered to the views (state mutex)
        int taille = 0;                    // requested long side, pixels
    };

    // A scoped limit of the OpenMP thread count of the calling thread; does
    // nothing without an OpenMP runtime loaded in the process (LibRaw's).
    class LimiteOpenMp {
    public:
        explicit LimiteOpenMp(int threads);
        ~LimiteOpenMp();
        LimiteOpenMp(const LimiteOpenMp&) = delete;
        LimiteOpenMp& operator=(const LimiteOpenMp&) = delete;
        // True when both OpenMP entry points were found.
        static bool disponible();
        // The calling thread's OpenMP thread count, 0 without OpenMP.
        static int courant();

    private:
        int aRestaurer_ = 0;
    };

    // Steady clock in milliseconds (back-off of failures).
    using Horloge = std::function<qint64()>;
    // Makes a thumbnail in place of generate(): the seam of the request flow's tests.
    using Generateur = std::function<QImage(qint64 photoId, const QString& path, int size,
                                            const JetonRequete& jeton, QString* reason)>;

    // placesDecodage: masters decoded at once (clamped to 1..8); an empty
    // folder lets the pyramid choose it.
    explicit ThumbnailLoader(QObject* parent = nullptr, int placesDecodage = 3, const QString& dossierCache = {});
    // Cancels every token, drops the queues and waits for running work; no
    // signal follows.
    ~ThumbnailLoader() override;

    // Queues the making of a thumbnail: thumbnailReadyVersionnee then
    // thumbnailReady, or echecVignette and/or renduRefuse, or nothing
    // (already in flight, failed too recently, dropped or superseded).
    // The six calls below that the library model makes are virtual so that
    // its tests can record them.
    virtual void request(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                         std::shared_ptr<const resources::CatalogResources> resources);
    // Queues a low-priority preload; exactly one prechargementFini(photoId,
    // ticket, issue) follows unless it is dropped from the queue or the loader
    // is destroyed. issue: 0 made now, 1 already there, 2 failed, 3 not done.
    void precharger(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                    std::shared_ptr<const resources::CatalogResources> resources, bool garderEnMemoire,
                    quint64 ticket);
    // A quick picture: the rendered file (rendus true), a cached pyramid level
    // (rendus true) or the embedded preview; answer apercuRapide or nothing.
    virtual void demanderApercuRapide(qint64 photoId, const QString& path, int size, quint64 paramsHash,
                                      bool rendus);

    // The cached rendered thumbnail, or a null image; a hit counts as a use.
    virtual QImage vignetteEnMemoire(qint64 photoId, quint64 paramsHash, int size);
    bool hasRendered(qint64 photoId, quint64 paramsHash, int size);
    bool hasMaster(const QString& path);
    // A copy into the memory cache at max(1, bytes / 1024) KB; an image
    // costlier than the whole capacity is not kept and evicts its key.
    void insererRendu(const QString& key, const QImage& image);

    // "<photo id>:<paramsHash>:<size>".
    static QString renderedKeyFor(qint64 photoId, quint64 paramsHash, int size);
    // The rendered-thumbnail file: folder, "/", SHA-1 hex of
    // "path#size#mtime#vign<size>#ph<hash>#rv3", ".jpg"; formed also for a
    // missing photo (size 0, empty time).
    static QString cheminVignetteRendue(const QString& dossier, const QString& path, quint64 paramsHash, int size);
    QString cheminVignetteRendue(const QString& path, quint64 paramsHash, int size) const;
    // 1 missing; 2 not a regular file, unreadable or empty at its start;
    // 3 readable (no thumbnail could be made from it).
    static int classerEchec(const QString& path);
    virtual quint64 generationDependance(qint64 photoId) const;
    // Raised by oublierCatalogue; fast previews carry the value of their request.
    virtual quint64 generationCatalogue() const;

    // Posts the delivery of a finished image to the loader's thread.
    void livrerVignette(qint64 photoId, const QImage& image, quint64 paramsHash,
                        const std::shared_ptr<JetonRequete>& jeton);
    // Drops all queued work and cancels running work silently; then emits demandesJetees.
    virtual void jeterDemandesEnAttente();
    // Forgets the previous catalogue: stale fast previews, the memory cache
    // of rendered thumbnails and the failure records.
    virtual void oublierCatalogue();
    void definirMemoireVignettesKo(int ko);
    qint64 memoireVignettesKo() const;

    // The work steps, on pool threads.
    QImage generate(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                    const engine::DevelopParams& params, const JetonRequete& jeton, QString* reason);
    // The decoded linear master of the photo, large enough for the token's
    // size: cached by path; empty on failure or cancellation.
    std::shared_ptr<const ImageBuffer> linearMaster(const QString& path, const JetonRequete& jeton);
    // The embedded preview of a RAW file, or a JPEG file's own picture,
    // upright and fitted to size x size; null otherwise, and for a RAW file
    // whose preview is no faithful stand-in for its picture (apercuFidele).
    static QImage apercuIntegre(const QString& path, int size);
    // Whether an upright embedded preview of that size stands in for the
    // picture of the RAW whose header is `entete`, in thumbnails of long side
    // `size`: its long side reaches min(size, 256) and its proportions are
    // the picture's within 3 % (any, when the header gave no size).
    static bool apercuFidele(QSize apercu, const EnteteNatif& entete, int size);
    // Whether the settings' look can be rendered now; registers the look
    // files to watch. reason (may be null) receives the refusal's message.
    bool verifierLook(qint64 photoId, const engine::DevelopParams& params, QString* reason);
    // Makes a file whose content is not on the local disk local by reading it
    // through, with a turn at the gate: 0 nothing to do, 1 read through, 2
    // cancelled, 3 opening failed.
    static int hydraterFichier(const QString& path, bool premierPlan, const std::function<bool()>& annulation,
                               PlacesDeLectureNuage& places);
    // folder + "/look-resources".
    static QString cheminRessourcesLook(const QString& dossier);
    // The settings a photo renders with: its stored text, or for blank
    // settings those the develop view and the export give the unedited photo
    // (a RAW's from the ISO its header gives, as it gave the catalogue).
    // False when the text does not read. Any thread.
    static bool reglagesPourVignette(qint64 photoId, const QString& path, const QString& paramsJson,
                                     engine::DevelopParams* out);

    PreviewPyramid& pyramide();
    const QString& dossierCache() const;
    // Threads of the request and preload pool.
    int threadsDecodage() const;

    // Seams for tests; set before the first request.
    void definirHorloge(Horloge horloge);
    void definirGenerateur(Generateur generateur);

    static constexpr int kVersionVignette = 4;
    // Masters are at most kCoteMaitre on the long side, and made at least
    // min(kCoteMaitre, max(size, kCoteMaitreMin)) where the file allows, by
    // the cheapest reduction that gets there (JPEG DCT scaling, halvings).
    static constexpr int kCoteMaitre = 1152;
    static constexpr int kCoteMaitreMin = 720;
    static constexpr int64_t kSeuilBudgetVignettes = 64LL * 1024 * 1024;

public slots:
    // The watcher reports a changed look file or folder.
    void invaliderLook(const QString& path);

protected:
    bool event(QEvent* e) override;

signals:
    void prechargementFini(qint64 photoId, quint64 ticket, int issue);
    void apercuRapide(qint64 photoId, QImage image, quint64 generationCatalogue, bool rendus);
    void thumbnailReadyVersionnee(qint64 photoId, QImage image, quint64 paramsHash, quint64 generation, int taille);
    void thumbnailReady(qint64 photoId, QImage image, quint64 paramsHash);
    void renduRefuse(qint64 photoId, QString reason);
    void ressourceLookModifiee(qint64 photoId);
    void demandesJetees();
    void echecVignette(qint64 photoId, int etat);

private:
    struct Prive;
    std::unique_ptr<Prive> d;

    void tacheRequete(qint64 photoId, const QString& path, int size, const QString& paramsJson, quint64 paramsHash,
                      const std::shared_ptr<JetonRequete>& jeton);
    void tachePrechargement(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                            quint64 paramsHash, const std::shared_ptr<JetonRequete>& jeton, quint64 ticket);
    void tacheApercuRapide(qint64 photoId, const QString& path, int size, quint64 paramsHash, bool rendus,
                           quint64 generationCatalogue);
    // The quick preview from the photo file itself: while its master's decode
    // is announced, from the read that decode uses (made once for both),
    // else apercuIntegre.
    QImage apercuDuFichier(const QString& path, int size);
    QImage fabriquer(qint64 photoId, const QString& path, int size, const QString& paramsJson,
                     const engine::DevelopParams& params, const JetonRequete& jeton, QString* reason);
    // For a request to decode, a RAW's settings being worked out on the pool
    // meanwhile; null when the request reads them itself.
    struct ReglagesParalleles;
    std::shared_ptr<ReglagesParalleles> reglagesEnParallele(qint64 photoId, const QString& path, int size,
                                                            const QString& paramsJson, quint64 paramsHash,
                                                            const std::shared_ptr<JetonRequete>& jeton);
    // Works them out unless another thread took them.
    static void calculerReglages(ReglagesParalleles& r, const JetonRequete& jeton, qint64 photoId, const QString& path,
                                 const QString& paramsJson);
    void signalerEchec(qint64 photoId, int etat, const QString& reason, const std::shared_ptr<JetonRequete>& jeton);
    void signalerPrechargement(qint64 photoId, quint64 ticket, int issue);
    void posterSurveillance(qint64 photoId, const QStringList& fichiers, const QString& fichierLook);
    void enregistrerSurveillance(qint64 photoId, const QStringList& fichiers, const QString& fichierLook);
    bool arrete() const;
    qint64 maintenantMs() const;
};

}  // namespace vantorel
