# Compiles the QML documents of a resource file ahead of time and bundles
# only compiled code. Debian's qtquick_compiler_add_resources() generates the
# compiled units and their loader, but still puts the QML text into the
# bundle. Here the filtered resource file it writes is replaced by one that
# holds, for every document, its cache file at the same path plus "c"
# (main.qml -> main.qmlc) and no QML text. The cache files keep the resource
# folders in place, which directory imports need.
function(kiv_add_compiled_qml outfiles qrc)
    qtquick_compiler_add_resources(_outputs ${qrc})
    get_filename_component(_base ${qrc} NAME_WE)
    get_filename_component(_qrcdir ${qrc} DIRECTORY)
    set(_filtered ${CMAKE_CURRENT_BINARY_DIR}/${_base}_qmlcache.qrc)
    set(_cachegen "${_qt5Core_install_prefix}/lib/qt5/bin/qmlcachegen")

    file(READ ${qrc} _source)
    string(REGEX MATCH "prefix=\"([^\"]*)\"" _ "${_source}")
    set(_prefix "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "<file>[^<]*\\.qml</file>" _entries "${_source}")

    set(_files "")
    set(_caches "")
    set(_dirs "")
    foreach(_entry ${_entries})
        string(REGEX REPLACE "</?file>" "" _rel "${_entry}")
        set(_out ${CMAKE_CURRENT_BINARY_DIR}/qmlc/${_rel}c)
        get_filename_component(_outdir ${_out} DIRECTORY)
        add_custom_command(OUTPUT ${_out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_outdir}
            COMMAND ${_cachegen} ${_qrcdir}/${_rel} -o ${_out}
            DEPENDS ${_qrcdir}/${_rel}
            COMMENT "Compiling ${_rel}")
        list(APPEND _caches ${_out})
        string(APPEND _files "        <file alias=\"${_rel}c\">${_out}</file>\n")
        get_filename_component(_reldir "${_rel}" DIRECTORY)
        get_filename_component(_type "${_rel}" NAME_WE)
        string(MAKE_C_IDENTIFIER "dir_${_reldir}" _dirkey)
        list(APPEND _dirs "${_reldir}")
        string(APPEND _types_${_dirkey} "${_type} 1.0 ${_type}.qml\n")
    endforeach()

    # Without the QML text, an unqualified directory import (and a document's
    # own folder) finds no Type.qml to resolve a name with; a qmldir per
    # folder names the types, and the engine then takes their compiled units.
    list(REMOVE_DUPLICATES _dirs)
    foreach(_reldir ${_dirs})
        string(MAKE_C_IDENTIFIER "dir_${_reldir}" _dirkey)
        if(_reldir STREQUAL "")
            set(_alias "qmldir")
        else()
            set(_alias "${_reldir}/qmldir")
        endif()
        set(_qmldir ${CMAKE_CURRENT_BINARY_DIR}/qmlc/${_alias})
        file(WRITE ${_qmldir} "${_types_${_dirkey}}")
        list(APPEND _caches ${_qmldir})
        string(APPEND _files "        <file alias=\"${_alias}\">${_qmldir}</file>\n")
    endforeach()
    file(WRITE ${_filtered}
        "<RCC>\n    <qresource prefix=\"${_prefix}\">\n${_files}    </qresource>\n</RCC>\n")

    # Bundle it with rcc ourselves: the cache files exist only at build time,
    # so the dependencies qt5_add_resources() reads at configure time miss them.
    list(FILTER _outputs EXCLUDE REGEX "/qrc_${_base}_qmlcache\\.cpp$")
    set(_rccout ${CMAKE_CURRENT_BINARY_DIR}/qrc_${_base}_qmlc.cpp)
    add_custom_command(OUTPUT ${_rccout}
        COMMAND Qt5::rcc --name ${_base}_qmlcache ${_filtered} -o ${_rccout}
        DEPENDS ${_filtered} ${_caches}
        COMMENT "Bundling compiled ${_base} documents")
    set(${outfiles} ${_outputs} ${_rccout} PARENT_SCOPE)
endfunction()
