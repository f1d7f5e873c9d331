/*
 * Gives the program one shared face detector that looks up the model store and the pool on each
 * call instead of holding a model. A call passes through three stages: both models present, a
 * detector obtained from the pool, then the detection itself, and the first to fail supplies the
 * message.
 */
#include "ai/face_models.h"

#include <memory>

#include "ai/empreintes.h"
#include "ai/reserve_modeles.h"

namespace vantorel::ai {

namespace {

constexpr ModelId kModeleDetecteurDuProgramme = 8;
constexpr ModelId kModeleMaillageDuProgramme = 9;

// The pool's detector over the default store, or the absent answer.
class DetecteurVisageDuProgramme final : public DetecteurVisage {
public:
    bool detecter(const PlanF32& rgb, std::vector<Visage>* visages, std::string* erreur, int maxVisages) override {
        if (visages != nullptr) visages->clear();
        const ModelStore store(ModelStore::racineParDefaut());
        if (!store.present(kModeleDetecteurDuProgramme) || !store.present(kModeleMaillageDuProgramme)) {
            // Looked up just for its message, which is set when the provided package is damaged.
            const FichierFourni f = paquetEmbarque(kModeleDetecteurDuProgramme);
            if (erreur != nullptr) *erreur = !f.message.empty() ? f.message : messageModelesVisageAbsents();
            return false;
        }
        std::string message;
        // The shared pointer keeps the pooled detector alive until the detection below returns.
        const std::shared_ptr<DetecteurVisage> d = ReserveModeles::instance()->detecteurVisage(store, &message, nullptr);
        if (!d) {
            if (erreur != nullptr) *erreur = message;
            return false;
        }
        return d->detecter(rgb, visages, erreur, maxVisages);
    }
};

}  // namespace

std::string messageModelesVisageAbsents() {
    return "Le modele des masques de visage n'est pas installe. Il se telecharge une fois, depuis le volet "
           "Personnes.";
}

DetecteurVisage& detecteurVisageProgramme() {
    // Built on the first call, with thread-safe initialisation, and shared by every caller.
    static DetecteurVisageDuProgramme detecteur;
    return detecteur;
}

}  // namespace vantorel::ai
