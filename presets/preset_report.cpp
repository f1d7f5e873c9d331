/*
 * Adds a text to a report list only when it is new there, by probing a hash table built from the
 * entries already present and enlarged with the list.
 */
#include "presets/preset_report.h"

#include <functional>

namespace vantorel::presets {

RapportSansDoublons::RapportSansDoublons(LightroomPreset::Report& rapport)
    : mapped_(rapport.mapped), approx_(rapport.approximated), ignored_(rapport.ignored) {}

RapportSansDoublons::Liste::Liste(std::vector<std::string>& entrees) : entrees_(entrees) {
    // Entries already there that repeat one another stay as they are.
    reconstruire(64);
}

// taille must be a power of two, as the mask depends on it. More than half the slots stay empty,
// so every probe ends: 31 entries fit in 64 slots, 32 need 128.
void RapportSansDoublons::Liste::reconstruire(std::size_t taille) {
    while (taille < 2 * entrees_.size() + 2) taille *= 2;
    cases_.assign(taille, 0);
    const std::size_t masque = taille - 1;
    for (std::size_t i = 0; i < entrees_.size(); ++i) {
        std::size_t k = std::hash<std::string_view>()(entrees_[i]) & masque;
        while (cases_[k] != 0) {
            // A repeated text keeps the slot of its first index.
            if (entrees_[cases_[k] - 1] == entrees_[i]) break;
            k = (k + 1) & masque;
        }
        if (cases_[k] == 0) cases_[k] = std::uint32_t(i + 1);
    }
}

void RapportSansDoublons::Liste::ajouter(std::string_view entree) {
    const std::size_t masque = cases_.size() - 1;
    std::size_t k = std::hash<std::string_view>()(entree) & masque;
    while (cases_[k] != 0) {
        if (entrees_[cases_[k] - 1] == entree) return;
        k = (k + 1) & masque;
    }
    entrees_.emplace_back(entree);
    cases_[k] = std::uint32_t(entrees_.size());
    if (2 * entrees_.size() + 2 > cases_.size()) reconstruire(cases_.size() * 2);
}

}  // namespace vantorel::presets
