#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct CameraProfile { std::string boitierTramevoile; bool operator==(const CameraProfile&) const = default; };
struct Grain { bool operator==(const Grain&) const = default; };
struct PostCropVignette { bool operator==(const PostCropVignette&) const = default; };
struct FilmSimulation { bool operator==(const FilmSimulation&) const = default; };
struct Halation { bool operator==(const Halation&) const = default; };
struct Diffusion { bool operator==(const Diffusion&) const = default; };
}  // namespace vantorel::engine
