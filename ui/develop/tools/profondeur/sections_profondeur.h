#pragma once
// The depth, portrait and landscape sections of the masks page: the depth
// head, the three depth sub-sections that open one at a time, and the blocks
// the depth, portrait and landscape tools fill, made a section or block per
// step. The filters the tools put on their host while building move to a
// relay set up on the host beforehand. Interface thread only.

#include <functional>

#include "ui/develop/etapes_construction.h"

class QWidget;

namespace vantorel {

class OutilPaysage;
class OutilPortrait;
class OutilProfondeur;
class OutilProfondeurCreative;
struct PanneauEdition;

struct OutilsSectionsProfondeur {
    // Each tool, made on first use.
    std::function<OutilProfondeur&()> profondeur;
    std::function<OutilProfondeurCreative&()> creative;
    std::function<OutilPortrait&()> portrait;
    std::function<OutilPaysage&()> paysage;
    // The landscape tool when already made, else null.
    std::function<OutilPaysage*()> paysageFait;
};

// Installs on `vue` the relay that hands its events to the filters the
// sections' tools put on it, last one first: they then act after every
// filter installed on `vue` later.
void preparerSectionsProfondeur(PanneauEdition& pe, QWidget* vue);

// The sections, built in `hote` with their tools' filters on `vue`, and
// registered just before the negative's section.
EtapesConstruction construireSectionsProfondeur(PanneauEdition& pe, QWidget* vue, OutilsSectionsProfondeur outils,
                                                QWidget* hote);

}  // namespace vantorel
