#include "ui/import/lrcat_import_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "ui/shell/widgets/formulation.h"

namespace vantorel {

namespace {

QString tr(const char* texte) { return QObject::tr(texte); }

}  // namespace

QDialog* LrcatImportDialog::makeReportDialog(const lrcat::LrImportReport& report, const QString& source,
                                             const QString& catalogVersion, const QString& cameraRawVersion,
                                             QWidget* parent, Restauration restore, bool cloud) {
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(tr("Rapport d'import Lightroom"));
    d->resize(660, 620);
    auto* disposition = new QVBoxLayout(d);
    const QString texte = QString::fromStdString(
        report.toText(source.toStdString(), catalogVersion.toStdString(), cameraRawVersion.toStdString()));
    if (!report.textReportPath.empty()) {
        auto* fichier = new QLabel(tr("Rapport enregistré%1: %2")
                                       .arg(QChar(0x00A0), QString::fromStdString(report.textReportPath)),
                                   d);
        fichier->setObjectName(QStringLiteral("lrcatReportFile"));
        fichier->setWordWrap(true);
        fichier->setTextInteractionFlags(Qt::TextSelectableByMouse);
        disposition->addWidget(fichier);
    }
    auto* zone = new QTextEdit(d);
    zone->setObjectName(QStringLiteral("lrcatReportText"));
    zone->setReadOnly(true);
    zone->setLineWrapMode(QTextEdit::WidgetWidth);
    zone->setPlainText(texte);
    zone->setStyleSheet(QStringLiteral("font-family: monospace;"));
    disposition->addWidget(zone, 1);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, d);
    QPushButton* exporter = boutons->addButton(tr("Exporter le rapport…"), QDialogButtonBox::ActionRole);
    QObject::connect(exporter, &QPushButton::clicked, d, [d, texte] {
        const QString chemin = QFileDialog::getSaveFileName(d, tr("Enregistrer le rapport d'import"),
                                                            QDir::homePath() + QStringLiteral("/rapport-import-lightroom.txt"),
                                                            tr("Texte (*.txt)"));
        if (chemin.isEmpty()) return;
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
            QMessageBox::warning(d, tr("Export du rapport"),
                                 tr("Impossible d'écrire le fichier (dossier en lecture seule ou disque plein ?)."),
                                 QMessageBox::Ok);
            return;
        }
        f.write(texte.toUtf8());
        f.close();
    });
    if (restore && !report.archive.empty()) {
        QPushButton* restaurer = boutons->addButton(
            cloud ? tr("Restaurer dans un nouveau catalogue…") : tr("Restaurer le catalogue d'avant l'import"),
            QDialogButtonBox::ResetRole);
        restaurer->setObjectName(QStringLiteral("lrcatRestoreButton"));
        restaurer->setAutoDefault(false);
        poserAideWidget(restaurer, cloud ? tr("Crée et ouvre une copie autonome de l’état d’avant l’import. Le "
                                              "catalogue actuel est conservé.")
                                         : tr("Annule tout l'import en remettant le catalogue dans l'état de "
                                              "l'archive faite juste avant."));
        const QString archive = QString::fromStdString(report.archive);
        QObject::connect(restaurer, &QPushButton::clicked, d, [d, restaurer, restore, archive, cloud] {
            if (!cloud &&
                QMessageBox::question(d, tr("Restaurer le catalogue"),
                                      tr("Tout ce que l'import a ajouté sera retiré du catalogue, y compris les "
                                         "retouches faites depuis. Continuer%1?")
                                          .arg(QChar(0x00A0)),
                                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            QString erreur;
            if (restore(archive, &erreur)) {
                restaurer->setEnabled(false);
                restaurer->setText(cloud ? tr("Copie restaurée ouverte") : tr("Catalogue restauré"));
                return;
            }
            if (!erreur.isEmpty())
                QMessageBox::warning(d, tr("Restaurer le catalogue"),
                                     tr("La restauration a échoué%1: %2").arg(QChar(0x00A0), erreur), QMessageBox::Ok);
        });
    }
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    disposition->addWidget(boutons);
    return d;
}

QDialog* LrcatImportDialog::demoReportDialog() {
    lrcat::LrImportReport r;
    r.photosAdded = 482;
    r.missingOriginals = 2;
    r.virtualCopies = 7;
    r.collections = 12;
    r.collectionSets = 3;
    r.smartCollectionsNotImported = 1;
    r.collectionLinks = 356;
    r.keywordPaths = 41;
    r.keywordAssignments = 903;
    r.stacks = 18;
    r.ratings = 300;
    r.flags = 120;
    r.colorLabels = 64;
    r.photosWithIptc = 210;
    r.missingOriginalPaths = {"/Volumes/Archive/2019/DSC0421.ARW", "/Volumes/Archive/2019/DSC0422.ARW"};
    r.smartCollectionsImported = 5;
    r.smartCollectionsTaken = {"« Cinq étoiles »", "« Retenues 2024 »"};
    r.smartCollectionsRefused = {"« Récentes » : critère « captureTime inLast » : date relative ou exclusion sans équivalent"};
    r.applied = 489;
    r.snapshots = 12;
    r.historySteps = 3204;
    lrcat::LrImportItem a;
    a.label = "DSC0418.ARW";
    a.faithful = {"Exposure2012", "Contrast2012", "Highlights2012", "Shadows2012", "Temperature", "Tint", "Vibrance"};
    a.approximated = {"CameraProfile (profil Adobe Color non appliqué)"};
    a.ignored = {"Masque 1 « Ciel » : Mask/Image 2 (Ciel) (Ciel recalculé par le modèle de Ardelune)",
                 "Masque 2 : Mask/RangeMask 1 (plage de couleur non reprise)"};
    lrcat::LrImportItem b;
    b.label = "DSC0419.ARW (Copie 1)";
    b.faithful = {"Exposure2012", "ConvertToGrayscale"};
    r.photos = {a, b};
    r.archive = "/Users/moi/Pictures/Ardelune/Archives avant import Lightroom/Catalogue avant import Lightroom "
                "20261010-143000.vtcat";
    r.textReportPath = "/Users/moi/Pictures/Ardelune/Rapport import Lightroom Catalogue 20261010-143000.txt";
    r.notImported = {
        "Masques : dégradés, pinceau, plages de luminance, Sujet, Ciel et profondeur repris (Sujet, Ciel et profondeur "
        "recalculés par Ardelune) ; plages de couleur et autres masques IA signalés photo par photo.",
        "Retouches (correcteur) et yeux rouges : non repris.",
        "Collections de publication (services d'export) : non reprises.",
        "Reconnaissance des visages : non reprise.",
        "Géolocalisation (coordonnées GPS) : non reprise.",
        "Collections intelligentes : 1 non reprise (au moins un critère sans équivalent ; détail plus haut).",
    };
    r.originalsVerified = true;
    r.ok = true;
    return makeReportDialog(r, QStringLiteral("/Users/moi/Pictures/Lightroom/Catalogue.lrcat"), QStringLiteral("1500000"),
                            QStringLiteral("18.0.0"), nullptr, [](const QString&, QString*) { return true; }, false);
}

}  // namespace vantorel
