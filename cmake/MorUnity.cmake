# mor_unity_build(<target>)
#
# Compiles the target's C++ sources in batches of eight per translation unit, so that a
# batch parses the standard library's and the project's headers once instead of once a file: most
# of the time of a -O0 sanitized build is spent there. Names at file scope (anonymous namespaces
# and static functions too) must therefore differ between the sources of one target.
#
# The batch files name their sources from the project's root ("platform/rtl/SysUtils.cpp", found
# through the include path) and are written to MOR_UNITY_DIR when it is set: two trees of the same
# flags whose build folders lie at the same depth (the test tree and the consumer's add_subdirectory
# tree) then compile the same text from the same relative path, and ccache gives the second the
# first's objects. A clone elsewhere gets them too.
#
# MOR_UNITY_ALONE lists the sources (from the project's root) compiled alone: their file-scope names,
# or the system macros they include, clash with another source of their batch.
set(MOR_UNITY_DIR "" CACHE PATH "Folder of the batch sources (default: in the build folder)")
option(MOR_UNITY "Compile the sources in batches (see cmake/MorUnity.cmake)" ON)

function(mor_unity_build target)
  if(NOT MOR_UNITY)
    return()
  endif()
  if(MOR_UNITY_DIR)
    set(dir "${MOR_UNITY_DIR}")
  else()
    set(dir "${PROJECT_BINARY_DIR}/unity")
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept "")
  set(batch "")
  set(index 0)
  foreach(source IN LISTS sources ITEMS "")
    set(relative "")
    if(source)
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
      string(FIND "${path}" "${PROJECT_BINARY_DIR}/" in_build)
      if(NOT path MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./" OR in_build EQUAL 0)
        # Headers and made sources kept whole, named so that the list means the same set from any
        # folder.
        list(APPEND kept "${path}")
        continue()
      endif()
      list(APPEND batch "${relative}")
      list(LENGTH batch size)
    endif()
    # The batches are cut before the sources compiled alone are taken out of them, so that taking
    # one out never puts two others together.
    if(batch AND (size EQUAL 8 OR NOT source))
      set(text "// Made by cmake/MorUnity.cmake.\n")
      foreach(relative IN LISTS batch)
        if(relative IN_LIST MOR_UNITY_ALONE)
          list(APPEND kept "${PROJECT_SOURCE_DIR}/${relative}")
        else()
          string(APPEND text "#include \"${relative}\"\n")
        endif()
      endforeach()
      set(file "${dir}/${target}_${index}.cpp")
      # Rewritten only when it changes, so that a configure does not compile the batch again.
      file(WRITE "${file}.new" "${text}")
      file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
      file(REMOVE "${file}.new")
      list(APPEND kept "${file}")
      math(EXPR index "${index} + 1")
      set(batch "")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES "${kept}")
  # The batches include their sources through the project's root. GCC takes an included source for a
  # header, and warns of its types in an anonymous namespace as if every file would see them.
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
