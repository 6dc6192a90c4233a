# TinyXML from its source directory, built as the static library `tinyxml` with the one change
# the project makes to it. Both the Windows build and the native sanitizer build include this, so
# the parser they test is the same.
#
# TinyXML links a node to its parent only once the node is parsed, so std::bad_alloc thrown
# inside a parse would leak everything built below that node. The copy built here deletes the
# unlinked node on the way out; nothing else changes.
function(skimlet_add_tinyxml source_dir)
    file(READ ${source_dir}/tinyxmlparser.cpp parser)
    string(REGEX MATCHALL "p = (node|attrib|textNode)->Parse\\( [^)]* \\)" parse_calls "${parser}")
    list(LENGTH parse_calls parse_call_count)
    if(NOT parse_call_count EQUAL 5)
        message(FATAL_ERROR "TinyXML's parser is not the one expected: ${parse_call_count} node parses found")
    endif()
    string(REGEX REPLACE "p = (node|attrib|textNode)->Parse\\( ([^)]*) \\);"
           "try { p = \\1->Parse( \\2 ); } catch ( ... ) { delete \\1; throw; }" parser "${parser}")
    set(patched ${CMAKE_BINARY_DIR}/tinyxml/tinyxmlparser.cpp)
    file(WRITE ${patched}.new "${parser}")
    file(COPY_FILE ${patched}.new ${patched} ONLY_IF_DIFFERENT)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_dir}/tinyxmlparser.cpp)

    # Third-party code: built without the project's warning flags.
    add_library(tinyxml STATIC
        ${source_dir}/tinyxml.cpp
        ${source_dir}/tinystr.cpp
        ${source_dir}/tinyxmlerror.cpp
        ${patched})
    target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
    target_include_directories(tinyxml SYSTEM PUBLIC ${source_dir})
    target_compile_options(tinyxml PRIVATE -w)
endfunction()
