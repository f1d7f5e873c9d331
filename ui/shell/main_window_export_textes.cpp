#include "ui/shell/textes_export.h"

#include <QCoreApplication>

#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

QString traduireExport(const char* texte) { return QCoreApplication::translate("ExportProgression", texte); }

}  // namespace

QString texteProgressionExport(int fait, int total, const QString& nom, const QString& etape) {
    QString texte = traduireExport("Export %1/%2").arg(fait).arg(total);
    if (!nom.isEmpty()) texte += QStringLiteral("%1: %2").arg(theme::kNbsp, nom);
    if (!etape.isEmpty()) texte += traduireExport(", %1…").arg(etape);
    return texte;
}

QString texteFinExport(int exportes, int sautes, bool annule) {
    const QString fichiers = compteEtNom(exportes, traduireExport("fichier"));
    QString texte = annule ? traduireExport("Export annulé%1: %2 %3")
                                 .arg(theme::kNbsp, fichiers, accorderAdjectif(exportes, traduireExport("conservé")))
                           : traduireExport("Export terminé%1: %2").arg(theme::kNbsp, fichiers);
    if (sautes > 0)
        texte += traduireExport(" · %1 déjà %2, %3")
                     .arg(QString::number(sautes), accorderAdjectif(sautes, traduireExport("exporté")),
                          accorderAdjectif(sautes, traduireExport("sauté")));
    return texte;
}

}  // namespace vantorel
