# The test build runs every test under AddressSanitizer and UndefinedBehaviorSanitizer.
if(QUORVANE_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_san})
  add_link_options(${_san})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage counters in every library, so the fuzz targets see into the parsers they drive.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

# The threads build runs the tests that start threads of their own under ThreadSanitizer
# (CI's tsan stage); the libraries that are not built with it are suppressed in the test main.
option(QUORVANE_TSAN "Build with ThreadSanitizer" OFF)
if(QUORVANE_TSAN)
  if(QUORVANE_SANITIZE)
    message(FATAL_ERROR "QUORVANE_TSAN and QUORVANE_SANITIZE cannot be built together")
  endif()
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${_tsan})
  add_link_options(${_tsan})
endif()

# Fuzz targets need clang's libFuzzer; elsewhere they build as plain programs that replay a corpus.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(QUORVANE_HAVE_LIBFUZZER ON)
else()
  set(QUORVANE_HAVE_LIBFUZZER OFF)
endif()
