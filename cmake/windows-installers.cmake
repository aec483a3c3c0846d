# The Windows installers of the cross-built program, made on the build machine:
# `cmake --build <windows build> --target installers` writes the NSIS installer and the MSI into
# <windows build>/packages.
add_custom_target(installers
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/windows/make-installers.sh
          $<TARGET_FILE:tallvik> ${CMAKE_BINARY_DIR}/packages ${PROJECT_VERSION}
  DEPENDS tallvik
  USES_TERMINAL
  COMMENT "Making the NSIS installer and the MSI")
