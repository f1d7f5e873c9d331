# cmake -DOUT=<file.cpp> -DINPUTS="<a.json;b.json>" -P EmbedText.cmake
# Writes a source whose ressourceMoteur(name) returns the text of each input
# file, found by its file name.
set(body "// Generated from engine/ops/resources by cmake/EmbedText.cmake; do not edit.\n")
string(APPEND body "#include \"engine/ops/engine_resources.h\"\n\nnamespace vantorel::engine::ops {\n\n")
string(APPEND body "std::string_view ressourceMoteur(std::string_view nom) {\n")
foreach(f ${INPUTS})
  get_filename_component(nom ${f} NAME)
  file(READ ${f} texte)
  string(FIND "${texte}" ")arl_res\"" dedans)
  if(NOT dedans EQUAL -1)
    message(FATAL_ERROR "${f} holds the raw-string delimiter")
  endif()
  string(APPEND body "    if (nom == \"${nom}\") return R\"arl_res(${texte})arl_res\";\n")
endforeach()
string(APPEND body "    return {};\n}\n\n}  // namespace vantorel::engine::ops\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
