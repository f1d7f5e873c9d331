#pragma once
// Bench copies: a private, exclusive working copy of a catalogue for the
// experimental RGB look rendering, proven to be the source's content from
// the first look to the last. A plain copy is the catalogue alone; a portable
// copy is rebuilt through a recovery set so that it carries its looks and
// external files, and may carry forward an archive of an earlier copy.
// Entry points for bench tooling.

#include <functional>
#include <string>

#include "engine/looks/look_prepare.h"
#include "import/lightroom/external_closure.h"

namespace vantorel::lrcat {

struct ExperimentalBenchCopyOptions {
    ResourceClosureOptions closure;   // film-simulation roots, expected binding, originals root
    std::string lookStoreRoot;        // when the source has no binding; empty: the default store
    std::string archivePath;          // archived catalogue of a set to carry forward; empty: none
    std::function<void()> afterClone;  // once, right after the source files are cloned
};

// Makes the bench folder benchFolder (must not exist) from the catalogue
// source. out receives the bench context on success; error the first
// failure's message (cleared first).
bool createExperimentalBenchCopy(const std::string& source, const std::string& benchFolder,
                                 engine::looks::ContexteBancRgb* out, std::string* error,
                                 const ExperimentalBenchCopyOptions* options = nullptr);

// A new portable bench copy from a portable one, carrying forward the
// archive archivePath that lies inside the source bench folder.
bool continueExperimentalBenchCopy(const engine::looks::ContexteBancRgb& source, const std::string& benchFolder,
                                   const std::string& archivePath, engine::looks::ContexteBancRgb* out,
                                   std::string* error);

}  // namespace vantorel::lrcat
