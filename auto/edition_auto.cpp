#include "auto/edition_auto.h"

#include <mutex>

namespace vantorel {

namespace {

std::mutex gVerrou;
std::shared_ptr<AutoEditWorker> gOuvrier;

}  // namespace

QString nomReferenceAuto(const ReglagesAuto& reglages) {
    if (!reglages.avecReference || reglages.reference.isEmpty()) return QString();
    return QJsonDocument::fromJson(reglages.reference).object().value(QStringLiteral("nom")).toString();
}

std::shared_ptr<AutoEditWorker> ouvrierAutoInstalle() {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    return gOuvrier;
}

void installerOuvrierAuto(std::shared_ptr<AutoEditWorker> ouvrier) {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    gOuvrier = std::move(ouvrier);
}

}  // namespace vantorel
