#pragma once
// The texts of an import run: progress line, remaining time, end of run,
// summary bubble and the stop menu's entry (context "ImportProgression").

#include <QString>

namespace vantorel {

// "Import 1/3 : 4 / 20, 2 dossiers en attente"; the short form for a lone run.
QString texteProgressionImport(int fait, int total, int rang, int totalSerie, int enAttente);
// The remaining-time phrase; empty for a negative time.
QString texteTempsRestantImport(qint64 ms);
// The progress line with the remaining time once it can be estimated: at
// least 3 files done, more to do, and 2 s elapsed.
QString ligneProgressionImport(int fait, int total, int rang, int totalSerie, int enAttente, qint64 ecouleMs);
QString texteFinImport(int importees, int dejaAuCatalogue, int fichiers, bool annule);
QString texteBilanFinImport(int importees, bool annule);
QString texteViderFileImport(int enAttente);

}  // namespace vantorel
