#pragma once
// The contact sheet PDF: A4 pages at 300 dpi, each with an optional header
// and a grid of faithful previews captioned with the file names, published
// through the protected PDF publication. A free function without state: any
// thread (the window runs it on a pool thread).

#include <QList>
#include <QString>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "print/print_settings.h"

namespace vantorel::print {

struct ContactSheetSettings {
    int cols = 5;         // used clamped to 1..12
    int rows = 6;         // used clamped to 1..12
    QString title;        // header of every page; empty: no header band
    bool captions = true; // the file name under each preview
    int margin = 12;      // millimetres on every side
    QString outputDir;    // created with its parents when missing
    QString fileName;     // the PDF's name in outputDir
    ResolveurApercu resolveurApercuFidele;  // may be empty
};

struct ContactSheetResult {
    bool ok = false;
    QString path;   // outputDir joined with fileName; empty when !ok
    QString error;  // the reason when !ok
    int pages = 0;  // 0 when !ok
};

// Writes and publishes the sheet. `cancel` (may be null) is read between
// photos and by the publication; an earlier file at the destination is
// replaced only on success.
ContactSheetResult generateContactSheet(const QList<PhotoRecord>& photos, const ContactSheetSettings& settings,
                                        const CancelToken* cancel);

}  // namespace vantorel::print
