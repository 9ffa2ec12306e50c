# Lists every writable variable of namespace scope or static storage in the
# given static libraries (the objects objdump finds in writable data sections:
# .data, .bss and their thread-local kin, not the read-only-after-relocation
# .data.rel.ro) and fails, naming each, when one matches no entry of the
# allow-list. An allow-list line is "PATTERN | reason": PATTERN a regular
# expression the whole demangled name must match; # starts a comment line.
# Run as: cmake -DOBJDUMP=<objdump> -DLIBRARIES=<a;b;...> -DALLOW_LIST=<file>
#         -P check_globals.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP LIBRARIES ALLOW_LIST)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(patterns "")
file(STRINGS ${ALLOW_LIST} entries)
foreach(entry IN LISTS entries)
    if(entry MATCHES "^[ \t]*(#|$)")
        continue()
    endif()
    if(NOT entry MATCHES "^(.+[^ ]) +\\| +[^ ].*$")
        message(FATAL_ERROR "${ALLOW_LIST}: \"${entry}\" is not \"PATTERN | reason\"")
    endif()
    list(APPEND patterns "${CMAKE_MATCH_1}")
endforeach()

set(wrong 0)
set(found 0)
foreach(library IN LISTS LIBRARIES)
    execute_process(COMMAND ${OBJDUMP} -t -C ${library}
                    OUTPUT_VARIABLE table RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -t failed on ${library}")
    endif()
    get_filename_component(name ${library} NAME)
    string(REPLACE "\n" ";" lines "${table}")
    foreach(line IN LISTS lines)
        # address, seven flag characters (O: an object), section, size, name
        if(NOT line MATCHES "^[0-9a-f]+ ......O ([^ \t]+)\t[0-9a-f]+ (.+)$")
            continue()
        endif()
        set(section "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^\\.hidden " "" symbol "${CMAKE_MATCH_2}")
        if(NOT section MATCHES "^\\.(data|bss|tdata|tbss)" OR section MATCHES "^\\.data\\.rel\\.ro")
            continue()
        endif()
        math(EXPR found "${found} + 1")
        set(allowed FALSE)
        foreach(pattern IN LISTS patterns)
            if(symbol MATCHES "^(${pattern})$")
                set(allowed TRUE)
            endif()
        endforeach()
        if(NOT allowed)
            message("${name}: writable ${symbol} (${section}) is not on the allow-list")
            set(wrong 1)
        endif()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "writable variables outside the allow-list ${ALLOW_LIST}")
endif()
message("${found} writable variables, each on the allow-list")
