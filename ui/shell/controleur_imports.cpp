/*
 * Hands out waiting runs first in, first out, and resets the series' count once none is left.
 */
#include "ui/shell/controleur_imports.h"

#include <utility>

namespace vantorel {

void ControleurImports::mettreEnFile(ImportOptions options) {
    file_.push_back(std::move(options));
    ++total_;
}

void ControleurImports::commencer() {
    // A lone run is 1 / 1; one queued meanwhile makes it 1 / 2, and its own start 2 / 2.
    if (total_ != 0)
        ++rang_;
    else
        rang_ = total_ = 1;
}

int ControleurImports::abandonnerSerie() {
    if (total_ == 0) return 0;
    const int abandonnees = int(file_.size());
    file_.clear();
    rang_ = total_ = 0;
    return abandonnees;
}

std::optional<ImportOptions> ControleurImports::suivante() {
    if (file_.empty()) {
        rang_ = total_ = 0;
        return std::nullopt;
    }
    ImportOptions options = std::move(file_.front());
    file_.erase(file_.begin());
    return options;
}

} // namespace vantorel
