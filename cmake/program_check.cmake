# Checks shared by the install and package tests (included by their scripts).

# The program resolves every library and every symbol it needs from the system, none from the
# build: ldd -r performs the relocations a start would, without running main.
function(qv_check_links program)
    execute_process(COMMAND ldd -r ${program} RESULT_VARIABLE status OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR out MATCHES "not found|undefined symbol")
        message(FATAL_ERROR "${program} does not load:\n${out}")
    endif()
    if(out MATCHES "libqv_")
        message(FATAL_ERROR "${program} needs the build's own libraries:\n${out}")
    endif()
endfunction()

# The desktop entry names the program and the icon, and passes desktop-file-validate when there
# is one (validate empty otherwise).
function(qv_check_desktop_entry file validate)
    file(READ ${file} entry)
    foreach(line "Name=Quorvane ZEBN" "Categories=Network;" "Exec=quorvane-zebn"
            "Icon=quorvane-zebn")
        string(FIND "${entry}" "\n${line}\n" at)
        if(at LESS 0)
            message(FATAL_ERROR "the desktop entry lacks the line \"${line}\"")
        endif()
    endforeach()
    if(validate)
        execute_process(COMMAND ${validate} ${file}
            RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT status EQUAL 0 OR NOT out STREQUAL "")
            message(FATAL_ERROR "desktop-file-validate: ${out}")
        endif()
    endif()
endfunction()

# Each icon under root/share/icons/hicolor is a PNG of its own size: the width and height sit at
# bytes 16-23.
function(qv_check_icons root sizes)
    foreach(side IN LISTS sizes)
        set(icon ${root}/share/icons/hicolor/${side}x${side}/apps/quorvane-zebn.png)
        if(NOT EXISTS ${icon})
            message(FATAL_ERROR "no icon of ${side} pixels")
        endif()
        file(READ ${icon} head LIMIT 24 HEX)
        string(SUBSTRING "${head}" 0 16 magic)
        string(SUBSTRING "${head}" 32 8 width)
        string(SUBSTRING "${head}" 40 8 height)
        math(EXPR width "0x${width}")
        math(EXPR height "0x${height}")
        if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL side OR NOT height EQUAL side)
            message(FATAL_ERROR "icon ${side}: not a ${side}x${side} PNG (${width}x${height})")
        endif()
    endforeach()
endfunction()
