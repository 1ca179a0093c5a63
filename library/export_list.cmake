# vekapi_read_export_list(<file> <pairs_var> <names_var>)
# Reads an export list of "ordinal name" lines ('#' starts a comment) into
# <pairs_var> ("ordinal;name;ordinal;name;...") and <names_var> (the names in
# order). The library's build and the Windows tests' table check read
# exports.txt through it, so both take the list the same way.
function(vekapi_read_export_list file pairs_var names_var)
  file(STRINGS ${file} lines REGEX "^[0-9]+[ \t]+[A-Za-z_][A-Za-z0-9_]*")
  set(pairs "")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_]*)" _ "${line}")
    list(APPEND pairs ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    list(APPEND names ${CMAKE_MATCH_2})
  endforeach()
  set(${pairs_var} "${pairs}" PARENT_SCOPE)
  set(${names_var} "${names}" PARENT_SCOPE)
endfunction()
