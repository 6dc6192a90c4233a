# TinyXML from its source directory, built as the static library `tinyxml` with the three changes
# the project makes to it. Both the Windows build and the native sanitizer build include this, so
# the parser they test is the same. Every source is built from a copy in the build tree, beside
# the changed files, so that each finds the changed header before the original one.
#
# TinyXML links a node to its parent only once the node is parsed, so std::bad_alloc thrown
# inside a parse would leak everything built below that node. The copy built here deletes the
# unlinked node on the way out; nothing else changes.
#
# An '&' that starts no reference TinyXML knows is dropped by it ("AT&T" is read as "ATT", the
# address "?a=1&b=2" as "?a=1b=2"), and a character reference without its ';' fails the whole
# parse. The copy built here keeps such an '&' as the text has it, and reads character references
# forward (cmake/tinyxml_character_reference.cpp), so that a text full of broken ones stays linear.
#
# Debian's header forces TIXML_USE_STL, which makes TinyXML take std::string and the standard
# streams; their locale machinery alone would be most of the plugin's size. The copy built here
# leaves that define out, so TinyXML and every user of its header take TinyXML's own string class
# and no stream: users read and write through its const char* interface only.
function(skimlet_add_tinyxml source_dir)
    set(copy_dir ${CMAKE_BINARY_DIR}/tinyxml)

    file(READ ${source_dir}/tinyxmlparser.cpp parser)
    string(REGEX MATCHALL "p = (node|attrib|textNode)->Parse\\( [^)]* \\)" parse_calls "${parser}")
    list(LENGTH parse_calls parse_call_count)
    if(NOT parse_call_count EQUAL 5)
        message(FATAL_ERROR "TinyXML's parser is not the one expected: ${parse_call_count} node parses found")
    endif()
    string(REGEX REPLACE "p = (node|attrib|textNode)->Parse\\( ([^)]*) \\);"
           "try { p = \\1->Parse( \\2 ); } catch ( ... ) { delete \\1; throw; }" parser "${parser}")
    set(reference_start "\tif ( *(p+1) && *(p+1) == '#' && *(p+2) )\n")
    set(reference_end "\t// Now try to match it.\n")
    set(dropped_ampersand "\t//*length = 1;\t// Leave unrecognized entities - this doesn't really work.\n")
    foreach(marker IN ITEMS reference_start reference_end dropped_ampersand)
        string(FIND "${parser}" "${${marker}}" first)
        string(FIND "${parser}" "${${marker}}" last REVERSE)
        if(first EQUAL -1 OR NOT first EQUAL last)
            message(FATAL_ERROR "TinyXML's entity reading is not the one expected: ${marker} not found once")
        endif()
    endforeach()
    string(FIND "${parser}" "${reference_start}" start)
    string(FIND "${parser}" "${reference_end}" end)
    if(NOT start LESS end)
        message(FATAL_ERROR "TinyXML's entity reading is not the one expected: references after the table")
    endif()
    string(SUBSTRING "${parser}" 0 ${start} before)
    string(SUBSTRING "${parser}" ${end} -1 after)
    file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tinyxml_character_reference.cpp references)
    string(REPLACE "${dropped_ampersand}" "\t*length = 1;\n" after "${after}")
    set(parser "${before}${references}${after}")
    file(WRITE ${copy_dir}/tinyxmlparser.cpp.new "${parser}")
    file(COPY_FILE ${copy_dir}/tinyxmlparser.cpp.new ${copy_dir}/tinyxmlparser.cpp ONLY_IF_DIFFERENT)

    file(READ ${source_dir}/tinyxml.h header)
    set(forced_stl "#ifndef TIXML_USE_STL\n\t#define TIXML_USE_STL\n#endif\n")
    string(REGEX MATCHALL "${forced_stl}" forced_stl_found "${header}")
    list(LENGTH forced_stl_found forced_stl_count)
    if(NOT forced_stl_count EQUAL 1)
        message(FATAL_ERROR "TinyXML's header is not the one expected: ${forced_stl_count} forced TIXML_USE_STL found")
    endif()
    string(REPLACE "${forced_stl}" "" header "${header}")
    file(WRITE ${copy_dir}/tinyxml.h.new "${header}")
    file(COPY_FILE ${copy_dir}/tinyxml.h.new ${copy_dir}/tinyxml.h ONLY_IF_DIFFERENT)

    foreach(name IN ITEMS tinystr.h tinystr.cpp tinyxml.cpp tinyxmlerror.cpp)
        configure_file(${source_dir}/${name} ${copy_dir}/${name} COPYONLY)
    endforeach()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${source_dir}/tinyxmlparser.cpp ${source_dir}/tinyxml.h
                 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tinyxml_character_reference.cpp)

    # Third-party code: built without the project's warning flags.
    add_library(tinyxml STATIC
        ${copy_dir}/tinyxml.cpp
        ${copy_dir}/tinystr.cpp
        ${copy_dir}/tinyxmlerror.cpp
        ${copy_dir}/tinyxmlparser.cpp)
    target_include_directories(tinyxml SYSTEM PUBLIC ${copy_dir})
    target_compile_options(tinyxml PRIVATE -w)
    # The document's printing, copying and visiting are never on a measured path; the parse is.
    set_source_files_properties(${copy_dir}/tinyxml.cpp TARGET_DIRECTORY tinyxml PROPERTIES COMPILE_OPTIONS -Os)
    if(MINGW)
        # The C library's own formatting and scanning, not MinGW's C99 ones (about 50 KB more in
        # the plugin): TinyXML converts only C89 forms. The C++ library asks for MinGW's in every
        # header of its own, so the C library's stdio.h comes first, before any other header.
        target_compile_options(tinyxml PRIVATE -D__USE_MINGW_ANSI_STDIO=0 "SHELL:-include stdio.h")
    endif()
    # Its character classes inlined with the C locale's answers: several times faster under Wine,
    # and the same answers whatever locale the process has set, as the nesting guard gives them.
    target_compile_options(tinyxml PRIVATE "SHELL:-include ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tinyxml_c_locale.h")
endfunction()
