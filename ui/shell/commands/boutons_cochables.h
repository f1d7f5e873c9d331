#pragma once
// Accessibility of checkable buttons: every checkable button of the
// application reads as a check box, or as a radio button when auto-exclusive,
// with its checked, mixed and pressed states, its visible text (mnemonic
// ampersands removed) as name, and press and toggle actions. Buttons that
// open a menu keep Qt's own presentation. Interface thread only.

namespace vantorel::accessibilite {

// Installs the accessibility factory; calls after the first do nothing.
void installerBoutonsCochables();

} // namespace vantorel::accessibilite
