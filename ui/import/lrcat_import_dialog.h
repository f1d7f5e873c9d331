#pragma once
// The Lightroom import's windows. LrcatImportDialog is the modal dialog in
// which the user picks a Lightroom Classic catalogue, a zipped backup or a
// Lightroom cloud library (previewed on a thread of its own, with the
// replacements it would make), sees what it holds and chooses what to take
// over; it imports nothing itself: the caller reads catalogPath() and
// options() once it is accepted.
// Its static builders make the report window shown after an import (the
// report's text, where it was saved, its export, and the restore of the
// state before the import through the caller's callback) and its sample for
// the widget snapshots.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "import/lightroom/import_report.h"
#include "import/lightroom/lrcat_import.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantorel {

class AttenteRonde;
class Catalog;
class CloudPreviewWorker;
namespace taches {
class FilOuvrier;
}
class LrcatZipCopie;

class LrcatImportDialog : public QDialog {
    Q_OBJECT
public:
    // The catalogue may be null (snapshot mode); the dialog keeps it while it
    // lives. A non-empty ARL_LRCAT_PATH is previewed at once.
    LrcatImportDialog(QWidget* parent, std::shared_ptr<Catalog> catalog);
    ~LrcatImportDialog() override;

    // Reads the file for the preview: its counts and versions, or why it
    // cannot be imported. A zipped backup is extracted first; a cloud
    // library is read on a thread of its own, a later call superseding it.
    void loadPreview(const QString& path);

    // The catalogue to import (the one extracted from a zip for a backup);
    // "::base-v8" when only the base-render box is checked; else empty.
    QString catalogPath() const;
    lrcat::LrImportOptions options() const;
    // The extracted backup behind catalogPath(), null for a plain catalogue.
    std::shared_ptr<LrcatZipCopie> zipCopy() const { return zipCopy_; }

    // Restores from the archive path; false with *error, or with an empty
    // error when the user gave up.
    using Restauration = std::function<bool(const QString& archive, QString* error)>;

    // A modeless window that deletes itself when closed. The restore button
    // is offered only with a callback and an archive; cloud: the state goes
    // into a new catalogue and nothing is asked first.
    static QDialog* makeReportDialog(const lrcat::LrImportReport& report, const QString& source,
                                     const QString& catalogVersion, const QString& cameraRawVersion, QWidget* parent,
                                     Restauration restore, bool cloud);
    // The window of a sample report.
    static QDialog* demoReportDialog();

public slots:
    void chooseFile();

private:
    void buildUi();
    void updateImportButton();
    void startCloudPreview(const QString& path);
    void cloudPreviewProgress(std::uint64_t generation, int done, int total, const QString& phase);
    void cloudPreviewEnded(std::uint64_t generation, const QString& path, taches::FilOuvrier* fil);
    void cancelPreview();
    void stopPreviews();
    // Asks every running preview to stop.
    void annulerApercus();

    QLineEdit* pathField_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    AttenteRonde* waiting_ = nullptr;
    QLabel* detailsLabel_ = nullptr;
    QLabel* footnoteLabel_ = nullptr;
    QCheckBox* collectionsBox_ = nullptr;
    QCheckBox* keywordsBox_ = nullptr;
    QCheckBox* stacksBox_ = nullptr;
    QCheckBox* virtualCopiesBox_ = nullptr;
    QCheckBox* metadataBox_ = nullptr;
    QCheckBox* developBox_ = nullptr;
    QCheckBox* replaceBox_ = nullptr;
    QCheckBox* baseRenderBox_ = nullptr;
    QCheckBox* snapshotsBox_ = nullptr;
    QRadioButton* referenceRadio_ = nullptr;
    QRadioButton* ignoreRadio_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* previewCancel_ = nullptr;
    QPushButton* previewReportButton_ = nullptr;
    lrcat::LrImportReport previewReport_;
    // Each cloud preview has its generation; only the current one reaches the screen.
    std::uint64_t previewGeneration_ = 0;
    std::uint64_t cancelledGeneration_ = 0;
    // The previews still running, each a worker on a thread of its own.
    std::vector<std::unique_ptr<taches::FilOuvrier>> previews_;
    QString workingPath_;
    std::shared_ptr<LrcatZipCopie> zipCopy_;
    std::shared_ptr<Catalog> catalog_;
};

}  // namespace vantorel
