#pragma once
// The window reads its switches once per process: a test that changes the
// environment has the record read again.

#include "ui/shell/options_fenetre.h"

#include <cstdlib>

namespace vantorel::testsfenetre {

inline void relireOptionsFenetre() {
    poserOptionsFenetre(lireOptionsFenetre([](const char* nom) { return std::getenv(nom); }));
}

} // namespace vantorel::testsfenetre
