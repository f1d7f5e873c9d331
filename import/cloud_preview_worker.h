#pragma once
// The preview of a Lightroom cloud library on a thread of its own: a
// private copy read, its photos counted and, when a catalogue is known, the
// cloud import run in propose-only mode on a read-only connection, so that
// the dialog can show what would be replaced and what refused. Nothing is
// written and no report saved.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>

#include "import/lightroom/import_report.h"

namespace vantorel {

class Catalog;

class CloudPreviewWorker : public QObject {
    Q_OBJECT
public:
    // catalog is not owned and may be null (no proposal then); it must
    // outlive run().
    CloudPreviewWorker(QString sourcePath, Catalog* catalog);
    ~CloudPreviewWorker() override;

    std::string error;  // the first error met, untranslated; empty when the library was read
    std::int64_t photoCount = 0;
    lrcat::LrImportReport report;  // the proposals; a default report when none ran
    QString sourcePath;
    Catalog* catalog = nullptr;
    std::atomic<bool> cancelRequested{false};

signals:
    void progress(int done, int total, const QString& phase);
    void finished();

public slots:
    void run();
};

}  // namespace vantorel
