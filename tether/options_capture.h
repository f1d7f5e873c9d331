#pragma once
// The tethered capture's switches from the environment, read once, at the
// first call; nothing else in tether/ reads them. Any thread.

namespace vantorel::tether {

struct OptionsCapture {
    // ARL_TETHER_PAUSE_ERREUR_MS: the pause after a camera event error, in
    // milliseconds, 0 to 5000; unset or out of range: 500.
    int pauseApresErreurMs = 500;
};

const OptionsCapture& optionsCapture();

}  // namespace vantorel::tether
