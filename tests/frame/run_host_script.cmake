# run_host_script.cmake — runs skimlet-host under the emulator on a fresh copy of the test
# plugin with host_script.txt, then checks its exit code, what it printed, the picture and the
# settings file. Called by CTest with -DEMULATOR= -DHOST= -DPLUGIN= -DSCRIPT= -DWORK_DIR=.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${PLUGIN}" DESTINATION "${WORK_DIR}")
file(COPY "${SCRIPT}" DESTINATION "${WORK_DIR}")
get_filename_component(plugin_name "${PLUGIN}" NAME)
get_filename_component(script_name "${SCRIPT}" NAME)
file(WRITE "${WORK_DIR}/Skimlet.rc" "Skimlet.style.window: label\n")

string(REPLACE "/" "\\" plugin_path "Z:${WORK_DIR}/${plugin_name}")
execute_process(COMMAND "${EMULATOR}" "${HOST}" --script "${script_name}" "${plugin_path}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
    TIMEOUT 100)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "skimlet-host answered ${result}\n${output}\n${errors}")
endif()

set(expected
    "beginPluginEx ${plugin_path}: 0"
    "state x=100 y=100 width=100 height=100 visible=1 exstyle=0x00000080 topmost=0 docked=0 sticky=1"
    "state x=100 y=100 width=100 height=100 visible=0"
    "menu \"Skimlet\" [Skimlet_IDMain]\n  item [ ] \"Content item\" -> \"@Skimlet.contentitem\"\n  separator\n  submenu \"Settings\" [Skimlet_IDSettings]\n    item [ ] \"read settings\" -> \"@Skimlet.settings.read\"\n    item [ ] \"write settings\" -> \"@Skimlet.settings.write\"\n    item [ ] \"edit settings\" -> \"@Skimlet.settings.edit\"\n  item [ ] \"About\" -> \"@Skimlet.about\"\n"
    "endPlugin ${plugin_path}: 1")
foreach(text IN LISTS expected)
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the host's output: ${text}\n--- output:\n${output}\n${errors}")
    endif()
endforeach()

file(READ "${WORK_DIR}/picture.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "picture.png is no PNG file (${signature})")
endif()
file(READ "${WORK_DIR}/Skimlet.rc" settings)
if(NOT settings STREQUAL "Skimlet.style.window: label\nSkimlet.x: 100\nSkimlet.y: 100\nSkimlet.width: 100\nSkimlet.height: 100\n")
    message(FATAL_ERROR "settings file after settings.write:\n${settings}")
endif()
