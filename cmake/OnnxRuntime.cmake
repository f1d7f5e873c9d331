# ONNX Runtime, as scripts/setup leaves it in a per-user folder: the library
# and its C API headers. The library is copied into the build tree's lib/,
# and programs reach it through a run path relative to their own folder.
# Defines the imported target onnxruntime::onnxruntime.

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(arl_ort_base "$ENV{XDG_CACHE_HOME}")
else()
  set(arl_ort_base "$ENV{HOME}/.cache")
endif()
if(DEFINED ENV{ARL_DEPS_DIR} AND NOT "$ENV{ARL_DEPS_DIR}" STREQUAL "")
  set(arl_ort_base_deps "$ENV{ARL_DEPS_DIR}")
else()
  set(arl_ort_base_deps "${arl_ort_base}/ardelune-deps")
endif()
set(ARL_ONNXRUNTIME_DIR "${arl_ort_base_deps}/onnxruntime-1.31.1" CACHE PATH
    "Folder of ONNX Runtime 1.31.1 (lib/libonnxruntime.so.1, include/onnxruntime_c_api.h), made by scripts/setup")

set(arl_ort_lib "${ARL_ONNXRUNTIME_DIR}/lib/libonnxruntime.so.1")
set(arl_ort_header "${ARL_ONNXRUNTIME_DIR}/include/onnxruntime_c_api.h")
if(NOT EXISTS "${arl_ort_lib}" OR NOT EXISTS "${arl_ort_header}")
  message(FATAL_ERROR "ONNX Runtime not found in ${ARL_ONNXRUNTIME_DIR}: run scripts/setup first "
                      "(it fetches it once with npm), or point ARL_ONNXRUNTIME_DIR at such a folder.")
endif()
file(STRINGS "${arl_ort_header}" arl_ort_api REGEX "^#define ORT_API_VERSION [0-9]+$")
if(NOT arl_ort_api STREQUAL "#define ORT_API_VERSION 29")
  message(FATAL_ERROR "${arl_ort_header} is not the C API 29 of ONNX Runtime 1.31.1: run scripts/setup again.")
endif()

set(ARL_ONNXRUNTIME_BUILD_LIB "${CMAKE_BINARY_DIR}/lib/libonnxruntime.so.1")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
# Copied at configure time (the link needs it) and again whenever it changes.
file(COPY_FILE "${arl_ort_lib}" "${ARL_ONNXRUNTIME_BUILD_LIB}" ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arl_ort_lib}")

add_library(onnxruntime::onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime::onnxruntime PROPERTIES
  IMPORTED_LOCATION "${ARL_ONNXRUNTIME_BUILD_LIB}"
  IMPORTED_SONAME "libonnxruntime.so.1"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARL_ONNXRUNTIME_DIR}/include"
  INTERFACE_INCLUDE_DIRECTORIES "${ARL_ONNXRUNTIME_DIR}/include")
# Run paths into the build tree are written relative to $ORIGIN.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
