#pragma once
// What the window needs of the gallery code to record a published gallery:
// the set options text, the render profile read from it, the fingerprint of
// a photo's published state, and the saved gallery profiles. Supplied by the
// gallery code in the window's Services record; without it no set is
// recorded.

#include "catalog/photo_record.h"

#include <QList>
#include <QString>

#include <any>
#include <memory>

namespace vantorel {

// The options of a finished gallery job as the window reads them.
struct OptionsGaleriePubliee {
    QString titre;
    QString slug;
    int grandCote = 0;             // long edge of the images, pixels
    QString basePubliqueCible;     // public base address of the publication target
    std::any configuration;        // the gallery configuration, the gallery code's own value
};

// A saved gallery profile: its id and public base address.
struct ProfilGalerie {
    QString id;
    QString basePublique;
};

class ServicePublication {
public:
    virtual ~ServicePublication() = default;
    // JSON of the configuration and the long edge.
    virtual QString optionsEnsemble(const OptionsGaleriePubliee& options) = 0;
    virtual std::any profilRendu(const QString& optionsEnsemble) = 0;
    // Hexadecimal fingerprint of the photo's published state (id, develop
    // text, title, caption, copyright, creator, rating, colour label).
    virtual QString empreinte(const std::any& profilRendu, const PhotoRecord& photo) = 0;
    // In their saved order.
    virtual QList<ProfilGalerie> profils() = 0;
};

}  // namespace vantorel
