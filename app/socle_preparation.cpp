/*
 * Connects the AI runtime's background model preparation to the supervisor that drives it. One
 * adapter forwards the supervisor's calls to the runtime object, and one installer fills a table
 * of callbacks with the tool order, the tool keys, the adapter's maker and the work of the child
 * process. The installer must run before the supervisor or its child uses that table.
 */
#include "app/socle_preparation.h"

#include "ai/installation/service_preparation.h"
#include "ai/runtime/preparation_modeles.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"

#include <memory>

namespace vantorel::demarrage {

namespace {

// Owns its preparation object and adds no state, so progress, order and cancellation follow that
// object alone.
class PreparationDuRuntime final : public PreparationPilotee {
public:
    // The preparer received here replaces the runtime's own in the constructor, before evaluer or
    // executer can be called.
    PreparationDuRuntime(const std::string& racine, PreparateurOutil preparateur)
        : p_(racine, ai::cheminJournalPreparation()) {
        p_.remplacerPreparateur(std::move(preparateur));
    }
    void evaluer() override { p_.evaluer(); }
    void executer(const std::atomic<bool>* annulation) override { p_.executer(annulation); }
    // The state crosses the interface as a plain int, so its numbering must agree with what the
    // supervisor expects.
    int etat(ai::OutilIA outil) const override { return int(p_.etat(outil)); }
    bool evalue() const override { return p_.evalue(); }
    bool aFaire() const override { return p_.aFaire(); }
    int prets() const override { return p_.prets(); }
    int aPreparer() const override { return p_.aPreparer(); }
    double progression() const override { return p_.progression(); }
    double secondesAvantPret(ai::OutilIA outil) const override { return p_.secondesAvantPret(outil); }
    double secondesRestantes() const override { return p_.secondesRestantes(); }
    void prioriser(ai::OutilIA outil) override { p_.prioriser(outil); }

private:
    ai::PreparationModeles p_;
};

}  // namespace

void installerSocleDuProgramme() {
    SoclePreparation s;
    s.ordre = ai::ordreDePreparation();
    s.cle = ai::cleDeLOutil;
    s.creer = [](const std::string& racine, PreparateurOutil preparateur) -> std::unique_ptr<PreparationPilotee> {
        return std::make_unique<PreparationDuRuntime>(racine, std::move(preparateur));
    };
    // The child loads the tool through the runtime's factory, the pool's
    // ceiling ignored: its guard keeps the budget.
    s.preparateurEnfant = [](ai::OutilIA outil, const ai::ModelStore& magasin, const std::atomic<bool>* annulation,
                             std::string* erreur) {
        // Static, because the installers receive the addresses of these objects and use them after
        // this callback returns.
        static ai::ExecuteurOnnx executeur;
        static ai::FabriqueOutilsOnnx fabrique;
        ai::installerExecuteurModeles(&executeur);
        ai::installerFabriqueOutilsIA(&fabrique);
        ai::installerVerificateurGraphe(ai::grapheOuvrableSurCpu);
        return ai::ReserveModeles::instance()->preparer(outil, magasin, annulation, erreur, true);
    };
    installerSoclePreparation(std::move(s));
}

}  // namespace vantorel::demarrage
