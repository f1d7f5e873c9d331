// Library entry commands: the requests of the grid toolbar and the develop
// view reach the export, and metadata changes reach the XMP sidecars.
#include "ui/shell/main_window.h"

#include <QFuture>
#include <QMessageBox>
#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "metadata/xmp_sync.h"
#include "ui/develop/develop_view.h"
#include "ui/library/views/grid_toolbar.h"

namespace vantorel {

void MainWindow::brancherEntrees() {
    if (gridToolbar != nullptr) connect(gridToolbar, &GridToolbar::exportDemande, this, &MainWindow::exportSelection);
    if (developView != nullptr) {
        connect(developView, &DevelopView::exportNumeriqueDemande, this, &MainWindow::exportSelection);
        connect(developView, &DevelopView::exportAgrandissementDemande, this,
                [this] { exporterPhotos(selectedRecords(), true); });
    }
}

void MainWindow::maybeAutoWriteXmp() {
    if (!QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) return;
    ecrireSidecarsXmp(selectedRecords());
}

void MainWindow::maybeAutoWriteXmp(const QList<qint64>& ids) {
    if (!catalog || ids.isEmpty()) return;
    if (!QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) return;
    QList<PhotoRecord> photos;
    for (qint64 id : ids)
        if (std::optional<PhotoRecord> p = catalog->photoById(id)) photos << *p;
    ecrireSidecarsXmp(photos);
}

void MainWindow::ecrireSidecarsXmp(const QList<PhotoRecord>& photos) {
    if (!catalog || photos.isEmpty()) return;
    updateStatus(tr("Écriture de %1 XMP…").arg(compteEtNom(int(photos.size()), tr("sidecar"))), Ordinaire);
    // The task keeps the catalogue it started with, even across a switch.
    std::shared_ptr<Catalog> catalogue = catalog;
    QtConcurrent::run(QThreadPool::globalInstance(),
                      [catalogue, photos] { return XmpSync::writeSidecars(*catalogue, photos); })
        .then(this, [this](const XmpSync::WriteReport& r) {
            updateStatus(tr("Sidecars XMP : %1 %2, %3 %4")
                             .arg(QString::number(r.written), accorderAdjectif(r.written, tr("écrit")),
                                  QString::number(r.unchanged), accorderAdjectif(r.unchanged, tr("inchangé"))),
                         Ordinaire);
            if (!r.errors.isEmpty())
                QMessageBox::warning(this, tr("Erreurs d'écriture XMP"), r.errors.mid(0, 10).join(QLatin1Char('\n')));
        });
}

}  // namespace vantorel
