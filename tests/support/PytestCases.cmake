# notepad_add_pytest_cases(<prefix> FILE <test_file.py> [LABELS ...] [TIMEOUT s]
#                          [ENVIRONMENT ...] [RESOURCE_LOCK ...] [XVFB])
#
# Registers every test case of one pytest file as its own CTest test "<prefix>.<case>",
# each run in its own process (under `xvfb-run -a` with XVFB). Cases are collected when
# CMake configures; editing the file collects them again.

find_program(NOTEPAD_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(NOTEPAD_XVFB_RUN xvfb-run REQUIRED)

function(notepad_add_pytest_cases prefix)
    cmake_parse_arguments(ARG "XVFB" "FILE;TIMEOUT" "LABELS;ENVIRONMENT;RESOURCE_LOCK" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    get_filename_component(test_file "${ARG_FILE}" ABSOLUTE)
    get_filename_component(test_dir "${test_file}" DIRECTORY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${test_file}")

    execute_process(
        COMMAND "${NOTEPAD_SYSTEM_PYTHON3}" -m pytest --collect-only -q -p no:cacheprovider
                "${test_file}"
        WORKING_DIRECTORY "${test_dir}"
        OUTPUT_VARIABLE collected
        RESULT_VARIABLE collect_status)
    if(NOT collect_status EQUAL 0)
        message(FATAL_ERROR "pytest could not collect ${test_file}:\n${collected}")
    endif()
    string(REPLACE "\n" ";" lines "${collected}")

    set(runner)
    if(ARG_XVFB)
        set(runner "${NOTEPAD_XVFB_RUN}" -a -s "-screen 0 1920x1200x24")
    endif()
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "::")
            continue()
        endif()
        string(REGEX REPLACE "^[^:]*::" "" case "${line}")
        add_test(NAME "${prefix}.${case}"
                 COMMAND ${runner} "${NOTEPAD_SYSTEM_PYTHON3}" -m pytest -q -p no:cacheprovider
                         "${test_file}::${case}"
                 WORKING_DIRECTORY "${test_dir}")
        set_tests_properties("${prefix}.${case}" PROPERTIES
            LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
        # Two `xvfb-run -a` starting together can pick the same display number, and the
        # loser's program then cannot open its display: one virtual display at a time.
        set(locks ${ARG_RESOURCE_LOCK})
        if(ARG_XVFB)
            list(APPEND locks xvfb-display)
        endif()
        if(locks)
            set_tests_properties("${prefix}.${case}" PROPERTIES RESOURCE_LOCK "${locks}")
        endif()
    endforeach()
endfunction()

# notepad_end_to_end_supported(<result_var> [ANY_PORT])
#
# True when this build can run end-to-end tests: the editor address is the test server's,
# WebDriver is allowed and the test certificate is trusted. With ANY_PORT the test server may
# listen on any port of localhost (tests that read the port from NOTEPAD_EDITOR_URL), so that
# a build of its own does not share the port with other test runs.
set(NOTEPAD_TEST_EDITOR_URL "https://localhost:47443/notepad.php")

function(notepad_end_to_end_supported result_var)
    cmake_parse_arguments(ARG "ANY_PORT" "" "" ${ARGN})
    set(address_fits FALSE)
    if(NOTEPAD_EDITOR_URL STREQUAL NOTEPAD_TEST_EDITOR_URL)
        set(address_fits TRUE)
    elseif(ARG_ANY_PORT AND NOTEPAD_EDITOR_URL MATCHES "^https://localhost:[0-9]+/notepad\\.php$")
        set(address_fits TRUE)
    endif()
    if(address_fits AND NOTEPAD_AUTOMATION AND EXISTS "${NOTEPAD_TRUSTED_CERT}")
        set(${result_var} TRUE PARENT_SCOPE)
    else()
        set(${result_var} FALSE PARENT_SCOPE)
    endif()
endfunction()
