#pragma once
// printf formatting for the lines that scripts read: always in the C locale,
// whatever locale the application object installed ("12.5", never "12,5").

#include <ostream>
#include <string>

namespace vantorel::demarrage {

// The formatted text, in the C locale.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same, written to `flux` and flushed.
void ecrireC(std::ostream& flux, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vantorel::demarrage
