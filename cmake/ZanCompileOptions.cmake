# Warnings and sanitizers shared by every target of the project.
add_library(zan_options INTERFACE)
target_compile_options(zan_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
# GCC 12 reports false overlaps inside std::string concatenation at -O2 (its bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zan_options INTERFACE -Wno-restrict)
endif()
target_compile_definitions(zan_options INTERFACE $<$<BOOL:${ZAN_TEST_HOOKS}>:ZAN_TEST_HOOKS=1>)

if(ZAN_SANITIZE)
  set(ZAN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${ZAN_SANITIZER_FLAGS})
  add_link_options(${ZAN_SANITIZER_FLAGS})
endif()

# Coverage instrumentation for every library, so libFuzzer sees inside the code it drives.
if(ZAN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link
                      -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage-ignorelist.txt)
endif()

# Adds one static library per layer from the listed sources.
function(zan_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC zan_options ${ARG_DEPENDS})
endfunction()

# A layer without sources yet is an interface library, so the layers above can already link it.
function(zan_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;INCLUDES" ${ARGN})
  if(ARG_SOURCES)
    zan_add_library(${name} SOURCES ${ARG_SOURCES} DEPENDS ${ARG_DEPENDS})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zan_options ${ARG_DEPENDS})
    target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
  endif()
endfunction()
