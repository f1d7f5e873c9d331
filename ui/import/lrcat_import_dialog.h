#pragma once
// The Lightroom import's windows: the report window shown after an import
// (the report's text, where it was saved, its export, and the restore of the
// state before the import through the caller's callback) and its sample for
// the widget snapshots.

#include <QDialog>
#include <QString>

#include <functional>

#include "import/lightroom/import_report.h"

namespace vantorel {

class LrcatImportDialog : public QDialog {
public:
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

    LrcatImportDialog() = delete;
};

}  // namespace vantorel
