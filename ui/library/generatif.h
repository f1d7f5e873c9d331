#pragma once
// Whether a photo's develop settings carry generative fills. Any thread.

#include <string>

namespace vantorel {

// The mark's text in tooltips, never translated.
inline constexpr char kLibelleRetoucheGenerative[] = "Retouche générative";

// False when the text lacks the key "genFills" (with its quotes); otherwise
// true exactly when the text reads as develop settings whose list of
// generative-fill layers is not empty.
bool aRemplissageGeneratif(const std::string& reglages);

}  // namespace vantorel
