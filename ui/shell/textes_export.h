#pragma once
// The texts of a running export: the label of job card 2 and the end of a
// job (context "ExportProgression").

#include <QCoreApplication>
#include <QString>

namespace vantorel {

// The context of these texts, and of the export's step labels.
struct ExportProgression {
    Q_DECLARE_TR_FUNCTIONS(ExportProgression)
};

// "Export 3/10 : IMG_0042.CR3, agrandissement IA…": the name and the step
// label are left out when empty.
QString texteProgressionExport(int fait, int total, const QString& nom, const QString& etape);
// "Export terminé : 12 fichiers · 3 déjà exportés, sautés", or for a
// cancelled job "Export annulé : 4 fichiers conservés".
QString texteFinExport(int exportes, int sautes, bool annule);

}  // namespace vantorel
