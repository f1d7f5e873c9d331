#pragma once
// The small "+" button that offers the import of presets, look profiles and
// LUT files; the caller connects its click to its import action.

class QToolButton;
class QWidget;

namespace vantorel {

// A new 26 x 26 button owned by `parent`, object name "presetsPlusBtn", its
// icon and style following every appearance change.
QToolButton* boutonPlusPresets(QWidget* parent);

}  // namespace vantorel
