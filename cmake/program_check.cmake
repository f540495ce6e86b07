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

# The desktop entry names the program and the icon, says its name, kind and purpose in every
# language of the interface, has search words and startup notification, and passes
# desktop-file-validate when there is one (validate empty otherwise).
function(qv_check_desktop_entry file validate)
    file(READ ${file} entry)
    foreach(line "Name=Quorvane ZEBN" "Categories=Network;" "Exec=quorvane-zebn"
            "Icon=quorvane-zebn" "StartupNotify=true")
        string(FIND "${entry}" "\n${line}\n" at)
        if(at LESS 0)
            message(FATAL_ERROR "the desktop entry lacks the line \"${line}\"")
        endif()
    endforeach()
    foreach(key Name GenericName Comment Keywords)
        foreach(lang "" de es fr it)
            set(name ${key})
            set(pattern ${key})
            if(lang)
                set(name "${key}[${lang}]")
                set(pattern "${key}\\[${lang}\\]")
            endif()
            if(NOT entry MATCHES "\n${pattern}=[^\n]+")
                message(FATAL_ERROR "the desktop entry has no ${name}")
            endif()
        endforeach()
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

# The AppStream metadata of the program: its id, the desktop entry as its launchable, name,
# summary and description in every language of the interface, a content rating and a release;
# appstreamcli validates it when there is one (appstreamcli empty otherwise).
function(qv_check_metainfo file app_id appstreamcli)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "no AppStream metadata at ${file}")
    endif()
    file(READ ${file} info)
    foreach(part "<id>${app_id}</id>"
            "<launchable type=\"desktop-id\">quorvane-zebn.desktop</launchable>"
            "<content_rating type=\"oars-1.1\""  "<release version=\"")
        string(FIND "${info}" "${part}" at)
        if(at LESS 0)
            message(FATAL_ERROR "the AppStream metadata lacks ${part}")
        endif()
    endforeach()
    foreach(lang de es fr it)
        foreach(element summary p)
            string(FIND "${info}" "<${element} xml:lang=\"${lang}\">" at)
            if(at LESS 0)
                message(FATAL_ERROR "the AppStream metadata has no ${element} in ${lang}")
            endif()
        endforeach()
    endforeach()
    if(appstreamcli)
        execute_process(COMMAND ${appstreamcli} validate --no-net ${file}
            RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT status EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
            message(FATAL_ERROR "appstreamcli validate (${status}):\n${out}")
        endif()
        message(STATUS "appstreamcli validate --no-net ${file}:\n${out}")
    endif()
endfunction()
