# Warnings are errors where asked (CI builds both of its configurations that way).
option(QUORVANE_WARNINGS_AS_ERRORS "Fail the build on any warning in our code" OFF)

# quorvane_warnings(target): the warning set every target of ours builds with.
function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
  else()
    target_compile_options(${target} PRIVATE -Wshadow=local)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      # GCC 12 reports overlaps and overflows that cannot happen inside libstdc++'s inlined
      # string and vector code ("a" + std::to_string(n), insert of an initialiser list).
      target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
    endif()
  endif()
  if(QUORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
