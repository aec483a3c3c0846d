# The parts of the build that differ when cross-compiling for Windows: libraries come from the
# prefix of target builds, the generators from a native build, and the program carries its
# resources (version block, icon group, manifest).
enable_language(RC)

set(TALLVIK_NATIVE_TOOLS "" CACHE FILEPATH
    "native-tools.cmake written by a native build of this project (the generators)")
if(NOT EXISTS "${TALLVIK_NATIVE_TOOLS}")
  message(FATAL_ERROR "Set TALLVIK_NATIVE_TOOLS to the native-tools.cmake of a native build")
endif()
include(${TALLVIK_NATIVE_TOOLS})

# Debian has no brotli for mingw-w64; the build script cross-builds its static libraries.
find_path(BROTLI_INCLUDE_DIR brotli/decode.h REQUIRED)
foreach(part dec enc common)
  find_library(BROTLI_${part}_LIBRARY brotli${part}-static REQUIRED)
endforeach()
add_library(PkgConfig::BROTLI INTERFACE IMPORTED)
target_include_directories(PkgConfig::BROTLI INTERFACE ${BROTLI_INCLUDE_DIR})
target_link_libraries(PkgConfig::BROTLI INTERFACE ${BROTLI_dec_LIBRARY} ${BROTLI_enc_LIBRARY}
                                                  ${BROTLI_common_LIBRARY})

# The JSON library is headers only; the build script copies Debian's headers into the prefix.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${NLOHMANN_JSON_INCLUDE_DIR})

# Windows 10 is the oldest system with per-monitor DPI awareness v2 and a UTF-8 code page.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        WINVER=0x0A00)

# The window icon is the icon group's own 16 x 16 image.
find_program(ICOTOOL icotool REQUIRED)
set(WINDOW_ICON_PNG ${GENERATED_DIR}/icon-16x16.png)
add_custom_command(
  OUTPUT ${WINDOW_ICON_PNG}
  COMMAND ${ICOTOOL} --extract --width=16 --height=16 --output=${WINDOW_ICON_PNG}
          ${CMAKE_SOURCE_DIR}/host/icons/icon.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/host/icons/icon.ico
  COMMENT "Taking the 16 x 16 image out of the icon group")

configure_file(${CMAKE_SOURCE_DIR}/host/windows/version.h.in ${GENERATED_DIR}/windows_version.h
               @ONLY)

# Adds the resources to a Windows program and makes it a GUI program without a console.
function(tallvik_windows_program target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/host/windows/tallvik.rc)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/host/windows/tallvik.rc APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_SOURCE_DIR}/host/icons/icon.ico
               ${CMAKE_SOURCE_DIR}/host/windows/tallvik.manifest)
  target_include_directories(${target} PRIVATE ${GENERATED_DIR} ${CMAKE_SOURCE_DIR}/host/icons
                                               ${CMAKE_SOURCE_DIR}/host/windows)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE TRUE)
endfunction()
