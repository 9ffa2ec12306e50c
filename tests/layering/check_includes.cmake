# Reads the #include "..." lines of every source file under SOURCE_DIR and
# fails, naming the file and the include, when one runs against the layers:
#   the front ends (game, uci) -> analysis -> pgn -> engine -> search ->
#   eval, nnue, book -> board; uci -> datagen (the self-play data) -> pgn;
#   console (the text console) and process (a child program on pipes)
#   include nothing of the engine, and only the game includes them; nothing
#   includes the front ends.
# A folder may always include its own headers.
# Run as: cmake -DSOURCE_DIR=<dir> -P check_includes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# What each folder may include besides itself.
set(may_include_board "")
set(may_include_eval board)
set(may_include_nnue board)
set(may_include_book board)
set(may_include_search eval nnue book board)
set(may_include_engine search eval nnue book board)
set(may_include_pgn engine)
set(may_include_analysis pgn engine)
set(may_include_datagen pgn engine)
set(may_include_console "")
set(may_include_process "")
set(may_include_game analysis pgn engine console process)
set(may_include_uci analysis datagen pgn engine)
set(layers board eval nnue book search engine pgn analysis datagen console process game uci)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)
set(wrong 0)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" from ${source})
    if(NOT from IN_LIST layers)
        message(SEND_ERROR "${source}: in a folder the layers do not know (${from})")
        math(EXPR wrong "${wrong} + 1")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
        if(NOT header MATCHES "/")
            message(SEND_ERROR "${source}: #include \"${header}\" names no folder")
            math(EXPR wrong "${wrong} + 1")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" to ${header})
        if(to STREQUAL from OR to IN_LIST may_include_${from})
            continue()
        endif()
        message(SEND_ERROR "${source}: #include \"${header}\" runs the wrong way (${from} may include: ${from} ${may_include_${from}})")
        math(EXPR wrong "${wrong} + 1")
    endforeach()
endforeach()

if(wrong GREATER 0)
    message(FATAL_ERROR "${wrong} include(s) against the layers")
endif()
list(LENGTH sources checked)
message(STATUS "${checked} files, every include runs the right way")
