# Build settings shared by every deliverable.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The settings that let a fresh clone in another folder hit the cache are passed through the
  # environment by scripts/build.sh.
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

set(CMAKE_AUTOMOC ON)
# moc includes headers through the include path, not by absolute path, so that generated code is
# the same in every clone and the compiler cache can reuse it.
set(CMAKE_AUTOMOC_PATH_PREFIX ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC ON)

# The build tree runs as installed: executables in bin/, libraries in lib/, plug-ins in
# their folders under bin/; everything finds its libraries through $ORIGIN-relative RPATHs.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/static)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(TAVREL_PLUGIN_ROOT ${CMAKE_BINARY_DIR}/bin)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Xml Network PrintSupport Concurrent Svg Test)
find_package(PkgConfig REQUIRED)

# moc follows every include of a class header, through the standard library too, although
# nothing there changes what it writes for our classes: given no compiler include folders it
# skips those headers (moc leaves out what it cannot find) and runs in half the time, with the
# same output. Every target of the tree that needs moc uses this one (tavrel_use_lean_moc, at the
# end).
get_target_property(TAVREL_QT_MOC Qt6::moc IMPORTED_LOCATION_NONE)
if(NOT TAVREL_QT_MOC)
  get_target_property(TAVREL_QT_MOC Qt6::moc LOCATION)
endif()
set(TAVREL_MOC_DROPPED ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
list(REMOVE_DUPLICATES TAVREL_MOC_DROPPED)
list(TRANSFORM TAVREL_MOC_DROPPED PREPEND "-I")
list(JOIN TAVREL_MOC_DROPPED "|" TAVREL_MOC_DROPPED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavrel-moc.in ${CMAKE_BINARY_DIR}/tavrel-moc @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
# Whether moc and uic have work in a target: a class macro in one of its sources or in a header
# beside one (where moc looks) or a source that includes moc output; a form among its sources or a
# source that includes a form's header. Most test programs and many libraries have neither, and
# the code generators' step (which waits for every library the target links) and an empty unit of
# moc output cost them time in every tree.
function(tavrel_needs_autogen aTarget aMoc aUic)
  get_target_property(sources ${aTarget} SOURCES)
  get_target_property(dir ${aTarget} SOURCE_DIR)
  set(macros ${CMAKE_AUTOMOC_MACRO_NAMES} Q_PLUGIN_METADATA)
  list(JOIN macros "|" macros)
  set(moc OFF)
  set(uic OFF)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      set(moc ON)
      set(uic ON)
      break()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE source)
    cmake_path(GET source EXTENSION LAST_ONLY ext)
    if(NOT EXISTS ${source})
      # Generated at build time: either may have work in it.
      set(moc ON)
      set(uic ON)
      break()
    elseif(ext STREQUAL ".ui")
      set(uic ON)
      continue()
    endif()
    set(files ${source})
    if(ext MATCHES "^\\.(cpp|cc|cxx)$")
      cmake_path(REMOVE_EXTENSION source LAST_ONLY OUTPUT_VARIABLE stem)
      foreach(header ${stem}.h ${stem}.hpp ${stem}_p.h)
        if(EXISTS ${header})
          list(APPEND files ${header})
        endif()
      endforeach()
    elseif(NOT ext MATCHES "^\\.(h|hpp|hxx)$")
      continue()
    endif()
    foreach(file IN LISTS files)
      file(STRINGS ${file} hits REGEX "(^|[^A-Za-z0-9_])(${macros})([^A-Za-z0-9_]|$)|#[ \t]*include[ \t]*[\"<](moc_[^\">]*|[^\">]*\\.moc)[\">]")
      if(hits)
        set(moc ON)
      endif()
      file(STRINGS ${file} hits REGEX "#[ \t]*include[ \t]*[\"<]([^\">]*/)?ui_[^\">]*\\.h[\">]")
      if(hits)
        set(uic ON)
      endif()
    endforeach()
  endforeach()
  set(${aMoc} ${moc} PARENT_SCOPE)
  set(${aUic} ${uic} PARENT_SCOPE)
endfunction()

function(tavrel_use_lean_moc aDir)
  get_property(targets DIRECTORY ${aDir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(autouic ${target} AUTOUIC)
    if(automoc OR autouic)
      tavrel_needs_autogen(${target} moc uic)
      if(automoc AND moc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/tavrel-moc)
      elseif(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
      if(autouic AND NOT uic)
        set_target_properties(${target} PROPERTIES AUTOUIC OFF)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${aDir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tavrel_use_lean_moc(${subdir})
  endforeach()
endfunction()

# OpenCV: Debian ships no CMake package for core and imgproc alone.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
add_library(tavrel_opencv INTERFACE)
target_include_directories(tavrel_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(tavrel_opencv INTERFACE ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIB freeimage REQUIRED)
add_library(tavrel_freeimage INTERFACE)
target_include_directories(tavrel_freeimage SYSTEM INTERFACE ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(tavrel_freeimage INTERFACE ${FREEIMAGE_LIB})

set(TAVREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Debian's mold links the libraries and the many test programs several times faster than the
# default linker; builds without it link as before.
find_program(TAVREL_MOLD ld.mold)
if(TAVREL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(TAVREL_SANITIZE)
  # Sanitizer builds: light optimisation and line tables are enough for readable reports and
  # compile much faster than full debug information.
  set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1 -fno-omit-frame-pointer")
  set(CMAKE_C_FLAGS_DEBUG "-O1 -g1 -fno-omit-frame-pointer")
endif()
# Compiling each target as a few large units saves most of the build: most of a unit's time goes
# into the Qt and test headers, which a unit of many sources reads once. Instrumented trees always
# do; an optimised tree does when asked (the test command asks). A developer's optimised build keeps
# one unit per source, so that a source missing an include of its own still fails to build there.
if(TAVREL_SANITIZE)
  set(TAVREL_UNITY_DEFAULT ON)
else()
  set(TAVREL_UNITY_DEFAULT OFF)
endif()
option(TAVREL_UNITY "Compile each target as a few large units" ${TAVREL_UNITY_DEFAULT})
if(TAVREL_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
  # In a unity unit every source is an included file, and GCC takes a test fixture of a source's
  # anonymous namespace for one declared in a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()
if(TAVREL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TAVREL_SANITIZE STREQUAL "fuzzer")
  # The fuzzing tree: every library instrumented for coverage, the targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TAVREL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()

# No precompiled headers: measured on this code, a shared precompiled header of the Qt headers
# (over 100 MB, loaded by every unit and hashed by the compiler cache for every unit) made a full
# build more than half again as slow as plain compiles; the compiler cache carries repeat builds.
function(tavrel_target_defaults aTarget)
  target_compile_options(${aTarget} PRIVATE ${TAVREL_WARNINGS})
endfunction()

# A shared library of the system (Basalto, Rastrel, Corvane, Devanta).
function(tavrel_add_library aName)
  add_library(${aName} SHARED ${ARGN})
  tavrel_target_defaults(${aName})
endfunction()

# A static library of code shared by several deliverables (plug-ins cannot link each other).
function(tavrel_add_static aName)
  add_library(${aName} STATIC ${ARGN})
  tavrel_target_defaults(${aName})
endfunction()

# A Qt plug-in, placed in its folder beside the program (Filters, Manipulators, Plugins, drivers).
function(tavrel_add_plugin aName aFolder)
  add_library(${aName} MODULE ${ARGN})
  tavrel_target_defaults(${aName})
  set_target_properties(${aName} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${TAVREL_PLUGIN_ROOT}/${aFolder}
    PREFIX "lib")
  # A plug-in exports its entry points and nothing else. The program exports its symbols for the
  # plug-ins' calls into the main window, and it links some of the static libraries a plug-in links
  # too (the driver base, our widgets): a plug-in's references to its own copies would otherwise
  # bind to the program's, so the plug-in would run the program's build of that code, and the
  # sanitizers rightly take two copies at one address for an ODR violation. Its own classes stay
  # inside too, so no two plug-ins define the same symbol.
  set_target_properties(${aName} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${aName} PRIVATE -Wl,--exclude-libs,ALL)
  set_property(GLOBAL APPEND PROPERTY TAVREL_PLUGIN_TARGETS ${aName})
endfunction()

# A Google Test program, one ctest entry that runs all its cases in one process, headless with its
# own temporary configuration and data folders (set up by the shared test main). One process per
# program instead of one per case: starting a program under a sanitizer (loading Qt and FFmpeg)
# costs more than most of its cases. OWN_APPLICATION: the program's test makes and ends the
# application object itself, so the program has Google Test's plain main instead.
function(tavrel_add_test aName)
  cmake_parse_arguments(T "OWN_APPLICATION" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${aName} ${T_SOURCES})
  tavrel_target_defaults(${aName})
  set_target_properties(${aName} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_OWN_APPLICATION)
    target_link_libraries(${aName} PRIVATE GTest::gtest_main ${T_LIBS})
  else()
    target_link_libraries(${aName} PRIVATE tavrel_testmain ${T_LIBS})
  endif()
  add_test(NAME ${aName} COMMAND ${aName})
  set_tests_properties(${aName} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
  # Tests of threaded code also run in the ThreadSanitizer build, which builds only them.
  if("threads" IN_LIST T_LABELS)
    if(NOT TARGET tavrel_thread_tests)
      add_custom_target(tavrel_thread_tests)
    endif()
    add_dependencies(tavrel_thread_tests ${aName})
  endif()
endfunction()

# The offscreen platform with one headless screen of aSize ("1600x1000"), as a test's
# QT_QPA_PLATFORM value in aVar; the screen's description is written into the build tree.
function(tavrel_headless_screen aSize aVar)
  string(REPLACE "x" ";" size ${aSize})
  list(GET size 0 width)
  list(GET size 1 height)
  set(screen ${CMAKE_BINARY_DIR}/tests/screen-${aSize}.json)
  file(WRITE ${screen} "{ \"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": ${width}, "
                       "\"height\": ${height}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
  set(${aVar} "offscreen:configfile=${screen}" PARENT_SCOPE)
endfunction()

# A libFuzzer target in fuzz/ (built only in the fuzzing tree: clang, TAVREL_SANITIZE=fuzzer). Its
# seed corpus is fuzz/corpus/<name>/ and its dictionary, when it has one, fuzz/<name>.dict. RUNS
# sets how many inputs it runs in the test command, for a target whose inputs are slow.
set(TAVREL_FUZZ_RUNS 2000 CACHE STRING "Inputs each fuzz target runs in the test command")
function(tavrel_add_fuzz aName)
  cmake_parse_arguments(F "" "RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS ${TAVREL_FUZZ_RUNS})
  endif()
  add_executable(${aName} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/FuzzOptions.cpp)
  tavrel_target_defaults(${aName})
  set_target_properties(${aName} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_options(${aName} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${aName} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY TAVREL_FUZZ_TARGETS ${aName})
  # The test command runs every target briefly: a fixed number of inputs, the same ones on every
  # run, mutated from its seeds with its dictionary. New inputs go to the build tree, never to the
  # seeds; a finding is written to fuzz/findings/ in the build tree and fails the test. An input
  # that runs for a minute is a hang (a loaded machine may stretch a normal one many times).
  set(work ${CMAKE_BINARY_DIR}/fuzz/corpus/${aName})
  set(findings ${CMAKE_BINARY_DIR}/fuzz/findings)
  file(MAKE_DIRECTORY ${work} ${findings})
  set(args -runs=${F_RUNS} -seed=1 -timeout=60 -artifact_prefix=${findings}/${aName}-)
  if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/${aName}.dict)
    list(APPEND args -dict=${PROJECT_SOURCE_DIR}/fuzz/${aName}.dict)
  endif()
  # Options of the target's own (a longest input that reaches deep nesting, for instance), one a line.
  if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/${aName}.options)
    file(STRINGS ${PROJECT_SOURCE_DIR}/fuzz/${aName}.options options REGEX "^-")
    list(APPEND args ${options})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/${aName}.options)
  endif()
  list(APPEND args ${work})
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/fuzz/corpus/${aName})
    list(APPEND args ${PROJECT_SOURCE_DIR}/fuzz/corpus/${aName})
  endif()
  add_test(NAME ${aName} COMMAND ${aName} ${args})
  set_tests_properties(${aName} PROPERTIES LABELS fuzz ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A Google Benchmark program in bench/ (not run by ctest).
function(tavrel_add_bench aName)
  add_executable(${aName} ${ARGN})
  tavrel_target_defaults(${aName})
  set_target_properties(${aName} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${aName} PRIVATE benchmark::benchmark)
endfunction()

include(GoogleTest)
