# orvalen_core_library(NAME FOLDER SOURCES... [LINKS targets...])
# A core library: Qt Core and the core libraries it names, nothing else. Its headers are
# included as "<folder>/Header.h" from an include root that holds its own folder only, so a
# library that includes a folder it does not link fails to build. The project (or the fuzz
# project) defines orvalen_warnings, linked privately, for its own compile options.
function(orvalen_core_library name folder)
    cmake_parse_arguments(L "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${L_SOURCES})
    set(root ${CMAKE_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC RESULT linked)
    endif()
    if(EXISTS ${root}/${folder})
        target_include_directories(${name} PUBLIC ${root})
    else()
        # No symbolic links here (Windows without developer mode): the check is Linux's.
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
    endif()
    target_link_libraries(${name} PUBLIC Qt6::Core ${L_LINKS} PRIVATE orvalen_warnings)
    if(ORVALEN_NO_SIMD)
        target_compile_definitions(${name} PUBLIC ORVALEN_NO_SIMD)
    endif()
endfunction()
