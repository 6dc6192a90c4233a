# make_package.cmake — the release package: stages each file under its name in the package and
# zips them, flat, as a user unpacks them into a folder of the shell's plugins. The programs go
# without their debug information and symbol tables, which users do not need.
# Called with -DOUTPUT= -DSTAGE= -DSTRIP= -DPLUGIN= -DTOOL= -DFEEDS_TOOL= -DSETTINGS= -DGUIDE=.
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
foreach(program IN ITEMS "${PLUGIN}|Skimlet.dll" "${TOOL}|skimlet-feedcheck.exe" "${FEEDS_TOOL}|skimlet-feeds.exe")
    string(REPLACE "|" ";" program "${program}")
    list(GET program 0 source)
    list(GET program 1 name)
    execute_process(COMMAND "${STRIP}" --strip-all -o "${STAGE}/${name}" "${source}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not strip ${source}")
    endif()
endforeach()
file(SIZE "${STAGE}/Skimlet.dll" plugin_size)
math(EXPR plugin_kb "(${plugin_size} + 1023) / 1024")
message(STATUS "Skimlet.dll in the package: ${plugin_size} bytes (${plugin_kb} KB)")
# The texts as a Windows user opens them, in Notepad or the shell's editor: lines ending in CR LF
# and characters in the ANSI code page (1252) that the plugin itself reads and writes.
find_program(ICONV iconv REQUIRED)
foreach(text IN ITEMS "${SETTINGS}|Skimlet.rc" "${GUIDE}|user-guide.md")
    string(REPLACE "|" ";" text "${text}")
    list(GET text 0 source)
    list(GET text 1 name)
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP1252 "${source}" OUTPUT_VARIABLE ansi RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${source} holds characters that code page 1252 lacks")
    endif()
    string(REPLACE "\r\n" "\n" ansi "${ansi}")
    string(REPLACE "\n" "\r\n" ansi "${ansi}")
    file(WRITE "${STAGE}/${name}" "${ansi}")
endforeach()
file(REMOVE "${OUTPUT}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUTPUT}" --format=zip
        Skimlet.dll skimlet-feedcheck.exe skimlet-feeds.exe Skimlet.rc user-guide.md
    WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
