#pragma once
// The header strip of the Albums and Galeries spaces: "espaceHeader", its
// height by the interface density, its live style and the style of its title.
// Interface thread only.

class QHBoxLayout;
class QLabel;
class QWidget;

namespace vantorel::espace {

// A header under `parent` (54 px high at the comfortable density, else 36;
// margins 12, 3, 12, 3), its horizontal layout in *ligne.
QWidget* creerEntete(QWidget* parent, QHBoxLayout** ligne);
// The title's weight (650) and live style (title text, 29 px).
void styliserTitre(QLabel* titre);
// True when the glass appearance is on over the dark studio theme and not made opaque.
bool sousVerre();

}  // namespace vantorel::espace
