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

# Fuzz targets need clang's libFuzzer; elsewhere they build as plain programs that replay a corpus.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(QUORVANE_HAVE_LIBFUZZER ON)
else()
  set(QUORVANE_HAVE_LIBFUZZER OFF)
endif()
