# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Compiles the QML documents of a resource file ahead of time and bundles no
# QML text. qtquick_compiler_add_resources() links each document as a compiled
# unit, which the engine finds by the document's resource path, but in Qt 5.15
# it still bundles the text beside it. Its bundle is left out here, and one
# with only a qmldir per folder takes its place under the same resource name,
# which the generated loader initialises.
#
# Without the QML text, an unqualified directory import (and a document's own
# folder) finds no Type.qml to resolve a name with; the qmldir names the
# folder's types, and the engine then takes their compiled units.
#
# Everything written at configure time is written only when its content
# changes, so a configure run with no changed input rebuilds nothing.
function(kiv_add_compiled_qml outfiles qrc)
    qtquick_compiler_add_resources(_outputs ${qrc})
    get_filename_component(_base ${qrc} NAME_WE)
    list(FILTER _outputs EXCLUDE REGEX "/qrc_${_base}_qmlcache\\.cpp$")

    file(READ ${qrc} _source)
    string(REGEX MATCH "prefix=\"([^\"]*)\"" _ "${_source}")
    set(_prefix "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "<file>[^<]*\\.qml</file>" _entries "${_source}")

    # Only a document named in upper case is a type (main.qml is not).
    set(_dirs "")
    foreach(_entry ${_entries})
        string(REGEX REPLACE "</?file>" "" _rel "${_entry}")
        get_filename_component(_reldir "${_rel}" DIRECTORY)
        get_filename_component(_type "${_rel}" NAME_WE)
        if(NOT _type MATCHES "^[A-Z]")
            continue()
        endif()
        if(_reldir STREQUAL "")
            set(_reldir ".") # an empty list element would be dropped
        endif()
        string(MAKE_C_IDENTIFIER "dir_${_reldir}" _dirkey)
        list(APPEND _dirs "${_reldir}")
        string(APPEND _types_${_dirkey} "${_type} 1.0 ${_type}.qml\n")
    endforeach()
    list(REMOVE_DUPLICATES _dirs)

    set(_outdir ${CMAKE_CURRENT_BINARY_DIR}/${_base}_qmldir)
    set(_files "")
    set(_qmldirs "")
    foreach(_reldir IN LISTS _dirs)
        string(MAKE_C_IDENTIFIER "dir_${_reldir}" _dirkey)
        if(_reldir STREQUAL ".")
            set(_alias "qmldir")
        else()
            set(_alias "${_reldir}/qmldir")
        endif()
        file(CONFIGURE OUTPUT ${_outdir}/${_alias} CONTENT "${_types_${_dirkey}}" @ONLY)
        list(APPEND _qmldirs ${_outdir}/${_alias})
        string(APPEND _files "        <file>${_alias}</file>\n")
    endforeach()
    set(_bundle ${_outdir}/${_base}.qrc)
    file(CONFIGURE OUTPUT ${_bundle} CONTENT
        "<RCC>\n    <qresource prefix=\"${_prefix}\">\n${_files}    </qresource>\n</RCC>\n"
        @ONLY)

    set(_rccout ${CMAKE_CURRENT_BINARY_DIR}/qrc_${_base}_qmldir.cpp)
    add_custom_command(OUTPUT ${_rccout}
        COMMAND Qt5::rcc --name ${_base}_qmlcache ${_bundle} -o ${_rccout}
        DEPENDS ${_bundle} ${_qmldirs}
        COMMENT "Bundling the qmldir files of ${_base}")
    set(${outfiles} ${_outputs} ${_rccout} PARENT_SCOPE)
endfunction()
