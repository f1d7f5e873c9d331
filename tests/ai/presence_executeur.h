#pragma once
// For tests whose runner double stands for installed models: the store asks
// presence of an installed tool factory, never of the runner, so the double
// is installed as the runner and answers presence through a factory.

#include <atomic>

#include "ai/image_tools.h"
#include "ai/reserve_modeles.h"

namespace arl_test {

class PresenceDuExecuteur final : public vantorel::ai::FabriqueOutilsIA {
public:
    std::atomic<vantorel::ai::ExecuteurModeles*> executeur{nullptr};
    bool present(const vantorel::ai::ModelStore& store, vantorel::ai::ModelId id) const override {
        vantorel::ai::ExecuteurModeles* e = executeur.load();
        return e != nullptr && e->present(store, id);
    }
};

// Installs `e` as the runner and as what answers presence; null removes both.
inline void installerExecuteurEtPresence(vantorel::ai::ExecuteurModeles* e) {
    static PresenceDuExecuteur presence;
    presence.executeur.store(e);
    vantorel::ai::installerExecuteurModeles(e);
    vantorel::ai::installerFabriqueOutilsIA(e != nullptr ? &presence : nullptr);
}

}  // namespace arl_test
