#include "ai/face_models.h"

namespace vantorel::ai {

namespace {

// Stands for the face models while no runtime is built.
class DetecteurVisageAbsent final : public DetecteurVisage {
public:
    bool detecter(const PlanF32&, std::vector<Visage>* visages, std::string* erreur, int) override {
        if (visages != nullptr) visages->clear();
        if (erreur != nullptr) *erreur = messageModelesVisageAbsents();
        return false;
    }
};

}  // namespace

std::string messageModelesVisageAbsents() {
    return "Le modele des masques de visage n'est pas installe. Il se telecharge une fois, depuis le volet "
           "Personnes.";
}

DetecteurVisage& detecteurVisageProgramme() {
    static DetecteurVisageAbsent detecteur;
    return detecteur;
}

}  // namespace vantorel::ai
