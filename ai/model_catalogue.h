#pragma once
// The models this build knows: a key, where the graph lies in the model
// store, a title for messages and the geometry the runner feeds them with.
// The records are compiled in and never change.

#include <cstdint>
#include <string>

#include "ai/model_store.h"

namespace vantorel::ai {

struct ModelInfo {
    ModelId id = -1;
    std::string cle;      // stable key, unique
    std::string paquet;   // package file name; empty: the graph is "<cle>.onnx" at the store's root
    std::string fichier;  // graph file inside the package's folder ("<store>/<package stem>/")
    std::string titre;    // shown in messages (plain ASCII)
    int32_t cote = 0;     // input tile side in pixels
    int32_t facteur = 1;  // output size / input size
    int32_t canauxEntree = 3;
    int32_t canauxSortie = 3;
};

// The record of the model, or null for an id this build does not know. The
// pointer stays valid for the life of the process. Any thread.
const ModelInfo* infoDuModele(ModelId id);

}  // namespace vantorel::ai
