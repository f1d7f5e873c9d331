#pragma once
// Hands the background model preparation of the AI runtime to the
// preparation supervisor, and the runtime's tools to its child.

namespace vantorel::demarrage {

void installerSocleDuProgramme();

}  // namespace vantorel::demarrage
