# Warnings are errors where asked (CI builds both of its configurations that way).
option(QUORVANE_WARNINGS_AS_ERRORS "Fail the build on any warning in our code" OFF)

# quorvane_warnings(target): the warning set every target of ours builds with.
function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
  else()
    # std::vector<__m128i> drops the vector type's alignment attribute from the template
    # argument, harmlessly: operator new aligns to 16 bytes.
    target_compile_options(${target} PRIVATE -Wshadow=local -Wno-ignored-attributes)
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      # GCC 12 reports overlaps, overflows and out-of-bounds copies that cannot happen inside
      # libstdc++'s inlined string and vector code ("a" + std::to_string(n), inserting into a
      # vector); clang and the sanitizers check the same code for real faults.
      target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread
                                               -Wno-array-bounds)
    endif()
  endif()
  if(QUORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
