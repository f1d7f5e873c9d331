#pragma once
// Information bubbles of panels: a relay, installed by the main window,
// through which they are shown in the window's status surfaces. Interface
// thread only.

#include <QString>

#include <functional>

class QWidget;

namespace vantorel {

class BulleInfo {
public:
    // (source widget, text, duration in ms; 0 or less: stays) -> shown by the relay.
    using Relais = std::function<bool(QWidget*, const QString&, int)>;

    // Replaces the relay (an empty function removes it).
    static void definirRelais(Relais relais);
    // Hands the bubble to the relay; false when there is none or it declined,
    // and the bubble then shows itself.
    static bool relayer(QWidget* source, const QString& texte, int dureeMs);
};

} // namespace vantorel
