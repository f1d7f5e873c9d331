#pragma once
// A sample panel of every common control in its states, for screenshots and
// the window benchmark.

class QWidget;
class QMenu;

namespace arl_echantillon {

// The panel: push buttons (normal, hover, pressed, focus, default, primary,
// link, disabled), fields, combo boxes, check boxes and radio buttons in every
// state, sliders, tabs, a group box and progress bars. Hover and press are
// forced on the widgets themselves, so no pointer is needed.
QWidget* construirePanneau();

// The menu shown beside the panel in screenshots.
QMenu* construireMenu(QWidget* parent);

} // namespace arl_echantillon
