#pragma once
// The photo-book dialog as the window opens it: modal, on the catalogue's
// file and the photos given. Without a service the book entry stays disabled.

#include <QList>
#include <QString>

#include "catalog/photo_record.h"

class QWidget;

namespace vantorel {

class ServiceLivrePhoto {
public:
    virtual ~ServiceLivrePhoto() = default;
    // Runs the dialog (parent: the window) until it closes.
    virtual void ouvrir(QWidget* parent, const QString& cheminCatalogue, const QList<PhotoRecord>& photos) = 0;
};

}  // namespace vantorel
