#pragma once
// Whether the AI models are ready for this machine. It only chooses the
// wording and the expected wait of the model bars. No per-machine
// compilation exists here, so it is true until a background preparation has
// been evaluated in the process; from then on that preparation sets it.
// Safe on any thread.

namespace vantorel::ai {

bool modelesPrepares();
void marquerModelesPrepares(bool prepares);

}  // namespace vantorel::ai
