#include "auto/edition_auto.h"

#include <mutex>

namespace vantorel {

namespace {

std::mutex gVerrou;
std::shared_ptr<AutoEditWorker> gOuvrier;
FabriqueDialogueAuto gFabrique;

}  // namespace

QString nomReferenceAuto(const ReglagesAuto& reglages) {
    return reglages.avecReference ? reglages.reference.nomFichier : QString();
}

std::shared_ptr<AutoEditWorker> ouvrierAutoInstalle() {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    return gOuvrier;
}

void installerOuvrierAuto(std::shared_ptr<AutoEditWorker> ouvrier) {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    gOuvrier = std::move(ouvrier);
}

FabriqueDialogueAuto fabriqueDialogueAuto() {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    return gFabrique;
}

void installerFabriqueDialogueAuto(FabriqueDialogueAuto fabrique) {
    const std::lock_guard<std::mutex> verrou(gVerrou);
    gFabrique = std::move(fabrique);
}

}  // namespace vantorel
