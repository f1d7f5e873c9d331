/*
 * Builds a French count phrase; negative counts, like 0 and 1, stay singular.
 */
#include "export/formater_compte.h"

namespace vantorel {

std::string formaterCompte(int compte, const std::string& nom) {
    std::string texte = std::to_string(compte);
    texte += ' ';
    texte += nom;
    if (compte >= 2) texte += 's';
    return texte;
}

}  // namespace vantorel
