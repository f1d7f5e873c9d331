#pragma once
// Per-photo steps of the selection batches: quarter turns, legacy heal spots,
// the move to rendering version 9 and the paste of chosen setting groups.
// Pure functions of their arguments; any thread.

#include "auto/lot.h"
#include "engine/model/develop_params.h"

#include <string>

namespace vantorel {

// Turns the geometry of a settings text by a quarter turn per unit of sens
// (negative: to the left). 0 when turned (and *sortie filled), 1 when nothing
// changes (a multiple of four), 2 when the text cannot be read.
int tournerReglagesQuartDeTour(const std::string& json, int sens, std::string* sortie);

// Heal spots of the text whose rendering generation is below 2; 0 for an
// empty text, "{}", an unreadable heal list or a version other than 1. Only
// the heal list is read (the Photo menu counts thousands of photos as it
// opens): a text whose other settings are unreadable still has its spots
// counted, and moderniserRetouches then leaves it alone.
int compterRetouchesHeritees(const std::string& json);

// Moves every legacy heal spot to the improved rendering (2) and writes the
// settings into *sortie when at least one changed; returns how many changed.
int moderniserRetouches(const std::string& json, std::string* sortie);

// The rendering update of one photo: statut 0 with the text at version 9;
// 1 when already at 9 or more; 2 when unreadable. A photo below version 8
// whose exposure is the former +0.3 EV base loses that offset.
lot::Calcul calculRenduVersion9(const std::string& json);

// The groups of source chosen by masque merged into a photo's settings:
// statut 0 with the result; 2 when the photo's own text cannot be read (its
// other settings would be lost).
lot::Calcul calculCollage(const engine::DevelopParams& source, unsigned masque, const std::string& json);

}  // namespace vantorel
