#pragma once
// Whether the AI models are ready for this machine. Where a system compiles a
// model for its own processor on first use, this turns true once that
// background preparation ended; no such step exists on Linux, so it starts
// true. It only chooses the wording and the expected wait of the model bars.
// Safe on any thread.

namespace vantorel::ai {

bool modelesPrepares();

// Tests: pretends the preparation has not run yet (false) or has ended.
void poserModelesPreparesPourTest(bool prepares);

}  // namespace vantorel::ai
