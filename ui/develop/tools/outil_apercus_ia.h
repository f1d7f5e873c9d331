#pragma once
// The AI denoise and deblur previews of the develop page: the preview that
// stands in for the render it was made for (either tool's), the cancel
// tokens and seconds timers of the running jobs, which a refused render or
// another photo stops, and the models' preload. UI thread.

#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"

class QTimer;

namespace vantorel {

class DevelopSession;

class OutilApercusIA : public QObject {
    Q_OBJECT

public:
    explicit OutilApercusIA(DevelopSession& session, QObject* parent = nullptr);
    ~OutilApercusIA() override;

    DevelopSession& session() const { return session_; }

    // ---- AI denoise preview
    // What the denoise job hands over: its image, made for `reglages` of
    // the photo of generation `photoGen` under refusal epoch `epoque`.
    void poserApercuDebruitage(const QImage& image, const engine::DevelopParams& reglages, quint64 photoGen,
                               quint64 epoque);
    // The preview to show instead of a render of `reglages` (the effective
    // settings) for that photo and epoch; null when there is none for it.
    const QImage* apercuDebruitagePour(quint64 photoGen, quint64 epoque,
                                       const engine::DevelopParams& reglages) const;
    // What the cache holds: the image, the settings it was made for (null
    // when none), the photo generation and the refusal epoch.
    const QImage& apercuDebruitage() const { return apercuDebruitage_; }
    const engine::DevelopParams* reglagesApercuDebruitage() const {
        return reglagesApercuDebruitage_ ? &*reglagesApercuDebruitage_ : nullptr;
    }
    quint64 photoGenApercuDebruitage() const { return photoGenDebruitage_; }
    quint64 epoqueApercuDebruitage() const { return epoqueDebruitage_; }
    // There is a preview, whatever it was made for.
    bool aUnApercuDebruitage() const { return !apercuDebruitage_.isNull() && reglagesApercuDebruitage_.has_value(); }
    // Drops the preview.
    void invaliderApercuDebruitage();
    // The image the AI previews start from and the photo generation it
    // belongs to; ready only for the photo open now.
    void poserSourceApercu(const QImage& image, quint64 photoGen) {
        sourceApercu_ = image;
        photoGenSource_ = photoGen;
    }
    bool sourcePrete(quint64 photoGen) const { return !sourceApercu_.isNull() && photoGenSource_ == photoGen; }
    // The running denoise and deblur jobs' tokens and seconds timers, which
    // annulerApercus raises and stops.
    void suivreDebruitage(std::shared_ptr<CancelToken> arret, QTimer* minuteur) {
        arretDebruitage_ = std::move(arret);
        minuteurDebruitage_ = minuteur;
    }
    void suivreDeflou(std::shared_ptr<CancelToken> arret, QTimer* minuteur) {
        arretDeflou_ = std::move(arret);
        minuteurDeflou_ = minuteur;
    }

    // ---- Jobs
    // A refused render or another photo: the denoise and deblur jobs are
    // told to stop, their timers stop and the preview goes.
    void annulerApercus();
    // The owner goes: every job of the previews is told to stop.
    void arreter();

private:
    using Annulation = std::shared_ptr<std::atomic<bool>>;

    DevelopSession& session_;
    std::shared_ptr<CancelToken> arretDebruitage_;
    QTimer* minuteurDebruitage_ = nullptr;
    QImage apercuDebruitage_;
    std::optional<engine::DevelopParams> reglagesApercuDebruitage_;
    quint64 photoGenDebruitage_ = 0;
    quint64 epoqueDebruitage_ = 0;
    std::shared_ptr<CancelToken> arretDeflou_;
    QTimer* minuteurDeflou_ = nullptr;
    Annulation annulationPortrait_;
    Annulation annulationPrechargement_;
    QImage sourceApercu_;
    quint64 photoGenSource_ = 0;
};

}  // namespace vantorel
