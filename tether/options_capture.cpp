/*
 * Reads the environment inside a function-local static, so the parsing runs once even when several
 * threads make the first call together.
 */
#include "tether/options_capture.h"

#include <QByteArray>

namespace vantorel::tether {

const OptionsCapture& optionsCapture() {
    static const OptionsCapture options = [] {
        OptionsCapture o;
        bool ok = false;
        const int pause = qgetenv("ARL_TETHER_PAUSE_ERREUR_MS").toInt(&ok);
        if (ok && pause >= 0 && pause <= 5000) o.pauseApresErreurMs = pause;
        return o;
    }();
    return options;
}

}  // namespace vantorel::tether
