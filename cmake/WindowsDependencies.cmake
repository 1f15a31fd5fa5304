# The core's libraries for the Windows build. Debian ships them compiled for Linux
# only, so each is built here from its Debian source (scripts/windows-sources.sh
# unpacks them into NOTEPAD_WINDOWS_SOURCES), or taken header-only from the Debian
# package, under the same target names that the Linux build finds.

include(DebianSources)
set(sources "${NOTEPAD_WINDOWS_SOURCES}")

# Third-party code: built as its authors wrote it, without the project's warnings.
function(notepad_third_party target)
    target_compile_options(${target} PRIVATE -w -O2)
endfunction()

# nlohmann/json: header-only, from nlohmann-json3-dev. Only its folder is put on the
# include path, never the build machine's /usr/include.
set(json_include "${CMAKE_BINARY_DIR}/third_party/json")
file(MAKE_DIRECTORY "${json_include}")
file(CREATE_LINK /usr/include/nlohmann "${json_include}/nlohmann" SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${json_include}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# simdjson: its single-file build.
add_library(windows_simdjson STATIC "${sources}/simdjson/singleheader/simdjson.cpp")
target_include_directories(windows_simdjson SYSTEM PUBLIC "${sources}/simdjson/singleheader")
notepad_third_party(windows_simdjson)
add_library(simdjson::simdjson ALIAS windows_simdjson)

# Brotli: the decoder for the core, the encoder for the start page packing tool.
file(GLOB brotli_common "${sources}/brotli/c/common/*.c")
file(GLOB brotli_dec "${sources}/brotli/c/dec/*.c")
file(GLOB brotli_enc "${sources}/brotli/c/enc/*.c")
add_library(windows_brotli STATIC ${brotli_common} ${brotli_dec} ${brotli_enc})
target_include_directories(windows_brotli SYSTEM PUBLIC "${sources}/brotli/c/include")
notepad_third_party(windows_brotli)
add_library(PkgConfig::BROTLI ALIAS windows_brotli)
add_library(PkgConfig::TEST_BROTLI ALIAS windows_brotli)

# uriparser: the narrow-character parser only.
set(uriparser_config "${CMAKE_BINARY_DIR}/third_party/uriparser")
file(WRITE "${uriparser_config}/UriConfig.h"
     "#ifndef URI_CONFIG_H\n#define URI_CONFIG_H 1\n#define PACKAGE_VERSION \"0.9.8\"\n#endif\n")
file(GLOB uriparser_sources "${sources}/uriparser/src/*.c")
add_library(windows_uriparser STATIC ${uriparser_sources})
target_include_directories(windows_uriparser SYSTEM PUBLIC "${sources}/uriparser/include"
                           PRIVATE "${uriparser_config}")
target_compile_definitions(windows_uriparser PUBLIC URI_STATIC_BUILD URI_NO_UNICODE)
notepad_third_party(windows_uriparser)
add_library(PkgConfig::URIPARSER ALIAS windows_uriparser)

# uchardet
file(GLOB uchardet_sources "${sources}/uchardet/src/*.cpp" "${sources}/uchardet/src/LangModels/*.cpp")
add_library(windows_uchardet STATIC ${uchardet_sources})
target_include_directories(windows_uchardet SYSTEM PUBLIC "${sources}/uchardet/src")
notepad_third_party(windows_uchardet)
add_library(PkgConfig::UCHARDET ALIAS windows_uchardet)
