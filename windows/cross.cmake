# The Windows build (windows/toolchain.cmake): the show's folders and host/,
# as the program tarmelion.exe, with zlib, libpng, libxmp and SDL2 built for
# Windows from Debian's source packages, and the program file and the
# scroller's text from a native build.
#   TARMELIN_WINDOWS_PREFIXES: where those libraries were installed
#   TARMELIN_PROGRAM_FILE: the native build's tarmelin.exe
#   TARMELIN_TEXTGEN: the native build's tarmelin_textgen
foreach(var TARMELIN_PROGRAM_FILE TARMELIN_TEXTGEN)
  if(NOT ${var} OR NOT EXISTS ${${var}})
    message(FATAL_ERROR "the Windows build needs ${var} (got \"${${var}}\"); ./build.sh windows sets it")
  endif()
endforeach()

# The prefix (of TARMELIN_WINDOWS_PREFIXES) that holds `file`.
function(tar_windows_prefix out file)
  foreach(prefix ${TARMELIN_WINDOWS_PREFIXES})
    if(EXISTS ${prefix}/${file})
      set(${out} ${prefix} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no ${file} in TARMELIN_WINDOWS_PREFIXES; ./build.sh windows builds it")
endfunction()

# The C++ runtime goes into the program (its licence allows that); the
# libraries stay DLLs beside it.
add_link_options(-static-libgcc -static-libstdc++)

tar_windows_prefix(sdl include/SDL2/SDL.h)
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${sdl}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${sdl}/lib/libSDL2.dll.a)
# main() stays the program's own: a console program, whose standard
# streams and exit status work as on other systems.
target_compile_definitions(PkgConfig::SDL2 INTERFACE SDL_MAIN_HANDLED)

tar_windows_prefix(xmp include/xmp.h)
add_library(PkgConfig::XMP INTERFACE IMPORTED)
target_include_directories(PkgConfig::XMP INTERFACE ${xmp}/include)
target_link_libraries(PkgConfig::XMP INTERFACE ${xmp}/lib/libxmp.dll.a)

tar_windows_prefix(zlib lib/libz.a)
set(ZLIB_INCLUDE_DIR ${zlib}/include CACHE PATH "" FORCE)
set(ZLIB_LIBRARY ${zlib}/lib/libz.a CACHE FILEPATH "" FORCE)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)

# CLI11 is headers only: the native ones, copied so that no other folder of
# the native system's includes is searched.
file(COPY /usr/include/CLI DESTINATION ${PROJECT_BINARY_DIR}/cli11)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${PROJECT_BINARY_DIR}/cli11)

# effects/ encodes the scroller's text with the native tool.
add_executable(tarmelin_textgen IMPORTED)
set_target_properties(tarmelin_textgen PROPERTIES IMPORTED_LOCATION ${TARMELIN_TEXTGEN})

foreach(dir ${TAR_PORTABLE_FOLDERS})
  if(NOT dir STREQUAL "web")
    add_subdirectory(${dir})
  endif()
endforeach()
add_subdirectory(host)

# The program file lies beside the program, as the show looks for it there.
# The stamp stands for it: CMake would read a dependency on a file named
# "tarmelin.exe" as one on the target "tarmelin".
set(program_stamp ${PROJECT_BINARY_DIR}/tarmelin_exe.stamp)
add_custom_command(
  OUTPUT ${program_stamp}
  BYPRODUCTS ${PROJECT_BINARY_DIR}/tarmelin.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${TARMELIN_PROGRAM_FILE} ${PROJECT_BINARY_DIR}/tarmelin.exe
  COMMAND ${CMAKE_COMMAND} -E touch ${program_stamp}
  DEPENDS ${TARMELIN_PROGRAM_FILE}
  VERBATIM)
add_custom_target(tarmelin_program_file ALL DEPENDS ${program_stamp})

# The tests of the tree that build for Windows too, run under Wine by
# tools/ci/windows.sh: GoogleTest from Debian's source of it.
set(TARMELIN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(EXISTS ${TARMELIN_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARMELIN_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_executable(tests_windows tests/platform/host_folder_test.cpp
                               tests/host/windows/ffmpeg_pipe_test.cpp)
  target_link_libraries(tests_windows PRIVATE tar_host tar_platform GTest::gtest GTest::gtest_main)
  # The encoder the recording tests start in ffmpeg's place, beside them.
  add_executable(encoder_stub tests/host/windows/encoder_stub.cpp)
  target_link_options(encoder_stub PRIVATE -municode)
  add_dependencies(tests_windows encoder_stub)
  set_target_properties(tests_windows encoder_stub PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                              ${PROJECT_BINARY_DIR})
endif()
