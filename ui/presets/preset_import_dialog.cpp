/*
 * Reads the XMP presets of one folder, shows in a table how much of each can be carried over, and
 * writes the ticked ones to the store in dossierMagasin_. The default folder is scanned on
 * opening, and choosing another replaces the whole list. Table row i always describes presets_[i]:
 * scanFolder() fills both together and importChecked() relies on that index, so the table must not
 * be sorted or filtered on its own.
 */
#include "ui/presets/preset_import_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <string>

#include "presets/bounded_file.h"
#include "presets/preset_store.h"
#include "presets/xmp_preset.h"
#include "ui/shell/widgets/formulation.h"

namespace vantorel {

namespace {

// The length is passed along, so a null byte inside the text does not cut it short.
QString texteImporte(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QString joindre(const std::vector<std::string>& liste, const QString& separateur) {
    QStringList l;
    for (const std::string& e : liste) l << texteImporte(e);
    return l.join(separateur);
}

}  // namespace

// The settings folder is proposed only if it exists; otherwise the home folder is used, also as
// the starting point of the folder chooser.
QString PresetImportDialog::dossierParDefaut() {
    const QString camera = QDir::homePath() + QStringLiteral("/Library/Application Support/Adobe/CameraRaw/Settings");
    return QFileInfo(camera).isDir() ? camera : QDir::homePath();
}

PresetImportDialog::PresetImportDialog(const QString& dossierMagasin, QWidget* parent)
    : QDialog(parent), dossierMagasin_(dossierMagasin) {
    setWindowTitle(tr("Importer des presets Lightroom"));
    resize(680, 420);
    auto* disposition = new QVBoxLayout(this);

    auto* choisir = new QPushButton(tr("Choisir un dossier de presets (.xmp)…"), this);
    choisir->setObjectName(QStringLiteral("presetsImportChoisir"));
    connect(choisir, &QPushButton::clicked, this, &PresetImportDialog::chooseFolder);
    disposition->addWidget(choisir);

    table_ = new QTableWidget(0, 5, this);
    table_->setObjectName(QStringLiteral("presetsImportTable"));
    table_->setHorizontalHeaderLabels({tr("Importer"), tr("Preset"), tr("Groupe"), tr("Compatibilité"), tr("Limites")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    disposition->addWidget(table_, 1);

    resume_ = new QLabel(this);
    resume_->setObjectName(QStringLiteral("presetsImportResume"));
    resume_->setWordWrap(true);
    disposition->addWidget(resume_);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    boutons->button(QDialogButtonBox::Cancel)->setProperty("arAnnuler", true);
    const QString texteImporter = tr("Importer la sélection");
    QPushButton* importer = boutons->addButton(texteImporter, QDialogButtonBox::AcceptRole);
    importer->setObjectName(QStringLiteral("presetsImportValider"));
    importer->setDefault(true);
    // The default button's text is drawn semi-bold once the dialog shows it,
    // after its size was taken: room for all of it.
    importer->ensurePolished();
    QFont gras = importer->font();
    gras.setWeight(QFont::DemiBold);
    importer->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(texteImporter) + 40);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Goes to importChecked() rather than accept(), because the dialog stays open when nothing
    // could be written.
    connect(boutons, &QDialogButtonBox::accepted, this, &PresetImportDialog::importChecked);
    disposition->addWidget(boutons);

    // Comes last: the scan fills the table and the summary label, which must exist by then.
    scanFolder(dossierParDefaut());
}

void PresetImportDialog::chooseFolder() {
    const QString dossier = QFileDialog::getExistingDirectory(this, tr("Dossier contenant les .xmp"), dossierParDefaut(),
                                                              QFileDialog::ShowDirsOnly);
    // Cancelling the chooser returns an empty path and leaves the current list and its ticks
    // alone.
    if (!dossier.isEmpty()) scanFolder(dossier);
}

// Works in two passes: the files are first read into presets_, then the table is filled from it. A
// file that cannot be read or parsed is counted and skipped, without stopping the scan.
void PresetImportDialog::scanFolder(const QString& dossier) {
    presets_.clear();
    table_->setRowCount(0);

    int illisibles = 0;
    const QFileInfoList fichiers =
        QDir(dossier).entryInfoList({QStringLiteral("*.xmp")}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : fichiers) {
        std::string contenu;
        // Outside input: regular files only, within the bound of XMP files.
        if (presets::readBoundedFile(std::filesystem::path(info.absoluteFilePath().toStdString()),
                                     presets::kMaxLightroomPresetBytes, contenu) != presets::BoundedRead::Ok) {
            ++illisibles;
            continue;
        }
        std::optional<presets::LightroomPreset> preset = presets::parseLightroomXmp(contenu, nullptr, nullptr);
        if (!preset) {
            ++illisibles;
            continue;
        }
        // A preset without a name takes that of its file, up to the first dot: "Soir.v2.xmp" gives
        // "Soir".
        if (preset->name.empty()) preset->name = info.baseName().toStdString();
        presets_.push_back(std::move(*preset));
    }

    int sansEffet = 0;
    // Sized only now, once the number of readable presets is known, so that rows and presets match
    // one to one.
    table_->setRowCount(int(presets_.size()));
    for (int i = 0; i < int(presets_.size()); ++i) {
        const presets::LightroomPreset& p = presets_[std::size_t(i)];
        const bool inerte = presets::PresetStore::sansEffet(p);
        auto* coche = new QTableWidgetItem();
        if (inerte) {
            ++sansEffet;
            // A new item is enabled and checkable by default, so both flags are taken away: the
            // row shows an empty box that cannot be ticked.
            coche->setFlags(coche->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
            coche->setCheckState(Qt::Unchecked);
        } else {
            coche->setFlags(coche->flags() | Qt::ItemIsUserCheckable);
            coche->setCheckState(Qt::Checked);
        }
        // The table takes ownership of its items; setRowCount(0) at the next scan deletes them.
        table_->setItem(i, 0, coche);
        table_->setItem(i, 1, new QTableWidgetItem(texteImporte(p.name)));
        table_->setItem(i, 2, new QTableWidgetItem(texteImporte(p.group)));
        table_->setItem(i, 3,
                        new QTableWidgetItem(inerte ? tr("Sans effet, non importé")
                                                    : tr("%1 fidèles · %2 approchés · %3 ignorés")
                                                          .arg(p.report.mapped.size())
                                                          .arg(p.report.approximated.size())
                                                          .arg(p.report.ignored.size())));
        // This column names the approximated settings only; the ignored ones appear just as a
        // number in the column before.
        table_->setItem(i, 4, new QTableWidgetItem(joindre(p.report.approximated, QStringLiteral(", "))));
    }
    table_->resizeColumnsToContents();

    // Counts every preset that was read, including those without effect, but not the unreadable
    // files. Of 10 files with 2 unreadable and 3 without effect, the summary says 8 analysed, 2
    // unreadable and 3 not imported, and 5 rows are ticked.
    const int n = int(presets_.size());
    QString texte = tr("%1 %2 dans %3").arg(compteEtNom(n, tr("preset")), accorderAdjectif(n, tr("analysé")), dossier);
    if (illisibles > 0)
        texte += tr(", %1 %2 %3")
                     .arg(compteEtNom(illisibles, tr("fichier")), accorderAdjectif(illisibles, tr("illisible")),
                          accorderAdjectif(illisibles, tr("ignoré")));
    if (sansEffet > 0)
        texte += tr(", %1 sans effet, non %2 (Lightroom n'en appliquait qu'un profil absent de Ardelune)")
                     .arg(compteEtNom(sansEffet, tr("preset")), accorderAdjectif(sansEffet, tr("importé")));
    resume_->setText(texte);
}

// Saves the ticked presets one by one. A failure does not stop the others; the failures are added
// up and reported in a single message at the end.
void PresetImportDialog::importChecked() {
    const presets::PresetStore magasin(std::filesystem::path(dossierMagasin_.toStdString()));
    int ecrits = 0;
    int echecs = 0;
    for (int i = 0; i < table_->rowCount() && std::size_t(i) < presets_.size(); ++i) {
        const QTableWidgetItem* coche = table_->item(i, 0);
        const presets::LightroomPreset& p = presets_[std::size_t(i)];
        // Presets without effect are tested again here, so that leaving them out does not depend
        // on the state of a table cell.
        if (coche == nullptr || coche->checkState() != Qt::Checked || presets::PresetStore::sansEffet(p)) continue;
        if (magasin.save(p, nullptr))
            ++ecrits;
        else
            ++echecs;
    }
    if (echecs > 0)
        QMessageBox::warning(this, tr("Import de presets"),
                             tr("%1 n'ont pas pu être écrits dans %2").arg(compteEtNom(echecs, tr("preset")), dossierMagasin_),
                             QMessageBox::Ok);
    // Closes if something was written or nothing failed, which includes the case of no row ticked.
    // With 3 written and 1 failed the dialog warns, then closes; with 0 written and 2 failed it
    // stays open with its ticks, so the import can be tried again.
    if (ecrits > 0 || echecs == 0) accept();
}

}  // namespace vantorel

#include "moc_preset_import_dialog.cpp"
