#pragma once
// The scripted audit of the develop view's HSL mixer and curve sections:
// real widgets driven by synthetic events, what it sees on standard error,
// pictures of the curve under ARL_PREUVE_AUDIT_A_DIR, then what the
// catalogue stored. UI thread.

namespace vantorel {

class DevelopView;

// Runs the audit on the open photo now; nothing without a photo and a catalogue.
void preuveAuditA(DevelopView& vue);

// ARL_PREUVE_AUDIT_A at 1, with the catalogue writes allowed: each time a
// base is ready, the edit page is shown and the audit runs 1.5 s later.
void brancherAuditA(DevelopView& vue);

}  // namespace vantorel
