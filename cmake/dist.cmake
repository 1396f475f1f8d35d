# What Windows users download, all made in the 32-bit build's dist folder: a
# portable zip of each build (the exe, the README as text, the licence) and
# the per-user installer (NSIS), a 32-bit program that carries both exes and
# installs the one for the machine. Only the dist target builds them ("make
# dist", and the packaging tests through their fixture), not every build.
# The 64-bit build makes its own zip and the same installer as a 64-bit
# program, which is not shipped: it lets the installer's tests run on hosts
# that run no 32-bit code.
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(DIST_STAGE ${DIST_DIR}/stage)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(DIST_ARCH win32)
    set(DIST_OTHER_ARCH win64)
    set(DIST_SETUP ${DIST_DIR}/Kestrune-${PROJECT_VERSION}-setup.exe)
    set(NSIS_TARGET x86-unicode)
else()
    set(DIST_ARCH win64)
    set(DIST_OTHER_ARCH win32)
    set(DIST_SETUP ${DIST_DIR}/Kestrune-${PROJECT_VERSION}-win64-setup.exe)
    set(NSIS_TARGET amd64-unicode)
endif()
# The other bitness's build, beside this one as tools/build makes them
# (BUILD/win32 and BUILD/win64), built before the dist target runs (make
# dist builds both).
set(KESTRUNE_OTHER_BUILD ${CMAKE_BINARY_DIR}/../${DIST_OTHER_ARCH} CACHE PATH
    "The ${DIST_OTHER_ARCH} build whose Kestrune.exe the packages carry too")
get_filename_component(DIST_OTHER_EXE ${KESTRUNE_OTHER_BUILD}/bin/Kestrune.exe ABSOLUTE)
set(DIST_EXE_${DIST_ARCH} $<TARGET_FILE:Kestrune>)
set(DIST_EXE_DEPENDS_${DIST_ARCH} Kestrune)
set(DIST_EXE_${DIST_OTHER_ARCH} ${DIST_OTHER_EXE})
set(DIST_EXE_DEPENDS_${DIST_OTHER_ARCH} ${DIST_OTHER_EXE})

# Windows line ends, so that every editor shows the text as meant.
configure_file(${CMAKE_SOURCE_DIR}/README.md ${DIST_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${DIST_STAGE}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
    if(CMAKE_CROSSCOMPILING)
        message(FATAL_ERROR "makensis not found: run tools/setup")
    endif()
    # A build on Windows without NSIS makes the program only.
    message(STATUS "makensis not found: no dist target")
    return()
endif()

# The portable zip of a bitness, named after it: Kestrune-<version>-<arch>.zip.
function(kestrune_dist_zip arch)
    set(zip ${DIST_DIR}/Kestrune-${PROJECT_VERSION}-${arch}.zip)
    set(stage ${DIST_STAGE}/${arch})
    add_custom_command(OUTPUT ${zip}
        COMMAND ${CMAKE_COMMAND} -E copy ${DIST_EXE_${arch}} ${stage}/Kestrune.exe
        COMMAND ${CMAKE_COMMAND} -E copy ${DIST_STAGE}/README.txt ${DIST_STAGE}/LICENSE.txt ${stage}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
        COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip
                Kestrune.exe README.txt LICENSE.txt
        WORKING_DIRECTORY ${stage}
        DEPENDS ${DIST_EXE_DEPENDS_${arch}} ${DIST_STAGE}/README.txt ${DIST_STAGE}/LICENSE.txt
        COMMENT "Packing ${zip}"
        VERBATIM)
    file(MAKE_DIRECTORY ${stage})
    set(DIST_ZIP_${arch} ${zip} PARENT_SCOPE)
endfunction()

kestrune_dist_zip(${DIST_ARCH})
set(DIST_FILES ${DIST_ZIP_${DIST_ARCH}})
if(DIST_ARCH STREQUAL win32)
    kestrune_dist_zip(win64)
    list(APPEND DIST_FILES ${DIST_ZIP_win64})
endif()

add_custom_command(OUTPUT ${DIST_SETUP}
    # The name and version that the version header carries, and the publisher
    # that its copyright line names.
    COMMAND ${MAKENSIS} -V2 -DPRODUCT=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION}
            -DPUBLISHER=${KESTRUNE_PUBLISHER} -DTARGET=${NSIS_TARGET}
            -DEXE32=${DIST_EXE_win32} -DEXE64=${DIST_EXE_win64}
            -DREADME=${DIST_STAGE}/README.txt -DLICENSE=${DIST_STAGE}/LICENSE.txt
            -DOUTFILE=${DIST_SETUP} ${CMAKE_SOURCE_DIR}/installer/kestrune.nsi
    DEPENDS Kestrune ${DIST_OTHER_EXE} ${CMAKE_SOURCE_DIR}/installer/kestrune.nsi
            ${DIST_STAGE}/README.txt ${DIST_STAGE}/LICENSE.txt
    COMMENT "Building ${DIST_SETUP}"
    VERBATIM)
list(APPEND DIST_FILES ${DIST_SETUP})

add_custom_target(dist DEPENDS ${DIST_FILES})
