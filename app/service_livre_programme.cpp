/*
 * Opens the photo-book editor as a modal dialog, given its catalogue path and photos before it is
 * shown, and returns once the user has closed it.
 */
#include "app/service_livre_programme.h"

#include "ui/print/livre_dialog.h"

namespace vantorel {

namespace {

class ServiceLivrePhotoProgramme final : public ServiceLivrePhoto {
public:
    void ouvrir(QWidget* parent, const QString& cheminCatalogue, const QList<PhotoRecord>& photos) override {
        LivreDialog dialogue(parent);
        dialogue.setContexte(cheminCatalogue, photos);
        dialogue.exec();
    }
};

}  // namespace

std::shared_ptr<ServiceLivrePhoto> serviceLivrePhotoProgramme() {
    return std::make_shared<ServiceLivrePhotoProgramme>();
}

}  // namespace vantorel
