#pragma once
// How the cloud import tells photos apart: the identity key of a file name
// and a capture date, and the refusal of settings whose nested Look the
// strict replacement cannot take. Pure functions; any thread.

#include <string>

namespace vantorel::lrcat {

// The lower-cased name (without a "YYYYMMDD_" prefix of the same date that
// an import may have added), a line feed and the date as
// YYYY-MM-DDTHH:MM:SS; the date may use ":" between its parts and a space
// before the time, carry fractions of a second and a zone ("Z" or ±HH:MM),
// both dropped. Empty when the name is empty or the date is not a valid
// Gregorian date and time.
std::string cloudMatchKey(const std::string& name, const std::string& date);

// Why an XMP's nested Look is refused by the strict replacement (translated
// French), empty when it holds no Look.
std::string cloudProfileRefusal(const std::string& xmp);

}  // namespace vantorel::lrcat
