#pragma once
// A chain of short stages on the engine's pool with one call: the
// participants take the parts of each stage as they come free and wait for
// a stage's last part before the next, spinning instead of sleeping, so a
// job of many brief steps wakes the pool once. Any thread.

#include <functional>
#include <initializer_list>

namespace vantorel::engine {

struct Etape {
    int parties = 1;                   // run as corps(0) .. corps(parties - 1)
    std::function<void(int)> corps;    // its parts must not depend on which thread runs them
};

// Runs the stages in order, each part exactly once, on up to `participants`
// threads (the caller included): a participant waits only for parts another
// one has begun, so fewer threads, or one, run every part. The first
// exception a part throws is rethrown once every stage has ended; the parts
// after it still run.
void executerEtapes(std::initializer_list<Etape> etapes, int participants = 2);

}  // namespace vantorel::engine
