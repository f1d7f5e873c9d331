#pragma once
// Maps the name of a foreign look (and its table reference) to the id of a
// look profile the program knows. Four names are fixed; every other goes to
// the one process-wide resolver that the develop view installs at start.

#include <functional>
#include <string>

namespace vantorel::presets {

using ResolveurProfilLook = std::function<std::string(const std::string& nom, const std::string& reference)>;

// Installs the resolver (an empty function removes it). Waits for a resolver
// call under way on another thread. Called from inside the resolver itself it
// does nothing: the running resolver is never replaced under its own feet.
void definirResolveurProfilLook(ResolveurProfilLook resolveur);

// "Leica Look on Sony" and "Ardelune profile" give the built-in HSV look,
// "Sony To Leica V1 [Orvalis]" and "Ardelune RGB" the built-in RGB look,
// without the resolver. Other names go to the resolver, one call at a time
// across threads; the empty id without one, when it throws, or when called
// from inside the resolver on the same thread (a resolver that converts a
// look may come back here). reference: the look's RGBTable value, else its
// LookTable value.
std::string idProfilLookPourNom(const std::string& nom, const std::string& reference);

}  // namespace vantorel::presets
