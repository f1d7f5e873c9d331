#pragma once
// A cheap scan of an XMP document before the XMP parser sees it. The parser
// spends time growing with the square of the properties side by side in one
// element (and in all the top-level descriptions together, which it merges),
// and memory with every element; documents beyond fixed bounds are refused
// here so that one hostile sidecar costs at most about a second.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::metadata {

struct XmpBounds {
    // Elements and attributes in the whole document.
    std::size_t maxNodes = 131072;
    // Attributes and child elements (array items excepted) of one element.
    std::size_t maxPropertiesPerElement = 1024;
    // The same, summed over the descriptions directly under rdf:RDF.
    std::size_t maxTopLevelProperties = 4096;
};

// False when the document exceeds a bound, holds a NUL byte (XMP sidecars are
// UTF-8) or a document type declaration. A document that is not well-formed
// XML passes as far as it can be scanned: the parser refuses it itself.
// `declaredPrefixes`, when not null, receives the distinct namespace
// prefixes the scanned part declares.
bool xmpWithinBounds(std::string_view document, const XmpBounds& bounds = {},
                     std::vector<std::string>* declaredPrefixes = nullptr);

}  // namespace vantorel::metadata
