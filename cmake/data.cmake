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

# Hyphenation pattern files, converted from Debian's hyphen-* packages to
# plain UTF-8 patterns (scripts/convert_hyphen_patterns.py) under our own
# names; the default style sheets name them. A missing package only leaves
# its language unhyphenated.
set(ZELVAR_HYPHEN_DIR "/usr/share/hyphen" CACHE PATH "Folder of the hyphen-* packages' pattern files")
set(zelvar_hyphen_sources en_US:en-us en_GB:en-gb de_DE:de fr:fr es_ES:es it_IT:it nl_NL:nl)
set(zelvar_hyphen_outputs)
foreach(pair ${zelvar_hyphen_sources})
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  set(source_file "${ZELVAR_HYPHEN_DIR}/hyph_${source}.dic")
  set(target_file "${ZELVAR_BUILD_PREFIX}/hyph/${name}.pat")
  if(EXISTS "${source_file}")
    add_custom_command(OUTPUT "${target_file}"
                       COMMAND ${CMAKE_COMMAND} -E make_directory "${ZELVAR_BUILD_PREFIX}/hyph"
                       COMMAND /usr/bin/python3 "${PROJECT_SOURCE_DIR}/scripts/convert_hyphen_patterns.py"
                               "${source_file}" "${target_file}"
                       DEPENDS "${source_file}" "${PROJECT_SOURCE_DIR}/scripts/convert_hyphen_patterns.py"
                       VERBATIM)
    list(APPEND zelvar_hyphen_outputs "${target_file}")
  else()
    message(WARNING "${source_file} not found (install the hyphen-* packages): hyph/${name}.pat is not built")
  endif()
endforeach()
# The spell dictionaries of the compound search, from hunspell-de-de and
# hunspell-en-us, under the language names hyphenation asks for. Without them
# German and English words the table lacks take the patterns.
set(ZELVAR_HUNSPELL_DIR "/usr/share/hunspell" CACHE PATH "Folder of the hunspell-* packages' dictionaries")
foreach(pair de_DE:de en_US:en)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  if(EXISTS "${ZELVAR_HUNSPELL_DIR}/${source}.aff" AND EXISTS "${ZELVAR_HUNSPELL_DIR}/${source}.dic")
    foreach(ext aff dic)
      set(target_file "${ZELVAR_BUILD_PREFIX}/hunspell/${name}.${ext}")
      add_custom_command(OUTPUT "${target_file}"
                         COMMAND ${CMAKE_COMMAND} -E copy "${ZELVAR_HUNSPELL_DIR}/${source}.${ext}" "${target_file}"
                         DEPENDS "${ZELVAR_HUNSPELL_DIR}/${source}.${ext}" VERBATIM)
      list(APPEND zelvar_hyphen_outputs "${target_file}")
    endforeach()
  else()
    message(WARNING "${ZELVAR_HUNSPELL_DIR}/${source}.aff not found (install hunspell-de-de, hunspell-en-us): "
                    "hunspell/${name} is not laid out")
  endif()
endforeach()
add_custom_target(zelvar_hyph_data ALL DEPENDS ${zelvar_hyphen_outputs})
add_dependencies(zelvar_data zelvar_hyph_data)
