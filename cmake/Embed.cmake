# notepad_embed(<target> <symbol> <file>)
#
# Compiles <file> into <target> as a byte array. The generated source defines
#   std::string_view <symbol>();
# in namespace tessavin::embedded; declare it where it is used. The array is
# regenerated whenever the file changes.

set(NOTEPAD_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake")

function(notepad_embed target symbol file)
    get_filename_component(input "${file}" ABSOLUTE)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
                -P "${NOTEPAD_EMBED_SCRIPT}"
        DEPENDS "${input}" "${NOTEPAD_EMBED_SCRIPT}"
        COMMENT "Embedding ${file}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
