# Vector kernels are compiled once per x86-64 level (AVX-512, AVX2, the
# default), each into its own namespace; the program picks the best one the
# processor runs, and the tests run every one of them.
if(DRAMOLEX_SIMD AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DRAMOLEX_TARGET_CLONES ON)
else()
  set(DRAMOLEX_TARGET_CLONES OFF)
endif()

# Appends to out the variants of stem (stem_baseline.cpp, and with the clones
# stem_v3.cpp and stem_v4.cpp), with their instruction-set options.
function(dramolex_target_variants out stem)
  set(files ${${out}} ${stem}_baseline.cpp)
  if(DRAMOLEX_TARGET_CLONES)
    list(APPEND files ${stem}_v3.cpp ${stem}_v4.cpp)
    set_source_files_properties(${stem}_v3.cpp PROPERTIES COMPILE_OPTIONS "-march=x86-64-v3")
    set_source_files_properties(${stem}_v4.cpp PROPERTIES COMPILE_OPTIONS "-march=x86-64-v4")
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
