# What Windows users download, made from the shipped 32-bit build: the
# portable zip (the exe, the README as text, the licence) and the per-user
# installer (NSIS). Only the dist target builds them ("make dist", and the
# packaging tests through their fixture), not every build. The 64-bit build
# makes the same installer for 64-bit Windows, which is not shipped: it lets
# the installer's tests run on hosts that run no 32-bit code.
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(DIST_STAGE ${DIST_DIR}/stage)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(DIST_ZIP ${DIST_DIR}/Kestrune-${PROJECT_VERSION}-win32.zip)
    set(DIST_SETUP ${DIST_DIR}/Kestrune-${PROJECT_VERSION}-setup.exe)
    set(NSIS_TARGET x86-unicode)
else()
    set(DIST_ZIP "")
    set(DIST_SETUP ${DIST_DIR}/Kestrune-${PROJECT_VERSION}-win64-setup.exe)
    set(NSIS_TARGET amd64-unicode)
endif()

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

if(DIST_ZIP)
    add_custom_command(OUTPUT ${DIST_ZIP}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Kestrune> ${DIST_STAGE}/Kestrune.exe
        COMMAND ${CMAKE_COMMAND} -E rm -f ${DIST_ZIP}
        COMMAND ${CMAKE_COMMAND} -E tar cf ${DIST_ZIP} --format=zip
                Kestrune.exe README.txt LICENSE.txt
        WORKING_DIRECTORY ${DIST_STAGE}
        DEPENDS Kestrune ${DIST_STAGE}/README.txt ${DIST_STAGE}/LICENSE.txt
        COMMENT "Packing ${DIST_ZIP}"
        VERBATIM)
endif()

add_custom_command(OUTPUT ${DIST_SETUP}
    # The name and version that the version header carries, and the publisher
    # that its copyright line names.
    COMMAND ${MAKENSIS} -V2 -DPRODUCT=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION}
            -DPUBLISHER=${KESTRUNE_PUBLISHER} -DTARGET=${NSIS_TARGET}
            -DEXE=$<TARGET_FILE:Kestrune> -DREADME=${DIST_STAGE}/README.txt
            -DLICENSE=${DIST_STAGE}/LICENSE.txt -DOUTFILE=${DIST_SETUP}
            ${CMAKE_SOURCE_DIR}/installer/kestrune.nsi
    DEPENDS Kestrune ${CMAKE_SOURCE_DIR}/installer/kestrune.nsi
            ${DIST_STAGE}/README.txt ${DIST_STAGE}/LICENSE.txt
    COMMENT "Building ${DIST_SETUP}"
    VERBATIM)

add_custom_target(dist DEPENDS ${DIST_ZIP} ${DIST_SETUP})
