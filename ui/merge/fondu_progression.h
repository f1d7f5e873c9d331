#pragma once
// The end of a merge dialog's successful run: its progress bar full, then
// faded out (opacity 1 to 0 in 180 ms, in-out quadratic) and hidden, or
// hidden at once in proof mode or with reduced animations. Interface thread.

class QProgressBar;

namespace vantorel {

void estomperProgression(QProgressBar* barre);

}  // namespace vantorel
