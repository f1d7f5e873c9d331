#pragma once
// The XMP parser's time grows with every property of a document, while a
// reader of a few properties needs only the top-level properties of their
// namespaces. reduceXmpDocument removes the others from the top-level
// descriptions (attributes and child elements, byte ranges cut from the
// text); everything else stays as it was, namespace declarations and
// language included, so the parser reads the kept properties as it would in
// the whole document.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::metadata {

// The document without the top-level properties outside `keptNamespaces`
// (each URI also matches its spelling without the final "/"), or nothing
// when the document is not well-formed XML, declares a document type, nests
// deeper than the XMP parser accepts, or holds a NUL byte.
std::optional<std::string> reduceXmpDocument(std::string_view document,
                                             const std::vector<std::string_view>& keptNamespaces);

// The namespace URIs of every element and attribute name of an XML text
// (namespace declarations aside), or nothing when it is not well-formed.
std::optional<std::set<std::string>> namespacesUsedIn(std::string_view document);

}  // namespace vantorel::metadata
