# The browser build (emcmake): the show's folders, hostkit/ and web/, for
# emscripten, with libxmp and zlib built for it from Debian's source
# packages, and the program file and the scroller's text from a native build.
#   TARMELIN_XMP_PREFIX, TARMELIN_ZLIB_PREFIX: include/ and lib/ of each
#   TARMELIN_PROGRAM_FILE: the native build's tarmelin.exe
#   TARMELIN_TEXTGEN: the native build's tarmelin_textgen
#   TARMELIN_ICON_DIR: the icons the native build's builder drew (icons/)
foreach(var TARMELIN_XMP_PREFIX TARMELIN_ZLIB_PREFIX TARMELIN_PROGRAM_FILE TARMELIN_TEXTGEN
            TARMELIN_ICON_DIR)
  if(NOT ${var} OR NOT EXISTS ${${var}})
    message(FATAL_ERROR "the browser build needs ${var} (got \"${${var}}\"); ./build.sh web sets it")
  endif()
endforeach()

# The machine's ProcessExit and the hosts' stops travel as exceptions.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(PkgConfig::XMP INTERFACE IMPORTED)
target_include_directories(PkgConfig::XMP INTERFACE ${TARMELIN_XMP_PREFIX}/include)
target_link_libraries(PkgConfig::XMP INTERFACE ${TARMELIN_XMP_PREFIX}/lib/libxmp.a)
# Without it xmp.h includes emscripten.h inside its extern "C".
target_compile_definitions(PkgConfig::XMP INTERFACE XMP_SYM_VISIBILITY)
set(ZLIB_INCLUDE_DIR ${TARMELIN_ZLIB_PREFIX}/include CACHE PATH "" FORCE)
set(ZLIB_LIBRARY ${TARMELIN_ZLIB_PREFIX}/lib/libz.a CACHE FILEPATH "" FORCE)

# effects/ encodes the scroller's text with the native tool.
add_executable(tarmelin_textgen IMPORTED)
set_target_properties(tarmelin_textgen PROPERTIES IMPORTED_LOCATION ${TARMELIN_TEXTGEN}
                                                  CROSSCOMPILING_EMULATOR "")

foreach(dir ${TAR_PORTABLE_FOLDERS})
  add_subdirectory(${dir})
endforeach()
