#pragma once
// Worker threads that compute in the background while the interface thread
// waits for their result.

namespace vantorel::reglages {

// Marks the calling thread as a background computation: on Linux it moves to
// SCHED_BATCH, which keeps its share of the processors but does not preempt
// the running thread when it wakes, so handing it work returns at once even
// when every processor is busy. Elsewhere, and if the system refuses, nothing
// changes. Call it from the worker thread itself.
void marquerFilDeCalcul();

// The same, and the thread's niceness raised to kGentillesseFond (kept if it
// was higher): for work the interface never waits on, such as a dialog's
// previews, which then yield most of a shared processor to the interface
// thread while it lays their results. Call it from the worker thread itself.
inline constexpr int kGentillesseFond = 5;
void marquerFilDeFond();

// For work nobody waits on, such as background downloads and unpacking:
// SCHED_IDLE (niceness 19 where the system refuses it) and the idle I/O
// class for the thread's disk writes. Call it from the worker thread itself.
void marquerFilInactif();

}  // namespace vantorel::reglages
