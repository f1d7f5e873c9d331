#pragma once
// The IPTC-IIM block of an exported JPEG: title, caption, copyright,
// creator and keywords as IIM datasets inside a Photoshop "8BIM" resource, put into one
// APP13 segment after the leading APPn and COM segments. Never re-encodes
// the picture. No state: any thread, one file per call.

#include <string>
#include <string_view>
#include <vector>

namespace vantorel::exporter {

namespace detail {
class Assemblage;
}

// Largest payload of one JPEG segment (its 16-bit length counts itself).
inline constexpr std::size_t kChargeSegmentJpegMax = 65533;
// Largest IIM dataset value.
inline constexpr std::size_t kValeurIimMax = 32767;

// Appends one dataset to IIM data: 1C, record, dataset, 16-bit big-endian
// length, the value. An empty value is left out; a longer one than
// kValeurIimMax is cut to it, at a UTF-8 character boundary.
void ajouterDatasetIim(std::string& iim, int record, int dataset, std::string_view valeur);

// Largest IIM keyword (dataset 2:25).
inline constexpr std::size_t kMotCleIimMax = 64;

// The APP13 payload: "Photoshop 3.0", NUL, resource 0x0404 with the IIM
// datasets 1:90 (UTF-8), 2:00 (version 4), 2:05 title, one 2:25 per keyword
// (cut to kMotCleIimMax bytes), 2:80 creator, 2:116 rights, 2:120
// description. Empty when all four texts and the keywords are empty. The
// keywords keep, in order, as many as fit the room the texts leave, and at
// least half a segment; then a block that would not fit one segment has
// every text above a common length cut to it (at UTF-8 boundaries), that
// length the highest that fits: the longest texts give way first and every
// field keeps a part.
std::string blocIptcPhotoshop(const std::string& titre, const std::string& description, const std::string& droits,
                              const std::string& createur, const std::vector<std::string>& motsCles = {});

// Puts the block into the JPEG file at `chemin` through "<chemin>.iptctmp"
// renamed over it in one step: on any failure the file is as it was. An
// empty block, or a file whose leading segments already hold a Photoshop
// APP13, succeeds without change. False with a French message in `message`.
bool incrusterIptcJpeg(const std::string& chemin, const std::string& bloc, std::string* message);

namespace detail {

enum class InsertionIptc { Inseree, DejaPresente, Echec };

// The segment walk and insertion on JPEG bytes: `sortie` gets the new
// content as views into `jpeg` (which must outlive it) when Inseree.
InsertionIptc insererIptcJpeg(std::string_view jpeg, std::string_view bloc, Assemblage& sortie, std::string* message);

}  // namespace detail

}  // namespace vantorel::exporter
