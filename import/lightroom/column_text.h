#pragma once
// How Lightroom stores its settings and rule texts: plain text, or a blob
// that is either the text's bytes or a zlib stream after its length. Pure;
// any thread.

#include <cstddef>
#include <string>

namespace vantorel::lrcat {

// The longest settings or rules text read from a catalogue. A real one,
// brush strokes and all, holds a few megabytes; its parsed table takes
// several times its size.
constexpr std::size_t kTexteColonneMax = std::size_t(16) << 20;

enum class EtatTexteColonne {
    ok,
    vide,       // no text: a null blob, or one of 5 bytes or less
    tropLong,   // a text (stored, or declared by its stream) longer than the bound
    illisible,  // a stream that does not inflate into exactly its declared length
    memoire,    // the text could not be allocated
};

// The text of a blob column of at most max bytes: empty for a null blob or
// one of 5 bytes or less; the bytes as they are when byte 4 is not 'x'
// (0x78); otherwise bytes 0..3 are the text's length L (big-endian, 1..max)
// and the rest a zlib stream that must inflate into exactly L bytes. A
// refused text is never inflated past the bound: a length beyond it is
// refused before any allocation. *texte is emptied unless the state is ok;
// *longueur (when not null) receives the stored or declared length.
EtatTexteColonne decodeColumnBlob(const void* data, std::size_t size, std::size_t max, std::string* texte,
                                  std::size_t* longueur = nullptr);

// The same within kTexteColonneMax; any refused text reads as empty.
std::string decodeColumnBlob(const void* data, std::size_t size);

}  // namespace vantorel::lrcat
