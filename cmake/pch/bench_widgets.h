// Precompiled for the benchmark suites of the UI libraries: those of every
// suite and the UI libraries' Qt headers.
#include "bench.h"
#include "widgets.h"

#include <QApplication>
