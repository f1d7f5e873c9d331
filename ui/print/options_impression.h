#pragma once
// The print dialog's and the book editor's switches (the ARL_* environment variables of its
// demonstration and proof hooks), read once per process into one record: the
// dialog reads the environment nowhere else.

#include <QString>

#include <functional>

namespace vantorel {

struct OptionsImpression {
    QString catalogue;    // ARL_PRINT_CATALOG: a catalogue whose first photo is printed
    bool demo = false;    // ARL_PRINT_DEMO on at 1: numbered demonstration images without photos
    QString disposition;  // ARL_PRINT_DISPOSITION: "libre" opens on the free layout
    QString gabarit;      // ARL_PRINT_GABARIT: the free template applied then
    bool livreDemo = false;  // ARL_LIVRE_DEMO set (any value): the book editor on demonstration photos
};

// Builds the record from `variable`, which gives the text of a variable by
// name or null when it is unset (std::getenv's contract). Pure.
OptionsImpression lireOptionsImpression(const std::function<const char*(const char*)>& variable);

// The process's record, read from the environment on the first call. UI thread.
const OptionsImpression& optionsImpression();

// Replaces the process's record (tests, before the dialogs that read it).
void poserOptionsImpression(const OptionsImpression& options);

}  // namespace vantorel
