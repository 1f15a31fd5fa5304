# The Debian sources that the build unpacks for itself (scripts/windows-sources.sh, with apt
# state of its own): the libraries the Windows core is built from, and uchardet's test corpus
# that the core's detection is measured on. Unpacked once into NOTEPAD_WINDOWS_SOURCES.
set(NOTEPAD_WINDOWS_SOURCES "${PROJECT_SOURCE_DIR}/build/windows-sources" CACHE PATH
    "Where scripts/windows-sources.sh unpacked the Debian sources of the Windows libraries")
execute_process(
    COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/windows-sources.sh" "${NOTEPAD_WINDOWS_SOURCES}"
    RESULT_VARIABLE sources_result)
if(NOT sources_result EQUAL 0)
    message(FATAL_ERROR "The Debian sources (the Windows libraries, uchardet's test corpus) could not "
                        "be unpacked: see scripts/windows-sources.sh")
endif()
