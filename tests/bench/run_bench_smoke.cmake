# run_bench_smoke.cmake — one short run of skimlet-bench: it must exit 0 and print every figure
# line. Nothing about the figures themselves is checked. Called with -DEMULATOR= -DBENCH=.
execute_process(COMMAND "${EMULATOR}" "${BENCH}" --runs 2
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 240)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "skimlet-bench answered ${result}\n${output}\n${errors}")
endif()

set(figure_lines
    "Skimlet.dll: [0-9]+ bytes \\([0-9]+ KB\\) as built"
    "read 10 KB: [0-9.]+ ms/doc" "read 200 KB: " "read 2 MB: " "read 1,000 long HTML items: "
    "tinyxml 10 KB: [0-9.]+ ms/doc[^\n]* read/TinyXML [0-9.]+" "tinyxml 200 KB: " "tinyxml 2 MB: "
    "tinyxml 1,000 long HTML items: " "guard 10 KB: [0-9.]+ ms" "guard 200 KB: " "guard 2 MB: "
    "guard 1,000 long HTML items: " "conversion 2 MB: [0-9.]+ ms" "C library isspace: [0-9.]+ ns"
    "new-item check, 1200 items: [0-9.]+ ms" "new-item check, 12000 items: "
    "colliding links, 83000 items in a 64th of the slots unkeyed: [0-9.]+ ms"
    "refusal of one element with 40,000 attributes \\([0-9.]+ MB\\): [0-9.]+ ms"
    "diagnosis of an 8 MB answer without a header end: [0-9.]+ ms" "diagnosis of a 404 with an 8 MB page: [0-9.]+ ms"
    "fetch 100 KB: [0-9.]+ ms, [0-9.]+ MB/s" "fetch 2 MB: " "fetch 8 MB: " "fetch 8 MB chunked: "
    "https fetch 100 KB: [0-9.]+ ms, [0-9.]+ MB/s \\| http [0-9.]+ ms \\| https/http [0-9.]+" "https fetch 2 MB: "
    "TLS handshake and validation: -?[0-9.]+ ms" "longest stop during a TLS handshake: [0-9.]+ ms"
    "longest stop during a TLS receive: [0-9.]+ ms"
    "30 feeds answering after 300 ms, side by side: [0-9]+ ms" "30 feeds with a silent one second in the list"
    "run memory, 30 feeds of 2 MB: counted heap peak [0-9.]+ MB" "run memory, 7 worst bodies of "
    "longest stop with 6 downloads in flight [^\n]*: [0-9.]+ ms"
    "rebuild 10x100: [0-9.]+ ms, 1010 lines" "rebuild 50x500: [0-9.]+ ms, 25050 lines"
    "compose 10x100, top: [0-9.]+ ms" "compose 50x500, top: " "compose 50x500, line 12000: "
    "paint from the cached surface: "
    "update of 10 feeds of 2 MB: [0-9.]+ s" "window thread's longest wait for the feed lock: [0-9.]+ ms"
    "longest round trip of a key sent to the plugin window: [0-9.]+ ms"
    "start, beginPluginEx to the first composed picture: [0-9.]+ ms" "endPlugin, no download in flight: [0-9.]+ ms"
    "endPlugin, one download held by a server that never answers: [0-9.]+ ms"
    "endPlugin, once 80000 new links that collide under the unkeyed hash are downloaded: [0-9.]+ ms")
foreach(line IN LISTS figure_lines)
    if(NOT output MATCHES "\n${line}")
        message(FATAL_ERROR "no figure line matching \"${line}\"\n--- output:\n${output}\n${errors}")
    endif()
endforeach()
message(STATUS "${output}")
