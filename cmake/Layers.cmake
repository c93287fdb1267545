# Makes the text of runtime/style.css available to C++: including "runtime/style.css.h" gives the literal
# `embedded::style_css`. The header is written when CMake runs, which it does again whenever the file changes.
function(embed_text file)
  file(READ ${PROJECT_SOURCE_DIR}/${file} text)
  get_filename_component(name ${file} NAME)
  string(MAKE_C_IDENTIFIER ${name} name)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/embedded/${file}.h @ONLY CONTENT [[
#pragma once
namespace vardello::embedded {
inline constexpr char @name@[] = R"embedded(@text@)embedded";
}
]])
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${file})
endfunction()

# A library of all the code in one top-level folder, with the folder's other texts embedded.
function(add_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" USES)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${folder} STATIC ${sources})
  target_link_libraries(${folder} PUBLIC ${layer_USES})
  target_include_directories(${folder} PUBLIC ${PROJECT_BINARY_DIR}/embedded)

  file(GLOB_RECURSE texts CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
       ${folder}/*.css ${folder}/*.html ${folder}/*.js ${folder}/*.sql)
  foreach(text IN LISTS texts)
    embed_text(${text})
  endforeach()
endfunction()
