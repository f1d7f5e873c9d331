#pragma once
// The library's search field: words, optional field prefixes ("titre:",
// "mot-clé:"...) and double-quoted phrases, compiled into one SQL condition
// whose user texts are all bound, never spliced. Pure functions, any thread.

#include <cstddef>
#include <optional>
#include <string>

#include "catalog/sql_condition.h"

namespace vantorel {

// Every term must match (AND); a term without prefix searches file name,
// title, caption, creator, copyright and the keyword paths. LIKE matching:
// ASCII letters ignore case, "%" and "_" typed by the user match literally.
// Never fails: a text with nothing searchable gives "1=1" and no values.
// A term repeated with the same field counts once; any number of terms gives
// a condition SQLite accepts (they are joined in nested groups), within its
// limit of bound values.
SqlCondition compileRechercheTexte(const std::string& texte);

// The bound values a search may ask for: SQLite refuses a statement of more
// than 32766, and the other criteria of a listing need some (a term that
// searches every field takes 7).
inline constexpr std::size_t kRechercheValeursMax = 16384;

// As compileRechercheTexte; nothing for a text whose condition would take
// more bound values, with "recherche trop longue : N valeurs à comparer,
// 16384 au plus" in `erreur`.
std::optional<SqlCondition> compileRechercheTexteBornee(const std::string& texte, std::string* erreur);

// Keyword path with "|" read as "/", spaces around separators, leading and
// trailing separators and repeated slashes removed ("Voyage/Italie/Rome").
// Empty when nothing but separators and spaces was given.
std::string normaliserCheminMotCle(const std::string& chemin);

// Text with each "%", "_" and "\" preceded by a backslash, for a LIKE pattern
// whose ESCAPE character is the backslash.
std::string echapperMotifLike(const std::string& texte);

}  // namespace vantorel
