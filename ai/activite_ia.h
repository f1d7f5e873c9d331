#pragma once
// The AI activity clock: when a model was last loaded, run or handed out, so
// that idle models can be released.

namespace vantorel::ai {

// Stamps the clock with the steady clock's reading now. Any thread.
void signalerActiviteIA();
// Seconds since the last stamp; -1 when it was never stamped. Any thread.
double secondesDepuisActiviteIA();

}  // namespace vantorel::ai
