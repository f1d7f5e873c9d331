#pragma once
// ONNX graph rewriting on the protobuf wire bytes, without a protobuf
// library: a field scanner and writer, the float16 variant of a graph (float
// inside, float32 graph inputs and outputs through Cast nodes), and the
// replacement of cumulative-sum local means by global means. Output bytes are
// fully determined by the input: untouched fields are copied as they stand,
// rewritten messages use shortest varints. No state; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::ai {

// One field of a parsed message; points into the message bytes.
struct ChampProto {
    int32_t numero = 0;
    int32_t typeFil = 0;  // 0 varint, 1 fixed64, 2 length-delimited, 5 fixed32
    uint64_t valeur = 0;  // varint value
    const uint8_t* donnees = nullptr;
    uint64_t longueur = 0;
    const uint8_t* debut = nullptr;  // the tag
    uint64_t tailleBrute = 0;        // tag to end of field
};

// The fields of a message in wire order; false when the bytes are not a
// readable message. `numeroZeroAdmis` accepts field number 0.
bool scannerMessage(const uint8_t* octets, uint64_t taille, std::vector<ChampProto>* champs,
                    bool numeroZeroAdmis = false);

// IEEE binary16 bits of the value clamped to ±[1e-7, 10000] (zero and NaN kept).
uint16_t flottantVersFp16(float v);

bool convertirOnnxEnFp16(const std::vector<uint8_t>& source, std::vector<uint8_t>* sortie,
                         std::string* erreur = nullptr);
bool deriverOnnxFp16(const std::string& source, const std::string& destination, std::string* erreur = nullptr);

// Each group of nodes whose names share a prefix ending in "/sca/sca.0/"
// becomes one GlobalAveragePool node; value_info entries are dropped.
bool remplacerMoyennesLocalesParGlobales(const std::vector<uint8_t>& source, std::vector<uint8_t>* sortie,
                                         int* remplaces = nullptr, std::string* erreur = nullptr);
bool deriverGrapheMoyennesGlobales(const std::string& source, const std::string& destination,
                                   std::string* erreur = nullptr);

}  // namespace vantorel::ai
