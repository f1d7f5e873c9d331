#pragma once
// The series of folder imports: one run at a time, the runs asked meanwhile
// waiting in order, and the rank of the running one in the series ("2 / 3").
// The window owns it and runs the imports; this keeps the queue and its rules.

#include "ui/shell/service_import.h"

#include <optional>
#include <vector>

namespace vantorel {

class ControleurImports {
public:
    // A run asked while another one goes: it waits, and the series counts it.
    void mettreEnFile(ImportOptions options);
    // A run starts: the next rank of the series, or 1 of 1 for a lone run.
    void commencer();
    // A run of the series was refused: the series ends and the runs still
    // waiting are dropped; their number (0 outside a series).
    int abandonnerSerie();
    // A run ended: the next waiting run, or none, the series then over.
    std::optional<ImportOptions> suivante();
    // The waiting runs dropped (the series' count stays).
    void vider() { file_.clear(); }

    bool fileVide() const { return file_.empty(); }
    int enAttente() const { return int(file_.size()); }
    int rang() const { return rang_; }
    int total() const { return total_; }

private:
    std::vector<ImportOptions> file_;
    int rang_ = 0;
    int total_ = 0;
};

} // namespace vantorel
