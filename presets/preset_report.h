#pragma once
// The report lists of a conversion, each entry added once: a text already in
// a list is not added again, and each list keeps the order of first
// addition. Membership goes through a table of indices into the list (no
// second copy of the texts), so a report of a million distinct keys costs no
// more than the keys.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "presets/lightroom_preset.h"

namespace vantorel::presets {

class RapportSansDoublons {
public:
    // Adds to rapport, which may already hold entries (they count as met).
    // The report must outlive this object and change only through it.
    explicit RapportSansDoublons(LightroomPreset::Report& rapport);

    void mapped(std::string_view entree) { mapped_.ajouter(entree); }
    void approximated(std::string_view entree) { approx_.ajouter(entree); }
    void ignored(std::string_view entree) { ignored_.ajouter(entree); }

private:
    // Open addressing: 0 an empty slot, otherwise index + 1 into the list.
    class Liste {
    public:
        explicit Liste(std::vector<std::string>& entrees);
        void ajouter(std::string_view entree);

    private:
        void reconstruire(std::size_t taille);
        std::vector<std::string>& entrees_;
        std::vector<std::uint32_t> cases_;
    };

    Liste mapped_, approx_, ignored_;
};

}  // namespace vantorel::presets
