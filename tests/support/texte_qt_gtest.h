#pragma once
// Qt texts in GoogleTest's failure messages, quoted, defined once for every
// test file that includes it.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
