# Fails when a file includes a header from a folder it must not depend on:
# base/ includes nothing of src/ or engine/, engine/ nothing of src/, and the engine's transport
# (http/) and store (store/) nothing of its modules: only serve/ knows them all; in the shell, only
# the framework itself reaches its GTK backend (framework/gtk/).
# Run as: cmake -DSOURCE_DIR=<repository root> -P check_include_boundaries.cmake
set(shell_folders "src|framework|platform|sidecar|context|main")
set(engine_modules "account|app|clients|doctor|mcp|memory|plans|serve|tls")
set(rules
  "base|#include[ \t]*[<\"](${shell_folders}|engine|store|http|mcp|core|memory|plans|serve|clients|account|doctor|app)/"
  "engine|#include[ \t]*[<\"](${shell_folders})/"
  "engine/http|#include[ \t]*[<\"](${engine_modules})/"
  "engine/store|#include[ \t]*[<\"](${engine_modules})/"
  "src/platform|#include[ \t]*[<\"]framework/gtk/"
  "src/sidecar|#include[ \t]*[<\"]framework/gtk/"
  "src/main|#include[ \t]*[<\"]framework/gtk/"
  "src/context|#include[ \t]*[<\"]framework/gtk/")
set(found "")
foreach(rule IN LISTS rules)
  string(REPLACE "|#" ";#" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 pattern)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(APPEND found "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "include across a forbidden boundary:\n${found}")
endif()
