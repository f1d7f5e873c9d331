#pragma once
// The self-test: reads a RAW file's capture metadata, decodes it to a display
// picture, reports on standard output and optionally writes a PNG.

#include <QString>

#include <ostream>

namespace vantorel::demarrage {

// Exit code: 0 decoded (and written when a PNG path is given), 1 failure.
// Half size unless `pleineTaille`. Paths are printed in the local 8-bit
// encoding.
int runSelfTest(const QString& raw, const QString& png, bool pleineTaille);

// The same, writing to the given streams.
int runSelfTest(const QString& raw, const QString& png, bool pleineTaille, std::ostream& out, std::ostream& err);

}  // namespace vantorel::demarrage
