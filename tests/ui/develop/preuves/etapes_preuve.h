#pragma once
// The proof steps run once a photo's base has loaded (crop ruler and quarter
// turn, an open tool, unfolded sections, a zoom, a panel capture, a preset
// and a simulation applied, a perspective set) and the timed gesture
// scenario of ARL_DIAG_RENDU_SCENARIO, which prints each gesture beside the
// render traces. Each acts only when its switch of OptionsDeveloppement is
// set. UI thread.

namespace vantorel {

class DevelopView;

// Runs the steps the environment asks for on the open photo; nothing
// without a base.
void lancerEtapesPreuve(DevelopView& vue);
// Starts the gesture scenario once per view, when the render traces and
// the scenario switch are on; its steps' times (the first after 3 s, then
// every 8 s) multiplied by `echelle`.
void lancerScenarioGestes(DevelopView& vue, double echelle = 1.0);

// Runs lancerEtapesPreuve at each basePrete of `vue` and
// lancerScenarioGestes at each affinageAffiche.
void brancherEtapesPreuve(DevelopView& vue);

}  // namespace vantorel
