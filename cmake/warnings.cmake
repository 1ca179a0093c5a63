# tez_warnings: the warnings every target of ours is built with. The code is
# clean under them; TEZ_WERROR (on in CI) makes any new one an error.
add_library(tez_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tez_warnings INTERFACE
    -Wall -Wextra -Wshadow
    $<$<BOOL:${TEZ_WERROR}>:-Werror>)
endif()
