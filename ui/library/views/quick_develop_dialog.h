#pragma once
// Relative nudges of six basic settings for many photos at once: each photo
// keeps its settings and the deltas are added, then clamped to each setting's
// range. The dialog's window (its six slider rows) is built with the slider
// rows; the deltas and their application stand here. Any thread.

namespace vantorel {

namespace engine {
struct DevelopParams;
}

class QuickDevelopDialog {
public:
    struct Deltas {
        double exposition = 0;      // EV, the dialog offers -2 ... 2
        double contraste = 0;       // -50 ... 50 each below
        double hautesLumieres = 0;
        double ombres = 0;
        double clarte = 0;
        double vibrance = 0;
    };

    // Adds the deltas to exposure (clamped to -5 ... 5 EV), contrast,
    // highlights, shadows, clarity and vibrance (each to -100 ... 100); every
    // other setting is left alone. Nothing for a null record.
    static void applyTo(engine::DevelopParams* params, const Deltas& deltas);
};

}  // namespace vantorel
