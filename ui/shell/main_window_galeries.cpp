// A client's selection from a web gallery, applied to the open catalogue.
#include "ui/shell/main_window.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/service_galeries.h"
#include "ui/shell/widgets/theme.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include <mutex>

namespace vantorel {

namespace {

// Guards the pointer alone, not the calls made on the service. Callers get their own shared copy,
// so a service replaced meanwhile lives until they let go of it.
std::mutex gVerrouGaleries;
std::shared_ptr<ServiceGaleries> gServiceGaleries;

}  // namespace

void installerServiceGaleries(std::shared_ptr<ServiceGaleries> service) {
    std::lock_guard lock(gVerrouGaleries);
    gServiceGaleries = std::move(service);
}

std::shared_ptr<ServiceGaleries> serviceGaleries() {
    std::lock_guard lock(gVerrouGaleries);
    return gServiceGaleries;
}

void MainWindow::importGallerySelection() {
    // Checked before the dialog so that no file is asked for in vain. importerSelectionGalerie
    // checks again, because it also takes a path directly and the dialog lets other events run.
    if (!catalog || !serviceGaleries()) return;
    const QString chemin = QFileDialog::getOpenFileName(this, tr("Fichier de sélection du client"), QString(),
                                                        tr("Sélection de galerie (*.json)"));
    if (chemin.isEmpty()) return;
    importerSelectionGalerie(chemin);
}

void MainWindow::importerSelectionGalerie(const QString& chemin) {
    // This copy holds the service through the whole method, including the modal boxes.
    const std::shared_ptr<ServiceGaleries> service = serviceGaleries();
    if (!catalog || !service) return;
    const QString titre = tr("Importer une sélection");
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, titre, tr("Lecture impossible%1: %2").arg(theme::kNbsp, chemin));
        return;
    }
    const SelectionGalerie selection = service->lireSelection(fichier.readAll());
    // An unreadable selection ends here, before the catalogue is touched.
    if (!selection.erreur.isEmpty()) {
        QMessageBox::warning(this, titre, selection.erreur);
        return;
    }
    const RapportSelection rapport = service->appliquerSelection(*catalog, selection);
    // The galleries are refreshed before the error test, so they are brought up to date even when
    // applying the selection reports an error.
    service->actualiserGaleries();
    if (!rapport.erreur.isEmpty()) {
        QMessageBox::warning(this, titre, rapport.erreur);
        return;
    }

    QString details = rapport.resume.join(QLatin1Char('\n'));
    // Lines without a photo identifier are counted for the user instead of being matched by file
    // name.
    if (selection.sansIdentifiant > 0)
        details += tr("\n\n%1 sans identifiant de photo%2: non %3. Une sélection ne s'importe jamais par nom de "
                      "fichier.")
                       .arg(compteEtNom(selection.sansIdentifiant, tr("ligne")), theme::kNbsp,
                            accorderAdjectif(selection.sansIdentifiant, tr("importable")));
    if (!rapport.commentaires.isEmpty())
        details += QStringLiteral("\n\n") +
                   tr("Commentaires du client, enregistrés (menu contextuel de la galerie, « Commentaires du "
                      "client… »)%1:")
                       .arg(theme::kNbsp) +
                   QLatin1Char('\n') + rapport.commentaires.join(QLatin1Char('\n'));

    QMessageBox boite(QMessageBox::Information, tr("Sélection importée"),
                      tr("%1 %2.").arg(compteEtNom(rapport.importees, tr("photo")),
                                       accorderAdjectif(rapport.importees, tr("importée"))),
                      QMessageBox::Ok, this);
    boite.setObjectName(QStringLiteral("selectionImportee"));
    // The client wrote the comments: shown as they are, never as markup.
    boite.setTextFormat(Qt::PlainText);
    boite.setInformativeText(details);
    // The informative text has a label of its own, which setTextFormat above does not reach. It is
    // created by setInformativeText, so this lookup has to come after that call. Left to detect
    // the format itself, the label could render a comment holding tags as rich text.
    if (auto* informatif = boite.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informatif->setTextFormat(Qt::PlainText);
    boite.exec();
}

}  // namespace vantorel
