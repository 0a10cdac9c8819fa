# What a Windows program target gets beside its code: the icon (rendered from
# packaging/velmo.svg at build time), the application manifest and version
# resource, and Qt's Japanese strings as the resource :/translations/qtbase_ja.qm.
#
#   include(packaging/windows/windows.cmake)
#   velmo_windows_resources(TARGET velmo VERSION 0.1 DESCRIPTION ヴェルモ)
set(VELMO_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(velmo_windows_resources)
  cmake_parse_arguments(arg "" "TARGET;VERSION;DESCRIPTION" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}-windows)
  # Windows versions have four numbers: 0.1 is 0.1.0.0.
  string(REGEX MATCHALL "[0-9]+" parts "${arg_VERSION}")
  list(APPEND parts 0 0 0 0)
  list(SUBLIST parts 0 4 parts)
  list(JOIN parts "," VELMO_WINDOWS_VERSION_COMMAS)
  list(JOIN parts "." VELMO_WINDOWS_VERSION4)
  set(VELMO_WINDOWS_VERSION ${arg_VERSION})
  set(VELMO_WINDOWS_NAME ${arg_TARGET})
  set(VELMO_WINDOWS_DESCRIPTION ${arg_DESCRIPTION})
  set(VELMO_WINDOWS_ICO ${dir}/velmo.ico)
  set(VELMO_WINDOWS_MANIFEST ${dir}/${arg_TARGET}.manifest)

  add_custom_command(OUTPUT ${VELMO_WINDOWS_ICO}
                     COMMAND bash ${VELMO_WINDOWS_DIR}/icon.sh ${VELMO_WINDOWS_DIR}/../velmo.svg ${VELMO_WINDOWS_ICO}
                     DEPENDS ${VELMO_WINDOWS_DIR}/icon.sh ${VELMO_WINDOWS_DIR}/../velmo.svg VERBATIM)
  configure_file(${VELMO_WINDOWS_DIR}/velmo.manifest.in ${VELMO_WINDOWS_MANIFEST} @ONLY)
  configure_file(${VELMO_WINDOWS_DIR}/velmo.rc.in ${dir}/${arg_TARGET}.rc @ONLY)
  target_sources(${arg_TARGET} PRIVATE ${dir}/${arg_TARGET}.rc)
  set_source_files_properties(${dir}/${arg_TARGET}.rc PROPERTIES
                              OBJECT_DEPENDS "${VELMO_WINDOWS_ICO};${VELMO_WINDOWS_MANIFEST}")

  qt_add_resources(${arg_TARGET} ${arg_TARGET}_qt_translations PREFIX /translations
                   BASE ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
                   FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ja.qm)
endfunction()
