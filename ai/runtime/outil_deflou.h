#pragma once
// Motion deblur through the inference session: which graph is served (the
// installed one on the processor, or a graph derived once per source file
// with global means in half precision, kept in the model cache folder) and
// the tiled run behind the program's runner, with the tile counters.

#include <string>

#include "ai/image_tools.h"
#include "ai/tuilage.h"

namespace vantorel::ai {

// The derived graph of a source graph: <cache>/derives/deflou-<size>-<mtime
// in ns>-global-fp16.onnx; empty without a cache folder or a readable source.
std::string cheminModeleDeflouAccelere(const std::string& source);
// Makes sure the derived graph exists and opens (derived into a temporary
// file, renamed when complete); its path through `chemin` when given. A
// graph that fails to derive or to open is removed and not tried again in
// this process. Serialised across threads.
bool preparerModeleDeflouAccelere(const std::string& source, std::string* chemin, std::string* erreur);
// The graph to run and its parameters (through `parametres` when given):
// the derived graph with parametresDeflou when a CoreML provider exists (or
// ARL_DEFLOU_PROCESSEUR is "0") and it is ready, else the installed graph
// with parametresDeflouProcesseur (always for ARL_DEFLOU_PROCESSEUR "1");
// empty, `parametres` untouched, without a deblur model.
std::string cheminModeleDeflouServi(const ModelStore& store, ParametresRestauration* parametres);
ParametresRestauration parametresDeflou();
ParametresRestauration parametresDeflouProcesseur();
// True when the runtime offers a CoreML execution provider.
bool fournisseurCoreMlDisponible();
// The runner's deblur: the served graph tile by tile, the counters of
// avancementDeflou updated per tile.
bool executerDeflou(const ModelStore& store, const PlanF32& source, PlanF32* destination, std::string* erreur,
                    const CancelToken* annulation);

}  // namespace vantorel::ai
