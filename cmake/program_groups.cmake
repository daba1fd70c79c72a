# The default target builds the two programs (and the TLS module vorlo-core opens). Test programs
# and benchmarks are left out of it: `test_programs` builds everything the tests run, and
# `bench_programs` every benchmark (`make test` and `make bench` build them).
add_custom_target(test_programs)
add_custom_target(bench_programs)

# Marks TARGET as a benchmark: out of the default target and of test_programs, into build/bench.
function(vorlo_benchmark target)
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON VORLO_BENCHMARK ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(bench_programs ${target})
endfunction()

# Every target defined in DIR and its sub-folders, into OUT.
function(vorlo_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vorlo_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# test_programs: every target of DIR (added EXCLUDE_FROM_ALL) but the benchmarks, and the programs
# the process-level and end-to-end tests start.
function(vorlo_collect_test_programs dir)
  vorlo_targets_below(${dir} targets)
  foreach(t IN LISTS targets)
    get_target_property(bench ${t} VORLO_BENCHMARK)
    if(NOT bench)
      add_dependencies(test_programs ${t})
    endif()
  endforeach()
  add_dependencies(test_programs vorlo vorlo-core vorlo-core-tls)
endfunction()
