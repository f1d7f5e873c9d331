#pragma once
// What the window asks of the render-feedback upload: a modal dialog that
// asks for consent, a comment and an address, then sends one original and
// its settings to the maker. None in this build: the Photo entry stays
// disabled unless the window's Services record holds one.

#include <QString>

class QWidget;

namespace vantorel {

// What the window knows of the photo to send; the dialog adds the rest.
struct EnvoiArdelune {
    QString cheminOriginal;
    QString reglagesJson;
    QString marque;
    QString modele;
    int versionRendu = 1;
    QString versionApplication;
};

class ServiceEnvoi {
public:
    virtual ~ServiceEnvoi() = default;
    virtual void envoyer(QWidget* parent, const EnvoiArdelune& demande) = 0;
};

} // namespace vantorel
