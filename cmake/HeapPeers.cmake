# kzrt_heap_peers(TARGET): jemalloc and mimalloc (Debian's libjemalloc-dev
# and libmimalloc-dev), loaded by TARGET at run time when found
# (bench/loaded_allocator.h); without them their figures are skipped.
function(kzrt_heap_peers target)
  foreach(peer jemalloc mimalloc)
    string(TOUPPER ${peer} upper)
    find_library(KZRT_${upper}_LIBRARY ${peer})
    if(KZRT_${upper}_LIBRARY)
      get_filename_component(real ${KZRT_${upper}_LIBRARY} REALPATH)
      target_compile_definitions(${target} PRIVATE KZRT_${upper}_PATH="${real}")
    else()
      message(STATUS "${target}: ${peer} not found, its heap figures are skipped")
    endif()
  endforeach()
endfunction()
