#pragma once
// A sample panel of every common control in its states, for screenshots and
// the window benchmark.

class QWidget;
class QMenu;

namespace arl_echantillon {

// The panel: push buttons (normal, hover, pressed, focus, default, primary,
// link, disabled), fields, combo boxes, check boxes and radio buttons in every
// state, sliders, tabs, a group box and progress bars. Press is forced on the
// widget itself; hover needs montrerSurvols once the panel is shown.
QWidget* construirePanneau();

// Gives the panel's hover samples their hover state without a pointer. Qt
// draws it only for a widget under the pointer that saw the pointer move on
// it (buttons and boxes check the spot against their hit area, a slider
// which of its parts is under it), so each sample gets the enter, hover and
// move events of a pointer resting on it (on a slider's handle, a box's
// indicator, else the middle).
// Call after show(); a real pointer moving over the panel later undoes it.
void montrerSurvols(QWidget* panneau);

// The menu shown beside the panel in screenshots.
QMenu* construireMenu(QWidget* parent);

} // namespace arl_echantillon
