#pragma once
// What the print dialog's own source files share; no other file includes it.

#include <QList>

#include "catalog/photo_record.h"

namespace vantorel::impression_detail {

// Same photos, same order, same develop text and resources.
bool memesPhotos(const QList<PhotoRecord>& a, const QList<PhotoRecord>& b);
// Demonstration images stand for the photos (no photo, ARL_PRINT_DEMO).
bool demoActive();

}  // namespace vantorel::impression_detail
