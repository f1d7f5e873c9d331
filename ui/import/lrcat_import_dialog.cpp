/*
 * Lets the user pick a photo catalogue, previews its content and collects the import choices; the
 * import itself is not run here. A .lrcat, or one unpacked from a zip, is read at once on the
 * dialog's thread, while a .mcat goes to a worker thread that reports back through progress and
 * end callbacks. A generation number ties each callback to the preview that started it, so late
 * ones cannot touch newer content. The outcome is a working path and the state of the boxes,
 * handed out by catalogPath() and options(). The report window is built apart, from a finished
 * report.
 */
#include "ui/import/lrcat_import_dialog.h"
#include "ui/import/options_import.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "catalog/catalog.h"
#include "import/cloud_preview_worker.h"
#include "import/lightroom/lrcat_reader.h"
#include "import/lrcat_zip_copie.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/fil_ouvrier.h"

namespace vantorel {

namespace {

// The report window translates in the "QObject" context.
QString trRapport(const char* texte) { return QObject::tr(texte); }

// Style sheet for secondary text, of the form "color:#808080;". The colour is read from the theme
// at the moment of the call, so a string kept from an earlier call does not follow a later theme
// change.
QString couleurAttenuee() { return QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name()); }

}  // namespace

// The catalogue is held through a shared pointer because preview workers receive its raw address
// and need it alive while they run.
LrcatImportDialog::LrcatImportDialog(QWidget* parent, std::shared_ptr<Catalog> catalog)
    : QDialog(parent), catalog_(std::move(catalog)) {
    setWindowTitle(tr("Importer un catalogue Lightroom"));
    resize(660, 720);
    buildUi();
    const QString depart = options_import::catalogueLightroomDepart();
    // Must come after buildUi(), since loadPreview() writes to the widgets straight away. An empty
    // start path leaves the dialog waiting for a choice.
    if (!depart.isEmpty()) loadPreview(depart);
}

// Ends the workers while the members are still whole: they hold the raw catalogue pointer, and
// their callbacks use the labels and previews_.
LrcatImportDialog::~LrcatImportDialog() { stopPreviews(); }

void LrcatImportDialog::stopPreviews() {
    // Every preview thread is joined before the members it reports to go.
    annulerApercus();
    // The cancel flags are raised on all workers before this line, so they wind down side by side
    // instead of one after the other as each thread is joined.
    previews_.clear();
}

// Asks without waiting: each worker stays in previews_ until its end is reported to
// cloudPreviewEnded() or stopPreviews() clears the list.
void LrcatImportDialog::annulerApercus() {
    // The static cast holds because startCloudPreview() is what fills previews_, and it gives each
    // thread a CloudPreviewWorker. The flag is atomic since the worker runs on another thread.
    for (const auto& fil : previews_) static_cast<CloudPreviewWorker*>(fil->travailleur())->cancelRequested.store(true);
}

// Builds the window from top to bottom in its starting state: no path, import button off,
// replacement hidden. The object names are set apart from the translated texts, so widgets can be
// found whatever the language.
void LrcatImportDialog::buildUi() {
    auto* colonne = new QVBoxLayout(this);

    auto* rangee = new QHBoxLayout;
    pathField_ = new QLineEdit(this);
    pathField_->setReadOnly(true);
    pathField_->setPlaceholderText(tr("Aucun catalogue choisi"));
    pathField_->setObjectName(QStringLiteral("lrcatPath"));
    auto* choisir = new QPushButton(tr("Choisir un catalogue…"), this);
    choisir->setObjectName(QStringLiteral("lrcatChoose"));
    const QString aideChoix =
        tr("Choisissez un catalogue Lightroom Classic (.lrcat), une sauvegarde zip du dossier Backups de Lightroom, ou "
           "un catalogue Lightroom cloud (.mcat). Le remplacement des retouches existantes se demande séparément.");
    poserAideWidget(pathField_, aideChoix);
    poserAideWidget(choisir, aideChoix);
    connect(choisir, &QPushButton::clicked, this, &LrcatImportDialog::chooseFile);
    rangee->addWidget(pathField_, 1);
    rangee->addWidget(choisir);
    colonne->addLayout(rangee);

    auto* apercu = new QGroupBox(tr("Aperçu"), this);
    auto* apercuColonne = new QVBoxLayout(apercu);
    auto* ligne = new QWidget(apercu);
    ligne->setMinimumHeight(18);
    auto* ligneRangee = new QHBoxLayout(ligne);
    ligneRangee->setContentsMargins(0, 0, 0, 0);
    ligneRangee->setSpacing(6);
    waiting_ = new AttenteRonde(tr("Lecture de la copie Lightroom"), ligne, 14);
    waiting_->setObjectName(QStringLiteral("lrcatPreviewAttente"));
    QSizePolicy garde = waiting_->sizePolicy();
    // Keeps the spinner's place reserved while it is hidden; without it the summary text would
    // jump sideways each time a cloud preview starts or ends.
    garde.setRetainSizeWhenHidden(true);
    waiting_->setSizePolicy(garde);
    waiting_->hide();
    ligneRangee->addWidget(waiting_, 0, Qt::AlignTop);
    summaryLabel_ = new QLabel(tr("Choisissez un catalogue pour afficher son contenu."), ligne);
    summaryLabel_->setObjectName(QStringLiteral("lrcatSummary"));
    summaryLabel_->setWordWrap(true);
    ligneRangee->addWidget(summaryLabel_, 1);
    apercuColonne->addWidget(ligne);
    detailsLabel_ = new QLabel(apercu);
    detailsLabel_->setObjectName(QStringLiteral("lrcatDetails"));
    detailsLabel_->setWordWrap(true);
    // Passes the function itself, not its result, so the helper can obtain the colour anew when it
    // needs to.
    theme::reappliquerApparence(detailsLabel_, couleurAttenuee);
    apercuColonne->addWidget(detailsLabel_);
    previewCancel_ = new QPushButton(tr("Annuler"), apercu);
    previewCancel_->setObjectName(QStringLiteral("lrcatPreviewCancel"));
    previewCancel_->setProperty("arAnnuler", true);
    previewCancel_->setToolTip(tr("Interrompt la lecture de la copie Lightroom."));
    previewCancel_->hide();
    connect(previewCancel_, &QPushButton::clicked, this, &LrcatImportDialog::cancelPreview);
    apercuColonne->addWidget(previewCancel_, 0, Qt::AlignLeft);
    previewReportButton_ = new QPushButton(tr("Voir les réglages proposés et les refus…"), apercu);
    previewReportButton_->setObjectName(QStringLiteral("lrcatPreviewReport"));
    previewReportButton_->hide();
    // The empty restore callback means this window has no restore button, as nothing has been
    // imported yet. The report is turned into text when the window is built, so a later preview
    // does not alter a window already open.
    connect(previewReportButton_, &QPushButton::clicked, this, [this] {
        QDialog* rapport =
            makeReportDialog(previewReport_, pathField_->text(), QString(), QString(), this, {}, false);
        rapport->show();
    });
    apercuColonne->addWidget(previewReportButton_, 0, Qt::AlignLeft);
    colonne->addWidget(apercu);

    auto* parties = new QGroupBox(tr("À importer"), this);
    auto* partiesColonne = new QVBoxLayout(parties);
    // Takes the member pointer by reference and fills it in. The boxes appear in the order of the
    // calls, and the last argument is the starting tick.
    const auto caseACocher = [&](QCheckBox*& membre, const QString& texte, bool cochee) {
        membre = new QCheckBox(texte, parties);
        membre->setChecked(cochee);
        partiesColonne->addWidget(membre);
    };
    caseACocher(collectionsBox_, tr("Collections et ensembles"), true);
    caseACocher(keywordsBox_, tr("Mots-clés hiérarchiques"), true);
    caseACocher(stacksBox_, tr("Piles"), true);
    caseACocher(virtualCopiesBox_, tr("Copies virtuelles"), true);
    caseACocher(metadataBox_, tr("Notes, drapeaux, libellés couleur et IPTC"), true);
    caseACocher(developBox_, tr("Réglages de développement"), true);
    caseACocher(snapshotsBox_, tr("Instantanés et historique de développement"), true);
    caseACocher(replaceBox_, tr("Remplacer par les réglages Lightroom"), false);
    caseACocher(baseRenderBox_, tr("Mettre le catalogue au rendu de base version 9"), false);
    collectionsBox_->setText(tr("Collections, ensembles et collections intelligentes"));
    collectionsBox_->setObjectName(QStringLiteral("lrcatCollectionsCheck"));
    keywordsBox_->setObjectName(QStringLiteral("lrcatKeywordsCheck"));
    stacksBox_->setObjectName(QStringLiteral("lrcatStacksCheck"));
    virtualCopiesBox_->setObjectName(QStringLiteral("lrcatVirtualCopiesCheck"));
    metadataBox_->setObjectName(QStringLiteral("lrcatMetadataCheck"));
    developBox_->setObjectName(QStringLiteral("lrcatDevelopCheck"));
    snapshotsBox_->setObjectName(QStringLiteral("lrcatSnapshotsCheck"));
    replaceBox_->setObjectName(QStringLiteral("lrcatReplaceCheck"));
    baseRenderBox_->setObjectName(QStringLiteral("lrcatBaseRenderingCheck"));
    poserAideWidget(developBox_,
                    tr("Traduit les réglages Lightroom photo par photo et dit ce qui est fidèle, approché ou ignoré."));
    poserAideWidget(snapshotsBox_,
                    tr("Reprend les instantanés nommés et les étapes d'historique de chaque photo."));
    poserAideWidget(replaceBox_, tr("Remplace les retouches existantes. Une archive restaurable et un point "
                                    "d'historique sont créés."));
    poserAideWidget(baseRenderBox_, tr("Ce geste local fonctionne sans catalogue Lightroom et conserve les candidats "
                                       "au preset fané sans retouche correspondante."));
    // Replacement is offered for cloud catalogues only, and loadPreview() shows and enables the
    // box for them. Until then it is disabled as well as hidden, because options() looks at the
    // enabled state.
    replaceBox_->hide();
    replaceBox_->setEnabled(false);
    // Both boxes feed the same test: with no catalogue, base rendering alone allows the import
    // button and replacement takes that away again.
    connect(baseRenderBox_, &QCheckBox::toggled, this, &LrcatImportDialog::updateImportButton);
    connect(replaceBox_, &QCheckBox::toggled, this, &LrcatImportDialog::updateImportButton);
    colonne->addWidget(parties);

    auto* introuvables = new QGroupBox(tr("Originaux introuvables"), this);
    auto* introuvablesColonne = new QVBoxLayout(introuvables);
    // The two radio buttons share a parent, so Qt makes them exclusive. options() reads only the
    // "ignore" one; this one is the default.
    referenceRadio_ = new QRadioButton(tr("Les référencer quand même (photos hors ligne)"), introuvables);
    referenceRadio_->setObjectName(QStringLiteral("lrcatReferenceRadio"));
    referenceRadio_->setChecked(true);
    ignoreRadio_ = new QRadioButton(tr("Les ignorer"), introuvables);
    ignoreRadio_->setObjectName(QStringLiteral("lrcatIgnoreRadio"));
    introuvablesColonne->addWidget(referenceRadio_);
    introuvablesColonne->addWidget(ignoreRadio_);
    colonne->addWidget(introuvables);

    footnoteLabel_ = new QLabel(
        tr("Le catalogue Lightroom est lu sur une copie et n'est jamais modifié. Une archive du catalogue courant est "
           "faite avant l'import, restaurable depuis le rapport. Le rapport dit, photo par photo, ce qui est fidèle, "
           "approché ou ignoré, et il est aussi enregistré à côté du catalogue."),
        this);
    footnoteLabel_->setObjectName(QStringLiteral("lrcatFootnote"));
    footnoteLabel_->setWordWrap(true);
    footnoteLabel_->setStyleSheet(couleurAttenuee());
    colonne->addWidget(footnoteLabel_);
    colonne->addStretch(1);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    importButton_ = boutons->addButton(tr("Importer"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("lrcatImportButton"));
    importButton_->setDefault(true);
    // Off until there is something to do: a previewed catalogue with photos, or the base rendering
    // box ticked alone.
    importButton_->setEnabled(false);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonne->addWidget(boutons);
}

// Accepts two situations: a catalogue path is known, or base rendering is wanted by itself. For
// example, with no path, ticking base rendering turns the button on, and ticking replacement too
// turns it off, there being no source to replace from.
void LrcatImportDialog::updateImportButton() {
    // The boxes are connected before the button is created in buildUi(), so a toggle in between
    // would find no button.
    if (importButton_ == nullptr) return;
    importButton_->setEnabled(!workingPath_.isEmpty() ||
                              (baseRenderBox_->isEnabled() && baseRenderBox_->isChecked() && !replaceBox_->isChecked()));
}

void LrcatImportDialog::chooseFile() {
    const QString lightroom = QDir::homePath() + QStringLiteral("/Pictures/Lightroom");
    // Opens in the usual catalogue folder when it exists, otherwise in the home folder. A file of
    // that name does not count, since isDir() is tested.
    const QString depart = QFileInfo(lightroom).isDir() ? lightroom : QDir::homePath();
    const QString chemin = QFileDialog::getOpenFileName(this, tr("Catalogue Lightroom à importer"), depart,
                                                        tr("Catalogues Lightroom (*.lrcat *.mcat *.zip)"));
    // An empty path means the file dialog was dismissed; the current preview is then left as it
    // is.
    if (!chemin.isEmpty()) loadPreview(chemin);
}

// Drops everything known about the previous choice, then previews the new one by one of three
// routes: worker thread for .mcat, extraction then direct reading for zip, direct reading for the
// rest. The path becomes available through catalogPath() only once the reading has succeeded.
void LrcatImportDialog::loadPreview(const QString& path) {
    // The former working path may name a file from this extracted copy, so it is cleared further
    // down, before control returns to the user.
    zipCopy_.reset();
    const bool zip = estSauvegardeZip(path);
    // The zip test comes first and wins. The suffix is compared without case, so "Photos.MCAT" is
    // also taken as a cloud catalogue.
    const bool nuage = !zip && path.endsWith(QLatin1String(".mcat"), Qt::CaseInsensitive);
    // These parts are not offered for a cloud catalogue. The development box is left out of the
    // list because it stays usable there, and replacement depends on it.
    for (QCheckBox* c : {collectionsBox_, keywordsBox_, stacksBox_, virtualCopiesBox_, metadataBox_, snapshotsBox_})
        c->setEnabled(!nuage);
    baseRenderBox_->setVisible(nuage);
    replaceBox_->setVisible(nuage);
    replaceBox_->setEnabled(nuage);
    // Unticking a ticked box emits toggled, which runs updateImportButton() while workingPath_
    // still holds the old path. The path and the button must therefore be reset after this line,
    // not before.
    if (!nuage) replaceBox_->setChecked(false);
    // Makes callbacks of earlier previews stale. If preview 4 is still running, the number becomes
    // 5, and progress from 4 that arrives later is ignored.
    ++previewGeneration_;
    previewCancel_->hide();
    waiting_->hide();
    previewReportButton_->hide();
    // Former workers are only told to stop; waiting for them here would freeze the window.
    annulerApercus();
    workingPath_.clear();
    importButton_->setEnabled(false);
    // For other catalogues the box may keep its tick, but being disabled it no longer counts in
    // updateImportButton(), catalogPath() or options().
    baseRenderBox_->setEnabled(nuage);
    pathField_->setText(path);
    detailsLabel_->clear();

    if (nuage) {
        // Returns at once; the summary, the path and the button are settled later by
        // cloudPreviewEnded().
        startCloudPreview(path);
        return;
    }

    // The file really opened: the chosen one, or the catalogue taken out of the zip. The path
    // field goes on showing what the user chose.
    QString lu = path;
    if (zip) {
        summaryLabel_->setText(tr("Décompression de la sauvegarde…"));
        // Extraction blocks this thread, hence the wait cursor. Override cursors stack, so each
        // one set must be restored before a return is possible.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString erreur;
        zipCopy_ = LrcatZipCopie::extraire(path, &erreur, QString());
        QApplication::restoreOverrideCursor();
        if (!zipCopy_) {
            summaryLabel_->setText(erreur);
            // The path is already empty and the button already off, so a failed extraction leaves
            // nothing that can be imported.
            return;
        }
        // zipCopy_ is kept as a member because the working path will name a file belonging to it.
        lu = zipCopy_->fichierCatalogue;
    }

    std::string erreur;
    // The reader lives only for this function: it supplies the counts and version texts, and
    // nothing of it is kept for the import.
    const std::unique_ptr<lrcat::LrcatReader> lecteur = lrcat::LrcatReader::openImmutableCopy(lu.toStdString(), &erreur);
    if (!lecteur) {
        zipCopy_.reset();
        workingPath_.clear();
        summaryLabel_->setText(tr("Ce fichier n'a pas pu être lu comme un catalogue Lightroom.\n%1")
                                   .arg(QString::fromStdString(erreur)));
        detailsLabel_->clear();
        importButton_->setEnabled(false);
        return;
    }
    const lrcat::LrCounts n = lecteur->counts();
    // Set only now that the file has opened, so that a file refused above is never handed out by
    // catalogPath().
    workingPath_ = lu;
    // The first arg() call fills %1 and %2 together; each following call fills the lowest number
    // left, so the order of the calls must match %3 to %6.
    QString resume = tr("Photos\u00a0: %1, %2\nCollections\u00a0: %3 · Ensembles\u00a0: %4\nMots-clés\u00a0: %5 · Piles\u00a0: %6")
                         .arg(compteEtNom(int(n.masters), tr("maître")),
                              compteNomEtAdjectif(int(n.virtualCopies), tr("copie"), tr("virtuelle")))
                         .arg(n.collections)
                         .arg(n.collectionSets)
                         .arg(n.keywords)
                         .arg(n.stacks);
    if (n.smartCollections > 0)
        resume += tr("\n%1%2: reprises quand leurs critères existent ici, listées sinon")
                      .arg(compteNomEtAdjectif(int(n.smartCollections), tr("collection"), tr("intelligente")),
                           QString(QChar(0x00A0)));
    summaryLabel_->setText(resume);
    QString details;
    // Either version may be missing. With both, the line reads like "Version de catalogue :
    // 1500000 · Camera Raw 18.0.0"; with the second alone, no separator is put in front.
    if (!lecteur->dbVersion.empty())
        details = tr("Version de catalogue\u00a0: %1").arg(QString::fromStdString(lecteur->dbVersion));
    if (!lecteur->crsVersion.empty()) {
        if (!details.isEmpty()) details += QStringLiteral(" · ");
        details += tr("Camera Raw %1").arg(QString::fromStdString(lecteur->crsVersion));
    }
    detailsLabel_->setText(details);
    // A catalogue that opens but holds no photo, neither master nor virtual copy, leaves the
    // button off.
    importButton_->setEnabled(n.masters > 0 || n.virtualCopies > 0);
}

// Runs the reading on its own thread and returns. Several threads can be present in previews_ at
// once, since a cancelled one stays there until it has really ended.
void LrcatImportDialog::startCloudPreview(const QString& path) {
    summaryLabel_->setText(tr("Lecture de la copie Lightroom…"));
    // cancelPreview() leaves the button disabled, so a new preview has to enable it again. That
    // also tells cloudPreviewEnded() that a cancelled run is no longer what the window shows.
    previewCancel_->setEnabled(true);
    previewCancel_->show();
    waiting_->show();
    auto* travail = new CloudPreviewWorker(path, catalog_.get());
    // The bare pointer stays valid when the container grows, because only the unique_ptr moves,
    // not the thread object. It dies when the entry is erased.
    taches::FilOuvrier* fil =
        previews_.emplace_back(std::make_unique<taches::FilOuvrier>(travail, QStringLiteral("apercu-lightroom"))).get();
    // Copied so that the callbacks carry the number of this run; reading the member later would
    // give the number of the newest one.
    const std::uint64_t generation = previewGeneration_;
    // The thread's loop ends with the worker's run.
    connect(travail, &CloudPreviewWorker::finished, travail, [fil] { fil->quitter(); }, Qt::DirectConnection);
    // With the dialog as receiver, a signal emitted from the worker's thread is queued to the
    // dialog's thread, where labels may be changed.
    connect(travail, &CloudPreviewWorker::progress, this,
            [this, generation](int done, int total, const QString& phase) {
                cloudPreviewProgress(generation, done, total, phase);
            });
    fil->quandFini(this, [this, generation, path, fil] { cloudPreviewEnded(generation, path, fil); });
    // Started last, once the connections are in place, so that even a very short run cannot end
    // unnoticed.
    fil->demarrer([travail] { travail->run(); });
}

void LrcatImportDialog::cloudPreviewProgress(std::uint64_t generation, int done, int total, const QString& phase) {
    // Drops progress of a cancelled or replaced preview, which would otherwise overwrite the newer
    // text.
    if (generation != previewGeneration_) return;
    // A total below 1 means that none is known: 12 done gives "phase 12", whereas 12 out of 300
    // gives "phase : 12 / 300".
    summaryLabel_->setText(total < 1 ? phase + QStringLiteral(" %1").arg(done)
                                     : tr("%1\u00a0: %2 / %3").arg(phase).arg(done).arg(total));
}

// Collects the result of an ended worker, frees it whatever its generation, and updates the window
// only if the run still matters. There are three outcomes: current run, cancelled run, or a run
// replaced by another choice, which ends silently.
void LrcatImportDialog::cloudPreviewEnded(std::uint64_t generation, const QString& path, taches::FilOuvrier* fil) {
    // Compares addresses only. If the entry is gone, the pointer may no longer be valid, so it
    // must not be followed before this search succeeds.
    const auto tenu = std::find_if(previews_.begin(), previews_.end(), [fil](const auto& f) { return f.get() == fil; });
    if (tenu == previews_.end()) return;
    auto* travail = static_cast<CloudPreviewWorker*>(fil->travailleur());
    // Error, count and report are taken out first because erasing the entry destroys the worker
    // that holds them. The report is moved, as nobody else will read it there.
    const std::string erreur = travail->error;
    const std::int64_t photos = travail->photoCount;
    lrcat::LrImportReport rapport = std::move(travail->report);
    // The thread has ended: its worker and itself go now.
    previews_.erase(tenu);

    if (generation == previewGeneration_) {
        previewCancel_->hide();
        waiting_->hide();
        previewReport_ = std::move(rapport);
        previewReportButton_->setVisible(!previewReport_.photos.empty());
        // A failed reading leaves the path empty, so catalogPath() cannot return this file.
        workingPath_ = erreur.empty() ? path : QString();
        if (!erreur.empty())
            summaryLabel_->setText(QCoreApplication::translate("LightroomCloud", erreur.c_str()));
        else
            summaryLabel_->setText(tr("Lightroom cloud : %1 photos. Identité par nom et date EXIF, ou par "
                                      "empreinte complète et date EXIF.")
                                       .arg(photos));
        // When the report lists photos, its proposals and refusals say more than the plain count.
        // For instance 120 photos, 80 proposed and 40 refused appear as those three numbers.
        if (!previewReport_.photos.empty())
            summaryLabel_->setText(tr("%1 photos Lightroom. %2 remplacements proposés, %3 refus. Consultez le "
                                      "rapport avant l'application.")
                                       .arg(photos)
                                       .arg(previewReport_.proposed)
                                       .arg(previewReport_.refusedOrFailed));
        // Without photos to import, base rendering alone can still be accepted. After a reading
        // error the path is empty, so catalogPath() then returns its marker.
        if (erreur.empty() && photos != 0)
            importButton_->setEnabled(true);
        else
            importButton_->setEnabled(baseRenderBox_->isChecked() && !replaceBox_->isChecked());
    } else if (generation == cancelledGeneration_ && !previewCancel_->isHidden() && !previewCancel_->isEnabled()) {
        // Reached only if the cancelled run is still the one on display. A later choice either
        // hides the cancel button or shows it enabled again, and both fail the test above.
        previewCancel_->hide();
        previewCancel_->setEnabled(true);
        waiting_->hide();
        summaryLabel_->setText(tr("Lecture annulée."));
    }
}

// Leaves the spinner and the disabled button in view until the worker has truly stopped;
// cloudPreviewEnded() then writes the final text. The working path needs no clearing, as
// loadPreview() emptied it before the run.
void LrcatImportDialog::cancelPreview() {
    // Must be noted before the increment. Cancelling run 5 stores 5 and makes 6 current, so
    // progress from 5 is dropped while its end is still recognised.
    cancelledGeneration_ = previewGeneration_;
    ++previewGeneration_;
    annulerApercus();
    previewCancel_->setEnabled(false);
    summaryLabel_->setText(tr("Annulation en cours…"));
}

// A previewed catalogue comes first. With none, base rendering without replacement gives a fixed
// marker in place of a file path, so callers must test for it before opening anything. Otherwise
// the result is empty.
QString LrcatImportDialog::catalogPath() const {
    if (!workingPath_.isEmpty()) return workingPath_;
    if (baseRenderBox_->isEnabled() && baseRenderBox_->isChecked() && !replaceBox_->isChecked())
        return QStringLiteral("::base-v8");
    return workingPath_;
}

// Reads the boxes as they stand at the time of the call; nothing is stored between calls.
lrcat::LrImportOptions LrcatImportDialog::options() const {
    lrcat::LrImportOptions o;
    o.ignoreMissingOriginals = ignoreRadio_->isChecked();
    o.collections = collectionsBox_->isChecked();
    o.keywords = keywordsBox_->isChecked();
    o.stacks = stacksBox_->isChecked();
    o.virtualCopies = virtualCopiesBox_->isChecked();
    o.metadata = metadataBox_->isChecked();
    o.developSettings = developBox_->isChecked();
    // Needs development settings to be wanted and the box to be enabled, which loadPreview()
    // allows for cloud catalogues only.
    o.replaceExistingSettings = developBox_->isChecked() && replaceBox_->isEnabled() && replaceBox_->isChecked();
    // The enabled test matters when the box was ticked before a .lrcat was chosen: the tick
    // remains on the hidden box, but the option comes out false.
    o.baseRenderV9 = baseRenderBox_->isEnabled() && baseRenderBox_->isChecked();
    o.snapshots = snapshotsBox_->isChecked();
    // One box governs both snapshots and history, just as the collections box also governs smart
    // collections below.
    o.history = snapshotsBox_->isChecked();
    o.smartCollections = collectionsBox_->isChecked();
    return o;
}

// Returns the window without showing it. It deletes itself when closed, so the caller must not
// delete it or use the pointer afterwards. All it needs is copied in, and the report may go as
// soon as this returns.
QDialog* LrcatImportDialog::makeReportDialog(const lrcat::LrImportReport& report, const QString& source,
                                             const QString& catalogVersion, const QString& cameraRawVersion,
                                             QWidget* parent, Restauration restore, bool cloud) {
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(trRapport("Rapport d'import Lightroom"));
    d->resize(660, 620);
    auto* disposition = new QVBoxLayout(d);
    const QString texte = QString::fromStdString(
        report.toText(source.toStdString(), catalogVersion.toStdString(), cameraRawVersion.toStdString()));
    // The label appears only if the report was saved to disk; its text can be selected so that the
    // path can be copied.
    if (!report.textReportPath.empty()) {
        auto* fichier = new QLabel(trRapport("Rapport enregistré%1: %2")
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
    QPushButton* exporter = boutons->addButton(trRapport("Exporter le rapport…"), QDialogButtonBox::ActionRole);
    // The text is captured by value because the click comes after this function has returned. The
    // same text is shown and exported.
    QObject::connect(exporter, &QPushButton::clicked, d, [d, texte] {
        const QString chemin = QFileDialog::getSaveFileName(d, trRapport("Enregistrer le rapport d'import"),
                                                            QDir::homePath() + QStringLiteral("/rapport-import-lightroom.txt"),
                                                            trRapport("Texte (*.txt)"));
        // An empty name means that the user gave up, which is not an error.
        if (chemin.isEmpty()) return;
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
            QMessageBox::warning(d, trRapport("Export du rapport"),
                                 trRapport("Impossible d'écrire le fichier (dossier en lecture seule ou disque plein ?)."),
                                 QMessageBox::Ok);
            return;
        }
        f.write(texte.toUtf8());
        f.close();
    });
    // Restoring takes both a callback and an archive. The preview's report passes an empty
    // callback and so gets no button. The reset role does not close the window, which lets the
    // button show the result.
    if (restore && !report.archive.empty()) {
        QPushButton* restaurer = boutons->addButton(
            cloud ? trRapport("Restaurer dans un nouveau catalogue…") : trRapport("Restaurer le catalogue d'avant l'import"),
            QDialogButtonBox::ResetRole);
        restaurer->setObjectName(QStringLiteral("lrcatRestoreButton"));
        // Push buttons in a dialog are auto-default by nature; turning that off keeps the Enter
        // key from starting a restoration.
        restaurer->setAutoDefault(false);
        poserAideWidget(restaurer, cloud ? trRapport("Crée et ouvre une copie autonome de l’état d’avant l’import. Le "
                                              "catalogue actuel est conservé.")
                                         : trRapport("Annule tout l'import en remettant le catalogue dans l'état de "
                                              "l'archive faite juste avant."));
        const QString archive = QString::fromStdString(report.archive);
        QObject::connect(restaurer, &QPushButton::clicked, d, [d, restaurer, restore, archive, cloud] {
            // Only the restoration in place asks first, since it discards later edits. The cloud
            // one opens a separate copy and keeps the current catalogue.
            if (!cloud &&
                QMessageBox::question(d, trRapport("Restaurer le catalogue"),
                                      trRapport("Tout ce que l'import a ajouté sera retiré du catalogue, y compris les "
                                         "retouches faites depuis. Continuer%1?")
                                          .arg(QChar(0x00A0)),
                                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            QString erreur;
            if (restore(archive, &erreur)) {
                // Once it has succeeded, the button is locked so that the same archive is not
                // restored twice from this window. After a failure it stays active for another
                // try.
                restaurer->setEnabled(false);
                restaurer->setText(cloud ? trRapport("Copie restaurée ouverte") : trRapport("Catalogue restauré"));
                return;
            }
            if (!erreur.isEmpty())
                QMessageBox::warning(d, trRapport("Restaurer le catalogue"),
                                     trRapport("La restauration a échoué%1: %2").arg(QChar(0x00A0), erreur), QMessageBox::Ok);
        });
    }
    // The Close button has the reject role, so this connection is what makes it close the window.
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    disposition->addWidget(boutons);
    return d;
}

// Fills a report with fixed sample values and sends it through makeReportDialog(), so the window
// can be seen without reading or importing a catalogue. The caller has to show the result, which
// has no parent.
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
    // The first sample photo has faithful, approximated and ignored settings, the second only
    // faithful ones, so both kinds of entry appear in the text.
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
    // Must not be empty, or the restore button would be missing from the sample window.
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
    // The callback only answers true: after the confirmation the button switches to its "restored"
    // state, but no catalogue is touched.
    return makeReportDialog(r, QStringLiteral("/Users/moi/Pictures/Lightroom/Catalogue.lrcat"), QStringLiteral("1500000"),
                            QStringLiteral("18.0.0"), nullptr, [](const QString&, QString*) { return true; }, false);
}

}  // namespace vantorel

#include "moc_lrcat_import_dialog.cpp"
