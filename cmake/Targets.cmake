# quorvane_program(target [OUTPUT_NAME name] LIBS ...): one of the programs: the folder's main.cpp
# over its libraries, the program data laid out beside it, and its place in the install tree.
function(quorvane_program target)
  cmake_parse_arguments(P "" "OUTPUT_NAME" "LIBS" ${ARGN})
  add_executable(${target} main.cpp)
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME})
  endif()
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  quorvane_warnings(${target})
  add_dependencies(${target} program_data)
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()
