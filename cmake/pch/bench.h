// Precompiled for the benchmark suites (bench/CMakeLists.txt): the standard
// headers, Google Benchmark and the Qt Core classes the benches use most.
#include "standard.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
