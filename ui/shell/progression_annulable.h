#pragma once
// The cancel button every progress dialog of the main window wears.

class QProgressDialog;

namespace vantorel {

// Gives the dialog an "Annuler" button (property arAnnuler, 24 px high) whose
// press neither hides nor resets the dialog: the button greys out with the
// tooltip "Annulation en cours…", and the caller's own handler of canceled
// stops the work.
void poserBoutonAnnulerProgression(QProgressDialog* dialogue);

} // namespace vantorel
