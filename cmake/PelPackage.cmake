# Installation and the Debian package (scripts/package.sh builds it).
#
# The program keeps pelprint.ini and its run log beside the executable, so it
# is installed in a folder of its own, opt/pelprint, with a link on the PATH:
# the program finds its folder through /proc/self/exe, which resolves the
# link. The tools need nothing beside them and go to usr/bin. Everything is
# in the component "pelprint"; paths are relative to the packaging prefix "/".

set(PELPRINT_PROGRAM_DIR opt/pelprint)
set(PELPRINT_TOOLS pelprint-render pelprint-templates)

install(TARGETS pelprint RUNTIME DESTINATION ${PELPRINT_PROGRAM_DIR} COMPONENT pelprint)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/pelprint.ini DESTINATION ${PELPRINT_PROGRAM_DIR}
        COMPONENT pelprint)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
file(CREATE_LINK /${PELPRINT_PROGRAM_DIR}/pelprint ${PROJECT_BINARY_DIR}/packaging/pelprint SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/packaging/pelprint DESTINATION usr/bin COMPONENT pelprint)
foreach(tool IN LISTS PELPRINT_TOOLS)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION usr/bin COMPONENT pelprint)
  endif()
endforeach()

# Manual pages, written by hand in man/, installed compressed.
find_program(GZIP_PROGRAM gzip REQUIRED)
file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(compressed_pages)
foreach(page IN LISTS manual_pages)
  get_filename_component(name ${page} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9nc ${page} > ${compressed}
    DEPENDS ${page} VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION usr/share/man/man1 COMPONENT pelprint)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelprint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pelumar <soporte@pelumar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "document generator of the Pelumar business-management suite")
set(CPACK_PACKAGE_DESCRIPTION
    "pelprint produces one document of the suite (delivery note, invoice, order, label, statistics report...) from its Firebird database as a PDF or JPEG file. pelprint-render renders a report template with made-up rows or a real document's data, and pelprint-templates takes templates out of the database and puts them back, for template designers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_COMPONENTS_ALL pelprint)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME pelprint)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The debug information goes to pelprint-dbgsym_<version>_amd64.ddeb, found
# by the binaries' build IDs under /usr/lib/debug; the generator strips the
# binaries of the .deb itself (CPACK_STRIP_FILES would strip them before it
# could take the debug information out).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Shared libraries through dpkg-shlibdeps; the fonts the templates name
# (Liberation stands in for Arial, Times New Roman and Courier New) and the
# embedded engine, for a local database file, are no libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server-core, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/conffiles ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
