# The build tree's installation prefix: data/ laid out below it as an
# installed program finds it, plus the W3C DTDs that data/dtd/catalog.xml
# names, taken from the system's copy of the W3C DTD library
# (Debian package w3c-sgml-lib).
set(ZELVAR_BUILD_PREFIX "${CMAKE_BINARY_DIR}/prefix")
set(ZELVAR_W3C_DTD_DIR "/usr/share/xml/w3c-sgml-lib/schema/dtd" CACHE PATH
    "Folder of the W3C DTD library whose XHTML and HTML 4.01 DTDs are installed")

set(zelvar_dtd_folders
    REC-xhtml1-20020801 REC-xhtml11-20101123 REC-xhtml-modularization-20100729 REC-html401-19991224)
set(zelvar_data_commands
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${PROJECT_SOURCE_DIR}/data" "${ZELVAR_BUILD_PREFIX}")
foreach(folder ${zelvar_dtd_folders})
  if(EXISTS "${ZELVAR_W3C_DTD_DIR}/${folder}")
    list(APPEND zelvar_data_commands
         COMMAND ${CMAKE_COMMAND} -E copy_directory "${ZELVAR_W3C_DTD_DIR}/${folder}"
                 "${ZELVAR_BUILD_PREFIX}/dtd/${folder}")
  else()
    message(WARNING "DTD folder ${ZELVAR_W3C_DTD_DIR}/${folder} not found (install w3c-sgml-lib): "
                    "documents naming these DTDs will not find them")
  endif()
endforeach()
# The Thai word breaker, opened at run time: libthai and the trie library
# beneath it in lib/ (Debian libthai0, libdatrie1), its dictionary in dict/
# (libthai-data). Without them Thai text still lays out, without word breaks.
find_library(ZELVAR_LIBTHAI_FILE NAMES libthai.so.0)
find_library(ZELVAR_LIBDATRIE_FILE NAMES libdatrie.so.1)
find_file(ZELVAR_THAI_DICT_FILE thbrk.tri PATHS /usr/share/libthai NO_DEFAULT_PATH)
if(ZELVAR_LIBTHAI_FILE AND ZELVAR_LIBDATRIE_FILE AND ZELVAR_THAI_DICT_FILE)
  list(APPEND zelvar_data_commands
       COMMAND ${CMAKE_COMMAND} -E make_directory "${ZELVAR_BUILD_PREFIX}/lib" "${ZELVAR_BUILD_PREFIX}/dict"
       COMMAND ${CMAKE_COMMAND} -E copy "${ZELVAR_LIBTHAI_FILE}" "${ZELVAR_BUILD_PREFIX}/lib/libthai.so.0"
       COMMAND ${CMAKE_COMMAND} -E copy "${ZELVAR_LIBDATRIE_FILE}" "${ZELVAR_BUILD_PREFIX}/lib/libdatrie.so.1"
       COMMAND ${CMAKE_COMMAND} -E copy "${ZELVAR_THAI_DICT_FILE}" "${ZELVAR_BUILD_PREFIX}/dict/thbrk.tri")
else()
  message(WARNING "libthai, libdatrie or thbrk.tri not found (install libthai0 libdatrie1 libthai-data): "
                  "Thai text will have no word breaks")
endif()
add_custom_target(zelvar_data ALL ${zelvar_data_commands} VERBATIM)
