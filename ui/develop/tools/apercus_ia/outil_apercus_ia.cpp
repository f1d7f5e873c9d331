// The AI previews' stand-in image and the stops of their jobs.

#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"

#include <QTimer>

#include "ui/develop/develop_session.h"

namespace vantorel {

OutilApercusIA::OutilApercusIA(DevelopSession& session, QObject* parent) : OutilDeveloppement(session, parent) {
    initialiserCalculs();
}

OutilApercusIA::OutilApercusIA(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {
    initialiserCalculs();
}

OutilApercusIA::~OutilApercusIA() {
    // The runs stop at their next row; their tasks wait for them.
    if (e_.arretDebruitage) e_.arretDebruitage->cancel();
    if (e_.arretDeflou) e_.arretDeflou->cancel();
}

void OutilApercusIA::poserApercuDebruitage(const QImage& image, const engine::DevelopParams& reglages,
                                           quint64 photoGen, quint64 epoque) {
    apercuDebruitage_ = image;
    reglagesApercuDebruitage_ = reglages;
    photoGenDebruitage_ = photoGen;
    epoqueDebruitage_ = epoque;
}

const QImage* OutilApercusIA::apercuDebruitagePour(quint64 photoGen, quint64 epoque,
                                                   const engine::DevelopParams& reglages) const {
    if (apercuDebruitage_.isNull() || photoGenDebruitage_ != photoGen || epoqueDebruitage_ != epoque ||
        !reglagesApercuDebruitage_ || !(*reglagesApercuDebruitage_ == reglages))
        return nullptr;
    return &apercuDebruitage_;
}

void OutilApercusIA::invaliderApercuDebruitage() {
    apercuDebruitage_ = QImage();
    reglagesApercuDebruitage_.reset();
}

void OutilApercusIA::annulerApercus() {
    for (const std::shared_ptr<CancelToken>& a : {arretDebruitage_, arretDeflou_})
        if (a) a->cancel();
    if (minuteurDebruitage_ != nullptr) minuteurDebruitage_->stop();
    if (minuteurDeflou_ != nullptr) minuteurDeflou_->stop();
    invaliderApercuDebruitage();
}

void OutilApercusIA::arreter() {
    for (const std::shared_ptr<CancelToken>& a : {arretDebruitage_, arretDeflou_})
        if (a) a->cancel();
    for (const Annulation& a : {annulationPortrait_, annulationPrechargement_})
        if (a) a->store(true);
}

}  // namespace vantorel
