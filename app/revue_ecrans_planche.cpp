// The screen board: five fixed pictures, no inventory.
#include "app/revue_ecrans.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>

#include "app/revue_ecrans_etat.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/render_scheduler.h"
#include "ui/export/export_dialog.h"
#include "ui/import/import_dialog.h"
#include "ui/library/library_model.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/preferences/preferences_dialog.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {

namespace revue_ecrans_planche {

// The whole widget as dossier/nom.png, after 400 ms; a failed save is left missing.
void image(QWidget* cible, const QString& dossier, const QString& nom) {
    // The pause comes before the grab and adds to the caller's own wait: the import dialog gets
    // 1500 ms, then 400 ms more, so its picture is taken about 1.9 s after it shows.
    patienter(400);
    if (cible != nullptr) cible->grab().save(dossier + QLatin1Char('/') + nom + QStringLiteral(".png"), "PNG", kQualitePngRevue);
}

}  // namespace revue_ecrans_planche

// Runs the steps in one fixed order on the interface thread, each wait letting the event loop lay
// out and paint what was just opened. The library is awaited before the first picture, and the
// export and develop steps are skipped when what they need is absent.
void RevueEcrans::executerPlanche(MainWindow* fenetre, const QString& dossier) {
    using revue_ecrans_planche::image;
    QDir().mkpath(dossier);
    fenetre->resize(1680, 1050);
    revue_ecrans::attendreBibliotheque(fenetre);

    fenetre->afficherGrille(false);
    patienter(2500);
    image(fenetre, dossier, QStringLiteral("bibliotheque"));

    {
        // The waits run the event loop, in which the dialog may be destroyed. The QPointer then
        // turns null, reject is skipped and deleting null does nothing.
        QPointer<ImportDialog> import = new ImportDialog(fenetre);
        import->resize(1100, 760);
        import->show();
        patienter(1500);
        image(import, dossier, QStringLiteral("import"));
        if (import) import->reject();
        delete import.data();
    }
    if (const LibraryModel* modele = fenetre->modelePourRevue(); modele != nullptr && fenetre->grillePourRevue() != nullptr) {
        // Selects as many rows as the model holds, the same count the export dialog is given; the
        // selection is emptied again before the develop step.
        revue_ecrans::selectionnerLignes(fenetre, modele->rowCount());
        QPointer<ExportDialog> exp = new ExportDialog(modele->rowCount(), fenetre);
        exp->show();
        patienter(1500);
        image(exp, dossier, QStringLiteral("export"));
        if (exp) exp->reject();
        delete exp.data();
        revue_ecrans::viderSelection(fenetre);
    }
    {
        QPointer<PreferencesDialog> reglages = new PreferencesDialog(fenetre);
        reglages->setRaccourcisActions(fenetre->menus().actionsRaccourcis());
        reglages->show();
        patienter(1000);
        image(reglages, dossier, QStringLiteral("reglages"));
        if (reglages) reglages->reject();
        delete reglages.data();
    }
    if (fenetre->espaceDeveloppement().openDetailOnFirstPhoto() && fenetre->vueDeveloppement() != nullptr) {
        patienter(6000);
        // Held weakly, since a view that goes away during the waits must end them: the condition
        // below is true at once for a null view, and otherwise gives up after 6000 ms.
        QPointer<DevelopView> vue = fenetre->vueDeveloppement();
        // The pages built one slice at a time and the photo shown.
        attendreQue([&vue] { return !vue || (vue->construction().terminee() && !vue->scheduler().image().isNull()); }, 6000);
        // Emits the rail's own signal, so whatever is connected to it reacts as to a choice of
        // tool. The tab is looked up only after a further pause.
        if (ToolRail* rail = vue ? vue->findChild<ToolRail*>() : nullptr) emit rail->toolSelected(QStringLiteral("edit"));
        patienter(1500);
        if (auto* onglet = vue ? vue->findChild<QAbstractButton*>(QStringLiteral("ongletEditionStandard")) : nullptr)
            onglet->click();
        patienter(2500);
        image(fenetre, dossier, QStringLiteral("developpement"));
    }
    QCoreApplication::quit();
}

}  // namespace vantorel
