/*
 * Builds the two status lines of an export, one for its progress and one for its end. Both depend
 * on nothing but their arguments and the installed translation, with nouns and adjectives matched
 * to the counts by shared helpers.
 */
#include "ui/shell/textes_export.h"

#include <QCoreApplication>

#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

QString texteProgressionExport(int fait, int total, const QString& nom, const QString& etape) {
    QString texte = ExportProgression::tr("Export %1/%2").arg(fait).arg(total);
    // The name and the step are optional: an empty one drops out together with its punctuation,
    // leaving at least "Export 3/12".
    if (!nom.isEmpty()) texte += QStringLiteral("%1: %2").arg(theme::kNbsp, nom);
    if (!etape.isEmpty()) texte += ExportProgression::tr(", %1…").arg(etape);
    return texte;
}

QString texteFinExport(int exportes, int sautes, bool annule) {
    const QString fichiers = compteEtNom(exportes, ExportProgression::tr("fichier"));
    QString texte = annule ? ExportProgression::tr("Export annulé%1: %2 %3")
                                 .arg(theme::kNbsp, fichiers, accorderAdjectif(exportes, ExportProgression::tr("conservé")))
                           : ExportProgression::tr("Export terminé%1: %2").arg(theme::kNbsp, fichiers);
    // Skipped files are mentioned from one upwards, after a cancelled export as well.
    if (sautes > 0)
        texte += ExportProgression::tr(" · %1 déjà %2, %3")
                     .arg(QString::number(sautes), accorderAdjectif(sautes, ExportProgression::tr("exporté")),
                          accorderAdjectif(sautes, ExportProgression::tr("sauté")));
    return texte;
}

}  // namespace vantorel
