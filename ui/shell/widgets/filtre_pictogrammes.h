#pragma once
// Studio corrections for all widgets of the application: rounded popups,
// question message boxes without icon, buttons widened to their text, and
// pictogram labels without the studio label padding. Never consumes an event.
// Interface thread only.

#include <QObject>

class QAbstractButton;

namespace vantorel::theme {

class FiltrePictogrammesStudio : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

    // Width the button's text (and icon) needs in its style; 0 when the
    // button shows no text.
    static int largeurNecessaire(QAbstractButton* bouton);
};

// Installs the one filter on the application (once per application object).
void installerFiltrePictogrammesStudio();

} // namespace vantorel::theme
